/*
 * Opens a listening Unix stream socket at a given path, after checking that the place is fit for
 * it. OpenUnixListenSocket checks the path's form first, then the folder, then clears a leftover
 * socket, and only then binds, restricts the mode and listens. Each helper returns false with the
 * reason in the shared error string, and the first failure ends the sequence. On success the
 * caller owns the returned descriptor.
 */
#include "transport/UnixSocketFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How many connections may wait to be accepted.
constexpr int kBacklog = 128;

// Reads errno, so it has to run before any other system call can change it.
std::string SystemReason() { return std::strerror(errno); }

// The path must be shorter than sun_path, which OpenUnixListenSocket checks; the zeroed struct
// then supplies the terminating null.
sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

// Expects a path with a slash in it: "/run/x.sock" gives "/run", while "/x.sock" gives "/" rather
// than an empty string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool FolderIsTheUsers(const std::string& folder, std::string& error) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    error = "its folder " + folder + " cannot be used: " + SystemReason() + ". Create it (mkdir -m 700 " + folder +
            ") or choose a socket in $XDG_RUNTIME_DIR";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  // Mode 0755 passes, since only the owner may write; 0775 fails on its group write bit.
  if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = "its folder " + folder + " is not yours alone (others may write to it or own it), so another user could "
            "put their own socket in its place. Choose a socket in a folder only you can write, such as "
            "$XDG_RUNTIME_DIR (/run/user/" + std::to_string(::getuid()) + ")";
    return false;
  }
  return true;
}

// Removes a socket file that nobody accepts on; false (with error) when a
// program listens there or the file is something else.
bool ClearStaleSocket(const std::string& path, std::string& error) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at the path is refused as no socket. A
  // missing file is the normal case and leaves nothing to clear.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || (error = SystemReason(), false);
  if (!S_ISSOCK(st.st_mode)) {
    error = "a file that is not a socket is there: remove it or choose another path";
    return false;
  }
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    error = SystemReason();
    return false;
  }
  const sockaddr_un address = AddressOf(path);
  // A connection that succeeds proves that a process is listening there, so its socket must stay.
  const bool taken = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  if (taken) {
    error = "another program listens on it: close that program or choose another path";
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    error = "the socket left there by an ended program cannot be removed: " + SystemReason();
    return false;
  }
  return true;
}

}  // namespace

int OpenUnixListenSocket(const std::string& path, std::string& error) {
  // The size test keeps one byte of sun_path for the terminating null.
  if (path.empty() || path.front() != '/' || path.size() >= sizeof(sockaddr_un::sun_path)) {
    error = "\"" + path + "\" is no absolute path that a Unix socket can have";
    return -1;
  }
  if (!FolderIsTheUsers(FolderOf(path), error) || !ClearStaleSocket(path, error)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = SystemReason();
    return -1;
  }
  const sockaddr_un address = AddressOf(path);
  // The mode is set before listen: until then nobody can connect, so there
  // is no moment in which the socket is open to others.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // The reason is taken before close, which may change errno. The path is not unlinked here,
    // because a failed bind created nothing there.
    error = SystemReason();
    ::close(fd);
    return -1;
  }
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, kBacklog) != 0) {
    // From here on the socket file is our own, so a failure removes it along with the descriptor.
    error = SystemReason();
    ::close(fd);
    ::unlink(path.c_str());
    return -1;
  }
  return fd;
}
