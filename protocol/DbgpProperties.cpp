#include <algorithm>
#include <string_view>
#include <vector>

#include "protocol/Base64.h"
#include "protocol/DbgpWinSocket.h"

namespace {

// Every child node counts, whatever its kind.
size_t CountChildNodes(const pugi::xml_node& node) {
  size_t n = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) ++n;
  return n;
}

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

}  // namespace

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
  const size_t count = CountChildNodes(element);
  // Items the caller's list already held are overwritten as a whole when
  // their node is read; new items start empty.
  const size_t reused = std::min(list.size(), count);
  list.resize(count);
  levels.push_back({element.first_child(), &list, 0, nullptr});

  while (!levels.empty()) {
    TLevel& level = levels.back();
    const pugi::xml_node node = level.next;
    // A node that is not a property ends the walk at its level.
    if (!node || std::string_view(node.name()) != "property") {
      levels.pop_back();
      continue;
    }
    TPropertyItem& item = (*level.list)[level.index];
    if (level.list == &list && level.index < reused) item = TPropertyItem();
    const TPropertyItem* parent = level.parent;
    level.next = node.next_sibling();
    ++level.index;

    // One pass over the attributes; looking each one up by name costs a
    // scan of the list per field, which shows on large contexts.
    bool base64 = false;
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
    }
    if (item.name.empty()) item.name = "?";

    if (item.fullname.empty()) {
      if (parent) {
        if (parent->datatype == "array")
          item.fullname = parent->fullname + "[\"" + item.name + "\"]";
        else if (parent->datatype == "object")
          item.fullname = parent->fullname + "->" + item.name;
      } else if (!lastEval.empty() && lastEval[0] == '$') {
        item.fullname = lastEval;
      }
    }

    const pugi::xml_node first = node.first_child();
    if (first && IsText(first)) {
      if (base64)
        item.data = BytesToText(Base64Decode(first.value()));
      else
        item.data = first.value();
    }

    item.children = nullptr;
    if (item.haschildren) {
      item.children = new TPropertyItems(CountChildNodes(node));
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
