#include <algorithm>
#include <string_view>

#include "protocol/Base64.h"
#include "protocol/DbgpConnection.h"
#include "protocol/DbgpInternal.h"

namespace {

// An element's name without its namespace prefix: Xdebug writes
// "xdebug:message", another engine may bind the same namespace to another
// prefix.
std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The text of an element or of the notify body, decoded where it says
// base64.
std::string TextOf(const pugi::xml_node& holder, std::string_view text) {
  if (std::string_view(holder.attribute("encoding").value()) == "base64")
    return BytesToText(Base64Decode(std::string(text)));
  return std::string(text);
}

// The notify element's own text (the body the protocol allows beside its
// child elements), trimmed of the layout around it.
std::string BodyText(const pugi::xml_node& root) {
  std::string text;
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  return TextOf(root, text);
}

// Members of an array or object shown in a user notification's text; the
// tree itself has them all.
constexpr size_t kShownMembers = 16;

void AppendValue(std::string& out, const TPropertyItem& item, bool top) {
  const std::string_view type = item.datatype;
  if (type == "string") {
    if (top) {
      out += item.data.view();
    } else {
      out += '"';
      out += item.data.view();
      out += '"';
    }
    return;
  }
  if (type == "null" || type == "uninitialized") {
    out += "null";
    return;
  }
  if (type != "array" && type != "object") {
    out += item.data.view();
    return;
  }
  out += PropertyTypeText(item);
  if (!top || !item.children || item.children->empty()) return;
  out += " {";
  size_t shown = 0;
  for (const TPropertyItem& child : *item.children) {
    if (shown == kShownMembers || out.size() > kNotificationTextBytes) break;
    out += shown++ == 0 ? " " : ", ";
    out += child.name.view();
    out += ": ";
    AppendValue(out, child, false);
  }
  const int total = PropertyChildTotal(item);
  if (total > static_cast<int>(shown)) out += ", " + PropertyMoreText(total - static_cast<int>(shown));
  out += " }";
}

// The engine's message element ("xdebug:message") among root's children,
// or an empty handle.
pugi::xml_node MessageElement(const pugi::xml_node& root) {
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling())
    if (node.type() == pugi::node_element && LocalName(node) == "message") return node;
  return {};
}

// A text at most kNotificationTextBytes long, cut at a whole character with
// the mark of its size.
std::string Bounded(std::string text) {
  if (text.size() <= kNotificationTextBytes) return text;
  const size_t size = text.size();
  text.resize(Utf8Head(text, kNotificationTextBytes).size());
  return text + PropertyCutNote(std::to_string(size));
}

}  // namespace

std::string PlaceText(const std::string& filename, int lineno) {
  if (filename.empty()) return lineno > 0 ? " at line " + std::to_string(lineno) : std::string();
  return " at " + filename + (lineno > 0 ? ":" + std::to_string(lineno) : std::string());
}

std::string NotificationText(const TNotification& n) {
  std::string kind = n.name == "user" ? std::string("xdebug_notify") : n.kind.empty() ? n.name : n.kind;
  return "[" + kind + "] " + n.message + PlaceText(n.filename, n.lineno);
}

std::string ExceptionText(const TStopReason& stop) {
  if (stop.exception.empty()) return {};
  std::string text = stop.exception;
  if (!stop.code.empty()) text += " (code " + stop.code + ")";
  if (!stop.message.empty()) text += ": " + stop.message;
  return text;
}

void TDbgpConnection::ReadStopReason(const pugi::xml_node& root) {
  stop_reason = {};
  const pugi::xml_node message = MessageElement(root);
  if (!message) return;
  const std::string_view uri = message.attribute("filename").value();
  // The stop stands without its place: the stack tells it again.
  try {
    if (!uri.empty()) {
      stop_reason.fileuri = uri;
      stop_reason.filename = MapRemoteFile(stop_reason.fileuri);
    }
  } catch (const EConvertError&) {
  }
  int line = 0;
  if (ToInt(message.attribute("lineno").value(), line) && line > 0) stop_reason.lineno = line;
  stop_reason.exception = Bounded(message.attribute("exception").value());
  stop_reason.code = Bounded(message.attribute("code").value());
  stop_reason.message = Bounded(TextOf(message, message.child_value()));
}

void TDbgpConnection::ProcessNotify() {
  const pugi::xml_node root = Root();
  TNotification notification;
  notification.name = root.attribute("name").value();
  const auto place = [&](const pugi::xml_node& node) {
    const std::string_view uri = node.attribute("filename").value();
    if (!uri.empty()) notification.filename = MapRemoteFile(std::string(uri));
    int line = 0;
    if (ToInt(node.attribute("lineno").value(), line) && line > 0) notification.lineno = line;
  };
  bool has_value = false;
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    const std::string_view local = LocalName(node);
    if (local == "message") {
      place(node);
      notification.kind = node.attribute("type").value();
      notification.message = TextOf(node, node.child_value());
    } else if (local == "location") {
      place(node);
    } else if (local == "breakpoint") {
      notification.breakpoint = ParseBreakpoint(node);
    } else if (local == "property") {
      has_value = true;
    }
  }
  // The value's tree is released when the notification goes, also by an
  // exception of the receiver's.
  struct TFreeValue {
    TPropertyItems& list;
    ~TFreeValue() { FreePropertyChildren(list); }
  } free_value{notification.value};
  if (has_value) {
    ParseProperties(root, notification.value, xml_storage, PacketBytes(xml_storage));
    // The other child elements stand in the list as empty items.
    std::erase_if(notification.value, [](const TPropertyItem& item) { return item.name.empty(); });
    std::string text;
    for (const TPropertyItem& item : notification.value) {
      if (!text.empty()) text += ' ';
      AppendValue(text, item, true);
    }
    notification.message = std::move(text);
  }
  if (notification.message.empty()) notification.message = BodyText(root);
  notification.message = Bounded(std::move(notification.message));
  if (FOnDbgpNotify) FOnDbgpNotify(*this, notification);
}
