// vireo-host as a process: a clean end on SIGTERM and SIGINT, and its exit
// status for a bad command line.
#include <signal.h>

#include <QDeadlineTimer>
#include <QProcess>

#include "HostFixture.h"

namespace {

class HostProcess : public HostTest {
 protected:
  void TearDown() override {
    // A host left running by a failed check is stopped by its own pid.
    if (process_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
      process_.waitForFinished(10000);
    }
    HostTest::TearDown();
  }

  void Run(const QStringList& arguments, const QString& platform = "offscreen") {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.remove("DISPLAY");
    env.insert("VIREO_TEST_PLUGIN_LOG", log_);
    process_.setProcessEnvironment(env);
    process_.start(VIREO_HOST_EXE, arguments);
    ASSERT_TRUE(process_.waitForStarted(10000)) << process_.errorString().toStdString();
  }

  // Until the plugin has logged line; false when the host ends or does not
  // get there in a generous while (a hang, not a slow machine).
  bool WaitForLog(const QString& line) {
    const QDeadlineTimer deadline(60000);
    while (!Logged(line)) {
      if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
      process_.waitForFinished(50);
    }
    return true;
  }

  QProcess process_;
};

class HostSignal : public HostProcess, public ::testing::WithParamInterface<int> {};

TEST_P(HostSignal, EndsCleanlyAfterTellingThePlugin) {
  Run({"--plugin", VIREO_TEST_PLUGIN, "--config-dir", dir_.filePath("config"), sample_});
  ASSERT_TRUE(WaitForLog("notify 1001 from=main")) << process_.readAllStandardError().toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), GetParam()), 0);
  ASSERT_TRUE(process_.waitForFinished(60000));
  EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
  const QStringList log = Log();
  const qsizetype shutdown = log.indexOf("notify 1009 from=main");
  EXPECT_GE(shutdown, 0) << log.join('\n').toStdString();
  EXPECT_GT(log.indexOf("unloaded"), shutdown);
}

INSTANTIATE_TEST_SUITE_P(Signals, HostSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

TEST_F(HostProcess, BadHostVersionExitsWithStatusTwo) {
  Run({"--host-version", "8.x", sample_});
  ASSERT_TRUE(process_.waitForFinished(60000));
  EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process_.exitCode(), 2);
  EXPECT_TRUE(process_.readAllStandardError().contains("--host-version"));
}

// Reading the command line needs no display: on a machine without one, the
// help and a bad option still answer instead of failing in Qt's start-up.
TEST_F(HostProcess, OptionsAnswerWithoutADisplay) {
  Run({"--help"}, "xcb");
  ASSERT_TRUE(process_.waitForFinished(60000));
  EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
  EXPECT_TRUE(process_.readAllStandardOutput().startsWith("Usage: vireo-host "));

  Run({"--host-version", "8.x"}, "xcb");
  ASSERT_TRUE(process_.waitForFinished(60000));
  EXPECT_EQ(process_.exitCode(), 2);
}

}  // namespace
