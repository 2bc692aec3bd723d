/*
 * Derives names, counts, page numbers and display text from the protocol's enums and property
 * records. Counts and sizes stay as text in a record, so the helpers parse them on each call and
 * fall back when that fails. Paging rests on the child total and page size.
 */
#include "protocol/DbgpTypes.h"

#include "protocol/DbgpInternal.h"

const char* DbgpStateName(TDbgpState s) {
  switch (s) {
    case TDbgpState::dsStarting: return "dsStarting";
    case TDbgpState::dsStopping: return "dsStopping";
    case TDbgpState::dsStopped: return "dsStopped";
    case TDbgpState::dsRunning: return "dsRunning";
    case TDbgpState::dsBreak: return "dsBreak";
  }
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

// An unreadable or negative numchildren gives way to the length of the child list, or 0 without
// one.
int PropertyChildTotal(const TPropertyItem& item) {
  int total = 0;
  if (ToInt(item.numchildren, total) && total >= 0) return total;
  return item.children ? static_cast<int>(item.children->size()) : 0;
}

int PropertyPageSize(const TPropertyItem& item) {
  int size = 0;
  return ToInt(item.pagesize, size) && size > 0 ? size : 0;
}

// With pagesize 32 and numchildren 70, 32 loaded gives page 1, 64 gives page 2 and 70 gives -1. A
// loaded count that is no multiple of the size, such as 40, also gives -1.
int PropertyNextPage(const TPropertyItem& item, int loaded) {
  const int size = PropertyPageSize(item);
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

// A size that is not a number counts as not cut, and the sent bytes are then not counted.
bool PropertyTruncated(const TPropertyItem& item) {
  int size = 0;
  return ToInt(item.size, size) && static_cast<size_t>(size) > item.data.SentBytes();
}

std::string PropertyCutText(const TPropertyItem& item) {
  return PropertyTruncated(item) ? PropertyCutNote(item.size) : std::string();
}
