// How the listener keeps one accepted connection, and how connections that
// have ended are freed once nothing on the stack uses them any more.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractSocket>

#include <QObject>
#include <QTimer>

class QIODevice;
class TDbgpConnection;

struct TListenerConnection {
  TListenerConnection(std::unique_ptr<QIODevice> socket, std::unique_ptr<TDbgpConnection> dbgp);
  // Cuts the listener's signal links, frees the connection object (which
  // closes the socket), then the socket.
  ~TListenerConnection();
  TListenerConnection(const TListenerConnection&) = delete;
  TListenerConnection& operator=(const TListenerConnection&) = delete;

  // A listener slot of this connection is running (it may have opened a
  // modal message), or a read of it is on the stack.
  bool Busy() const;
  // Cuts the listener's links to the socket's signals (only those: others
  // may watch the socket too).
  void Unlink();

  // A QTcpSocket, or a QLocalSocket for a Unix socket's engine.
  std::unique_ptr<QIODevice> socket;
  std::unique_ptr<TDbgpConnection> dbgp;
  // Reads the rest of a flood on the next turn of the event loop, when a
  // read stopped at the end of its slice.
  QTimer read_on;
  std::vector<QMetaObject::Connection> links;
  int slot_depth = 0;
  // Its disconnect has been reported, or the listener dropped it silently.
  bool ended = false;
  // It ended while a handler of it ran; the end is reported once that
  // handler has returned, with the socket error that ended it, if any.
  bool end_pending = false;
  std::optional<QAbstractSocket::SocketError> pending_error;
};

// Keeps the slot depth of a connection raised for the lifetime of a slot.
class TSlotGuard {
 public:
  explicit TSlotGuard(TListenerConnection& c) : c_(c) { ++c_.slot_depth; }
  ~TSlotGuard() { --c_.slot_depth; }
  TSlotGuard(const TSlotGuard&) = delete;
  TSlotGuard& operator=(const TSlotGuard&) = delete;

 private:
  TListenerConnection& c_;
};

// Owns ended connections until they are idle. Freeing happens only from its
// own timer event or from FreeIdle, never inside a socket's signal, so Qt
// never returns into a deleted socket; a busy connection is looked at again
// on a later turn of the event loop, which may be a nested one.
class TConnectionReaper : public QObject {
 public:
  explicit TConnectionReaper(QObject* parent);
  ~TConnectionReaper() override;

  void Add(std::unique_ptr<TListenerConnection> connection);
  // Frees every idle connection now. Only for callers that are not inside a
  // signal of those connections' sockets (an idle one has no slot running).
  void FreeIdle();
  // The owner is going away: this object stays until the busy connections
  // have been freed and then deletes itself.
  void Orphan();

 private:
  void Sweep();

  std::vector<std::unique_ptr<TListenerConnection>> ended_;
  QTimer timer_;
  bool orphaned_ = false;
};
