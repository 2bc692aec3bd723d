#include "windows/DebugBreakpointEditForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <iterator>

namespace {

// The types a user can choose, in the order of the type list. Conditional
// and watch breakpoints come only from the engine.
constexpr struct {
  const char* text;
  TBreakpointType type;
} kTypes[] = {
    {"line", TBreakpointType::btLine},
    {"call", TBreakpointType::btCall},
    {"return", TBreakpointType::btReturn},
    {"exception", TBreakpointType::btException},
};

int TypeIndex(TBreakpointType type) {
  for (size_t i = 0; i < std::size(kTypes); ++i)
    if (kTypes[i].type == type) return static_cast<int>(i);
  return -1;
}

// A text that is not a whole number gives 0.
int WholeNumber(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? value : 0;
}

QComboBox* DropDownList(QWidget* parent, const char* name, const QStringList& items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(false);
  box->addItems(items);
  return box;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

}  // namespace

TDebugBreakpointEditForm1::TDebugBreakpointEditForm1(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Breakpoint"));
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  LabelId = new QLabel(QStringLiteral("N/A"), this);
  LabelId->setObjectName(QStringLiteral("LabelId"));
  QStringList types;
  for (const auto& t : kTypes) types << QString::fromLatin1(t.text);
  ComboBox1 = DropDownList(this, "ComboBox1", types);
  ComboBox1->setCurrentIndex(-1);
  ComboBox2 = DropDownList(this, "ComboBox2", {QStringLiteral("Enabled"), QStringLiteral("Disabled")});
  Edit1 = Edit(this, "Edit1");
  Edit2 = Edit(this, "Edit2");
  Edit3 = Edit(this, "Edit3");
  Edit6 = Edit(this, "Edit6");
  CheckBox1 = new QCheckBox(this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  Edit4 = Edit(this, "Edit4");
  Edit5 = Edit(this, "Edit5");
  ComboBox3 = DropDownList(this, "ComboBox3",
                           {QStringLiteral(">="), QStringLiteral("=="), QStringLiteral("%")});
  Edit7 = Edit(this, "Edit7");

  auto* rows = new QFormLayout;
  const struct {
    const char* label;
    QWidget* control;
  } kRows[] = {
      {"ID:", LabelId},         {"Type:", ComboBox1},     {"State:", ComboBox2},
      {"Filename:", Edit1},     {"Line number:", Edit2},  {"Function:", Edit3},
      {"Class:", Edit6},        {"Temporary:", CheckBox1}, {"Exception:", Edit4},
      {"Hit value:", Edit5},    {"Hit condition:", ComboBox3}, {"Expression:", Edit7},
  };
  int n = 0;
  for (const auto& row : kRows) {
    auto* label = new QLabel(QString::fromLatin1(row.label), this);
    label->setObjectName(QStringLiteral("Label%1").arg(++n));
    label->setBuddy(row.control);
    rows->addRow(label, row.control);
  }
  Edit1->setMinimumWidth(220);

  Button1 = new QPushButton(QStringLiteral("Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setEnabled(false);
  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  connect(Button1, &QPushButton::clicked, this, [this] {
    Button1Click();
    accept();
  });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(rows);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  adjustSize();
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TDebugBreakpointEditForm1::~TDebugBreakpointEditForm1() = default;

void TDebugBreakpointEditForm1::SetBreakpoint(const TBreakpoint& bp) {
  breakpoint = bp;
  // Conditional and watch breakpoints have no entry; the selection stays.
  if (const int index = TypeIndex(bp.breakpointtype); index >= 0) ComboBox1->setCurrentIndex(index);
  ComboBox2->setCurrentIndex(bp.enabled ? 0 : 1);
  Edit1->setText(QString::fromStdString(bp.filename));
  Edit2->setText(QString::number(bp.lineno));
  Edit3->setText(QString::fromStdString(bp.functionname));
  Edit6->setText(QString::fromStdString(bp.classname));
  CheckBox1->setChecked(bp.temporary);
  Edit4->setText(QString::fromStdString(bp.exception));
  Edit5->setText(QString::number(bp.hit_value));
  ComboBox3->setCurrentIndex(ComboBox3->findText(QString::fromStdString(bp.hit_condition)));
  Edit7->setText(QString::fromStdString(bp.expression));
  if (!bp.id.empty()) LabelId->setText(QString::fromStdString(bp.id));
  ComboBox1Change();
}

void TDebugBreakpointEditForm1::ComboBox1Change() {
  for (QWidget* w : QList<QWidget*>{ComboBox1, Edit1, Edit2, Edit3, Edit4, Edit6, CheckBox1, Edit7})
    w->setEnabled(false);
  const QString type = ComboBox1->currentText();
  if (type == QLatin1String("line")) {
    Edit1->setEnabled(true);
    Edit2->setEnabled(true);
    Edit7->setEnabled(true);
  } else if (type == QLatin1String("call") || type == QLatin1String("return")) {
    Edit3->setEnabled(true);
    Edit6->setEnabled(true);
  } else if (type == QLatin1String("exception")) {
    Edit4->setEnabled(true);
  }
  // The engine cannot change the type or the temporary flag of a breakpoint
  // it already has.
  if (breakpoint.id.empty()) {
    ComboBox1->setEnabled(true);
    CheckBox1->setEnabled(true);
  }
  Button1->setEnabled(true);
}

void TDebugBreakpointEditForm1::Button1Click() {
  if (const int index = ComboBox1->currentIndex(); index >= 0)
    breakpoint.breakpointtype = kTypes[index].type;
  breakpoint.enabled = ComboBox2->currentIndex() == 0;
  breakpoint.filename = Edit1->text().toStdString();
  breakpoint.lineno = WholeNumber(Edit2->text());
  breakpoint.functionname = Edit3->text().toStdString();
  breakpoint.classname = Edit6->text().toStdString();
  breakpoint.temporary = CheckBox1->isChecked();
  breakpoint.exception = Edit4->text().toStdString();
  breakpoint.hit_value = WholeNumber(Edit5->text());
  breakpoint.hit_condition = ComboBox3->currentText().toStdString();
  breakpoint.expression = Edit7->text().toStdString();
}
