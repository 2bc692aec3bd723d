#include "windows/DebugVarTree.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace {

// A UTF-8 sequence starting at s[i], decoded; an invalid byte stands for
// itself, so that any byte string still has one fixed order.
char32_t DecodeAt(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t cp = b;
  if (b >= 0xF0 && b < 0xF8) {
    extra = 3;
    cp = b & 0x07;
  } else if (b >= 0xE0) {
    extra = 2;
    cp = b & 0x0F;
  } else if (b >= 0xC0) {
    extra = 1;
    cp = b & 0x1F;
  } else {
    return b;
  }
  if (b >= 0xF8 || i + extra >= s.size()) return b;
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return b;
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

// Where the code point lies in UTF-16 order: characters from U+E000 to
// U+FFFF come after every supplementary character, whose leading surrogate
// is below them.
uint32_t Utf16Rank(char32_t cp) {
  if (cp < 0xD800) return cp;
  if (cp < 0x10000) return cp + 0x100000;
  return 0xD800 + (cp - 0x10000);
}

// The first bytes of each text are kept in the key: most comparisons are
// decided there, without reading the texts, which a sort of a large list
// reads in no order.
constexpr size_t kHead = 8;

struct TSortKey {
  std::string_view text;
  bool isInt = false;
  int32_t value = 0;
  uint8_t headSize = 0;  // min(kHead, text.size())
  char head[kHead];
};

std::string_view SortText(const TVarNode& node, int column) {
  switch (column) {
    case 0: return node.item.name;
    case 1: return node.item.data;
    case 2: return node.more ? std::string_view() : node.item.datatype;
    default: return {};
  }
}

TSortKey KeyOf(const TVarNode& node, int column) {
  TSortKey k;
  k.text = SortText(node, column);
  k.isInt = TVarTree::ToInt32(k.text, k.value);
  k.headSize = static_cast<uint8_t>(std::min(kHead, k.text.size()));
  std::copy_n(k.text.data(), k.headSize, k.head);
  return k;
}

// Whether the heads of two texts order them as the whole texts do: the
// texts differ inside both heads, and the character they differ in (up to
// four bytes from where it starts) lies inside both heads or a head is the
// whole text; or one head is a prefix of the other, the shorter is its
// whole text and the other head is longer.
bool HeadsDecide(const TSortKey& a, const TSortKey& b) {
  const size_t n = std::min(a.headSize, b.headSize);
  size_t k = 0;
  while (k < n && a.head[k] == b.head[k]) ++k;
  const bool wholeA = a.headSize == a.text.size();
  const bool wholeB = b.headSize == b.text.size();
  if (k == n) return (wholeA && wholeB) || (wholeA && a.headSize < b.headSize) || (wholeB && b.headSize < a.headSize);
  // The character starts at k or before and has at most four bytes.
  return (wholeA || k + 3 < kHead) && (wholeB || k + 3 < kHead);
}

// "a sorts before b": the comparison's -1. The comparison gives 1 for equal
// values, which as a sort predicate is not a strict order; this is.
bool KeyLess(const TSortKey& a, const TSortKey& b) {
  if (a.isInt && b.isInt) return a.value < b.value;
  if (HeadsDecide(a, b)) return TVarTree::Utf16Less({a.head, a.headSize}, {b.head, b.headSize});
  return TVarTree::Utf16Less(a.text, b.text);
}

// A plain stable merge sort. Numbers compare by value and everything else
// by text, so three values such as 9, 10 and 1a can form a cycle; the
// standard sorts require a transitive predicate, this one only ever reads
// inside its ranges whatever the predicate says.
template <class Less>
void MergeSort(std::vector<int>& idx, std::vector<int>& tmp, size_t lo, size_t hi, const Less& less) {
  if (hi - lo < 2) return;
  const size_t mid = lo + (hi - lo) / 2;
  MergeSort(idx, tmp, lo, mid, less);
  MergeSort(idx, tmp, mid, hi, less);
  size_t i = lo, j = mid, o = lo;
  while (i < mid && j < hi) tmp[o++] = less(idx[j], idx[i]) ? idx[j++] : idx[i++];
  while (i < mid) tmp[o++] = idx[i++];
  while (j < hi) tmp[o++] = idx[j++];
  std::copy(tmp.begin() + lo, tmp.begin() + hi, idx.begin() + lo);
}

}  // namespace

static_assert(std::is_trivially_destructible_v<TVarNode>, "a node store is released without visiting its nodes");

void* TArena::Allocate(size_t n, size_t align) {
  if (n > kLarge) {
    large_.push_back(std::make_unique_for_overwrite<std::byte[]>(n));
    return large_.back().get();
  }
  size_t at = (used_ + align - 1) & ~(align - 1);
  if (inUse_ == 0 || at + n > blocks_[inUse_ - 1].size) {
    if (inUse_ == blocks_.size()) {
      const size_t size = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLastBlock);
      blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
    }
    ++inUse_;
    at = 0;
  }
  used_ = at + n;
  return blocks_[inUse_ - 1].data.get() + at;
}

void TArena::Reset() {
  blocks_.resize(inUse_);
  large_.clear();
  inUse_ = 0;
  used_ = 0;
}

TVarNode& TNodeStore::New() {
  if (count_ == blocks_.size() * kBlockNodes)
    blocks_.push_back(static_cast<TVarNode*>(arena_.Allocate(kBlockNodes * sizeof(TVarNode), alignof(TVarNode))));
  TVarNode* n = new (&At(count_)) TVarNode();
  ++count_;
  return *n;
}

char* TNodeStore::Reserve(size_t n) { return static_cast<char*>(arena_.Allocate(n, 1)); }

std::string_view TNodeStore::Add(std::string_view text) {
  if (text.empty()) return {};
  char* p = Reserve(text.size());
  std::memcpy(p, text.data(), text.size());
  return {p, text.size()};
}

void TNodeStore::Reserve(TNodeList& list, size_t n) {
  const size_t need = list.size_ + n;
  if (need <= list.capacity_) return;
  if (need > std::numeric_limits<uint32_t>::max()) throw std::length_error("too many children of one node");
  auto* data = static_cast<TVarNode**>(arena_.Allocate(need * sizeof(TVarNode*), alignof(TVarNode*)));
  if (list.size_ != 0) std::memcpy(data, list.data_, list.size_ * sizeof(TVarNode*));
  list.data_ = data;
  list.capacity_ = static_cast<uint32_t>(need);
}

void TNodeStore::Append(TNodeList& list, TVarNode* node) {
  if (list.size_ == list.capacity_) Reserve(list, std::max<size_t>(4, list.size_));
  list.data_[list.size_++] = node;
}

void TNodeStore::Clear() {
  blocks_.clear();
  arena_.Reset();
  count_ = 0;
}

struct TVarTree::TScratch {
  std::vector<TSortKey> keys;
  std::vector<int> idx, tmp;
  std::vector<TVarNode*> sorted;
  // SaveCompareData's walk and the nodes in record order.
  std::vector<TVarNode*> stack, saved;
  std::vector<size_t> hashes;
};

TVarTree::TVarTree() : scratch_(std::make_unique<TScratch>()) {}

TVarTree::~TVarTree() = default;

bool TVarTree::ToInt32(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool TVarTree::Utf16Less(std::string_view a, std::string_view b) {
  const auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (pb == b.end()) return false;  // b is a prefix of a, or equal
  if (pa == a.end()) return true;
  // Back to the start of the character the texts differ in; both texts
  // agree up to here, so it is the same place in both.
  size_t i = static_cast<size_t>(pa - a.begin());
  while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80) --i;
  const uint32_t ra = Utf16Rank(DecodeAt(a, i));
  const uint32_t rb = Utf16Rank(DecodeAt(b, i));
  if (ra != rb) return ra < rb;
  return static_cast<unsigned char>(*pa) < static_cast<unsigned char>(*pb);
}

std::string_view TVarTree::CellText(const TVarNode& node, bool topLevel, int column) {
  switch (column) {
    // The engine names a returned value $__RETURN_VALUE, which no script has.
    case 0:
      if (node.item.facets.return_value) return kReturnValueName;
      return topLevel ? node.item.fullname : node.item.name;
    case 1: return node.item.data;
    case 2: return node.more ? std::string_view() : node.item.datatype;
    default: return {};
  }
}

int TVarTree::CompareNodes(const TVarNode& a, const TVarNode& b, int column) {
  return KeyLess(KeyOf(a, column), KeyOf(b, column)) ? -1 : 1;
}

void TVarTree::Clear() {
  root_.children.clear();
  new_more_rows_.clear();
  if (current_backs_cmplist_) {
    // saved_ is empty since the list was saved.
    std::swap(saved_, current_);
    current_backs_cmplist_ = false;
  } else {
    current_.Clear();
  }
}

void TVarTree::SaveCompareData(const std::function<bool(const TVarNode&)>& isExpanded) {
  cmplist_.clear();
  cmplist_.reserve(current_.size());
  std::vector<TVarNode*>& saved = scratch_->saved;
  std::vector<size_t>& hashes = scratch_->hashes;
  saved.clear();
  hashes.clear();
  // Pre-order without recursion: children are pushed last-first. Each node
  // is read once, here: what the index below needs of it (its hash, and
  // its name through its record) is copied out while it is in the cache,
  // and its record is taken to be its own, which only a repeated name
  // changes. A second pass through the nodes missed the cache for most of
  // them once the tree outgrew it.
  std::vector<TVarNode*>& stack = scratch_->stack;
  stack.assign(root_.children.rbegin(), root_.children.rend());
  while (!stack.empty()) {
    TVarNode* n = stack.back();
    stack.pop_back();
    if (n->more) continue;
    cmplist_.push_back({n->item.fullname, isExpanded(*n) ? TNodeStates::Expanded : TNodeStates::Empty, n->item.data});
    saved.push_back(n);
    hashes.push_back(n->hash);
    n->record = static_cast<uint32_t>(cmplist_.size());
    stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
  }

  size_t slots = 16;
  while (slots < cmplist_.size() * 2) slots *= 2;
  cmpindex_.assign(slots, TSlot());
  const size_t mask = slots - 1;
  // The slots are met in no order; each is asked for a few records ahead
  // so that its cache miss overlaps the work on the records before it.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < hashes.size(); ++i) {
    if (i + kAhead < hashes.size()) __builtin_prefetch(&cmpindex_[hashes[i + kAhead] & mask], 1);
    // The first record of a name keeps its slot.
    const auto tag = static_cast<uint32_t>(static_cast<uint64_t>(hashes[i]) >> 32);
    const std::string_view name = cmplist_[i].FullName;
    size_t h = hashes[i] & mask;
    while (cmpindex_[h].index != 0 && (cmpindex_[h].tag != tag || cmplist_[cmpindex_[h].index - 1].FullName != name))
      h = (h + 1) & mask;
    if (cmpindex_[h].index == 0) cmpindex_[h] = {static_cast<uint32_t>(i + 1), tag};
    else saved[i]->record = cmpindex_[h].index;
  }
  // The records now view the current nodes; the older ones' texts can go.
  saved_.Clear();
  current_backs_cmplist_ = true;
}

const TNodeCompareData* TVarTree::FindCompareData(std::string_view fullname) const {
  return FindCompareData(fullname, std::hash<std::string_view>{}(fullname));
}

const TNodeCompareData* TVarTree::FindCompareData(std::string_view fullname, size_t hash) const {
  if (cmplist_.empty()) return nullptr;
  const size_t mask = cmpindex_.size() - 1;
  const auto tag = static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32);
  for (size_t h = hash & mask; cmpindex_[h].index != 0; h = (h + 1) & mask) {
    if (cmpindex_[h].tag != tag) continue;
    const TNodeCompareData& r = cmplist_[cmpindex_[h].index - 1];
    if (r.FullName == fullname) return &r;
  }
  return nullptr;
}

const TNodeCompareData* TVarTree::FindCompareData(const TVarNode& node, size_t index) {
  // The removed nodes are kept only while the compare list views them.
  if (index < saved_.size()) {
    const TVarNode& before = saved_.At(index);
    if (before.record != 0 && before.hash == node.hash && before.item.fullname == node.item.fullname)
      return &cmplist_[before.record - 1];
  }
  return FindCompareData(node.item.fullname, node.hash);
}

std::string_view TVarTree::ShownValueInto(const TPropertyItem& item) {
  const std::string_view object = item.classname;
  if (item.datatype == "object") return current_.Add(object);
  const std::string_view d = PropertyShownData(item);
  const size_t cut = PropertyTruncated(item) ? kCutMark.size() : 0;
  size_t lines = 0;
  if (!d.empty()) {
    const char* const end = d.data() + d.size();
    for (const char* p = d.data(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p)
      ++lines;
  }
  const size_t size = d.size() + lines + cut;
  if (size == 0) return {};
  char* out = current_.Reserve(size);
  char* p = out;
  if (lines == 0) {
    p = std::copy(d.begin(), d.end(), p);
  } else {
    for (char c : d) {
      if (c == '\n') *p++ = '\r';
      *p++ = c;
    }
  }
  std::copy(kCutMark.begin(), kCutMark.begin() + static_cast<long>(cut), p);
  return {out, size};
}

int TVarTree::LoadedChildren(const TVarNode& node) {
  const size_t n = node.children.size();
  return static_cast<int>(n > 0 && node.children.back()->more ? n - 1 : n);
}

int TVarTree::NextPage(const TVarNode& node) {
  int32_t total = 0, size = 0;
  if (!ToInt32(node.item.numchildren, total) || !ToInt32(node.item.pagesize, size) || size <= 0) return -1;
  const int loaded = LoadedChildren(node);
  if (loaded >= total || loaded % size != 0) return -1;
  return loaded / size;
}

void TVarTree::SetPaging(TVarNode& node, const TPropertyItem& answer) {
  if (!answer.numchildren.empty()) node.item.numchildren = current_.Add(answer.numchildren);
  if (!answer.pagesize.empty()) node.item.pagesize = current_.Add(answer.pagesize);
}

void TVarTree::SetValue(TVarNode& node, const TPropertyItem& answer) {
  node.item.datatype = current_.Add(answer.datatype);
  node.item.size = current_.Add(answer.size);
  node.item.data = ShownValueInto(answer);
  node.item.truncated = PropertyTruncated(answer);
  node.changed = true;
}

bool TVarTree::RemoveMoreRow(TVarNode& node) {
  if (node.children.empty() || !node.children.back()->more) return false;
  node.children.back()->parent = nullptr;
  node.children.pop_back();
  return true;
}

bool TVarTree::HasMoreAfter(const TVarNode& node, size_t added) {
  int32_t total = 0;
  const int64_t loaded = LoadedChildren(node) + static_cast<int64_t>(added);
  return loaded > 0 && ToInt32(node.item.numchildren, total) && total > loaded;
}

void TVarTree::AddMoreRow(TVarNode& node) {
  if (!HasMoreAfter(node, 0) || (!node.children.empty() && node.children.back()->more)) return;
  int32_t total = 0;
  ToInt32(node.item.numchildren, total);
  const int loaded = LoadedChildren(node);
  TVarNode& m = current_.New();
  m.more = true;
  // Only the engine's next page can fill it; without one there is nothing
  // to open.
  m.lazy = NextPage(node) >= 0;
  m.item.name = current_.Add(PropertyMoreText(total - loaded));
  m.parent = &node;
  m.row = static_cast<int>(node.children.size());
  m.order = static_cast<int>(node.children.size());
  current_.Append(node.children, &m);
  new_more_rows_.push_back(&m);
}

TVarNode& TVarTree::NewNode(TVarNode& parent, const TPropertyItem& item) {
  TVarNode& n = current_.New();
  TVarItem& v = n.item;
  // The node's texts side by side, from one reservation.
  const std::string_view from[] = {item.name, item.fullname, item.datatype, item.classname, item.size,
                                   item.page, item.pagesize,  item.address,  item.key,       item.numchildren};
  std::string_view* const to[] = {&v.name,     &v.fullname, &v.datatype, &v.classname, &v.size,
                                  &v.page,     &v.pagesize, &v.address,  &v.key,       &v.numchildren};
  size_t total = 0;
  for (const std::string_view t : from) total += t.size();
  char* p = total == 0 ? nullptr : current_.Reserve(total);
  for (size_t i = 0; i < std::size(from); ++i) {
    if (from[i].empty()) continue;
    std::memcpy(p, from[i].data(), from[i].size());
    *to[i] = {p, from[i].size()};
    p += from[i].size();
  }
  // An inherited private member's name, *Class*name, reads as "name (Class)".
  if (!item.name.empty() && item.name.view()[0] == '*') v.name = current_.Add(PropertyShownName(item.name));
  v.constant = item.constant;
  v.haschildren = item.haschildren;
  v.facets = item.facets;
  v.data = ShownValueInto(item);
  v.truncated = PropertyTruncated(item);
  v.deeper_cut = item.deeper_cut;
  n.hash = std::hash<std::string_view>{}(v.fullname);
  n.parent = &parent;
  // A further page comes after the ones loaded (whose "more" row is gone).
  n.row = n.order = static_cast<int>(parent.children.size());
  current_.Append(parent.children, &n);
  return n;
}

bool TVarTree::AddVars(TVarNode& parent, const TPropertyItems& items, std::vector<TVarNode*>& expand,
                       const TSortOrder* order) {
  // One frame per list being added; a deep property tree needs no deep
  // call stack.
  struct TFrame {
    const TPropertyItems* items;
    size_t next;
    TVarNode* parent;
    bool any;  // a node added at this level is changed
  };
  std::vector<TFrame> frames{{&items, 0, &parent, false}};
  bool result = false;
  while (!frames.empty()) {
    TFrame& f = frames.back();
    if (f.next == f.items->size()) {
      const bool any = f.any;
      TVarNode* owner = f.parent;
      frames.pop_back();
      AddMoreRow(*owner);
      if (frames.empty()) {
        result = any;
        continue;
      }
      if (order != nullptr) SortChildren(*owner, order->column, order->descending);
      if (any) {
        owner->changed = true;
        frames.back().any = true;
      }
      continue;
    }
    const size_t index = f.next++;
    const TPropertyItem& item = (*f.items)[index];
    // Room for the "more" row too.
    if (index == 0) current_.Reserve(f.parent->children, f.items->size() + 1);
    TVarNode& n = NewNode(*f.parent, item);
    if (item.haschildren && (item.children == nullptr || item.children->empty())) n.lazy = true;
    const TNodeCompareData* old = FindCompareData(n, current_.size() - 1);
    if (old == nullptr) {
      n.changed = true;
    } else {
      n.changed = n.item.data != old->data;
      if (old->states == TNodeStates::Expanded) expand.push_back(&n);
    }
    if (n.changed) f.any = true;
    if (item.numchildren != "0" && item.children != nullptr)
      frames.push_back({item.children, 0, &n, false});  // f is not used after this
  }
  return result;
}

void TVarTree::Sort(TVarNode& node, int column, bool descending) {
  std::vector<TVarNode*> stack{&node};
  while (!stack.empty()) {
    TVarNode* n = stack.back();
    stack.pop_back();
    if (n->children.empty()) continue;
    SortChildren(*n, column, descending);
    stack.insert(stack.end(), n->children.begin(), n->children.end());
  }
}

TVarTree::TSortOrder TVarTree::OrderAfterHeaderClick(TSortOrder current, int clicked) {
  if (clicked != current.column) return {clicked, false};
  if (!current.descending) return {clicked, true};
  return {};
}

void TVarTree::SortChildren(TVarNode& node, int column, bool descending) {
  // The "more" row stays last.
  const size_t count = static_cast<size_t>(LoadedChildren(node));
  const auto engineFirst = [](const TVarNode* a, const TVarNode* b) { return a->order < b->order; };
  if (column == kEngineOrder) {
    // Lists are built in this order; only a sort by a column undoes it.
    if (!std::is_sorted(node.children.begin(), node.children.begin() + count, engineFirst))
      std::sort(node.children.begin(), node.children.begin() + count, engineFirst);
  } else if (count > 1) {
    TScratch& s = *scratch_;
    s.keys.resize(count);
    bool allInts = true;
    for (size_t i = 0; i < count; ++i) {
      s.keys[i] = KeyOf(*node.children[i], column);
      allInts = allInts && s.keys[i].isInt;
    }
    const std::vector<TSortKey>& keys = s.keys;
    // Numbers alone are a total order: a list already in it (the keys of an
    // array, as the engine lists them) stays as it is. With texts among them
    // only the sort itself tells.
    const auto outOfOrder = [&](const TSortKey& before, const TSortKey& after) {
      return descending ? before.value < after.value : after.value < before.value;
    };
    if (!allInts || std::adjacent_find(keys.begin(), keys.end(), outOfOrder) != keys.end()) {
      s.idx.resize(count);
      s.tmp.resize(count);
      for (size_t i = 0; i < count; ++i) s.idx[i] = static_cast<int>(i);
      // Descending order reverses the comparison; equal values keep their
      // order either way.
      if (descending)
        MergeSort(s.idx, s.tmp, 0, count, [&](int x, int y) { return KeyLess(keys[y], keys[x]); });
      else
        MergeSort(s.idx, s.tmp, 0, count, [&](int x, int y) { return KeyLess(keys[x], keys[y]); });
      s.sorted.resize(count);
      for (size_t i = 0; i < count; ++i) s.sorted[i] = node.children[s.idx[i]];
      std::copy(s.sorted.begin(), s.sorted.end(), node.children.begin());
    }
  }
  for (size_t i = 0; i < node.children.size(); ++i) node.children[i]->row = static_cast<int>(i);
}
