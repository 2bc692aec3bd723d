// The listening socket to which script engines connect. It owns every
// accepted connection: a QTcpSocket and the TDbgpConnection that speaks DBGp
// over it. Everything runs on the thread of the Qt event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QObject>

#include "config/ListenEndpoints.h"
#include "protocol/DbgpPlatform.h"
#include "protocol/DbgpConnection.h"

class QIODevice;
class QLocalServer;
class QTcpServer;
struct TListenerConnection;
class TConnectionReaper;

// Events of a connection, in order: OnConnectionMade, OnAccepted, any number of
// OnDataArrived, then at most one OnDisconnected.
//
// A connection ends, and OnDisconnected is reported for it exactly once,
// when the peer closes it, when the program closes it (sock.Transport().Close(),
// from anywhere), or after a socket error. An end that comes while a handler
// of that connection runs (it closed the connection, or a send inside it
// failed) is reported once the handler has returned: a handler never finds
// its connection's end reported half-way through (an init handler would
// add an engine that is already gone). Bytes that came with the peer's close are
// handed to OnDataArrived before the disconnect is reported. Close() and the
// destructor end connections without any report.
//
// A socket error first goes to OnSocketError with the QAbstractSocket::
// SocketError value as its code (never 0 on an accepted socket). A code the
// handler leaves non-zero is reported through OnApplicationError. Then the
// connection is closed and its disconnect reported, unless the handler has
// closed it already, which reported it. A peer's ordinary close is not an
// error.
//
// After OnDisconnected the connection is gone from Connections(). Its
// object is freed on a later turn of the event loop once nothing of it is on
// the stack: no ReadDBGP of it (InUse()) and no
// handler of the listener for it. Until then it stays valid but unconnected.
//
// Handlers may open modal messages, which run the event loop; reads that
// arrive meanwhile run OnDataArrived again, nested. An
// exception that leaves a handler is reported through OnApplicationError and
// goes no further.
class TDbgpListener : public QObject {
  Q_OBJECT

 public:
  explicit TDbgpListener(IUserMessages& messages, QObject* parent = nullptr);
  // Closes and frees the remaining connections without reporting their
  // disconnects (as Close()).
  ~TDbgpListener() override;
  TDbgpListener(const TDbgpListener&) = delete;
  TDbgpListener& operator=(const TDbgpListener&) = delete;

  // Opens the listener on one TCP port (after closing the listening sockets
  // that were open; connections stay). On failure returns false and sets
  // *error (when given) to a text that names the address, the port and the
  // system's reason.
  bool Listen(const QHostAddress& address, quint16 port, std::string* error);
  // The same for each TCP port (on address) and Unix socket at once. True
  // when at least one opened; errors gets one text for each that did not,
  // and the others stay open.
  bool Listen(const QHostAddress& address, const std::vector<TListenEndpoint>& endpoints,
              std::vector<std::string>& errors);
  // The address the TCP ports are bound to (QHostAddress::Any: every IPv4
  // and IPv6 address).
  QHostAddress Address() const;
  // Stops listening (a Unix socket's file goes too), closes every
  // connection and frees those not in use now (the others as soon as they
  // are idle); no disconnect is reported. The caller must drop its pointers
  // to the connections.
  void Close();
  bool IsListening() const;
  // The first bound TCP port (0 when none is open); after a listen on port
  // 0 the one the system chose.
  quint16 Port() const;
  // What is open, in the order given: "ADDR:PORT" (as ListenAddressText) and
  // "unix:PATH".
  std::vector<std::string> ListeningOn() const;
  // The connections that have not ended, in order of acceptance.
  std::vector<TDbgpConnection*> Connections() const;

  using TSocketEvent = std::function<void(TDbgpConnection& sock)>;
  using TSocketErrorEvent = std::function<void(TDbgpConnection& sock, int& errorCode)>;
  using TApplicationErrorEvent = std::function<void(const std::string& text)>;

  // Per-connection events; each may be left unset.
  // A connection object was just created for an accepted socket: set its
  // callbacks and configuration here.
  const TSocketEvent& OnConnectionMade() const { return FOnConnectionMade; }
  void OnConnectionMade(TSocketEvent cb) { FOnConnectionMade = std::move(cb); }
  const TSocketEvent& OnAccepted() const { return FOnAccepted; }
  void OnAccepted(TSocketEvent cb) { FOnAccepted = std::move(cb); }
  // Data has arrived; the handler reads it with sock.ReadDBGP(). When that
  // read leaves packets for later (sock.MoreToRead()), the handler runs again
  // on the next turn of the event loop.
  const TSocketEvent& OnDataArrived() const { return FOnDataArrived; }
  void OnDataArrived(TSocketEvent cb) { FOnDataArrived = std::move(cb); }
  const TSocketEvent& OnDisconnected() const { return FOnDisconnected; }
  void OnDisconnected(TSocketEvent cb) { FOnDisconnected = std::move(cb); }
  const TSocketErrorEvent& OnSocketError() const { return FOnSocketError; }
  void OnSocketError(TSocketErrorEvent cb) { FOnSocketError = std::move(cb); }
  // The application's error handler; unset, messages.ShowMessage(text).
  const TApplicationErrorEvent& OnApplicationError() const { return FOnApplicationError; }
  void OnApplicationError(TApplicationErrorEvent cb) { FOnApplicationError = std::move(cb); }

 private:
  bool ListenOn(const QHostAddress& address, const TListenEndpoint& endpoint, std::string& error);
  void AcceptPending(QTcpServer& server);
  void AcceptPending(QLocalServer& server);
  // Takes the connection into the list and reports it; the links carry the
  // socket's signals.
  void Accept(std::unique_ptr<QIODevice> socket, std::unique_ptr<TDbgpConnection> dbgp);
  void SocketRead(TListenerConnection& c);
  void SocketDisconnected(TListenerConnection& c);
  void SocketError(TListenerConnection& c, QAbstractSocket::SocketError error);
  // Reports an end that came while a handler of c ran, once none runs.
  void EndWhenIdle(TListenerConnection& c);
  // Takes the connection out of the list and hands it to the reaper, closes
  // it and reports its disconnect.
  void EndConnection(TListenerConnection& c);
  void Run(TSocketEvent handler, TListenerConnection& c);
  void ReportError(const std::string& text);

  IUserMessages& messages_;
  TSocketEvent FOnConnectionMade;
  TSocketEvent FOnAccepted;
  TSocketEvent FOnDataArrived;
  TSocketEvent FOnDisconnected;
  TSocketErrorEvent FOnSocketError;
  TApplicationErrorEvent FOnApplicationError;
  // In the order the endpoints were given, TCP and Unix alike.
  std::vector<std::unique_ptr<QObject>> servers_;
  std::vector<std::unique_ptr<TListenerConnection>> connections_;
  TConnectionReaper* reaper_;
};

// "ADDR:PORT" as shown for a listener: an IPv6 address in brackets, and
// for the "any" addresses which families they take.
std::string ListenAddressText(const QHostAddress& address, quint16 port);
