#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "protocol/Base64.h"
#include "protocol/DbgpInternal.h"
#include "protocol/DbgpConnection.h"
#include "protocol/PropertyArena.h"

namespace {

bool IsText(pugi::xml_node_type type) { return type == pugi::node_pcdata || type == pugi::node_cdata; }

// Equality with a name known at compile time, inlined: a large answer asks
// it several times for every node and attribute.
template <size_t N>
bool Is(const char* text, const char (&name)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (text[i] != name[i]) return false;
  return true;
}

// What a child node of a property element is. With extended properties on,
// the engine sends a name, full name or value that is not plain text (a
// quote, a NUL byte, non-ASCII) as a child element of its property instead
// of an attribute or the property's text.
enum class TNode { Property, Name, Fullname, Value, Other };

// The type is the caller's: it asks for it once per node, which also tells
// an empty handle (node_null) at the end of a level.
TNode Classify(const pugi::xml_node& node, pugi::xml_node_type type) {
  if (type != pugi::node_element) return TNode::Other;
  const char* n = node.name();
  switch (n[0]) {
    case 'p': return Is(n, "property") ? TNode::Property : TNode::Other;
    case 'n': return Is(n, "name") ? TNode::Name : TNode::Other;
    case 'f': return Is(n, "fullname") ? TNode::Fullname : TNode::Other;
    case 'v': return Is(n, "value") ? TNode::Value : TNode::Other;
    default: return TNode::Other;
  }
}

bool IsField(TNode kind) { return kind == TNode::Name || kind == TNode::Fullname || kind == TNode::Value; }

bool IsOne(const char* v) { return v[0] == '1' && v[1] == '\0'; }

// Text of the packet as the tree keeps it: a view, or a Base64 view decoded
// when first read.
TPropertyText KeptText(const char* v, bool base64) {
  return base64 ? TPropertyText::Base64(v) : TPropertyText::Borrowed(v);
}

// The text of an element whose first child is first, of that type: the
// child's text when it is text, Base64 when the element says so.
TPropertyText ValueOf(const pugi::xml_node& first, pugi::xml_node_type type, bool base64) {
  if (!IsText(type)) return {};
  return KeptText(first.value(), base64);
}

// The text of a field element (name, fullname, value) of a property, in one
// call: the engine sends nothing but the text in it. Its encoding is looked
// up without a string compare per attribute, which a lookup by name costs
// for every field of a large answer; as with such a lookup, the first one
// counts.
TPropertyText FieldOf(const pugi::xml_node& field) {
  bool base64 = false;
  for (pugi::xml_attribute a = field.first_attribute();; a = a.next_attribute()) {
    const char* n = a.name();
    if (n[0] == '\0') break;
    if (Is(n, "encoding")) {
      base64 = Is(a.value(), "base64");
      break;
    }
  }
  return KeptText(field.child_value(), base64);
}

// Sets text from a name or fullname element, and tells whether it is not
// empty from the bytes sent: asking whether the text is empty would decode a
// Base64 name here, for every property that has one, instead of when it is
// read.
bool TakeField(const pugi::xml_node& field, TPropertyText& text) {
  text = FieldOf(field);
  return text.SentAny();
}

// Where the packet a document was parsed in lies, for reading the
// attribute names inside it a word at a time; empty when unknown.
struct TPacketRange {
  explicit TPacketRange(std::string_view packet)
      : begin(reinterpret_cast<uintptr_t>(packet.data())), end(begin + packet.size()) {}
  uintptr_t begin;
  uintptr_t end;
};

// An attribute name as its first 16 bytes in two words, with the bytes past
// its end zero, and its length; 16 or more is no name the parser knows.
struct TNameWords {
  uint64_t lo = 0;
  uint64_t hi = 0;
  size_t length = 0;
};

constexpr uint64_t kByteOnes = 0x0101010101010101u;
constexpr uint64_t kByteHighs = 0x8080808080808080u;

// The bytes below the given count of a word as memory holds them.
constexpr uint64_t LowBytes(size_t count) { return count >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1; }

TNameWords NameWords(const char* n, const TPacketRange& packet) {
  TNameWords w;
  const auto at = reinterpret_cast<uintptr_t>(n);
  if constexpr (std::endian::native == std::endian::little) {
    // Inside the packet, the 16 bytes at the name are the packet's to read,
    // whatever follows the name's end.
    if (at >= packet.begin && at + 16 <= packet.end) {
      std::memcpy(&w.lo, n, 8);
      std::memcpy(&w.hi, n + 8, 8);
      const uint64_t lo_nul = (w.lo - kByteOnes) & ~w.lo & kByteHighs;
      const uint64_t hi_nul = (w.hi - kByteOnes) & ~w.hi & kByteHighs;
      w.length = lo_nul ? std::countr_zero(lo_nul) / 8 : hi_nul ? 8 + std::countr_zero(hi_nul) / 8 : 16;
      w.lo &= LowBytes(w.length);
      w.hi &= w.length > 8 ? LowBytes(w.length - 8) : 0;
      return w;
    }
  }
  // Anywhere else the name is read no further than its end.
  std::array<char, 16> bytes{};
  while (w.length < bytes.size() && n[w.length] != '\0') {
    bytes[w.length] = n[w.length];
    ++w.length;
  }
  std::memcpy(&w.lo, bytes.data(), 8);
  std::memcpy(&w.hi, bytes.data() + 8, 8);
  return w;
}

// The attribute names the parser reads, found through a table of 32 by a
// hash of their first two letters and length that gives each its own entry.
// Which attribute follows which depends on the kind of each property (an
// array's children and page, a string's size and encoding), so a jump on the
// name's first letter went another way from one attribute to the next, and
// each case it had cost a large answer time; a lookup and two word compares
// take no branch on the name.
enum class TAttr : uint8_t { Unknown, Text, Facet, Children, Constant, Encoding };
struct TAttrSlot {
  uint64_t lo = 0;
  uint64_t hi = 0;
  size_t length = 0;
  TAttr kind = TAttr::Unknown;
  TPropertyText TPropertyItem::*text = nullptr;
};

constexpr size_t AttrHash(char first, char second, size_t length) {
  return (static_cast<unsigned char>(first) + 7u * static_cast<unsigned char>(second) + length) & 31u;
}

constexpr uint64_t NameWord(std::string_view name, size_t from) {
  std::array<char, 8> bytes{};
  for (size_t i = 0; i < 8 && from + i < name.size(); ++i) bytes[i] = name[from + i];
  return std::bit_cast<uint64_t>(bytes);
}

constexpr std::array<TAttrSlot, 32> MakeAttrTable() {
  std::array<TAttrSlot, 32> table{};
  const auto put = [&table](std::string_view name, TAttr kind, TPropertyText TPropertyItem::*text = nullptr) {
    TAttrSlot& slot = table[AttrHash(name[0], name[1], name.size())];
    // Two names in one entry would leave one of them unread.
    if (slot.kind != TAttr::Unknown) throw "attribute names share a table entry";
    slot = {NameWord(name, 0), NameWord(name, 8), name.size(), kind, text};
  };
  put("name", TAttr::Text, &TPropertyItem::name);
  put("fullname", TAttr::Text, &TPropertyItem::fullname);
  put("type", TAttr::Text, &TPropertyItem::datatype);
  put("classname", TAttr::Text, &TPropertyItem::classname);
  put("size", TAttr::Text, &TPropertyItem::size);
  put("page", TAttr::Text, &TPropertyItem::page);
  put("pagesize", TAttr::Text, &TPropertyItem::pagesize);
  put("address", TAttr::Text, &TPropertyItem::address);
  put("key", TAttr::Text, &TPropertyItem::key);
  put("numchildren", TAttr::Text, &TPropertyItem::numchildren);
  put("facet", TAttr::Facet);
  put("children", TAttr::Children);
  put("constant", TAttr::Constant);
  put("encoding", TAttr::Encoding);
  return table;
}
constexpr std::array<TAttrSlot, 32> kAttrTable = MakeAttrTable();

// Reads one attribute (a name n, not empty, and its value v) into the item.
void ReadAttribute(const char* n, const char* v, const TPacketRange& packet, TPropertyItem& item, bool& base64) {
  const TNameWords name = NameWords(n, packet);
  const TAttrSlot& slot = kAttrTable[AttrHash(n[0], n[1], name.length)];
  if (slot.length != name.length || slot.lo != name.lo || slot.hi != name.hi) return;
  if (slot.kind == TAttr::Text) {
    item.*slot.text = TPropertyText::Borrowed(v);
    return;
  }
  switch (slot.kind) {
    case TAttr::Facet: item.facets = PropertyFacets(v); break;
    case TAttr::Children: item.haschildren = IsOne(v); break;
    case TAttr::Constant: item.constant = IsOne(v); break;
    case TAttr::Encoding: base64 = Is(v, "base64"); break;
    default: break;
  }
}

// Asks the processor for the bytes some way past an attribute's name, in
// the packet the document was parsed in, which the walk reads front to back
// in the order of its elements. Reading the first letters of each name was
// where the walk of a large answer waited longest: the parse has gone through
// megabytes since it wrote them, and the processor's own look-ahead does not
// reach far enough. A prefetch never faults, wherever the address falls.
void PrefetchAhead(const char* name) {
  constexpr uintptr_t kAhead = 4096;
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(name) + kAhead));
}

// Gives every text of the tree below list bytes of its own.
void OwnTexts(TPropertyItems& list) {
  std::vector<TPropertyItems*> lists{&list};
  for (size_t i = 0; i < lists.size(); ++i) {
    for (TPropertyItem& item : *lists[i]) {
      for (TPropertyText* t : {&item.name, &item.fullname, &item.datatype, &item.classname, &item.size,
                               &item.page, &item.pagesize, &item.address, &item.key, &item.numchildren,
                               &item.data})
        *t = TPropertyText(*t);
      if (item.children) lists.push_back(item.children);
    }
  }
}

// A key inside a double-quoted index, escaped as the engine escapes its own
// full names ($x["a\"b"]), so that the name finds the element again.
std::string QuotedKey(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 2);
  for (const char c : key) {
    if (c == '"' || c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out;
}

bool IsNameChar(char c, bool first) {
  const unsigned char u = static_cast<unsigned char>(c);
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || u >= 0x80 ||
         (!first && c >= '0' && c <= '9');
}

// Skips an identifier at pos; false when there is none.
bool SkipName(std::string_view s, size_t& pos) {
  if (pos >= s.size() || !IsNameChar(s[pos], true)) return false;
  while (pos < s.size() && IsNameChar(s[pos], false)) ++pos;
  return true;
}

// Skips "[...]" holding a quoted key or an integer; false for anything else.
bool SkipIndex(std::string_view s, size_t& pos) {
  if (pos >= s.size() || s[pos] != '[') return false;
  ++pos;
  if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) {
    const char quote = s[pos++];
    while (pos < s.size() && s[pos] != quote) pos += s[pos] == '\\' ? 2 : 1;
    if (pos >= s.size()) return false;
    ++pos;
  } else {
    if (pos < s.size() && s[pos] == '-') ++pos;
    const size_t digits = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == digits) return false;
  }
  if (pos >= s.size() || s[pos] != ']') return false;
  ++pos;
  return true;
}

// Room reserved and not yet filled, over the child lists of the levels being
// read, is at most kMaxReservedChildren records, or one record per
// kPacketBytesPerReservedChild bytes of a larger packet, about what the
// engine's shortest property elements take (a null element of an array is
// some 60 bytes). A list frees its share as it fills, so a long list gets
// all its room in one allocation instead of being copied as it grows, the
// lists below it still get theirs, and lying counts reserve no more than
// about twice the packet's size at once. Once an answer's counts have
// promised kMaxReservedChildren records more than came, its lists get no
// more reserves and grow as they fill: room given back in the arena is not
// used again.
constexpr size_t kMaxReservedChildren = size_t{1} << 12;
constexpr size_t kPacketBytesPerReservedChild = 64;

// How many children this answer holds for the item, as its attributes say:
// all of them, or the one page of them that was asked for.
size_t ChildrenSent(const TPropertyItem& item) {
  const int64_t total = PropertyChildTotal(item);
  const int64_t pagesize = PropertyPageSize(item);
  if (pagesize == 0 || total <= pagesize) return static_cast<size_t>(total);
  int page = 0;
  if (!item.page.ToInt(page) || page < 0) page = 0;
  return static_cast<size_t>(std::clamp<int64_t>(total - page * pagesize, 0, pagesize));
}

// The list also keeps what more holds alive, along with what it held.
void HoldAlso(TPropertyItems& list, std::shared_ptr<const void> more) {
  if (!list.storage) {
    list.storage = std::move(more);
  } else if (list.storage != more) {
    using TBoth = std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>;
    list.storage = std::make_shared<TBoth>(std::move(list.storage), std::move(more));
  }
}

}  // namespace

bool IsVariablePath(std::string_view s) {
  // $name, then any of ->name, ::name and [key]: what the engine can look up
  // again by name. An assignment, a call or a closure is not.
  size_t pos = 0;
  if (s.empty() || s[0] != '$') return false;
  ++pos;
  if (!SkipName(s, pos)) return false;
  while (pos < s.size()) {
    if (s.compare(pos, 2, "->") == 0 || s.compare(pos, 2, "::") == 0) {
      pos += 2;
      if (!SkipName(s, pos)) return false;
    } else if (!SkipIndex(s, pos)) {
      return false;
    }
  }
  return true;
}

void TDbgpConnection::ParseProperties(const pugi::xml_node& element, TPropertyItems& list) {
  if (xml && element.root() == *xml) {
    ParseProperties(element, list, xml_storage, PacketBytes(xml_storage));
    return;
  }
  // A document of somebody else's: nothing here keeps its bytes.
  ParseProperties(element, list, nullptr);
  OwnTexts(list);
}

void TDbgpConnection::ParseProperties(const pugi::xml_node& element, TPropertyItems& list,
                                     std::shared_ptr<const void> storage, std::string_view packet,
                                     std::string_view asked_name) {
  const TPacketRange packet_range(packet);
  const size_t packet_bytes = packet.size();
  // Items the list already held may point into other storage; it stays.
  if (list.empty()) list.storage = nullptr;
  if (storage) HoldAlso(list, std::move(storage));
  // Made at the first child list: most answers have none.
  TPropertyArena* arena = nullptr;

  // The engine nests properties as deep as it likes; an explicit stack keeps
  // a deep tree from exhausting the call stack.
  struct TLevel {
    pugi::xml_node next;
    TPropertyItems* list;
    size_t index;
    const TPropertyItem* parent;
    // Room for the list, taken at its first child: a property the engine
    // sends without its children (at max_depth) takes none.
    size_t reserved;
  };
  std::vector<TLevel> levels;
  // Room reserved and not yet filled in the lists of the levels still open,
  // and room promised and not used by the levels closed.
  size_t spare = 0;
  size_t unused = 0;
  const size_t at_once = std::max(kMaxReservedChildren, packet_bytes / kPacketBytesPerReservedChild);
  // Items the caller's list already held are overwritten as a whole when
  // their node is read; new items start empty.
  const size_t reused = list.size();
  levels.push_back({element.first_child(), &list, 0, nullptr, 0});

  while (!levels.empty()) {
    TLevel& level = levels.back();
    const pugi::xml_node node = level.next;
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_null) {
      // One item per node of the level, also where the caller's list was longer.
      level.list->resize(level.index);
      // Fewer children than promised: the spare room goes back once it is
      // more than growing the list one by one would have left.
      const size_t used = level.list->size();
      if (used > 0 && level.reserved > 2 * used) level.list->shrink_to_fit();
      if (used > 0 && level.reserved > used) unused += level.reserved - used;
      spare -= level.reserved - std::min(used, level.reserved);
      levels.pop_back();
      continue;
    }
    level.next = node.next_sibling();
    const TNode kind = Classify(node, type);
    // The fields of the parent were read with it.
    if (IsField(kind)) continue;
    const size_t index = level.index++;
    if (index < level.reserved) --spare;
    TPropertyItems& items = *level.list;
    if (index == 0 && level.reserved > 0) items.reserve(level.reserved);
    if (index == items.size()) items.emplace_back();
    // Any other node that is not a property (an error element, the value
    // text of a property that claims children) keeps its item as it was,
    // and the properties after it are still read.
    if (kind != TNode::Property) continue;
    TPropertyItem& item = items[index];
    if (level.list == &list && index < reused) item = TPropertyItem();
    const TPropertyItem* parent = level.parent;

    // One pass over the attributes; looking each one up by name costs a
    // scan of the list per field, which shows on large contexts. The empty
    // name of the handle past the last attribute ends the pass: a parsed
    // attribute always has a name, and asking the handle whether it is
    // empty would be one more call per attribute.
    bool base64 = false;
    for (pugi::xml_attribute a = node.first_attribute();; a = a.next_attribute()) {
      const char* n = a.name();
      if (n[0] == '\0') break;
      PrefetchAhead(n);
      ReadAttribute(n, a.value(), packet_range, item, base64);
    }

    // Attributes are views of their text: these ask it decode nothing.
    bool named = !item.name.empty();
    bool full_named = !item.fullname.empty();

    const pugi::xml_node first = node.first_child();
    const pugi::xml_node_type first_type = first.type();
    TPropertyText value = ValueOf(first, first_type, base64);
    // The engine sends a property's own fields before its children; the
    // children are not walked twice for them. When nothing but fields came
    // before the first child property, the level below starts there, since
    // it would only skip them again.
    pugi::xml_node c = first;
    bool only_fields = true;
    for (pugi::xml_node_type t = first_type; t != pugi::node_null;) {
      const TNode field = Classify(c, t);
      if (field == TNode::Property) break;
      // Asked before the field is read, so that the walk to the next node
      // does not wait for the reads of this one.
      const pugi::xml_node next = c.next_sibling();
      if (field == TNode::Other) only_fields = false;
      else if (field == TNode::Name) named = TakeField(c, item.name);
      else if (field == TNode::Fullname) full_named = TakeField(c, item.fullname);
      else if (field == TNode::Value) value = FieldOf(c);
      c = next;
      t = c.type();
    }
    item.data = std::move(value);

    if (!named) item.name = TPropertyText::Borrowed("?");

    if (!full_named) {
      // A name is derived only from a parent that has one: below a result
      // without a name (an eval of 1+2 or of a closure) there is nothing to
      // look up, and a made-up name would only earn "can not get property".
      if (parent && !parent->fullname.empty()) {
        if (parent->datatype == "array")
          item.fullname = parent->fullname + "[\"" + QuotedKey(item.name) + "\"]";
        else if (parent->datatype == "object")
          item.fullname = parent->fullname + (item.facets.is_static ? "::" : "->") + item.name;
      } else if (!parent && IsVariablePath(asked_name)) {
        item.fullname = TPropertyText(asked_name);
      }
    }

    item.children = nullptr;
    if (item.haschildren && levels.size() >= static_cast<size_t>(max_tree_depth_)) {
      // The bound on the tree's depth: its children are not read, and the
      // property says so.
      item.deeper_cut = c.type() != pugi::node_null;
      item.haschildren = false;
    } else if (item.haschildren) {
      if (!arena) {
        auto made = std::make_shared<TPropertyArena>();
        arena = made.get();
        HoldAlso(list, std::move(made));
      }
      item.children = arena->NewList();
      // One allocation for the list instead of growing it record by record.
      const size_t room =
          unused > kMaxReservedChildren ? 0 : std::min(ChildrenSent(item), at_once - spare);
      spare += room;
      levels.push_back({only_fields ? c : first, item.children, 0, &item, room});
    }
  }
}

void FreePropertyChildren(TPropertyItems& list) {
  // The parser's lists go with their arena, all at once, when the tree's
  // storage goes. Lists built by code are released here, each right after
  // the lists below it, deepest first; a small list then goes while its
  // items are still in the cache from reading their links. No recursion,
  // however deep the tree.
  struct TPending {
    PPropertyItems list;
    bool opened;
  };
  std::vector<TPending> pending;
  const auto take = [&pending](const TPropertyItem& item) {
    if (item.children && !TPropertyArena::Made(*item.children)) pending.push_back({item.children, false});
  };
  for (TPropertyItem& item : list) {
    take(item);
    item.children = nullptr;
  }
  while (!pending.empty()) {
    if (pending.back().opened) {
      delete pending.back().list;
      pending.pop_back();
      continue;
    }
    pending.back().opened = true;
    for (const TPropertyItem& item : *pending.back().list) take(item);
  }
}
