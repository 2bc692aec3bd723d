// The stack frame the local context shows, the context replies, and the
// mark of a context that is older than the engine's last step.
#include <algorithm>

#include "protocol/DbgpConnection.h"
#include "controller/DebugSession.h"
#include "controller/FrameFile.h"
#include "controller/SessionTables.h"

void TDebugSession::StackSelect(const std::string& filename, int line, int depth) {
  TStackItem frame;
  frame.level = depth;
  frame.filename = filename;
  frame.lineno = line;
  ShowFrame(frame);
  SelectFrame(depth);
}

void TDebugSession::ShowFrame(const TStackItem& frame) {
  std::string why = WhyFileCannotBeShown(frame.filename);
  if (why.empty() && GotoLine(frame.filename, frame.lineno)) {
    views_.ShowStackNote({});
    return;
  }
  if (why.empty()) why = "the editor could not open it (its status bar says why)";
  // The arrow would stand for a place the engine has left.
  ClearCurrentLine();
  arrow_ = {};
  views_.ShowStackNote("The file of frame " + std::to_string(frame.level) + ", " + frame.filename +
                       ", cannot be shown: " + why + ".");
}

void TDebugSession::StackGetContext(int depth) { SelectFrame(depth); }

void TDebugSession::SelectFrame(int depth) {
  // A running engine reads no command until it stops, and the stop shows
  // its own frame 0.
  if (!sock_ || state_ != TDbgpState::dsBreak || depth < 0) return;
  selected_frame_ = depth;
  sock_->GetContext(0, depth, ContextAtThisStop());
}

void TDebugSession::ContextRefresh(int context) {
  if (!sock_) return;
  if (context == 0 && selected_frame_ > 0)
    sock_->GetContext(0, selected_frame_, ContextAtThisStop());
  else
    sock_->GetContext(context, ContextAtThisStop());
}

TStackCB TDebugSession::StackAtThisStop() {
  return stop_replies_.Guard([this](TDbgpConnection& c, const TStackList& l) { HandleStack(c, l); });
}

TContextCB TDebugSession::ContextAtThisStop() {
  return stop_replies_.Guard(
      [this](TDbgpConnection& c, int context, int depth, const TPropertyItems& v) { HandleContext(c, context, depth, v); });
}

const TContextState& TDebugSession::ContextState(int context) const {
  static const TContextState none;
  auto it = contexts_.find(context);
  return it == contexts_.end() ? none : it->second.shown;
}

const TContextNames& TDebugSession::ContextNames() const {
  static const TContextNames none;
  auto it = sock_ ? context_names_.find(sock_) : context_names_.end();
  return it == context_names_.end() ? none : it->second;
}

bool TDebugSession::KnownContext(int context) const {
  if (context == 0 || context == 1) return true;
  const TContextNames& names = ContextNames();
  return std::any_of(names.begin(), names.end(), [context](const TContextName& n) { return n.id == context; });
}

void TDebugSession::ContextNamesArrived(TDbgpConnection& s, const TContextNames& names) {
  context_names_[&s] = names;
  if (IsActive(s)) views_.ShowContextNames(names);
}

void TDebugSession::ContextShown(int context, bool shown) {
  if (context < 2) return;
  if (!shown) {
    shown_contexts_.erase(context);
    return;
  }
  shown_contexts_.insert(context);
  if (!sock_ || state_ != TDbgpState::dsBreak || !KnownContext(context)) return;
  auto view = contexts_.find(context);
  // What it shows is of this stop already.
  if (view != contexts_.end() && view->second.filled && !view->second.stale) return;
  sock_->GetContext(context, ContextAtThisStop());
}

void TDebugSession::HandleContext(TDbgpConnection& s, int context, int depth, const TPropertyItems& vars) {
  if (!IsActive(s) || !KnownContext(context)) return;
  const int frame = std::max(depth, 0);
  // The answer for a frame chosen before another choice at this stop would
  // show variables under the wrong frame.
  if (context == 0 && frame != selected_frame_) return;
  views_.SetContext(context, depth, vars);
  TContextView& view = contexts_[context];
  view.filled = true;
  view.frame = frame;
  view.stale = false;
  ShowContextState(context);
}

void TDebugSession::ContextsGoStale() {
  // The frame 0 of the next stop is the one the user sees first.
  selected_frame_ = 0;
  for (auto& [context, view] : contexts_) {
    if (!view.filled) continue;
    view.stale = true;
    ShowContextState(context);
  }
}

void TDebugSession::ShowContextState(int context) {
  TContextView& view = contexts_[context];
  TContextState state;
  state.stale = view.stale;
  if (context == 0 && view.filled) {
    const auto frame = std::find_if(stack_.begin(), stack_.end(),
                                    [&](const TStackItem& f) { return f.level == view.frame; });
    if (frame != stack_.end()) state.frame = FrameLabel(*frame);
  }
  if (state == view.shown) return;
  view.shown = state;
  views_.ShowContextState(context, state);
}

void TDebugSession::ForgetContexts() {
  selected_frame_ = 0;
  stack_.clear();
  for (auto& [context, view] : contexts_) {
    view = TContextView();
    views_.ShowContextState(context, {});
  }
}
