/*
 * Builds a read-only QTreeView that looks like a flat table and can let one column take up the
 * spare width. NewRecordListView sets up the view, its column widths and its menu. FillRoomLeft
 * adds an event filter on the viewport that refits the column when the viewport is resized. The
 * filter takes the width and header state it finds as its starting point, so the columns must have
 * their widths before FillRoomLeft is called.
 */
#include "windows/RecordListView.h"

#include <QHeaderView>
#include <QEvent>
#include <QMenu>
#include <QTreeView>

#include "windows/CellTexts.h"

namespace {

class TRoomLeftFiller : public QObject {
 public:
  TRoomLeftFiller(QTreeView& view, int column)
      : QObject(&view), view_(view), column_(column), least_(view.header()->sectionSize(column)),
        asSet_(view.header()->saveState()) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == view_.viewport()) Fill();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Fill() {
    QHeaderView& header = *view_.header();
    // Any change since the last fill is someone's choice: it stays.
    if (asSet_.isEmpty() || header.saveState() != asSet_) {
      // Filling ends for good here: an empty state takes this branch on every later resize, even
      // if the old widths come back.
      asSet_.clear();
      return;
    }
    // With a viewport of 500 and columns of 100, 150 and 50, the first gets 500 - (300 - 100) =
    // 300.
    const int room = view_.viewport()->width() - (header.length() - header.sectionSize(column_));
    header.resizeSection(column_, std::max(least_, room));
    asSet_ = header.saveState();
  }

  QTreeView& view_;
  const int column_;
  const int least_;
  // The header's state as last set here; empty once that is over.
  QByteArray asSet_;
};

}  // namespace

QTreeView* NewRecordListView(QWidget* parent, QAbstractItemModel* model, const std::vector<int>& widths,
                             QMenu* menu, std::function<void()> onPopup) {
  auto* view = new QTreeView(parent);
  view->setObjectName(QStringLiteral("tree"));
  // The header has no sections before it has a model, so this must precede the resizeSection
  // calls.
  view->setModel(model);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setExpandsOnDoubleClick(false);
  view->setUniformRowHeights(true);
  view->setSortingEnabled(false);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setAllColumnsShowFocus(true);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setItemDelegate(new TCellTextDelegate(view));
  QHeaderView* header = view->header();
  header->setSectionsMovable(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  // The style's minimum would widen the narrow icon column.
  header->setMinimumSectionSize(10);
  for (size_t i = 0; i < widths.size(); ++i) header->resizeSection(static_cast<int>(i), widths[i]);
  // A caption wider than its column's width would be cut.
  FitHeaderCaptions(*header);

  view->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is the context object, so the connection also ends when the menu is destroyed.
  // onPopup must hold a function: calling an empty one throws.
  QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                   [view, menu, onPopup = std::move(onPopup)](const QPoint& pos) {
                     onPopup();
                     menu->popup(view->viewport()->mapToGlobal(pos));
                   });
  return view;
}

void FillRoomLeft(QTreeView& view, int column) {
  // The filler is a child of the view and is deleted with it.
  view.viewport()->installEventFilter(new TRoomLeftFiller(view, column));
}
