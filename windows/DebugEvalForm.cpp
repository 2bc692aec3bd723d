/*
 * Lays out the expression prompt and closes it in one of two ways. OK runs Confirm, which records
 * the expression before accepting; Cancel rejects directly and leaves the history untouched. Every
 * show centres the window again and returns the focus to the expression.
 */
#include "windows/DebugEvalForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QVBoxLayout>

#include "windows/CommandHistory.h"

TDebugEvalForm::TDebugEvalForm(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Eval"));
  // This replaces the window flags: with CustomizeWindowHint only the hints named here apply, so
  // there is a title and a close button but no minimize or maximize.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(400, 100);

  ExpressionBox = NewCommandHistory(this);

  ReuseResultBox = new QCheckBox(QStringLiteral("Open in same window"), this);
  ReuseResultBox->setObjectName(QStringLiteral("reuseResult"));

  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setObjectName(QStringLiteral("ok"));
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &TDebugEvalForm::Confirm);

  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("cancel"));
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(ReuseResultBox);
  row->addStretch(1);
  row->addWidget(OkButton);
  row->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ExpressionBox);
  layout->addLayout(row);
}

void TDebugEvalForm::Confirm() {
  // The history is updated before accept() ends a running exec(), so the caller continues with the
  // entry already added.
  AppendToHistory(ExpressionBox, ExpressionBox->currentText());
  accept();
}

// Each opening starts in the expression, in the middle of the desktop, even
// when the last one ended with a click on a button.
void TDebugEvalForm::showEvent(QShowEvent* event) {
  TNppDockingForm::showEvent(event);
  // screen() is the screen the dialog is on, which need not be the primary one.
  if (QScreen* desktop = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(desktop->availableGeometry().center());
    move(frame.topLeft());
  }
  ExpressionBox->setFocus();
}
