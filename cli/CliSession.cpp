/*
 * Drives DBGp engines from lines of standard input and prints what they do as text records.
 * RunVireoDbgp creates the session, Start opens the listener, and the Qt event loop then delivers
 * sockets and input through callbacks. A new engine goes from EngineAnnounced to RequestKnown,
 * where it may be skipped or detached, and on to EngineReady, which sends the kept breakpoints.
 * Input goes from Feed through RunPendingLines and HandleLine to Execute, held back while
 * answer_from_ or awaiting_way_ is set. The session ends through Finish, which first waits for a
 * script of --run.
 */
#include "cli/CliSession.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include <QCoreApplication>
#include <QDir>

#include "cli/TracePrinter.h"
#include "protocol/DbgpConnection.h"
#include "controller/BreakpointList.h"
#include "controller/SessionMechanics.h"

TCliSession::TCliSession(const TCliOptions& options, std::ostream& out, std::ostream& err,
                         QObject* parent)
    : QObject(parent), options_(options), out_(out), err_(err), listener_(*this) {
  listener_.OnConnectionMade([this](TDbgpConnection& s) { SockGetSocket(s); });
  listener_.OnAccepted([this](TDbgpConnection& s) { SockAccept(s); });
  listener_.OnDataArrived([this](TDbgpConnection& s) { SockRead(s); });
  listener_.OnDisconnected([this](TDbgpConnection& s) { SockDisconnect(s); });
  // A socket error ends the connection like a disconnect, without a message.
  listener_.OnSocketError([](TDbgpConnection&, int& errorCode) { errorCode = 0; });
  listener_.OnApplicationError([this](const std::string& text) { ShowMessage(text); });
  registration_.OnChange([this] { Print(registration_.StateText()); });
  registration_.OnProblem([this](const std::string& text) { ShowMessage(text); });
}

// The destructor's body runs before the members are destroyed, so a callback that closing sets off
// still finds the maps and lists it uses.
TCliSession::~TCliSession() { listener_.Close(); }

bool TCliSession::Start(std::string* error) {
  std::vector<std::string> errors;
  // The errors have two uses: when Listen fails they are joined with "; " for the caller, and when
  // it succeeds they are printed as messages and the session goes on.
  const bool open = listener_.Listen(options_.bind, options_.endpoints, errors);
  if (!open) {
    if (error) {
      error->clear();
      for (const std::string& e : errors) *error += (error->empty() ? "" : "; ") + e;
    }
    return false;
  }
  // A port that cannot be opened does not take the others with it.
  for (const std::string& e : errors) Print("message: " + e + "; listening on the others");
  std::string on;
  for (const std::string& where : listener_.ListeningOn()) on += (on.empty() ? "" : ", ") + where;
  Print("Listening on " + on);
  if (!options_.proxy_host.empty()) {
    if (listener_.Port() == 0)
      Print("message: the DBGp proxy can only pass engines on to a TCP port, and --port names none");
    else
      registration_.Register({options_.proxy_host, options_.proxy_port, options_.proxy_idekey}, listener_.Port());
  }
  // The script comes last because it is launched with the listener's port, which for --port 0 is
  // known only once the listener is open.
  if (!options_.run_script.empty()) StartScript();
  return true;
}

void TCliSession::StartScript() {
  QStringList arguments;
  for (const std::string& a : options_.run_arguments) arguments << QString::fromStdString(a);
  // A command-line program runs where it is called from, so that relative
  // paths among the arguments mean what they say.
  const TScriptLaunch launch = PhpDebugLaunch(options_.php_command, QString::fromStdString(options_.run_script),
                                              arguments, listener_.Port(), QDir::currentPath().toStdString());
  script_ = std::make_unique<TScriptRun>(TScriptRun::TOutput{});
  script_->Start(
      launch, "Install PHP with Xdebug (php-cli and php-xdebug), or name the PHP program with --php.",
      [this](int status) { ScriptEnded(status); },
      [this](const std::string& text) {
        err_ << "vireo-dbgp: " << text << std::endl;
        // Set before Finish, which would otherwise take the script for one still running and wait
        // for an end that does not come.
        script_ended_ = true;
        script_status_ = kCliScriptNotStarted;
        Finish(script_status_);
      });
}

void TCliSession::ScriptEnded(int status) {
  script_ended_ = true;
  if (status < 0) err_ << "vireo-dbgp: the script was killed" << std::endl;
  // A negative status stands for a killed script and becomes 128; an exit status of 3 stays 3.
  script_status_ = status < 0 ? kCliScriptKilled : status;
  // The engine's last packets may still be on their way: the session ends
  // once its connection has gone too.
  if (waiting_for_script_ || listener_.Connections().empty()) Finish(script_status_);
}

void TCliSession::DetachAll() {
  // The user lets them go: where they would have stopped is not known.
  for (auto& [engine, turn] : turns_) turn.end_looked_at = true;
  for (TDbgpConnection* sock : listener_.Connections()) {
    sock->SendCommand("detach");
    // The log is taken right after the command, since the program may end before another read
    // would show it.
    Print(TakeDebugData(*sock));
  }
}

// Only suggests a mapping: the proposal is printed and nothing is changed. The files of the kept
// line breakpoints go in as local candidates; exception breakpoints have no file and are left out.
void TCliSession::OfferMapping(const TDbgpConnection& sock, const std::string& uri) {
  std::vector<std::string> files;
  for (const TKeptBreakpoint& bp : breakpoints_.All()) {
    if (bp.exception.empty()) files.push_back(bp.file);
  }
  if (const auto proposal = mapping_help_.Consider(uri, sock.PlacedLocalFile(uri), {}, files))
    Print("mapping: remote " + proposal->remote + " local " + proposal->local);
}

// Stores the engine's latest word on a breakpoint under its id, from a list or from a
// notification. TellUnhitBreakpoints reads the hit count and the resolved state from it when the
// engine ends.
void TCliSession::NoteBreakpoint(const TDbgpConnection& sock, const TBreakpoint& bp) {
  const auto turn = turns_.find(&sock);
  if (turn == turns_.end() || bp.id.empty()) return;
  auto& said = turn->second.said;
  auto it = said.find(bp.id);
  if (it == said.end()) {
    // The limit holds back new ids only; one already stored is still updated when the map is full.
    if (said.size() >= kMaxEngineBreakpoints) return;
    it = said.emplace(bp.id, bp).first;
  }
  // A word without the resolved state keeps the one said before.
  const TBreakpointResolved before = it->second.resolved;
  it->second = bp;
  if (bp.resolved == TBreakpointResolved::Unknown) it->second.resolved = before;
  // A resolved breakpoint shows that the engine has loaded its file, so the file joins the trail
  // even if no stop happened there.
  if (bp.resolved == TBreakpointResolved::Resolved) turn->second.trail.Ran(bp.filename, {});
}

// Speaks at most once for an engine. Both the stop at the script's end and the disconnect lead
// here, and end_looked_at lets only the first through. An engine that was skipped or let go never
// has debugged set and is passed over.
void TCliSession::TellUnhitBreakpoints(const TDbgpConnection& sock) {
  const auto turn = turns_.find(&sock);
  if (turn == turns_.end() || !turn->second.debugged || turn->second.end_looked_at) return;
  turn->second.end_looked_at = true;
  const auto last = last_sent_.find(&sock);
  // After .stop the user cut the script short, so a breakpoint that was not reached tells nothing.
  if (last != last_sent_.end() && last->second == TRun::Stop) return;
  // The user's line breakpoints that stop each time, as this engine has them.
  std::vector<TBreakpointOutcome> outcomes;
  for (const auto& [id, kept] : turn->second.ids) {
    if (!kept.exception.empty() || !kept.message.empty()) continue;
    TBreakpointOutcome outcome{kept.file, kept.line};
    if (const auto said = turn->second.said.find(id); said != turn->second.said.end()) {
      outcome.hit_count = said->second.hit_count;
      outcome.resolved = said->second.resolved;
      // The line is passed on only for a resolved breakpoint; before that the engine has not
      // settled where it stops.
      if (said->second.resolved == TBreakpointResolved::Resolved) outcome.engine_line = said->second.lineno;
    }
    outcomes.push_back(outcome);
  }
  const std::string notice = UnhitBreakpointsNotice(turn->second.trail, outcomes, sock.FeatureSupported("resolved_breakpoints"),
                                                    told_causes_, TRowAdvice::MapOption);
  if (!notice.empty()) Print("unhit: " + notice);
}

void TCliSession::ShowMessage(const std::string& text) { Print("message: " + text); }

void TCliSession::SockGetSocket(TDbgpConnection& sock) {
  // The callbacks must be bound before the first packet is read, because the engine's init reaches
  // EngineAnnounced only through them.
  ApplyMappingSettings(sock, options_.maps, options_.use_source, options_.local_setup);
  // Bound with or without --trace: an unbound break callback would make the
  // connection ask for the stack by itself.
  BindTrace(sock);
}

void TCliSession::SockAccept(TDbgpConnection& sock) {
  Print("Accept: " + sock.Transport().PeerAddress());
}

void TCliSession::SockRead(TDbgpConnection& sock) {
  // The log of a read is shown even when a packet could not be handled; the
  // error itself goes on to the application error handler.
  ReadThenShowLog(sock, [this](const std::vector<std::string>& lines) { Print(lines); });
}

void TCliSession::SockDisconnect(TDbgpConnection& sock) {
  // Commands sent after the engine's last packet are still in the log.
  Print(TakeDebugData(sock));
  Print("Disconnect: " + sock.Transport().PeerAddress());
  // Needs this engine's entries in turns_ and last_sent_, so it must come before they are erased
  // below.
  TellUnhitBreakpoints(sock);
  std::vector<TDbgpConnection*> remaining;
  for (TDbgpConnection* s : listener_.Connections()) {
    // The closing connection may still be in the listener's list, and counting it would keep the
    // session from ending with its last engine.
    if (s != &sock) remaining.push_back(s);
  }
  // These are keyed by the connection's address, which a later connection may be given again; an
  // entry left behind would then pass for the new engine's own.
  turns_.erase(&sock);
  last_sent_.erase(&sock);
  logpoint_ways_.Forget(sock);
  listed_.erase(std::remove(listed_.begin(), listed_.end(), &sock), listed_.end());
  if (active_ == &sock) {
    // The next in turn: the first that waits for the user, else the newest.
    active_ = nullptr;
    // With engine 1 running and engine 2 at a break, engine 2 becomes active. If neither waits,
    // the one listed last does.
    for (TDbgpConnection* s : listed_)
      if (s->state == TDbgpState::dsBreak || s->state == TDbgpState::dsStarting) {
        active_ = s;
        break;
      }
    if (!active_ && !listed_.empty()) active_ = listed_.back();
    // The numbers follow the list after the removal: when engine 1 of 3 goes, the former 2 and 3
    // are shown as 1 and 2.
    for (size_t i = 0; i < listed_.size(); ++i)
      if (listed_[i] == active_) Print("active: " + NumberedItem(i));
  }
  // Both of these may hold at once; the first Finish to go through sets finished_, and the second
  // then does nothing.
  if (script_ended_ && remaining.empty()) Finish(script_status_);
  if (input_closed_ && remaining.empty()) Finish(0);
  // The answer waited for goes with its engine; the next lines run now.
  if (answer_from_ == &sock) {
    Print("no answer: the engine disconnected before it answered");
    AnswerCame();
  }
  // This engine was holding back the input until its way of handling logpoints was known. That
  // will not come now, so the lines are let go here.
  if (awaiting_way_.erase(&sock) > 0) RunPendingLines();
}

void TCliSession::BindTrace(TDbgpConnection& sock) {
  const bool trace = options_.trace;
  sock.OnDbgpInit([this](TDbgpConnection& s, const TInit&) { EngineAnnounced(s); });
  sock.OnDbgpBreak([this, trace](TDbgpConnection& s, bool stopped) {
    const auto turn = turns_.find(&s);
    if (turn != turns_.end() && turn->second.skipped) {
      // Never shown: it runs on, past a stop the script itself makes and
      // its end.
      s.Resume(TRun::Run);
      return;
    }
    // The activity is what .engines shows. When the answer names no place, the uri of an earlier
    // stop is cleared so that it is not shown for this one.
    if (turn != turns_.end() && !stopped &&
        !StopPlaceOfAnswer(s, turn->second.activity.stop_uri, turn->second.activity.stop_line))
      turn->second.activity.stop_uri.clear();
    if (turn != turns_.end() && !stopped)
      turn->second.trail.Stopped(s.stop_reason.filename, s.stop_reason.fileuri, s.stop_reason.lineno);
    // A stop needs judging only when this engine's logpoints are sent as real breakpoints and at
    // least one kept breakpoint has a message. While the way is not known, the comparison is false
    // and the stop is shown as it is.
    const bool logpoints_stop = logpoint_ways_.Way(s) == TLogpointWay::Stop &&
                                std::any_of(breakpoints_.All().begin(), breakpoints_.All().end(),
                                            [](const TKeptBreakpoint& bp) { return !bp.message.empty(); });
    if (stopped || !logpoints_stop) {
      BreakSeen(s, stopped);
      return;
    }
    // An engine that has had no command from the user yet is treated as if it had been told to
    // run.
    const auto last = last_sent_.find(&s);
    JudgeLogpointStop(
        s, [this](const TBreakpoint& place) { return BreakpointsAt(place); },
        last == last_sent_.end() ? TRun::Run : last->second, logpoint_ways_.StepFrom(s),
        [this](TDbgpConnection& c, const TLogpointStop& stop) { AtLogpointStop(c, stop); });
  });
  sock.OnDbgpStack([this, trace](TDbgpConnection& s, const TStackList& stack) {
    // The trail needs the stack for the notice about breakpoints not hit, so it is fed without
    // --trace too.
    if (const auto turn = turns_.find(&s); turn != turns_.end()) turn->second.trail.Stack(stack);
    if (trace) Print(TraceStack(stack));
  });
  sock.OnDbgpContext([this, trace](TDbgpConnection&, int context, int, const TPropertyItems& list) {
    if (trace) Print(TraceVars(context, list));
  });
  sock.OnDbgpEval([this, trace](TDbgpConnection&, int context, const TPropertyItems& list) {
    if (trace) Print(TraceVars(context, list));
  });
  sock.OnDbgpBreakpoints([this, trace](TDbgpConnection& s, const TBreakpoints& breakpoints) {
    std::vector<std::pair<std::string, TKeptBreakpoint>> named;
    // Announce pairs the new ids with the breakpoints sent. The pairs are stored per engine, so
    // that TellUnhitBreakpoints can later look up the engine's word for each of the user's
    // breakpoints.
    Print(breakpoints_.Announce(breakpoints, &named));
    if (const auto turn = turns_.find(&s); turn != turns_.end())
      for (auto& [id, kept] : named)
        if (turn->second.ids.size() < kMaxEngineBreakpoints) turn->second.ids[id] = kept;
    for (const TBreakpoint& bp : breakpoints) NoteBreakpoint(s, bp);
    if (trace) Print(TraceBreakpoints(breakpoints));
  });
  sock.OnDbgpStream([this, trace](TDbgpConnection&, const std::string& type, const std::string& data) {
    if (trace) Print(TraceStream(type, data));
  });
  // A logpoint's message, each time its line runs, also without --trace;
  // whatever else the engine says unasked is for the user too, as the
  // breakpoints' lines are.
  sock.OnDbgpNotify([this](TDbgpConnection& s, const TNotification& n) {
    std::string text;
    if (LogpointText(n, text)) {
      Print("log: " + TraceEscape(text));
      return;
    }
    if (n.name == "breakpoint_resolved") {
      NoteBreakpoint(s, n.breakpoint);
      Print(breakpoints_.Resolved(n.breakpoint));
      return;
    }
    Print("notify: " + TraceEscape(NotificationText(n)));
  });
}

// Handles a stop that is the user's to see, and the script's end. A hidden stop at a logpoint is
// resumed in AtLogpointStop and does not get here.
void TCliSession::BreakSeen(TDbgpConnection& sock, bool stopped) {
  if (options_.trace) PrintBreak(sock, stopped);
  if (stopped) TellUnhitBreakpoints(sock);
  if (!sock.stop_reason.fileuri.empty()) OfferMapping(sock, sock.stop_reason.fileuri);
  // After "stop" the engine waits to be let go, as it does for the plugin.
  if (sock.state == TDbgpState::dsStopped) sock.Resume(TRun::Run);
}

std::vector<TBreakpoint> TCliSession::BreakpointsAt(const TBreakpoint& place) const {
  std::vector<TBreakpoint> here;
  for (const TKeptBreakpoint& kept : breakpoints_.All()) {
    if (!kept.exception.empty()) continue;
    TBreakpoint at = place;
    at.filename = kept.file;
    at.lineno = breakpoints_.EngineLine(kept);
    at.log_message = kept.message;
    if (SamePlace(at, place)) here.push_back(at);
  }
  return here;
}

void TCliSession::AtLogpointStop(TDbgpConnection& sock, const TLogpointStop& stop) {
  // The messages are evaluated before the engine resumes, because their expressions need the
  // variables of the line it is stopped at.
  for (const std::string& message : stop.messages)
    EvaluateLogpointMessage(sock, message, [this](const std::string& text) { Print("log: " + TraceEscape(text)); });
  if (stop.hidden) {
    sock.Resume(stop.resume);
    return;
  }
  BreakSeen(sock, false);
}

// Runs send once it is known how the engine handles logpoints, and holds back the input until
// then.
void TCliSession::WithLogpointWay(TDbgpConnection& sock, std::function<void(TDbgpConnection&)> send) {
  logpoint_ways_.WhenKnown(sock, [this, send = std::move(send)](TDbgpConnection& s) {
    awaiting_way_.erase(&s);
    send(s);
    RunPendingLines();
  });
  // Tested after WhenKnown: if the callback has already run, the way is known, and an entry made
  // now would block the input with nobody left to remove it.
  if (!logpoint_ways_.Way(sock)) awaiting_way_.insert(&sock);
}

void TCliSession::EngineAnnounced(TDbgpConnection& sock) {
  // Nobody is left to drive it: the script of --run, still running after
  // the input has gone, runs on by itself.
  if (waiting_for_script_) {
    sock.SendCommand("detach");
    return;
  }
  // Creates the engine's entry. RequestKnown and NoteBreakpoint give up without one, so it has to
  // exist before anything is asked.
  turns_[&sock];
  // The first of two looks at the skip patterns, with the file name alone. RequestKnown looks
  // again once the request path is known.
  if (EngineSkipped(options_.skip_paths, sock.Init().filename, {})) {
    turns_[&sock].skipped = true;
    sock.Resume(TRun::Run);
    return;
  }
  AskEngineRequest(sock, [this](TDbgpConnection& s, const TEngineRequest& request) { RequestKnown(s, request); });
}

void TCliSession::RequestKnown(TDbgpConnection& sock, const TEngineRequest& request) {
  auto turn = turns_.find(&sock);
  // The entry is gone when the engine disconnected before its request was known.
  if (turn == turns_.end()) return;
  turn->second.request = request;
  if (EngineSkipped(options_.skip_paths, sock.Init().filename, request.uri)) {
    turn->second.skipped = true;
    sock.Resume(TRun::Run);
    return;
  }
  // The list does not hold this engine yet: with a limit of 2 and two engines listed, the third is
  // let go.
  if (BeyondMaxConnections(options_.max_connections, listed_.size())) {
    std::string text = DetachedBeyondMaxText(sock.Init(), options_.max_connections);
    // Print ends each line itself, so a line feed in the text would leave an empty line.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    Print("detached: " + text);
    // Without its entry and its break callback the engine leaves with no break or unhit record.
    turns_.erase(turn);
    sock.OnDbgpBreak({});
    sock.SendCommand("detach");
    return;
  }
  if (options_.trace) {
    Print(TraceInit(sock.Init()));
    if (!request.uri.empty()) Print("request: " + request.method + " " + request.uri);
  }
  const auto last = active_ ? last_sent_.find(active_) : last_sent_.end();
  // Decides from the active engine and the last command it was given; with no command on record it
  // counts as running.
  const bool takes = NewEngineTakesTheWindow(active_, last == last_sent_.end() ? TRun::Run : last->second);
  listed_.push_back(&sock);
  if (takes) {
    active_ = &sock;
  } else {
    // The engine is already in the list, so its number is the list's size and its index one less.
    const std::string n = std::to_string(listed_.size());
    Print("waiting: " + NumberedItem(listed_.size() - 1) + " (.switch " + n + " to debug it)");
  }
  // From here on the engine's end is looked at for breakpoints that were not hit.
  turn->second.debugged = true;
  turn->second.trail.Ran(sock.Init().filename, sock.Init().fileuri);
  OfferMapping(sock, sock.Init().fileuri);
  EngineReady(sock);
}

// index counts from 0, the number shown from 1. An engine without an entry in turns_ is described
// with an empty request and activity.
std::string TCliSession::NumberedItem(size_t index) const {
  const TDbgpConnection& s = *listed_[index];
  const auto turn = turns_.find(&s);
  TEngineActivity activity = turn == turns_.end() ? TEngineActivity{} : turn->second.activity;
  // The activity is a copy, so the state of this moment is filled in without touching the stored
  // one.
  activity.state = s.state;
  return std::to_string(index + 1) + " " +
         EngineItemText(s.Init(), turn == turns_.end() ? TEngineRequest{} : turn->second.request,
                        EngineActivityText(activity));
}

void TCliSession::PrintEngines() {
  std::vector<std::string> lines{"engines: " + std::to_string(listed_.size())};
  for (size_t i = 0; i < listed_.size(); ++i) lines.push_back((listed_[i] == active_ ? "  * " : "    ") + NumberedItem(i));
  Print(lines);
}

void TCliSession::SwitchTo(int number) {
  // A number below 1 is refused before the cast, which would turn a negative one into a huge
  // index.
  if (number < 1 || static_cast<size_t>(number) > listed_.size()) {
    err_ << "vireo-dbgp: no engine " << number << " (.engines lists them)" << std::endl;
    return;
  }
  // Only the target of the following lines changes; nothing is sent to either engine.
  active_ = listed_[static_cast<size_t>(number) - 1];
  Print("active: " + NumberedItem(static_cast<size_t>(number) - 1));
}

void TCliSession::EngineReady(TDbgpConnection& sock) {
  // As the debugger window starts it, with the default limits: with
  // resolved breakpoints the engine's list tells where a breakpoint really
  // is, which is what .break reports.
  TVireoNppPluginConfig config;
  config.return_value = options_.return_value;
  StartEngine(sock, config, options_.copy_output);
  // The queue has to be empty before the breakpoints go out, or the first new id would be paired
  // with a request made to the engine before.
  breakpoints_.NewEngine();
  if (breakpoints_.All().empty()) return;
  const auto send = [this](TDbgpConnection& s) {
    // The breakpoints all go out first and the list is asked for once; its answer brings the ids
    // that Announce matches in the order sent.
    for (const TKeptBreakpoint& bp : breakpoints_.All()) SendBreakpoint(s, bp);
    s.GetBreakpoints();
  };
  const bool logpoints = std::any_of(breakpoints_.All().begin(), breakpoints_.All().end(),
                                     [](const TKeptBreakpoint& bp) { return !bp.message.empty(); });
  // A .run typed meanwhile waits: the engine would run before its logpoints
  // are set.
  if (logpoints)
    WithLogpointWay(sock, send);
  else
    send(sock);
}

void TCliSession::SendBreakpoint(TDbgpConnection& sock, const TKeptBreakpoint& bp) {
  // TransID moves on with each command, so the same number afterwards means that nothing was sent.
  const int before = sock.TransID;
  if (!bp.exception.empty()) {
    TBreakpoint exception;
    exception.breakpointtype = TBreakpointType::btException;
    exception.exception = bp.exception;
    exception.enabled = true;
    sock.SetBreakpoint(exception);
  } else if (bp.message.empty()) {
    sock.SetBreakpoint(bp.file, bp.line);
  } else {
    TBreakpoint logpoint;
    logpoint.breakpointtype = TBreakpointType::btLine;
    logpoint.filename = bp.file;
    logpoint.lineno = bp.line;
    logpoint.enabled = true;
    logpoint.log_message = bp.message;
    // While the way is not known the logpoint is sent as for Stop, where this side evaluates the
    // message when the engine halts.
    sock.SetBreakpoint(LogpointSent(logpoint, logpoint_ways_.Way(sock).value_or(TLogpointWay::Stop)));
  }
  // A file that cannot be mapped sends nothing; it has no id to wait for.
  if (sock.TransID != before) breakpoints_.Sent(bp);
}

void TCliSession::PrintBreak(TDbgpConnection& sock, bool stopped) {
  std::string line = TraceBreak(stopped, sock.state);
  // Xdebug says where it stopped, and at which exception, in the answer itself.
  const TStopReason& stop = sock.stop_reason;
  if (!stopped && !stop.filename.empty()) line += " at " + stop.filename + ":" + std::to_string(stop.lineno);
  if (!stopped && !stop.exception.empty()) line += " exception: " + TraceEscape(ExceptionText(stop));
  Print(line);
}

// Prints the answer of .get and .set: the error, "nothing" for an empty list, or the first item
// with its type, value and children.
void TCliSession::PrintProperty(const std::string& record, const std::string& expression,
                                const std::string& error, const TPropertyItems& list) {
  if (!error.empty() || list.empty()) {
    Print(record + ": " + expression + " = " + (error.empty() ? "nothing" : TraceEscape(error)));
    return;
  }
  const TPropertyItem& item = list[0];
  TTraceLines lines{record + ": " + expression + " = " + PropertyTypeText(item) + ": " +
                    TraceValue(item)};
  AddTraceChildren(item, 1, lines);
  Print(lines);
}

void TCliSession::PrintPage(const std::string& expression, int page, const std::string& error,
                            const TPropertyItems& list) {
  // The children are tested along with the list because their number is read below.
  if (!error.empty() || list.empty() || !list[0].children) {
    Print("page " + std::to_string(page) + " of " + expression + ": " +
          (error.empty() ? "no children" : TraceEscape(error)));
    return;
  }
  const TPropertyItem& item = list[0];
  TTraceLines lines{"page " + std::to_string(page) + " of " + expression + ": " +
                    PropertyTypeText(item)};
  TPropertyItem shown = item;
  shown.numchildren.clear();  // the count line below takes the pages before into account
  AddTraceChildren(shown, 1, lines);
  // Pages count from 0: page 2 with a page size of 32 and 5 children gives 2 * 32 + 5 = 69 loaded.
  // TraceMore gets the original item, as the copy has lost its count.
  const int loaded = page * PropertyPageSize(item) + static_cast<int>(item.children->size());
  const std::string more = TraceMore(item, loaded);
  if (!more.empty()) lines.push_back("  " + more);
  Print(lines);
}

void TCliSession::WatchInput(int fd) {
  // The descriptor is only watched and read; closing it is left to the caller.
  input_fd_ = fd;
  input_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(input_.get(), &QSocketNotifier::activated, this, [this] { ReadInput(); });
}

void TCliSession::ReadInput() {
  char chunk[4096];
  // One read per notification: the notifier said this one will not block.
  ssize_t n = ::read(input_fd_, chunk, sizeof chunk);
  // An interrupted or empty read is not the end of the input; the next notification tries again.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // At the end of input the descriptor stays readable, so the notifier would fire without pause
    // if it were left on.
    input_->setEnabled(false);
    InputClosed();
    return;
  }
  Feed(std::string_view(chunk, static_cast<size_t>(n)));
}

void TCliSession::Feed(std::string_view bytes) {
  // A chunk may end in the middle of a line: ".st" waits here until "ack\n" completes it to
  // ".stack".
  pending_input_.append(bytes);
  // Lines typed while a command waits for its answer wait their turn behind
  // it, except .quit, which ends the program at once.
  if ((answer_from_ != nullptr || !awaiting_way_.empty()) && QuitPending()) {
    Finish(0);
    return;
  }
  RunPendingLines();
}

void TCliSession::RunPendingLines() {
  // An answer that comes at once (the connection is gone) resumes the lines
  // from inside this loop, which goes on with them.
  if (handling_input_) return;
  handling_input_ = true;
  size_t eol;
  // The conditions are tested before each line, since the line just handled may have ended the
  // session or begun to wait for an answer.
  while (!finished_ && answer_from_ == nullptr && awaiting_way_.empty() &&
         (eol = pending_input_.find('\n')) != std::string::npos) {
    std::string line = pending_input_.substr(0, eol);
    // The line is removed before it is handled, so that QuitPending, called from Execute, sees
    // only the lines after it.
    pending_input_.erase(0, eol + 1);
    HandleLine(line);
  }
  handling_input_ = false;
}

TPropertyDone TCliSession::AwaitAnswer(TDbgpConnection& sock, TPropertyDone print) {
  // Callers build this callback as an argument of the command, so the wait is set before the
  // command goes out and an answer that comes at once can clear it.
  answer_from_ = &sock;
  return [this, print = std::move(print)](const std::string& error, TPropertyItems& list) {
    // Printed before the waiting lines run, so that the answer stands ahead of their output.
    print(error, list);
    AnswerCame();
  };
}

void TCliSession::AnswerCame() {
  // Must be cleared first: RunPendingLines takes no line while it is set.
  answer_from_ = nullptr;
  RunPendingLines();
}

void TCliSession::InputClosed() {
  if (input_closed_) return;
  // Set before Feed, because a last line of .quit reaches Finish from there, and Finish leaves the
  // detaching to this method when the input is closed.
  input_closed_ = true;
  // A last line without its line feed still counts.
  if (!pending_input_.empty()) Feed("\n");
  // Nobody is left to tell the engines what to do, nor to read an answer
  // still to come: the engines run on by themselves, and the program ends.
  DetachAll();
  Finish(0);
}

bool TCliSession::QuitPending() const {
  size_t start = 0, eol;
  while ((eol = pending_input_.find('\n', start)) != std::string::npos) {
    TCliCommand command;
    std::string error;
    if (ParseCliCommand(pending_input_.substr(start, eol - start), command, error) &&
        command.kind == TCliCommandKind::Quit)
      return true;
    start = eol + 1;
  }
  return false;
}

void TCliSession::HandleLine(const std::string& line) {
  if (line.empty()) return;
  TCliCommand command;
  std::string error;
  if (!ParseCliCommand(line, command, error)) {
    err_ << "vireo-dbgp: " << error << std::endl;
    return;
  }
  // Commands that need no engine are dealt with first. .break, .log and .catch are kept for later
  // when none is active, and the others then get an error.
  if (command.kind == TCliCommandKind::Quit) {
    Finish(0);
    return;
  }
  if (command.kind == TCliCommandKind::Engines) {
    PrintEngines();
    return;
  }
  if (command.kind == TCliCommandKind::Switch) {
    SwitchTo(command.number);
    return;
  }
  if (!active_ && (command.kind == TCliCommandKind::Break || command.kind == TCliCommandKind::Log)) {
    // The path is fixed now, against the current folder: typed in /work, a.php is kept as
    // /work/a.php.
    const std::string file = std::filesystem::absolute(command.text).string();
    breakpoints_.Keep(file, command.number, command.kind == TCliCommandKind::Log ? command.value : std::string());
    Print(std::string(command.kind == TCliCommandKind::Log ? "logpoint" : "breakpoint") +
          ": kept for the next engine: " + file + ":" + std::to_string(command.number));
    return;
  }
  if (!active_ && command.kind == TCliCommandKind::Catch) {
    breakpoints_.KeepException(command.text);
    Print("breakpoint: kept for the next engine: exception " + command.text);
    return;
  }
  if (!active_) {
    err_ << "vireo-dbgp: no engine is connected" << std::endl;
    return;
  }
  Execute(*active_, command);
}

void TCliSession::Execute(TDbgpConnection& sock, const TCliCommand& c) {
  using K = TCliCommandKind;
  // A .quit typed ahead ends the program before an answer is waited for.
  if ((c.kind == K::Get || c.kind == K::Page || c.kind == K::Set) && QuitPending()) {
    Finish(0);
    return;
  }
  const auto resume = [this, &sock](TRun run) {
    // Recorded before the engine runs, since the handling of its next stop and of its end reads
    // the last command.
    last_sent_[&sock] = run;
    logpoint_ways_.Sending(sock, run);
    sock.Resume(run);
  };
  switch (c.kind) {
    case K::Raw: sock.SendRaw(c.text); break;
    case K::Run: resume(TRun::Run); break;
    case K::StepInto: resume(TRun::StepInto); break;
    case K::StepOver: resume(TRun::StepOver); break;
    case K::StepOut: resume(TRun::StepOut); break;
    case K::Stop: resume(TRun::Stop); break;
    case K::Stack:
      // Before its first run or step the engine has no stack frame to report, so the user is told
      // instead of the engine being asked.
      if (sock.state == TDbgpState::dsStarting) {
        Print("stack: none, the script has not stopped yet (.run or .step_into first)");
        break;
      }
      sock.GetStack();
      break;
    case K::Context:
      // -1 means that no depth was typed, and the connection's own choice is used.
      if (c.depth < 0) {
        sock.GetContext(c.number);
      } else {
        sock.GetContext(c.number, c.depth);
      }
      break;
    case K::Breakpoints: sock.GetBreakpoints(); break;
    case K::Contexts:
      sock.GetContextNames([this](TDbgpConnection&, const TContextNames& names) { Print(TraceContextNames(names)); });
      break;
    case K::Break: {
      // The engine knows nothing of our working directory.
      const TKeptBreakpoint bp{std::filesystem::absolute(c.text).string(), c.number, {}};
      breakpoints_.Keep(bp.file, bp.line);
      SendBreakpoint(sock, bp);
      // The engine's id, and the line if it moved the breakpoint, are announced from the list, so
      // the list is asked for after each new breakpoint.
      sock.GetBreakpoints();
      break;
    }
    case K::Log: {
      const TKeptBreakpoint bp{std::filesystem::absolute(c.text).string(), c.number, c.value, {}};
      breakpoints_.Keep(bp.file, bp.line, bp.message);
      // bp is captured by value because the callback may run after this case has been left.
      WithLogpointWay(sock, [this, bp](TDbgpConnection& s) {
        SendBreakpoint(s, bp);
        s.GetBreakpoints();
      });
      break;
    }
    case K::Catch: {
      const TKeptBreakpoint bp{{}, 0, {}, c.text};
      breakpoints_.KeepException(bp.exception);
      SendBreakpoint(sock, bp);
      sock.GetBreakpoints();
      break;
    }
    case K::Eval: sock.SendEval(c.text); break;
    // The lines after these run once the answer is printed.
    case K::Get:
      // The callback copies c as well: the command belongs to HandleLine and is gone by the time a
      // later answer arrives.
      sock.GetProperty({c.text, 0, -1, -1, false},
                       AwaitAnswer(sock, [this, c](const std::string& error, TPropertyItems& list) {
                         PrintProperty("get", c.text, error, list);
                       }));
      break;
    case K::Page:
      // The page number goes where .get passes 0, and the same number then heads the printed
      // record.
      sock.GetProperty({c.text, c.number, -1, -1, false},
                       AwaitAnswer(sock, [this, c](const std::string& error, TPropertyItems& list) {
                         PrintPage(c.text, c.number, error, list);
                       }));
      break;
    case K::Set:
      sock.SetProperty({c.text, 0, -1, -1, false}, c.value,
                       AwaitAnswer(sock, [this, c](const std::string& error, TPropertyItems& list) {
                         PrintProperty("set", c.text, error, list);
                       }));
      break;
    case K::Feature: sock.SetFeature(c.text, c.value); break;
    case K::Source:
      sock.GetSource(c.text);
      Print("source: " + c.text + " is copied to " + TDbgpConnection::SourceCopyName(c.text));
      break;
    case K::Engines:
    case K::Switch:
    // HandleLine has already dealt with these three; the cases only complete the switch.
    case K::Quit: break;
  }
}

void TCliSession::Print(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out_ << line << '\n';
  // Flushed after each record, so that a program reading through a pipe gets it at once.
  out_.flush();
}

// Ends the session once; later calls return at the first line. While a script of --run is still
// going, the call only marks the wait, and ScriptEnded or SockDisconnect calls again after the
// script has ended.
void TCliSession::Finish(int status) {
  if (finished_) return;
  if (script_ && !script_ended_) {
    // The script's end ends the program; until then it runs on by itself.
    if (!waiting_for_script_ && !input_closed_) DetachAll();
    // From now on EngineAnnounced detaches engines that still connect, and ScriptEnded ends the
    // session without waiting for open connections.
    waiting_for_script_ = true;
    if (input_) input_->setEnabled(false);
    return;
  }
  // The script's status replaces the caller's: .quit passes 0, but a script that exited with 3
  // makes it 3.
  if (script_) status = script_status_;
  finished_ = true;
  if (input_) input_->setEnabled(false);
  if (FOnFinished) FOnFinished(status);
}

int RunVireoDbgp(int argc, char** argv, std::ostream& out, std::ostream& err) {
  TCliOptions options;
  std::string error;
  // argv + 1 leaves out the program name. Help and option errors return before any Qt application
  // or socket exists.
  switch (ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    case TCliParse::Help:
      out << CliUsage() << std::flush;
      return 0;
    case TCliParse::Error:
      err << "vireo-dbgp: " << error << "\n" << CliUsage() << std::flush;
      return kCliUsageError;
    case TCliParse::Run:
      break;
  }

  // Created before the session, whose sockets and input notifier need it, and destroyed after the
  // session because locals go in reverse order.
  QCoreApplication app(argc, argv);
  TCliSession session(options, out, err);
  if (!session.Start(&error)) {
    std::string asked;
    // Names what was asked for, not what failed: TCP ports with the bind address, Unix sockets by
    // themselves.
    for (const TListenEndpoint& e : options.endpoints)
      asked += (asked.empty() ? "" : ", ") +
               (e.IsUnix() ? EndpointText(e) : ListenAddressText(options.bind, static_cast<quint16>(e.port)));
    err << "vireo-dbgp: cannot listen on " << asked << ": " << error << std::endl;
    return kCliUsageError;
  }
  session.OnFinished([&app](int status) { app.exit(status); });
  session.WatchInput(STDIN_FILENO);
  // Returns the status that Finish hands to app.exit through the callback above.
  return app.exec();
}
