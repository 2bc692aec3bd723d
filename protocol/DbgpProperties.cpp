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
  list.resize(CountChildNodes(element));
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
    const TPropertyItem* parent = level.parent;
    level.next = node.next_sibling();
    ++level.index;

    item.name = node.attribute("name").value();
    if (item.name.empty()) item.name = "?";
    item.fullname = node.attribute("fullname").value();
    item.datatype = node.attribute("type").value();
    item.classname = node.attribute("classname").value();
    item.constant = std::string_view(node.attribute("constant").value()) == "1";
    item.haschildren = std::string_view(node.attribute("children").value()) == "1";
    item.size = node.attribute("size").value();
    item.page = node.attribute("page").value();
    item.pagesize = node.attribute("pagesize").value();
    item.address = node.attribute("address").value();
    item.key = node.attribute("key").value();
    item.numchildren = node.attribute("numchildren").value();
    item.data.clear();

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
      if (std::string_view(node.attribute("encoding").value()) == "base64")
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
