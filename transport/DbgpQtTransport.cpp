#include "transport/DbgpQtTransport.h"

#include <algorithm>

#include <QHostAddress>
#include <QLocalSocket>
#include <QTcpSocket>

std::string DottedAddress(const QHostAddress& address) {
  bool ipv4 = false;
  const quint32 v4 = address.toIPv4Address(&ipv4);
  const QString text = ipv4 ? QHostAddress(v4).toString() : address.toString();
  return text.toStdString();
}

TDbgpQtTransport::TDbgpQtTransport(QTcpSocket* socket)
    : device_(socket), tcp_(socket), peer_(DottedAddress(socket->peerAddress())) {}

TDbgpQtTransport::TDbgpQtTransport(QLocalSocket* socket)
    : device_(socket), local_(socket), peer_("127.0.0.1") {}

void TDbgpQtTransport::ReceiveAvailable(std::string& buffer) {
  // A closed device refuses reads with a warning; an unconnected one that is
  // still open keeps the bytes that came before the peer's close.
  if (!device_->isOpen()) return;
  const qint64 available = device_->bytesAvailable();
  if (available <= 0) return;
  // Straight from the socket's buffer into the connection's: readAll would
  // copy every byte once more on the way.
  const size_t start = buffer.size();
  buffer.resize(start + static_cast<size_t>(available));
  const qint64 got = device_->read(buffer.data() + start, available);
  buffer.resize(start + static_cast<size_t>(std::max<qint64>(got, 0)));
}

void TDbgpQtTransport::Send(std::string_view bytes) {
  if (!Connected()) return;
  while (!bytes.empty()) {
    const qint64 written = device_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    // The socket failed; its error signal reaches the listener, which ends
    // the connection.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  if (tcp_)
    tcp_->flush();
  else
    local_->flush();
}

bool TDbgpQtTransport::Connected() const {
  return tcp_ ? tcp_->state() == QAbstractSocket::ConnectedState : local_->state() == QLocalSocket::ConnectedState;
}

std::string TDbgpQtTransport::PeerAddress() const { return peer_; }

void TDbgpQtTransport::Close() { device_->close(); }
