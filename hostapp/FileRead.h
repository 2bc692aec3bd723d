// Reading a file the user asked to edit, which may be anything a name can
// stand for: a FIFO that blocks until someone writes, a device without end,
// a file far larger than an editor can hold.
#pragma once

#include <QByteArray>
#include <QString>

// What the editor opens (--max-file-mb, --max-line-kb). Scintilla lays out
// a line whole once it shows, at about a second per MiB: a file of one 20 MB
// line would stop the user interface for tens of seconds.
struct TFileLimits {
  qint64 MaxFileBytes = qint64{256} << 20;
  qint64 MaxLineBytes = qint64{1} << 20;
};

// Reads a regular file within the limits, without ever blocking on the
// open. False with a reason for the user otherwise.
bool ReadRegularFile(const QString& path, const TFileLimits& limits, QByteArray& bytes, QString& error);

// The length in bytes of the longest line (without its line end).
qsizetype LongestLine(const QByteArray& bytes);
