// Pieces shared by the tests that run real sockets on Qt's event loop: a
// bounded wait, a message recorder and a scripted engine-side client.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/DbgpPlatform.h"

// Runs the event loop until done() holds; false when timeout_ms passes first.
// Safe to call from inside a handler (it is then a nested loop).
inline bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 30000) {
  QDeadlineTimer deadline(timeout_ms);
  // Wakes the blocking turn, so that the deadline is seen when nothing else
  // happens.
  QTimer tick;
  tick.start(10);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Runs the event loop for a while; for waits that must see several turns,
// including timers that fire meanwhile.
inline void PumpFor(int ms) {
  bool over = false;
  QTimer::singleShot(ms, [&over] { over = true; });
  PumpUntil([&over] { return over; });
}

class RecordingMessages : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Plays the engine's side of a connection on a plain QTcpSocket: connects to
// 127.0.0.1, collects the NUL-terminated command lines the debugger sends and
// hands each to onCommand.
class TestClient {
 public:
  explicit TestClient(quint16 port) {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
      const size_t scanned = received.size();
      received += socket.readAll().toStdString();
      for (size_t nul = scanned; (nul = received.find('\0', nul)) != std::string::npos; ++nul) {
        commands.push_back(received.substr(consumed_, nul - consumed_));
        consumed_ = nul + 1;
        if (onCommand) onCommand(commands.back());
      }
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A refused connection ends unconnected.
    PumpUntil([this] {
      return socket.state() == QAbstractSocket::ConnectedState ||
             socket.state() == QAbstractSocket::UnconnectedState;
    });
    connected = socket.state() == QAbstractSocket::ConnectedState;
  }

  void Write(const std::string& bytes) {
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket.flush();
  }
  bool Closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

  QTcpSocket socket;
  bool connected = false;
  std::string received;
  std::vector<std::string> commands;
  std::function<void(const std::string&)> onCommand;

 private:
  size_t consumed_ = 0;
};

// The value of "-i" in a command line, or "" when there is none.
inline std::string TransactionId(const std::string& command) {
  const size_t at = command.find(" -i ");
  if (at == std::string::npos) return {};
  const size_t start = at + 4;
  return command.substr(start, command.find(' ', start) - start);
}
