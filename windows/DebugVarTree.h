// The data behind a variable tree window, free of widgets: the nodes built
// from property trees, the compare list that remembers the previous refresh
// (expanded state and shown value per full name), and the sort rule. The
// item model of the window calls this; tests drive it without painting.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/DbgpTypes.h"

// Ends a value the engine cut (max_data), and begins the row for the
// children not loaded yet.
inline constexpr std::string_view kCutMark = "\u2026";
// The name a function's returned value shows under.
inline constexpr std::string_view kReturnValueName = "(return value)";

// The fields of a property that a node keeps (all but the children link),
// as views into the tree's node store. `data` is the shown value. The
// fields every refresh reads come first.
struct TVarItem {
  // As a user reads it (PropertyShownName).
  std::string_view name;
  std::string_view fullname;
  std::string_view data;
  std::string_view datatype;
  std::string_view numchildren;
  std::string_view pagesize;
  std::string_view classname;
  std::string_view size;
  std::string_view page;
  std::string_view address;
  std::string_view key;
  bool constant = false;
  bool haschildren = false;
  // Visibility and kind of a member (the engine's facet).
  TFacets facets;
  // The engine sent only part of the value (max_data); data ends in "…".
  bool truncated = false;
  // Levels below this one were sent but not kept (kMaxPropertyDepth).
  bool deeper_cut = false;
};

struct TVarNode;

// A node's children, in the memory of the tree's node store, which goes
// with the store: a node needs no destructor, and a store of any size is
// released at once. Only the store adds to a list.
class TNodeList {
 public:
  using iterator = TVarNode**;
  using const_iterator = TVarNode* const*;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TVarNode*& operator[](size_t i) { return data_[i]; }
  TVarNode* operator[](size_t i) const { return data_[i]; }
  TVarNode* back() const { return data_[size_ - 1]; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  std::reverse_iterator<const_iterator> rbegin() const { return std::reverse_iterator<const_iterator>(end()); }
  std::reverse_iterator<const_iterator> rend() const { return std::reverse_iterator<const_iterator>(begin()); }
  void pop_back() { --size_; }
  // Forgets the list; its memory stays with the store.
  void clear() { *this = TNodeList(); }

 private:
  friend class TNodeStore;
  TVarNode** data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

struct TVarNode {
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
  int row = 0;    // position among its siblings as shown
  // Position among its siblings in the engine's listing, across the pages
  // loaded: the order the engine (PHP) keeps them in.
  int order = 0;
  TVarNode* parent = nullptr;
  // std::hash of item.fullname: the compare list is saved from the nodes
  // and searched by their names, each name hashed once.
  size_t hash = 0;
  // Set by SaveCompareData: index + 1 of the first record of the node's
  // full name, 0 for none.
  uint32_t record = 0;
  TNodeList children;
  TVarItem item;
};

enum class TNodeStates { Empty, Expanded };

// The texts view the nodes of the refresh they were saved from, which the
// tree keeps until the next refresh saves anew.
struct TNodeCompareData {
  std::string_view FullName;
  TNodeStates states = TNodeStates::Empty;
  std::string_view data;
};

// Memory handed out in order and taken back all at once. Reset keeps the
// blocks the last fill used: the next refresh, mostly of a similar size,
// writes into memory already mapped instead of faulting in fresh pages.
class TArena {
 public:
  void* Allocate(size_t n, size_t align);
  void Reset();

 private:
  static constexpr size_t kFirstBlock = size_t{64} << 10;
  static constexpr size_t kLastBlock = size_t{1} << 20;
  // Larger requests get memory of their own, freed on Reset.
  static constexpr size_t kLarge = kFirstBlock / 4;
  struct TBlock {
    std::unique_ptr<std::byte[]> data;
    size_t size;
  };
  std::vector<TBlock> blocks_;
  std::vector<std::unique_ptr<std::byte[]>> large_;
  size_t inUse_ = 0;  // blocks_[0, inUse_) are in use, the last one filling
  size_t used_ = 0;   // bytes used of the last block in use
};

// The nodes of one refresh, their texts and child lists, in one arena:
// nodes are built and dropped by the ten thousand, and an allocation for
// each would dominate both. Addresses stay fixed until Clear, and a tree of
// any depth goes away without recursion.
class TNodeStore {
 public:
  TVarNode& New();
  size_t size() const { return count_; }
  // The i-th node made, i < size().
  TVarNode& At(size_t i) { return blocks_[i / kBlockNodes][i % kBlockNodes]; }
  // Room for n characters, kept; the caller fills them.
  char* Reserve(size_t n);
  std::string_view Add(std::string_view text);
  void Append(TNodeList& list, TVarNode* node);
  // Room in list for n more nodes.
  void Reserve(TNodeList& list, size_t n);
  void Clear();

 private:
  // A block of nodes stays below the arena's large requests.
  static constexpr size_t kBlockNodes = 64;

  TArena arena_;
  std::vector<TVarNode*> blocks_;  // of kBlockNodes nodes each
  size_t count_ = 0;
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
  size_t NodeCount() const { return current_.size(); }

  // Removes every node. The compare list stays, and with it the texts it
  // views.
  void Clear();

  // Refills the compare list from the nodes that exist now, in pre-order
  // (a node, its children in shown order, then its next sibling).
  void SaveCompareData(const std::function<bool(const TVarNode&)>& isExpanded);
  // The first record in list order with exactly that full name, or null.
  const TNodeCompareData* FindCompareData(std::string_view fullname) const;
  const std::vector<TNodeCompareData>& cmplist() const { return cmplist_; }

  // The column of TSortOrder that stands for no column: the engine's order.
  static constexpr int kEngineOrder = -1;
  struct TSortOrder {
    int column = kEngineOrder;
    bool descending = false;
  };
  // What a click on a column's header makes of the order: a new column
  // sorts ascending, a second click descending, a third gives the engine's
  // order back.
  static TSortOrder OrderAfterHeaderClick(TSortOrder current, int clicked);
  // Appends one node per item below parent (children of items that carry
  // them too), compared with the compare list. Nodes whose record says
  // expanded are appended to expand, in pre-order. Returns whether any new
  // node below parent is marked changed; every node above a changed one is
  // marked as well.
  // With an order, each list filled below the new nodes is sorted as soon as
  // it is complete, while its nodes are fresh in memory; parent's own list
  // keeps the order it was appended in (SortChildren sorts it). Items added
  // below children parent has already (a further page) follow them in the
  // engine's order.
  bool AddVars(TVarNode& parent, const TPropertyItems& items, std::vector<TVarNode*>& expand,
               const TSortOrder* order = nullptr);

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

  // Sorts every sibling list below node (node's own children included);
  // kEngineOrder puts them back in the engine's order.
  void Sort(TVarNode& node, int column, bool descending);
  // Sorts node's own children only.
  void SortChildren(TVarNode& node, int column, bool descending);

  static std::string_view CellText(const TVarNode& node, bool topLevel, int column);
  // -1 when a sorts before b in the given column, otherwise 1 (equal texts
  // give 1). Two whole numbers of 32 bits compare by value, anything else by
  // UTF-16 code units.
  static int CompareNodes(const TVarNode& a, const TVarNode& b, int column);
  // UTF-16 code unit order of two UTF-8 texts, without converting them.
  static bool Utf16Less(std::string_view a, std::string_view b);
  static bool ToInt32(std::string_view text, int32_t& value);

 private:
  TVarNode& NewNode(TVarNode& parent, const TPropertyItem& item);
  // Appends the "… N more" row below node when the engine has more
  // children than node shows.
  void AddMoreRow(TVarNode& node);
  // The text shown for the value: the class name of an object, otherwise the
  // engine's data with each line feed turned into carriage return and line
  // feed.
  std::string_view ShownValueInto(const TPropertyItem& item);
  const TNodeCompareData* FindCompareData(std::string_view fullname, size_t hash) const;
  // The record for node, the index-th node of a rebuild. A rebuild of an
  // unchanged list makes its nodes in the order the removed ones were made,
  // so the removed node with that index most often has node's full name
  // and knows its record: that spares a probe of the index, which on a
  // large list is a cache miss each.
  const TNodeCompareData* FindCompareData(const TVarNode& node, size_t index);

  TVarNode root_;
  TNodeStore current_;
  // The store the compare list views, once its nodes are removed; emptied
  // when the list is saved anew, it becomes the next refresh's store.
  TNodeStore saved_;
  bool current_backs_cmplist_ = false;
  std::vector<TNodeCompareData> cmplist_;
  std::vector<TVarNode*> new_more_rows_;
  // Open addressing over the first record of each full name. The upper half
  // of the name's hash is kept in the slot, so a probe past another name
  // rarely reads that record.
  struct TSlot {
    uint32_t index = 0;  // index + 1 of the record, 0 for a free slot
    uint32_t tag = 0;
  };
  std::vector<TSlot> cmpindex_;
  // Scratch space of the sort and of saving the compare list, kept between
  // uses.
  struct TScratch;
  std::unique_ptr<TScratch> scratch_;
};
