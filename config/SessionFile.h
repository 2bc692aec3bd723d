// The file "vireo-session.ini" in the plugin configuration directory: the
// breakpoint master list and the watch expressions, kept across restarts.
// Engine ids, marker handles and hit counts belong to one run and are not
// kept. Everything read back is checked, since the file may have been edited
// by hand or damaged.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/DbgpTypes.h"

struct TSavedSession {
  TBreakpoints breakpoints;
  std::vector<std::string> watches;
};

// The file inside the configuration directory.
std::filesystem::path SessionFileName(const std::filesystem::path& configDir);

// A missing file gives an empty session. A file that cannot be used (see
// TIniFile) or holds a value that is not valid (an unknown breakpoint type,
// a line or hit value that is not a number in range, a hit condition other
// than ">=", "==" or "%", too many entries) throws EConfigError naming the
// file and the fault.
TSavedSession ReadSessionFile(const std::filesystem::path& file);

// Replaces the file with the session (its directory is created when
// missing). Throws EConfigError naming the file when it cannot be written.
void WriteSessionFile(const std::filesystem::path& file, const TSavedSession& session);

// No more entries than this of either kind are read.
constexpr size_t kMaxSessionEntries = 10000;
