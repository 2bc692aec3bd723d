/*
 * Turns the engine's XML answers about the call stack and breakpoints into plain records and hands
 * them to callbacks. ProcessStack checks its numbers strictly and keeps the result in the
 * connection's stack member, while ParseBreakpoint replaces missing or unreadable fields with
 * defaults. ProcessBreakpointList reads the connection's current document through Root() and
 * stores nothing itself, so its handler is the only receiver of the list.
 */
#include <string_view>

#include "protocol/Base64.h"
#include "protocol/DbgpInternal.h"
#include "protocol/DbgpConnection.h"

namespace {

// A whole number the frame cannot do without.
int RequiredInt(const pugi::xml_node& node, const char* attribute) {
  const std::string_view text = node.attribute(attribute).value();
  int value = 0;
  if (!ToInt(text, value))
    throw EConvertError(std::string("The engine sent a stack frame whose ") + attribute + " \"" +
                        std::string(text) + "\" is not a whole number");
  return value;
}

// Zero stands for a missing or malformed number, whatever the failed conversion left in value.
int IntOrZero(const pugi::xml_node& node, const char* attribute) {
  int value = 0;
  return ToInt(node.attribute(attribute).value(), value) ? value : 0;
}

// Compares with the names BreakpointTypeName gives; an unknown or missing type becomes a line
// breakpoint.
TBreakpointType ParseBreakpointType(std::string_view type) {
  static constexpr TBreakpointType kTypes[] = {
      TBreakpointType::btLine,      TBreakpointType::btCall,
      TBreakpointType::btReturn,    TBreakpointType::btException,
      TBreakpointType::btConditional, TBreakpointType::btWatch};
  for (const TBreakpointType t : kTypes)
    if (type == BreakpointTypeName(t)) return t;
  return TBreakpointType::btLine;
}

}  // namespace

TBreakpointResolved ParseResolved(const pugi::xml_node& node) {
  const std::string_view resolved = node.attribute("resolved").value();
  if (resolved == "resolved") return TBreakpointResolved::Resolved;
  if (resolved == "unresolved") return TBreakpointResolved::Unresolved;
  return TBreakpointResolved::Unknown;
}

void TDbgpConnection::ProcessStack(const pugi::xml_node& root, const TStackCB& onStack) {
  // An answer without child nodes changes nothing and calls no handler; one with children but no
  // stack element clears the stack and reports an empty list.
  if (!root.first_child()) return;
  TStackList list;
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
    if (std::string_view(node.name()) != "stack") continue;
    TStackItem item;
    // A bad number throws before the member is assigned, so the previous stack stays whole.
    item.level = RequiredInt(node, "level");
    item.stacktype = node.attribute("type").value();
    item.fileuri = node.attribute("filename").value();
    item.filename = MapRemoteFile(item.fileuri);
    item.lineno = RequiredInt(node, "lineno");
    item.where = node.attribute("where").value();
    list.push_back(std::move(item));
  }
  // Stored before the report, so a handler that reads the member already finds the new frames.
  stack = list;
  // A handler given for this request replaces the general one; they are not both called.
  const TStackCB& report = onStack ? onStack : FOnDbgpStack;
  if (report) report(*this, list);
}

TBreakpoint TDbgpConnection::ParseBreakpoint(const pugi::xml_node& node) {
  TBreakpoint bp;
  bp.id = node.attribute("id").value();
  bp.breakpointtype = ParseBreakpointType(node.attribute("type").value());
  bp.filename = node.attribute("filename").value();
  if (!bp.filename.empty()) bp.filename = MapRemoteFile(bp.filename);
  bp.lineno = IntOrZero(node, "lineno");
  const std::string_view state_attr = node.attribute("state").value();
  // A breakpoint without a state counts as enabled, and "temporary" sets both enabled and
  // temporary.
  bp.enabled = state_attr != "disabled";
  bp.functionname = node.attribute("function").value();
  bp.classname = node.attribute("class").value();
  bp.temporary = state_attr == "temporary";
  bp.hit_count = IntOrZero(node, "hit_count");
  bp.hit_value = IntOrZero(node, "hit_value");
  bp.hit_condition = node.attribute("hit_condition").value();
  if (bp.hit_condition.empty()) bp.hit_condition = ">=";
  bp.exception = node.attribute("exception").value();
  // Xdebug sends the condition Base64-encoded; a plain one is taken as it is.
  const pugi::xml_node expression = node.child("expression");
  const std::string_view text = expression.child_value();
  bp.expression = std::string_view(expression.attribute("encoding").value()) == "base64"
                      ? BytesToText(Base64Decode(text))
                      : std::string(text);
  bp.resolved = ParseResolved(node);
  return bp;
}

void TDbgpConnection::ProcessBreakpointList() {
  const pugi::xml_node root = Root();
  TBreakpoints list;
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling())
    list.push_back(ParseBreakpoint(node));
  // An empty list is reported too, which tells the handler that no breakpoints came.
  if (FOnDbgpBreakpoints) FOnDbgpBreakpoints(*this, list);
}

void TDbgpConnection::ProcessBreakpointSet() {
  // The new breakpoint's id arrives with the next breakpoint list, which
  // the session asks for; nothing to keep from this answer.
}
