/*
 * Prompts for an expression with a history and a choice about the result window. OK records the
 * text and accepts, Cancel rejects, and each showing centres the dialog again and puts the focus
 * back in the combo box.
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

TDebugEvalForm1::TDebugEvalForm1(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Eval"));
  // CustomizeWindowHint turns off the default title bar hints, so just the title and the close
  // button named here are requested.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(400, 100);

  ComboBox1 = NewCommandHistory(this);

  CheckBoxReuseResult = new QCheckBox(QStringLiteral("Open in same window"), this);
  CheckBoxReuseResult->setObjectName(QStringLiteral("CheckBoxReuseResult"));

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TDebugEvalForm1::Button1Click);

  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(CheckBoxReuseResult);
  row->addStretch(1);
  row->addWidget(Button1);
  row->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ComboBox1);
  layout->addLayout(row);
}

void TDebugEvalForm1::Button1Click() {
  // Only this path adds to the history; Cancel goes straight to reject().
  AppendToHistory(ComboBox1, ComboBox1->currentText());
  accept();
}

// Each opening starts in the expression, in the middle of the desktop, even
// when the last one ended with a click on a button.
void TDebugEvalForm1::showEvent(QShowEvent* event) {
  // The base class goes first, so the position and focus set below are the last word.
  TNppDockingForm::showEvent(event);
  if (QScreen* desktop = screen()) {
    QRect frame = frameGeometry();
    // Centres the frame, title bar included: in an area 1920 pixels wide from 0, a frame 400 wide
    // gets its left edge at 760.
    frame.moveCenter(desktop->availableGeometry().center());
    move(frame.topLeft());
  }
  ComboBox1->setFocus();
}
