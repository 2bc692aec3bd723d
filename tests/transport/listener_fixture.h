// A listener on 127.0.0.1 with every event recorded, per connection, in the
// order it happened.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QTcpSocket>

#include "protocol/DbgpConnection.h"
#include "transport/DbgpListener.h"
#include "transport/DbgpQtTransport.h"
#include "transport/qt_test_support.h"
#include "support/FakeTransport.h"

// Packet() puts the length in front and the NULs around the XML. The arguments go into the
// attributes unescaped, so a key or URI with a quote, "<" or "&" would break the XML.
inline std::string InitPacket(const std::string& idekey,
                              const std::string& fileuri = "file:///tmp/vireo%20x/a.php") {
  return Packet(Xml("<init xmlns=\"urn:debugger_protocol_v1\" fileuri=\"" + fileuri +
                    "\" language=\"PHP\" protocol_version=\"1.0\" appid=\"42\" idekey=\"" +
                    idekey + "\"></init>"));
}

// The server side's socket of a connection.
inline QTcpSocket* ServerSocket(TDbgpConnection& s) {
  // The cast is to a reference, so a connection over another kind of transport throws
  // std::bad_cast here instead of giving a null pointer.
  return dynamic_cast<TDbgpQtTransport&>(s.Transport()).Socket();
}

// The handlers set in Open() write what happens into the vectors below, and tests wait with
// PumpUntil() until those show what they expect. A connection is known by its index in sockets,
// and each event text begins with that index, as in "0 accept".
class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(QHostAddress(QHostAddress::LocalHost)); }

  // Sets every handler before Listen(), so that no connection can arrive unrecorded. Derived
  // fixtures call it from their own SetUp() to listen on another address.
  void Open(const QHostAddress& address) {
    listener = std::make_unique<TDbgpListener>(messages);
    listener->OnConnectionMade([this](TDbgpConnection& s) {
      sockets.push_back(&s);
      destroyed.push_back(std::make_shared<bool>(false));
      // The lambda holds its own share of the flag, so it stays valid when the vector grows and
      // moves its elements.
      QObject::connect(ServerSocket(s), &QObject::destroyed,
                       [flag = destroyed.back()] { *flag = true; });
      s.local_setup = true;
      s.OnDbgpInit([this](TDbgpConnection& sock, const TInit& init) {
        Log(sock, "init " + init.idekey);
        inits.push_back(init);
        if (onInit) onInit(sock);
      });
      // Logged after the push above, because Log() looks the connection up in sockets and would
      // otherwise write -1 as its index.
      Log(s, "get");
    });
    listener->OnAccepted([this](TDbgpConnection& s) { Log(s, "accept"); });
    listener->OnDataArrived([this](TDbgpConnection& s) {
      ++reads;
      ++read_depth;
      max_read_depth = std::max(max_read_depth, read_depth);
      // The destructor lowers the depth on each way out, including an exception from ReadDBGP(),
      // so one failed read does not distort the depth of the later ones.
      struct Leave {
        int& depth;
        ~Leave() { --depth; }
      } leave{read_depth};
      if (onRead && !onRead(s)) return;
      s.ReadDBGP();
    });
    listener->OnDisconnected([this](TDbgpConnection& s) {
      Log(s, "disconnect " + s.Transport().PeerAddress());
    });
    listener->OnApplicationError([this](const std::string& text) { app_errors.push_back(text); });
    std::string error;
    ASSERT_TRUE(listener->Listen(address, 0, &error)) << error;

    // A test that waits for an answer that never comes would hang the
    // program instead of failing.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      ADD_FAILURE() << "the test did not finish in time; closing its connections";
      if (listener) {
        // Closing the connections lets a wait that depends on them come to its end. The listener
        // is checked first because a test may have destroyed it.
        for (TDbgpConnection* s : listener->Connections()) s->Transport().Close();
      }
    });
    watchdog.start(60000);
  }

  // A client that is connected and accepted.
  std::unique_ptr<TestClient> AcceptClient() {
    // Waiting for growth past the earlier count, not for a fixed size, lets a test call this for
    // several clients in turn.
    const size_t before = sockets.size();
    auto client = std::make_unique<TestClient>(listener->Port());
    EXPECT_TRUE(client->connected);
    EXPECT_TRUE(PumpUntil([&] { return sockets.size() > before; })) << "no connection accepted";
    return client;
  }

  int Index(const TDbgpConnection& s) const {
    const auto it = std::find(sockets.begin(), sockets.end(), &s);
    return it == sockets.end() ? -1 : static_cast<int>(it - sockets.begin());
  }
  void Log(const TDbgpConnection& s, const std::string& what) {
    events.push_back(std::to_string(Index(s)) + " " + what);
  }
  std::vector<std::string> EventsOf(int index) const {
    std::vector<std::string> out;
    // The space belongs to the prefix: without it, index 1 would also match the events of
    // connection 10.
    const std::string prefix = std::to_string(index) + " ";
    for (const auto& e : events) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
    }
    return out;
  }
  int Disconnects() const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const std::string& e) {
      return e.find(" disconnect") != std::string::npos;
    }));
  }

  RecordingMessages messages;
  QTimer watchdog;
  std::unique_ptr<TDbgpListener> listener;

  // Per accepted connection, in order of acceptance; the pointers are only
  // valid while the connection lives.
  std::vector<TDbgpConnection*> sockets;
  std::vector<std::shared_ptr<bool>> destroyed;
  std::vector<std::string> events;
  std::vector<TInit> inits;
  std::vector<std::string> app_errors;
  int reads = 0;
  int read_depth = 0;
  // Rises above 1 when a read handler is entered while another one is still running.
  int max_read_depth = 0;
  // Optional hooks: onRead returns false to leave the data unread.
  std::function<bool(TDbgpConnection&)> onRead;
  // Called after the init has been logged and stored, so both records remain even when the hook
  // throws.
  std::function<void(TDbgpConnection&)> onInit;
};
