// Which nodes of a variable tree show more than the engine's first page of
// their children. A refresh brings first pages only; what the user had
// paged in is asked for again, page by page, where the node stays open.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "windows/DebugVarTree.h"

class TVarPageMemory {
 public:
  // No more pages than this are asked for again after one refresh, so that
  // a huge array paged to its end does not hold up every step.
  static constexpr int kMaxPagesPerRefresh = 100;

  // A page after the first was added below node.
  void Paged(TVarNode& node);
  // Before a refresh replaces the nodes: keeps, by full name, how many pages
  // each paged node showed while it was open, and forgets the nodes.
  void Remember(const std::function<bool(const TVarNode&)>& isExpanded);
  // The nodes are gone without a refresh to follow them.
  void Clear();
  // Whether node of the new tree showed more pages before the refresh.
  bool Wanted(const TVarNode& node) const;
  // The page to load into node next to show what it showed before, or -1
  // when it does, the engine has no more, or the budget is spent.
  int NextWantedPage(const TVarNode& node);

 private:
  std::vector<TVarNode*> paged_;
  std::unordered_map<std::string, int> wanted_;  // full name -> pages shown
  int budget_ = 0;
};
