#include "windows/DebugOutputForm.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// What a script prints is bounded only by the script; the window keeps the
// newest lines.
constexpr int kMaxLines = 20000;
}  // namespace

TDebugOutputForm1::TDebugOutputForm1(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setObjectName(QStringLiteral("DebugOutputForm1"));
  setWindowTitle(QStringLiteral("Output"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setMaximumBlockCount(kMaxLines);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1);
}

void TDebugOutputForm1::AddOutput(const std::string& text) {
  // A reader who scrolled up to read keeps the place; one at the end follows.
  QScrollBar* bar = Memo1->verticalScrollBar();
  const bool follow = bar->value() == bar->maximum();
  QTextCursor end(Memo1->document());
  end.movePosition(QTextCursor::End);
  end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  if (follow) bar->setValue(bar->maximum());
}

void TDebugOutputForm1::ClearOutput() { Memo1->clear(); }
