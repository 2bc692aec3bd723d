/*
 * Keeps the user's breakpoints across engines and ties each one to the id the current engine gives
 * it. Sent queues a breakpoint as it goes out, and Announce hands the queue's entries, oldest
 * first, to the ids in the engine's list that it has not seen yet, so the pairing rests on order
 * alone. NewEngine drops the queue, the ids and the moved lines but leaves the kept list as it is.
 */
#include "cli/CliBreakpoints.h"

#include <algorithm>

bool TKeptBreakpoints::Keep(const std::string& file, int line, const std::string& message) {
  const bool known = std::any_of(kept_.begin(), kept_.end(), [&](const TKeptBreakpoint& bp) {
    return bp.file == file && bp.line == line;
  });
  if (!known) kept_.push_back({file, line, message});
  return !known;
}

bool TKeptBreakpoints::KeepException(const std::string& name) {
  const bool known = std::any_of(kept_.begin(), kept_.end(), [&](const TKeptBreakpoint& bp) { return bp.exception == name; });
  if (!known) kept_.push_back({{}, 0, {}, name});
  return !known;
}

std::string TKeptBreakpoints::Resolved(const TBreakpoint& bp) {
  std::string line = "breakpoint: " + bp.id + (bp.resolved == TBreakpointResolved::Unresolved ? " unresolved" : " resolved");
  if (!bp.filename.empty()) line += " at " + bp.filename + ":" + std::to_string(bp.lineno);
  return line;
}

void TKeptBreakpoints::NewEngine() {
  sent_.clear();
  seen_ids_.clear();
  moved_.clear();
}

int TKeptBreakpoints::EngineLine(const TKeptBreakpoint& bp) const {
  const auto moved = moved_.find({bp.file, bp.line});
  return moved == moved_.end() ? bp.line : moved->second;
}

std::vector<std::string> TKeptBreakpoints::Announce(const TBreakpoints& list,
                                                    std::vector<std::pair<std::string, TKeptBreakpoint>>* named) {
  std::vector<std::string> lines;
  for (const TBreakpoint& bp : list) {
    if (!seen_ids_.insert(bp.id).second) continue;
    // Ids the engine made for other reasons (a raw breakpoint_set) are
    // announced as they are.
    std::string line = "breakpoint: " + bp.id + " " +
                       (bp.breakpointtype == TBreakpointType::btException ? "exception " + bp.exception
                                                                          : bp.filename + ":" + std::to_string(bp.lineno));
    if (!sent_.empty()) {
      const TKeptBreakpoint asked = sent_.front();
      sent_.pop_front();
      if (named) named->emplace_back(bp.id, asked);
      if (bp.breakpointtype == TBreakpointType::btLine && bp.lineno != asked.line) {
        moved_[{asked.file, asked.line}] = bp.lineno;
        line = "breakpoint: " + bp.id + " " + asked.file + ":" + std::to_string(asked.line) +
               " (the engine moved it to line " + std::to_string(bp.lineno) + ")";
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}
