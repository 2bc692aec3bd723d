/*
 * Extends the variable tree window with a status line above the tree and a Refresh menu item.
 * ShowState sets the line and the model's stale flag together, while a refresh request only calls
 * the owner's callback.
 */
#include "windows/DebugContextForms.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

TDebugContextForm::TDebugContextForm(TNppForm* AOwner, IDebugFormOwner& Owner) : TDebugVarForm(AOwner, Owner) {
  ScopeLine = new QLabel(this);
  ScopeLine->setObjectName(QStringLiteral("ScopeLine"));
  ScopeLine->setContentsMargins(4, 1, 4, 1);
  ScopeLine->hide();
  // The label joins the layout only if the base constructor installed a QVBoxLayout; otherwise the
  // cast gives null.
  if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->insertWidget(0, ScopeLine);
  RefreshAction = PopupMenu->addAction(QStringLiteral("Refresh"));
  RefreshAction->setObjectName(QStringLiteral("refresh"));
  connect(RefreshAction, &QAction::triggered, this, &TDebugContextForm::RequestRefresh);
}

void TDebugContextForm::ShowState(const std::string& frame, bool stale) {
  QString text = QString::fromStdString(frame);
  if (stale) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += QStringLiteral("(not refreshed since the last step)");
  }
  ScopeLine->setText(text);
  // With no frame and fresh values the line takes no room.
  ScopeLine->setVisible(!text.isEmpty());
  Model().SetStale(stale);
  TreeView->viewport()->update();
}

void TDebugContextForm::RequestRefresh() {
  if (FOnRefresh) FOnRefresh(*this);
}

void TDebugContextForm::UpdateMenu() {
  TDebugVarForm::UpdateMenu();
  RefreshAction->setEnabled(true);
}
