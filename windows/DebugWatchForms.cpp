#include "windows/DebugWatchForms.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <memory>

#include "windows/DebugEditWatchForms.h"

TDebugWatchForm::TDebugWatchForm(TNppForm* AOwner, IDebugFormOwner& Owner) : TDebugVarForm(AOwner, Owner) {
  setWindowTitle(QStringLiteral("Watches"));
  AddWatchAction = PopupMenu->addAction(QStringLiteral("Add watch"));
  AddWatchAction->setObjectName(QStringLiteral("addWatch"));
  DeleteWatchAction = PopupMenu->addAction(QStringLiteral("Delete Watch"));
  DeleteWatchAction->setObjectName(QStringLiteral("deleteWatch"));
  connect(AddWatchAction, &QAction::triggered, this, &TDebugWatchForm::AddWatch);
  connect(DeleteWatchAction, &QAction::triggered, this, &TDebugWatchForm::DeleteFocusedWatch);
}

void TDebugWatchForm::AddWatch() {
  {
    auto dialog = std::make_unique<TDebugEditWatchForm>(this);
    if (dialog->exec() == QDialog::Accepted && !dialog->Expression->text().isEmpty()) {
      TPropertyItem watch;
      watch.fullname = dialog->Expression->text().toStdString();
      watches.push_back(std::move(watch));
    }
  }
  DoChange();
}

void TDebugWatchForm::DeleteFocusedWatch() {
  const TVarNode* n = FocusedNode();
  if (n == nullptr || !Model().Tree().IsTopLevel(*n)) return;
  // The row remembers where its watch stood in the list the tree was built
  // from, which is the watch list in its order: after sorting, the row's
  // place among the shown rows would name another watch.
  if (static_cast<size_t>(n->order) < watches.size()) watches.erase(watches.begin() + n->order);
  DoChange();
}

void TDebugWatchForm::UpdateMenu() {
  TDebugVarForm::UpdateMenu();
  const TVarNode* n = FocusedNode();
  AddWatchAction->setEnabled(true);
  DeleteWatchAction->setEnabled(n != nullptr && Model().Tree().IsTopLevel(*n));
}

void TDebugWatchForm::DoChange() {
  if (FOnChange) FOnChange(*this, watches);
}
