/*
 * Adds a Refresh item to the menu that the base constructor has made and hands a click to the
 * callback, if one is set.
 */
#include "windows/DebugContextForms.h"

#include <QAction>
#include <QMenu>

TDebugContextForm::TDebugContextForm(TNppForm* AOwner, IDebugFormOwner& Owner) : TDebugVarForm(AOwner, Owner) {
  Refresh1 = PopupMenu1->addAction(QStringLiteral("Refresh"));
  Refresh1->setObjectName(QStringLiteral("Refresh1"));
  connect(Refresh1, &QAction::triggered, this, &TDebugContextForm::Refresh1Click);
}

void TDebugContextForm::Refresh1Click() {
  if (FOnRefresh) FOnRefresh(*this);
}

void TDebugContextForm::PopupMenu1Popup() {
  TDebugVarForm::PopupMenu1Popup();
  // Comes after the base handler, so Refresh ends up enabled whatever that one did.
  Refresh1->setEnabled(true);
}
