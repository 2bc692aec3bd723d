// One line of vireo-dbgp's standard input: a raw DBGp command for the engine,
// or a dot command for the protocol client.
#pragma once

#include <string>

enum class TCliCommandKind {
  Raw,
  Run,
  StepInto,
  StepOver,
  StepOut,
  Stop,
  Stack,
  Context,
  Breakpoints,
  Contexts,
  Break,
  Log,
  Catch,
  Eval,
  Get,
  Page,
  Set,
  Feature,
  Source,
  Engines,
  Switch,
  Quit
};

struct TCliCommand {
  TCliCommandKind kind = TCliCommandKind::Raw;
  // The raw line; the file of .break; the exception or PHP error kind of
  // .catch; the expression of .eval, .get, .page
  // and .set; the name of .feature; the URI of .source.
  std::string text;
  std::string value;  // the value of .feature and .set; the message of .log
  int number = 0;     // the context of .context; the line of .break; the page of .page; the engine of .switch
  int depth = -1;     // the stack depth of .context, -1 when not given
};

// line comes without its line feed. False (and error) for an unknown dot
// command or bad arguments.
bool ParseCliCommand(const std::string& line, TCliCommand& command, std::string& error);
