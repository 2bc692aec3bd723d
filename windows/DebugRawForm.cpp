#include "windows/DebugRawForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "protocol/DbgpConnection.h"
#include "windows/CommandHistory.h"

namespace {
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
// A session logs every packet for as long as it runs; the console keeps the
// newest lines so that a long session does not grow without end: 20,000
// lines, and in all no more than 64 packet lines of the largest size.
constexpr size_t kMaxLines = 20000;
constexpr size_t kMaxBytes = size_t{4} << 20;

}  // namespace

TDebugRawForm::TDebugRawForm(TNppForm* AOwner, IDebugFormOwner& Owner)
    : TNppDockingForm(AOwner), owner_(Owner), log_(kMaxLines, kMaxBytes) {
  setWindowTitle(QStringLiteral("Raw DBGP"));
  resize(480, 260);

  LogView = new QPlainTextEdit(this);
  LogView->setObjectName(QStringLiteral("log"));
  LogView->setReadOnly(true);
  // Read-only still lets the user select with the keyboard for copying.
  LogView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  LogView->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Packets are XML on long lines; columns line up only in a fixed font.
  LogView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  LogView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("menu"));
  CopyAction = PopupMenu->addAction(QStringLiteral("Copy"));
  CopyAction->setObjectName(QStringLiteral("copy"));
  ClearAction = PopupMenu->addAction(QStringLiteral("Clear"));
  ClearAction->setObjectName(QStringLiteral("clear"));
  LogView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(LogView, &QWidget::customContextMenuRequested, this, &TDebugRawForm::ShowLogMenu);
  connect(CopyAction, &QAction::triggered, this, &TDebugRawForm::CopySelection);
  connect(ClearAction, &QAction::triggered, this, &TDebugRawForm::ClearLog);

  CommandBox = NewCommandHistory(this);
  CommandBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  CommandBox->installEventFilter(this);

  SendButton = new QPushButton(QStringLiteral("Send"), this);
  SendButton->setObjectName(QStringLiteral("send"));
  SendButton->setDefault(true);
  connect(SendButton, &QPushButton::clicked, this, &TDebugRawForm::SendTyped);

  auto* row = new QHBoxLayout;
  row->addWidget(CommandBox, 1);
  row->addWidget(SendButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LogView, 1);
  layout->addLayout(row);
}

void TDebugRawForm::AddLines(const std::vector<std::string>& Lines) {
  // Hidden, the console only keeps the lines: laying them out is most of
  // their cost, and is done once when it is shown.
  const bool shown = LogView->isVisible() && !layout_behind_;
  size_t dropped = 0;
  for (const auto& line : Lines) {
    dropped += log_.Add(line);
    if (shown) LogView->appendPlainText(QString::fromStdString(log_.Lines().back()));
  }
  if (!shown) {
    layout_behind_ = true;
    return;
  }
  if (dropped > 0) {
    QTextCursor oldest(LogView->document());
    oldest.movePosition(QTextCursor::Start);
    oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(dropped));
    oldest.removeSelectedText();
  }
}

void TDebugRawForm::LayOutLog() {
  if (!layout_behind_) return;
  layout_behind_ = false;
  LogView->setPlainText(QString::fromStdString(log_.Text()));
  LogView->moveCursor(QTextCursor::End);
  LogView->ensureCursorVisible();
}

void TDebugRawForm::showEvent(QShowEvent* event) {
  TNppDockingForm::showEvent(event);
  LayOutLog();
}

void TDebugRawForm::SendTyped() {
  const QString text = CommandBox->currentText();
  if (TDbgpConnection* connection = owner_.ActiveConnection())
    connection->SendRaw(text.toUtf8().toStdString());
  AppendToHistory(CommandBox, text);
}

void TDebugRawForm::CommandKeyUp(int Key) {
  if (IsEnter(Key)) SendTyped();
}

void TDebugRawForm::CopySelection() {
  const QString selected = LogView->textCursor().selectedText();
  if (selected.isEmpty()) return;
  // The text cursor marks line ends with the paragraph separator.
  QString text = selected;
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  QApplication::clipboard()->setText(text);
}

void TDebugRawForm::ClearLog() {
  log_.Clear();
  layout_behind_ = false;
  LogView->clear();
}

void TDebugRawForm::ShowLogMenu(const QPoint& pos) {
  PopupMenu->popup(LogView->viewport()->mapToGlobal(pos));
}

// Enter in the command line sends on its release. Its press is kept from the
// combo box and from the dialog, whose default button would send a second
// time on the same key.
bool TDebugRawForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == CommandBox) {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (IsEnter(static_cast<QKeyEvent*>(event)->key())) {
          enter_down_ = true;
          return true;
        }
        break;
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key->key())) {
          if (!key->isAutoRepeat() && enter_down_) {
            enter_down_ = false;
            CommandKeyUp(key->key());
          }
          return true;
        }
        break;
      }
      case QEvent::FocusOut:
        enter_down_ = false;
        break;
      default:
        break;
    }
  }
  return TNppDockingForm::eventFilter(watched, event);
}
