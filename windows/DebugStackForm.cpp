/*
 * Shows a list of stack frames as a five-column table and reports the user's choice of a frame
 * through two callbacks. SetStack fills the model, which asks VirtualStringTree1GetText for each
 * cell's text. A double-click or the menu action reads the chosen row back from that model and
 * passes its fields on.
 */
#include "windows/DebugStackForm.h"

#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include "windows/RecordListView.h"

TDebugStackForm1::TDebugStackForm1(TNppForm* AOwner) : TNppDockingForm(AOwner) {
  setWindowTitle(QStringLiteral("Stack"));

  // The captions' order must match the cases in VirtualStringTree1GetText: column 2 is captioned
  // "Line" and gets lineno.
  model_ = new TRecordListModel<TStackItem>(
      {QStringLiteral("Level"), QStringLiteral("File"), QStringLiteral("Line"), QStringLiteral("Where"),
       QStringLiteral("Type")},
      [](const TStackItem& item, int column, int role) -> QVariant {
        // Other roles get an invalid QVariant, so the view keeps its default font, colours and
        // alignment.
        if (role != Qt::DisplayRole) return {};
        return VirtualStringTree1GetText(item, column);
      },
      this);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  GetContext1 = PopupMenu1->addAction(QStringLiteral("GetContext"));
  GetContext1->setObjectName(QStringLiteral("GetContext1"));
  connect(GetContext1, &QAction::triggered, this, [this] { GetContext1Click(); });

  VirtualStringTree1 = NewRecordListView(this, model_, {40, 250, 40}, PopupMenu1, [this] { PopupMenu1Popup(); });
  connect(VirtualStringTree1, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { VirtualStringTree1DblClick(index); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(VirtualStringTree1);
}

TDebugStackForm1::~TDebugStackForm1() = default;

void TDebugStackForm1::SetStack(const TStackList& Stack) { model_->Reset(Stack); }

void TDebugStackForm1::ClearStack() { model_->Reset({}); }

// Static, so the model's lambda can call it without capturing the form; an unknown column gives an
// empty text.
QString TDebugStackForm1::VirtualStringTree1GetText(const TStackItem& item, int Column) {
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
void TDebugStackForm1::VirtualStringTree1DblClick(const QModelIndex& index) {
  // Calling an empty std::function would throw, so without a callback the double-click does
  // nothing.
  if (!index.isValid() || !FOnStackSelect) return;
  // A copy: the callback may replace the rows.
  const TStackItem item = model_->Row(index.row());
  FOnStackSelect(*this, item.filename, item.lineno, item.level);
}

// Reports the frame's own level, not its row number, so the result does not depend on the row's
// position.
void TDebugStackForm1::GetContext1Click() {
  const QModelIndex focused = VirtualStringTree1->currentIndex();
  if (!focused.isValid() || !FOnGetContext) return;
  FOnGetContext(*this, model_->Row(focused.row()).level);
}

void TDebugStackForm1::PopupMenu1Popup() {
  GetContext1->setEnabled(VirtualStringTree1->currentIndex().isValid());
}
