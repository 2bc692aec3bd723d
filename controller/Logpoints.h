// Logpoints: a message with {expression} parts written each time a line
// runs, without a stop the user sees. Where the engine has xdebug_notify()
// (Xdebug 3.1 and newer, with notify_ok on, the function not disabled), the
// breakpoint's condition hands the message to it and is false, so the engine
// sends one notification per hit and runs on. Any other engine gets a
// breakpoint that stops there (where the user's condition holds): at its
// stop the parts are evaluated, the message written and the engine sent on
// at once. bench/README.md gives what each costs.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/DbgpTypes.h"
#include "protocol/ReplyScope.h"

class TDbgpConnection;

// The condition of a logpoint of message: literal text as it is, each
// {expression} as PHP prints it (print_r), "{{" and "}}" a brace each; the
// notification carries a tag, so it is told from the script's own. With a
// condition of the user's, the message is written only when that is true.
std::string LogpointCondition(const std::string& message, const std::string& condition = {});
// The text of a notification that a logpoint condition sent; false for any
// other notification.
bool LogpointText(const TNotification& notification, std::string& text);

// How logpoints reach an engine.
enum class TLogpointWay {
  Notify,  // a false condition that calls xdebug_notify()
  Stop,    // a plain breakpoint: stop, eval, run
};
// Learns the engine's way once its notify_ok answers have come (the
// feature_get and feature_set that StartEngine sends): Notify where the
// engine took notify_ok, its language is PHP and xdebug_notify() is a
// function there (a php.ini may disable it), asked with an eval of its own.
// done runs once: at once for an engine of another language, else with the
// answer; not when the connection goes first.
void LearnLogpointWay(TDbgpConnection& sock, std::function<void(TDbgpConnection&, TLogpointWay)> done);
// Each engine's way, learned the first time a logpoint is to go to it, and
// the stack depth its step began at.
class TLogpointWays {
 public:
  // The engine's way; none while it is not known.
  std::optional<TLogpointWay> Way(const TDbgpConnection& sock) const;
  // Runs then once the way is known: at once where it is (or where the
  // engine's language tells it), else when the answer comes, which the
  // first call asks for.
  void WhenKnown(TDbgpConnection& sock, std::function<void(TDbgpConnection&)> then);
  // The engine is sent on with run: a step over or out of an engine whose
  // logpoints stop it first asks how deep its stack is, for the stops of
  // that step. Call it before the run command goes.
  void Sending(TDbgpConnection& sock, TRun run);
  // That depth, 0 while it is not known or for another kind of run.
  int StepFrom(const TDbgpConnection& sock) const;
  void Forget(const TDbgpConnection& sock) {
    ways_.erase(&sock);
    step_from_.erase(&sock);
  }
  void Clear() {
    ways_.clear();
    step_from_.clear();
  }

 private:
  struct TState {
    std::optional<TLogpointWay> way;
    std::vector<std::function<void(TDbgpConnection&)>> waiting;
  };
  std::map<const TDbgpConnection*, TState> ways_;
  std::map<const TDbgpConnection*, int> step_from_;
  // The answers asked for; dropped with the owner.
  TReplyScope replies_;
};

// What goes to the engine for a breakpoint the user set: a logpoint as the
// conditional breakpoint of its message and of its condition (Notify), or
// as a breakpoint that stops where its condition holds, a line breakpoint
// without one (Stop); any other as it is.
TBreakpoint LogpointSent(const TBreakpoint& wanted, TLogpointWay way);

// What a stop of an engine whose logpoints stop it means: the messages of
// the logpoints at its place, to be written, and whether the user sees the
// stop. here: the user's enabled breakpoints at the stop's place (a
// logpoint has its message; one-time ones of run to cursor count as the
// user's). A stop at logpoints alone, not at an exception, is hidden when
// it is of run, or of a step over or out that it interrupted in a function
// called on the way (deeper than where the step began, for a step out as
// deep); a step into, or one that ended there, is the user's stop.
struct TLogpointStop {
  std::vector<std::string> messages;
  bool hidden = false;
  // How the engine goes on from a hidden stop: run, or step out towards
  // where the interrupted step ends.
  TRun resume = TRun::Run;
  // The stop's stack depth decides: it is to be asked, and this called
  // again with it.
  bool needs_depth = false;
};
// step_from: the stack depth where the step was sent (0: not known); depth:
// the stop's (0: not asked yet).
TLogpointStop LogpointStopAt(const std::vector<TBreakpoint>& here, TRun sent_with, const TStopReason& reason,
                             int step_from = 0, int depth = 0);

// Asks the engine where it stopped and, where that decides, how deep its
// stack is, each with its own handler, and hands done what the stop means.
// here_at gives the user's enabled breakpoints at a place, a line
// breakpoint of the local file and line (not asked where the engine said
// nothing of it); sent_with and step_from as for LogpointStopAt. done does
// not run when the connection goes first.
void JudgeLogpointStop(TDbgpConnection& sock, std::function<std::vector<TBreakpoint>(const TBreakpoint& place)> here_at,
                       TRun sent_with, int step_from, std::function<void(TDbgpConnection&, const TLogpointStop&)> done);

// Evaluates the {expression} parts of message at the engine's stop, one
// eval each with its own handler (for PHP the part as print_r prints it, as
// the notify way does; for another language its value), and hands the whole
// text to done once every part has answered; at once for a message without
// parts. A part the engine could not evaluate reads "{EXPRESSION: ERROR}".
void EvaluateLogpointMessage(TDbgpConnection& sock, const std::string& message,
                             std::function<void(const std::string& text)> done);
