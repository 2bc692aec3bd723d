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

TDebugInspectorForm::TDebugInspectorForm(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Inspector"));
  setSizeGripEnabled(true);
  HexBox = new QCheckBox(QStringLiteral("Hex"), this);
  HexBox->setObjectName(QStringLiteral("hex"));
  ValueText = new QPlainTextEdit(this);
  ValueText->setObjectName(QStringLiteral("value"));
  ValueText->setReadOnly(true);
  // A long line is read whole without scrolling sideways: it wraps at the
  // window's edge, inside a word too (a long token has no space to break at).
  ValueText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  ValueText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  ValueText->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ValueText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(HexBox);
  layout->addWidget(ValueText, 1);
  resize(400, 300);
  connect(HexBox, &QCheckBox::toggled, this, &TDebugInspectorForm::ToggleHex);
}

void TDebugInspectorForm::SetData(const QString& x) {
  data = x;
  ValueText->clear();
  if (HexBox->isChecked())
    ValueText->setPlainText(QStringLiteral("Not implemented..."));
  else
    ValueText->setPlainText(EditorLines(MemoText(data)));
}

void TDebugInspectorForm::ToggleHex() { SetData(data); }
