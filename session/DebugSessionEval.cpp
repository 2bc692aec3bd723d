// Eval, contexts, watches and the settings passed to the engine.
#include <memory>
#include <vector>

#include "config/VireoConfig.h"
#include "protocol/DbgpWinSocket.h"
#include "session/DebugSession.h"
#include "session/SessionTables.h"

void TDebugSession::DoEval() {
  std::string expression = editor_.GetWord();
  if (views_.AskEval(expression)) DoEval(expression);
}

void TDebugSession::DoEval(const std::string& expression) {
  if (sock_) sock_->SendEval(expression);
}

void TDebugSession::SockDbgpEval(TDbgpWinSocket& s, int /*context*/, const TPropertyItems& vars) {
  if (IsActive(s)) views_.ShowEval(vars);
}

void TDebugSession::WatchesChange(const TPropertyItems& watches) {
  if (!views_.HasWatches()) return;
  TDbgpWinSocket* const s = sock_;
  if (!s || !EngineTakesCommands(state_)) {
    views_.ShowWatches(watches);
    return;
  }
  // The watch list may change while a request waits (the event loop runs),
  // so the expressions are copied first.
  std::vector<std::string> expressions;
  expressions.reserve(watches.size());
  for (const TPropertyItem& w : watches) expressions.push_back(w.fullname);
  // The answers' trees go however this is left (a view may throw).
  TPropertyTree shown;
  shown.list.reserve(expressions.size());
  // Each answer's texts point into its own packet, which must outlive the
  // items taken from it into shown.
  auto packets = std::make_shared<std::vector<std::shared_ptr<const void>>>();
  shown.list.storage = packets;
  const unsigned cancels = cancels_;
  for (const std::string& expression : expressions) {
    TPropertyTree answer;
    s->GetPropertyAsync(expression, answer.list);
    if (sock_ != s || cancels_ != cancels) {
      // The engine went away while we waited, or the user ended the wait:
      // its answers no longer count, and the next watch is not asked.
      views_.ShowWatches(watches);
      return;
    }
    if (answer.list.empty()) {
      TPropertyItem bare;
      bare.name = bare.fullname = expression;
      shown.list.push_back(bare);
    } else {
      packets->push_back(answer.list.storage);
      shown.list.push_back(answer.list.front());
      answer.list.front().children = nullptr;  // now held by shown
    }
  }
  views_.ShowWatches(shown.list);
}

void TDebugSession::CancelWaits() {
  ++cancels_;
  for (TDbgpWinSocket* s : bound_) s->CancelPropertyRequest();
}

void TDebugSession::UpdateConfig() {
  if (sock_) SendSettings(*sock_);
}

void TDebugSession::SendSettings(TDbgpWinSocket& s) {
  ConfigureConnection(s);
  const TVireoNppPluginConfig& config = plugin_.Config();
  s.SetFeature("max_depth", std::to_string(config.max_depth));
  s.SetFeature("max_children", std::to_string(config.max_children));
  s.SetFeature("max_data", std::to_string(config.max_data));
}
