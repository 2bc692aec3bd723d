/*
 * Derives what a user sees of a property, and which page of children to ask for next, from the
 * text fields of its record. Numbers arrive as text, so an unreadable count or page size falls
 * back to a usable value, on which the paging and type helpers build. The functions share no
 * state, but reading a field may decode its Base64 value in place.
 */
#include "protocol/DbgpTypes.h"

#include <algorithm>

#include "protocol/DbgpInternal.h"

const char* DbgpStateName(TDbgpState s) {
  switch (s) {
    case TDbgpState::dsStarting: return "dsStarting";
    case TDbgpState::dsStopping: return "dsStopping";
    case TDbgpState::dsStopped: return "dsStopped";
    case TDbgpState::dsRunning: return "dsRunning";
    case TDbgpState::dsBreak: return "dsBreak";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

const char* BreakpointTypeName(TBreakpointType t) {
  switch (t) {
    case TBreakpointType::btLine: return "line";
    case TBreakpointType::btCall: return "call";
    case TBreakpointType::btReturn: return "return";
    case TBreakpointType::btException: return "exception";
    case TBreakpointType::btConditional: return "conditional";
    case TBreakpointType::btWatch: return "watch";
  }
  return "";
}

int KeptTreeDepth(int max_depth) {
  constexpr int kMargin = 2;
  // Subtracting from the constant keeps a huge max_depth from overflowing. 3 gives 5 and 254 gives
  // 256; 255 and 0 give 256 too.
  if (max_depth <= 0 || max_depth > kMaxPropertyDepth - kMargin) return kMaxPropertyDepth;
  return max_depth + kMargin;
}

int PropertyChildTotal(const TPropertyItem& item) {
  int total = 0;
  // A negative or unreadable count falls through to the children at hand, and a null list counts
  // as 0.
  if (item.numchildren.ToInt(total) && total >= 0) return total;
  return item.children ? static_cast<int>(item.children->size()) : 0;
}

int PropertyPageSize(const TPropertyItem& item) {
  int size = 0;
  return item.pagesize.ToInt(size) && size > 0 ? size : 0;
}

int PropertyNextPage(const TPropertyItem& item, int loaded) {
  const int size = PropertyPageSize(item);
  // With 70 children in pages of 32, 32 loaded gives page 1, 64 gives page 2 and 70 gives -1. 40
  // loaded ends inside a page, so no page number continues it. The test for size 0 must stay ahead
  // of the modulo.
  if (size == 0 || loaded >= PropertyChildTotal(item) || loaded % size != 0) return -1;
  return loaded / size;
}

std::string PropertyTypeText(const TPropertyItem& item) {
  if (item.datatype == "array") return "array (" + std::to_string(PropertyChildTotal(item)) + ")";
  if (item.datatype == "object" && !item.classname.empty()) return item.classname;
  return item.datatype;
}

std::string PropertyCutNote(const std::string& size) { return "\u2026 (cut, " + size + " bytes in all)"; }

std::string PropertyMoreText(int more) { return "\u2026 " + std::to_string(more) + " more"; }

bool PropertyTruncated(const TPropertyItem& item) {
  int size = 0;
  // Compares with the bytes sent, not the shown length, which mending invalid UTF-8 can change. A
  // size of 5000 with 1024 sent is cut; an unreadable size counts as whole.
  return item.size.ToInt(size) && static_cast<size_t>(size) > item.data.SentBytes();
}

std::string PropertyCutText(const TPropertyItem& item) {
  return PropertyTruncated(item) ? PropertyCutNote(item.size) : std::string();
}

TFacets PropertyFacets(std::string_view facet) {
  // One pass over the words: a large answer has a facet on every member of
  // every object, and a search of the whole text per word asked showed.
  bool is_private = false, is_protected = false, is_public = false;
  TFacets f;
  for (size_t pos = 0; pos < facet.size();) {
    // The last word has no space after it, so npos is cut to the text's length; pos then passes
    // the end and stops the loop.
    const size_t end = std::min(facet.find(' ', pos), facet.size());
    const std::string_view word = facet.substr(pos, end - pos);
    if (word == "private") is_private = true;
    else if (word == "protected") is_protected = true;
    else if (word == "public") is_public = true;
    else if (word == "static") f.is_static = true;
    else if (word == "constant") f.constant = true;
    else if (word == "return_value") f.return_value = true;
    pos = end + 1;
  }
  // The narrowest visibility named wins, wherever it stands.
  if (is_private) f.visibility = TVisibility::Private;
  else if (is_protected) f.visibility = TVisibility::Protected;
  else if (is_public) f.visibility = TVisibility::Public;
  return f;
}

// The order is fixed whatever the facet's was: "static private" comes back as "private static".
std::string PropertyFacetText(const TFacets& facets) {
  std::string out;
  const auto add = [&out](const char* word) {
    if (!out.empty()) out += ' ';
    out += word;
  };
  switch (facets.visibility) {
    case TVisibility::Public: add("public"); break;
    case TVisibility::Protected: add("protected"); break;
    case TVisibility::Private: add("private"); break;
    case TVisibility::None: break;
  }
  if (facets.is_static) add("static");
  if (facets.constant) add("constant");
  if (facets.return_value) add("return value");
  return out;
}

std::string PropertyShownName(std::string_view name) {
  // *Class*name: a class name holds no '*', and both parts are there.
  if (name.size() < 4 || name[0] != '*') return std::string(name);
  const size_t close = name.find('*', 1);
  // "*Foo*bar" has close at 4 and gives "bar (Foo)"; "**ab" and "*Foo*" lack a part and stay as
  // they are.
  if (close == std::string_view::npos || close == 1 || close + 1 == name.size()) return std::string(name);
  return std::string(name.substr(close + 1)) + " (" + std::string(name.substr(1, close - 1)) + ")";
}

// The view points into item.data or a literal, so it must not outlive the item or a change to its
// data.
std::string_view PropertyShownData(const TPropertyItem& item) {
  const std::string_view data = item.data;
  if (item.datatype == "bool") {
    if (data == "1") return "true";
    if (data == "0") return "false";
  }
  return data;
}
