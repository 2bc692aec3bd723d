// The plugin in vireo-host with a DBGp proxy set in vireo.ini: the window
// says it is registered, a key the proxy refuses comes in a message naming
// the proxy, and a proxy killed and started again is noticed and
// registered with again when the user turns the listener off and on.
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>

#include "plugin/host_fixture.h"
#include "plugin/ui_fixture.h"
#include "proxy/dbgp_proxy_process.h"

namespace {

class ProxyInHost : public VireoInHost {
 protected:
  void SetUp() override {
    VireoInHost::SetUp();
    ASSERT_TRUE(proxy.Start());
  }
  void TearDown() override {
    VireoInHost::TearDown();
    if (engine.state() != QProcess::NotRunning) {
      engine.kill();
      engine.waitForFinished(10000);
    }
    if (HasFailure()) std::fprintf(stderr, "proxy log:\n%s\n", proxy.Log().c_str());
  }

  void OpenDebuggerFor(const QByteArray& key) {
    WriteIni("[Misc]\nlisten_address=127.0.0.1\nlisten_port=" + QByteArray::number(FreeLoopbackPort()) +
             "\nproxy_host=127.0.0.1\nproxy_port=" + QByteArray::number(proxy.ide_port) + "\nproxy_idekey=" + key +
             "\n");
    Start();
    Choose(0);
    ASSERT_NE(DebuggerWindow(), nullptr);
  }
  QString State() const {
    auto* label = DebuggerWindow()->findChild<QLabel*>(QStringLiteral("listenerState"));
    return label ? label->text() : QStringLiteral("(no listener state shown)");
  }
  bool StateSays(const QString& text, int ms = 10000) {
    return WaitFor([&] { return State().contains(text); }, ms);
  }
  QString Proxy() const { return QStringLiteral("127.0.0.1:%1").arg(proxy.ide_port); }
  void ClickListener() {
    auto* button = DebuggerWindow()->findChild<QPushButton*>(QStringLiteral("listenerSwitch"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  TDbgpProxyProcess proxy;
  QProcess engine;
};

TEST_F(ProxyInHost, RegistersWhileListeningAndAgainAfterTheProxyCameBack) {
  OpenDebuggerFor("ALICE");
  ASSERT_TRUE(StateSays("proxy " + Proxy() + ": registered as ALICE")) << State().toStdString();
  EXPECT_TRUE(State().startsWith("Listening on 127.0.0.1:")) << State().toStdString();

  TBoxSeen box;
  AnswerNextBox(box, 2000);
  proxy.Kill();
  ASSERT_TRUE(WaitFor([&] { return box.seen; }, 20000)) << "the proxy's end was not said";
  EXPECT_TRUE(box.text.contains("The DBGp proxy at " + Proxy() + " has gone")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("turn the listener off and on")) << box.text.toStdString();
  EXPECT_TRUE(StateSays("gone")) << State().toStdString();

  ASSERT_TRUE(proxy.Start());
  ClickListener();
  EXPECT_TRUE(StateSays("Not listening")) << State().toStdString();
  ClickListener();
  ASSERT_TRUE(StateSays("registered as ALICE")) << State().toStdString();

  // An engine with the key comes through the proxy that started again.
  auto* engines = DebuggerWindow()->findChild<QComboBox*>(QStringLiteral("engineList"));
  ASSERT_NE(engines, nullptr);
  engine.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                       "-dxdebug.client_port=" + QString::number(proxy.engine_port), "-dxdebug.idekey=ALICE",
                       sample});
  ASSERT_TRUE(engine.waitForStarted(30000)) << "php cannot be started (scripts/setup.sh installs php-xdebug)";
  EXPECT_TRUE(WaitFor([&] { return engines->count() == 2; }, 20000)) << "no engine reached the debugger";
}

TEST_F(ProxyInHost, AKeyTheProxyRefusesIsShownNamingTheProxy) {
  // Another debugger holds the key.
  QTcpSocket other;
  other.connectToHost(QHostAddress::LocalHost, proxy.ide_port);
  ASSERT_TRUE(other.waitForConnected(5000));
  other.write(QByteArray("proxyinit -p 9 -k BOB -m 1\0", 27));
  ASSERT_TRUE(other.waitForReadyRead(5000));

  TBoxSeen box;
  AnswerNextBox(box, 2000);
  OpenDebuggerFor("BOB");
  ASSERT_TRUE(WaitFor([&] { return box.seen; }, 20000)) << "no message came";
  EXPECT_TRUE(box.text.contains("The DBGp proxy at " + Proxy() + " refused to register this debugger for the IDE key "
                                "BOB: A client for 'BOB' is already connected"))
      << box.text.toStdString();
  EXPECT_TRUE(StateSays("refused BOB")) << State().toStdString();
  // The debugger still listens for engines that come straight to it.
  EXPECT_TRUE(State().startsWith("Listening on 127.0.0.1:")) << State().toStdString();
}

}  // namespace
