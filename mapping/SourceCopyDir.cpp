#include "mapping/SourceCopyDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

bool IsDirectory(const char* path) {
  struct stat st {};
  return path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaseDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsDirectory(runtime)) return runtime;
  if (const char* tmp = std::getenv("TMPDIR"); IsDirectory(tmp)) return tmp;
  return "/tmp";
}

// The directory lives as long as the process; its destructor runs at a
// normal exit (and when a module holding it is unloaded).
struct TDirectory {
  std::string path;  // with a trailing "/", empty until made
  ~TDirectory() { Remove(); }
  void Remove() {
    if (path.empty()) return;
    std::error_code ec;
    // remove_all removes links themselves, never what they point at.
    std::filesystem::remove_all(path, ec);
    path.clear();
  }
};

TDirectory& Directory() {
  static TDirectory dir;
  return dir;
}

// Writes all of bytes; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

namespace SourceCopyDir {

std::string Path(std::string* error) {
  TDirectory& dir = Directory();
  if (!dir.path.empty()) return dir.path;
  std::string base = BaseDirectory();
  if (base.back() != '/') base += '/';
  std::string pattern = base + "vireo-copies-XXXXXX";
  // mkdtemp makes the directory with mode 0700 under a name nobody can guess.
  if (mkdtemp(pattern.data()) == nullptr) {
    if (error)
      *error = "Cannot create a private folder for source copies in \"" + base +
               "\": " + ErrnoText(errno) +
               ". Make that folder writable, or point XDG_RUNTIME_DIR or TMPDIR to one that is.";
    return {};
  }
  dir.path = pattern + "/";
  return dir.path;
}

bool WriteReadOnly(const std::string& name, std::string_view bytes, std::string& error) {
  std::string reason;
  const std::string dir = Path(&reason);
  if (dir.empty() || name.compare(0, dir.size(), dir) != 0 ||
      name.find('/', dir.size()) != std::string::npos) {
    error = dir.empty() ? reason : "\"" + name + "\" is not in the folder for source copies.";
    return false;
  }
  const size_t leaf = name.size() - dir.size();
  const long max_leaf = pathconf(dir.c_str(), _PC_NAME_MAX);
  if (max_leaf > 0 && leaf > static_cast<size_t>(max_leaf)) {
    error = "Its file name would be " + std::to_string(leaf) +
            " bytes long, more than the file system allows (" + std::to_string(max_leaf) +
            "). Map this file to a local path instead.";
    return false;
  }

  std::random_device seed;
  std::mt19937_64 random(seed());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".part-%016llx", static_cast<unsigned long long>(random()));
    temp = dir + suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "Cannot create a file in \"" + dir + "\": " + ErrnoText(errno) + ".";
    return false;
  }
  // Read-only through the descriptor: the name could be someone else's by now.
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, S_IRUSR) == 0;
  int saved = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(temp.c_str(), name.c_str()) == 0) return true;
  if (ok) saved = errno;
  ::unlink(temp.c_str());
  error = "Cannot write \"" + name + "\": " + ErrnoText(saved) + ".";
  return false;
}

void RemoveAll() { Directory().Remove(); }

}  // namespace SourceCopyDir
