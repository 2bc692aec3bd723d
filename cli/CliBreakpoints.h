// The breakpoints typed into vireo-dbgp: kept for every engine that connects
// later, and announced with the engine's id (and its line, when the engine
// moved the breakpoint; an exception breakpoint with its name) once the
// engine's list shows them.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protocol/DbgpTypes.h"

// A line breakpoint, or one at an exception (a class, or a PHP error kind
// such as "Warning"; "*" for every one) when exception is set.
struct TKeptBreakpoint {
  std::string file;  // absolute local path
  int line = 0;
  // A logpoint's message, with {expression} parts; empty for a breakpoint.
  std::string message;
  // An exception breakpoint's class or PHP error kind; empty otherwise.
  std::string exception;
};

class TKeptBreakpoints {
 public:
  // Keeps a breakpoint (a logpoint with a message); false when the same
  // file and line are kept already.
  bool Keep(const std::string& file, int line, const std::string& message = {});
  // The same for an exception breakpoint.
  bool KeepException(const std::string& name);
  const std::vector<TKeptBreakpoint>& All() const { return kept_; }

  // A breakpoint was sent to the engine; its id comes with the next list.
  void Sent(const TKeptBreakpoint& bp) { sent_.push_back(bp); }
  // A new engine: the ids of the last one mean nothing to it.
  void NewEngine();
  // The lines that announce the breakpoints of list not seen before, in the
  // order they were sent: "breakpoint: ID FILE:LINE", and " (the engine
  // moved it to line N)" when it did; "breakpoint: ID exception NAME".
  // named, when given, gets each new id with the breakpoint it was sent for.
  std::vector<std::string> Announce(const TBreakpoints& list,
                                    std::vector<std::pair<std::string, TKeptBreakpoint>>* named = nullptr);
  // The line the engine keeps the breakpoint at: the one its list moved it
  // to, else the user's.
  int EngineLine(const TKeptBreakpoint& bp) const;
  // The line for the engine's word that it found where the breakpoint
  // stops (breakpoint_resolved): "breakpoint: ID resolved at FILE:LINE".
  static std::string Resolved(const TBreakpoint& bp);

 private:
  std::vector<TKeptBreakpoint> kept_;
  std::deque<TKeptBreakpoint> sent_;
  std::set<std::string> seen_ids_;
  // Of the kept ones the engine moved: file and the user's line, and the
  // engine's line.
  std::map<std::pair<std::string, int>, int> moved_;
};
