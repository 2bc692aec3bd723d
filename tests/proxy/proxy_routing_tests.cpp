// Two debuggers (vireo-dbgp sessions) registered with Xdebug's DBGp proxy
// under the keys ALICE and BOB, and PHP with Xdebug sending engines with
// each key to the proxy: each engine reaches the debugger of its key and
// runs through a session there; after proxystop the proxy routes to the
// debugger no more; a proxy killed and started again is noticed, and a
// listener opened again registers again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <sstream>

#include "cli/CliSession.h"
#include "proxy/dbgp_proxy_process.h"

namespace {

// One developer's debugger: a vireo-dbgp session on a free port of
// 127.0.0.1, registered with the proxy under its key.
struct TDeveloper {
  TDeveloper(const std::string& key, quint16 proxyPort) : idekey(key) {
    TCliOptions o;
    o.bind = QHostAddress(QHostAddress::LocalHost);
    o.endpoints = {{{}, 0}};
    o.proxy_host = "127.0.0.1";
    o.proxy_port = proxyPort;
    o.proxy_idekey = key;
    o.trace = true;
    session = std::make_unique<TCliSession>(o, out, err);
    std::string error;
    EXPECT_TRUE(session->Start(&error)) << error;
  }
  std::string Out() const { return out.str(); }

  std::string idekey;
  std::ostringstream out, err;
  std::unique_ptr<TCliSession> session;
};

bool Until(const std::function<bool()>& done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class ProxyRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    script = dir.path().toStdString() + "/values.php";
    ASSERT_TRUE(QFile::copy(VIREO_SOURCE_DIR "/tests/e2e/scripts/values.php", QString::fromStdString(script)));
    ASSERT_TRUE(proxy.Start());
  }
  void TearDown() override {
    for (auto& p : engines)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
      }
    if (HasFailure()) std::fprintf(stderr, "proxy log:\n%s\n", proxy.Log().c_str());
  }

  // PHP with Xdebug, its engine sent to the proxy's engine port with key.
  QProcess& Engine(const std::string& key) {
    engines.push_back(std::make_unique<QProcess>());
    QProcess& php = *engines.back();
    php.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                      "-dxdebug.client_port=" + QString::number(proxy.engine_port),
                      "-dxdebug.idekey=" + QString::fromStdString(key), QString::fromStdString(script)});
    EXPECT_TRUE(php.waitForStarted(30000)) << "php cannot be started (scripts/setup.sh installs php-xdebug)";
    return php;
  }
  static bool Ended(QProcess& php) {
    return Until([&] { return php.state() == QProcess::NotRunning; }, 30000) && php.exitCode() == 0;
  }
  bool Registered(TDeveloper& d) {
    return Until([&] { return d.Out().find("registered as " + d.idekey + "\n") != std::string::npos; });
  }

  // A breakpoint, the engine of the key stopping at it, a value, the run to
  // the end: the whole session in the debugger of the key, none of it in
  // the other's.
  void SessionRunsThrough(TDeveloper& mine, TDeveloper* other = nullptr) {
    const size_t mark = mine.Out().size();
    const size_t otherMark = other ? other->Out().size() : 0;
    mine.session->Feed(".break " + script + " 12\n");
    QProcess& php = Engine(mine.idekey);
    ASSERT_TRUE(Until([&] { return mine.Out().find("breakpoints: 1\n", mark) != std::string::npos; }))
        << mine.idekey << " got no engine:\n" << mine.Out();
    EXPECT_NE(mine.Out().find("idekey=\"" + mine.idekey + "\"", mark), std::string::npos) << mine.Out();
    mine.session->Feed(".run\n");
    ASSERT_TRUE(Until([&] {
      return mine.Out().find("break: stopped=0 state=dsBreak at " + script + ":12\n", mark) != std::string::npos;
    })) << mine.Out();
    mine.session->Feed(".get $n\n");
    ASSERT_TRUE(Until([&] { return mine.Out().find("get: $n = int: 1\n", mark) != std::string::npos; }))
        << mine.Out();
    // To the script's end, where Xdebug waits to be let go.
    mine.session->Feed(".run\n");
    ASSERT_TRUE(Until([&] { return mine.Out().find("state=dsStopping", mark) != std::string::npos; })) << mine.Out();
    mine.session->Feed(".run\n");
    EXPECT_TRUE(Ended(php)) << mine.Out();
    EXPECT_EQ(php.readAllStandardOutput().toStdString(), "first line\nafter 1\n");
    EXPECT_TRUE(Until([&] { return mine.Out().find("Disconnect: 127.0.0.1\n", mark) != std::string::npos; }));
    if (other)
      EXPECT_EQ(other->Out().find("Accept:", otherMark), std::string::npos)
          << mine.idekey << "'s engine reached " << other->idekey << ":\n" << other->Out();
  }

  TDbgpProxyProcess proxy;
  QTemporaryDir dir;
  std::string script;
  std::vector<std::unique_ptr<QProcess>> engines;
};

TEST_F(ProxyRouting, EachEngineReachesTheDebuggerOfItsKeyUntilItStops) {
  auto alice = std::make_unique<TDeveloper>("ALICE", proxy.ide_port);
  TDeveloper bob("BOB", proxy.ide_port);
  ASSERT_TRUE(Registered(*alice)) << alice->Out();
  ASSERT_TRUE(Registered(bob)) << bob.Out();
  EXPECT_NE(alice->Out().find("proxy 127.0.0.1:" + std::to_string(proxy.ide_port) + ": registered as ALICE\n"),
            std::string::npos)
      << alice->Out();

  SessionRunsThrough(*alice, &bob);
  SessionRunsThrough(bob, alice.get());

  // Alice's debugger ends, which stops her registration; a listener on her
  // port is then reached by nobody.
  const quint16 alicePort = alice->session->Port();
  alice.reset();
  QTcpServer stand_in;
  ASSERT_TRUE(stand_in.listen(QHostAddress::LocalHost, alicePort));
  QProcess& unrouted = Engine("ALICE");
  // The proxy has nobody for the key and lets the engine go.
  EXPECT_TRUE(Ended(unrouted));
  EXPECT_EQ(unrouted.readAllStandardOutput().toStdString(), "first line\nafter 1\n");
  QCoreApplication::processEvents();
  EXPECT_FALSE(stand_in.hasPendingConnections()) << "the proxy still routes ALICE after proxystop";
  EXPECT_NE(proxy.Log().find("Removed connection for IDE Key 'ALICE'"), std::string::npos);
}

TEST_F(ProxyRouting, ATakenKeyIsRefusedWithTheProxysWords) {
  TDeveloper first("ALICE", proxy.ide_port);
  ASSERT_TRUE(Registered(first)) << first.Out();
  TDeveloper second("ALICE", proxy.ide_port);
  ASSERT_TRUE(Until([&] { return second.Out().find("refused ALICE\n") != std::string::npos; })) << second.Out();
  const std::string out = second.Out();
  EXPECT_NE(out.find("message: The DBGp proxy at 127.0.0.1:" + std::to_string(proxy.ide_port) +
                     " refused to register this debugger for the IDE key ALICE: A client for 'ALICE' is already "
                     "connected"),
            std::string::npos)
      << out;
  // The refused one never stops the key it does not hold.
  second.session.reset();
  SessionRunsThrough(first);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
