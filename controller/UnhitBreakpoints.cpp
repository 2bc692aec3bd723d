#include "controller/UnhitBreakpoints.h"

#include <algorithm>

#include "mapping/MappingProposal.h"

void TEngineTrail::Ran(const std::string& file, const std::string& uri) {
  if (uri.empty() && file.empty()) return;
  if (files_.size() >= kMaxTrailFiles) return;
  const std::string key = file.empty() ? uri : file;
  if (!files_.insert(key).second) return;
  named_.emplace_back(file, uri);
}

void TEngineTrail::Stopped(const std::string& file, const std::string& uri, int line) {
  Ran(file, uri);
  if (file.empty() || stops_.size() >= kMaxTrailStops) return;
  stops_.insert({file, line});
}

void TEngineTrail::Stack(const TStackList& stack) {
  for (const TStackItem& frame : stack) {
    if (frame.level == 0)
      Stopped(frame.filename, frame.fileuri, frame.lineno);
    else
      Ran(frame.filename, frame.fileuri);
  }
}

bool TToldCauses::Tell(const std::string& cause) {
  // Past the bound a cause may be told again; nothing grows without end.
  if (told_.size() >= kMaxToldCauses) return !Told(cause);
  return told_.insert(cause).second;
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Under(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// Whether the engine's file and the breakpoint's lie in one folder tree:
// one's folder holds the other. A script run from the project's root and a
// breakpoint in its src/ do; two copies of a project side by side do not.
bool OneTree(const std::string& ran, const std::string& breakpoint) {
  return Under(ran, FolderOf(breakpoint)) || Under(breakpoint, FolderOf(ran));
}

bool Hit(const TEngineTrail& trail, const TBreakpointOutcome& bp) {
  return bp.hit_count > 0 || trail.StoppedAt(bp.file, bp.line) ||
         (bp.engine_line > 0 && trail.StoppedAt(bp.file, bp.engine_line));
}

std::string Place(const TBreakpointOutcome& bp) { return bp.file + ":" + std::to_string(bp.line); }

// "A, B and C", the first few of them and how many more.
std::string Listed(const std::vector<std::string>& items) {
  constexpr size_t kShown = 4;
  std::string out;
  const size_t shown = std::min(items.size(), kShown);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) out += i + 1 == shown && items.size() == shown ? " and " : ", ";
    out += items[i];
  }
  if (items.size() > shown) out += " and " + std::to_string(items.size() - shown) + " more";
  return out;
}

// Breakpoints in files the engine ran that it did not stop at.
std::string LineNotice(const std::vector<const TBreakpointOutcome*>& in_ran_files, bool engine_resolves,
                       TToldCauses& told) {
  std::vector<std::string> places;
  for (const TBreakpointOutcome* bp : in_ran_files) {
    // Only what the engine said: without its word a line never stopped at
    // may just not have run.
    if (engine_resolves && bp->resolved != TBreakpointResolved::Unresolved) continue;
    if (told.Tell((engine_resolves ? "unresolved " : "not stopped ") + Place(*bp))) places.push_back(Place(*bp));
  }
  if (places.empty()) return {};
  const bool one = places.size() == 1;
  if (engine_resolves)
    return "The engine ran the file of the breakpoint" + std::string(one ? " " : "s ") + Listed(places) +
           " but left " + (one ? "it" : "them") +
           " unresolved: it found no statement to stop at on " + (one ? "that line" : "those lines") +
           " (a declaration, the <?php line, a line past the end). Move " + (one ? "it" : "them") +
           " to a line with code.";
  return "No breakpoint stopped the engine, though it ran the file of the breakpoint" + std::string(one ? " " : "s ") +
         Listed(places) + ". " + (one ? "That line holds" : "Those lines hold") +
         " no statement, or the script did not reach " + (one ? "it" : "them") +
         "; this engine does not tell which.";
}

// Breakpoints only in files the engine never named, in another tree than its own.
std::string MappingNotice(const TEngineTrail& trail, const std::vector<TBreakpointOutcome>& breakpoints,
                          bool engine_resolves, TToldCauses& told, TRowAdvice advice) {
  const auto& named = trail.Named();
  if (named.empty()) return {};
  for (const auto& [file, uri] : named)
    for (const TBreakpointOutcome& bp : breakpoints)
      if (!file.empty() && OneTree(file, bp.file)) return {};
  std::vector<std::string> folders;
  std::vector<std::string> files;
  for (const TBreakpointOutcome& bp : breakpoints) {
    files.push_back(bp.file);
    const std::string folder = FolderOf(bp.file);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  std::sort(folders.begin(), folders.end());
  const std::string& script = named.front().second;
  if (!told.Tell("mapping " + FolderOf(script) + " " + Listed(folders))) return {};
  const bool dialog = advice == TRowAdvice::ConfigDialog;
  std::string row = dialog ? "a mapping row in the Config dialog from the engine's folder " + FolderOf(script) +
                                 " to your copy of it"
                           : "run vireo-dbgp with --map ';;" + FolderOf(script) + ";LOCAL', LOCAL the folder of your copy";
  for (const auto& [file, uri] : named) {
    if (const auto proposal = ProposeMapping(uri, files)) {
      row = dialog ? "the mapping row remote " + proposal->remote + " local " + proposal->local + " in the Config dialog"
                   : "run vireo-dbgp with --map ';;" + proposal->remote + ";" + proposal->local + "'";
      break;
    }
  }
  return std::string("None of your breakpoints was ") + (engine_resolves ? "placed or hit" : "hit") +
         ": the engine ran " + script + " and never named a file of theirs (in " + Listed(folders) +
         "). If it runs its own copy of your files, the mapping does not send them as paths it knows: " +
         (advice == TRowAdvice::ConfigDialog ? "add " : "") + row + ".";
}

}  // namespace

std::string UnhitBreakpointsNotice(const TEngineTrail& trail, const std::vector<TBreakpointOutcome>& breakpoints,
                                   bool engine_resolves, TToldCauses& told, TRowAdvice advice) {
  if (breakpoints.empty()) return {};
  if (std::any_of(breakpoints.begin(), breakpoints.end(), [&](const TBreakpointOutcome& bp) { return Hit(trail, bp); }))
    return {};
  std::vector<const TBreakpointOutcome*> in_ran_files;
  bool resolved = false;
  for (const TBreakpointOutcome& bp : breakpoints) {
    if (trail.HasRun(bp.file)) in_ran_files.push_back(&bp);
    resolved |= bp.resolved == TBreakpointResolved::Resolved;
  }
  if (!in_ran_files.empty()) return LineNotice(in_ran_files, engine_resolves, told);
  // A breakpoint resolved in a file the engine did not name still shows the
  // engine has that file.
  if (resolved) return {};
  return MappingNotice(trail, breakpoints, engine_resolves, told, advice);
}
