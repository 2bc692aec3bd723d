// The file "vireo-session.ini" in the plugin configuration directory: the
// breakpoint master list and the watch expressions, kept across restarts.
// Engine ids, marker handles and hit counts belong to one run and are not
// kept. Everything read back is checked, since the file may have been edited
// by hand or damaged; nothing is written that the reader would refuse.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/DbgpTypes.h"

struct TSavedSession {
  TBreakpoints breakpoints;
  std::vector<std::string> watches;
};

// No more entries than this of either kind are kept, written or read.
constexpr size_t kMaxSessionEntries = 10000;

// The file inside the configuration directory.
std::filesystem::path SessionFileName(const std::filesystem::path& configDir);

// Why the file cannot keep the breakpoint as it is (a line or hit value out
// of range, a hit condition other than ">=", "==" or "%"); empty when it
// can. The reader refuses such a value, so it is refused where it comes in.
std::string BreakpointKeepFault(const TBreakpoint& bp);

// A missing file gives an empty session. A file that cannot be used (see
// TIniFile), holds a value that is not valid (an unknown breakpoint type, a
// fault of BreakpointKeepFault, too many entries), lacks a key that the
// writer writes or fewer entries than it says it holds (a file cut off)
// throws EConfigError naming the file and the fault. Time and memory grow
// linearly with the file.
TSavedSession ReadSessionFile(const std::filesystem::path& file);

// Replaces the file with the session (its directory is created when
// missing). Empty watches are left out, as the reader skips them. Throws
// EConfigError naming the file, and leaves the file as it was, when it
// cannot be written or the session holds what the reader would refuse (more
// than kMaxSessionEntries of a kind, a breakpoint with a
// BreakpointKeepFault).
void WriteSessionFile(const std::filesystem::path& file, const TSavedSession& session);
