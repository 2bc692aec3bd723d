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

TDebugOutputForm::TDebugOutputForm(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setObjectName(QStringLiteral("outputWindow"));
  setWindowTitle(QStringLiteral("Output"));
  OutputText = new QPlainTextEdit(this);
  OutputText->setObjectName(QStringLiteral("output"));
  OutputText->setReadOnly(true);
  OutputText->setMaximumBlockCount(kMaxLines);
  OutputText->setLineWrapMode(QPlainTextEdit::NoWrap);
  OutputText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(OutputText);
}

void TDebugOutputForm::AddOutput(const std::string& text) {
  // A reader who scrolled up to read keeps the place; one at the end follows.
  QScrollBar* bar = OutputText->verticalScrollBar();
  const bool follow = bar->value() == bar->maximum();
  QTextCursor end(OutputText->document());
  end.movePosition(QTextCursor::End);
  end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  if (follow) bar->setValue(bar->maximum());
}

void TDebugOutputForm::ClearOutput() { OutputText->clear(); }
