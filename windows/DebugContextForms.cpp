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
  if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->insertWidget(0, ScopeLine);
  Refresh1 = PopupMenu1->addAction(QStringLiteral("Refresh"));
  Refresh1->setObjectName(QStringLiteral("Refresh1"));
  connect(Refresh1, &QAction::triggered, this, &TDebugContextForm::Refresh1Click);
}

void TDebugContextForm::ShowState(const std::string& frame, bool stale) {
  QString text = QString::fromStdString(frame);
  if (stale) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += QStringLiteral("(not refreshed since the last step)");
  }
  ScopeLine->setText(text);
  ScopeLine->setVisible(!text.isEmpty());
  Model().SetStale(stale);
  VirtualStringTree1->viewport()->update();
}

void TDebugContextForm::Refresh1Click() {
  if (FOnRefresh) FOnRefresh(*this);
}

void TDebugContextForm::PopupMenu1Popup() {
  TDebugVarForm::PopupMenu1Popup();
  Refresh1->setEnabled(true);
}
