// The editor's current-line and breakpoint markers, the master list of
// breakpoints and the engine's breakpoints, kept in step.
#include <algorithm>

#include "protocol/DbgpWinSocket.h"
#include "session/DebugSession.h"
#include "session/SessionTables.h"

namespace {

bool IsLineBreakpointAt(const TBreakpoint& bp, const std::string& filename) {
  return bp.breakpointtype == TBreakpointType::btLine && bp.filename == filename;
}

}  // namespace

void TDebugSession::GotoLine(const std::string& filename, int line) {
  editor_.MarkerDeleteAll(kCurrentLineMarker);
  if (!editor_.DoOpen(filename, line)) return;
  editor_.MarkerDeleteAll(kCurrentLineMarker);
  editor_.MarkerAdd(line, kCurrentLineMarker);
  editor_.MarkerDeleteAll(kBreakpointMarker);
  ForgetMarkersOf(filename);
  const TBreakpoints& list = views_.Breakpoints();
  for (size_t i = 0; i < list.size(); ++i) {
    if (!IsLineBreakpointAt(list[i], filename)) continue;
    TBreakpoint bp = list[i];
    bp.sci_handler = editor_.MarkerAdd(bp.lineno, kBreakpointMarker);
    views_.ChangeBreakpoint(i, bp);
  }
}

int TDebugSession::ShownLine(const TBreakpoint& bp) {
  const int line = bp.sci_handler > 0 ? editor_.MarkerLineFromHandle(bp.sci_handler) : 0;
  return line > 0 ? line : bp.lineno;
}

void TDebugSession::DocumentShown() {
  if (!editor_.CurrentInMainView()) return;
  std::string filename;
  int caret = 0;
  editor_.GetFileLine(filename, caret);
  if (filename.empty()) return;
  const TBreakpoints& list = views_.Breakpoints();
  // Every look-up comes before any marker is added: a handle of a document
  // closed since may name one of the new markers.
  std::vector<std::pair<size_t, int>> wanted;
  if (marked_files_.insert(filename).second) {
    // The first showing in this window's life: the document's markers are
    // made anew, where they are now. Markers of an earlier debugger window
    // name no breakpoint of this one.
    for (size_t i = 0; i < list.size(); ++i)
      if (IsLineBreakpointAt(list[i], filename)) wanted.emplace_back(i, ShownLine(list[i]));
    std::vector<int> loose_lines;
    for (const TLooseMarker& m : loose_markers_)
      if (m.filename == filename) loose_lines.push_back(editor_.MarkerLineFromHandle(m.handle));
    ForgetMarkersOf(filename);
    editor_.MarkerDeleteAll(kBreakpointMarker);
    for (int line : loose_lines)
      if (line > 0) loose_markers_.push_back({filename, editor_.MarkerAdd(line, kBreakpointMarker)});
  } else {
    for (size_t i = 0; i < list.size(); ++i) {
      const TBreakpoint& bp = list[i];
      if (IsLineBreakpointAt(bp, filename) && (bp.sci_handler <= 0 || editor_.MarkerLineFromHandle(bp.sci_handler) == 0))
        wanted.emplace_back(i, bp.lineno);
    }
  }
  for (const auto& [index, line] : wanted) {
    TBreakpoint bp = list[index];
    TBreakpoint at = bp;
    at.lineno = line;
    bp.sci_handler = MarkerFor(at);
    views_.ChangeBreakpoint(index, bp);
  }
}

void TDebugSession::ToggleBreakpoint(const std::string& filename, int line) {
  const TBreakpoints& list = views_.Breakpoints();
  std::string current;
  int caret = 0;
  editor_.GetFileLine(current, caret);
  // In the current document a breakpoint is where its marker is, which
  // follows the lines typed above it.
  auto found = std::find_if(list.begin(), list.end(), [&](const TBreakpoint& bp) {
    return IsLineBreakpointAt(bp, filename) && (filename == current ? ShownLine(bp) : bp.lineno) == line;
  });
  const bool exists = found != list.end();
  TBreakpoint bp;
  if (exists) {
    bp = *found;
    editor_.MarkerDelete(line, kBreakpointMarker);
  } else {
    bp.sci_handler = editor_.MarkerAdd(line, kBreakpointMarker);
    bp.breakpointtype = TBreakpointType::btLine;
    bp.filename = filename;
    bp.lineno = line;
    bp.state = true;
    bp.hit_condition = ">=";
  }
  if (sock_ && EngineTakesCommands(state_)) {
    if (exists) {
      sock_->RemoveBreakpoint(bp);
    } else {
      // No entry holds this marker until the engine lists the breakpoint.
      loose_markers_.push_back({filename, bp.sci_handler});
      sock_->SetBreakpoint(filename, line);
    }
    sock_->GetBreakpoints();
    return;
  }
  if (exists)
    views_.RemoveBreakpoint(bp);
  else
    views_.AddBreakpoint(bp);
}

void TDebugSession::BitBtnBreakpointClick() {
  std::string filename;
  int line = 0;
  editor_.GetFileLine(filename, line);
  ToggleBreakpoint(filename, line);
}

void TDebugSession::BitBtnRunToClick() {
  if (!sock_) return;
  TBreakpoint bp;
  editor_.GetFileLine(bp.filename, bp.lineno);
  bp.breakpointtype = TBreakpointType::btLine;
  bp.state = true;
  bp.temporary = true;
  sock_->SetBreakpoint(bp);
  DoResume(TRun::Run);
}

void TDebugSession::SendKnownBreakpoints(TDbgpWinSocket& s) {
  const std::vector<std::string> open = editor_.GetOpenFiles();
  std::string current;
  int caret = 0;
  editor_.GetFileLine(current, caret);
  const TBreakpoints& list = views_.Breakpoints();
  for (size_t i = 0; i < list.size(); ++i) {
    TBreakpoint bp = list[i];
    auto file = std::find_if(open.begin(), open.end(), [&](const std::string& f) { return SameFileNoCase(f, bp.filename); });
    if (bp.sci_handler != 0 && file != open.end() && editor_.DoOpen(*file)) {
      // Showing the document may have given the entry its marker anew.
      bp = list[i];
      // Breakpoints follow the lines they were set on while the file was edited.
      const int line = editor_.MarkerLineFromHandle(bp.sci_handler);
      if (line > 0 && line != bp.lineno) {
        bp.lineno = line;
        views_.ChangeBreakpoint(i, bp);
      }
    }
    s.SetBreakpoint(bp);
  }
  if (!current.empty()) editor_.DoOpen(current);
}

void TDebugSession::SockDbgpBreakpoints(TDbgpWinSocket& s, const TBreakpoints& reply) {
  if (!IsActive(s)) return;
  // Markers of entries whose id the engine's list no longer carries (local
  // ids replaced by the engine's) stay on their lines for a new entry there.
  const TBreakpoints previous = views_.Breakpoints();
  views_.SetBreakpoints(reply);
  const TBreakpoints& list = views_.Breakpoints();
  for (const TBreakpoint& old : previous) {
    if (old.sci_handler <= 0) continue;
    const bool kept = std::any_of(list.begin(), list.end(), [&](const TBreakpoint& bp) { return bp.sci_handler == old.sci_handler; });
    if (!kept) loose_markers_.push_back({old.filename, old.sci_handler});
  }
  std::string current;
  int caret = 0;
  editor_.GetFileLine(current, caret);
  const std::vector<std::string> open = editor_.GetOpenFiles();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].sci_handler != 0 || list[i].breakpointtype != TBreakpointType::btLine) continue;
    auto file = std::find_if(open.begin(), open.end(), [&](const std::string& f) { return SameFileNoCase(f, list[i].filename); });
    if (file == open.end() || !editor_.DoOpen(*file)) continue;
    // Showing the document has given it one.
    if (list[i].sci_handler != 0) continue;
    TBreakpoint bp = list[i];
    bp.sci_handler = MarkerFor(bp);
    views_.ChangeBreakpoint(i, bp);
  }
  if (!current.empty()) editor_.DoOpen(current);
}

int TDebugSession::MarkerFor(const TBreakpoint& bp) {
  for (auto it = loose_markers_.begin(); it != loose_markers_.end(); ++it) {
    if (!SameFileNoCase(it->filename, bp.filename)) continue;
    if (editor_.MarkerLineFromHandle(it->handle) != bp.lineno) continue;
    const int handle = it->handle;
    loose_markers_.erase(it);
    return handle;
  }
  return editor_.MarkerAdd(bp.lineno, kBreakpointMarker);
}

void TDebugSession::ForgetMarkersOf(const std::string& filename) {
  std::erase_if(loose_markers_, [&](const TLooseMarker& m) { return m.filename == filename; });
}

void TDebugSession::BreakpointAdd(const TBreakpoint& bp) {
  if (!sock_ || state_ == TDbgpState::dsStopped) return;
  sock_->SetBreakpoint(bp);
  sock_->GetBreakpoints();
}

void TDebugSession::BreakpointEdit(const TBreakpoint& bp) {
  if (!sock_ || state_ == TDbgpState::dsStopped) return;
  sock_->UpdateBreakpoint(bp);
  sock_->GetBreakpoints();
}

void TDebugSession::BreakpointDelete(const TBreakpoint& bp) {
  std::string current;
  int caret = 0;
  editor_.GetFileLine(current, caret);
  if (bp.sci_handler > 0 && bp.filename == current) editor_.MarkerDeleteHandle(bp.sci_handler);
  if (!sock_ || state_ == TDbgpState::dsStopped) return;
  sock_->RemoveBreakpoint(bp);
  sock_->GetBreakpoints();
}

void TDebugSession::StackSelect(const std::string& filename, int line) { GotoLine(filename, line); }
