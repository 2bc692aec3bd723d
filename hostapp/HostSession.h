// What vireo-host remembers between runs: its window's geometry and the
// files open in each view, in an INI file of its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct TSessionFile {
  QString Path;
  // In the second view rather than the primary one.
  bool Second = false;
  // The document its view showed.
  bool Current = false;
};

struct THostSession {
  QByteArray Geometry;
  // In tab order, the primary view's first.
  std::vector<TSessionFile> Files;
};

// At most this many files are read back: the file may have been edited by hand.
inline constexpr int MaxSessionFiles = 500;

// An empty session when the file is missing or unreadable.
THostSession LoadHostSession(const QString& path);
// false with a reason when the file cannot be written.
bool SaveHostSession(const QString& path, const THostSession& session, QString& error);
