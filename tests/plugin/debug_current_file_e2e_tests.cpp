// "Debug Current File" in vireo-host with the plugin and a real PHP engine
// with Xdebug: the shortcut starts the document's script against the
// listener (opening it when closed), with the arguments and working folder
// of the settings; its output reaches the Output window once; a PHP that
// cannot be started is named with what to do.
#include <QPlainTextEdit>

#include "engine_fixture.h"

namespace {

constexpr QKeyCombination DebugCurrentFileKey = Qt::CTRL | Qt::SHIFT | Qt::Key_F5;

class DebugCurrentFile : public EngineInHost {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    script = dir.filePath(QStringLiteral("args.php"));
    WriteBytes(script,
               "<?php\n"
               "$seen = implode('|', array_slice($argv, 1));\n"
               "echo \"args: $seen\\n\";\n"
               "echo 'cwd: ' . getcwd() . \"\\n\";\n"
               "exit(3);\n");
    sample = script;
    workDir = dir.filePath(QStringLiteral("work dir"));
    ASSERT_TRUE(QDir().mkpath(workDir));
  }

  QString OutputText() {
    QWidget* output = ToolWindow(DebuggerWindow(), "TDebugOutputForm");
    auto* memo = output ? output->findChild<QPlainTextEdit*>(QStringLiteral("output")) : nullptr;
    return memo ? memo->toPlainText() : QString();
  }

  QString workDir;
};

TEST_F(DebugCurrentFile, TheShortcutOpensTheListenerAndDebugsTheScriptWithItsArguments) {
  // The listener starts closed: the command must open it itself.
  WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) +
           "\nstart_closed=1\nbreak_first_line=1\nrun_arguments=\"Ann B\" 2\nrun_directory=" + workDir.toUtf8() +
           "\n");
  Start();
  Press(DebugCurrentFileKey);
  ASSERT_NE(DebuggerWindow(), nullptr) << "the command did not open the debugger window";
  // The engine stops at the first line, as the settings ask.
  ASSERT_TRUE(StoppedAt(2)) << OutputText().toStdString();
  EXPECT_EQ(MenuStates(), MenuStatesFor(true, true));
  EXPECT_TRUE(OutputText().contains("-dxdebug.client_port=" + QString::number(port))) << OutputText().toStdString();

  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));
  ASSERT_TRUE(WaitUntil([&] { return OutputText().contains("[the script ended with status 3]"); }))
      << OutputText().toStdString();
  const QString text = OutputText();
  // Each line once: the engine is not asked for a copy of what the plugin
  // reads from the script itself.
  EXPECT_EQ(text.count("args: Ann B|2\n"), 1) << text.toStdString();
  EXPECT_EQ(text.count("cwd: " + workDir + "\n"), 1) << text.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return MenuStates() == MenuStatesFor(false, true); }));
}

TEST_F(DebugCurrentFile, TheMenuEntryRunsTheScriptInItsOwnFolderWhenNoneIsSet) {
  WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n");
  Start();
  Choose(21);
  ASSERT_TRUE(WaitUntil([&] { return OutputText().contains("[the script ended with status 3]"); }))
      << OutputText().toStdString();
  EXPECT_EQ(OutputText().count("cwd: " + QFileInfo(script).absolutePath() + "\n"), 1) << OutputText().toStdString();
  EXPECT_EQ(OutputText().count("args: \n"), 1) << OutputText().toStdString();
}

TEST_F(DebugCurrentFile, APhpThatCannotStartIsNamedWithWhatToDo) {
  const struct {
    const char* setting;
    const char* named;
  } cases[] = {
      {"php_command=/no/such/php -n", "Cannot start \"/no/such/php\""},
      {"run_directory=/no/such/folder", "the working directory \"/no/such/folder\" is not a folder"},
  };
  for (const auto& c : cases) {
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n" + c.setting + "\n");
    if (!host) Start();
    TBoxSeen box;
    AnswerNextBox(box);
    Press(DebugCurrentFileKey);
    ASSERT_TRUE(WaitUntil([&] { return box.seen; })) << c.setting;
    EXPECT_TRUE(box.text.contains(c.named)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("php_command")) << box.text.toStdString();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
  }
}

}  // namespace
