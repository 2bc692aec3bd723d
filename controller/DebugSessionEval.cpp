// Eval, contexts, watches and the settings passed to the engine.
#include <memory>
#include <vector>

#include "config/VireoConfig.h"
#include "protocol/DbgpConnection.h"
#include "controller/DebugSession.h"
#include "controller/SessionMechanics.h"
#include "controller/SessionTables.h"

void TDebugSession::DoEval() {
  std::string expression = editor_.GetWord();
  if (views_.AskEval(expression)) DoEval(expression);
}

void TDebugSession::DoEval(const std::string& expression) {
  if (!sock_) return;
  // Only the answer to this request opens a result: an eval answer nobody
  // asked for (an engine may send any number) is dropped. The engine's
  // error shows in the result as the watches show theirs.
  sock_->SendEval(expression, replies_.Guard([this, engine = sock_](const std::string&, TPropertyItems& list) {
    if (IsActive(*engine)) views_.ShowEval(list);
  }));
}

namespace {

// The answers of one evaluation of the watches, by the watch's place in the
// list; shown when the last has come.
struct TWatchRound {
  TPropertyTree shown;
  size_t waiting = 0;
};

}  // namespace

void TDebugSession::WatchesChange(const TPropertyItems& watches) {
  if (!views_.HasWatches()) return;
  // The answers for an earlier list are no longer wanted.
  watch_replies_.DropPending();
  TDbgpConnection* const s = sock_;
  if (!s || !EngineTakesCommands(state_) || watches.empty()) {
    views_.ShowWatches(watches);
    return;
  }
  auto round = std::make_shared<TWatchRound>();
  round->shown.list.resize(watches.size());
  // Each answer's texts point into its own packet, which must outlive the
  // item taken from it.
  auto packets = std::make_shared<std::vector<std::shared_ptr<const void>>>();
  round->shown.list.storage = packets;
  round->waiting = watches.size();
  std::vector<std::string> expressions;
  for (const TPropertyItem& w : watches) expressions.push_back(w.fullname);
  for (size_t i = 0; i < expressions.size(); ++i) {
    const std::string& expression = expressions[i];
    round->shown.list[i].name = round->shown.list[i].fullname = expression;
    auto answered = watch_replies_.Guard([this, round, packets, i](const std::string&, TPropertyItems& list) {
      if (!list.empty()) {
        packets->push_back(list.storage);
        round->shown.list[i] = list.front();
        list.front().children = nullptr;  // now held by the round
      }
      if (--round->waiting == 0) views_.ShowWatches(round->shown.list);
    });
    // A variable is looked up by name, which also pages and sets it; any
    // other expression ($a->balance() * 2, count($x)) is evaluated.
    if (IsVariablePath(expression)) {
      TPropertyRequest request;
      request.fullname = expression;
      s->GetProperty(request, answered);
    } else {
      s->SendEval(expression, answered);
    }
  }
}

void TDebugSession::ShowValueTip(const std::string& expression, std::function<void(const std::string&)> show) {
  tip_replies_.DropPending();
  if (!sock_ || expression.empty()) return;
  show(expression + " = Getting...");
  sock_->GetPropertyText(expression, tip_replies_.Guard([show](const std::string& text) { show(text); }));
}

void TDebugSession::EndValueTip() { tip_replies_.DropPending(); }

void TDebugSession::DropPendingAnswers() {
  watch_replies_.DropPending();
  tip_replies_.DropPending();
}

void TDebugSession::UpdateConfig() {
  if (!sock_) return;
  ConfigureConnection(*sock_);
  SendFeatureLimits(*sock_, plugin_.Config());
}
