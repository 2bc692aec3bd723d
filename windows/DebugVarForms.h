// The variable tree window: properties as an expandable tree whose new and
// changed values are red, which keeps expanded nodes and the scroll position
// across refreshes and fetches children the engine did not send when the
// user opens a node. Base of the context, watch and eval result windows.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <unordered_map>

#include "host/NppDockingForm.h"
#include "protocol/ReplyScope.h"
#include "windows/DebugFormOwner.h"
#include "windows/DebugVarTree.h"
#include "windows/VarPageMemory.h"

class QAction;
class QMenu;
class QTreeView;

// The tree's item model over a TVarTree.
class TDebugVarModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TDebugVarModel(QObject* parent = nullptr);

  TVarTree& Tree() { return FTree; }
  // Changes with every replacement of the whole tree; a node of an older
  // generation no longer exists.
  uint64_t Generation() const { return FGeneration; }

  // Replaces all nodes in one model reset: work(tree) rebuilds them.
  void Rebuild(const std::function<void(TVarTree&)>& work);
  // Hangs the children loaded for a lazy node below it, sorted, and tells
  // the views; with none the node stops offering children.
  // Returns whether any of them is new or changed.
  bool AddLoadedChildren(TVarNode& node, const TPropertyItems& children, std::vector<TVarNode*>& expand);
  using TInitChildrenEvent = std::function<void(TVarNode& node)>;
  // Called, from the event loop, for each lazy node whose children the
  // view asks for.
  const TInitChildrenEvent& OnInitChildren() const { return FOnInitChildren; }
  void OnInitChildren(TInitChildrenEvent cb) { FOnInitChildren = std::move(cb); }

  void SetSortOrder(int column, Qt::SortOrder order) {
    FSortColumn = column;
    FSortOrder = order;
  }
  int SortColumn() const { return FSortColumn; }
  Qt::SortOrder SortOrder() const { return FSortOrder; }
  void SortTree() { sort(FSortColumn, FSortOrder); }
  TVarTree::TSortOrder TreeOrder() const { return {FSortColumn, FSortOrder == Qt::DescendingOrder}; }

  TVarNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TVarNode& node, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  // The value of a scalar with a full name can be edited; the new text goes
  // to OnSetValue, and the row changes only by the engine's answer.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  using TSetValueEvent = std::function<void(TVarNode& node, const std::string& value)>;
  const TSetValueEvent& OnSetValue() const { return FOnSetValue; }
  void OnSetValue(TSetValueEvent cb) { FOnSetValue = std::move(cb); }
  // Values older than the engine's last step are drawn grey, the changed
  // ones too.
  void SetStale(bool stale) { FStale = stale; }
  // Tells the views that node's texts changed.
  void NodeChanged(TVarNode& node);
  void fetchMore(const QModelIndex& parent) override;
  // Sorts the whole tree; TVarTree::kEngineOrder as column gives the
  // engine's order back.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  TVarTree FTree;
  uint64_t FGeneration = 0;
  // The engine's order until the user clicks a header.
  int FSortColumn = TVarTree::kEngineOrder;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  TInitChildrenEvent FOnInitChildren;
  TSetValueEvent FOnSetValue;
  bool FStale = false;
  // Reorders rows by work(tree), keeping the views' open nodes, selection
  // and focus on their nodes.
  void Reorder(const std::function<void(TVarTree&)>& work);
};

class TDebugVarForm : public TNppDockingForm {
  Q_OBJECT

 public:
  TDebugVarForm(TNppForm* AOwner, IDebugFormOwner& Owner);
  ~TDebugVarForm() override;

  // Shows a new list; the caller keeps the list.
  void SetVars(const TPropertyItems& list);
  // Removes all nodes; the compare list stays.
  void ClearVars();
  // Where the shown properties live in the engine, for the requests that
  // load more of them (-1: the engine's default).
  void SetScope(int context, int depth) {
    FContext = context;
    FDepth = depth;
  }
  const std::vector<TNodeCompareData>& cmplist() const { return FModel->Tree().cmplist(); }

  QTreeView* TreeView = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* CopyAction = nullptr;
  QAction* SetValueAction = nullptr;

  void SortByColumn(int column);
  void OpenFocusedNode();
  void CopyFocusedValue();
  // Opens the value of the focused row for editing (menu and F2).
  void EditFocusedValue();
  // Sets the menu items' states for the focused node.
  virtual void UpdateMenu();

 protected:
  TDebugVarModel& Model() { return *FModel; }
  // The node with the focus, or null.
  TVarNode* FocusedNode() const;
  IDebugFormOwner& FOwner;

 private:
  void LoadLazyChildren(TVarNode& node);
  // The "more" row opened by the user or come into view: the next page goes
  // into the node above it.
  void LoadMoreRow(TVarNode& row, bool opened);
  // A "more" row is drawn: its page is asked for while its list shows fewer
  // children than it may (ShownBelow).
  void MoreRowInView(TVarNode& row);
  // How many of node's children the tree shows before its "more" row.
  int ShownBelow(const TVarNode& node) const;
  // Nothing came for row (a lazy node or a "more" row): it stays, with
  // nothing more to open.
  void NothingMore(TVarNode& row);
  // Asks for the engine's page of node's children; done gets whether any
  // came, after they are appended. markAbove paints node and those above
  // it when a child is new or changed, as a refresh does. False when
  // nothing was sent (no engine at a break, or a page of node on its way).
  bool LoadPage(TVarNode& node, int page, bool markAbove, std::function<void(bool)> done);
  void AddPage(TVarNode& node, const TPropertyItem& answer, bool markAbove);
  // Asks again, one after the other, for the pages the open nodes showed
  // before the refresh.
  void SchedulePageRestore();
  void RestoreNextPage();
  TPropertyRequest RequestFor(const TVarNode& node) const;
  TDbgpConnection* StoppedConnection() const;
  // The engine and break the values shown are of: pages are asked for them
  // only at that break, never to complete a list of an earlier one.
  struct TShownAt {
    const TDbgpConnection* connection = nullptr;
    int breaks = 0;
    bool operator==(const TShownAt&) const = default;
  };
  TShownAt ShownAt() const;
  bool NodesOfThisBreak() const;
  // The engine's answer, or null for an error or none.
  using TPropertyAnswer = std::function<void(const TPropertyItem* answer)>;
  // Sends a property request in the break state, its answer dropped with
  // scope's pending ones; false when nothing was sent.
  bool Request(TReplyScope& scope, const TPropertyRequest& request, TPropertyAnswer answered);
  // Refresh and close: the answers for the nodes of now are not wanted.
  void DropPendingAnswers();
  // The node's value for use, fetched whole when the engine cut it.
  void WithWholeValue(const TVarNode& node, std::function<void(const std::string&)> use);
  void ExpandNodes(const std::vector<TVarNode*>& nodes);
  // A "more" row reads across the whole width; its name column alone is
  // too narrow at a deep level.
  void SpanMoreRows();
  // Moves the view on towards FScrollWanted, as far as the rows go now.
  void FollowWantedScroll();
  // Sends the new value (an expression the engine evaluates) and shows the
  // engine's answer, or what failed; the old value stays then.
  void SendNewValue(TVarNode& node, const std::string& value);
  void ShowSetFailure(const std::string& fullname, const std::string& error);

  TDebugVarModel* FModel = nullptr;
  TVarPageMemory FPages;
  // Open nodes of this tree that wait for their earlier pages.
  std::deque<TVarNode*> FRestoreQueue;
  bool FRestorePosted = false;
  // Nodes with a page on its way.
  std::set<const TVarNode*> FPaging;
  TShownAt FShownAt;
  // Nodes whose "more" row the user opened, and how many children each
  // shows now.
  std::unordered_map<const TVarNode*, int> FShownBelow;
  // The scroll position of before the refresh while the rows it needs are
  // still coming; -1 for none.
  int FScrollWanted = -1;
  // The answers for the nodes shown now.
  TReplyScope FReplies;
  // Whole values for the inspector and Copy, which outlive a refresh.
  TReplyScope FWholeValueReplies;
  int FContext = -1;
  int FDepth = -1;
};
