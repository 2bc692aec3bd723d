#include <algorithm>
#include <string_view>
#include <vector>

#include "protocol/Base64.h"
#include "protocol/DbgpInternal.h"
#include "protocol/DbgpWinSocket.h"

namespace {

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// With extended properties on, the engine sends a name, full name or value
// that is not plain text (a quote, a NUL byte, non-ASCII) as a child element
// of its property instead of an attribute or the property's text.
enum class TField { None, Name, Fullname, Value };

TField FieldOf(const pugi::xml_node& node) {
  if (node.type() != pugi::node_element) return TField::None;
  const std::string_view n = node.name();
  if (n == "name") return TField::Name;
  if (n == "fullname") return TField::Fullname;
  if (n == "value") return TField::Value;
  return TField::None;
}

// A value as text, and how many bytes of it the engine sent.
struct TValue {
  std::string text;
  size_t bytes = 0;
};

// The text of the element's first child when that is text, decoded when the
// element says it is Base64.
TValue ValueOf(const pugi::xml_node& element, bool base64) {
  const pugi::xml_node first = element.first_child();
  if (!first || !IsText(first)) return {};
  if (!base64) {
    std::string text = first.value();
    const size_t bytes = text.size();
    return {std::move(text), bytes};
  }
  std::string raw = Base64Decode(first.value());
  const size_t bytes = raw.size();
  return {BytesToText(std::move(raw)), bytes};
}

bool IsBase64(const pugi::xml_node& element) {
  return std::string_view(element.attribute("encoding").value()) == "base64";
}

// Every child node is an item of the level except the property's own field
// elements.
size_t CountItemNodes(const pugi::xml_node& node) {
  size_t n = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (FieldOf(c) == TField::None) ++n;
  return n;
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

void TDbgpWinSocket::ParseProperties(const pugi::xml_node& element, TPropertyItems& list) {
  // The engine nests properties as deep as it likes; an explicit stack keeps
  // a deep tree from exhausting the call stack.
  struct TLevel {
    pugi::xml_node next;
    TPropertyItems* list;
    size_t index;
    const TPropertyItem* parent;
  };
  std::vector<TLevel> levels;
  const size_t count = CountItemNodes(element);
  // Items the caller's list already held are overwritten as a whole when
  // their node is read; new items start empty.
  const size_t reused = std::min(list.size(), count);
  list.resize(count);
  levels.push_back({element.first_child(), &list, 0, nullptr});

  while (!levels.empty()) {
    TLevel& level = levels.back();
    const pugi::xml_node node = level.next;
    if (!node) {
      levels.pop_back();
      continue;
    }
    level.next = node.next_sibling();
    // The fields of the parent were read with it.
    if (FieldOf(node) != TField::None) continue;
    const size_t index = level.index++;
    // Any other node that is not a property (an error element, the value
    // text of a property that claims children) keeps its item as it was,
    // and the properties after it are still read.
    if (node.type() != pugi::node_element || std::string_view(node.name()) != "property") continue;
    TPropertyItem& item = (*level.list)[index];
    if (level.list == &list && index < reused) item = TPropertyItem();
    const TPropertyItem* parent = level.parent;

    // One pass over the attributes; looking each one up by name costs a
    // scan of the list per field, which shows on large contexts.
    bool base64 = false;
    bool is_static = false;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      const std::string_view n = a.name();
      const char* v = a.value();
      if (n == "name") item.name = v;
      else if (n == "fullname") item.fullname = v;
      else if (n == "type") item.datatype = v;
      else if (n == "classname") item.classname = v;
      else if (n == "constant") item.constant = std::string_view(v) == "1";
      else if (n == "children") item.haschildren = std::string_view(v) == "1";
      else if (n == "size") item.size = v;
      else if (n == "page") item.page = v;
      else if (n == "pagesize") item.pagesize = v;
      else if (n == "address") item.address = v;
      else if (n == "key") item.key = v;
      else if (n == "numchildren") item.numchildren = v;
      else if (n == "encoding") base64 = std::string_view(v) == "base64";
      else if (n == "facet") is_static = std::string_view(v).find("static") != std::string_view::npos;
    }

    const pugi::xml_node first = node.first_child();
    TValue value = ValueOf(node, base64);
    for (pugi::xml_node c = first; c; c = c.next_sibling()) {
      switch (FieldOf(c)) {
        case TField::Name: item.name = ValueOf(c, IsBase64(c)).text; break;
        case TField::Fullname: item.fullname = ValueOf(c, IsBase64(c)).text; break;
        case TField::Value: value = ValueOf(c, IsBase64(c)); break;
        case TField::None: break;
      }
    }
    item.data = std::move(value.text);
    int size = 0;
    item.truncated = !item.size.empty() && ToInt(item.size, size) && static_cast<size_t>(size) > value.bytes;

    if (item.name.empty()) item.name = "?";

    if (item.fullname.empty()) {
      // A name is derived only from a parent that has one: below a result
      // without a name (an eval of 1+2 or of a closure) there is nothing to
      // look up, and a made-up name would only earn "can not get property".
      if (parent && !parent->fullname.empty()) {
        if (parent->datatype == "array")
          item.fullname = parent->fullname + "[\"" + QuotedKey(item.name) + "\"]";
        else if (parent->datatype == "object")
          item.fullname = parent->fullname + (is_static ? "::" : "->") + item.name;
      } else if (!parent && IsVariablePath(lastEval)) {
        item.fullname = lastEval;
      }
    }

    item.children = nullptr;
    if (item.haschildren) {
      item.children = new TPropertyItems(CountItemNodes(node));
      levels.push_back({first, item.children, 0, &item});
    }
  }
}

void FreePropertyChildren(TPropertyItems& list) {
  // Collect every child list first, then release them deepest first; no
  // recursion, however deep the tree.
  std::vector<PPropertyItems> lists;
  for (TPropertyItem& item : list) {
    if (item.children) lists.push_back(item.children);
    item.children = nullptr;
  }
  for (size_t i = 0; i < lists.size(); ++i) {
    for (const TPropertyItem& item : *lists[i])
      if (item.children) lists.push_back(item.children);
  }
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) delete *it;
}
