// Synchronous property requests over real sockets: the reads that arrive
// while one waits, and a connection that goes away during the wait.
#include <gtest/gtest.h>

#include "session/listener_fixture.h"

namespace {

// Makes blocking property requests with GetPropertyAsync against a TestClient on a real socket and
// checks how the wait inside them ends. Each test accepts a client, scripts its reaction in
// onCommand, sends an init packet and pumps until inits is filled. The request runs from the test
// body or from onInit, nested in the read of that packet. PropertyResponse repeats the id that
// TransactionId cut from the command. The fixture's events, sockets and destroyed then show the
// order of things and the connection's lifetime.
std::string PropertyResponse(const std::string& transaction_id) {
  return Packet(Xml("<response xmlns=\"urn:debugger_protocol_v1\" command=\"property_get\" "
                    "transaction_id=\"" +
                    transaction_id +
                    "\"><property name=\"$x\" fullname=\"$x\" type=\"int\">"
                    "<![CDATA[5]]></property></response>"));
}

// With position 0, rfind tests the prefix only; the trailing space keeps out longer command names
// that merely begin with property_get.
bool IsPropertyGet(const std::string& command) { return command.rfind("property_get ", 0) == 0; }

// Where the request is made: from plain code between events, or from inside
// a packet callback, that is inside the read handler's ReadDBGP.
enum class Caller { Body, InitCallback };

// These become gtest parameter names, which may hold only letters, digits and underscores.
const char* CallerName(Caller c) { return c == Caller::Body ? "FromBody" : "FromInitCallback"; }

class AnsweredRequestTest : public ListenerTest, public ::testing::WithParamInterface<Caller> {};

TEST_P(AnsweredRequestTest, ResponseReadWhileWaitingEndsTheWait) {
  // Success is the empty string here, so the start value must differ from it; otherwise a request
  // that never ran would pass.
  std::string result = "not run";
  TPropertyItems list;
  auto request = [&](TDbgpWinSocket& s) { result = s.GetPropertyAsync("$x", list); };
  // Has to be set before the init packet is written, because the callback fires when that packet
  // is read.
  if (GetParam() == Caller::InitCallback) onInit = request;
  auto client = AcceptClient();
  // Client and listener share one thread, so this handler can run only while the waiting request
  // turns the event loop.
  client->onCommand = [&](const std::string& command) {
    if (IsPropertyGet(command)) client->Write(PropertyResponse(TransactionId(command)));
  };

  client->Write(InitPacket("SYNC"));
  ASSERT_TRUE(PumpUntil([&] { return !inits.empty(); }));
  if (GetParam() == Caller::Body) request(*sockets[0]);

  EXPECT_EQ(result, "");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].datatype, "int");
  EXPECT_EQ(list[0].data, "5");
  EXPECT_TRUE(sockets[0]->AsyncDbgpCall.TransID.empty());
  // Inside the callback the answer can only have come through a second,
  // nested read of the same socket.
  if (GetParam() == Caller::InitCallback) {
    // Depth 1 is the read that delivered the init packet, depth 2 the one that fetched the answer.
    EXPECT_EQ(max_read_depth, 2);
  }
  FreePropertyChildren(list);
}

INSTANTIATE_TEST_SUITE_P(Callers, AnsweredRequestTest,
                         ::testing::Values(Caller::Body, Caller::InitCallback),
                         [](const auto& info) { return std::string(CallerName(info.param)); });

TEST_F(ListenerTest, PacketsBeforeTheAnswerAreDispatchedDuringTheWait) {
  auto client = AcceptClient();
  std::vector<std::string> streams;
  client->Write(InitPacket("SYNC"));
  ASSERT_TRUE(PumpUntil([&] { return !inits.empty(); }));
  TDbgpWinSocket& s = *sockets[0];
  // The handler fills streams during the wait: nothing is pumped between the request's return and
  // the check below.
  s.OnDbgpStream([&](TDbgpWinSocket&, const std::string&, const std::string& data) {
    streams.push_back(data);
  });
  client->onCommand = [&](const std::string& command) {
    if (!IsPropertyGet(command)) return;
    // The stream packet goes out first and TCP keeps the order, so it is read ahead of the answer.
    client->Write(Packet(Xml("<stream type=\"stdout\"><![CDATA[first]]></stream>")));
    client->socket.flush();
    client->Write(PropertyResponse(TransactionId(command)));
  };

  // Without a list, the value comes back as text built from the name $x, the type int and the
  // content 5.
  EXPECT_EQ(s.GetPropertyAsync("$x"), "$x = int: 5");
  EXPECT_EQ(streams, std::vector<std::string>{"first"});
}

// How the connection goes away while the request waits.
enum class Ending { PeerCloses, ListenerClosed, ListenerDestroyed };

struct EndingCase {
  Caller caller;
  Ending ending;
};

// For example, InitCallback with PeerCloses gives "FromInitCallback_PeerCloses".
std::string EndingName(const ::testing::TestParamInfo<EndingCase>& info) {
  const char* ending = info.param.ending == Ending::PeerCloses       ? "PeerCloses"
                       : info.param.ending == Ending::ListenerClosed ? "ListenerClosed"
                                                                     : "ListenerDestroyed";
  return std::string(CallerName(info.param.caller)) + "_" + ending;
}

class EndedRequestTest : public ListenerTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndedRequestTest, WaitEndsWithErrorAndTheConnectionIsFreedOnlyAfterwards) {
  const EndingCase param = GetParam();
  std::string result = "not run";
  TPropertyItems list;
  // Both flags start as true, so the checks below fail if the request never gets as far as setting
  // them.
  bool freed_at_return = true;
  bool freed_while_still_in_use = true;
  std::string trans_id_after = "not read";

  auto request = [&](TDbgpWinSocket& s) {
    result = s.GetPropertyAsync("$x", list);
    events.push_back("returned");
    freed_at_return = *destroyed[0];
    // Touching the connection here is only safe if it still exists.
    trans_id_after = s.AsyncDbgpCall.TransID;
    if (param.caller == Caller::InitCallback) {
      // Still inside ReadDBGP: turns of the event loop pass, timers fire,
      // and the connection must stay.
      PumpFor(150);
      freed_while_still_in_use = *destroyed[0];
    }
  };
  if (param.caller == Caller::InitCallback) onInit = request;
  auto client = AcceptClient();
  client->onCommand = [&](const std::string& command) {
    if (!IsPropertyGet(command)) return;
    if (param.ending == Ending::PeerCloses) client->socket.disconnectFromHost();
    // This runs in the client's read handler, called from within the wait, so the listener closes
    // underneath the pending request.
    if (param.ending == Ending::ListenerClosed) listener->Close();
    // Leaves listener null, hence the test of the pointer before Connections() is asked for.
    if (param.ending == Ending::ListenerDestroyed) listener.reset();
  };

  client->Write(InitPacket("SYNC"));
  ASSERT_TRUE(PumpUntil([&] { return !inits.empty(); }));
  if (param.caller == Caller::Body) request(*sockets[0]);
  // In the Body case result is already set, and PumpUntil tests its condition before running the
  // loop, so this returns at once.
  ASSERT_TRUE(PumpUntil([&] { return result != "not run"; }));

  EXPECT_EQ(result, "Error...");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].datatype, "Error");
  EXPECT_EQ(list[0].data, "Error in request.");
  EXPECT_EQ(trans_id_after, "");
  EXPECT_FALSE(freed_at_return);
  if (param.caller == Caller::InitCallback) {
    EXPECT_FALSE(freed_while_still_in_use);
  }

  if (param.ending == Ending::PeerCloses) {
    // Reported while the request still waited, before it returned.
    EXPECT_EQ(events, (std::vector<std::string>{"0 get", "0 accept", "0 init SYNC",
                                                "0 disconnect 127.0.0.1", "returned"}));
  } else {
    // An ending from the listener's side is not reported as a disconnect; only the peer sees its
    // socket close.
    EXPECT_EQ(Disconnects(), 0);
    EXPECT_TRUE(PumpUntil([&] { return client->Closed(); }));
  }
  if (listener) {
    EXPECT_TRUE(listener->Connections().empty());
  }
  // Freeing is put off until the request has returned, so the loop may have to turn again before
  // the flag is set. The flag outlives the connection and can still be read here.
  EXPECT_TRUE(PumpUntil([&] { return *destroyed[0]; })) << "the connection is never freed";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndedRequestTest,
    ::testing::Values(EndingCase{Caller::Body, Ending::PeerCloses},
                      EndingCase{Caller::InitCallback, Ending::PeerCloses},
                      EndingCase{Caller::Body, Ending::ListenerClosed},
                      EndingCase{Caller::InitCallback, Ending::ListenerClosed},
                      EndingCase{Caller::Body, Ending::ListenerDestroyed}),
    EndingName);

}  // namespace
