/*
 * Judges a path by its metadata, from stat and then access, and returns the first obstacle found
 * as a phrase, or an empty string when there is none.
 */
#include "controller/FrameFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string WhyFileCannotBeShown(const std::string& path) {
  if (path.empty()) return "the engine's path names no file on this machine";
  // stat, not open: opening a device can act on it (a tape rewinds).
  struct stat st {};
  // stat follows symbolic links, so a link is judged by its target and a dangling one gives
  // ENOENT.
  if (::stat(path.c_str(), &st) != 0) {
    // Saved at once, since building the strings below may change errno.
    const int error = errno;
    if (error == ENAMETOOLONG) return "its path is longer than this system allows";
    if (error == ENOENT) return "it does not exist on this machine";
    if (error == EACCES) return "you may not reach it (" + std::string(std::strerror(error)) + ")";
    return std::strerror(error);
  }
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO (named pipe), not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "it is a socket, not a regular file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return "you may not read it (" + std::string(std::strerror(errno)) + ")";
  return {};
}
