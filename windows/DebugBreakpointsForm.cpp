#include "windows/DebugBreakpointsForm.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTreeView>
#include <QVBoxLayout>
#include <string>

#include "windows/CellTexts.h"
#include "windows/DebugBreakpointEditForm.h"
#include "windows/RecordListView.h"

namespace {

// The letter in StateIcon is placed by fixed pixel positions that suit this size, so the two must
// change together.
constexpr int kIconSize = 9;

// A disc with an outline, and a letter T on it for a temporary breakpoint.
QIcon StateIcon(const QColor& fill, const QColor& outline, const QColor& letter = {}) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(outline);
  p.setBrush(fill);
  p.drawEllipse(0, 0, kIconSize - 1, kIconSize - 1);
  // A default QColor is invalid, so calls without a letter colour draw the plain disc. The bar
  // covers x 2 to 6 and the stem x 4, the middle column of 0 to 8.
  if (letter.isValid()) {
    p.fillRect(2, 2, 5, 1, letter);
    p.fillRect(4, 3, 1, 4, letter);
  }
  p.end();
  return QIcon(pixmap);
}

const char* TypeText(TBreakpointType type) {
  switch (type) {
    case TBreakpointType::btLine:
      return "Line";
    case TBreakpointType::btCall:
      return "Call";
    case TBreakpointType::btReturn:
      return "Return";
    case TBreakpointType::btException:
      return "Exception";
    case TBreakpointType::btConditional:
      return "Conditional";
    case TBreakpointType::btWatch:
      return "Watch";
  }
  // Reached only by a value outside the enumerators; without a default label the compiler can warn
  // when a new type has no case.
  return "";
}

std::string DataText(const TBreakpoint& bp) {
  switch (bp.breakpointtype) {
    case TBreakpointType::btLine:
      // A logpoint says what it writes.
      if (!bp.log_message.empty()) return bp.filename + ":" + std::to_string(bp.lineno) + " log \"" + bp.log_message + "\"";
      return bp.filename + ":" + std::to_string(bp.lineno);
    case TBreakpointType::btCall:
    case TBreakpointType::btReturn:
      return bp.classname + "::" + bp.functionname;
    case TBreakpointType::btException:
      return bp.exception;
    case TBreakpointType::btConditional:
    case TBreakpointType::btWatch:
      return bp.expression;
  }
  return {};
}

}  // namespace

TDebugBreakpointsForm::TDebugBreakpointsForm(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Breakpoints"));

  const QColor red(220, 0, 0), darkRed(90, 0, 0), grey(150, 150, 150), lightGrey(215, 215, 215),
      green(0, 170, 0);
  StateIcons = {StateIcon(red, darkRed), StateIcon(grey, lightGrey), StateIcon(red, darkRed, green),
                StateIcon(grey, lightGrey, lightGrey), StateIcon(Qt::transparent, red)};

  model_ = new TRecordListModel<TBreakpoint>(
      {QString(), QStringLiteral("Type"), QStringLiteral("Breakpoint data"), QStringLiteral("Hits")},
      [this](const TBreakpoint& bp, int column, int role) -> QVariant {
        if (role == Qt::DisplayRole) return CellText(bp, column);
        if (role == Qt::ToolTipRole) return CellToolTip(bp, column);
        if (role != Qt::DecorationRole) return {};
        const int image = CellImageIndex(bp, column);
        return image < 0 ? QVariant() : QVariant(StateIcons[image]);
      },
      this);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("menu"));
  const struct {
    QAction*& action;
    const char* name;
    const char* text;
    void (TDebugBreakpointsForm::*handler)();
  } kItems[] = {
      {AddAction, "add", "Add breakpoint...", &TDebugBreakpointsForm::AddNewBreakpoint},
      {EditAction, "edit", "Edit breakpoint...", &TDebugBreakpointsForm::EditFocusedBreakpoint},
      {RemoveAction, "remove", "Remove breakpoint",
       &TDebugBreakpointsForm::RemoveFocusedBreakpoint},
      {RemoveAllAction, "removeAll", "Remove all breakpoints",
       &TDebugBreakpointsForm::RemoveAllBreakpoints},
  };
  for (const auto& item : kItems) {
    item.action = PopupMenu->addAction(QString::fromLatin1(item.text));
    item.action->setObjectName(QString::fromLatin1(item.name));
    connect(item.action, &QAction::triggered, this, [this, handler = item.handler] { (this->*handler)(); });
  }

  TreeView =
      NewRecordListView(this, model_, {25, 60, 200, 40}, PopupMenu, [this] { UpdateMenu(); });
  TreeView->setIconSize(QSize(kIconSize, kIconSize));
  // A long path loses its middle, not the file name and line at its end.
  TreeView->setItemDelegateForColumn(2, new TPathCellDelegate(TreeView));
  // The state letters beside the icon, and the longest type names, whole.
  QHeaderView& header = *TreeView->header();
  FitColumnTexts(*TreeView, header, 0, {QStringLiteral("TE"), QStringLiteral("TD")}, true);
  FitColumnTexts(*TreeView, header, 1, {QStringLiteral("Exception"), QStringLiteral("Conditional")}, false);
  // Paths are the longest texts here: their column gets the room the others
  // leave, so that a path is cut only where the view is too narrow for it.
  FillRoomLeft(*TreeView, 2);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TreeView);
}

// The view still lays out its rows while the dialog base hides it, and the
// rows' icons live in StateIcons; so the view goes first, while they exist.
TDebugBreakpointsForm::~TDebugBreakpointsForm() { delete TreeView; }

const TBreakpoints& TDebugBreakpointsForm::breakpoints() const { return model_->Rows(); }

void TDebugBreakpointsForm::ShowBreakpoints(const TBreakpoints& bps) {
  // The row with the focus keeps it while the list is shown again.
  const int focused = FocusedRow();
  model_->Reset(bps);
  if (focused >= 0 && focused < static_cast<int>(bps.size()))
    TreeView->setCurrentIndex(model_->index(focused, 0));
}

void TDebugBreakpointsForm::AddNewBreakpoint() {
  QPointer<TDebugBreakpointEditForm> editor = new TDebugBreakpointEditForm(this);
  const bool ok = editor->exec() == QDialog::Accepted;
  // Closing the owner while the dialog runs takes the dialog with it.
  if (!editor) return;
  const TBreakpoint bp = editor->breakpoint;
  delete editor;
  if (ok && FOnBreakpointAdd) FOnBreakpointAdd(*this, bp);
}

void TDebugBreakpointsForm::EditFocusedBreakpoint() {
  const int row = FocusedRow();
  if (row < 0) return;
  QPointer<TDebugBreakpointEditForm> editor = new TDebugBreakpointEditForm(this);
  editor->SetBreakpoint(model_->Row(row));
  const bool ok = editor->exec() == QDialog::Accepted;
  if (!editor) return;
  const TBreakpoint bp = editor->breakpoint;
  delete editor;
  if (ok && FOnBreakpointEdit) FOnBreakpointEdit(*this, bp);
}

void TDebugBreakpointsForm::RemoveFocusedBreakpoint() {
  const int row = FocusedRow();
  if (row < 0) return;
  const TBreakpoint bp = model_->Row(row);
  if (FOnBreakpointDelete) FOnBreakpointDelete(*this, bp);
}

void TDebugBreakpointsForm::RemoveAllBreakpoints() {
  // Each removal shows the list anew; the removals go by the list as it was.
  const TBreakpoints all = breakpoints();
  for (const TBreakpoint& bp : all)
    if (FOnBreakpointDelete) FOnBreakpointDelete(*this, bp);
}

void TDebugBreakpointsForm::UpdateMenu() {
  const bool focused = FocusedRow() >= 0;
  EditAction->setEnabled(focused);
  RemoveAction->setEnabled(focused);
  AddAction->setEnabled(true);
  RemoveAllAction->setEnabled(true);
}

int TDebugBreakpointsForm::FocusedRow() const {
  const QModelIndex focused = TreeView->currentIndex();
  return focused.isValid() ? focused.row() : -1;
}

QString TDebugBreakpointsForm::CellText(const TBreakpoint& bp, int Column) {
  switch (Column) {
    case 0:
      return QString::fromLatin1(bp.temporary ? "T" : "") + QString::fromLatin1(bp.enabled ? "E" : "D");
    case 1:
      return bp.log_message.empty() ? QString::fromLatin1(TypeText(bp.breakpointtype)) : QStringLiteral("Log message");
    case 2:
      return QString::fromStdString(DataText(bp));
    case 3:
      return QString::number(bp.hit_count);
    default:
      return {};
  }
}

// A conditional breakpoint's cell shows its condition; where it stops is
// told beside it.
QVariant TDebugBreakpointsForm::CellToolTip(const TBreakpoint& bp, int Column) {
  if (Column == 0 && bp.resolved == TBreakpointResolved::Resolved)
    return QStringLiteral("Resolved: the engine found code for this breakpoint; its marker stands on the line the engine "
                          "stops at.");
  if (Column == 0 && bp.resolved == TBreakpointResolved::Unresolved)
    return QStringLiteral("Unresolved: the engine found no code for this breakpoint yet (not loaded, or no code on the line): it "
                          "may never stop here.");
  if (Column != 2 || bp.breakpointtype != TBreakpointType::btConditional || bp.filename.empty()) return {};
  return QStringLiteral("%1:%2 if %3")
      .arg(QString::fromStdString(bp.filename))
      .arg(bp.lineno)
      .arg(QString::fromStdString(bp.expression));
}

int TDebugBreakpointsForm::CellImageIndex(const TBreakpoint& bp, int Column) {
  if (Column != 0) return -1;
  // A ring: the engine found no code where it is.
  if (bp.enabled && bp.resolved == TBreakpointResolved::Unresolved) return 4;
  return (bp.temporary ? 2 : 0) + (bp.enabled ? 0 : 1);
}
