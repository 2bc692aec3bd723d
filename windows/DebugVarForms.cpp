#include "windows/DebugVarForms.h"

#include <algorithm>

#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "protocol/DbgpConnection.h"
#include "windows/CellTexts.h"
#include "windows/DebugInspectorForm.h"
#include "windows/FacetIcons.h"

namespace {

QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

const char* const kColumnCaptions[] = {"Name", "Value", "Type"};
constexpr int kColumnWidths[] = {100, 150, 40};
constexpr int kColumnCount = 3;

// The style draws a selected row's text in the selection colour, which would
// hide the red of a changed value on the row the user has clicked. A "more"
// row drawn is a row the user has come to: the view draws only the rows in
// sight.
class TChangedTextDelegate : public TCellTextDelegate {
 public:
  TChangedTextDelegate(QObject* parent, std::function<void(TVarNode&)> moreRowInView)
      : TCellTextDelegate(parent), FMoreRowInView(std::move(moreRowInView)) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* node = static_cast<TVarNode*>(index.internalPointer());
    if (index.column() == 0 && node != nullptr && node->more && node->lazy && !node->fetching)
      FMoreRowInView(*node);
    TCellTextDelegate::paint(painter, option, index);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    TCellTextDelegate::initStyleOption(option, index);
    const QVariant colour = index.data(Qt::ForegroundRole);
    if (colour.canConvert<QBrush>()) option->palette.setBrush(QPalette::HighlightedText, colour.value<QBrush>());
  }

 private:
  std::function<void(TVarNode&)> FMoreRowInView;
};

}  // namespace

// --- model ---

TDebugVarModel::TDebugVarModel(QObject* parent) : QAbstractItemModel(parent) {}

TVarNode* TDebugVarModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TVarNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TDebugVarModel::IndexOf(const TVarNode& node, int column) const {
  if (&node == &FTree.Root()) return {};
  return createIndex(node.row, column, const_cast<TVarNode*>(&node));
}

QModelIndex TDebugVarModel::index(int row, int column, const QModelIndex& parent) const {
  const TVarNode* p = parent.isValid() ? NodeOf(parent) : &FTree.Root();
  if (row < 0 || column < 0 || column >= kColumnCount || static_cast<size_t>(row) >= p->children.size())
    return {};
  return createIndex(row, column, p->children[row]);
}

QModelIndex TDebugVarModel::parent(const QModelIndex& child) const {
  const TVarNode* n = NodeOf(child);
  if (n == nullptr || n->parent == &FTree.Root()) return {};
  return createIndex(n->parent->row, 0, n->parent);
}

int TDebugVarModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  const TVarNode* p = parent.isValid() ? NodeOf(parent) : &FTree.Root();
  return static_cast<int>(p->children.size());
}

int TDebugVarModel::columnCount(const QModelIndex&) const { return kColumnCount; }

QVariant TDebugVarModel::data(const QModelIndex& index, int role) const {
  const TVarNode* n = NodeOf(index);
  if (n == nullptr) return {};
  switch (role) {
    case Qt::EditRole:
      return Text(n->item.data);
    case Qt::DisplayRole:
      // A node whose children, page or new value are on their way says so.
      if (n->fetching && index.column() == (n->more ? 0 : 1)) return QStringLiteral("Getting...");
      // An array shows how many elements it has, also where only some came.
      if (index.column() == 1 && n->item.deeper_cut) {
        const QString value = Text(TVarTree::CellText(*n, FTree.IsTopLevel(*n), 1));
        return (value.isEmpty() ? QString() : value + QStringLiteral(" ")) + QStringLiteral("(") +
               QString::fromLatin1(kDeeperLevelsNote) + QStringLiteral(")");
      }
      if (index.column() == 2 && n->item.datatype == "array" && !n->item.numchildren.empty())
        return QStringLiteral("array (%1)").arg(Text(n->item.numchildren));
      return Text(TVarTree::CellText(*n, FTree.IsTopLevel(*n), index.column()));
    case Qt::DecorationRole:
      if (index.column() == 0 && !n->more) return FacetIcon(n->item.facets);
      return {};
    case Qt::ForegroundRole:
      if (FStale) return QBrush(Qt::gray);
      if (n->changed) return QBrush(Qt::red);
      return {};
    case Qt::ToolTipRole:
      if (n->more) return QStringLiteral("Open or double-click to load the next page from the engine");
      // The name with what the picture beside it stands for.
      if (index.column() == 0 && n->item.facets != TFacets())
        return Text(TVarTree::CellText(*n, FTree.IsTopLevel(*n), 0)) + QStringLiteral(" \u2014 ") +
               QString::fromStdString(PropertyFacetText(n->item.facets));
      if (n->item.truncated && index.column() == 1)
        return QStringLiteral("Cut by the engine: %1 bytes in all; the inspector and Copy fetch the whole value")
            .arg(Text(n->item.size));
      return {};
    default:
      return {};
  }
}

QVariant TDebugVarModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
    return {};
  return QString::fromLatin1(kColumnCaptions[section]);
}

bool TDebugVarModel::hasChildren(const QModelIndex& parent) const {
  if (parent.column() > 0) return false;
  const TVarNode* p = parent.isValid() ? NodeOf(parent) : &FTree.Root();
  return !p->children.empty() || p->lazy;
}

Qt::ItemFlags TDebugVarModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractItemModel::flags(index);
  const TVarNode* n = NodeOf(index);
  // A function's returned value is the engine's to keep: no variable to set.
  if (n != nullptr && index.column() == 1 && !n->more && !n->item.fullname.empty() && !n->item.facets.return_value &&
      n->item.datatype != "array" && n->item.datatype != "object")
    f |= Qt::ItemIsEditable;
  return f;
}

bool TDebugVarModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TVarNode* n = NodeOf(index);
  if (role != Qt::EditRole || n == nullptr || !(flags(index) & Qt::ItemIsEditable)) return false;
  const std::string text = value.toString().toStdString();
  // An unchanged text is no new value.
  if (text == std::string(n->item.data)) return false;
  // The engine answers from the event loop: the editor must be closed first.
  const uint64_t generation = FGeneration;
  QMetaObject::invokeMethod(
      this,
      [this, n, text, generation] {
        if (generation == FGeneration && FOnSetValue) FOnSetValue(*n, text);
      },
      Qt::QueuedConnection);
  return false;
}

void TDebugVarModel::NodeChanged(TVarNode& node) { emit dataChanged(IndexOf(node, 0), IndexOf(node, kColumnCount - 1)); }

bool TDebugVarModel::canFetchMore(const QModelIndex& parent) const {
  const TVarNode* n = NodeOf(parent);
  return n != nullptr && n->lazy && !n->fetching;
}

void TDebugVarModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  TVarNode* n = NodeOf(parent);
  n->fetching = true;
  // The load waits for the engine with the event loop running, where a
  // refresh may reset this model. The view asks from inside its own layout
  // and event handlers, which must not see a reset under them, so the load
  // runs from the event loop instead.
  const uint64_t generation = FGeneration;
  QMetaObject::invokeMethod(
      this,
      [this, n, generation] {
        if (generation != FGeneration) return;  // the node went with a refresh
        // A copy: the handler may destroy this model while it waits.
        const auto handler = FOnInitChildren;
        if (handler) {
          handler(*n);
        } else {
          std::vector<TVarNode*> expand;
          AddLoadedChildren(*n, {}, expand);
        }
      },
      Qt::QueuedConnection);
}

bool TDebugVarModel::AddLoadedChildren(TVarNode& node, const TPropertyItems& children,
                                       std::vector<TVarNode*>& expand) {
  node.fetching = false;
  node.lazy = false;
  const QModelIndex index = IndexOf(node);
  if (children.empty()) {
    // Column 0 carries the expand mark, which the view takes from here.
    emit dataChanged(index, IndexOf(node, kColumnCount - 1));
    return false;
  }
  // A page goes where the "more" row was; a new one follows it if the
  // engine has still more.
  if (!node.children.empty() && node.children.back()->more) {
    const int row = static_cast<int>(node.children.size()) - 1;
    beginRemoveRows(index, row, row);
    TVarTree::RemoveMoreRow(node);
    endRemoveRows();
  }
  const int first = static_cast<int>(node.children.size());
  const int more = TVarTree::HasMoreAfter(node, children.size()) ? 1 : 0;
  beginInsertRows(index, first, first + static_cast<int>(children.size()) - 1 + more);
  // The rest of the tree is in this order already.
  const TVarTree::TSortOrder order = TreeOrder();
  const bool changed = FTree.AddVars(node, children, expand, &order);
  if (first == 0) FTree.SortChildren(node, order.column, order.descending);
  endInsertRows();
  // A further page joins the rows loaded before in the column's order; in
  // the engine's order it follows them as appended.
  if (first > 0 && order.column != TVarTree::kEngineOrder)
    Reorder([&](TVarTree& t) { t.SortChildren(node, order.column, order.descending); });
  return changed;
}

void TDebugVarModel::Rebuild(const std::function<void(TVarTree&)>& work) {
  beginResetModel();
  ++FGeneration;
  work(FTree);
  endResetModel();
}

void TDebugVarModel::sort(int column, Qt::SortOrder order) {
  FSortColumn = column;
  FSortOrder = order;
  Reorder([&](TVarTree& t) { t.Sort(t.Root(), column, order == Qt::DescendingOrder); });
}

void TDebugVarModel::Reorder(const std::function<void(TVarTree&)>& work) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  work(FTree);
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& i : before) after.push_back(IndexOf(*NodeOf(i), i.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- window ---

TDebugVarForm::TDebugVarForm(TNppForm* AOwner, IDebugFormOwner& Owner) : TNppDockingForm(AOwner), FOwner(Owner) {
  setWindowTitle(QStringLiteral("Attributes"));
  FModel = new TDebugVarModel(this);
  FModel->OnInitChildren([this](TVarNode& node) { LoadLazyChildren(node); });
  FModel->OnSetValue([this](TVarNode& node, const std::string& value) { SendNewValue(node, value); });

  TreeView = new QTreeView(this);
  TreeView->setObjectName(QStringLiteral("tree"));
  TreeView->setModel(FModel);
  TreeView->setItemDelegate(new TChangedTextDelegate(TreeView, [this](TVarNode& row) { MoreRowInView(row); }));
  TreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
  TreeView->setAllColumnsShowFocus(true);
  // One line per row; the view then need not measure every row of a large
  // list.
  TreeView->setUniformRowHeights(true);
  TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* header = TreeView->header();
  header->setSectionsClickable(true);
  header->setSectionsMovable(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  // The last column takes what the window has left.
  header->setStretchLastSection(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(FModel->SortColumn(), FModel->SortOrder());
  for (int c = 0; c < kColumnCount; ++c) header->resizeSection(c, kColumnWidths[c]);
  // Captions with their sort mark, the common type names, and a top row's
  // name with the picture of its visibility or kind before it, whole: the
  // returned value's row is the longest name the window itself gives.
  FitHeaderCaptions(*header);
  FitColumnTexts(*TreeView, *header, 0, {Text(kReturnValueName)}, true);
  FitColumnTexts(*TreeView, *header, 2, {QStringLiteral("string"), QStringLiteral("object")}, false);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("menu"));
  CopyAction = PopupMenu->addAction(QStringLiteral("Copy"));
  CopyAction->setObjectName(QStringLiteral("copy"));
  SetValueAction = PopupMenu->addAction(QStringLiteral("Set value"));
  SetValueAction->setObjectName(QStringLiteral("setValue"));
  SetValueAction->setShortcut(Qt::Key_F2);
  SetValueAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // In the tree too, so that F2 works without the menu.
  TreeView->addAction(SetValueAction);
  // Double-click evaluates or inspects; editing starts only from here.
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TreeView);

  connect(header, &QHeaderView::sectionClicked, this, &TDebugVarForm::SortByColumn);
  // Scrolled by the user, the view stays where the user put it.
  connect(TreeView->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { FScrollWanted = -1; });
  connect(TreeView, &QTreeView::doubleClicked, this, [this] { OpenFocusedNode(); });
  connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateMenu();
    PopupMenu->popup(TreeView->viewport()->mapToGlobal(pos));
  });
  connect(CopyAction, &QAction::triggered, this, &TDebugVarForm::CopyFocusedValue);
  connect(SetValueAction, &QAction::triggered, this, &TDebugVarForm::EditFocusedValue);
}

TDebugVarForm::~TDebugVarForm() = default;

void TDebugVarForm::SetVars(const TPropertyItems& list) {
  TVarTree& tree = FModel->Tree();
  tree.SaveCompareData([this](const TVarNode& n) {
    // Only a node that has or may get children can be open; asking the view
    // about the others would cost a look-up per leaf.
    return (n.lazy || !n.children.empty()) && TreeView->isExpanded(FModel->IndexOf(n));
  });
  FPages.Remember([this](const TVarNode& n) { return TreeView->isExpanded(FModel->IndexOf(n)); });
  // Answers for the nodes about to go are no longer wanted.
  DropPendingAnswers();
  FRestoreQueue.clear();
  FShownAt = ShownAt();
  QScrollBar* vbar = TreeView->verticalScrollBar();
  QScrollBar* hbar = TreeView->horizontalScrollBar();
  const int top = vbar->value();
  const int left = hbar->value();

  std::vector<TVarNode*> expand;
  TreeView->setUpdatesEnabled(false);
  FModel->Rebuild([&](TVarTree& t) {
    t.Clear();
    const TVarTree::TSortOrder order = FModel->TreeOrder();
    t.AddVars(t.Root(), list, expand, &order);
    t.SortChildren(t.Root(), order.column, order.descending);
  });
  ExpandNodes(expand);
  SpanMoreRows();
  // Nodes loaded later (lazily) are queued when their first page comes.
  for (TVarNode* n : expand)
    if (!n->lazy && FPages.Wanted(*n)) FRestoreQueue.push_back(n);
  if (!FRestoreQueue.empty()) SchedulePageRestore();
  TreeView->setUpdatesEnabled(true);
  // The scroll bars learn the new extent only from a layout; without one
  // the old offset would be cut to the empty tree's.
  TreeView->doItemsLayout();
  vbar->setValue(top);
  hbar->setValue(left);
  // Rows below the first pages come as the view reaches them; it goes on
  // down to where it was as they do.
  FScrollWanted = vbar->value() < top ? top : -1;
}

void TDebugVarForm::ClearVars() {
  DropPendingAnswers();
  FShownAt = {};
  FPages.Clear();
  FRestoreQueue.clear();
  FModel->Rebuild([](TVarTree& t) { t.Clear(); });
}

void TDebugVarForm::SpanMoreRows() {
  for (const TVarNode* n : FModel->Tree().TakeNewMoreRows())
    TreeView->setFirstColumnSpanned(n->row, FModel->IndexOf(*n->parent), true);
}

void TDebugVarForm::ExpandNodes(const std::vector<TVarNode*>& nodes) {
  for (const TVarNode* n : nodes) TreeView->setExpanded(FModel->IndexOf(*n), true);
}

TVarNode* TDebugVarForm::FocusedNode() const { return FModel->NodeOf(TreeView->currentIndex()); }

void TDebugVarForm::SortByColumn(int column) {
  const TVarTree::TSortOrder next = TVarTree::OrderAfterHeaderClick(FModel->TreeOrder(), column);
  const Qt::SortOrder order = next.descending ? Qt::DescendingOrder : Qt::AscendingOrder;
  // The header flips its own mark on a click by a rule of its own; this
  // one holds, and the engine's order shows no mark.
  TreeView->header()->setSortIndicator(next.column, order);
  FModel->sort(next.column, order);
}

TDbgpConnection* TDebugVarForm::StoppedConnection() const {
  TDbgpConnection* connection = FOwner.ActiveConnection();
  return connection != nullptr && connection->state == TDbgpState::dsBreak ? connection : nullptr;
}

bool TDebugVarForm::Request(TReplyScope& scope, const TPropertyRequest& request, TPropertyAnswer answered) {
  TDbgpConnection* connection = StoppedConnection();
  if (connection == nullptr || request.fullname.empty()) return false;
  connection->GetProperty(request, scope.Guard([answered](const std::string& error, TPropertyItems& list) {
    answered(error.empty() && !list.empty() && list[0].datatype != "Error" ? &list[0] : nullptr);
  }));
  return true;
}

TPropertyRequest TDebugVarForm::RequestFor(const TVarNode& node) const {
  TPropertyRequest request;
  request.fullname = std::string(node.item.fullname);
  request.context = FContext;
  request.depth = FDepth;
  return request;
}

void TDebugVarForm::DropPendingAnswers() {
  FReplies.DropPending();
  FPaging.clear();
  FShownBelow.clear();
  FRestorePosted = false;
  FScrollWanted = -1;
}

TDebugVarForm::TShownAt TDebugVarForm::ShownAt() const {
  TDbgpConnection* connection = StoppedConnection();
  return connection != nullptr ? TShownAt{connection, connection->breaks} : TShownAt{};
}

bool TDebugVarForm::NodesOfThisBreak() const {
  return FShownAt.connection != nullptr && ShownAt() == FShownAt;
}

int TDebugVarForm::ShownBelow(const TVarNode& node) const {
  const auto it = FShownBelow.find(&node);
  return std::max(FOwner.ChildrenShown(), it != FShownBelow.end() ? it->second : 0);
}

void TDebugVarForm::MoreRowInView(TVarNode& row) {
  TVarNode* target = row.parent;
  if (target == nullptr || target->item.fullname.empty() || FPaging.count(target) != 0 ||
      TVarTree::LoadedChildren(*target) >= ShownBelow(*target) || TVarTree::NextPage(*target) < 0 ||
      !NodesOfThisBreak())
    return;
  // Drawn now; the model changes from the event loop, after the painting.
  row.fetching = true;
  TVarNode* r = &row;
  QMetaObject::invokeMethod(this, FReplies.Guard([this, r] { LoadMoreRow(*r, false); }), Qt::QueuedConnection);
}

void TDebugVarForm::LoadLazyChildren(TVarNode& node) {
  if (node.more) {
    LoadMoreRow(node, true);
    return;
  }
  // The node shows that it waits (fetching) until its children come.
  FModel->NodeChanged(node);
  TVarNode* n = &node;
  const bool sent = NodesOfThisBreak() && Request(FReplies, RequestFor(node), [this, n](const TPropertyItem* answer) {
    static const TPropertyItems none;
    const bool loaded = answer != nullptr && answer->children != nullptr;
    if (loaded) FModel->Tree().SetPaging(*n, *answer);
    std::vector<TVarNode*> expand;
    FModel->AddLoadedChildren(*n, loaded ? *answer->children : none, expand);
    ExpandNodes(expand);
    SpanMoreRows();
    FollowWantedScroll();
    if (loaded && FPages.Wanted(*n)) {
      FRestoreQueue.push_back(n);
      SchedulePageRestore();
    }
  });
  if (!sent) NothingMore(node);
}

void TDebugVarForm::LoadMoreRow(TVarNode& row, bool opened) {
  // A page loaded meanwhile has taken the row's place.
  if (row.parent == nullptr) return;
  TVarNode& target = *row.parent;
  FModel->NodeChanged(row);
  // The page on its way (restored after a refresh) takes the row's place.
  if (FPaging.count(&target) != 0) return;
  // Opened by the user, the row shows as many children again as a list
  // shows at first, page by page as they come into view.
  if (opened) FShownBelow[&target] = TVarTree::LoadedChildren(target) + FOwner.ChildrenShown();
  TVarNode* r = &row;
  const int page = TVarTree::NextPage(target);
  if (page >= 0 && NodesOfThisBreak() && LoadPage(target, page, false, [this, r](bool loaded) {
        if (!loaded) NothingMore(*r);
      }))
    return;
  NothingMore(row);
}

void TDebugVarForm::NothingMore(TVarNode& row) {
  // Nothing came: the row stays, with nothing more to open.
  std::vector<TVarNode*> expand;
  FModel->AddLoadedChildren(row, {}, expand);
}

bool TDebugVarForm::LoadPage(TVarNode& node, int page, bool markAbove, std::function<void(bool)> done) {
  // One page of a node at a time: the next one is known from the last.
  if (FPaging.count(&node) != 0) return false;
  TPropertyRequest request = RequestFor(node);
  request.page = page;
  TVarNode* n = &node;
  const bool sent = Request(FReplies, request, [this, n, markAbove, done](const TPropertyItem* answer) {
    FPaging.erase(n);
    const bool loaded = answer != nullptr && answer->children != nullptr && !answer->children->empty();
    if (loaded) AddPage(*n, *answer, markAbove);
    done(loaded);
  });
  if (sent) FPaging.insert(&node);
  return sent;
}

void TDebugVarForm::AddPage(TVarNode& node, const TPropertyItem& answer, bool markAbove) {
  TVarTree& tree = FModel->Tree();
  tree.SetPaging(node, answer);
  std::vector<TVarNode*> expand;
  if (FModel->AddLoadedChildren(node, *answer.children, expand) && markAbove) {
    for (TVarNode* n = &node; n != nullptr && n != &tree.Root(); n = n->parent) {
      n->changed = true;
      FModel->NodeChanged(*n);
    }
  }
  FPages.Paged(node);
  ExpandNodes(expand);
  SpanMoreRows();
  FollowWantedScroll();
}

void TDebugVarForm::FollowWantedScroll() {
  if (FScrollWanted < 0) return;
  QScrollBar* vbar = TreeView->verticalScrollBar();
  TreeView->doItemsLayout();
  vbar->setValue(FScrollWanted);
  if (vbar->value() >= FScrollWanted) FScrollWanted = -1;
}

void TDebugVarForm::SchedulePageRestore() {
  if (FRestorePosted) return;
  FRestorePosted = true;
  // From the event loop: a refresh comes inside the engine's packet
  // handling, and the view lays out its new rows first. A refresh before
  // then drops it with the nodes it was for.
  QMetaObject::invokeMethod(this, FReplies.Guard([this] {
                              FRestorePosted = false;
                              RestoreNextPage();
                            }),
                            Qt::QueuedConnection);
}

void TDebugVarForm::RestoreNextPage() {
  if (StoppedConnection() == nullptr) {
    FRestoreQueue.clear();
    return;
  }
  // One page at a time, each asked for once the one before it has come.
  while (!FRestoreQueue.empty()) {
    TVarNode& node = *FRestoreQueue.front();
    const int page = FPages.NextWantedPage(node);
    if (page >= 0 && LoadPage(node, page, true, [this](bool loaded) {
          if (!loaded && !FRestoreQueue.empty()) FRestoreQueue.pop_front();
          RestoreNextPage();
        }))
      return;
    FRestoreQueue.pop_front();
  }
}

void TDebugVarForm::WithWholeValue(const TVarNode& node, std::function<void(const std::string&)> use) {
  std::string shown(node.item.data);
  if (!node.item.truncated) {
    use(shown);
    return;
  }
  // Without the mark of the cut, which is no part of the value.
  if (shown.ends_with(kCutMark)) shown.resize(shown.size() - kCutMark.size());
  TPropertyRequest request = RequestFor(node);
  request.whole = true;
  // Kept past a refresh: the value is asked for by its name, not its node.
  // Without an engine to ask, the part that came is better than nothing.
  if (!Request(FWholeValueReplies, request, [shown, use](const TPropertyItem* answer) {
        use(answer != nullptr ? std::string(answer->data) : shown);
      }))
    use(shown);
}

void TDebugVarForm::OpenFocusedNode() {
  TVarNode* n = FocusedNode();
  if (n == nullptr) return;
  if (n->more) {
    if (FModel->canFetchMore(FModel->IndexOf(*n))) FModel->fetchMore(FModel->IndexOf(*n));
    return;
  }
  const std::string_view type = n->item.datatype;
  if (type == "array" || type == "object") {
    if (TDbgpConnection* connection = FOwner.ActiveConnection()) connection->SendEval(std::string(n->item.fullname));
  } else if (type == "string") {
    auto* inspector = new TDebugInspectorForm(this);
    // An owned window has no host to show it through; the toolkit does.
    inspector->Show();
    if (!inspector->isVisible()) inspector->show();
    inspector->SetData(QStringLiteral("Getting..."));
    // The user may close the inspector before the value comes.
    QPointer<TDebugInspectorForm> shown(inspector);
    WithWholeValue(*n, [shown](const std::string& value) {
      if (shown) shown->SetData(QString::fromStdString(value));
    });
  }
}

void TDebugVarForm::CopyFocusedValue() {
  const TVarNode* n = FocusedNode();
  if (n == nullptr || n->item.data.empty() || n->more) return;
  WithWholeValue(*n, [](const std::string& value) { QGuiApplication::clipboard()->setText(QString::fromStdString(value)); });
}

void TDebugVarForm::UpdateMenu() {
  const TVarNode* n = FocusedNode();
  CopyAction->setEnabled(n != nullptr);
  SetValueAction->setEnabled(n != nullptr && (FModel->flags(FModel->IndexOf(*n, 1)) & Qt::ItemIsEditable));
}

void TDebugVarForm::EditFocusedValue() {
  const TVarNode* n = FocusedNode();
  if (n == nullptr) return;
  const QModelIndex value = FModel->IndexOf(*n, 1);
  if (!(FModel->flags(value) & Qt::ItemIsEditable)) return;
  TreeView->setCurrentIndex(value);
  TreeView->edit(value);
}

void TDebugVarForm::SendNewValue(TVarNode& node, const std::string& value) {
  TDbgpConnection* connection = StoppedConnection();
  const std::string fullname(node.item.fullname);
  if (connection == nullptr) {
    ShowSetFailure(fullname, "The engine is not stopped at a break; set the value when it is.");
    return;
  }
  // The row shows that it waits until the engine's answer comes.
  node.fetching = true;
  FModel->NodeChanged(node);
  TVarNode* n = &node;
  connection->SetProperty(RequestFor(node), value,
                          FReplies.Guard([this, n, fullname](const std::string& error, TPropertyItems& list) {
                            n->fetching = false;
                            if (error.empty() && !list.empty()) FModel->Tree().SetValue(*n, list[0]);
                            FModel->NodeChanged(*n);
                            if (!error.empty()) ShowSetFailure(fullname, error);
                          }));
}

void TDebugVarForm::ShowSetFailure(const std::string& fullname, const std::string& error) {
  // The engine's answer is handled inside a read: a box that waited in a
  // loop of its own there would handle the engine's next packets inside it.
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Set value"),
                              QString::fromStdString("Setting " + fullname + " failed: " + error), QMessageBox::Ok,
                              this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
}
