#include "debugger/SessionStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "config/IniFile.h"
#include "protocol/DbgpPlatform.h"
#include "controller/BreakpointList.h"

namespace {

// Files set aside before this many are kept are left for the user to clear.
constexpr int kMostSetAside = 1000;

bool SameSession(const TSavedSession& a, const TSavedSession& b) {
  return a.watches == b.watches && std::equal(a.breakpoints.begin(), a.breakpoints.end(), b.breakpoints.begin(),
                                              b.breakpoints.end(), SameWanted);
}

// Renames from to to unless to exists; errno is set on failure.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a second name, which link gives only
  // when it is free, then the old name goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

TSessionStore::TSessionStore(std::filesystem::path configDir, IUserMessages& messages)
    : file_(SessionFileName(configDir)), messages_(messages) {
  lock_file_ = file_;
  lock_file_ += ".lock";
}

TSessionStore::~TSessionStore() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool TSessionStore::TakeLock(long& holder) {
  holder = 0;
  std::error_code ec;
  std::filesystem::create_directories(lock_file_.parent_path(), ec);
  // Close-on-exec: a script started from the editor must not hold it on.
  const int fd = ::open(lock_file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Without a lock file (a read-only folder) nothing can be written anyway,
  // and the save says so.
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char text[32] = {};
    if (::pread(fd, text, sizeof text - 1, 0) > 0) holder = std::strtol(text, nullptr, 10);
    ::close(fd);
    return false;
  }
  // Who holds it, for the message of the other.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    // The lock holds without the note too.
    const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)written;
  }
  lock_fd_ = fd;
  return true;
}

bool TSessionStore::FileAsKnown() const {
  if (!written_) return false;
  try {
    return SameSession(ReadSessionFile(file_), *written_);
  } catch (const EConfigError&) {
    return false;
  }
}

void TSessionStore::SetAside(const std::string& fault) {
  std::string text = fault + "\n\nThe breakpoints and watches of the last session were not restored. ";
  std::filesystem::path aside;
  int error = 0;
  for (int n = 1; n <= kMostSetAside; ++n) {
    aside = file_;
    aside += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
    errno = 0;
    if (RenameWithoutReplacing(file_, aside)) {
      error = 0;
      break;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  if (error != 0) {
    text += "The file could not be moved aside to " + aside.string() + " (" + std::strerror(error) +
            "); it is not written in this session. Move or repair it, then restart.";
    restored_ = false;
  } else {
    text += "The file was kept as " + aside.string() + "; repair it and rename it back to restore them.";
  }
  messages_.ShowMessage(text);
}

TSavedSession TSessionStore::Restore() {
  restored_ = true;
  long holder = 0;
  const bool writer = TakeLock(holder);
  if (!writer) {
    messages_.ShowMessage(
        "Another Vireo debugger window" + (holder > 0 ? " (in process " + std::to_string(holder) + ")" : std::string()) +
        " keeps the breakpoints and watches in " + file_.string() +
        ". What you change in this window is not kept for the next session while that one is open: work in "
        "that window, or close it and then this debugger window, and open this one again.");
  }
  try {
    TSavedSession saved = ReadSessionFile(file_);
    written_ = saved;
    return saved;
  } catch (const EConfigError& e) {
    // The window that writes the file sets it aside; this one only says why
    // nothing came back.
    if (writer) SetAside(e.what());
    else messages_.ShowMessage(std::string(e.what()) + "\n\nThe breakpoints and watches of the last session were not restored.");
    return {};
  }
}

void TSessionStore::Save(const TBreakpoints& breakpoints, const std::vector<std::string>& watches) {
  if (!restored_ || overtaken_) return;
  TSavedSession session{breakpoints, watches};
  if (written_ && SameSession(*written_, session)) return;
  if (lock_fd_ < 0) {
    long holder = 0;
    if (!TakeLock(holder)) return;
    // The other window has gone. What it wrote after this one read the
    // file would be lost to this window's list.
    if (lock_fd_ >= 0 && !FileAsKnown()) {
      overtaken_ = true;
      ::close(lock_fd_);
      lock_fd_ = -1;
      messages_.ShowMessage("The breakpoints and watches in " + file_.string() +
                            " were changed by another Vireo debugger window after this one read them. What you "
                            "change in this window is not kept: close this debugger window and open it again to "
                            "work on the file's list.");
      return;
    }
  }
  try {
    WriteSessionFile(file_, session);
    written_ = std::move(session);
    save_failure_shown_ = false;
  } catch (const EConfigError& e) {
    if (save_failure_shown_) return;
    save_failure_shown_ = true;
    messages_.ShowMessage(std::string(e.what()) +
                          "\n\nBreakpoints and watches will not be kept for the next session until it can be written.");
  }
}
