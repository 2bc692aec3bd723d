// The session state, the commands sent at init and at each break, and the
// user's stepping commands.
#include <algorithm>

#include <pugixml.hpp>

#include "config/VireoConfig.h"
#include "protocol/DbgpConnection.h"
#include "controller/DebugSession.h"
#include "controller/FrameFile.h"
#include "controller/Logpoints.h"
#include "controller/SessionMechanics.h"
#include "controller/SessionTables.h"

void TDebugSession::SetState(TDbgpState s) {
  state_ = s;
  views_.ShowToolbar(ToolbarForState(s));
  views_.ShowStopReason(s == TDbgpState::dsBreak && sock_ ? StopReasonLine(sock_->stop_reason) : std::string());
  plugin_.ChangeMenu(MenuForState(s));
}

void TDebugSession::DoResume(TRun run) {
  if (!sock_) return;
  if (run == TRun::Stop) DropPendingAnswers();
  stop_replies_.DropPending();
  ContextsGoStale();
  SetState(TDbgpState::dsRunning);
  last_resume_[sock_] = run;
  logpoint_ways_.Sending(*sock_, run);
  sock_->Resume(run);
  ShowItems();
}

void TDebugSession::HandleInit(TDbgpConnection& s, const TInit& init) {
  ConfigureConnection(s);
  const TVireoNppPluginConfig& config = plugin_.Config();
  turns_[&s];
  if (EngineSkipped(config.skip_paths, init.filename, {})) {
    Skip(s);
    return;
  }
  AskEngineRequest(s, replies_.Guard([this](TDbgpConnection& c, const TEngineRequest& request) {
    RequestKnown(c, request);
  }));
}

void TDebugSession::RequestKnown(TDbgpConnection& s, const TEngineRequest& request) {
  auto turn = turns_.find(&s);
  if (turn == turns_.end() || turn->second.request_known) return;
  turn->second.request_known = true;
  turn->second.request = request;
  const TVireoNppPluginConfig& config = plugin_.Config();
  if (EngineSkipped(config.skip_paths, s.Init().filename, request.uri)) {
    Skip(s);
    return;
  }
  // Counted among the listed ones only: of two that come at once, the one
  // whose answer comes first is taken.
  if (BeyondMaxConnections(config.max_connections, items_.size() - 1)) {
    // Told once, where the script's output goes: the engine runs on
    // undebugged, and the user sees why no item came.
    views_.AddOutput(DetachedBeyondMaxText(s.Init(), config.max_connections));
    turns_.erase(&s);
    Unbind(s);
    s.SendCommand("detach");
    return;
  }
  StartDebugging(s);
}

void TDebugSession::Skip(TDbgpConnection& s) {
  turns_[&s].skipped = true;
  s.Resume(TRun::Run);
}

void TDebugSession::StartDebugging(TDbgpConnection& s) {
  const TVireoNppPluginConfig& config = plugin_.Config();
  const auto last = sock_ ? last_resume_.find(sock_) : last_resume_.end();
  const bool shown = NewEngineTakesTheWindow(sock_, last == last_resume_.end() ? TRun::Run : last->second);
  // The output of a script started here is read from its process.
  const bool own_output = !plugin_.ReadsOutputOf(s.Init().appid);
  StartEngine(s, config, own_output && config.copy_output);
  // Every context it has gets a window; the local and global ones are there.
  s.GetContextNames(replies_.Guard([this](TDbgpConnection& c, const TContextNames& names) { ContextNamesArrived(c, names); }));
  if (shown) {
    if (own_output) views_.ClearOutput();
    SetActiveConnection(&s);
    // A new run counts the lines of the files as they are now.
    line_shifts_.clear();
    views_.DrawAttention();
  }
  AddConnection(s);
  if (TEngineTrail* trail = Trail(s)) trail->Ran(s.Init().filename, s.Init().fileuri);
  OfferMapping(s, s.Init().fileuri);
  FollowMarkersOfOpenFiles();
  // The engine runs once its logpoints are set, as it takes them.
  if (LogpointWayUnknown(s))
    logpoint_ways_.WhenKnown(s, [this](TDbgpConnection& c) { SendBreakpointsThenRun(c); });
  else
    SendBreakpointsThenRun(s);
}

void TDebugSession::SendBreakpointsThenRun(TDbgpConnection& s) {
  SendBreakpointChanges(s);
  s.GetBreakpoints();
  const TRun first = plugin_.Config().break_first_line ? TRun::StepInto : TRun::Run;
  turns_[&s].stepped_in = first == TRun::StepInto;
  last_resume_[&s] = first;
  if (IsActive(s)) SetState(TDbgpState::dsRunning);
  s.Resume(first);
  ShowItems();
}

void TDebugSession::HandleStream(TDbgpConnection& /*s*/, const std::string& /*stream*/,
                                   const std::string& data) {
  // Every engine's output: a script that runs in the background prints too.
  views_.AddOutput(data);
}

void TDebugSession::HandleNotify(TDbgpConnection& s, const TNotification& n) {
  // Where a breakpoint really is shows in the margin and the breakpoints
  // window, not in the output.
  if (n.name == "breakpoint_resolved") {
    BreakpointResolved(s, n.breakpoint);
    return;
  }
  // A logpoint's message is the line itself, as the user wrote it.
  if (std::string message; LogpointText(n, message)) {
    views_.AddOutputLine(message);
    return;
  }
  // Every engine's, in the order they came among its output.
  views_.AddOutputLine(NotificationText(n));
}

void TDebugSession::HandleBreak(TDbgpConnection& s, bool Stopped) {
  const auto turn = turns_.find(&s);
  if (turn != turns_.end() && turn->second.skipped) {
    // Stopped by the script itself (xdebug_break()), or at its end.
    s.Resume(TRun::Run);
    return;
  }
  if (Stopped) {
    TellUnhitBreakpoints(s);
    if (IsActive(s)) ClearCurrentLine();
    s.Resume(TRun::Run);
    ShowItems();
    return;
  }
  ShowItems();
  if (TEngineTrail* trail = Trail(s)) trail->Stopped(s.stop_reason.filename, s.stop_reason.fileuri, s.stop_reason.lineno);
  if (!s.stop_reason.exception.empty()) views_.AddOutputLine(StopReasonLine(s.stop_reason));
  if (!s.stop_reason.fileuri.empty()) OfferMapping(s, s.stop_reason.fileuri);
  // What changed while the engine ran goes first, so that its next run
  // stops where the list says.
  RemoveRunToBreakpoint(s);
  if (IsActive(s)) FollowMarkers();
  SendBreakpointChanges(s);
  // The engine may have stopped at a breakpoint the user removed while it
  // ran, before it could read the removal: where it stands decides.
  auto removed = removed_while_running_.find(&s);
  if (removed != removed_while_running_.end()) {
    std::vector<TBreakpoint> places = std::move(removed->second);
    removed_while_running_.erase(removed);
    if (last_resume_[&s] == TRun::Run) {
      s.SendCommand("stack_get", "-d 0", {}, replies_.Guard([this, places](TDbgpConnection& c, const TDbgpReply& reply) {
        if (StoppedOnlyAtRemoved(c, reply, places)) {
          if (IsActive(c)) SetState(TDbgpState::dsRunning);
          c.Resume(TRun::Run);
          ShowItems();
          return;
        }
        RefreshAtBreak(c);
      }));
      return;
    }
  }
  RefreshAtBreak(s);
}

bool TDebugSession::LogpointsStop(const TDbgpConnection& s) const {
  if (logpoint_ways_.Way(s) != TLogpointWay::Stop) return false;
  const auto& entries = breakpoints_.Entries();
  return std::any_of(entries.begin(), entries.end(),
                     [](const TBreakpointEntry& e) { return e.wanted.enabled && !e.wanted.log_message.empty(); });
}

std::vector<TBreakpoint> TDebugSession::BreakpointsAt(const TDbgpConnection& s, const TBreakpoint& place) const {
  std::vector<TBreakpoint> here;
  for (const TBreakpointEntry& e : breakpoints_.Entries()) {
    TBreakpoint at = e.wanted;
    at.lineno = TBreakpointList::EngineLine(e, &s);
    if (e.wanted.enabled && SamePlace(at, place)) here.push_back(e.wanted);
  }
  const auto run_to = run_to_.find(&s);
  if (run_to != run_to_.end() && SamePlace(run_to->second, place)) here.push_back(run_to->second);
  return here;
}

void TDebugSession::AtLogpointStop(TDbgpConnection& s, const TLogpointStop& stop) {
  if (stop.hidden) {
    HiddenStop(s, stop.messages, stop.resume);
    return;
  }
  WriteLogpointMessages(s, stop.messages);
  HandleBreak(s, false);
}

void TDebugSession::HiddenStop(TDbgpConnection& s, const std::vector<std::string>& messages, TRun resume) {
  WriteLogpointMessages(s, messages);
  // What the user changed while the engine ran reaches it now, as at any
  // stop; it reads the removals before it goes on, so no later stop is at
  // one of them.
  if (IsActive(s)) FollowMarkers();
  SendBreakpointChanges(s);
  removed_while_running_.erase(&s);
  // The user's step, if any, stays what the engine was sent on with.
  s.Resume(resume);
}

void TDebugSession::WriteLogpointMessages(TDbgpConnection& s, const std::vector<std::string>& messages) {
  for (const std::string& message : messages)
    EvaluateLogpointMessage(s, message, replies_.Guard([this](const std::string& text) { views_.AddOutputLine(text); }));
}

bool TDebugSession::StoppedOnlyAtRemoved(TDbgpConnection& s, const TDbgpReply& reply,
                                         const std::vector<TBreakpoint>& places) {
  const pugi::xml_node top = reply.root.child("stack");
  if (!reply.error.empty() || !top) return false;
  TBreakpoint here;
  here.breakpointtype = TBreakpointType::btLine;
  here.filename = s.MapRemoteFile(top.attribute("filename").value());
  here.lineno = top.attribute("lineno").as_int();
  const auto at = [&](const TBreakpoint& bp) { return SamePlace(bp, here); };
  if (std::none_of(places.begin(), places.end(), at)) return false;
  // A breakpoint the user still has there stops the engine rightly.
  for (const TBreakpointEntry& e : breakpoints_.Entries())
    if (e.wanted.enabled && at(e.wanted)) return false;
  return true;
}

void TDebugSession::RefreshAtBreak(TDbgpConnection& s) {
  // A background engine waits at its break until the user chooses it, which
  // asks it again.
  if (!IsActive(s)) return;
  // The engine may have been sent on from the raw console.
  stop_replies_.DropPending();
  ContextsGoStale();
  s.GetStack(StackAtThisStop());
  SetState(s.state);
  s.GetBreakpoints();
  const TVireoNppPluginConfig& config = plugin_.Config();
  if (config.refresh_local) s.GetContext(0, ContextAtThisStop());
  if (config.refresh_global) s.GetContext(1, ContextAtThisStop());
  for (const int context : shown_contexts_)
    if (KnownContext(context)) s.GetContext(context, ContextAtThisStop());
  if (views_.HasWatches()) views_.AnnounceWatches();
}

void TDebugSession::HandleStack(TDbgpConnection& s, const TStackList& stack) {
  if (!IsActive(s)) return;
  views_.SetStack(stack);
  stack_ = stack;
  if (TEngineTrail* trail = Trail(s)) trail->Stack(stack);
  // The local context names its frame from this stack.
  ShowContextState(0);
  if (!stack.empty()) {
    const TStackItem& top = stack.front();
    const bool copyOnItsWay = !s.FindSourceUri(top.filename).empty() && !WhyFileCannotBeShown(top.filename).empty();
    if (copyOnItsWay && !s.stack_reentrant) {
      // A source copy asked for while this stack was read: its answer comes
      // before the answer to a second stack request.
      s.stack_reentrant = true;
      s.GetStack(StackAtThisStop());
    } else {
      s.stack_reentrant = false;
      ShowFrame(top);
    }
  }
  editor_.SetMouseDwellTime(kDwellOnMs);
}

void TDebugSession::OfferMapping(const TDbgpConnection& s, const std::string& uri) {
  std::vector<std::string> files;
  for (const TBreakpoint& bp : breakpoints_.Saved()) {
    if (bp.exception.empty()) files.push_back(bp.filename);
  }
  const auto proposal = mapping_help_.Consider(uri, s.PlacedLocalFile(uri), editor_.GetOpenFiles(), files);
  if (!proposal) return;
  // The row names this engine's server and IDE key. Empty columns would
  // also catch every other server whose files start with the same remote
  // folder (another server's /var/www/app/ is often another project), and
  // the engines of other developers (other IDE keys), whose own local
  // folders differ; a row for more of them is the user's to widen in the
  // Config dialog.
  const TMapRow row{s.Init().server, s.Init().idekey, proposal->remote, proposal->local};
  std::string text = "No mapping row places " + uri + ", but " + proposal->local +
                     " holds a file of the same path.\n\nAdd the row remote " + proposal->remote + " local " +
                     proposal->local + " for server " + s.Init().server +
                     (s.Init().idekey.empty() ? "" : " (IDE key " + s.Init().idekey + ")") +
                     " to the mapping? It is saved in the settings and used at once.";
  if (plugin_.Config().local_setup)
    text += "\n\nThis also turns off \"Bypass all mapping (local setup)\", under which no row applies.";
  views_.OfferAction(text, "Add mapping", replies_.Guard([this, row](bool accepted) {
    if (accepted) AddMappingRow(row);
  }));
}

void TDebugSession::AddMappingRow(const TMapRow& row) {
  TVireoNppPluginConfig& config = plugin_.Config();
  if (std::find(config.maps.begin(), config.maps.end(), row) == config.maps.end()) config.maps.push_back(row);
  config.local_setup = false;
  if (const std::string fault = plugin_.SaveConfig(); !fault.empty()) {
    unsaved_rows_.push_back(row);
    messages_.ShowMessage("The mapping row remote " + row[2] + " local " + row[3] +
                          " is used until the editor closes, but it could not be saved: " + fault +
                          ". To keep it, add the row in the Config dialog once the settings file can be written.");
  }
  const std::string& local_prefix = row[3];
  for (TDbgpConnection* s : bound_) {
    ConfigureConnection(*s);
    // Breakpoints the engine had under the old names never hit there.
    if (s->RowApplies(row)) breakpoints_.EngineSetAgainUnder(s, local_prefix);
  }
  SendBreakpointChangesToAll();
  // The place where the engine stands now opens in the local file.
  if (sock_ && sock_->state == TDbgpState::dsBreak && sock_->RowApplies(row)) {
    stop_replies_.DropPending();
    sock_->GetStack(StackAtThisStop());
  }
}
