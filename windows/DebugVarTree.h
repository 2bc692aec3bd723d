// The data behind a variable tree window, free of widgets: the nodes built
// from property trees, the compare list that remembers the previous refresh
// (expanded state and shown value per full name), and the sort rule. The
// item model of the window calls this; tests drive it without painting.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/DbgpTypes.h"

// The fields of a property that a node keeps (all but the children link),
// as views into the tree's text store. `data` is the shown value.
struct TVarItem {
  std::string_view name;
  std::string_view fullname;
  std::string_view datatype;
  std::string_view classname;
  bool constant = false;
  bool haschildren = false;
  std::string_view size;
  std::string_view page;
  std::string_view pagesize;
  std::string_view address;
  std::string_view key;
  std::string_view numchildren;
  std::string_view data;
  // The engine sent only part of the value (max_data); data ends in "…".
  bool truncated = false;
};

struct TVarNode {
  TVarItem item;
  bool changed = false;  // painted red
  // The engine has children that it did not send; they are loaded when the
  // tree asks for them, once.
  bool lazy = false;
  // A load of the lazy children has been asked for and not finished.
  bool fetching = false;
  // The last row below a node whose children came in part: "… N more".
  // Opening it loads the next page into the node. It is never sorted, never
  // compared and never red.
  bool more = false;
  TVarNode* parent = nullptr;
  int row = 0;    // position among its siblings as shown
  int order = 0;  // position in the property list it was built from
  std::vector<TVarNode*> children;
};

enum class TNodeStates { Empty, Expanded };

// The texts view the nodes of the refresh they were saved from, which the
// tree keeps until the next refresh saves anew.
struct TNodeCompareData {
  std::string_view FullName;
  TNodeStates states = TNodeStates::Empty;
  std::string_view data;
};

// Texts appended into large blocks: nodes are built and dropped by the
// ten thousand, and one allocation per text would dominate both.
class TTextStore {
 public:
  std::string_view Add(std::string_view text);
  // Room for n characters, kept; the caller fills them.
  char* Reserve(size_t n);
  void Clear() { blocks_.clear(); used_ = capacity_ = 0; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;
  size_t capacity_ = 0;
};

class TVarTree {
 public:
  TVarTree();
  ~TVarTree();
  TVarTree(const TVarTree&) = delete;
  TVarTree& operator=(const TVarTree&) = delete;

  TVarNode& Root() { return root_; }
  const TVarNode& Root() const { return root_; }
  bool IsTopLevel(const TVarNode& node) const { return node.parent == &root_; }
  size_t NodeCount() const { return current_.nodes.size(); }

  // Removes every node. The compare list stays, and with it the texts it
  // views.
  void Clear();

  // Refills the compare list from the nodes that exist now, in pre-order
  // (a node, its children in shown order, then its next sibling).
  void SaveCompareData(const std::function<bool(const TVarNode&)>& isExpanded);
  // The first record in list order with exactly that full name, or null.
  const TNodeCompareData* FindCompareData(std::string_view fullname) const;
  const std::vector<TNodeCompareData>& cmplist() const { return cmplist_; }

  // Appends one node per item below parent (children of items that carry
  // them too), compared with the compare list. Nodes whose record says
  // expanded are appended to expand, in pre-order. Returns whether any new
  // node below parent is marked changed; every node above a changed one is
  // marked as well.
  bool AddVars(TVarNode& parent, const TPropertyItems& items, std::vector<TVarNode*>& expand);

  // Children of node the engine has sent (the "more" row not counted).
  static int LoadedChildren(const TVarNode& node);
  // The engine's page of node's children that comes next, or -1.
  static int NextPage(const TVarNode& node);
  // Takes the counts of a fresh answer for node (numchildren, pagesize),
  // which a node known only from a deeper listing may lack.
  void SetPaging(TVarNode& node, const TPropertyItem& answer);
  // Shows the value the engine gave after a set: type, value and the cut
  // mark; the node is painted red.
  void SetValue(TVarNode& node, const TPropertyItem& answer);
  // Removes node's "more" row, if it has one; returns whether it had.
  static bool RemoveMoreRow(TVarNode& node);
  // Whether node gets a "more" row once added more children are loaded.
  static bool HasMoreAfter(const TVarNode& node, size_t added);
  // The "more" rows made since the last call, for the view to lay out.
  std::vector<TVarNode*> TakeNewMoreRows() { return std::move(new_more_rows_); }

  // Sorts every sibling list below node (node's own children included).
  void Sort(TVarNode& node, int column, bool descending);

  static std::string_view CellText(const TVarNode& node, bool topLevel, int column);
  // -1 when a sorts before b in the given column, otherwise 1 (equal texts
  // give 1). Two whole numbers of 32 bits compare by value, anything else by
  // UTF-16 code units.
  static int CompareNodes(const TVarNode& a, const TVarNode& b, int column);
  // UTF-16 code unit order of two UTF-8 texts, without converting them.
  static bool Utf16Less(std::string_view a, std::string_view b);
  static bool ToInt32(std::string_view text, int32_t& value);

 private:
  // The nodes of one refresh and the texts they view.
  struct TStorage {
    std::deque<TVarNode> nodes;
    TTextStore text;
    void Clear() {
      nodes.clear();
      text.Clear();
    }
  };

  TVarNode& NewNode(TVarNode& parent, const TPropertyItem& item, int order);
  // Appends the "… N more" row below node when the engine has more
  // children than node shows.
  void AddMoreRow(TVarNode& node);
  // The text shown for the value: the class name of an object, otherwise the
  // engine's data with each line feed turned into carriage return and line
  // feed.
  std::string_view ShownValueInto(const TPropertyItem& item);
  void SortChildren(TVarNode& node, int column, bool descending);

  TVarNode root_;
  // Node storage: addresses stay fixed until Clear, and a tree of any depth
  // goes away without recursion.
  TStorage current_;
  // The storage the compare list views, once its nodes are removed.
  TStorage saved_;
  bool current_backs_cmplist_ = false;
  std::vector<TNodeCompareData> cmplist_;
  std::vector<TVarNode*> new_more_rows_;
  // Open addressing: index + 1 of the first record of each full name, 0 for
  // a free slot. No allocation per record.
  std::vector<uint32_t> cmpindex_;
  // Scratch space of the sort, kept between sibling lists.
  struct TSortScratch;
  std::unique_ptr<TSortScratch> scratch_;
};
