// The listener's events, the connections list and the active connection.
#include <algorithm>

#include "config/VireoConfig.h"
#include "protocol/DbgpConnection.h"
#include "controller/DebugSession.h"
#include "controller/SessionMechanics.h"
#include "controller/SessionTables.h"

TDebugSession::TDebugSession(IDebuggerPlugin& plugin, IEditorPort& editor, ISessionViews& views,
                             IListenerSwitch& listener, IUserMessages& messages)
    : plugin_(plugin), editor_(editor), views_(views), listener_(listener), messages_(messages) {}

TDebugSession::~TDebugSession() = default;

void TDebugSession::ConnectionMade(TDbgpConnection& s) {
  // Whether it is shown is decided once its request is known: an engine
  // that is let go or skipped never takes the windows from the one shown.
  ConfigureConnection(s);
  Bind(s);
}

void TDebugSession::EngineAccepted(TDbgpConnection& s) {
  views_.AddLog({"Accept: " + s.Transport().PeerAddress()});
}

void TDebugSession::EngineDataArrived(TDbgpConnection& s) {
  ReadThenShowLog(s, [this](const std::vector<std::string>& lines) { views_.AddLog(lines); });
}

void TDebugSession::EngineDisconnected(TDbgpConnection& s) {
  views_.AddLog({"Disconnect: " + s.Transport().PeerAddress()});
  TellUnhitBreakpoints(s);
  bound_.erase(std::remove(bound_.begin(), bound_.end(), &s), bound_.end());
  breakpoints_.ForgetEngine(&s);
  run_to_.erase(&s);
  removed_while_running_.erase(&s);
  last_resume_.erase(&s);
  logpoint_ways_.Forget(s);
  context_names_.erase(&s);
  turns_.erase(&s);
  if (IsActive(s)) {
    SetActiveConnection(nullptr);
    RemoveConnection(s);
    return;
  }
  // The engine the user works with stays: only the ended one's item goes.
  auto it = std::find(items_.begin() + 1, items_.end(), &s);
  if (it == items_.end()) return;
  if (it - items_.begin() < selected_) --selected_;
  items_.erase(it);
  ShowItems();
}

void TDebugSession::EngineError(TDbgpConnection& s, int& errorCode) {
  // Socket errors never reach the user: the connection ends as a disconnect.
  // The listener reports that disconnect once the connection is closed.
  errorCode = 0;
  s.Transport().Close();
}

void TDebugSession::ToggleListener() {
  // The user ends what runs: no engine's end is told of.
  for (auto& [engine, turn] : turns_) turn.end_looked_at = true;
  if (sock_) sock_->Transport().Close();
  if (listener_.IsListening()) {
    views_.ShowListenerCaption(ListenerCaption(false));
    listener_.Close();
    ListenerClosed();
    return;
  }
  std::string error;
  if (listener_.Open(error)) {
    views_.ShowListenerCaption(ListenerCaption(true));
    // What could not be opened does not close the rest: engines reach the
    // others.
    if (!error.empty())
      messages_.ShowMessage(error +
                            "\n\nThe debugger listens on the others. Close the program that uses the port, or "
                            "change listen_port in vireo.ini, then turn the listener off and on.");
    return;
  }
  // The button keeps naming the action that would work next: opening.
  views_.ShowListenerCaption(ListenerCaption(false));
  messages_.ShowMessage(error +
                        "\n\nAnother program may be using this port. Close it, or choose another port "
                        "with listen_port in vireo.ini and open the debugger window again.");
}

void TDebugSession::ListenerClosed() {
  // The listener closed and freed the remaining connections without
  // reporting them, so none of their items may stay selectable.
  for (TDbgpConnection* s : bound_) breakpoints_.ForgetEngine(s);
  bound_.clear();
  run_to_.clear();
  removed_while_running_.clear();
  last_resume_.clear();
  logpoint_ways_.Clear();
  context_names_.clear();
  turns_.clear();
  items_.assign(1, nullptr);
  SelectConnection(0);
}

void TDebugSession::Shutdown(const std::vector<TDbgpConnection*>& all) {
  for (TDbgpConnection* s : all) Unbind(*s);
  bound_.clear();
  turns_.clear();
  for (size_t i = items_.size(); i-- > 1;) items_[i]->Transport().Close();
  items_.assign(1, nullptr);
  sock_ = nullptr;
  if (listener_.IsListening()) listener_.Close();
}

void TDebugSession::Bind(TDbgpConnection& s) {
  if (std::find(bound_.begin(), bound_.end(), &s) != bound_.end()) return;
  bound_.push_back(&s);
  s.OnDbgpStack([this](TDbgpConnection& c, const TStackList& l) { HandleStack(c, l); });
  s.OnDbgpInit([this](TDbgpConnection& c, const TInit& i) { HandleInit(c, i); });
  s.OnDbgpContext(
      [this](TDbgpConnection& c, int id, int depth, const TPropertyItems& v) { HandleContext(c, id, depth, v); });
  s.OnDbgpBreak([this](TDbgpConnection& c, bool stopped) {
    NoteStop(c, stopped);
    const auto turn = turns_.find(&c);
    const bool skipped = turn != turns_.end() && turn->second.skipped;
    if (stopped || skipped || !LogpointsStop(c)) {
      HandleBreak(c, stopped);
      return;
    }
    // Where it stopped decides whether the user sees the stop.
    const auto last = last_resume_.find(&c);
    JudgeLogpointStop(
        c, [this, &c](const TBreakpoint& place) { return BreakpointsAt(c, place); },
        last == last_resume_.end() ? TRun::Run : last->second, logpoint_ways_.StepFrom(c),
        replies_.Guard([this](TDbgpConnection& e, const TLogpointStop& stop) { AtLogpointStop(e, stop); }));
  });
  s.OnDbgpBreakpoints([this](TDbgpConnection& c, const TBreakpoints& l) { HandleBreakpointList(c, l); });
  s.OnDbgpStream([this](TDbgpConnection& c, const std::string& t, const std::string& d) { HandleStream(c, t, d); });
  s.OnDbgpNotify([this](TDbgpConnection& c, const TNotification& n) { HandleNotify(c, n); });
}

void TDebugSession::Unbind(TDbgpConnection& s) {
  bound_.erase(std::remove(bound_.begin(), bound_.end(), &s), bound_.end());
  s.OnDbgpStack({});
  s.OnDbgpInit({});
  s.OnDbgpEval({});
  s.OnDbgpContext({});
  s.OnDbgpBreak({});
  s.OnDbgpBreakpoints({});
  s.OnDbgpStream({});
  s.OnDbgpNotify({});
}

void TDebugSession::ConfigureConnection(TDbgpConnection& s) {
  const TVireoNppPluginConfig& config = plugin_.Config();
  if (unsaved_rows_.empty()) {
    ApplyMappingSettings(s, config.maps, config.use_source, config.local_setup);
  } else {
    TMaps maps = config.maps;
    for (const TMapRow& row : unsaved_rows_)
      if (std::find(maps.begin(), maps.end(), row) == maps.end()) maps.push_back(row);
    // The rows apply only with mapping on, as when they were added.
    ApplyMappingSettings(s, maps, config.use_source, false);
  }
  ApplyInputLimits(s, config);
}

void TDebugSession::SetActiveConnection(TDbgpConnection* s) {
  // Answers of the engine shown until now are not wanted.
  DropPendingAnswers();
  stop_replies_.DropPending();
  if (!s) {
    sock_ = nullptr;
    views_.ClearStack();
    views_.ClearContexts();
    ForgetContexts();
    views_.ShowContextNames({});
    ClearCurrentLine();
    arrow_ = {};
    line_shifts_.clear();
    editor_.SetMouseDwellTime(kDwellOffMs);
    editor_.CallTipCancel();
    SetState(TDbgpState::dsStopped);
    ShowBreakpoints();
    // The watches stay, without values.
    if (views_.HasWatches()) views_.AnnounceWatches();
    return;
  }
  sock_ = s;
  ConfigureConnection(*s);
  Bind(*s);
  views_.ShowContextNames(ContextNames());
  SetState(s->state);
  // The hit counts shown are the active engine's.
  ShowBreakpoints();
}

void TDebugSession::ShowItems() {
  std::vector<std::string> texts;
  texts.reserve(items_.size());
  texts.emplace_back(kDisconnectedItem);
  for (size_t i = 1; i < items_.size(); ++i) {
    TDbgpConnection& s = *items_[i];
    auto turn = turns_.find(&s);
    if (turn == turns_.end()) {
      texts.push_back(EngineItemText(s.Init(), {}, {}));
      continue;
    }
    turn->second.activity.state = s.state;
    texts.push_back(EngineItemText(s.Init(), turn->second.request, EngineActivityText(turn->second.activity)));
  }
  views_.ShowConnections(texts, selected_);
}

void TDebugSession::AddConnection(TDbgpConnection& s) {
  if (std::find(items_.begin() + 1, items_.end(), &s) != items_.end()) return;
  items_.push_back(&s);
  // The list names the engine the windows show: a background engine's item
  // is added without taking the selection.
  if (IsActive(s)) selected_ = static_cast<int>(items_.size()) - 1;
  ShowItems();
}

void TDebugSession::RemoveConnection(TDbgpConnection& s) {
  auto it = std::find(items_.begin() + 1, items_.end(), &s);
  if (it != items_.end()) items_.erase(it);
  SelectConnection(NextInTurn());
}

int TDebugSession::NextInTurn() const {
  for (size_t i = 1; i < items_.size(); ++i)
    if (items_[i]->state == TDbgpState::dsBreak) return static_cast<int>(i);
  return static_cast<int>(items_.size()) - 1;
}

void TDebugSession::SelectConnection(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  selected_ = index;
  ShowItems();
  SetActiveConnection(items_[static_cast<size_t>(index)]);
  if (!sock_) return;
  // Only a stopped engine reads commands: one that runs is asked nothing
  // now, and reports its next stop (or its end) itself.
  switch (sock_->state) {
    case TDbgpState::dsStopping:
    case TDbgpState::dsStopped: HandleBreak(*sock_, true); break;
    case TDbgpState::dsBreak: HandleBreak(*sock_, false); break;
    case TDbgpState::dsStarting:
    case TDbgpState::dsRunning: break;
  }
}

void TDebugSession::NoteStop(TDbgpConnection& s, bool stopped) {
  auto it = turns_.find(&s);
  if (it == turns_.end() || stopped) return;
  TEngineTurn& turn = it->second;
  turn.activity.at_first_line = turn.stepped_in && !turn.stopped_before;
  turn.stopped_before = true;
  if (!StopPlaceOfAnswer(s, turn.activity.stop_uri, turn.activity.stop_line)) {
    turn.activity.stop_uri.clear();
    turn.activity.stop_line = 0;
  }
}
