// vireo-dbgp's session against real engines (php with Xdebug): breakpoints
// kept for the next engine, pages of an array, a cut value, a value set,
// .stop letting the script end, and the end of input letting engines go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <sstream>

#include "cli/CliSession.h"
#include "cli_fixture.h"

namespace {

class CliEngineTest : public CliSessionFixture {
 protected:
  // The checks are fatal, so the test body is skipped when php or Xdebug is missing. Start() comes
  // last, after the script is in place.
  void SetUp() override {
    QProcess php;
    php.start("php", {"-v"});
    ASSERT_TRUE(php.waitForStarted(30000))
        << "php cannot be started; these tests need php-cli and php-xdebug (scripts/setup.sh installs them)";
    ASSERT_TRUE(php.waitForFinished(30000));
    ASSERT_NE(php.readAllStandardOutput().indexOf("with Xdebug v3"), -1) << "php runs without Xdebug 3";
    ASSERT_TRUE(dir.isValid());
    script = dir.path().toStdString() + "/values.php";
    ASSERT_TRUE(QFile::copy(VIREO_SOURCE_DIR "/tests/e2e/scripts/values.php", QString::fromStdString(script)));

    Start();
  }
  void TearDown() override {
    // A test that failed half way may leave php waiting at a breakpoint, so the process is killed
    // and waited for.
    for (auto& p : engines) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
      }
    }
    if (HasFailure()) std::fprintf(stderr, "%s\n", out.str().c_str());
  }

  // settings: more php -d settings, before the script.
  QProcess& StartEngine(const QStringList& settings = {}) {
    engines.push_back(std::make_unique<QProcess>());
    QProcess& php = *engines.back();
    php.start("php", QStringList{"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                                 "-dxdebug.client_port=" + QString::number(session->Port())}
                         << settings << QString::fromStdString(script));
    EXPECT_TRUE(php.waitForStarted(30000));
    return php;
  }
  // Keeps the event loop turning until the output holds text after from.
  bool Printed(const std::string& text, size_t from = 0) {
    QDeadlineTimer deadline(60000);
    while (out.str().find(text, from) == std::string::npos) {
      if (deadline.hasExpired()) {
        ADD_FAILURE() << "not printed: " << text;
        return false;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  bool Exited(QProcess& php) {
    QDeadlineTimer deadline(60000);
    while (php.state() != QProcess::NotRunning && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return php.state() == QProcess::NotRunning && php.exitCode() == 0;
  }

  QTemporaryDir dir;
  std::string script;
  std::vector<std::unique_ptr<QProcess>> engines;
};

// Xdebug 3 on two TCP ports (as users who run Xdebug 2's 9000 beside 9003)
// and on a Unix socket, all listened on at once.
TEST_F(CliEngineTest, EnginesReachEveryPortAndTheSocket) {
  const std::string socket = dir.path().toStdString() + "/xdebug.sock";
  session.reset();
  out.str("");
  TCliOptions o;
  o.endpoints = {{{}, 0}, {{}, 0}, {socket, 0}};
  Start(o);
  const std::string printed = out.str();
  ASSERT_NE(printed.find(", unix:" + socket + "\n"), std::string::npos) << printed;
  std::vector<quint16> ports;
  for (size_t at = 0; (at = printed.find("127.0.0.1:", at)) != std::string::npos; at += 10)
    ports.push_back(static_cast<quint16>(std::stoi(printed.substr(at + 10))));
  ASSERT_EQ(ports.size(), 2u) << printed;
  const QStringList hosts = {"127.0.0.1", "127.0.0.1", QString::fromStdString("unix://" + socket)};
  for (int i = 0; i < 3; ++i) {
    engines.push_back(std::make_unique<QProcess>());
    engines.back()->start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes",
                                  "-dxdebug.client_host=" + hosts[i],
                                  "-dxdebug.client_port=" + QString::number(i < 2 ? ports[static_cast<size_t>(i)] : 9),
                                  QString::fromStdString(script)});
    ASSERT_TRUE(engines.back()->waitForStarted(30000));
    // One at a time, so that each accept is the engine just started.
    const size_t accepts = engines.size();
    QDeadlineTimer deadline(30000);
    auto count = [this] {
      size_t n = 0;
      const std::string text = out.str();
      for (size_t at = 0; (at = text.find("Accept: 127.0.0.1", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    while (count() < accepts && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(count(), accepts) << "engine " << i << " did not reach " << hosts[i].toStdString() << "\n" << out.str();
  }
  // Each is let go and runs to its end.
  session->InputClosed();
  for (auto& php : engines) EXPECT_TRUE(Exited(*php));
}

TEST_F(CliEngineTest, OneSessionAsAUserTypesIt) {
  session->Feed(".break " + script + " 12\n");
  ASSERT_TRUE(Printed("breakpoint: kept for the next engine: " + script + ":12\n"));

  size_t mark = out.str().size();
  QProcess& first = StartEngine();
  ASSERT_TRUE(Printed("breakpoints: 1\n", mark)) << "the kept breakpoint is set in the engine";
  session->Feed(".run\n");
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at " + script + ":12\n"));
  // The output before the break has arrived while the script ran.
  EXPECT_NE(out.str().find("stream stdout: first line\\n\n"), std::string::npos);

  session->Feed(".get $cart->items\n");
  ASSERT_TRUE(Printed("get: $cart->items = array (42): \n"));
  // Pages of max_children 15, as the debugger window asks for them.
  ASSERT_TRUE(Printed("  $cart->items[14] [int] = 15\n  \u2026 27 more (page 1)\n"));
  session->Feed(".page $cart->items 1\n");
  ASSERT_TRUE(Printed("page 1 of $cart->items: array (42)\n  $cart->items[15] [int] = 16\n"));
  ASSERT_TRUE(Printed("  $cart->items[29] [int] = 30\n  \u2026 12 more (page 2)\n"));
  session->Feed(".page $cart->items 2\n");
  ASSERT_TRUE(Printed("page 2 of $cart->items: array (42)\n  $cart->items[30] [int] = 31\n"));
  ASSERT_TRUE(Printed("  $cart->items[41] [int] = 42\n"));
  EXPECT_EQ(out.str().find("more", out.str().find("page 2 of $cart->items")), std::string::npos)
      << "the last page leaves nothing out";

  session->Feed(".get $long\n");
  ASSERT_TRUE(Printed("\u2026 (cut, 1200 bytes in all)\n"));
  session->Feed(".set $n 40 + 2\n");
  ASSERT_TRUE(Printed("set: $n = int: 42\n"));

  mark = out.str().size();
  session->Feed(".stop\n");
  ASSERT_TRUE(Printed("break: stopped=1 state=dsStopped\n", mark));
  ASSERT_TRUE(Printed("Disconnect: 127.0.0.1\n", mark));
  EXPECT_TRUE(Exited(first)) << "the stopped script must end without .quit";

  // The next engine gets the breakpoint that was typed for the first.
  mark = out.str().size();
  QProcess& second = StartEngine();
  ASSERT_TRUE(Printed("breakpoints: 1\n", mark));
  session->Feed(".run\n");
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at " + script + ":12\n", mark));
  session->InputClosed();
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(Exited(second)) << "a detached script runs to its end";
  EXPECT_EQ(second.readAllStandardOutput().toStdString(), "first line\nafter 1\n");
}

// The value a function returned after a step out, and the contexts the
// engine names with the third one's constants.
TEST_F(CliEngineTest, ReturnValueAfterAStepOutAndTheEnginesContexts) {
  session.reset();
  TCliOptions options;
  options.return_value = true;
  Start(options);
  script = dir.path().toStdString() + "/stop_state.php";
  ASSERT_TRUE(QFile::copy(VIREO_SOURCE_DIR "/tests/plugin/stop_state.php", QString::fromStdString(script)));
  session->Feed(".break " + script + " 6\n");
  QProcess& php = StartEngine();
  ASSERT_TRUE(Printed("breakpoints: 1\n"));
  session->Feed(".run\n");
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at " + script + ":6\n"));
  size_t mark = out.str().size();
  session->Feed(".step_out\n");
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at " + script + ":10\n", mark));
  session->Feed(".context 0\n");
  ASSERT_TRUE(Printed("context 0:\n  $__RETURN_VALUE [int, return value] = 42\n", mark));

  mark = out.str().size();
  session->Feed(".contexts\n");
  ASSERT_TRUE(Printed("contexts: 3\n  0 Locals\n  1 Superglobals\n  2 User defined constants\n", mark));
  session->Feed(".context 2\n");
  ASSERT_TRUE(Printed("context 2:\n  GREETING [string, constant] = hello\n  LIMIT [int, constant] = 10\n", mark));
  session->InputClosed();
  EXPECT_TRUE(Exited(php));
}

// Where the script is and how .log names it: one word, or in quotes for a
// folder with a space; and the engine: Xdebug, or Xdebug whose php.ini
// disables xdebug_notify() (the logpoint a plain breakpoint whose stops
// vireo-dbgp does not show).
struct LogpointCase {
  const char* name;
  const char* folder;
  bool quoted;
  const char* setting;  // a php -d setting, or empty
  const char* type;     // of the engine's breakpoint
};
void PrintTo(const LogpointCase& c, std::ostream* os) { *os << c.name; }

class CliLogpointTest : public CliEngineTest, public testing::WithParamInterface<LogpointCase> {};

// A logpoint on a loop of 10 runs: 10 lines with the message, never a stop.
TEST_P(CliLogpointTest, ALogpointWritesItsMessageEachTimeWithoutAStop) {
  const std::string folder = dir.path().toStdString() + GetParam().folder;
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  script = folder + "/stop_state.php";
  ASSERT_TRUE(QFile::copy(VIREO_SOURCE_DIR "/tests/plugin/stop_state.php", QString::fromStdString(script)));
  const std::string named = GetParam().quoted ? "\"" + script + "\"" : script;
  session->Feed(".log " + named + " 13 i is {$i}, sum {$sum}\n");
  ASSERT_TRUE(Printed("logpoint: kept for the next engine: " + script + ":13\n"));
  const size_t mark = out.str().size();
  const QString setting = QString::fromUtf8(GetParam().setting);
  QProcess& php = StartEngine(setting.isEmpty() ? QStringList{} : QStringList{setting});
  ASSERT_TRUE(Printed("breakpoints: 1\n", mark));
  ASSERT_TRUE(Printed(std::string(" ") + GetParam().type + " enabled " + script + ":13", mark));
  session->Feed(".run\n");
  ASSERT_TRUE(Printed("log: i is 9, sum 36\n", mark));
  // The first stop is the script's end.
  ASSERT_TRUE(Printed("break: stopped=1 state=dsStopping\n", mark));
  session->InputClosed();
  EXPECT_TRUE(Exited(php));
  const std::string seen = out.str().substr(mark);
  int logs = 0;
  for (size_t at = seen.find("log: "); at != std::string::npos; at = seen.find("log: ", at + 1)) ++logs;
  EXPECT_EQ(logs, 10) << seen;
  for (int i = 0, sum = 0; i < 10; sum += i, ++i)
    EXPECT_NE(seen.find("log: i is " + std::to_string(i) + ", sum " + std::to_string(sum) + "\n"), std::string::npos) << i;
  EXPECT_EQ(seen.find("break: stopped=0"), std::string::npos) << "a logpoint never stops the script";
}

INSTANTIATE_TEST_SUITE_P(Files, CliLogpointTest,
                         testing::Values(LogpointCase{"OneWord", "", false, "", "conditional"},
                                         LogpointCase{"QuotedWithASpace", "/my scripts", true, "", "conditional"},
                                         LogpointCase{"WithoutXdebugNotify", "", false, "-ddisable_functions=xdebug_notify", "line"}),
                         [](const testing::TestParamInfo<LogpointCase>& info) { return std::string(info.param.name); });

// Where php.ini disables xdebug_notify(), a step over a call meets the
// logpoint in the function it calls: the line is written, and the step ends
// where a step over ends, on the next line, never at the logpoint.
TEST_F(CliEngineTest, AStepOverACallWritesTheLogpointInsideAndEndsOnTheNextLine) {
  script = dir.path().toStdString() + "/calls.php";
  QFile file(QString::fromStdString(script));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<?php\nfunction twice($i) {\n    $j = $i * 2;\n    return $j;\n}\n$a = twice(1);\n$b = twice(2);\necho \"$a $b\\n\";\n");
  file.close();
  session->Feed(".break " + script + " 6\n.log " + script + " 3 twice {$i}\n");
  ASSERT_TRUE(Printed("logpoint: kept for the next engine: " + script + ":3\n"));
  const size_t mark = out.str().size();
  QProcess& php = StartEngine({"-ddisable_functions=xdebug_notify"});
  ASSERT_TRUE(Printed("breakpoints: 2\n", mark));
  session->Feed(".run\n");
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at " + script + ":6\n", mark));
  session->Feed(".step_over\n");
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at " + script + ":7\n", mark));
  ASSERT_TRUE(Printed("log: twice 1\n", mark));
  session->Feed(".step_over\n");
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at " + script + ":8\n", mark));
  ASSERT_TRUE(Printed("log: twice 2\n", mark));
  EXPECT_EQ(out.str().find("state=dsBreak at " + script + ":3\n", mark), std::string::npos) << "a stop at the logpoint was shown";
  session->Feed(".run\n");
  session->InputClosed();
  EXPECT_TRUE(Exited(php));
}

// The script runs from a copy while the breakpoint is in the original: the
// breakpoint never hits, and the row that would send the engine's copy to the
// original is proposed once.
TEST_F(CliEngineTest, ACopyOfTheScriptElsewhereGetsTheMappingRowProposed) {
  const std::string shop = dir.path().toStdString() + "/shop/";
  const std::string run = dir.path().toStdString() + "/run/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(shop + "src")));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(run + "src")));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(script), QString::fromStdString(shop + "src/values.php")));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(script), QString::fromStdString(run + "src/values.php")));
  session->Feed(".break " + shop + "src/values.php 12\n");
  ASSERT_TRUE(Printed("breakpoint: kept for the next engine: " + shop + "src/values.php:12\n"));
  script = run + "src/values.php";
  const size_t mark = out.str().size();
  QProcess& php = StartEngine();
  const std::string proposal = "mapping: remote file://" + run + " local " + shop + "\n";
  ASSERT_TRUE(Printed(proposal, mark));
  session->Feed(".run\n");
  ASSERT_TRUE(Printed("break: stopped=1 state=dsStopping\n", mark));
  session->InputClosed();
  EXPECT_TRUE(Exited(php));
  const std::string seen = out.str().substr(mark);
  EXPECT_EQ(seen.find(proposal, seen.find(proposal) + 1), std::string::npos) << "proposed once\n" << seen;
  // At its end the run says why the breakpoint never stopped it, once.
  const std::string unhit = "unhit: None of your breakpoints was placed or hit: the engine ran file://" + run +
                            "src/values.php and never named a file of theirs (in " + shop +
                            "src/). If it runs its own copy of your files, the mapping does not send them as paths it "
                            "knows: run vireo-dbgp with --map ';;file://" + run + ";" + shop + "'.\n";
  const size_t told = seen.find(unhit);
  EXPECT_NE(told, std::string::npos) << seen;
  EXPECT_EQ(seen.find("unhit:", told + 1), std::string::npos) << seen;
}

// Xdebug finds no statement for a breakpoint past the script's end and
// leaves it unresolved; the run's end says so.
TEST_F(CliEngineTest, ABreakpointPastTheEndIsToldUnresolvedAtTheRunsEnd) {
  session->Feed(".break " + script + " 500\n");
  ASSERT_TRUE(Printed("breakpoint: kept for the next engine: " + script + ":500\n"));
  const size_t mark = out.str().size();
  QProcess& php = StartEngine();
  ASSERT_TRUE(Printed("breakpoints: 1\n", mark));
  session->Feed(".run\n");
  ASSERT_TRUE(Printed("break: stopped=1 state=dsStopping\n", mark));
  ASSERT_TRUE(Printed("unhit: The engine ran the file of the breakpoint " + script +
                          ":500 but left it unresolved: it found no statement to stop at on that line",
                      mark));
  session->InputClosed();
  EXPECT_TRUE(Exited(php));
}

}  // namespace
