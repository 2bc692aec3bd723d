// Why the user's breakpoints did not stop an engine, said once when its run
// ends.
//
// An engine names the files its script runs: its script (init), the files of
// its stops and stack frames, and, with resolved breakpoints on (Xdebug 3.2),
// the file of each breakpoint it resolves as the file is compiled. When a run
// ends without a stop at any of the user's breakpoints, the breakpoints that
// could not have stopped it are explained:
// - one in a file the engine ran that it left unresolved: the engine found
//   no statement on that line (Xdebug: a declaration, the <?php line, a line
//   past the file's end);
// - with an engine that does not resolve breakpoints, one in a file it ran
//   that never stopped it: only that is known;
// - none of the breakpoints' files named by the engine, none resolved, and
//   every file it named in another folder tree than theirs: the engine runs
//   its own copy, and no mapping row sends the user's files as paths it
//   knows.
// Each cause is told once in the editor's session (TToldCauses), so a script
// run ten times gives one notice.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protocol/DbgpTypes.h"

// What one engine named of the files its script ran, and where it stopped.
// Bounded: an engine names as many files as it likes.
class TEngineTrail {
 public:
  // file: the local name the mapping gave (empty when none); uri: the
  // engine's own name.
  void Ran(const std::string& file, const std::string& uri);
  // A stop names the file it is in.
  void Stopped(const std::string& file, const std::string& uri, int line);
  // Every frame's file, and the top frame's place as a stop.
  void Stack(const TStackList& stack);
  bool HasRun(const std::string& file) const { return files_.count(file) > 0; }
  bool StoppedAt(const std::string& file, int line) const { return stops_.count({file, line}) > 0; }
  // The files in the order the engine first named them, local name and URI.
  const std::vector<std::pair<std::string, std::string>>& Named() const { return named_; }

 private:
  std::set<std::string> files_;
  std::vector<std::pair<std::string, std::string>> named_;
  std::set<std::pair<std::string, int>> stops_;
};
inline constexpr size_t kMaxTrailFiles = 1024;
inline constexpr size_t kMaxTrailStops = 4096;

// One of the user's breakpoints that stops each time its line runs, as one
// engine has it.
struct TBreakpointOutcome {
  std::string file;  // local
  int line = 0;      // the user's line
  int engine_line = 0;  // where the engine put it; 0: the user's
  int hit_count = 0;    // as the engine last listed it
  TBreakpointResolved resolved = TBreakpointResolved::Unknown;
};

// The causes told in this editor session.
class TToldCauses {
 public:
  // False when the cause was told before.
  bool Tell(const std::string& cause);
  bool Told(const std::string& cause) const { return told_.count(cause) > 0; }

 private:
  std::set<std::string> told_;
};
inline constexpr size_t kMaxToldCauses = 4096;

// Where the user adds a mapping row: the plugin's Config dialog, or
// vireo-dbgp's --map.
enum class TRowAdvice { ConfigDialog, MapOption };

// The notice for the end of an engine's run, or empty text when a
// breakpoint stopped it, the user has none, or every cause was told; notes
// in told what it tells. engine_resolves: the engine has resolved
// breakpoints turned on, so an unresolved one means what it says.
std::string UnhitBreakpointsNotice(const TEngineTrail& trail, const std::vector<TBreakpointOutcome>& breakpoints,
                                   bool engine_resolves, TToldCauses& told,
                                   TRowAdvice advice = TRowAdvice::ConfigDialog);
