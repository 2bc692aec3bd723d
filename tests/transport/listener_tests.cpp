// The listener and the Qt transport with real sockets on 127.0.0.1: accept,
// reads, sends, disconnects, errors and the freeing of connections.
#include <gtest/gtest.h>

#include <stdexcept>

#include "protocol/Base64.h"
#include "transport/listener_fixture.h"

namespace {

// --- accept ---------------------------------------------------------------

class AcceptTest : public ListenerTest, public ::testing::WithParamInterface<QHostAddress> {
 protected:
  // Replaces the fixture's SetUp(), so the listener is opened once, on the address of the
  // parameter.
  void SetUp() override { Open(GetParam()); }
};

TEST_P(AcceptTest, ReportsGetSocketThenAcceptAndNamesThePeerInDottedForm) {
  auto client = AcceptClient();
  ASSERT_EQ(sockets.size(), 1u);
  EXPECT_EQ(EventsOf(0), (std::vector<std::string>{"get", "accept"}));
  EXPECT_EQ(listener->Connections(), sockets);
  // A dual-stack listener sees ::ffff:127.0.0.1; the engine's address is
  // still the plain IPv4 text, which mapping rows are matched against.
  EXPECT_EQ(sockets[0]->Transport().PeerAddress(), "127.0.0.1");

  // What OnConnectionMade configured is in effect for the first packet.
  client->Write(InitPacket("K1"));
  ASSERT_TRUE(PumpUntil([&] { return !inits.empty(); }));
  EXPECT_EQ(inits[0].server, "127.0.0.1");
  EXPECT_EQ(inits[0].filename, "/tmp/vireo x/a.php");
}

INSTANTIATE_TEST_SUITE_P(Addresses, AcceptTest,
                         ::testing::Values(QHostAddress(QHostAddress::LocalHost),
                                           QHostAddress(QHostAddress::Any)),
                         [](const auto& info) {
                           return info.param == QHostAddress(QHostAddress::Any) ? "Any"
                                                                                : "LocalHost";
                         });

// --- reads ------------------------------------------------------------------

struct SplitCase {
  const char* name;
  // Where the packet is cut, counted from its start; negative from its end.
  int at;
};

class SplitReadTest : public ListenerTest, public ::testing::WithParamInterface<SplitCase> {};

// Cuts one packet in two and lets the first part arrive alone, so the connection has to keep an
// incomplete packet until the rest comes.
TEST_P(SplitReadTest, PacketSplitAcrossWritesIsHandledOnceWhole) {
  auto client = AcceptClient();
  TDbgpConnection& s = *sockets[0];
  const std::string packet = InitPacket("SPLIT");
  // The packet has 197 bytes: three digits, a NUL, 192 bytes of XML and the last NUL. A cut at 4
  // therefore falls right behind the first NUL, and -1 gives 197 - 1 = 196, which leaves just the
  // last NUL for the second write.
  const size_t cut = GetParam().at >= 0 ? static_cast<size_t>(GetParam().at)
                                        : packet.size() - static_cast<size_t>(-GetParam().at);

  client->Write(packet.substr(0, cut));
  // The first part has been read into the connection and waits there.
  ASSERT_TRUE(PumpUntil([&] { return s.Buffered().size() == cut; }));
  // The part is buffered but no init has been reported, not even when nothing but the final NUL is
  // absent.
  EXPECT_TRUE(inits.empty());
  const int reads_before = reads;

  client->Write(packet.substr(cut));
  ASSERT_TRUE(PumpUntil([&] { return !inits.empty(); }));
  EXPECT_GT(reads, reads_before);
  EXPECT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].idekey, "SPLIT");
  // Nothing may stay in the buffer, or it would be taken for the start of the next packet.
  EXPECT_TRUE(s.Buffered().empty());
}

INSTANTIATE_TEST_SUITE_P(Cuts, SplitReadTest,
                         ::testing::Values(SplitCase{"InsideTheLength", 1},
                                           SplitCase{"RightAfterTheLengthsNul", 4},
                                           SplitCase{"InsideTheXml", 60},
                                           SplitCase{"BeforeTheLastNul", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListenerTest, PacketOfSeveralMegabytesArrivesInManyReadsAndIsHandledOnce) {
  auto client = AcceptClient();
  std::string text(4 << 20, ' ');
  // A repeating alphabet instead of one letter, so that a lost or displaced piece changes the text
  // and not just its length.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  std::vector<std::string> streams;
  // A stream's text is passed on up to its bound, with the note of its size.
  const std::string kept =
      text.substr(0, TDbgpConnection::kStreamTextBytes) + PropertyCutNote(std::to_string(text.size())) + "\n";
  sockets[0]->OnDbgpStream([&](TDbgpConnection&, const std::string& type, const std::string& data) {
    streams.push_back(type);
    // The texts are compared inside EXPECT_TRUE because EXPECT_EQ would print both of them, which
    // are very long, on a failure.
    EXPECT_TRUE(data == kept) << "stream data of " << data.size() << " bytes differs";
  });

  client->Write(Packet(Xml("<stream xmlns=\"urn:debugger_protocol_v1\" type=\"stdout\" "
                           "encoding=\"base64\">" +
                           Base64Encode(text) + "</stream>")));
  ASSERT_TRUE(PumpUntil([&] { return !streams.empty(); }));
  // Base64 turns the 4194304 bytes into 5592408 characters. More than one read shows that the
  // packet really was put together from parts.
  EXPECT_GT(reads, 1);
  EXPECT_EQ(streams, (std::vector<std::string>{"stdout"}));
}

// A flood that came in one read is handled in slices, with the event loop
// running between them, and in order.
TEST_F(ListenerTest, AFloodIsHandledInSlicesWithTheEventLoopBetween) {
  auto client = AcceptClient();
  // With no time allowed for a slice, a read stops after a packet and leaves the rest to a later
  // turn of the event loop. This makes the slicing independent of the machine's speed.
  sockets[0]->read_slice = std::chrono::microseconds(0);
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  // A timer with interval 0 fires whenever the event loop gets a turn, so ticks serves as a count
  // of turns.
  tick.start(0);
  std::vector<std::pair<std::string, int>> streams;
  sockets[0]->OnDbgpStream([&](TDbgpConnection&, const std::string&, const std::string& data) {
    // Keeps the tick count of the moment the packet was handled. Equal counts for the first and
    // the last packet would mean that the loop had no turn between them.
    streams.emplace_back(data, ticks);
  });
  constexpr int kPackets = 200;
  std::string flood;
  for (int i = 0; i < kPackets; ++i)
    flood += Packet(Xml("<stream xmlns=\"urn:debugger_protocol_v1\" type=\"stdout\">" + std::to_string(i) + "</stream>"));
  client->Write(flood);
  ASSERT_TRUE(PumpUntil([&] { return streams.size() == kPackets; }));
  for (int i = 0; i < kPackets; ++i) EXPECT_EQ(streams[static_cast<size_t>(i)].first, std::to_string(i));
  // At least one read for each of the 200 packets, although they were written in one go.
  EXPECT_GE(reads, kPackets);
  EXPECT_GT(streams.back().second, streams.front().second) << "the event loop never ran during the flood";
}

// --- sends ----------------------------------------------------------------

TEST_F(ListenerTest, SendOfSeveralMegabytesReachesThePeerWhole) {
  auto client = AcceptClient();
  // More than the socket takes at once, so the rest goes out in parts.
  std::string big(6 << 20, ' ');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + (i * 7) % 23);
  sockets[0]->Transport().Send(big);
  // Sent while the large block may still be on its way out. It has to queue behind the remainder,
  // and the comparison with big + "tail" would show it if it overtook.
  sockets[0]->Transport().Send("tail");

  ASSERT_TRUE(PumpUntil([&] { return client->received.size() >= big.size() + 4; }))
      << "received " << client->received.size() << " of " << big.size() + 4;
  // The wait above ends at 6291456 + 4 bytes or more, so the exact count is checked separately to
  // catch bytes sent twice.
  EXPECT_EQ(client->received.size(), big.size() + 4);
  EXPECT_TRUE(client->received == big + "tail");
}

TEST_F(ListenerTest, CommandsGoOutNulTerminatedInOrder) {
  auto client = AcceptClient();
  TDbgpConnection& s = *sockets[0];
  // SendCommand() returns the transaction number, which begins at 1 for the connection. The same
  // number goes out as -i, directly after the command's name and before the arguments.
  EXPECT_EQ(s.SendCommand("feature_set", "-n max_depth -v 2"), 1);
  EXPECT_EQ(s.SendCommand("run"), 2);
  ASSERT_TRUE(PumpUntil([&] { return client->commands.size() == 2; }));
  EXPECT_EQ(client->commands,
            (std::vector<std::string>{"feature_set -i 1 -n max_depth -v 2", "run -i 2"}));
}

// --- disconnects ------------------------------------------------------------

class DisconnectTest : public ListenerTest, public ::testing::WithParamInterface<bool> {};

// The peer writes its last packet and closes at once. Its init must be reported before the
// disconnect, whether the bytes are taken by an ordinary read or are still in the socket at the
// close.
TEST_P(DisconnectTest, BytesThatCameWithThePeersCloseAreReadBeforeTheDisconnect) {
  const bool skip_first_read = GetParam();
  // Leaving the first read unconsumed keeps the bytes in the socket, so only
  // the read at the close can deliver them.
  onRead = [&, first = true](TDbgpConnection&) mutable {
    // The flag first lives in the lambda and is cleared by the first call, so at most one read is
    // refused. With the parameter false, each read is consumed.
    const bool read = !(skip_first_read && first);
    first = false;
    return read;
  };
  int client_errors = 0;
  // Qt signals a close by the peer as an error too, RemoteHostClosedError. The counter shows
  // whether the listener passes that on as if something had failed.
  listener->OnSocketError([&](TDbgpConnection&, int&) { ++client_errors; });
  auto client = AcceptClient();

  client->Write(InitPacket("LAST"));
  // Qt sends what is still waiting to be written before it closes, so the packet is not lost on
  // the client's side.
  client->socket.disconnectFromHost();
  ASSERT_TRUE(PumpUntil([&] { return Disconnects() == 1; }));

  EXPECT_EQ(EventsOf(0), (std::vector<std::string>{"get", "accept", "init LAST",
                                                   "disconnect 127.0.0.1"}));
  EXPECT_EQ(client_errors, 0) << "an ordinary close is no socket error";
  EXPECT_TRUE(app_errors.empty());
  EXPECT_TRUE(listener->Connections().empty());
  EXPECT_TRUE(PumpUntil([&] { return *destroyed[0]; })) << "the connection is never freed";
}

INSTANTIATE_TEST_SUITE_P(Reads, DisconnectTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "FirstReadLeftUnconsumed" : "EveryReadConsumed";
});

TEST_F(ListenerTest, ProgramsOwnCloseIsReportedAsADisconnectOnce) {
  auto client = AcceptClient();
  sockets[0]->Transport().Close();
  ASSERT_TRUE(PumpUntil([&] { return client->Closed(); }));
  // The result is not checked here because the flag is tested below. Pumping until the connection
  // is freed also gives a second disconnect time to show up in the events.
  PumpUntil([&] { return *destroyed[0]; });
  EXPECT_EQ(EventsOf(0), (std::vector<std::string>{"get", "accept", "disconnect 127.0.0.1"}));
  EXPECT_TRUE(*destroyed[0]);
}

// An end that comes while a handler of the connection runs (it closes the
// connection, or a send inside it fails) is reported once the handler has
// returned: the handler finishes with its connection still listed.
enum class EndInside { HandlerCloses, SocketErrorInside };

class EndInsideHandlerTest : public ListenerTest, public ::testing::WithParamInterface<EndInside> {};

// The end is caused from within the init callback, which itself runs inside the read handler. If
// the connection were removed at that moment, the code still running further up would go on with a
// freed object.
TEST_P(EndInsideHandlerTest, IsReportedOnceTheHandlerHasReturned) {
  auto client = AcceptClient();
  std::vector<std::string> seen_inside;
  size_t listed_inside = 0;
  onInit = [&](TDbgpConnection& s) {
    // Both ways take effect during the call: Close() is called directly, and an emitted signal
    // runs its directly connected slots before emit returns.
    if (GetParam() == EndInside::HandlerCloses) s.Transport().Close();
    else emit ServerSocket(s)->errorOccurred(QAbstractSocket::NetworkError);
    // What the handler sees is copied here and checked after the wait. The disconnect must still
    // be absent from the events, and the connection must still be listed.
    seen_inside = EventsOf(0);
    listed_inside = listener->Connections().size();
  };
  client->Write(InitPacket("ENDS"));
  ASSERT_TRUE(PumpUntil([&] { return Disconnects() == 1; }));
  EXPECT_EQ(seen_inside, (std::vector<std::string>{"get", "accept", "init ENDS"}));
  EXPECT_EQ(listed_inside, 1u);
  EXPECT_EQ(EventsOf(0), (std::vector<std::string>{"get", "accept", "init ENDS", "disconnect 127.0.0.1"}));
  EXPECT_TRUE(listener->Connections().empty());
  EXPECT_TRUE(PumpUntil([&] { return *destroyed[0]; }));
  // The connection is already freed here. The extra 20 ms leave room for a second report, which
  // the next line would count.
  PumpFor(20);
  EXPECT_EQ(Disconnects(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndInsideHandlerTest,
                         ::testing::Values(EndInside::HandlerCloses, EndInside::SocketErrorInside),
                         [](const auto& info) {
                           return info.param == EndInside::HandlerCloses ? "HandlerCloses" : "SocketErrorInside";
                         });

TEST_F(ListenerTest, TwoClientsAtOnceKeepTheirOwnConnections) {
  auto first = AcceptClient();
  auto second = AcceptClient();
  ASSERT_EQ(sockets.size(), 2u);
  ASSERT_NE(sockets[0], sockets[1]);
  EXPECT_EQ(listener->Connections(), sockets);

  // Interleaved, each packet in two parts.
  const std::string a = InitPacket("FIRST"), b = InitPacket("SECOND");
  // The parts alternate between the clients, so a buffer shared by the connections would mix the
  // two packets and neither init would come out whole.
  first->Write(a.substr(0, 30));
  second->Write(b.substr(0, 20));
  first->Write(a.substr(30));
  second->Write(b.substr(20));
  ASSERT_TRUE(PumpUntil([&] { return inits.size() == 2; }));
  EXPECT_EQ(sockets[0]->Init().idekey, "FIRST");
  EXPECT_EQ(sockets[1]->Init().idekey, "SECOND");

  first->socket.disconnectFromHost();
  ASSERT_TRUE(PumpUntil([&] { return Disconnects() == 1; }));
  EXPECT_EQ(EventsOf(0).back(), "disconnect 127.0.0.1");
  // The pointer in sockets[0] may no longer be valid here, so from now on the test uses
  // sockets[1].
  EXPECT_EQ(listener->Connections(), std::vector<TDbgpConnection*>{sockets[1]});

  // The other one goes on.
  TDbgpConnection& other = *sockets[1];
  std::vector<bool> breaks;
  other.OnDbgpBreak([&](TDbgpConnection&, bool stopped) { breaks.push_back(stopped); });
  other.Resume(TRun::Run);
  // The answer is written after the command has reached the client. It is the first command on
  // this connection, hence transaction_id 1 in the response below.
  ASSERT_TRUE(PumpUntil([&] { return second->commands.size() == 1; }));
  second->Write(Packet(Xml("<response xmlns=\"urn:debugger_protocol_v1\" command=\"run\" "
                           "transaction_id=\"1\" status=\"break\" reason=\"ok\"></response>")));
  ASSERT_TRUE(PumpUntil([&] { return !breaks.empty(); }));
  EXPECT_EQ(other.state, TDbgpState::dsBreak);
  EXPECT_EQ(Disconnects(), 1);
}

// An engine that sends without end loses its own connection, with a message
// that names it and the size; another engine's session goes on.
TEST_F(ListenerTest, FloodingEngineIsCutOffAndTheOtherGoesOn) {
  auto flood = AcceptClient();
  auto other = AcceptClient();
  ASSERT_EQ(sockets.size(), 2u);
  // Lowers the limit to 1 MiB for this connection alone; the other one keeps its own setting.
  sockets[0]->max_packet_size = 1 << 20;
  const std::string chunk(256 << 10, 'x');
  // Sixteen chunks of 256 KiB make 4 MiB, four times the limit. They hold no NUL, so not even the
  // length in front of a packet ever ends, and the limit has to apply to unfinished input as well.
  for (int i = 0; i < 16; ++i) flood->Write(chunk);
  ASSERT_TRUE(PumpUntil([&] { return !app_errors.empty(); })) << "the flood was taken in";
  EXPECT_NE(app_errors[0].find("127.0.0.1"), std::string::npos) << app_errors[0];
  EXPECT_NE(app_errors[0].find("limit of 1048576 bytes"), std::string::npos) << app_errors[0];
  ASSERT_TRUE(PumpUntil([&] { return flood->Closed(); }));
  ASSERT_TRUE(PumpUntil([&] { return Disconnects() == 1; }));
  EXPECT_EQ(EventsOf(0).back(), "disconnect 127.0.0.1");

  other->Write(InitPacket("OTHER"));
  ASSERT_TRUE(PumpUntil([&] { return inits.size() == 1; }));
  EXPECT_EQ(inits[0].idekey, "OTHER");
  EXPECT_EQ(listener->Connections(), std::vector<TDbgpConnection*>{sockets[1]});
  // The rest of the flood must not bring further messages: one connection cut off gives one
  // report.
  EXPECT_EQ(app_errors.size(), 1u);
}

// --- closing the listener ---------------------------------------------------

enum class Shutdown { Close, Destroy };

class ShutdownTest : public ListenerTest, public ::testing::WithParamInterface<Shutdown> {};

// Shutting down is the program's own decision, so the clients see their connections close while
// the disconnect handler stays silent, whether the listener is closed or destroyed.
TEST_P(ShutdownTest, FreesEveryConnectionWithoutReportingDisconnects) {
  auto first = AcceptClient();
  auto second = AcceptClient();
  // Read beforehand because the listener may no longer exist when the port is tried again at the
  // end.
  const quint16 port = listener->Port();
  ASSERT_EQ(sockets.size(), 2u);

  if (GetParam() == Shutdown::Close) {
    listener->Close();
    EXPECT_FALSE(listener->IsListening());
    EXPECT_TRUE(listener->Connections().empty());
  } else {
    listener.reset();
  }
  // Idle connections go at once.
  EXPECT_TRUE(*destroyed[0]);
  EXPECT_TRUE(*destroyed[1]);

  EXPECT_TRUE(PumpUntil([&] { return first->Closed() && second->Closed(); }));
  EXPECT_EQ(Disconnects(), 0);
  EXPECT_TRUE(app_errors.empty());

  TestClient late(port);
  EXPECT_FALSE(late.connected) << "the port still accepts connections";
}

INSTANTIATE_TEST_SUITE_P(Ways, ShutdownTest, ::testing::Values(Shutdown::Close, Shutdown::Destroy),
                         [](const auto& info) {
                           return info.param == Shutdown::Close ? "Close" : "Destructor";
                         });

TEST_F(ListenerTest, ListenOnATakenPortFailsNamingAddressPortAndReason) {
  TDbgpListener second(messages);
  std::string error;
  EXPECT_FALSE(second.Listen(QHostAddress(QHostAddress::LocalHost), listener->Port(), &error));
  EXPECT_FALSE(second.IsListening());
  EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
  EXPECT_NE(error.find(std::to_string(listener->Port())), std::string::npos) << error;
  // The reason is the system's wording as Qt passes it on, so just the words "in use" are looked
  // for, in either case.
  EXPECT_NE(QString::fromStdString(error).indexOf("in use", 0, Qt::CaseInsensitive), -1) << error;
  // The first one is untouched.
  auto client = AcceptClient();
  EXPECT_EQ(sockets.size(), 1u);
}

// --- errors from handlers ---------------------------------------------------

enum class Failure { MalformedPacket, InitCallbackThrows, AcceptHandlerThrows };

struct FailureCase {
  const char* name;
  Failure failure;
  // When true, the test removes the fixture's handler and expects the text in messages.texts
  // instead of app_errors.
  bool default_handler;  // OnApplicationError unset
  const char* expected;  // part of the reported text
};

class HandlerFailureTest : public ListenerTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Lets a packet, the init callback or the accept handler fail, then sends something valid over the
// same connection. There must be one report, no disconnect and a connection that still works.
TEST_P(HandlerFailureTest, IsReportedAndTheConnectionGoesOn) {
  const FailureCase& param = GetParam();
  if (param.default_handler) listener->OnApplicationError(nullptr);
  // Has to be replaced before AcceptClient(), since the accept handler runs while the client is
  // being accepted.
  if (param.failure == Failure::AcceptHandlerThrows)
    listener->OnAccepted([](TDbgpConnection&) { throw std::logic_error("accept failed"); });
  if (param.failure == Failure::InitCallbackThrows)
    onInit = [](TDbgpConnection& s) {
      // Throws for the key BAD alone.
      if (s.Init().idekey == "BAD") throw std::runtime_error("callback failed");
    };
  auto client = AcceptClient();

  // The framing is correct and just the XML inside is broken, so the end of the packet is known
  // and the following one can be read from its proper start.
  if (param.failure == Failure::MalformedPacket) client->Write(Packet("<init <<"));
  if (param.failure == Failure::InitCallbackThrows) client->Write(InitPacket("BAD"));
  // A reference, not a copy: the wait below has to see the list grow.
  const std::vector<std::string>& reported = param.default_handler ? messages.texts : app_errors;
  ASSERT_TRUE(PumpUntil([&] { return !reported.empty(); }));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find(param.expected), std::string::npos) << reported[0];

  if (param.failure == Failure::InitCallbackThrows) {
    // The failed init was the connection's one init; what follows it is
    // still handled.
    std::vector<std::string> streams;
    // The first init is used up, so a stream packet takes the place of a second init as the sign
    // that the connection still handles what arrives.
    sockets[0]->OnDbgpStream([&](TDbgpConnection&, const std::string&, const std::string& data) { streams.push_back(data); });
    client->Write(Packet(Xml("<stream xmlns=\"urn:debugger_protocol_v1\" type=\"stdout\" encoding=\"base64\">R09PRA==</stream>")));
    ASSERT_TRUE(PumpUntil([&] { return !streams.empty(); }));
    EXPECT_EQ(streams, std::vector<std::string>{"GOOD"});
  } else {
    client->Write(InitPacket("GOOD"));
    ASSERT_TRUE(PumpUntil([&] { return !inits.empty() && inits.back().idekey == "GOOD"; }));
  }
  EXPECT_EQ(listener->Connections().size(), 1u);
  EXPECT_EQ(Disconnects(), 0);
  // Checked once more after the valid packet, which must not have caused another report.
  EXPECT_EQ(reported.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HandlerFailureTest,
    ::testing::Values(
        FailureCase{"MalformedPacket", Failure::MalformedPacket, false, "parse"},
        FailureCase{"MalformedPacketDefaultHandler", Failure::MalformedPacket, true, "parse"},
        FailureCase{"InitCallbackThrows", Failure::InitCallbackThrows, false, "callback failed"},
        FailureCase{"AcceptHandlerThrows", Failure::AcceptHandlerThrows, false, "accept failed"},
        FailureCase{"AcceptHandlerThrowsDefaultHandler", Failure::AcceptHandlerThrows, true,
                    "accept failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- socket errors ----------------------------------------------------------

enum class ErrorHandling { Clears, LeavesTheCode, ClosesItself, Unset };

// Pairs what the socket error handler does with whether the error then also reaches
// OnApplicationError. It does when the code is left as it was or when no handler is set.
struct SocketErrorCase {
  const char* name;
  ErrorHandling handling;
  bool reported;  // through OnApplicationError
};

class SocketErrorTest : public ListenerTest,
                        public ::testing::WithParamInterface<SocketErrorCase> {};

// Whatever the handler does, the connection ends with one disconnect. The handler's choice decides
// just whether the error is reported as text.
TEST_P(SocketErrorTest, EndsTheConnectionWithOneDisconnect) {
  const SocketErrorCase& param = GetParam();
  std::vector<int> codes;
  if (param.handling != ErrorHandling::Unset) {
    // The code comes by reference, and setting it to 0 tells the listener that the error has been
    // dealt with.
    listener->OnSocketError([&](TDbgpConnection& s, int& code) {
      codes.push_back(code);
      // This case also clears the code on the next line, so it tests that the handler's close and
      // the listener's own end of the connection add up to one disconnect.
      if (param.handling == ErrorHandling::ClosesItself) s.Transport().Close();
      if (param.handling != ErrorHandling::LeavesTheCode) code = 0;
    });
  }
  auto client = AcceptClient();

  // Emitting the signal by hand gives a known error without a real network fault. The slots run
  // during the emit, so the checks that follow need no pumping.
  emit ServerSocket(*sockets[0])->errorOccurred(QAbstractSocket::NetworkError);

  if (param.handling != ErrorHandling::Unset) {
    EXPECT_EQ(codes, std::vector<int>{static_cast<int>(QAbstractSocket::NetworkError)});
  }
  ASSERT_EQ(app_errors.size(), param.reported ? 1u : 0u);
  if (param.reported) {
    EXPECT_NE(app_errors[0].find("Socket error"), std::string::npos) << app_errors[0];
    EXPECT_NE(app_errors[0].find("127.0.0.1"), std::string::npos) << app_errors[0];
  }
  // The disconnect is already in the events because the error came outside any handler of the
  // connection. Inside one it would wait until that handler had returned.
  EXPECT_EQ(EventsOf(0), (std::vector<std::string>{"get", "accept", "disconnect 127.0.0.1"}));
  EXPECT_TRUE(listener->Connections().empty());
  EXPECT_TRUE(PumpUntil([&] { return client->Closed(); }));
  EXPECT_TRUE(PumpUntil([&] { return *destroyed[0]; }));
  // Counted again after the events have been pumped, so a late second report from the socket's
  // closing would be noticed.
  EXPECT_EQ(Disconnects(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, SocketErrorTest,
    ::testing::Values(SocketErrorCase{"HandlerClearsTheCode", ErrorHandling::Clears, false},
                      SocketErrorCase{"HandlerLeavesTheCode", ErrorHandling::LeavesTheCode, true},
                      SocketErrorCase{"HandlerClosesTheConnection", ErrorHandling::ClosesItself,
                                      false},
                      SocketErrorCase{"NoHandler", ErrorHandling::Unset, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
