/*
 * Turns what the protocol client received into lines of text: single strings for init, break and
 * stream records, and a heading followed by indented lines for stacks, variables, breakpoints and
 * contexts. Property trees are walked by AddProperties and AddTraceChildren, which call each other
 * and append to one list owned by the caller, so the order of the calls is the order of the
 * output. Nothing is kept between calls.
 */
#include "cli/TracePrinter.h"

// The note about a cut is added after escaping, so it stays outside the escaped text.
std::string TraceValue(const TPropertyItem& item) {
  return TraceEscape(PropertyShownData(item)) + PropertyCutText(item);
}

std::string TraceMore(const TPropertyItem& item, int loaded) {
  // With 50 children in total and 32 loaded this gives 18; zero or less returns an empty string,
  // which AddTraceChildren takes as no line to add.
  const int more = PropertyChildTotal(item) - loaded;
  if (more <= 0) return {};
  std::string line = PropertyMoreText(more);
  const int page = PropertyNextPage(item, loaded);
  // Page 0 is printed; only a negative page leaves the suffix out.
  if (page >= 0) line += " (page " + std::to_string(page) + ")";
  return line;
}

std::string TraceName(const TPropertyItem& item) {
  if (item.fullname.empty()) return PropertyShownName(item.name);
  // The engine's full name of an inherited private member ends in its
  // *Class*name, which reads as "name (Class)" there as well.
  const std::string_view full = item.fullname;
  const std::string_view name = item.name;
  // The size test must come before substr, as the unsigned subtraction would wrap for a full name
  // shorter than name. With full "$a->*B*c" and name "*B*c", the prefix "$a->" is kept and only
  // the tail is rewritten.
  if (name.empty() || name[0] != '*' || full.size() < name.size() || full.substr(full.size() - name.size()) != name)
    return item.fullname;
  return std::string(full.substr(0, full.size() - name.size())) + PropertyShownName(name);
}

namespace {

// One line per property of list and of every list below it, in pre-order,
// each level indented by two more spaces; a list that the engine sent in part
// ends in its "more" line. A tree is at most kMaxPropertyDepth levels deep.
void AddProperties(const TPropertyItems& list, int level, TTraceLines& lines) {
  const std::string indent(2 * level, ' ');
  for (const TPropertyItem& item : list) {
    std::string line = indent + TraceName(item) + " [" + PropertyTypeText(item);
    const std::string facets = PropertyFacetText(item.facets);
    if (!facets.empty()) line += ", " + facets;
    line += "] = " + TraceValue(item);
    if (item.deeper_cut) line += std::string(" (") + kDeeperLevelsNote + ")";
    lines.push_back(std::move(line));
    // The item's own line is already in the list here, which is what puts a parent before its
    // children.
    AddTraceChildren(item, level + 1, lines);
  }
}

}  // namespace

void AddTraceChildren(const TPropertyItem& item, int level, TTraceLines& lines) {
  // A null list adds nothing, while an empty one can still get a "more" line, with loaded as 0.
  if (!item.children) return;
  AddProperties(*item.children, level, lines);
  const std::string more = TraceMore(item, static_cast<int>(item.children->size()));
  if (!more.empty()) lines.push_back(std::string(2 * level, ' ') + more);
}

std::string TraceEscape(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  // The backslash is escaped too, so a backslash followed by "n" in the data comes out as \\n and
  // can't be mistaken for a line feed.
  for (char c : data) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

std::string TraceInit(const TInit& init) {
  return "init: file=" + init.filename + " language=" + init.language + " appid=" + init.appid +
         " idekey=" + init.idekey + " server=" + init.server;
}

std::string TraceBreak(bool stopped, TDbgpState state) {
  return std::string("break: stopped=") + (stopped ? "1" : "0") + " state=" + DbgpStateName(state);
}

TTraceLines TraceStack(const TStackList& stack) {
  TTraceLines lines{"stack: " + std::to_string(stack.size())};
  for (const TStackItem& frame : stack) {
    lines.push_back("  #" + std::to_string(frame.level) + " " + frame.filename + ":" +
                    std::to_string(frame.lineno) + " " + frame.where + " (" + frame.stacktype + ")");
  }
  return lines;
}

TTraceLines TraceVars(int context, const TPropertyItems& list) {
  // Any negative context gets the "eval:" heading; the properties start at level 1, two spaces in.
  TTraceLines lines{context < 0 ? std::string("eval:")
                                : "context " + std::to_string(context) + ":"};
  AddProperties(list, 1, lines);
  return lines;
}

TTraceLines TraceBreakpoints(const TBreakpoints& breakpoints) {
  TTraceLines lines{"breakpoints: " + std::to_string(breakpoints.size())};
  for (const TBreakpoint& bp : breakpoints) {
    // An exception breakpoint has a name, not a place.
    const std::string where = bp.breakpointtype == TBreakpointType::btException
                                  ? TraceEscape(bp.exception)
                                  : bp.filename + ":" + std::to_string(bp.lineno);
    std::string line = "  " + bp.id + " " + BreakpointTypeName(bp.breakpointtype) + " " +
                       (bp.enabled ? "enabled" : "disabled") + " " + where + " hits=" + std::to_string(bp.hit_count);
    // Unknown adds no word, which keeps it distinct from "unresolved".
    if (bp.resolved != TBreakpointResolved::Unknown)
      line += bp.resolved == TBreakpointResolved::Resolved ? " resolved" : " unresolved";
    // A hit_value of 0 prints no condition; ">=" with 5 prints " when hits >= 5".
    if (bp.hit_value != 0) line += " when hits " + bp.hit_condition + " " + std::to_string(bp.hit_value);
    if (!bp.expression.empty()) line += " if " + TraceEscape(bp.expression);
    lines.push_back(std::move(line));
  }
  return lines;
}

TTraceLines TraceContextNames(const TContextNames& names) {
  TTraceLines lines{"contexts: " + std::to_string(names.size())};
  for (const TContextName& n : names) lines.push_back("  " + std::to_string(n.id) + " " + TraceEscape(n.name));
  return lines;
}

std::string TraceStream(const std::string& type, const std::string& data) {
  return "stream " + type + ": " + TraceEscape(data);
}
