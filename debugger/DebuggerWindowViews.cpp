#include "debugger/DebuggerWindowViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "host/nppplugin.h"
#include "transport/DbgpListener.h"
#include "debugger/DebuggerWindow.h"
#include "windows/DebugBreakpointsForm.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugOutputForm.h"
#include "windows/DebugEvalForm.h"
#include "windows/DebugRawForm.h"
#include "windows/DebugStackForm.h"
#include "windows/DebugVarForms.h"
#include "windows/DebugWatchForms.h"

void TDebuggerWindowViews::ShowToolbar(const TToolbarState& toolbar) {
  for (QToolButton* b : {form_.StepIntoButton, form_.StepOverButton, form_.StepOutButton, form_.RunToCaretButton,
                         form_.RunButton, form_.StopButton})
    b->setEnabled(toolbar.step);
  form_.EvalButton->setEnabled(toolbar.eval);
  form_.BreakpointButton->setEnabled(toolbar.breakpoint);
}

void TDebuggerWindowViews::ShowListenerCaption(const std::string& caption) {
  form_.ListenerButton->setText(QString::fromStdString(caption));
  // The caption changes as the listener opens or closes.
  form_.ShowListenerState();
}

void TDebuggerWindowViews::ShowConnections(const std::vector<std::string>& items, int selected) {
  QComboBox* list = form_.EngineList;
  const QSignalBlocker quiet(list);
  list->clear();
  for (const std::string& item : items) list->addItem(QString::fromStdString(item));
  list->setCurrentIndex(selected);
  list->setToolTip(list->currentText());
  // As wide as its longest item now, where the row has room.
  form_.PlaceEngineRow();
}

void TDebuggerWindowViews::DrawAttention() {
  if (form_.Npp) VireoFlashWindow(form_.Npp->NppData.NppHandle);
  form_.Show();
}

void TDebuggerWindowViews::AddLog(const std::vector<std::string>& lines) {
  if (form_.RawForm) form_.RawForm->AddLines(lines);
}

void TDebuggerWindowViews::AddOutput(const std::string& text) { form_.OutputForm->AddOutput(text); }

void TDebuggerWindowViews::ClearOutput() { form_.OutputForm->ClearOutput(); }

void TDebuggerWindowViews::AddOutputLine(const std::string& text) { form_.OutputForm->AddOutputLine(text); }

void TDebuggerWindowViews::ShowStopReason(const std::string& text) { form_.ShowStopReason(text); }

void TDebuggerWindowViews::SetStack(const TStackList& stack) { form_.StackForm->SetStack(stack); }

void TDebuggerWindowViews::ClearStack() { form_.StackForm->ClearStack(); }

void TDebuggerWindowViews::ShowStackNote(const std::string& note) {
  form_.StackForm->ShowNote(QString::fromStdString(note));
}

void TDebuggerWindowViews::SetContext(int context, int depth, const TPropertyItems& vars) {
  TDebugContextForm* form = form_.ContextForm(context);
  if (!form) return;
  // More of a node is asked for in the context and the frame it came from.
  form->SetScope(context, depth);
  form->SetVars(vars);
}

void TDebuggerWindowViews::ShowContextState(int context, const TContextState& state) {
  TDebugContextForm* form = form_.ContextForm(context);
  if (form) form->ShowState(state.frame, state.stale);
}

void TDebuggerWindowViews::ClearContexts() {
  form_.LocalContextForm->ClearVars();
  form_.GlobalContextForm->ClearVars();
  for (const auto& [id, form] : form_.MoreContextForms) form->ClearVars();
}

void TDebuggerWindowViews::ShowContextNames(const TContextNames& names) { form_.ShowContextNames(names); }

void TDebuggerWindowViews::ShowEval(const TPropertyItems& vars) {
  const bool reuse = form_.EvalForm && form_.EvalForm->ReuseResultBox->isChecked();
  if (!reuse && form_.EvalVarForm) {
    // The older result stays open on its own and frees itself when closed.
    form_.EvalVarForm->DefaultCloseAction = TCloseAction::caFree;
    form_.EvalVarForm = nullptr;
  }
  if (!form_.EvalVarForm) {
    form_.EvalVarForm = new TDebugVarForm(&form_, form_);
    form_.EvalVarForm->setWindowFlags(Qt::Tool);
    form_.EvalVarForm->setObjectName("evalResult");
  }
  form_.EvalVarForm->SetVars(vars);
  form_.EvalVarForm->setWindowTitle("Eval");
  // The engine the values are of, so that its end can be told.
  form_.EvalVarForm->setProperty(kEngineOfValues, QVariant::fromValue(reinterpret_cast<quintptr>(form_.sock())));
  form_.EvalVarForm->show();
  form_.EvalVarForm->raise();
}

bool TDebuggerWindowViews::HasWatches() { return form_.WatchForm != nullptr; }

void TDebuggerWindowViews::AnnounceWatches() { form_.WatchForm->DoChange(); }

void TDebuggerWindowViews::ShowWatches(const TPropertyItems& vars) { form_.WatchForm->SetVars(vars); }

void TDebuggerWindowViews::ShowBreakpoints(const TBreakpoints& list) {
  if (form_.BreakpointsForm) form_.BreakpointsForm->ShowBreakpoints(list);
  form_.SaveSession();
}

void TDebuggerWindowViews::OfferAction(const std::string& text, const std::string& action,
                                       std::function<void(bool accepted)> answer) {
  form_.messages_->Offer(text, action, std::move(answer));
}

bool TDebuggerWindowViews::AskEval(std::string& expression) {
  if (!form_.EvalForm) {
    // Kept for the window's lifetime: its history and its check box last.
    form_.EvalForm = new TDebugEvalForm(&form_);
    form_.EvalForm->setObjectName("evalPrompt");
  }
  form_.EvalForm->ExpressionBox->setCurrentText(QString::fromStdString(expression));
  if (form_.EvalForm->exec() != QDialog::Accepted) return false;
  expression = form_.EvalForm->ExpressionBox->currentText().toStdString();
  return true;
}

void TDebuggerWindowMessages::ShowMessage(const std::string& text) {
  if (BoxOpen()) {
    // The count is laid out once per turn of the event loop, however many
    // messages the turn brought.
    if (more_++ == shown_more_) QTimer::singleShot(0, box_, [this] { ShowCount(); });
    if (form_.OutputForm) form_.OutputForm->AddOutput("Vireo: " + text + "\n");
    return;
  }
  QMessageBox* box = OpenBox(text, QMessageBox::Warning);
  box->addButton(QMessageBox::Ok);
  QObject::connect(box, &QDialog::finished, &form_, [this] { BoxClosed(); });
  box->show();
}

void TDebuggerWindowMessages::Offer(const std::string& text, const std::string& action,
                                    std::function<void(bool accepted)> answer) {
  TOffer offer{text, action, std::move(answer)};
  if (!BoxOpen()) {
    ShowOffer(std::move(offer));
    return;
  }
  if (waiting_.size() < kMaxWaitingOffers) {
    waiting_.push_back(std::move(offer));
    return;
  }
  if (form_.OutputForm) form_.OutputForm->AddOutput("Vireo: " + offer.text + "\n");
  QTimer::singleShot(0, &form_, [answer = std::move(offer.answer)] { answer(false); });
}

QMessageBox* TDebuggerWindowMessages::OpenBox(const std::string& text, QMessageBox::Icon icon) {
  // A box closed in its own signal is deleted later, by the event loop.
  if (box_) box_->deleteLater();
  more_ = shown_more_ = 0;
  // Modal for the user, but shown without a loop of its own: the event
  // loop that runs on handles the engines' packets as always.
  box_ = new QMessageBox(icon, QStringLiteral("Vireo"), QString::fromStdString(text), QMessageBox::NoButton, &form_);
  box_->setObjectName(QStringLiteral("engineMessage"));
  box_->setWindowModality(Qt::ApplicationModal);
  box_->setAttribute(Qt::WA_DeleteOnClose);
  return box_;
}

void TDebuggerWindowMessages::ShowOffer(TOffer offer) {
  QMessageBox* box = OpenBox(offer.text, QMessageBox::Question);
  box->setObjectName(QStringLiteral("offerMessage"));
  QPushButton* act = box->addButton(QString::fromStdString(offer.action), QMessageBox::AcceptRole);
  act->setObjectName(QStringLiteral("offerAccept"));
  QPushButton* decline = box->addButton(QStringLiteral("Not now"), QMessageBox::RejectRole);
  decline->setObjectName(QStringLiteral("offerDecline"));
  box->setDefaultButton(act);
  box->setEscapeButton(decline);
  QObject::connect(box, &QDialog::finished, &form_, [this, box, act, answer = std::move(offer.answer)] {
    const bool accepted = box->clickedButton() == act;
    // After the box has gone: what the answer says (a failure, say) gets a
    // box of its own.
    QTimer::singleShot(0, &form_, [answer, accepted] { answer(accepted); });
    BoxClosed();
  });
  box->show();
}

void TDebuggerWindowMessages::BoxClosed() {
  if (waiting_.empty()) return;
  // From the event loop, after what the closed box's answer brought: a box
  // that answer opened is shown first, and the offer waits for it.
  QTimer::singleShot(0, &form_, [this] {
    if (BoxOpen() || waiting_.empty()) return;
    TOffer next = std::move(waiting_.front());
    waiting_.pop_front();
    ShowOffer(std::move(next));
  });
}

void TDebuggerWindowMessages::ShowCount() {
  shown_more_ = more_;
  box_->setInformativeText(QString::fromStdString(std::to_string(more_) +
                                                  (more_ == 1 ? " more message" : " more messages") +
                                                  " came while this one was open; the Output window shows them."));
}

TDebuggerWindowListener::TDebuggerWindowListener(TDbgpListener& listener, IUserMessages& messages,
                                                 std::function<void()> shown)
    : listener_(listener), shown_(shown) {
  registration.OnChange(std::move(shown));
  registration.OnProblem([&messages](const std::string& text) { messages.ShowMessage(text); });
}

bool TDebuggerWindowListener::IsListening() const { return listener_.IsListening(); }

bool TDebuggerWindowListener::Open(std::string& error) {
  std::vector<std::string> errors;
  const bool open = listener_.Listen(address, endpoints, errors);
  error.clear();
  for (const std::string& e : errors) error += (error.empty() ? "" : "\n") + e;
  if (!open || !proxy.Given()) return open;
  // The proxy passes engines on over TCP, to the port it is told.
  if (listener_.Port() == 0) {
    error += (error.empty() ? "" : "\n") + std::string("The DBGp proxy ") + proxy.host + ":" +
             std::to_string(proxy.port) +
             " can only pass engines on to a TCP port, and listen_port names none: add one (such as "
             "9003) to listen_port in vireo.ini.";
    return open;
  }
  registration.Register(proxy, listener_.Port());
  return open;
}

void TDebuggerWindowListener::Close() {
  registration.Unregister();
  listener_.Close();
  shown_();
}

std::string TDebuggerWindowListener::StateText() const {
  std::string text;
  for (const std::string& where : listener_.ListeningOn()) text += (text.empty() ? "Listening on " : ", ") + where;
  if (text.empty()) text = "Not listening";
  const std::string proxyState = registration.StateText();
  if (!proxyState.empty() && listener_.IsListening()) text += "; " + proxyState;
  return text;
}
