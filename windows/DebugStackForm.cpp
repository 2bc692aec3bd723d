/*
 * Shows a list of stack frames as table rows and reports what the user picks in it through two
 * callbacks. Frames enter through SetStack into the model, which asks CellText for each displayed
 * cell. A double-click or the menu action reads the frame back from the model by row number and
 * hands its data to the callback, if one is set.
 */
#include "windows/DebugStackForm.h"

#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include "windows/CellTexts.h"
#include "windows/RecordListView.h"

TDebugStackForm::TDebugStackForm(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Stack"));

  model_ = new TRecordListModel<TStackItem>(
      {QStringLiteral("Level"), QStringLiteral("File"), QStringLiteral("Line"), QStringLiteral("Where"),
       QStringLiteral("Type")},
      [](const TStackItem& item, int column, int role) -> QVariant {
        if (role != Qt::DisplayRole) return {};
        return CellText(item, column);
      },
      this);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("menu"));
  GetContextAction = PopupMenu->addAction(QStringLiteral("GetContext"));
  GetContextAction->setObjectName(QStringLiteral("getContext"));
  connect(GetContextAction, &QAction::triggered, this, [this] { RequestFrameContext(); });

  // The model and the menu are passed in here, so both must be built before the view.
  TreeView = NewRecordListView(this, model_, {40, 250, 40}, PopupMenu, [this] { UpdateMenu(); });
  // A long path loses its middle, not the file name at its end.
  TreeView->setItemDelegateForColumn(1, new TPathCellDelegate(TreeView));
  connect(TreeView, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { GoToFrame(index); });

  NoteLabel = new QLabel(this);
  NoteLabel->setObjectName(QStringLiteral("frameNote"));
  NoteLabel->setWordWrap(true);
  NoteLabel->setTextFormat(Qt::PlainText);
  NoteLabel->setContentsMargins(4, 2, 4, 2);
  NoteLabel->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(NoteLabel);
  layout->addWidget(TreeView);
}

TDebugStackForm::~TDebugStackForm() = default;

// Replaces the rows but leaves the note as it stands; ClearStack empties both.
void TDebugStackForm::SetStack(const TStackList& Stack) { model_->Reset(Stack); }

void TDebugStackForm::ClearStack() {
  model_->Reset({});
  ShowNote({});
}

void TDebugStackForm::ShowNote(const QString& note) {
  NoteLabel->setText(note);
  NoteLabel->setVisible(!note.isEmpty());
}

// The case numbers follow the order of the captions given to the model in the constructor, so a
// column added or moved there must change here too.
QString TDebugStackForm::CellText(const TStackItem& item, int Column) {
  switch (Column) {
    case 0:
      return QString::number(item.level);
    case 1:
      return QString::fromStdString(item.filename);
    case 2:
      return QString::number(item.lineno);
    case 3:
      return QString::fromStdString(item.where);
    case 4:
      return QString::fromStdString(item.stacktype);
    default:
      return {};
  }
}

// The first click of a double-click has made the row under the pointer the
// focused one, so the row double-clicked is the one reported.
void TDebugStackForm::GoToFrame(const QModelIndex& index) {
  // Calling an empty std::function throws, so an unset callback ends the double-click here.
  if (!index.isValid() || !FOnStackSelect) return;
  // A copy: the callback may replace the rows.
  const TStackItem item = model_->Row(index.row());
  FOnStackSelect(*this, item.filename, item.lineno, item.level);
}

// The action carries no index, so the frame comes from the view's current row. What is passed on
// is the frame's own level, not its row number.
void TDebugStackForm::RequestFrameContext() {
  const QModelIndex focused = TreeView->currentIndex();
  if (!focused.isValid() || !FOnGetContext) return;
  FOnGetContext(*this, model_->Row(focused.row()).level);
}

void TDebugStackForm::UpdateMenu() {
  GetContextAction->setEnabled(TreeView->currentIndex().isValid());
}
