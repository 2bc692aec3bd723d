#include "transport/DbgpListener.h"

#include <algorithm>

#include <QTcpSocket>

#include "transport/DbgpQtTransport.h"
#include "transport/ListenerConnection.h"

TDbgpListener::TDbgpListener(IUserMessages& messages, QObject* parent)
    : QObject(parent),
      messages_(messages),
      reaper_(new TConnectionReaper(this)) {
  connect(&server_, &QTcpServer::newConnection, this, [this] { AcceptPending(); });
}

TDbgpListener::~TDbgpListener() {
  Close();
  // A connection still in use at this point (a nested loop of one of its
  // handlers is what runs this destructor) is freed once that unwinds.
  reaper_->Orphan();
}

bool TDbgpListener::Listen(const QHostAddress& address, quint16 port, std::string* error) {
  if (server_.isListening()) server_.close();
  if (server_.listen(address, port)) return true;
  if (error) {
    *error = "Cannot listen on " + address.toString().toStdString() + " port " +
             std::to_string(port) + ": " + server_.errorString().toStdString();
  }
  return false;
}

void TDbgpListener::Close() {
  server_.close();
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

bool TDbgpListener::IsListening() const { return server_.isListening(); }

quint16 TDbgpListener::Port() const { return server_.serverPort(); }

std::vector<TDbgpConnection*> TDbgpListener::Connections() const {
  std::vector<TDbgpConnection*> out;
  out.reserve(connections_.size());
  for (const auto& c : connections_) out.push_back(c->dbgp.get());
  return out;
}

void TDbgpListener::AcceptPending() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) Accept(socket);
}

void TDbgpListener::Accept(QTcpSocket* raw) {
  // The server made itself the socket's parent; the connection owns it now.
  raw->setParent(nullptr);
  std::unique_ptr<QTcpSocket> socket(raw);
  auto dbgp = std::make_unique<TDbgpConnection>(std::make_unique<TDbgpQtTransport>(raw),
                                               messages_);
  connections_.push_back(std::make_unique<TListenerConnection>(std::move(socket), std::move(dbgp)));
  TListenerConnection& c = *connections_.back();

  // channelReadyRead, unlike readyRead, is emitted again while a slot of it
  // is still running. A handler that waits inside its read (a modal
  // message) must see the reads that arrive meanwhile.
  c.links = {
      connect(raw, &QIODevice::channelReadyRead, this, [this, &c](int) { SocketRead(c); }),
      connect(raw, &QAbstractSocket::disconnected, this, [this, &c] { SocketDisconnected(c); }),
      connect(raw, &QAbstractSocket::errorOccurred, this,
              [this, &c](QAbstractSocket::SocketError error) { SocketError(c, error); })};

  TSlotGuard guard(c);
  Run(FOnConnectionMade, c);
  if (!c.ended) Run(FOnAccepted, c);
}

void TDbgpListener::SocketRead(TListenerConnection& c) {
  if (c.ended) return;
  TSlotGuard guard(c);
  Run(FOnDataArrived, c);
}

void TDbgpListener::SocketDisconnected(TListenerConnection& c) {
  if (c.ended) return;
  TSlotGuard guard(c);
  // What came just before the close is still in the socket's buffer.
  if (c.socket->bytesAvailable() > 0) Run(FOnDataArrived, c);
  EndConnection(c);
}

void TDbgpListener::SocketError(TListenerConnection& c, QAbstractSocket::SocketError error) {
  // The peer's close is the normal end of a session; disconnected follows.
  if (c.ended || error == QAbstractSocket::RemoteHostClosedError) return;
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
