/*
 * Loads a regular file into memory and refuses it at the first step that fails: opening, the kind
 * and size of what was opened, the reading itself, and last the longest line. ReadRegularFile runs
 * these steps; LongestLine serves the last one, which needs the complete contents. A refusal
 * leaves a phrase without a subject in error, such as "is a directory".
 */
#include "hostapp/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("FileRead", text); }

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return Tr("is a directory");
  if (S_ISFIFO(mode)) return Tr("is a FIFO (named pipe), not a regular file");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Tr("is a device, not a regular file");
  if (S_ISSOCK(mode)) return Tr("is a socket, not a regular file");
  return Tr("is not a regular file");
}

QString TooLarge(qint64 maxBytes) {
  return Tr("is larger than %1 MiB, the most this editor opens (see --max-file-mb)").arg(maxBytes >> 20);
}

}  // namespace

// A last line without a line end counts too, and empty input gives 0. For "ab\r\nc" the first line
// ends at index 3 and loses its '\r', which leaves 2; the second has length 1, so the result is 2.
qsizetype LongestLine(const QByteArray& bytes) {
  qsizetype longest = 0;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  while (start <= n) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = n;
    qsizetype length = end - start;
    if (length > 0 && bytes[end - 1] == '\r') --length;
    longest = std::max(longest, length);
    start = end + 1;
  }
  return longest;
}

bool ReadRegularFile(const QString& path, const TFileLimits& limits, QByteArray& bytes, QString& error) {
  const qint64 maxBytes = limits.MaxFileBytes;
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever.
  // What was opened is then checked, not the name.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  // Closes the descriptor on each return below, after error has been built from errno.
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = KindOf(st.st_mode);
    return false;
  }
  if (st.st_size > maxBytes) {
    error = TooLarge(maxBytes);
    return false;
  }
  // Up to here the caller's bytes are untouched; a refusal further down leaves in them what was
  // read so far.
  bytes.clear();
  bytes.reserve(static_cast<qsizetype>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrnoText(errno);
      return false;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (bytes.size() + n > maxBytes) {
      error = TooLarge(maxBytes);
      return false;
    }
    bytes.append(chunk, static_cast<qsizetype>(n));
  }
  const qsizetype longest = LongestLine(bytes);
  if (longest > limits.MaxLineBytes) {
    error = Tr("has a line of %1 KiB; lines longer than %2 KiB would stop the editor for seconds while it "
               "lays them out (see --max-line-kb)")
                .arg(longest >> 10)
                .arg(limits.MaxLineBytes >> 10);
    return false;
  }
  return true;
}
