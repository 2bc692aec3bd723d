// The data behind a variable tree window, free of widgets: the nodes built
// from property trees, the compare list that remembers the previous refresh
// (expanded state and shown value per full name), and the sort rule. The
// item model of the window calls this; tests drive it without painting.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/DbgpTypes.h"

// One node of the tree. `item` is a copy of the property whose `children`
// link is always null (children become child nodes) and whose `data` is the
// shown value.
struct TVarNode {
  TPropertyItem item;
  bool changed = false;  // painted red
  // The engine has children that it did not send; they are loaded when the
  // tree asks for them, once.
  bool lazy = false;
  // A load of the lazy children has been asked for and not finished.
  bool fetching = false;
  TVarNode* parent = nullptr;
  int row = 0;    // position among its siblings as shown
  int order = 0;  // position in the property list it was built from
  std::vector<TVarNode*> children;
};

enum class TNodeStates { Empty, Expanded };

struct TNodeCompareData {
  std::string FullName;
  TNodeStates states = TNodeStates::Empty;
  std::string data;
};

class TVarTree {
 public:
  TVarTree() = default;
  TVarTree(const TVarTree&) = delete;
  TVarTree& operator=(const TVarTree&) = delete;

  TVarNode& Root() { return root_; }
  const TVarNode& Root() const { return root_; }
  bool IsTopLevel(const TVarNode& node) const { return node.parent == &root_; }
  size_t NodeCount() const { return nodes_.size(); }

  // Removes every node. The compare list stays.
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

  // Sorts every sibling list below node (node's own children included).
  void Sort(TVarNode& node, int column, bool descending);

  // The text shown for the value: the class name of an object, otherwise the
  // engine's data with each line feed turned into carriage return and line
  // feed.
  static std::string ShownValue(const TPropertyItem& item);
  static std::string CellText(const TVarNode& node, bool topLevel, int column);
  // -1 when a sorts before b in the given column, otherwise 1 (equal texts
  // give 1). Two whole numbers of 32 bits compare by value, anything else by
  // UTF-16 code units.
  static int CompareNodes(const TVarNode& a, const TVarNode& b, int column);
  // UTF-16 code unit order of two UTF-8 texts, without converting them.
  static bool Utf16Less(std::string_view a, std::string_view b);
  static bool ToInt32(std::string_view text, int32_t& value);

 private:
  TVarNode& NewNode(TVarNode& parent, const TPropertyItem& item, int order);
  void SortChildren(TVarNode& node, int column, bool descending);

  TVarNode root_;
  // Node storage: addresses stay fixed until Clear, and a tree of any depth
  // goes away without recursion.
  std::deque<TVarNode> nodes_;
  std::vector<TNodeCompareData> cmplist_;
  // Full name -> index of its first record; the keys point into cmplist_.
  std::unordered_map<std::string_view, size_t> cmpindex_;
};
