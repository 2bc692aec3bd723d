#include "windows/DebugInspectorForm.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Line breaks as the memo takes them: carriage return and line feed.
QString MemoText(const QString& x) {
  QString out = x;
  out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return out;
}

// The text box here ends a line at every carriage return as well, so a CR LF
// would still be one break but the CR CR LF of a value that already held
// CR LF would show an empty line between. Every run of carriage returns
// before a line feed is one line end, as in a memo.
QString EditorLines(const QString& memoText) {
  QString out;
  out.reserve(memoText.size());
  for (qsizetype i = 0; i < memoText.size(); ++i) {
    if (memoText[i] == QLatin1Char('\r')) {
      qsizetype j = i;
      while (j < memoText.size() && memoText[j] == QLatin1Char('\r')) ++j;
      if (j < memoText.size() && memoText[j] == QLatin1Char('\n')) {
        i = j - 1;  // the line feed comes next
        continue;
      }
    }
    out += memoText[i];
  }
  return out;
}

}  // namespace

TDebugInspectorForm1::TDebugInspectorForm1(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Inspector"));
  setSizeGripEnabled(true);
  CheckBox1 = new QCheckBox(QStringLiteral("Hex"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CheckBox1);
  layout->addWidget(Memo1, 1);
  resize(400, 300);
  connect(CheckBox1, &QCheckBox::toggled, this, &TDebugInspectorForm1::CheckBox1Click);
}

void TDebugInspectorForm1::SetData(const QString& x) {
  data = x;
  Memo1->clear();
  if (CheckBox1->isChecked())
    Memo1->setPlainText(QStringLiteral("Not implemented..."));
  else
    Memo1->setPlainText(EditorLines(MemoText(data)));
}

void TDebugInspectorForm1::CheckBox1Click() { SetData(data); }
