// The stack frame the local context shows, the context replies, and the
// mark of a context that is older than the engine's last step.
#include <algorithm>

#include "protocol/DbgpConnection.h"
#include "controller/DebugSession.h"
#include "controller/SessionTables.h"

void TDebugSession::StackSelect(const std::string& filename, int line, int depth) {
  GotoLine(filename, line);
  SelectFrame(depth);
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

void TDebugSession::HandleContext(TDbgpConnection& s, int context, int depth, const TPropertyItems& vars) {
  if (!IsActive(s) || (context != 0 && context != 1)) return;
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
  for (int context = 0; context < 2; ++context) {
    TContextView& view = contexts_[context];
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
  for (int context = 0; context < 2; ++context) {
    contexts_[context] = TContextView();
    views_.ShowContextState(context, {});
  }
}
