/*
 * Carries paging across a tree refresh: Remember turns node pointers into page counts by full
 * name, and must run while those nodes still exist; the new nodes are then looked up by name.
 */
#include "windows/VarPageMemory.h"

#include <algorithm>
#include <cstdint>

void TVarPageMemory::Paged(TVarNode& node) {
  if (std::find(paged_.begin(), paged_.end(), &node) == paged_.end()) paged_.push_back(&node);
}

void TVarPageMemory::Remember(const std::function<bool(const TVarNode&)>& isExpanded) {
  wanted_.clear();
  budget_ = kMaxPagesPerRefresh;
  for (const TVarNode* n : paged_) {
    int32_t size = 0;
    // A node without a name cannot be asked for again.
    if (n->item.fullname.empty() || !TVarTree::ToInt32(n->item.pagesize, size) || size <= 0 || !isExpanded(*n))
      continue;
    // Rounds up so that a partly filled last page counts: 250 children at size 100 give 3.
    const int pages = (TVarTree::LoadedChildren(*n) + size - 1) / size;
    int& kept = wanted_[std::string(n->item.fullname)];
    // Nodes sharing a full name keep the larger count.
    kept = std::max(kept, pages);
  }
  paged_.clear();
}

void TVarPageMemory::Clear() {
  paged_.clear();
  wanted_.clear();
  budget_ = 0;
}

bool TVarPageMemory::Wanted(const TVarNode& node) const {
  return !wanted_.empty() && wanted_.contains(std::string(node.item.fullname));
}

int TVarPageMemory::NextWantedPage(const TVarNode& node) {
  if (budget_ <= 0 || wanted_.empty()) return -1;
  const auto it = wanted_.find(std::string(node.item.fullname));
  if (it == wanted_.end()) return -1;
  const int page = TVarTree::NextPage(node);
  // With 3 pages kept, 0 to 2 pass and 3 ends the reloading.
  if (page < 0 || page >= it->second) return -1;
  --budget_;
  return page;
}
