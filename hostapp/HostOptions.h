// vireo-host's command line.
#pragma once

#include <QString>
#include <QStringList>

#include "hostapp/FileRead.h"
#include "hostapp/HostVersion.h"

struct THostOptions {
  QStringList Files;
  // Modules named with --plugin, loaded after those of PluginsDirs.
  QStringList Plugins;
  // Scanned in order for *.so and NAME/NAME.so; a module whose file name an
  // earlier directory has already given is left out. Empty scans nothing.
  QStringList PluginsDirs;
  QString ConfigDir;
  // Where the host remembers its window and the files open in each view;
  // empty remembers nothing.
  QString SettingsFile;
  THostVersion Version;
  // What is not opened (--max-file-mb, --max-line-kb).
  TFileLimits Limits;
};

struct THostOptionsParse {
  enum { Run, Help, Error } Outcome = Run;
  THostOptions Options;
  // The help text for Help, the complaint for Error.
  QString Message;
};

// arguments as QCoreApplication::arguments() gives them (program first).
// applicationDir and configHome give the defaults of the plugins directories
// (plugins/ beside the program, then the installed plugins of its prefix) and
// of the plugin configuration directory.
THostOptionsParse ParseHostOptions(const QStringList& arguments, const QString& applicationDir,
                                   const QString& configHome);

// $XDG_CONFIG_HOME, or ~/.config when it is unset or empty.
QString DefaultConfigHome();
