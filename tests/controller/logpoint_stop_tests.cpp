// Logpoints on an engine without xdebug_notify(): a plain breakpoint whose
// stop the user never sees (eval of the message, the line written, run), and
// the stops there that are the user's.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "controller_fixture.h"
#include "controller/SessionTables.h"

namespace {

using Cmds = std::vector<std::string>;

// The stack's file must exist for the editor to show it.
const std::string kFile =
    (std::filesystem::temp_directory_path() / ("vireo_logpoint_stop_" + std::to_string(::getpid()) + ".php")).string();
const std::string kLogpointSet = "breakpoint_set -t line -f file://" + kFile + " -n 5 -s enabled -h 0 -o >=";

std::string Eval(const std::string& expression) { return "eval -- " + Base64Encode(expression); }

class LogpointStopTest : public ControllerTest {
 protected:
  void SetUp() override {
    std::ofstream(kFile) << "<?php\n";
    editor.open = {kFile};
    editor.current = kFile;
  }
  void TearDown() override { std::remove(kFile.c_str()); }
  static std::string Refusal(const char* code, const char* message) {
    return std::string("<error code=\"") + code + "\"><message><![CDATA[" + message + "]]></message></error>";
  }
  FakeEngine& Announced(const std::string& language) {
    FakeEngine& e = Connect();
    std::string init = InitXml(kFile);
    init.replace(init.find("language=\"PHP\""), 14, "language=\"" + language + "\"");
    e.Send(init);
    return e;
  }
  // An engine whose xdebug_notify() php.ini disabled, running with the
  // logpoint at line 5 (set before it came) as a plain breakpoint.
  FakeEngine& Running(const std::string& language = "PHP", bool user_breakpoint_at_5 = false) {
    session.SetLogpoint(kFile, 5, language == "PHP" ? "i is {$i}" : "n={i}");
    if (user_breakpoint_at_5) {
      // From the breakpoints window: a margin click would make the logpoint
      // a breakpoint again.
      TBreakpoint bp;
      bp.breakpointtype = TBreakpointType::btLine;
      bp.filename = kFile;
      bp.lineno = 5;
      bp.enabled = true;
      session.BreakpointAdd(bp);
    }
    FakeEngine& e = Announced(language);
    e.AnswerNotifyQuestions({.function_exists = "0"});
    // Left for the test to take: it may want their ids.
    const std::vector<std::string> sent = e.transport->Lines();
    const std::string at5 = kLogpointSet.substr(kLogpointSet.find(" -t "), kLogpointSet.find(" -s ") - kLogpointSet.find(" -t "));
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [&](const std::string& c) { return c.rfind("breakpoint_set", 0) == 0 && c.find(at5 + " ") != std::string::npos; }))
        << "a plain breakpoint at line 5";
    EXPECT_EQ(sent.back().substr(0, 4), "run ");
    return e;
  }
  // The stop's answer, with its place where the engine names it.
  static std::string BreakXml(const std::string& command, int id, int line, const std::string& exception = {}) {
    std::string xml = "<response xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" command=\"" +
                      command + "\" transaction_id=\"" + std::to_string(id) + "\" status=\"break\" reason=\"ok\">";
    if (line > 0)
      xml += "<xdebug:message filename=\"file://" + kFile + "\" lineno=\"" + std::to_string(line) + "\"" +
             (exception.empty() ? "" : " exception=\"" + exception + "\"") + "></xdebug:message>";
    return xml + "</response>";
  }
  static std::string EvalAnswer(int id, const std::string& text) {
    return "<response xmlns=\"urn:debugger_protocol_v1\" command=\"eval\" transaction_id=\"" + std::to_string(id) +
           "\"><property type=\"string\" encoding=\"base64\"><![CDATA[" + Base64Encode(text) + "]]></property></response>";
  }
  static std::string StackXml(int id, int line) {
    return "<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" + std::to_string(id) +
           "\"><stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"file://" + kFile + "\" lineno=\"" +
           std::to_string(line) + "\"/></response>";
  }
  // A stack answer of so many frames.
  static std::string Frames(int id, int count) {
    std::string xml = "<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" + std::to_string(id) + "\">";
    for (int level = 0; level < count; ++level)
      xml += "<stack where=\"f\" level=\"" + std::to_string(level) + "\" type=\"file\" filename=\"file://" + kFile + "\" lineno=\"5\"/>";
    return xml + "</response>";
  }
  static const char* Command(TRun run) {
    switch (run) {
      case TRun::StepOver: return "step_over";
      case TRun::StepInto: return "step_into";
      case TRun::StepOut: return "step_out";
      default: return "run";
    }
  }
};

// How a logpoint goes to an engine follows what the engine answered about
// notify_ok and xdebug_notify(); the engine runs only once it is set.
TEST_F(LogpointStopTest, TheLogpointGoesAsTheEngineTakesIt) {
  const std::string notify_set =
      "breakpoint_set -t conditional -f file://" + kFile + " -n 5 -s enabled -h 0 -o >= -- " + Base64Encode(LogpointCondition("i is {$i}"));
  const struct {
    const char* what;
    std::string language;
    TNotifyAnswers answers;
    std::string set;
  } cases[] = {
      {"Xdebug with notify_ok", "PHP", {}, notify_set},
      {"notify_ok unknown to the engine", "PHP", {.supported = "0"}, kLogpointSet},
      {"notify_ok refused when turned on", "PHP", {.set_taken = false}, kLogpointSet},
      {"xdebug_notify() disabled in php.ini", "PHP", {.function_exists = "0"}, kLogpointSet},
      {"an engine of another language", "Python", {}, kLogpointSet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session.SetLogpoint(kFile, 5, "i is {$i}");
    FakeEngine& e = Announced(c.language);
    const Cmds before = [&e] {
      Cmds out;
      for (const std::string& line : e.transport->Lines()) out.push_back(line.substr(0, line.find(' ')));
      return out;
    }();
    const bool asks = std::any_of(e.transport->sent.begin(), e.transport->sent.end(), [](const std::string& s) {
      return s.find(Base64Encode("function_exists('xdebug_notify')")) != std::string::npos;
    });
    EXPECT_EQ(asks, c.language == "PHP");
    if (asks) {
      EXPECT_EQ(std::count(before.begin(), before.end(), "run"), 0) << "the engine would run before its logpoint is set";
      EXPECT_EQ(std::count(before.begin(), before.end(), "breakpoint_set"), 0);
    }
    e.AnswerNotifyQuestions(c.answers);
    const Cmds after = e.Take();
    EXPECT_NE(std::find(after.begin(), after.end(), c.set), after.end()) << testing::PrintToString(after);
    EXPECT_EQ(after.back(), "run");
    EXPECT_TRUE(messages.shown.empty());
    session.EngineDisconnected(*e.sock);
    session.BreakpointDelete(views.breakpoints.at(0));
  }
}

// A stop at the logpoint's line is the user's where a step the user asked
// for ended there (not deeper than it began, for a step out above it), or a
// breakpoint of the user's is there too; the message is written either way.
// A stop the user does not see asks for nothing but the message (and the
// depth where a step may end there), leaves no trace in the windows, and
// goes on as run or, for a step that met the logpoint in a function it
// called, out of that function.
TEST_F(LogpointStopTest, OnlyAStopOfRunAtLogpointsAloneIsHidden) {
  const struct {
    const char* what;
    TRun resume;
    int line;
    std::string exception;
    bool user_breakpoint_at_5;
    // The stack's frames where the step began and at the stop; 0: not asked.
    int from_depth, depth;
    bool hidden;
    bool message;
  } cases[] = {
      {"run stops at the logpoint", TRun::Run, 5, {}, false, 0, 0, true, true},
      {"run stops at a line the user also has a breakpoint on", TRun::Run, 5, {}, true, 0, 0, false, true},
      {"a step over ends there", TRun::StepOver, 5, {}, false, 2, 2, false, true},
      {"a step over meets it in a function it calls", TRun::StepOver, 5, {}, false, 2, 3, true, true},
      {"a step out ends there", TRun::StepOut, 5, {}, false, 2, 1, false, true},
      {"a step out meets it in a function called on the way", TRun::StepOut, 5, {}, false, 2, 2, true, true},
      {"a step into ends there", TRun::StepInto, 5, {}, false, 0, 0, false, true},
      {"an exception stops there", TRun::Run, 5, "RuntimeException", false, 0, 0, false, false},
      {"run stops at another line", TRun::Run, 9, {}, false, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEngine& e = Running("PHP", c.user_breakpoint_at_5);
    // The engine stops first where the user stepped from.
    e.Send(BreakXml("run", LastId(e, "run"), 3));
    e.Send(StackXml(LastId(e, "stack_get"), 3));
    ASSERT_EQ(editor.Lines(kFile, kCurrentLineMarker), std::vector<int>{3});
    e.Take();
    session.DoResume(c.resume);
    if (c.from_depth > 0) {
      const int from = LastId(e, "stack_get");
      EXPECT_EQ(e.Take(), (Cmds{"stack_get", Command(c.resume)}));
      e.Send(Frames(from, c.from_depth));
    }
    e.Take();
    const std::vector<std::string> items = views.items;
    const int shows = views.breakpoint_shows;
    views.stack_shown = false;
    e.Send(BreakXml(Command(c.resume), LastId(e, Command(c.resume)), c.line, c.exception));
    if (c.depth > 0) {
      const int depth = LastId(e, "stack_get");
      EXPECT_EQ(e.Take(), (Cmds{"stack_get"})) << "the depth decides";
      e.Send(Frames(depth, c.depth));
    }
    const int eval = LastId(e, "eval"), stack = LastId(e, "stack_get");
    const Cmds sent = e.Take();
    const bool evaluated = std::find(sent.begin(), sent.end(), Eval("print_r(($i), true)")) != sent.end();
    EXPECT_EQ(evaluated, c.message) << testing::PrintToString(sent);
    if (c.hidden) {
      EXPECT_EQ(sent, (Cmds{Eval("print_r(($i), true)"), c.resume == TRun::Run ? "run" : "step_out"}));
      EXPECT_EQ(session.state(), TDbgpState::dsRunning);
      EXPECT_EQ(views.items, items) << "the engine list shows no stop";
      EXPECT_EQ(views.breakpoint_shows, shows) << "the breakpoints window and the session file are left alone";
    } else {
      EXPECT_NE(std::find(sent.begin(), sent.end(), "stack_get"), sent.end()) << testing::PrintToString(sent);
      EXPECT_NE(sent.back(), "run");
      EXPECT_EQ(session.state(), TDbgpState::dsBreak);
    }
    if (evaluated) e.Send(EvalAnswer(eval, "3"));
    EXPECT_EQ(views.output.find("<i is 3>") != std::string::npos, c.message) << views.output;
    if (!c.hidden) e.Send(StackXml(stack, c.line));
    const std::vector<int> arrow = editor.Lines(kFile, kCurrentLineMarker);
    EXPECT_EQ(std::find(arrow.begin(), arrow.end(), c.line) != arrow.end(), !c.hidden) << "the arrow follows the stops the user sees";
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    session.EngineDisconnected(*e.sock);
    while (!views.breakpoints.empty()) session.BreakpointDelete(views.breakpoints.front());
    views.output.clear();
  }
}

// A part the engine cannot evaluate is written with the engine's words for
// it, beside the parts it could; the script runs on all the same.
TEST_F(LogpointStopTest, APartThatFailsIsWrittenWithItsErrorAndTheScriptRunsOn) {
  FakeEngine& e = Running();
  e.Take();
  TBreakpoint bp = views.breakpoints.at(0);
  bp.log_message = "i is {$i}, then {nope()}";
  session.BreakpointEdit(bp);
  e.Send(BreakXml("run", LastId(e, "run"), 5));
  // The edit waited for this stop; the engine's breakpoint stays as it is.
  const int second = LastId(e, "eval"), first = second - 1;
  const Cmds sent = e.Take();
  EXPECT_EQ(sent, (Cmds{Eval("print_r(($i), true)"), Eval("print_r((nope()), true)"), "run"}));
  e.Send(EvalAnswer(first, "3"));
  EXPECT_EQ(views.output, "") << "written once every part has answered";
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"eval\" transaction_id=\"" + std::to_string(second) +
         "\" status=\"break\" reason=\"ok\">" + Refusal("206", "error evaluating code") + "</response>");
  EXPECT_EQ(views.output, "<i is 3, then {nope(): error evaluating code}>");
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
  EXPECT_EQ(session.state(), TDbgpState::dsRunning);
}

// What the user changed while the engine ran is sent at the hidden stop, as
// at any stop, before the engine is sent on: the next stops are where the
// list says.
TEST_F(LogpointStopTest, ChangesMadeWhileRunningAreSentAtAHiddenStop) {
  session.ToggleBreakpoint(kFile, 7);
  FakeEngine& e = Running();
  int set = 0;
  for (const std::string& line : e.transport->Lines())
    if (line.rfind("breakpoint_set ", 0) == 0 && line.find(" -n 7 ") != std::string::npos) set = std::stoi(line.substr(line.find(" -i ") + 4));
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_set\" transaction_id=\"" + std::to_string(set) +
         "\" id=\"77\"/>");
  e.Take();
  session.ToggleBreakpoint(kFile, 7);
  session.ToggleBreakpoint(kFile, 9);
  EXPECT_EQ(e.Take(), Cmds{}) << "a running engine reads no commands";
  e.Send(BreakXml("run", LastId(e, "run"), 5));
  const Cmds sent = e.Take();
  EXPECT_EQ(sent, (Cmds{Eval("print_r(($i), true)"), "breakpoint_remove -d 77",
                        "breakpoint_set -t line -f file://" + kFile + " -n 9 -s enabled -h 0 -o >=", "run"}));
  EXPECT_EQ(session.state(), TDbgpState::dsRunning);
}

// An engine that says nothing of the place in its stop's answer is asked
// for its top frame first; another language's value is written as it is.
TEST_F(LogpointStopTest, AnEngineThatDoesNotSayWhereItStoppedIsAskedForItsTopFrame) {
  FakeEngine& e = Running("Python");
  e.Take();
  e.Send(BreakXml("run", LastId(e, "run"), 0));
  const int stack = LastId(e, "stack_get");
  EXPECT_EQ(e.Take(), (Cmds{"stack_get -d 0"}));
  e.Send(StackXml(stack, 5));
  const int eval = LastId(e, "eval");
  EXPECT_EQ(e.Take(), (Cmds{Eval("i"), "run"}));
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"eval\" transaction_id=\"" + std::to_string(eval) +
         "\"><property type=\"int\"><![CDATA[3]]></property></response>");
  EXPECT_EQ(views.output, "<n=3>");
  EXPECT_EQ(session.state(), TDbgpState::dsRunning);
  EXPECT_TRUE(editor.Lines(kFile, kCurrentLineMarker).empty());
}

}  // namespace
