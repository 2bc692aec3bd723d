#include "controller/Logpoints.h"

namespace {

constexpr const char* kTag = "vireo-logpoint";

// A PHP single-quoted string of text.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string LogpointCondition(const std::string& message, const std::string& condition) {
  std::string parts;
  std::string literal;
  const auto add = [&parts](const std::string& part) {
    if (!parts.empty()) parts += " . ";
    parts += part;
  };
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if ((c == '{' || c == '}') && i + 1 < message.size() && message[i + 1] == c) {
      literal += c;
      ++i;
      continue;
    }
    const size_t close = c == '{' ? message.find('}', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      literal += c;
      continue;
    }
    if (!literal.empty()) add(Quoted(literal));
    literal.clear();
    add("print_r((" + message.substr(i + 1, close - i - 1) + "), true)");
    i = close;
  }
  if (!literal.empty() || parts.empty()) add(Quoted(literal));
  const std::string notify = "xdebug_notify([" + Quoted(kTag) + ", " + parts + "]) && false";
  // PHP's && does not evaluate its right side when the left is false: no
  // line is written then, and the engine runs on all the same.
  return condition.empty() ? notify : "(" + condition + ") && " + notify;
}

bool LogpointText(const TNotification& notification, std::string& text) {
  if (notification.name != "user" || notification.value.empty()) return false;
  const TPropertyItem& value = notification.value[0];
  if (value.datatype != "array" || !value.children || value.children->size() != 2) return false;
  const TPropertyItem& tag = (*value.children)[0];
  if (tag.datatype != "string" || tag.data != kTag) return false;
  text = (*value.children)[1].data.str();
  return true;
}

TBreakpoint LogpointSent(const TBreakpoint& wanted) {
  if (wanted.log_message.empty()) return wanted;
  TBreakpoint sent = wanted;
  sent.breakpointtype = TBreakpointType::btConditional;
  sent.expression = LogpointCondition(wanted.log_message, wanted.expression);
  sent.log_message.clear();
  return sent;
}
