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
#include <QVBoxLayout>

#include "protocol/DbgpConnection.h"
#include "windows/CommandHistory.h"

namespace {
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
// A session logs every packet for as long as it runs; the console keeps the
// newest lines so that a long session does not grow without end.
constexpr int kMaxLines = 20000;

}  // namespace

TDebugRawForm1::TDebugRawForm1(TNppForm* AOwner, IDebugFormOwner& Owner)
    : TNppDockingForm(AOwner), owner_(Owner) {
  setWindowTitle(QStringLiteral("Raw DBGP"));
  resize(480, 260);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setMaximumBlockCount(kMaxLines);
  // Read-only still lets the user select with the keyboard for copying.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Packets are XML on long lines; columns line up only in a fixed font.
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
  Copy1->setObjectName(QStringLiteral("Copy1"));
  Clear1 = PopupMenu1->addAction(QStringLiteral("Clear"));
  Clear1->setObjectName(QStringLiteral("Clear1"));
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, &TDebugRawForm1::Memo1ContextPopup);
  connect(Copy1, &QAction::triggered, this, &TDebugRawForm1::Copy1Click);
  connect(Clear1, &QAction::triggered, this, &TDebugRawForm1::Clear1Click);

  ComboBox1 = NewCommandHistory(this);
  ComboBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  ComboBox1->installEventFilter(this);

  Button1 = new QPushButton(QStringLiteral("Send"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TDebugRawForm1::Button1Click);

  auto* row = new QHBoxLayout;
  row->addWidget(ComboBox1, 1);
  row->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1, 1);
  layout->addLayout(row);
}

void TDebugRawForm1::AddLines(const std::vector<std::string>& Lines) {
  for (const auto& line : Lines) Memo1->appendPlainText(QString::fromStdString(line));
}

void TDebugRawForm1::Button1Click() {
  const QString text = ComboBox1->currentText();
  if (TDbgpConnection* connection = owner_.ActiveConnection())
    connection->SendRaw(text.toUtf8().toStdString());
  AppendToHistory(ComboBox1, text);
}

void TDebugRawForm1::ComboBox1KeyUp(int Key) {
  if (IsEnter(Key)) Button1Click();
}

void TDebugRawForm1::Copy1Click() {
  const QString selected = Memo1->textCursor().selectedText();
  if (selected.isEmpty()) return;
  // The text cursor marks line ends with the paragraph separator.
  QString text = selected;
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  QApplication::clipboard()->setText(text);
}

void TDebugRawForm1::Clear1Click() { Memo1->clear(); }

void TDebugRawForm1::Memo1ContextPopup(const QPoint& pos) {
  PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos));
}

// Enter in the command line sends on its release. Its press is kept from the
// combo box and from the dialog, whose default button would send a second
// time on the same key.
bool TDebugRawForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ComboBox1) {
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
            ComboBox1KeyUp(key->key());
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
