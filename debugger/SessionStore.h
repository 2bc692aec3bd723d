// Keeps the breakpoint master list and the watch expressions in the session
// file of the plugin configuration directory: read once when the debugger
// window is made, written when a field it keeps has changed. A file that cannot be read is
// reported, then moved aside to NAME.bad so that the next save does not
// replace what the user may still want.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/SessionFile.h"

class IUserMessages;

class TSessionStore {
 public:
  TSessionStore(std::filesystem::path configDir, IUserMessages& messages);

  // What the file holds; empty when it is missing or could not be read.
  TSavedSession Restore();
  // Writes the session unless the file holds it already. A failure is
  // reported once, not on every change.
  void Save(const TBreakpoints& breakpoints, const std::vector<std::string>& watches);

 private:
  std::filesystem::path file_;
  IUserMessages& messages_;
  bool save_failure_shown_ = false;
  // Nothing is written before the file was read: a save must never replace
  // a file whose contents have not been restored or kept aside.
  bool restored_ = false;
  // What the file holds, as read or last written; none when unknown.
  std::optional<TSavedSession> written_;
};
