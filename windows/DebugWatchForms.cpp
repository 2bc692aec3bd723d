#include "windows/DebugWatchForms.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <memory>

#include "windows/DebugEditWatchForms.h"

TDebugWatchFrom::TDebugWatchFrom(TNppForm* AOwner, IDebugFormOwner& Owner) : TDebugVarForm(AOwner, Owner) {
  setWindowTitle(QStringLiteral("Watches"));
  AddWatch1 = PopupMenu1->addAction(QStringLiteral("Add watch"));
  AddWatch1->setObjectName(QStringLiteral("AddWatch1"));
  DeleteWatch1 = PopupMenu1->addAction(QStringLiteral("Delete Watch"));
  DeleteWatch1->setObjectName(QStringLiteral("DeleteWatch1"));
  connect(AddWatch1, &QAction::triggered, this, &TDebugWatchFrom::AddWatch1Click);
  connect(DeleteWatch1, &QAction::triggered, this, &TDebugWatchFrom::DeleteWatch1Click);
}

void TDebugWatchFrom::AddWatch1Click() {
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

void TDebugWatchFrom::DeleteWatch1Click() {
  const TVarNode* n = FocusedNode();
  if (n == nullptr || !Model().Tree().IsTopLevel(*n)) return;
  // The row remembers where its watch stood in the list the tree was built
  // from, which is the watch list in its order: after sorting, the row's
  // place among the shown rows would name another watch.
  if (static_cast<size_t>(n->order) < watches.size()) watches.erase(watches.begin() + n->order);
  DoChange();
}

void TDebugWatchFrom::PopupMenu1Popup() {
  TDebugVarForm::PopupMenu1Popup();
  const TVarNode* n = FocusedNode();
  AddWatch1->setEnabled(true);
  DeleteWatch1->setEnabled(n != nullptr && Model().Tree().IsTopLevel(*n));
}

void TDebugWatchFrom::DoChange() {
  if (FOnChange) FOnChange(*this, watches);
}
