// Property requests over real sockets: the answer reaches its receiver from
// the socket's own read, and a connection that goes before it answers takes
// the receiver with it unrun.
#include <gtest/gtest.h>

#include "transport/listener_fixture.h"

namespace {

// Runs property requests between a listener's connection and a scripted client, and checks when
// the receiver passed to GetPropertyText runs. The client picks the request out of its incoming
// commands and replies with a packet that repeats the command's transaction id. One test sends
// stream output ahead of the reply and expects both in that order; the parameterized one leaves
// the request unanswered, ends the connection in each of three ways and expects the receiver to be
// released without a call.
std::string PropertyResponse(const std::string& transaction_id) {
  return Packet(Xml("<response xmlns=\"urn:debugger_protocol_v1\" command=\"property_get\" "
                    "transaction_id=\"" +
                    transaction_id +
                    "\"><property name=\"$x\" fullname=\"$x\" type=\"int\">"
                    "<![CDATA[5]]></property></response>"));
}

bool IsPropertyGet(const std::string& command) { return command.rfind("property_get ", 0) == 0; }

TEST_F(ListenerTest, TheAnswerReachesItsReceiverAfterThePacketsBeforeIt) {
  auto client = AcceptClient();
  std::vector<std::string> seen;
  client->Write(InitPacket("ASYNC"));
  ASSERT_TRUE(PumpUntil([&] { return !inits.empty(); }));
  TDbgpConnection& s = *sockets[0];
  // The stream handler and the property receiver append to the same vector, so its order is the
  // order of delivery.
  s.OnDbgpStream([&](TDbgpConnection&, const std::string&, const std::string& data) { seen.push_back(data); });
  client->onCommand = [&](const std::string& command) {
    if (!IsPropertyGet(command)) return;
    client->Write(Packet(Xml("<stream type=\"stdout\"><![CDATA[first]]></stream>")));
    client->socket.flush();
    client->Write(PropertyResponse(TransactionId(command)));
  };
  s.GetPropertyText("$x", [&](const std::string& text) { seen.push_back(text); });
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "$x = int: 5"}));
  EXPECT_EQ(max_read_depth, 1) << "no read inside another";
}

// How the connection goes away while the answer is to come.
enum class Ending { PeerCloses, ListenerClosed, ListenerDestroyed };

class EndedRequestTest : public ListenerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndedRequestTest, TheReceiverGoesUnrunWithTheConnection) {
  auto client = AcceptClient();
  client->Write(InitPacket("ASYNC"));
  ASSERT_TRUE(PumpUntil([&] { return !inits.empty(); }));
  bool asked = false;
  client->onCommand = [&](const std::string& command) {
    if (IsPropertyGet(command)) asked = true;
  };
  // The receiver holds a copy of this pointer, so the count is above one while any copy of the
  // receiver exists and returns to one when the last is destroyed.
  auto held = std::make_shared<int>(0);
  bool ran = false;
  sockets[0]->GetPropertyText("$x", [&ran, held](const std::string&) { ran = true; });
  // The request must have reached the client before the connection ends, otherwise no answer would
  // be outstanding.
  ASSERT_TRUE(PumpUntil([&] { return asked; }));
  if (GetParam() == Ending::PeerCloses) client->socket.disconnectFromHost();
  if (GetParam() == Ending::ListenerClosed) listener->Close();
  if (GetParam() == Ending::ListenerDestroyed) listener.reset();
  ASSERT_TRUE(PumpUntil([&] { return *destroyed[0]; }));
  // Further turns of the loop give a late call of the receiver time to show up.
  PumpFor(50);
  EXPECT_FALSE(ran);
  EXPECT_EQ(held.use_count(), 1) << "the receiver was not released with its connection";
}

INSTANTIATE_TEST_SUITE_P(Endings, EndedRequestTest,
                         ::testing::Values(Ending::PeerCloses, Ending::ListenerClosed, Ending::ListenerDestroyed),
                         [](const auto& info) {
                           return info.param == Ending::PeerCloses       ? "PeerCloses"
                                  : info.param == Ending::ListenerClosed ? "ListenerClosed"
                                                                         : "ListenerDestroyed";
                         });

}  // namespace
