// A breakpoint set in vireo-host in a local copy of a script, while php with
// Xdebug runs another copy and no mapping row sends one to the other: the
// breakpoint never hits, and at the run's end the debugger window says why,
// once, also when the same script is run again.
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include "engine_fixture.h"
#include "controller/SessionTables.h"

namespace {

class UnhitBreakpoint : public EngineInHost {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("mine/app")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("server/app")));
    // The host opens the user's copy; the engine runs the server's.
    sample = dir.filePath("mine/app/hello.php");
    script = dir.filePath("server/app/hello.php");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIREO_EXAMPLE_SCRIPT), sample));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIREO_EXAMPLE_SCRIPT), script));
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n");
    // Every message box the window shows is read and closed, as a user
    // does; what comes while one is open goes to the Output window.
    boxes_.setInterval(20);
    QObject::connect(&boxes_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible() || box->objectName() != QStringLiteral("engineMessage")) continue;
        shown << box->text();
        const QString dir = qEnvironmentVariable("VIREO_SHOTS_DIR");
        if (!dir.isEmpty() && box->text().startsWith(kNotice)) box->grab().save(dir + "/unhit-breakpoint.png");
        box->button(QMessageBox::Ok)->click();
      }
    });
    boxes_.start();
  }
  void TearDown() override {
    boxes_.stop();
    EngineInHost::TearDown();
  }
  QString OutputText() {
    QWidget* output = ToolWindow(DebuggerWindow(), "TDebugOutputForm");
    auto* memo = output ? output->findChild<QPlainTextEdit*>(QStringLiteral("output")) : nullptr;
    return memo ? memo->toPlainText() : QString();
  }
  // The notices said so far, in boxes and in the Output window (which the
  // next engine's start clears).
  QStringList Notices() {
    QStringList notices = shown.filter(kNotice);
    for (const QString& line : OutputText().split('\n'))
      if (line.contains(kNotice)) notices << line;
    return earlier + notices;
  }
  // The engine runs the server's copy to its end; the session's end has
  // been looked at once the list shows no engine.
  void RunToTheEnd() {
    earlier = Notices();
    shown.clear();
    StartEngine();
    ASSERT_TRUE(WaitUntil([&] { return php.state() == QProcess::NotRunning; })) << "the script did not end";
    auto* engines = DebuggerWindow()->findChild<QComboBox*>(QStringLiteral("engineList"));
    ASSERT_NE(engines, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return engines->count() == 1; })) << "the engine's item stayed";
    EXPECT_TRUE(MarkerLines(kCurrentLineMarker).empty()) << "the engine stopped";
  }

  static inline const QString kNotice = QStringLiteral("None of your breakpoints was placed or hit");
  QTimer boxes_;
  QStringList shown, earlier;
};

TEST_F(UnhitBreakpoint, ACopyOfTheScriptRunsAndTheWindowSaysWhyOnce) {
  Start();
  Choose(0);  // &Debugger
  ASSERT_NE(DebuggerWindow(), nullptr);
  ClickBreakpoint(15);
  RunToTheEnd();
  ASSERT_TRUE(WaitUntil([&] { return Notices().size() == 1; })) << shown.join("\n").toStdString();
  const QString notice = Notices().front();
  const QString server = QUrl::fromLocalFile(dir.filePath("server/")).toString();
  for (const QString& part : {"the engine ran " + QUrl::fromLocalFile(script).toString(),
                              "never named a file of theirs (in " + dir.filePath("mine/app/") + ")",
                              "add the mapping row remote " + server + " local " + dir.filePath("mine/") +
                                  " in the Config dialog"})
    EXPECT_TRUE(notice.contains(part)) << part.toStdString() << "\n" << notice.toStdString();
  // The breakpoint is still the user's, on its line.
  const std::vector<int> markers = MarkerLines(kBreakpointMarker), hollow = MarkerLines(kUnresolvedBreakpointMarker);
  EXPECT_TRUE(markers == std::vector<int>{15} || hollow == std::vector<int>{15});

  // The same script again: the same cause, told already.
  RunToTheEnd();
  QTest::qWait(300);
  EXPECT_EQ(Notices().size(), 1) << Notices().join("\n").toStdString();
}

}  // namespace
