/*
 * Turns an argument list into options to run with, a help text or a complaint, leaving it to the
 * caller to print or exit. Default paths are built first from the two directories passed in, and
 * the same strings serve the help text and the result. Then the options are registered, parsed and
 * checked, and the first complaint ends the work. A result whose Outcome is still Run has
 * therefore passed each check.
 */
#include "hostapp/HostOptions.h"

#include <QCommandLineParser>
#include <QDir>

// Look at Outcome before Options: an early return leaves them partly filled. After a good
// --max-file-mb and a bad --max-line-kb, the file limit is set but Files is still empty.
THostOptionsParse ParseHostOptions(const QStringList& arguments, const QString& applicationDir,
                                   const QString& configHome) {
#ifndef VIREO_PREFIX_PLUGINS
#error "VIREO_PREFIX_PLUGINS names the installed plugins directory relative to the installed program's"
#endif
  // The order matters: MainWindow::PluginPaths scans the directories in turn and leaves out a file
  // whose name an earlier one has given.
  const QStringList pluginsDirs = {
      QDir(applicationDir).filePath(QStringLiteral("plugins")),
      QDir::cleanPath(QDir(applicationDir).filePath(QStringLiteral(VIREO_PREFIX_PLUGINS)))};
  // These two lines join names without touching the disk; MainWindow::Start makes the
  // configuration directory.
  const QString configDir = QDir(configHome).filePath(QStringLiteral("vireo-host/plugins/config"));
  const QString settingsFile = QDir(configHome).filePath(QStringLiteral("vireo-host/vireo-host.conf"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("A small editor that hosts Vireo plugin modules.\n\n"
                     "Plugin modules are loaded from %1, then from %2 (every *.so there\n"
                     "and every NAME/NAME.so; a name found in the first is not loaded again from the\n"
                     "second), then those given with --plugin. Plugins keep their settings in %3\n"
                     "($XDG_CONFIG_HOME/vireo-host/plugins/config) unless --config-dir says otherwise.\n"
                     "The window and the files open in each view are remembered in %4; started\n"
                     "without files, the host opens those of its last run.")
          .arg(pluginsDirs[0], pluginsDirs[1], configDir, settingsFile));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption plugin(QStringLiteral("plugin"),
                                  QStringLiteral("Load the plugin module PATH as well (repeatable)."),
                                  QStringLiteral("PATH"));
  const QCommandLineOption config(QStringLiteral("config-dir"),
                                  QStringLiteral("Hand plugins DIR as their configuration directory."),
                                  QStringLiteral("DIR"));
  // The default is spelled out in this text but comes from the initializers of THostVersion, so a
  // change to one needs a change to the other.
  const QCommandLineOption version(QStringLiteral("host-version"),
                                   QStringLiteral("Report host version MAJOR.MINOR[.PATCH] (default 8.6)."),
                                   QStringLiteral("VERSION"));
  // The help takes its size defaults from the struct itself, turned back into the option's unit:
  // 2^28 bytes >> 20 shows 256, and 2^20 bytes >> 10 shows 1024.
  const TFileLimits defaults;
  const QCommandLineOption maxFile(QStringLiteral("max-file-mb"),
                                   QStringLiteral("Open no file larger than N MiB (default %1).")
                                       .arg(defaults.MaxFileBytes >> 20),
                                   QStringLiteral("N"));
  const QCommandLineOption maxLine(QStringLiteral("max-line-kb"),
                                   QStringLiteral("Open no file with a line longer than N KiB (default %1).")
                                       .arg(defaults.MaxLineBytes >> 10),
                                   QStringLiteral("N"));
  parser.addOption(help);
  parser.addOption(maxFile);
  parser.addOption(maxLine);
  parser.addOption(plugin);
  parser.addOption(config);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Files to open."),
                               QStringLiteral("[FILE...]"));

  THostOptionsParse result;
  // parse() reports a bad command line by returning false, where process() would print and end the
  // program itself.
  if (!parser.parse(arguments)) {
    result.Outcome = THostOptionsParse::Error;
    result.Message = parser.errorText();
    return result;
  }
  // Help is looked at before the option values, so --help with a malformed version or size still
  // shows the help. An unknown option has already ended in the error above.
  if (parser.isSet(help)) {
    result.Outcome = THostOptionsParse::Help;
    // Qt names the program from the application object, which does not
    // exist yet when the options are read.
    result.Message = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                               QStringLiteral("vireo-host"));
    return result;
  }
  // Without the option, the version keeps the struct's initial 8 and "6".
  if (parser.isSet(version)) {
    const std::optional<THostVersion> v = ParseHostVersion(parser.value(version));
    if (!v) {
      result.Outcome = THostOptionsParse::Error;
      result.Message = QStringLiteral("--host-version wants MAJOR.MINOR[.PATCH] with at most three digits "
                                      "after the major number, not \"%1\"")
                           .arg(parser.value(version));
      return result;
    }
    result.Options.Version = *v;
  }
  // A size option: a whole number from 1 to 2^20 of its unit (MiB or KiB).
  const auto size = [&](const QCommandLineOption& option, int shift, qint64& bytes) {
    // An option that is not given counts as success and leaves bytes at the limit TFileLimits
    // starts with.
    if (!parser.isSet(option)) return true;
    bool ok = false;
    const qint64 n = parser.value(option).toLongLong(&ok);
    // ok is false for text that is no number, such as "12x". The upper bound also keeps the shift
    // below within qint64: 2^20 << 20 is 2^40.
    if (!ok || n <= 0 || n > (qint64{1} << 20)) {
      result.Outcome = THostOptionsParse::Error;
      result.Message = QStringLiteral("--%1 wants a whole number from 1 to 1048576, not \"%2\"")
                           .arg(option.names().first(), parser.value(option));
      return false;
    }
    // For example, 2 becomes 2097152 bytes with --max-file-mb (shift 20) and 2048 with
    // --max-line-kb (shift 10).
    bytes = n << shift;
    return true;
  };
  // The || stops at the first bad option, so Message speaks of the file size when both are wrong.
  if (!size(maxFile, 20, result.Options.Limits.MaxFileBytes) ||
      !size(maxLine, 10, result.Options.Limits.MaxLineBytes))
    return result;
  result.Options.Files = parser.positionalArguments();
  result.Options.Plugins = parser.values(plugin);
  result.Options.PluginsDirs = pluginsDirs;
  // Plugins may change their working directory; they get the directory whole.
  result.Options.ConfigDir = QDir(parser.isSet(config) ? parser.value(config) : configDir).absolutePath();
  result.Options.SettingsFile = settingsFile;
  return result;
}

QString DefaultConfigHome() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  return xdg.isEmpty() ? QDir::home().filePath(QStringLiteral(".config")) : xdg;
}
