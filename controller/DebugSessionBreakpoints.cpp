// The user's breakpoints, their editor markers and the current line, and
// each engine's breakpoints brought in line with the list.
#include <algorithm>

#include "protocol/DbgpConnection.h"
#include "protocol/ReplyScope.h"
#include "config/SessionFile.h"
#include "controller/DebugSession.h"
#include "controller/Logpoints.h"
#include "controller/SessionTables.h"

namespace {

bool IsLineBreakpointAt(const TBreakpoint& bp, const std::string& filename) {
  return bp.breakpointtype == TBreakpointType::btLine && bp.filename == filename;
}

// A breakpoint the window names by its id, the entry's key; 0 for none.
int KeyOf(const TBreakpoint& bp) {
  int key = 0;
  for (char c : bp.id) {
    if (c < '0' || c > '9' || key > 100000000) return 0;
    key = key * 10 + (c - '0');
  }
  return key;
}

// "at FILE:LINE", or the type of one without a file.
std::string BreakpointPlace(const TBreakpoint& bp) {
  return bp.filename.empty() ? std::string(BreakpointTypeName(bp.breakpointtype))
                             : "at " + bp.filename + ":" + std::to_string(bp.lineno);
}

// Disabled, enabled where the engine found no code, a logpoint, or enabled.
int MarkerKind(const TBreakpointEntry& entry, TEngineKey engine) {
  if (!entry.wanted.enabled) return kDisabledBreakpointMarker;
  auto p = engine ? entry.engines.find(engine) : entry.engines.end();
  const bool unresolved = p != entry.engines.end() && p->second.resolved == TBreakpointResolved::Unresolved &&
                          SameWanted(p->second.sent, entry.wanted);
  if (unresolved) return kUnresolvedBreakpointMarker;
  return entry.wanted.log_message.empty() ? kBreakpointMarker : kLogpointMarker;
}

// A breakpoint that stops at its line every time it is reached.
bool StopsEveryTime(const TBreakpoint& bp) {
  return bp.enabled && bp.breakpointtype == TBreakpointType::btLine && bp.hit_value == 0 && bp.log_message.empty();
}

}  // namespace

std::string TDebugSession::CurrentFile() {
  std::string filename;
  int caret = 0;
  editor_.GetFileLine(filename, caret);
  return filename;
}

void TDebugSession::ClearCurrentLine() {
  editor_.MarkerDeleteAll(kCurrentLineMarker);
  editor_.MarkerDeleteAll(kCurrentLineBackgroundMarker);
}

bool TDebugSession::GotoLine(const std::string& filename, int line) {
  // Lines typed above the arrow while stopped moved it; the engine still
  // counts the lines of the file it runs, so its next lines in that document
  // move by as much.
  if (arrow_.marker > 0 && arrow_.filename == CurrentFile()) {
    const int now = editor_.MarkerLineFromHandle(arrow_.marker);
    if (now > 0) line_shifts_[arrow_.filename] = now - arrow_.engine_line;
  }
  const int shown = std::max(1, line + line_shifts_[filename]);
  ClearCurrentLine();
  arrow_ = {};
  if (!editor_.DoOpen(filename, shown)) return false;
  // Showing the document has given its breakpoints their markers; those
  // stay where the user's typing moved them.
  ClearCurrentLine();
  arrow_ = {filename, line, editor_.MarkerAdd(shown, kCurrentLineMarker)};
  editor_.MarkerAdd(shown, kCurrentLineBackgroundMarker);
  return true;
}

int TDebugSession::ShownLine(const TBreakpointEntry& entry) {
  const int line = entry.marker > 0 ? editor_.MarkerLineFromHandle(entry.marker) : 0;
  return line > 0 ? line : TBreakpointList::EngineLine(entry, sock_);
}

void TDebugSession::DrawMarker(const TBreakpointEntry& entry) {
  if (entry.marker > 0) editor_.MarkerDeleteHandle(entry.marker);
  const int line = TBreakpointList::EngineLine(entry, sock_);
  const int kind = MarkerKind(entry, sock_);
  breakpoints_.SetMarker(entry.key, editor_.MarkerAdd(line, kind), kind, line);
}

void TDebugSession::RedrawResolvedMarkers() {
  // Lines typed since the markers were drawn count first.
  FollowMarkers();
  const std::string current = CurrentFile();
  for (const TBreakpointEntry& entry : std::vector<TBreakpointEntry>(breakpoints_.Entries())) {
    if (!IsLineBreakpointAt(entry.wanted, current) || entry.marker <= 0) continue;
    if (TBreakpointList::EngineLine(entry, sock_) == entry.drawn_line && MarkerKind(entry, sock_) == entry.drawn_kind) continue;
    DrawMarker(entry);
  }
}

void TDebugSession::EraseMarker(const TBreakpointEntry& entry) {
  if (entry.marker > 0 && entry.wanted.filename == CurrentFile())
    editor_.MarkerDeleteHandle(entry.marker);
}

void TDebugSession::FollowMarkers() {
  const std::string current = CurrentFile();
  bool moved = false;
  for (const TBreakpointEntry& entry : std::vector<TBreakpointEntry>(breakpoints_.Entries())) {
    if (!IsLineBreakpointAt(entry.wanted, current) || entry.marker <= 0) continue;
    const int line = editor_.MarkerLineFromHandle(entry.marker);
    // A marker drawn where the engine moved the breakpoint stands apart
    // from the user's line by as much; only typed lines move that.
    if (line <= 0 || line == entry.drawn_line) continue;
    TBreakpoint bp = entry.wanted;
    bp.lineno = std::max(1, entry.wanted.lineno + line - entry.drawn_line);
    breakpoints_.SetMarker(entry.key, entry.marker, entry.drawn_kind, line);
    moved |= breakpoints_.Change(entry.key, bp);
  }
  if (moved) ShowBreakpoints();
}

void TDebugSession::FollowMarkersOfOpenFiles() {
  const std::string current = CurrentFile();
  const std::vector<std::string> open = editor_.GetOpenFiles();
  for (const std::string& file : open) {
    const bool marked = std::any_of(breakpoints_.Entries().begin(), breakpoints_.Entries().end(), [&](const TBreakpointEntry& e) {
      return e.marker > 0 && IsLineBreakpointAt(e.wanted, file);
    });
    if (marked && (file == current || editor_.DoOpen(file))) FollowMarkers();
  }
  if (!current.empty() && CurrentFile() != current) editor_.DoOpen(current);
}

void TDebugSession::DocumentShown() {
  const std::string filename = CurrentFile();
  if (filename.empty()) return;
  const std::vector<TBreakpointEntry> entries = breakpoints_.Entries();
  // Every look-up comes before any marker is added: a handle of a document
  // closed since may name one of the new markers.
  std::vector<std::pair<const TBreakpointEntry*, int>> wanted;
  if (marked_files_.insert(filename).second) {
    // The first showing in this window's life: the document's markers are
    // made anew, where they are now. Markers of an earlier debugger window
    // name no breakpoint of this one.
    for (const TBreakpointEntry& e : entries)
      if (IsLineBreakpointAt(e.wanted, filename)) wanted.emplace_back(&e, ShownLine(e));
    for (int kind : {kBreakpointMarker, kDisabledBreakpointMarker, kUnresolvedBreakpointMarker, kLogpointMarker}) editor_.MarkerDeleteAll(kind);
  } else {
    for (const TBreakpointEntry& e : entries)
      if (IsLineBreakpointAt(e.wanted, filename) && (e.marker <= 0 || editor_.MarkerLineFromHandle(e.marker) == 0))
        wanted.emplace_back(&e, TBreakpointList::EngineLine(e, sock_));
  }
  for (const auto& [entry, line] : wanted) {
    const int kind = MarkerKind(*entry, sock_);
    breakpoints_.SetMarker(entry->key, editor_.MarkerAdd(line, kind), kind, line);
  }
  FollowMarkers();
  if (!wanted.empty()) ShowBreakpoints();
}

void TDebugSession::ShowBreakpoints() { views_.ShowBreakpoints(breakpoints_.Shown(sock_)); }

bool TDebugSession::LogpointWayUnknown(const TDbgpConnection& s) const {
  const auto& entries = breakpoints_.Entries();
  return !logpoint_ways_.Way(s) &&
         std::any_of(entries.begin(), entries.end(), [](const TBreakpointEntry& e) { return !e.wanted.log_message.empty(); });
}

void TDebugSession::SendBreakpointChanges(TDbgpConnection& s) {
  if (!EngineTakesCommands(s.state)) return;
  if (LogpointWayUnknown(s)) {
    logpoint_ways_.WhenKnown(s, [this](TDbgpConnection& c) { SendBreakpointChanges(c); });
    return;
  }
  // Without a logpoint in the list the way is not asked, and none is sent.
  const TLogpointWay way = logpoint_ways_.Way(s).value_or(TLogpointWay::Stop);
  for (const TBreakpointCommand& c : breakpoints_.TakeCommands(&s)) {
    switch (c.kind) {
      case TBreakpointCommand::TKind::Remove: {
        TBreakpoint gone;
        gone.id = c.engine_id;
        // One the engine has dropped already is gone all the same.
        s.RemoveBreakpoint(gone, [](TDbgpConnection&, const TDbgpReply&) {});
        break;
      }
      case TBreakpointCommand::TKind::Update:
        s.UpdateBreakpoint(LogpointSent(c.bp, way));
        break;
      case TBreakpointCommand::TKind::Set:
        s.SetBreakpoint(LogpointSent(c.bp, way), replies_.Guard([this, key = c.key, bp = c.bp](TDbgpConnection& engine, const TDbgpReply& reply) {
          BreakpointSetAnswered(engine, key, bp, reply);
        }));
        break;
    }
  }
}

void TDebugSession::BreakpointResolved(TDbgpConnection& s, const TBreakpoint& resolved) {
  breakpoints_.EngineResolved(&s, resolved);
  // The engine resolves a breakpoint as it compiles the breakpoint's file.
  if (TEngineTrail* trail = Trail(s); trail && resolved.resolved == TBreakpointResolved::Resolved)
    trail->Ran(resolved.filename, {});
  if (!IsActive(s)) return;
  RedrawResolvedMarkers();
  ShowBreakpoints();
}

void TDebugSession::BreakpointSetAnswered(TDbgpConnection& s, int key, const TBreakpoint& bp, const TDbgpReply& reply) {
  if (reply.error.empty()) {
    breakpoints_.EngineSetAnswered(&s, key, reply.root.attribute("id").value(), ParseResolved(reply.root));
    // An entry removed while its set was on the way goes now.
    SendBreakpointChanges(s);
    if (IsActive(s)) {
      RedrawResolvedMarkers();
      ShowBreakpoints();
    }
    return;
  }
  breakpoints_.EngineSetRefused(&s, key);
  messages_.ShowMessage("The engine could not set the breakpoint " + BreakpointPlace(bp) + " (" + reply.error +
                        "). It stays in the breakpoints list; change it there to send it again.");
}

void TDebugSession::SendBreakpointChangesToAll() {
  for (TDbgpConnection* s : bound_) SendBreakpointChanges(*s);
  ShowBreakpoints();
}

void TDebugSession::NoteRemovedWhileRunning(const TBreakpointEntry& entry) {
  for (const auto& [engine, part] : entry.engines)
    if (!EngineTakesCommands(engine->state)) removed_while_running_[engine].push_back(part.sent);
}

void TDebugSession::RestoreBreakpoints(const TBreakpoints& saved) {
  for (const TBreakpoint& bp : saved) breakpoints_.Add(bp);
  ShowBreakpoints();
}

const TBreakpointEntry* TDebugSession::LineBreakpointAt(const std::string& filename, int line) {
  const std::string current = CurrentFile();
  // In the current document a breakpoint is where its marker is, which
  // follows the lines typed above it.
  const auto& entries = breakpoints_.Entries();
  auto found = std::find_if(entries.begin(), entries.end(), [&](const TBreakpointEntry& e) {
    return IsLineBreakpointAt(e.wanted, filename) && (filename == current ? ShownLine(e) : e.wanted.lineno) == line;
  });
  return found == entries.end() ? nullptr : &*found;
}

void TDebugSession::ToggleBreakpoint(const std::string& filename, int line) {
  if (const TBreakpointEntry* found = LineBreakpointAt(filename, line)) {
    EraseMarker(*found);
    NoteRemovedWhileRunning(*found);
    breakpoints_.Remove(found->key);
  } else {
    AddLineBreakpoint(filename, line, {});
  }
  FollowMarkers();
  SendBreakpointChangesToAll();
}

void TDebugSession::SetLogpoint(const std::string& filename, int line, const std::string& message) {
  if (message.empty()) return;
  if (const TBreakpointEntry* found = LineBreakpointAt(filename, line)) {
    // The breakpoint already there logs from now on, with its other fields.
    TBreakpoint bp = found->wanted;
    bp.lineno = line;
    bp.log_message = message;
    BreakpointEdit(bp);
    return;
  }
  AddLineBreakpoint(filename, line, message);
  FollowMarkers();
  SendBreakpointChangesToAll();
}

void TDebugSession::AddLineBreakpoint(const std::string& filename, int line, const std::string& message) {
  TBreakpoint bp;
  bp.breakpointtype = TBreakpointType::btLine;
  bp.filename = filename;
  bp.lineno = line;
  bp.enabled = true;
  bp.hit_condition = ">=";
  bp.log_message = message;
  if (!AddBreakpoint(bp)) return;
  if (filename == CurrentFile()) DrawMarker(breakpoints_.Entries().back());
}

void TDebugSession::ToggleBreakpointAtCaret() {
  std::string filename;
  int line = 0;
  editor_.GetFileLine(filename, line);
  ToggleBreakpoint(filename, line);
}

void TDebugSession::RunToCaret() {
  if (!sock_ || !EngineTakesCommands(state_)) return;
  FollowMarkers();
  TBreakpoint bp;
  editor_.GetFileLine(bp.filename, bp.lineno);
  bp.breakpointtype = TBreakpointType::btLine;
  bp.enabled = true;
  bp.temporary = true;
  RemoveRunToBreakpoint(*sock_);
  // The engine keeps one breakpoint per line: where the user has one, it
  // gives way for this run and is set again at the next stop.
  for (const TBreakpointEntry& e : breakpoints_.Entries()) {
    auto part = e.engines.find(sock_);
    if (part == e.engines.end() || !(SamePlace(e.wanted, bp) || SamePlace(part->second.sent, bp))) continue;
    if (StopsEveryTime(e.wanted) && SameWanted(part->second.sent, e.wanted)) {
      DoResume(TRun::Run);
      return;
    }
    if (part->second.id.empty()) break;
    TBreakpoint gone;
    gone.id = part->second.id;
    sock_->RemoveBreakpoint(gone);
    breakpoints_.EngineForgot(sock_, e.key);
    break;
  }
  run_to_[sock_] = bp;
  sock_->SetBreakpoint(bp, replies_.Guard([this](TDbgpConnection& s, const TDbgpReply& reply) {
    auto it = run_to_.find(&s);
    if (it != run_to_.end() && reply.error.empty()) it->second.id = reply.root.attribute("id").value();
  }));
  DoResume(TRun::Run);
}

void TDebugSession::RemoveRunToBreakpoint(TDbgpConnection& s) {
  auto it = run_to_.find(&s);
  if (it == run_to_.end()) return;
  if (!it->second.id.empty()) s.RemoveBreakpoint(it->second);
  run_to_.erase(it);
}

void TDebugSession::HandleBreakpointList(TDbgpConnection& s, const TBreakpoints& reply) {
  breakpoints_.EngineListed(&s, reply);
  if (TEngineTrail* trail = Trail(s))
    for (const TBreakpoint& bp : reply)
      if (bp.resolved == TBreakpointResolved::Resolved) trail->Ran(bp.filename, {});
  // What the list showed gone is set again.
  SendBreakpointChanges(s);
  if (!IsActive(s)) return;
  RedrawResolvedMarkers();
  ShowBreakpoints();
}

bool TDebugSession::AddBreakpoint(const TBreakpoint& bp) {
  if (breakpoints_.Add(bp) != 0) return true;
  messages_.ShowMessage("The breakpoint " + BreakpointPlace(bp) + " was not added: " + breakpoints_.AddFault(bp) + ".");
  return false;
}

void TDebugSession::BreakpointAdd(const TBreakpoint& bp) {
  if (!AddBreakpoint(bp)) return;
  if (IsLineBreakpointAt(bp, CurrentFile())) DrawMarker(breakpoints_.Entries().back());
  SendBreakpointChangesToAll();
}

void TDebugSession::BreakpointEdit(const TBreakpoint& bp) {
  const int key = KeyOf(bp);
  const TBreakpointEntry* before = breakpoints_.Find(key);
  if (!before) return;
  if (before->wanted.enabled && !bp.enabled) NoteRemovedWhileRunning(*before);
  if (std::string fault = BreakpointKeepFault(bp); !fault.empty()) {
    messages_.ShowMessage("The breakpoint " + BreakpointPlace(bp) + " was not changed: " + fault + ".");
    return;
  }
  EraseMarker(*before);
  breakpoints_.SetMarker(key, 0, 0, 0);
  breakpoints_.Change(key, bp);
  const TBreakpointEntry& after = *breakpoints_.Find(key);
  if (IsLineBreakpointAt(after.wanted, CurrentFile())) DrawMarker(after);
  SendBreakpointChangesToAll();
}

void TDebugSession::BreakpointDelete(const TBreakpoint& bp) {
  const TBreakpointEntry* entry = breakpoints_.Find(KeyOf(bp));
  if (!entry) return;
  EraseMarker(*entry);
  NoteRemovedWhileRunning(*entry);
  breakpoints_.Remove(entry->key);
  SendBreakpointChangesToAll();
}

TEngineTrail* TDebugSession::Trail(const TDbgpConnection& s) {
  auto turn = turns_.find(&s);
  return turn == turns_.end() ? nullptr : &turn->second.trail;
}

std::vector<TBreakpointOutcome> TDebugSession::BreakpointOutcomes(const TDbgpConnection& s) const {
  std::vector<TBreakpointOutcome> out;
  for (const TBreakpointEntry& e : breakpoints_.Entries()) {
    if (!StopsEveryTime(e.wanted)) continue;
    // What the engine never had, or has in another form, says nothing of it.
    auto part = e.engines.find(&s);
    if (part == e.engines.end() || part->second.refused || !SameWanted(part->second.sent, e.wanted)) continue;
    out.push_back({e.wanted.filename, e.wanted.lineno, TBreakpointList::EngineLine(e, &s), part->second.hit_count,
                   part->second.resolved});
  }
  return out;
}

void TDebugSession::TellUnhitBreakpoints(const TDbgpConnection& s) {
  auto turn = turns_.find(&s);
  if (turn == turns_.end() || turn->second.skipped || !turn->second.request_known || turn->second.end_looked_at) return;
  turn->second.end_looked_at = true;
  // A run the user cut short says nothing of where it would have stopped.
  const auto last = last_resume_.find(&s);
  if (last != last_resume_.end() && (last->second == TRun::Stop || last->second == TRun::Detach)) return;
  const std::string notice = UnhitBreakpointsNotice(turn->second.trail, BreakpointOutcomes(s),
                                                    s.FeatureSupported("resolved_breakpoints"), plugin_.ToldCauses());
  if (!notice.empty()) messages_.ShowMessage(notice);
}
