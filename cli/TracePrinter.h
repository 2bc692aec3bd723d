// The one-record-per-callback text that vireo-dbgp --trace prints, so that a
// person or a script can read what the protocol client understood.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/DbgpTypes.h"

using TTraceLines = std::vector<std::string>;

// Keeps a value on one line: a line feed becomes \n, a carriage return \r,
// a backslash \\.
std::string TraceEscape(std::string_view data);
// The value escaped; a value the engine cut says so and how much is shown.
std::string TraceValue(const TPropertyItem& item);
// The property's full name, or its name where it has none; an inherited
// private member's *Class*name as "name (Class)".
std::string TraceName(const TPropertyItem& item);
// "… N more (page P)" for children the engine has not sent yet, of which
// loaded are there; empty when there are none.
std::string TraceMore(const TPropertyItem& item, int loaded);
// The children of item at an indent of level, then the line of what is
// still missing, if anything.
void AddTraceChildren(const TPropertyItem& item, int level, TTraceLines& lines);

std::string TraceInit(const TInit& init);
std::string TraceBreak(bool stopped, TDbgpState state);
TTraceLines TraceStack(const TStackList& stack);
// context -1 is an eval result.
TTraceLines TraceVars(int context, const TPropertyItems& list);
TTraceLines TraceBreakpoints(const TBreakpoints& breakpoints);
// "contexts: N" and a line per context, "  ID NAME".
TTraceLines TraceContextNames(const TContextNames& names);
std::string TraceStream(const std::string& type, const std::string& data);
