// Xdebug's DBGp proxy as the tests run it: its own process on 127.0.0.1
// with free ports for debuggers (the IDE port) and for engines, started,
// killed and started again on the same ports.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>

// A port that nothing listens on at the moment.
inline quint16 FreeLoopbackPort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  return probe.serverPort();
}

class TDbgpProxyProcess {
 public:
  TDbgpProxyProcess() : ide_port(FreeLoopbackPort()), engine_port(FreeLoopbackPort()) {}
  ~TDbgpProxyProcess() { Kill(); }

  // Starts the proxy and waits until it takes debuggers; a test fails (and
  // never skips) when the proxy was not built.
  bool Start() {
    const QString program = QStringLiteral(VIREO_DBGP_PROXY);
    if (!QFileInfo(program).isExecutable()) {
      ADD_FAILURE() << "the DBGp proxy " << program.toStdString()
                    << " is not built: run scripts/setup.sh (it installs Go) and build again";
      return false;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, {"-i", "127.0.0.1:" + QString::number(ide_port), "-s",
                             "127.0.0.1:" + QString::number(engine_port)});
    if (!process_.waitForStarted(10000)) {
      ADD_FAILURE() << "the DBGp proxy did not start: " << process_.errorString().toStdString();
      return false;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, ide_port);
      if (probe.waitForConnected(200)) {
        probe.abort();
        return true;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ADD_FAILURE() << "the DBGp proxy does not take debuggers on port " << ide_port << ":\n" << Log();
    return false;
  }

  // Killed by its pid: it forgets every registration.
  void Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

  std::string Log() { return process_.readAll().toStdString(); }

  const quint16 ide_port;
  const quint16 engine_port;

 private:
  QProcess process_;
};
