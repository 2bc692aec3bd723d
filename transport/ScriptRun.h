// A PHP script started under Xdebug against a listener of ours: the program
// and its arguments as a list (never through a shell), and the process that
// runs them, whose output is read as it comes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QObject>
#include <QProcess>
#include <QStringList>

struct TScriptLaunch {
  QString program;
  QStringList arguments;
  QString workingDirectory;
};

// phpCommand is the PHP program with any options of its own ("php -n");
// scriptArguments one command-line text, split as a shell would split it
// but never given to one. An empty directory runs the script in its own
// folder. Empty program when phpCommand holds no word.
TScriptLaunch PhpDebugLaunch(const std::string& phpCommand, const QString& script, const QStringList& scriptArguments,
                             uint16_t port, const std::string& directory = {});
QStringList SplitArguments(const std::string& text);

// The launch as a line the user could type into a shell, for messages.
QString LaunchText(const TScriptLaunch& launch);

class TScriptRun : public QObject {
 public:
  // Without onOutput the script's output goes to this process's own
  // standard output and error.
  using TOutput = std::function<void(const std::string& bytes)>;
  // Exit status, or -1 when the script was killed (crashed).
  using TEnded = std::function<void(int status)>;
  // What failed and what to do, when the program could not be started.
  using TFailed = std::function<void(const std::string& text)>;

  explicit TScriptRun(TOutput onOutput, QObject* parent = nullptr);
  ~TScriptRun() override;

  // Either onEnded or onFailed is called, once. howToFix ends the failure
  // text: where the user sets the PHP command.
  void Start(const TScriptLaunch& launch, const std::string& howToFix, TEnded onEnded, TFailed onFailed);
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  qint64 ProcessId() const { return process_.processId(); }

 private:
  void Read(QProcess::ProcessChannel channel);

  QProcess process_;
  TOutput onOutput_;
  TEnded onEnded_;
  TFailed onFailed_;
  TScriptLaunch launch_;
  std::string howToFix_;
};
