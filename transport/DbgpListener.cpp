#include "transport/DbgpListener.h"

#include <algorithm>
#include <utility>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include "transport/DbgpQtTransport.h"
#include "transport/ListenerConnection.h"
#include "transport/UnixSocketFile.h"

std::string ListenAddressText(const QHostAddress& address, quint16 port) {
  const std::string p = std::to_string(port);
  // Qt spells the dual-stack address 0.0.0.0, which would tell the user that
  // IPv6 engines cannot connect; and "::" alone reads as both.
  if (address == QHostAddress(QHostAddress::Any)) return "[::]:" + p + " (every IPv4 and IPv6 address)";
  if (address == QHostAddress(QHostAddress::AnyIPv6)) return "[::]:" + p + " (IPv6 only)";
  const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
  const std::string host = address.toString().toStdString();
  return (v6 ? "[" + host + "]" : host) + ":" + p;
}


TDbgpListener::TDbgpListener(IUserMessages& messages, QObject* parent)
    : QObject(parent),
      messages_(messages),
      reaper_(new TConnectionReaper(this)) {}

TDbgpListener::~TDbgpListener() {
  Close();
  // A connection still in use at this point (a nested loop of one of its
  // handlers is what runs this destructor) is freed once that unwinds.
  reaper_->Orphan();
}

bool TDbgpListener::Listen(const QHostAddress& address, quint16 port, std::string* error) {
  std::vector<std::string> errors;
  const bool open = Listen(address, {TListenEndpoint{{}, port}}, errors);
  if (!open && error) *error = errors.front();
  return open;
}

bool TDbgpListener::Listen(const QHostAddress& address, const std::vector<TListenEndpoint>& endpoints,
                           std::vector<std::string>& errors) {
  servers_.clear();
  for (const TListenEndpoint& endpoint : endpoints) {
    std::string error;
    if (!ListenOn(address, endpoint, error)) errors.push_back(error);
  }
  return !servers_.empty();
}

bool TDbgpListener::ListenOn(const QHostAddress& address, const TListenEndpoint& endpoint, std::string& error) {
  if (endpoint.IsUnix()) {
    const int fd = OpenUnixListenSocket(endpoint.unix_path, error);
    auto server = std::make_unique<QLocalServer>();
    if (fd < 0 || !server->listen(fd)) {
      if (fd >= 0) error = server->errorString().toStdString();
      error = "Cannot listen on the Unix socket " + endpoint.unix_path + ": " + error;
      return false;
    }
    QLocalServer& s = *server;
    connect(&s, &QLocalServer::newConnection, this, [this, &s] { AcceptPending(s); });
    servers_.push_back(std::move(server));
    return true;
  }
  auto server = std::make_unique<QTcpServer>();
  if (!server->listen(address, static_cast<quint16>(endpoint.port))) {
    error = "Cannot listen on " + address.toString().toStdString() + " port " + std::to_string(endpoint.port) +
            ": " + server->errorString().toStdString();
    return false;
  }
  QTcpServer& s = *server;
  connect(&s, &QTcpServer::newConnection, this, [this, &s] { AcceptPending(s); });
  servers_.push_back(std::move(server));
  return true;
}

void TDbgpListener::Close() {
  // A local server removes its socket file as it closes.
  servers_.clear();
  std::vector<std::unique_ptr<TListenerConnection>> dropped;
  dropped.swap(connections_);
  for (auto& c : dropped) {
    c->ended = true;
    // Cut before closing: the close must not come back as a disconnect.
    c->Unlink();
    c->dbgp->Transport().Close();
    reaper_->Add(std::move(c));
  }
  reaper_->FreeIdle();
}

bool TDbgpListener::IsListening() const { return !servers_.empty(); }

QHostAddress TDbgpListener::Address() const {
  for (const auto& server : servers_)
    if (auto* tcp = qobject_cast<QTcpServer*>(server.get())) return tcp->serverAddress();
  return {};
}

quint16 TDbgpListener::Port() const {
  for (const auto& server : servers_)
    if (auto* tcp = qobject_cast<QTcpServer*>(server.get())) return tcp->serverPort();
  return 0;
}

std::vector<std::string> TDbgpListener::ListeningOn() const {
  std::vector<std::string> out;
  for (const auto& server : servers_) {
    if (auto* tcp = qobject_cast<QTcpServer*>(server.get()))
      out.push_back(ListenAddressText(tcp->serverAddress(), tcp->serverPort()));
    else
      out.push_back("unix:" + static_cast<QLocalServer*>(server.get())->fullServerName().toStdString());
  }
  return out;
}

std::vector<TDbgpConnection*> TDbgpListener::Connections() const {
  std::vector<TDbgpConnection*> out;
  out.reserve(connections_.size());
  for (const auto& c : connections_) out.push_back(c->dbgp.get());
  return out;
}

void TDbgpListener::AcceptPending(QTcpServer& server) {
  while (QTcpSocket* raw = server.nextPendingConnection()) {
    // The server made itself the socket's parent; the connection owns it now.
    raw->setParent(nullptr);
    std::unique_ptr<QIODevice> socket(raw);
    Accept(std::move(socket), std::make_unique<TDbgpConnection>(std::make_unique<TDbgpQtTransport>(raw), messages_));
  }
}

void TDbgpListener::AcceptPending(QLocalServer& server) {
  while (QLocalSocket* raw = server.nextPendingConnection()) {
    raw->setParent(nullptr);
    std::unique_ptr<QIODevice> socket(raw);
    Accept(std::move(socket), std::make_unique<TDbgpConnection>(std::make_unique<TDbgpQtTransport>(raw), messages_));
  }
}

void TDbgpListener::Accept(std::unique_ptr<QIODevice> socket, std::unique_ptr<TDbgpConnection> dbgp) {
  QIODevice* raw = socket.get();
  dbgp->read_slice = TDbgpConnection::kDefaultReadSlice;
  connections_.push_back(std::make_unique<TListenerConnection>(std::move(socket), std::move(dbgp)));
  TListenerConnection& c = *connections_.back();

  // channelReadyRead, unlike readyRead, is emitted again while a slot of it
  // is still running. A handler that waits inside its read (a modal
  // message) must see the reads that arrive meanwhile.
  c.read_on.setSingleShot(true);
  connect(&c.read_on, &QTimer::timeout, this, [this, &c] { SocketRead(c); });
  if (auto* tcp = qobject_cast<QTcpSocket*>(raw)) {
    c.links.push_back(connect(raw, &QIODevice::channelReadyRead, this, [this, &c](int) { SocketRead(c); }));
    c.links.push_back(connect(tcp, &QAbstractSocket::disconnected, this, [this, &c] { SocketDisconnected(c); }));
    c.links.push_back(connect(tcp, &QAbstractSocket::errorOccurred, this,
                              [this, &c](QAbstractSocket::SocketError error) { SocketError(c, error); }));
  } else {
    auto* local = static_cast<QLocalSocket*>(raw);
    // A local socket signals readyRead only, which Qt does not emit again
    // while a slot of it runs (a modal message): what came meanwhile is
    // read on the next turn, so that no packet waits for another to come.
    c.links.push_back(connect(local, &QIODevice::readyRead, this, [this, &c, local] {
      SocketRead(c);
      if (!c.ended && local->bytesAvailable() > 0)
        QMetaObject::invokeMethod(local, [local] { emit local->readyRead(); }, Qt::QueuedConnection);
    }));
    c.links.push_back(connect(local, &QLocalSocket::disconnected, this, [this, &c] { SocketDisconnected(c); }));
    // Its codes are QAbstractSocket's (PeerClosedError is RemoteHostClosedError).
    c.links.push_back(connect(local, &QLocalSocket::errorOccurred, this, [this, &c](QLocalSocket::LocalSocketError error) {
      SocketError(c, static_cast<QAbstractSocket::SocketError>(error));
    }));
  }

  {
    TSlotGuard guard(c);
    Run(FOnConnectionMade, c);
    if (!c.ended && !c.end_pending) Run(FOnAccepted, c);
  }
  EndWhenIdle(c);
}

void TDbgpListener::SocketRead(TListenerConnection& c) {
  if (c.ended || c.end_pending) return;
  {
    TSlotGuard guard(c);
    Run(FOnDataArrived, c);
  }
  if (c.dbgp->MoreToRead() && !c.ended) c.read_on.start(0);
  EndWhenIdle(c);
}

void TDbgpListener::SocketDisconnected(TListenerConnection& c) {
  if (c.ended) return;
  if (c.slot_depth > 0) {
    c.end_pending = true;
    return;
  }
  TSlotGuard guard(c);
  // What came just before the close is still in the socket's buffer, or
  // left in the connection's by a read that ended its slice. Each read
  // takes a slice; one that takes nothing ends the wait.
  const auto unread = [&c] { return c.dbgp->Buffered().size() + static_cast<size_t>(c.socket->bytesAvailable()); };
  if (c.socket->bytesAvailable() > 0 || c.dbgp->MoreToRead()) {
    for (size_t left = unread();;) {
      Run(FOnDataArrived, c);
      const size_t now = unread();
      if (!c.dbgp->MoreToRead() || now >= left) break;
      left = now;
    }
  }
  EndConnection(c);
}

void TDbgpListener::EndWhenIdle(TListenerConnection& c) {
  if (c.ended || !c.end_pending || c.slot_depth > 0) return;
  c.end_pending = false;
  if (const auto error = std::exchange(c.pending_error, std::nullopt))
    SocketError(c, *error);
  else
    SocketDisconnected(c);
}

void TDbgpListener::SocketError(TListenerConnection& c, QAbstractSocket::SocketError error) {
  // The peer's close is the normal end of a session; disconnected follows.
  if (c.ended || error == QAbstractSocket::RemoteHostClosedError) return;
  if (c.slot_depth > 0) {
    c.end_pending = true;
    if (!c.pending_error) c.pending_error = error;
    return;
  }
  TSlotGuard guard(c);
  const std::string text = "Socket error " + std::to_string(static_cast<int>(error)) +
                           " on the connection with " + c.dbgp->Transport().PeerAddress() +
                           ": " + c.socket->errorString().toStdString();
  int code = static_cast<int>(error);
  if (FOnSocketError) {
    try {
      FOnSocketError(*c.dbgp, code);
    } catch (const std::exception& e) {
      ReportError(e.what());
    } catch (...) {
      ReportError("Unknown error in the socket error handler");
    }
  }
  if (code != 0) ReportError(text);
  EndConnection(c);
}

void TDbgpListener::EndConnection(TListenerConnection& c) {
  if (c.ended) return;
  c.ended = true;
  const auto it = std::find_if(connections_.begin(), connections_.end(),
                               [&c](const auto& owned) { return owned.get() == &c; });
  reaper_->Add(std::move(*it));
  connections_.erase(it);
  // Closing an unconnected socket emits nothing; closing one after an error
  // emits disconnected, which finds the connection ended.
  c.dbgp->Transport().Close();
  Run(FOnDisconnected, c);
}

void TDbgpListener::Run(std::function<void(TDbgpConnection&)> handler, TListenerConnection& c) {
  // Called on a copy: a handler may replace the listener's handlers, itself
  // included, while it runs.
  if (!handler) return;
  TSlotGuard guard(c);
  // Nothing may leave a slot by an exception: Qt's event dispatch is not
  // written for it.
  try {
    handler(*c.dbgp);
  } catch (const std::exception& e) {
    ReportError(e.what());
  } catch (...) {
    ReportError("Unknown error in a connection handler");
  }
}

void TDbgpListener::ReportError(const std::string& text) {
  if (!FOnApplicationError) {
    messages_.ShowMessage(text);
    return;
  }
  try {
    FOnApplicationError(text);
  } catch (const std::exception&) {
    // The application's own handler failed; the user still gets the text.
    messages_.ShowMessage(text);
  }
}
