// vireo-host as a process: a clean end on SIGTERM and SIGINT, and its exit
// status for a bad command line.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QFile>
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
    // The host remembers its files in the user's configuration; the test's stays apart.
    env.insert("XDG_CONFIG_HOME", dir_.filePath("xdg"));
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

// Names that stand for no plain file: the host must neither hang on them nor
// read without end; it says why it skips them and still ends on SIGTERM.
struct UnopenableCase {
  const char* name;
  const char* reason;
};

void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }

class HostUnopenable : public HostProcess, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(HostUnopenable, IsRefusedWithAReasonAndSigtermStillEndsTheHost) {
  const std::string kind = GetParam().name;
  QString path = dir_.filePath(QStringLiteral("strange"));
  QStringList extra;
  if (kind == "Fifo") {
    ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
  } else if (kind == "EndlessDevice") {
    path = QStringLiteral("/dev/zero");
  } else if (kind == "LargerThanTheLimit") {
    QFile big(path);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize((2 << 20) + 1));
    extra = {"--max-file-mb", "2"};
  } else {
    WriteFile(path, "<?php\n" + QByteArray((2 << 20) + 1, 'x') + "\n");
  }
#ifndef __SANITIZE_ADDRESS__
  // A host that read without end would take the machine's memory; with a
  // bound it fails quickly instead (the sanitizer's own mappings need more).
  process_.setChildProcessModifier([] {
    const rlimit limit{size_t{4} << 30, size_t{4} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
  });
#endif
  Run(QStringList{"--plugin", VIREO_TEST_PLUGIN, "--config-dir", dir_.filePath("config")} + extra +
      QStringList{path, sample_});
  ASSERT_TRUE(WaitForLog("notify 1001 from=main")) << process_.readAllStandardError().toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), SIGTERM), 0);
  ASSERT_TRUE(process_.waitForFinished(60000));
  EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process_.exitCode(), 0);
  const std::string err = process_.readAllStandardError().toStdString();
  EXPECT_NE(err.find("cannot open " + path.toStdString() + ": " + GetParam().reason), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Files, HostUnopenable,
                         ::testing::Values(UnopenableCase{"Fifo", "is a FIFO"},
                                           UnopenableCase{"EndlessDevice", "is a device"},
                                           UnopenableCase{"LargerThanTheLimit", "is larger than 2 MiB"},
                                           UnopenableCase{"LineLongerThanTheLimit", "has a line of 2048 KiB"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
