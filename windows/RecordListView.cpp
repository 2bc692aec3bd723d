#include "windows/RecordListView.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

#include "windows/CellTexts.h"

QTreeView* NewRecordListView(QWidget* parent, QAbstractItemModel* model, const std::vector<int>& widths,
                             QMenu* menu, std::function<void()> onPopup) {
  auto* view = new QTreeView(parent);
  view->setObjectName(QStringLiteral("tree"));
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
  QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                   [view, menu, onPopup = std::move(onPopup)](const QPoint& pos) {
                     onPopup();
                     menu->popup(view->viewport()->mapToGlobal(pos));
                   });
  return view;
}
