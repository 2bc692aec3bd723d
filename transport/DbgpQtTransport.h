// The byte stream of one accepted engine connection, over a QTcpSocket or
// a QLocalSocket (a Unix socket).
#pragma once

#include <string>
#include <string_view>

#include "protocol/DbgpPlatform.h"

class QHostAddress;
class QIODevice;
class QLocalSocket;
class QTcpSocket;

class TDbgpQtTransport final : public IDbgpTransport {
 public:
  // Does not own the socket: the listener does, and keeps it alive for as
  // long as the connection object that holds this transport.
  explicit TDbgpQtTransport(QTcpSocket* socket);
  // Only a program of this machine reaches a Unix socket, so its engine's
  // address is 127.0.0.1, and path mapping treats it as the local engine
  // it is.
  explicit TDbgpQtTransport(QLocalSocket* socket);

  void ReceiveAvailable(std::string& buffer) override;
  // Qt buffers what the socket cannot take at once and writes the rest as
  // the socket becomes writable, so nothing blocks and nothing is dropped.
  void Send(std::string_view bytes) override;
  bool Connected() const override;
  // The address as it was when the connection was accepted: Qt forgets the
  // peer once the socket is unconnected, and the disconnect report names it.
  std::string PeerAddress() const override;
  // A local close; the listener reports the disconnect that follows.
  void Close() override;

  // The TCP socket, or null for a Unix socket's connection.
  QTcpSocket* Socket() const { return tcp_; }

 private:
  QIODevice* device_;
  QTcpSocket* tcp_ = nullptr;
  QLocalSocket* local_ = nullptr;
  std::string peer_;
};

// IPv4 in dotted form, also for an IPv4-mapped IPv6 address (::ffff:a.b.c.d);
// an address that is IPv6 only keeps its IPv6 text.
std::string DottedAddress(const QHostAddress& address);
