/*
 * Stores the window geometry and the list of open files through QSettings and reads them back.
 * Both functions use the same keys and walk the files as an array in order, so a session comes
 * back in its tab order.
 */
#include "hostapp/HostSession.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString GeometryKey = QStringLiteral("Window/geometry");
const QString FilesKey = QStringLiteral("Files");
const QString PathKey = QStringLiteral("path");
const QString ViewKey = QStringLiteral("view");
const QString CurrentKey = QStringLiteral("current");
// Any other value in the file, or none, reads back as the primary view.
const QString SecondView = QStringLiteral("second");
}  // namespace

THostSession LoadHostSession(const QString& path) {
  THostSession session;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return session;
  QSettings settings(path, QSettings::IniFormat);
  session.Geometry = settings.value(GeometryKey).toByteArray();
  const int count = std::min(settings.beginReadArray(FilesKey), MaxSessionFiles);
  for (int i = 0; i < count; ++i) {
    settings.setArrayIndex(i);
    TSessionFile file{settings.value(PathKey).toString(), settings.value(ViewKey).toString() == SecondView,
                      settings.value(CurrentKey).toBool()};
    // An entry without a path is dropped, so the session may hold fewer files than the array.
    if (!file.Path.isEmpty()) session.Files.push_back(std::move(file));
  }
  settings.endArray();
  return session;
}

bool SaveHostSession(const QString& path, const THostSession& session, QString& error) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    error = QStringLiteral("cannot make the directory %1").arg(QFileInfo(path).absolutePath());
    return false;
  }
  QSettings settings(path, QSettings::IniFormat);
  // Without this, entries of a longer earlier list would stay in the file: after five files,
  // saving two would leave three behind.
  settings.clear();
  settings.setValue(GeometryKey, session.Geometry);
  settings.beginWriteArray(FilesKey, static_cast<int>(session.Files.size()));
  for (size_t i = 0; i < session.Files.size(); ++i) {
    settings.setArrayIndex(static_cast<int>(i));
    const TSessionFile& file = session.Files[i];
    settings.setValue(PathKey, file.Path);
    settings.setValue(ViewKey, file.Second ? SecondView : QStringLiteral("primary"));
    settings.setValue(CurrentKey, file.Current);
  }
  settings.endArray();
  // Writes now, so that status covers the write; left to the destructor, a failure would go
  // unnoticed.
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    error = QStringLiteral("cannot write %1").arg(path);
    return false;
  }
  return true;
}
