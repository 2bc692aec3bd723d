/*
 * Builds the breakpoint dialog and moves one breakpoint's values into its controls and back.
 * SetBreakpoint copies the breakpoint and fills the controls, EnableFieldsForType opens the fields
 * that suit the chosen type, and StoreControls writes the controls into the same copy when Ok is
 * clicked. Ok stays disabled until EnableFieldsForType has run once, through SetBreakpoint or a
 * change of type. The type list and the kTypes table share their order, so an index in one is
 * valid in the other.
 */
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
  // Also the text that EnableFieldsForType compares with, so a renamed entry must be changed there
  // too.
  const char* text;
  TBreakpointType type;
} kTypes[] = {
    {"line", TBreakpointType::btLine},
    {"call", TBreakpointType::btCall},
    {"return", TBreakpointType::btReturn},
    {"exception", TBreakpointType::btException},
};

// Gives -1 for a type the user cannot choose, which callers must test before using it as a list
// index.
int TypeIndex(TBreakpointType type) {
  for (size_t i = 0; i < std::size(kTypes); ++i)
    if (kTypes[i].type == type) return static_cast<int>(i);
  return -1;
}

// A text that is not a whole number gives 0.
int WholeNumber(const QString& text) {
  // toInt fails on "12a", on an empty text and on a number too large for an int, so all three give
  // 0.
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? value : 0;
}

// A list that is not empty starts with its first item selected, as QComboBox selects one when
// items are added to an empty box.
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

TDebugBreakpointEditForm::TDebugBreakpointEditForm(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Breakpoint"));
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  IdLabel = new QLabel(QStringLiteral("N/A"), this);
  IdLabel->setObjectName(QStringLiteral("id"));
  QStringList types;
  for (const auto& t : kTypes) types << QString::fromLatin1(t.text);
  TypeBox = DropDownList(this, "type", types);
  // Clears the automatic selection of "line", so that no type seems chosen before a breakpoint is
  // loaded. The change signal is not connected yet, so this does not enable Ok.
  TypeBox->setCurrentIndex(-1);
  StateBox = DropDownList(this, "state", {QStringLiteral("Enabled"), QStringLiteral("Disabled")});
  FilenameEdit = Edit(this, "filename");
  LineNumberEdit = Edit(this, "lineNumber");
  FunctionEdit = Edit(this, "function");
  ClassEdit = Edit(this, "class");
  TemporaryBox = new QCheckBox(this);
  TemporaryBox->setObjectName(QStringLiteral("temporary"));
  // Xdebug takes PHP's error kinds as exception names, "*" for all.
  ExceptionEdit = new QComboBox(this);
  ExceptionEdit->setObjectName(QStringLiteral("exception"));
  ExceptionEdit->setEditable(true);
  // A class name typed here is used as the value but is not added to the offered list.
  ExceptionEdit->setInsertPolicy(QComboBox::NoInsert);
  ExceptionEdit->addItems({QStringLiteral("Notice"), QStringLiteral("Warning"), QStringLiteral("Deprecated"),
                           QStringLiteral("Fatal error"), QStringLiteral("*")});
  ExceptionEdit->setToolTip(QStringLiteral("An exception class, or a PHP error kind (\"*\" for every error)"));
  HitValueEdit = Edit(this, "hitValue");
  HitConditionBox = DropDownList(this, "hitCondition",
                           {QStringLiteral(">="), QStringLiteral("=="), QStringLiteral("%")});
  ExpressionEdit = Edit(this, "expression");
  ExpressionEdit->setToolTip(QStringLiteral("A line breakpoint stops, or a logpoint writes its message, only when this is true"));
  LogMessageEdit = Edit(this, "logMessage");
  LogMessageEdit->setToolTip(
      QStringLiteral("Written to the Output window each time the line runs, without a stop: {expression} for a value, "
                     "{{ and }} for a brace. Empty: the breakpoint stops."));

  auto* rows = new QFormLayout;
  // Sets the order of the rows on screen, and with it the label names: the counter is raised
  // before use, so "ID:" is Label1 and "Log message:" is Label13.
  const struct {
    const char* label;
    QWidget* control;
  } kRows[] = {
      {"ID:", IdLabel},         {"Type:", TypeBox},     {"State:", StateBox},
      {"Filename:", FilenameEdit},     {"Line number:", LineNumberEdit},  {"Function:", FunctionEdit},
      {"Class:", ClassEdit},        {"Temporary:", TemporaryBox}, {"Exception:", ExceptionEdit},
      {"Hit value:", HitValueEdit},    {"Hit condition:", HitConditionBox}, {"Expression:", ExpressionEdit},
      {"Log message:", LogMessageEdit},
  };
  int n = 0;
  for (const auto& row : kRows) {
    auto* label = new QLabel(QString::fromLatin1(row.label), this);
    label->setObjectName(QStringLiteral("Label%1").arg(++n));
    // Ties the label to its field for keyboard focus and accessibility.
    label->setBuddy(row.control);
    rows->addRow(label, row.control);
  }
  FilenameEdit->setMinimumWidth(220);

  OkButton = new QPushButton(QStringLiteral("Ok"), this);
  OkButton->setObjectName(QStringLiteral("ok"));
  OkButton->setEnabled(false);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("cancel"));
  // The values must be stored before accept closes the dialog, since the caller reads breakpoint
  // afterwards. Cancel skips this and leaves breakpoint as it was loaded.
  connect(OkButton, &QPushButton::clicked, this, [this] {
    StoreControls();
    accept();
  });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(TypeBox, &QComboBox::currentIndexChanged, this, [this] { EnableFieldsForType(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(rows);
  layout->addLayout(buttons);
  // Keeps the window at the layout's preferred size, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The size has to be settled first, because centring uses it: a dialog 400 wide on a screen area
  // 1920 wide starting at 0 is placed at 959 - 199 = 760.
  adjustSize();
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TDebugBreakpointEditForm::~TDebugBreakpointEditForm() = default;

void TDebugBreakpointEditForm::SetBreakpoint(const TBreakpoint& bp) {
  // Copied whole and first: attributes without a control survive the round trip through the
  // dialog, and changing TypeBox below may run EnableFieldsForType at once, which reads the new
  // id.
  breakpoint = bp;
  // Conditional and watch breakpoints have no entry; the selection stays.
  if (const int index = TypeIndex(bp.breakpointtype); index >= 0) TypeBox->setCurrentIndex(index);
  StateBox->setCurrentIndex(bp.enabled ? 0 : 1);
  FilenameEdit->setText(QString::fromStdString(bp.filename));
  LineNumberEdit->setText(QString::number(bp.lineno));
  FunctionEdit->setText(QString::fromStdString(bp.functionname));
  ClassEdit->setText(QString::fromStdString(bp.classname));
  TemporaryBox->setChecked(bp.temporary);
  ExceptionEdit->setEditText(QString::fromStdString(bp.exception));
  HitValueEdit->setText(QString::number(bp.hit_value));
  // A condition that is not in the list, such as an empty one, gives index -1 and clears the
  // selection; StoreControls then reads an empty text back.
  HitConditionBox->setCurrentIndex(HitConditionBox->findText(QString::fromStdString(bp.hit_condition)));
  ExpressionEdit->setText(QString::fromStdString(bp.expression));
  LogMessageEdit->setText(QString::fromStdString(bp.log_message));
  // A breakpoint that the engine has not numbered yet leaves the "N/A" set by the constructor.
  if (!bp.id.empty()) IdLabel->setText(QString::fromStdString(bp.id));
  // Called even though a change of type triggers it, because no signal comes when the index stays
  // the same, and the id may still differ.
  EnableFieldsForType();
}

// Disables every field that depends on the type or the id, then enables those that apply. State,
// hit value and hit condition are not in the list, so they stay usable for all types. With no type
// selected the text is empty and no branch matches. Disabling a field keeps its content, so
// switching to another type and back loses nothing.
void TDebugBreakpointEditForm::EnableFieldsForType() {
  for (QWidget* w : QList<QWidget*>{TypeBox, FilenameEdit, LineNumberEdit, FunctionEdit, ExceptionEdit, ClassEdit,
                                    TemporaryBox, ExpressionEdit, LogMessageEdit})
    w->setEnabled(false);
  const QString type = TypeBox->currentText();
  if (type == QLatin1String("line")) {
    FilenameEdit->setEnabled(true);
    LineNumberEdit->setEnabled(true);
    ExpressionEdit->setEnabled(true);
    LogMessageEdit->setEnabled(true);
  } else if (type == QLatin1String("call") || type == QLatin1String("return")) {
    FunctionEdit->setEnabled(true);
    ClassEdit->setEnabled(true);
  } else if (type == QLatin1String("exception")) {
    ExceptionEdit->setEnabled(true);
  }
  // The engine cannot change the type or the temporary flag of a breakpoint
  // it already has.
  if (breakpoint.id.empty()) {
    TypeBox->setEnabled(true);
    TemporaryBox->setEnabled(true);
  }
  OkButton->setEnabled(true);
}

void TDebugBreakpointEditForm::StoreControls() {
  // With nothing selected the loaded type is kept, so a conditional or watch breakpoint remains
  // one after Ok. This has to come before the log message below, which depends on the final type.
  if (const int index = TypeBox->currentIndex(); index >= 0)
    breakpoint.breakpointtype = kTypes[index].type;
  breakpoint.enabled = StateBox->currentIndex() == 0;
  breakpoint.filename = FilenameEdit->text().toStdString();
  // A line number that cannot be read is stored as 0 and does not keep the dialog from closing.
  breakpoint.lineno = WholeNumber(LineNumberEdit->text());
  breakpoint.functionname = FunctionEdit->text().toStdString();
  breakpoint.classname = ClassEdit->text().toStdString();
  breakpoint.temporary = TemporaryBox->isChecked();
  // For an editable box this is the text in its edit field, whether typed or picked.
  breakpoint.exception = ExceptionEdit->currentText().toStdString();
  breakpoint.hit_value = WholeNumber(HitValueEdit->text());
  breakpoint.hit_condition = HitConditionBox->currentText().toStdString();
  breakpoint.expression = ExpressionEdit->text().toStdString();
  // Only a line breakpoint logs; a message left in the field of another
  // type would make the session file refuse the breakpoint.
  breakpoint.log_message =
      breakpoint.breakpointtype == TBreakpointType::btLine ? LogMessageEdit->text().toStdString() : std::string();
}
