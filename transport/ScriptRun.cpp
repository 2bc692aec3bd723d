/*
 * Builds the command line that runs a PHP script with Xdebug connecting back to a local port, and
 * runs it as a child process. PhpDebugLaunch fills a TScriptLaunch, which LaunchText can turn into
 * display text and TScriptRun::Start hands to QProcess. From then on Qt signals drive everything:
 * ready-read signals feed the output callback through Read, and the finished and error signals
 * lead to the ended or failed callback.
 */
#include "transport/ScriptRun.h"

#include <QFileInfo>
#include <QRegularExpression>

// Double quotes group words, so -a "b c" gives two words; single quotes are ordinary characters
// here, so LaunchText's quoting is not undone by this.
QStringList SplitArguments(const std::string& text) { return QProcess::splitCommand(QString::fromStdString(text)); }

TScriptLaunch PhpDebugLaunch(const std::string& phpCommand, const QString& script, const QStringList& scriptArguments,
                             uint16_t port, const std::string& directory) {
  TScriptLaunch launch;
  QStringList words = SplitArguments(phpCommand);
  // takeFirst needs a non-empty list, and the empty program tells the caller that there is nothing
  // to run.
  if (words.isEmpty()) return launch;
  launch.program = words.takeFirst();
  launch.arguments = words;
  // PHP takes options only before the script name; whatever follows it goes to the script. "php
  // -n" with port 9003 thus becomes php -n, the four -d options ending in client_port=9003, the
  // script, then its arguments.
  launch.arguments << QStringLiteral("-dxdebug.mode=debug") << QStringLiteral("-dxdebug.start_with_request=yes")
                   << QStringLiteral("-dxdebug.client_host=127.0.0.1")
                   << QStringLiteral("-dxdebug.client_port=%1").arg(port) << script << scriptArguments;
  launch.workingDirectory =
      directory.empty() ? QFileInfo(script).absolutePath() : QString::fromStdString(directory);
  return launch;
}

QString LaunchText(const TScriptLaunch& launch) {
  QStringList words{launch.program};
  words << launch.arguments;
  for (QString& w : words) {
    // An empty word must be quoted too, or it would vanish from the line. Inside single quotes a
    // quote has to close, escape and reopen them: it's becomes 'it'\''s'.
    if (w.isEmpty() || w.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_./=:,+@%-]"))))
      w = u'\'' + QString(w).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
  }
  return words.join(u' ');
}

TScriptRun::TScriptRun(TOutput onOutput, QObject* parent) : QObject(parent), onOutput_(std::move(onOutput)) {
  if (onOutput_) {
    connect(&process_, &QProcess::readyReadStandardOutput, this,
            [this] { Read(QProcess::StandardOutput); });
    connect(&process_, &QProcess::readyReadStandardError, this, [this] { Read(QProcess::StandardError); });
  } else {
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
  }
  // The remaining output is read before onEnded_ runs, so the receiver has all of it when it
  // learns of the end.
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    if (onOutput_) {
      Read(QProcess::StandardOutput);
      Read(QProcess::StandardError);
    }
    if (onEnded_) onEnded_(status == QProcess::NormalExit ? code : -1);
  });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Other errors, such as a crash, are followed by finished, which reports them; only a failed
    // start has no finished signal.
    if (error != QProcess::FailedToStart || !onFailed_) return;
    const QString dir = launch_.workingDirectory;
    const bool noDir = !dir.isEmpty() && !QFileInfo(dir).isDir();
    const QString what = noDir ? QStringLiteral("the working directory \"%1\" is not a folder").arg(dir)
                               : process_.errorString();
    onFailed_(QStringLiteral("Cannot start \"%1\": %2.\n%3")
                  .arg(launch_.program, what, QString::fromStdString(howToFix_))
                  .toStdString());
  });
}

TScriptRun::~TScriptRun() {
  // QProcess kills a script still running as it goes; by then the callbacks
  // are gone, so its end may not reach them.
  process_.disconnect(this);
}

void TScriptRun::Start(const TScriptLaunch& launch, const std::string& howToFix, TEnded onEnded,
                       TFailed onFailed) {
  launch_ = launch;
  howToFix_ = howToFix;
  onEnded_ = std::move(onEnded);
  onFailed_ = std::move(onFailed);
  process_.setProgram(launch.program);
  process_.setArguments(launch.arguments);
  process_.setWorkingDirectory(launch.workingDirectory);
  // Standard input stays ours: the script reads an empty one.
  process_.setStandardInputFile(QProcess::nullDevice());
  process_.start();
}

void TScriptRun::Read(QProcess::ProcessChannel channel) {
  process_.setReadChannel(channel);
  const QByteArray bytes = process_.readAll();
  if (!bytes.isEmpty()) onOutput_(bytes.toStdString());
}
