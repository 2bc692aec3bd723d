// Keeps the breakpoint master list and the watch expressions in the session
// file of the plugin configuration directory: read once when the debugger
// window is made, written when a field it keeps has changed.
//
// A file that cannot be read is reported, then moved aside to a name of its
// own (NAME.bad, NAME.bad.2, ...; an earlier one is never replaced) so that
// the next save does not replace what the user may still want.
//
// One debugger window writes the file: the first to restore it takes a lock
// (NAME.lock, held while the store lives). Another one, in a second
// vireo-host with the same configuration folder, is told that its changes
// are not kept and writes nothing, so that neither silently undoes the
// other's changes; once the lock is free and the file is still as it read
// it, that one writes again.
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
  ~TSessionStore();
  TSessionStore(const TSessionStore&) = delete;
  TSessionStore& operator=(const TSessionStore&) = delete;

  // What the file holds; empty when it is missing or could not be read.
  TSavedSession Restore();
  // Writes the session unless the file holds it already. A failure is
  // reported once, not on every change.
  void Save(const TBreakpoints& breakpoints, const std::vector<std::string>& watches);

 private:
  // Takes the lock when it is free; false with the holder's process id (0
  // when unknown) when another store holds it.
  bool TakeLock(long& holder);
  // Whether the file holds what this store last read or wrote.
  bool FileAsKnown() const;
  void SetAside(const std::string& fault);

  std::filesystem::path file_;
  std::filesystem::path lock_file_;
  IUserMessages& messages_;
  int lock_fd_ = -1;
  bool save_failure_shown_ = false;
  // Nothing is written before the file was read: a save must never replace
  // a file whose contents have not been restored or kept aside.
  bool restored_ = false;
  // Another store has written the file since this one read it: this one no
  // longer writes.
  bool overtaken_ = false;
  // What the file holds, as read or last written; none when unknown.
  std::optional<TSavedSession> written_;
};
