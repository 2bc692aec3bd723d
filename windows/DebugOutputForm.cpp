#include "windows/DebugOutputForm.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
// What a script prints is bounded only by the script; the window keeps the
// newest lines.
constexpr int kMaxLines = 20000;
// Text is shown on the next turn of the event loop, with whatever else the
// same read brought.
constexpr int kShowPendingMs = 0;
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
  show_pending_.setSingleShot(true);
  show_pending_.setInterval(kShowPendingMs);
  connect(&show_pending_, &QTimer::timeout, this, [this] { ShowPending(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(OutputText);
}

void TDebugOutputForm::AddOutput(const std::string& text) {
  pending_ += text;
  if (pending_.size() > kMaxPendingBytes) {
    // The newest text is kept, from the start of a character.
    size_t cut = pending_.size() - kMaxPendingBytes;
    while (cut < pending_.size() && (static_cast<unsigned char>(pending_[cut]) & 0xC0) == 0x80) ++cut;
    left_out_ += cut;
    pending_.erase(0, cut);
  }
  if (!show_pending_.isActive()) show_pending_.start();
}

void TDebugOutputForm::ShowPending() {
  std::string text;
  if (left_out_ > 0) text = "… (" + std::to_string(left_out_) + " bytes of output left out)\n";
  text += pending_;
  pending_.clear();
  left_out_ = 0;
  // A reader who scrolled up to read keeps the place; one at the end follows.
  QScrollBar* bar = OutputText->verticalScrollBar();
  const bool follow = bar->value() == bar->maximum();
  QTextCursor end(OutputText->document());
  end.movePosition(QTextCursor::End);
  end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  if (follow) bar->setValue(bar->maximum());
}

void TDebugOutputForm::AddOutputLine(const std::string& text) {
  // The output so far ends inside a line when the text still to be shown
  // does, or, with none, the text shown.
  const bool inside_line = pending_.empty() ? !OutputText->document()->lastBlock().text().isEmpty()
                                            : pending_.back() != '\n';
  AddOutput((inside_line ? std::string("\n") : std::string()) + text + "\n");
}

void TDebugOutputForm::ClearOutput() {
  show_pending_.stop();
  pending_.clear();
  left_out_ = 0;
  OutputText->clear();
}
