/*
 * Builds a dialog of fixed height with one text field, which ends only in accept or reject.
 * Nothing here reads or checks the text: it stays in Expression after the dialog closes.
 */
#include "windows/DebugEditWatchForms.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {
constexpr int kHeight = 112;
}

TDebugEditWatchForm::TDebugEditWatchForm(TNppForm* AOwner) : TNppForm(AOwner) {
  setWindowTitle(QStringLiteral("Add watch"));
  auto* label = new QLabel(QStringLiteral("Expression:"), this);
  Expression = new QLineEdit(this);
  Expression->setObjectName(QStringLiteral("Expression"));
  label->setBuddy(Expression);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("cancel"));
  OkButton = new QPushButton(QStringLiteral("Ok"), this);
  OkButton->setObjectName(QStringLiteral("ok"));
  // As the default button, Ok also answers Enter typed in the field; an empty expression is
  // accepted too.
  OkButton->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(CancelButton);
  buttons->addWidget(OkButton);
  auto* layout = new QGridLayout(this);
  layout->addWidget(label, 0, 0);
  layout->addWidget(Expression, 1, 0);
  layout->addLayout(buttons, 2, 0);
  // The empty fourth row takes the spare height, keeping the other three together at the top.
  layout->setRowStretch(3, 1);

  setMinimumHeight(kHeight);
  setMaximumHeight(kHeight);
  resize(360, kHeight);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TDebugEditWatchForm::showEvent(QShowEvent* event) {
  // In the middle of the desktop, not of the owner.
  if (!event->spontaneous()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // The frame, title bar included, is centred, since move() places the frame's corner: a 360
      // by 140 frame in a 1920 by 1040 area at the origin lands at (780, 450).
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  TNppForm::showEvent(event);
}
