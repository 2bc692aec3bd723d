// The packet reader: framing of the byte stream, the protocol log, errors that
// leave ReadDBGP, nested reads, and the routing of packets to handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Three packets that each show through a callback, the middle one with
// non-ASCII text so that lengths in bytes and characters differ.
const std::string kBreakXml = Xml(R"(<response command="run" transaction_id="1" status="break"/>)");
const std::string kStreamXml =
    Xml(R"(<stream type="stdout">gr)" "\xC3\xBC\xC3\x9F" R"( d)" "\xE2\x82\xAC" R"(</stream>)");
const std::string kEvalXml = Xml(
    R"(<response command="eval" transaction_id="2"><property name="$s" fullname="$s" type="string">)"
    "\xE6\x97\xA5" R"(</property></response>)");

std::string Sequence() { return Packet(kBreakXml) + Packet(kStreamXml) + Packet(kEvalXml); }

Strings RecvLines(const Strings& xmls) {
  Strings out;
  for (const auto& x : xmls) out.push_back("Recv: " + x);
  return out;
}

class ReaderTest : public ProtocolTest {
 protected:
  ReaderTest() { RecordCallbacks(); }
};

const Strings kSequenceEvents = {
    "break paused in dsBreak",
    "stream stdout: gr\xC3\xBC\xC3\x9F d\xE2\x82\xAC",
    "eval -1 [$s=\xE6\x97\xA5]",
};

TEST_F(ReaderTest, PacketsOfOneReadAreHandledInOrderWithOneRecvLineEach) {
  Feed(Sequence());
  EXPECT_EQ(events, kSequenceEvents);
  EXPECT_EQ(Log("Recv: "), RecvLines({kBreakXml, kStreamXml, kEvalXml}));
  EXPECT_EQ(sock->debugdata.size(), 3u);
  EXPECT_TRUE(sock->Buffered().empty());
  EXPECT_EQ(sock->xml, nullptr);
}

// A read handles packets for its slice of time and leaves the rest for the
// next; the packets waiting in the buffer are handled before the transport
// is read again, so a flood waits there instead of in the buffer.
TEST_F(ReaderTest, AReadHandlesItsSliceAndLeavesTheRestForTheNext) {
  sock->read_slice = std::chrono::microseconds(0);
  Feed(Sequence());
  EXPECT_EQ(events, Strings(kSequenceEvents.begin(), kSequenceEvents.begin() + 1));
  EXPECT_TRUE(sock->MoreToRead());
  t->Deliver(Packet(kBreakXml));
  sock->ReadDBGP();
  EXPECT_EQ(events, Strings(kSequenceEvents.begin(), kSequenceEvents.begin() + 2));
  EXPECT_EQ(t->pending, Packet(kBreakXml)) << "the transport was read with packets waiting";
  sock->ReadDBGP();
  EXPECT_EQ(events, kSequenceEvents);
  // The packet that came during the reads is taken once no whole packet is
  // left here: nothing would tell the owner of it again.
  EXPECT_TRUE(t->pending.empty());
  EXPECT_TRUE(sock->MoreToRead()) << "a packet that came during the reads is left without a read asked for";
  sock->ReadDBGP();
  EXPECT_EQ(events.size(), 4u);
  EXPECT_FALSE(sock->MoreToRead()) << "nothing is left, yet a read is asked for";

  sock->read_slice = TDbgpConnection::kWholeRead;
  events.clear();
  Feed(Sequence());
  EXPECT_EQ(events, kSequenceEvents);
  EXPECT_FALSE(sock->MoreToRead());
}

// The bytes of a stop that came while a read began with packets waiting are
// not left behind when a later read's slice ends as the last whole packet
// is handled: the owner reads on only while MoreToRead says so, and the
// engine, waiting for an answer to its stop, sends nothing more.
TEST_F(ReaderTest, BytesThatCameDuringSlicedReadsAreReadWithoutAnotherSignal) {
  sock->read_slice = std::chrono::microseconds(0);
  const std::string stream = Packet(kStreamXml);
  const std::string eval = Packet(kEvalXml);
  // The stream and the first part of the eval answer come in one signal.
  Feed(Packet(kBreakXml) + stream + eval.substr(0, 10));
  // The rest of the eval answer and the stop arrive with the next signal,
  // whose read begins with the stream still waiting whole.
  t->Deliver(eval.substr(10) + Packet(kBreakXml));
  sock->ReadDBGP();
  for (int reads = 0; sock->MoreToRead() && reads < 10; ++reads) sock->ReadDBGP();
  Strings want = kSequenceEvents;
  want.push_back(kSequenceEvents[0]);
  EXPECT_EQ(events, want);
  EXPECT_TRUE(t->pending.empty());
}

// Wherever the stream is cut, the same packets are handled the same way.
TEST_F(ReaderTest, ASplitAtAnyByteGivesTheSameResult) {
  const std::string all = Sequence();
  for (size_t cut = 1; cut < all.size(); ++cut) {
    RecordingMessages m;
    auto transport = std::make_unique<FakeTransport>();
    FakeTransport* tr = transport.get();
    TDbgpConnection s(std::move(transport), m);
    Strings seen;
    s.OnDbgpBreak([&](TDbgpConnection&, bool stopped) { seen.push_back(stopped ? "stopped" : "paused"); });
    s.OnDbgpStream([&](TDbgpConnection&, const std::string& type, const std::string& data) {
      seen.push_back(type + ": " + data);
    });
    s.OnDbgpEval([&](TDbgpConnection&, int, const TPropertyItems& list) {
      seen.push_back(list.empty() ? "eval of nothing" : list[0].data);
    });
    tr->Deliver(all.substr(0, cut));
    s.ReadDBGP();
    tr->Deliver(all.substr(cut));
    s.ReadDBGP();

    const Strings want = {"paused", kSequenceEvents[1].substr(7), "\xE6\x97\xA5"};
    ASSERT_EQ(seen, want) << "cut at " << cut;
    Strings recv;
    for (const auto& line : s.debugdata)
      if (line.rfind("Recv: ", 0) == 0) recv.push_back(line);
    ASSERT_EQ(recv, RecvLines({kBreakXml, kStreamXml, kEvalXml})) << "cut at " << cut;
    ASSERT_TRUE(s.Buffered().empty()) << "cut at " << cut;
    ASSERT_TRUE(m.texts.empty()) << "cut at " << cut;
  }
}

TEST_F(ReaderTest, OneByteAtATimeGivesTheSameResult) {
  for (const char c : Sequence()) Feed(std::string(1, c));
  EXPECT_EQ(events, kSequenceEvents);
  EXPECT_EQ(Log("Recv: "), RecvLines({kBreakXml, kStreamXml, kEvalXml}));
}

// What the first of two reads has done, for cuts at the places that matter.
TEST_F(ReaderTest, FirstReadOfASplitPacket) {
  const std::string first = Packet(kBreakXml);
  const std::string len = std::to_string(kBreakXml.size());
  const size_t utf8 = first.size() + Packet(kStreamXml).find("\xC3\xBC") + 1;
  const std::string all = first + Packet(kStreamXml);
  const std::string streamLen = std::to_string(kStreamXml.size());
  // A complete packet before the cut is handled at once; the rest waits.
  const struct {
    const char* where;
    size_t cut;
    Strings eventsAfterFirst;
    Strings logAfterFirst;
  } cases[] = {
      {"inside the length", 1, {}, {}},
      {"right after the first NUL", len.size() + 1, {},
       {"Error in len: " + std::to_string(len.size() + 1) + "<" + len + ": " + len + std::string(1, '\0')}},
      {"inside the XML", len.size() + 20, {}, {}},
      {"right after the first packet", first.size(), {kSequenceEvents[0]}, {"Recv: " + kBreakXml}},
      {"after the next packet's length", first.size() + streamLen.size() + 1, {kSequenceEvents[0]},
       {"Recv: " + kBreakXml, "Error in len: " + std::to_string(streamLen.size() + 1) + "<" + streamLen +
                                  ": " + streamLen + std::string(1, '\0')}},
      {"inside the next packet's XML", first.size() + streamLen.size() + 5, {kSequenceEvents[0]},
       {"Recv: " + kBreakXml}},
      {"inside a UTF-8 character of the next packet", utf8, {kSequenceEvents[0]}, {"Recv: " + kBreakXml}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    events.clear();
    sock->debugdata.clear();
    Feed(all.substr(0, c.cut));
    EXPECT_EQ(events, c.eventsAfterFirst);
    EXPECT_EQ(sock->debugdata, c.logAfterFirst);
    const size_t consumed = c.eventsAfterFirst.empty() ? 0 : first.size();
    EXPECT_EQ(sock->Buffered(), all.substr(consumed, c.cut - consumed));
    Feed(all.substr(c.cut));
    EXPECT_EQ(events, Strings(kSequenceEvents.begin(), kSequenceEvents.begin() + 2));
    EXPECT_EQ(Log("Recv: "), RecvLines({kBreakXml, kStreamXml}));
    EXPECT_TRUE(sock->Buffered().empty());
  }
}

TEST_F(ReaderTest, TwoPacketsAndAHalfHandleTheTwoAndWaitForTheRest) {
  const std::string third = Packet(kEvalXml);
  Feed(Packet(kBreakXml) + Packet(kStreamXml) + third.substr(0, 30));
  EXPECT_EQ(events, Strings(kSequenceEvents.begin(), kSequenceEvents.begin() + 2))
      << "the complete packets before the cut wait for nothing";
  Feed(third.substr(30));
  EXPECT_EQ(events, kSequenceEvents);
  EXPECT_EQ(Log("Recv: "), RecvLines({kBreakXml, kStreamXml, kEvalXml}));
}

TEST_F(ReaderTest, LengthCountsBytesNotCharacters) {
  // A declared length in characters would cut the stream packet short and
  // lose the packet after it.
  const std::string wide = Xml("<stream type=\"stderr\">\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC</stream>");
  Feed(Packet(wide) + Packet(kBreakXml));
  EXPECT_EQ(events, (Strings{"stream stderr: \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", kSequenceEvents[0]}));
}

// A bad packet costs that packet only: the good one behind it in the same
// read is handled in that read, and the error is told after it.
TEST_F(ReaderTest, ABadPacketThrowsEDbgpErrorAfterTheGoodPacketBehindIt) {
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"not XML", "this is not XML"},
      {"unterminated element", Xml("<response command=\"run\"")},
      {"mismatched tags", Xml("<response></stream>")},
      {"no root element", Xml("")},
      {"empty data", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    sock->debugdata.clear();
    t->Deliver(Packet(c.xml) + Packet(kBreakXml));
    try {
      sock->ReadDBGP();
      ADD_FAILURE() << "no error left the reader";
    } catch (const EDbgpError& e) {
      EXPECT_NE(std::string(e.what()), "");
    }
    EXPECT_EQ(sock->xml, nullptr);
    EXPECT_FALSE(sock->InUse());
    EXPECT_EQ(events, Strings{kSequenceEvents[0]});
    EXPECT_EQ(Log("Recv: "), RecvLines({c.xml, kBreakXml}));
  }
}

// A length field that is not a number reads as 0: the packet is taken to be
// empty, which has no root element, and it ends one byte after the NUL.
// The XML holds no NUL, so a packet whose length field is not a number, or
// does not fit the data, still ends at its terminator: that packet and every
// later one are read instead of the stream being lost from there on.
TEST_F(ReaderTest, ABadLengthFieldIsFramedByTheTerminatorAndNothingIsLost) {
  const struct {
    const char* what;
    std::string field;
  } cases[] = {
      {"letters", "ab1"},
      {"digits then a letter", "12x"},
      {"empty length", ""},
      {"negative", "-5"},
      {"too short for the data", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewConnection();
    events.clear();
    RecordCallbacks();
    t->Deliver(c.field + std::string(1, '\0') + kBreakXml + std::string(1, '\0') + Packet(kBreakXml));
    EXPECT_NO_THROW(sock->ReadDBGP());
    EXPECT_EQ(events, Strings({"break paused in dsBreak", "break paused in dsBreak"}));
    EXPECT_EQ(Log("Recv: ").size(), 2u);
    EXPECT_EQ(sock->Buffered(), "");
  }
}

// The boundaries are lost after such a field, but only EDbgpErrors may come
// out while the rest is read, and the reader is left usable.
TEST_F(ReaderTest, LengthThatIsNotANumberGivesEDbgpErrorsOnly) {
  for (const std::string& junk : {Packet(kBreakXml).replace(0, 2, "ab"), std::string("abc\0", 4),
                                 std::string("\0\0\0", 3), std::string("x\0y\0z\0", 6)}) {
    SCOPED_TRACE(testing::PrintToString(junk));
    NewConnection();
    FeedAll(junk);
    EXPECT_FALSE(sock->InUse());
    EXPECT_EQ(sock->xml, nullptr);
  }
}

TEST_F(ReaderTest, AnErrorFromACallbackIsToldAfterTheNextPacketOfTheRead) {
  int breaks = 0;
  sock->OnDbgpBreak([&](TDbgpConnection&, bool) {
    if (++breaks == 1) throw EConvertError("bad escape");
  });
  t->Deliver(Packet(kBreakXml) + Packet(kBreakXml));
  EXPECT_THROW(sock->ReadDBGP(), EConvertError);
  EXPECT_FALSE(sock->InUse());
  EXPECT_EQ(sock->xml, nullptr);
  EXPECT_EQ(breaks, 2);
  EXPECT_EQ(Log("Recv: ").size(), 2u);
}

// Several bad packets in one read are each told, in one error after the
// read, and each costs its own packet only.
TEST_F(ReaderTest, SeveralBadPacketsInOneReadAreToldTogether) {
  RecordCallbacks();
  t->Deliver(Packet("not XML") + Packet(kBreakXml) + Packet(Xml("<response></stream>")) + Packet(kStreamXml));
  std::string told;
  try {
    sock->ReadDBGP();
  } catch (const EDbgpError& e) {
    told = e.what();
  }
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_EQ(events, (Strings{kSequenceEvents[0], kSequenceEvents[1]}));
  EXPECT_TRUE(sock->Buffered().empty());
}

// A read may end anywhere in the packet after a complete one: the complete
// one is handled at once, the rest waits for its end.
TEST_F(ReaderTest, APacketIsHandledThoughTheReadEndsInsideTheNextOne) {
  RecordCallbacks();
  const std::string next = Packet(kStreamXml);
  for (const size_t part : {size_t{1}, size_t{4}, next.size() - 1}) {
    SCOPED_TRACE(part);
    events.clear();
    Feed(Packet(kBreakXml) + next.substr(0, part));
    EXPECT_EQ(events, Strings{kSequenceEvents[0]});
    Feed(next.substr(part));
    EXPECT_EQ(events, (Strings{kSequenceEvents[0], kSequenceEvents[1]}));
  }
}

// A length field of more digits than the largest packet has announces a
// packet that would be refused: the connection is closed at once, not
// left waiting for data that never comes, also before the field's NUL.
TEST_F(ReaderTest, ALengthFieldLongerThanTheLargestPacketClosesTheConnection) {
  const std::string cases[] = {
      "1234567890123",
      std::string("1234567890123\0", 14) + "<response/>",
      std::string("99999999999\0", 12) + kBreakXml + std::string(1, '\0'),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    NewConnection();
    RecordCallbacks();
    events.clear();
    t->Deliver(Packet(kBreakXml) + bytes);
    std::string told;
    try {
      sock->ReadDBGP();
    } catch (const EDbgpError& e) {
      told = e.what();
    }
    EXPECT_NE(told.find("above the limit"), std::string::npos) << told;
    EXPECT_EQ(t->closed, 1);
    EXPECT_EQ(events, Strings{kSequenceEvents[0]}) << "the packet before it is handled";
  }
}

// A modal message box runs the event loop; packets that arrive meanwhile are
// read by a nested call.
TEST_F(ReaderTest, AMessageBoxThatReadsAgainConsumesTheFollowingPacketsOnce) {
  const std::string outerError =
      Xml(R"(<response command="feature_set" transaction_id="1">)" + ErrorElement("3", "outer") + "</response>");
  const std::string innerError =
      Xml(R"(<response command="feature_get" transaction_id="2">)" + ErrorElement("4", "inner") + "</response>");
  const std::string outerText =
      "DBGP Error: Response type: response Command: feature_set Error code: 3 Error:  Error message: outer";
  const std::string innerText =
      "DBGP Error: Response type: response Command: feature_get Error code: 4 Error:  Error message: inner";
  int nested = 0;
  messages.onShow = [&](const std::string&) {
    if (++nested > 1) return;
    ASSERT_NE(sock->xml, nullptr);
    t->Deliver(Packet(innerError) + Packet(kEvalXml));
    sock->ReadDBGP();
    // The outer packet's document is still the one being handled.
    ASSERT_NE(sock->xml, nullptr);
    EXPECT_STREQ(sock->xml->document_element().attribute("command").value(), "feature_set");
    EXPECT_TRUE(sock->Buffered().empty());
  };
  Feed(Packet(outerError) + Packet(kStreamXml));
  EXPECT_EQ(messages.texts, (Strings{outerText, innerText}));
  EXPECT_EQ(events, (Strings{kSequenceEvents[1], kSequenceEvents[2]}));
  EXPECT_EQ(Log("Recv: "), RecvLines({outerError, kStreamXml, innerError, kEvalXml}));
  EXPECT_EQ(sock->xml, nullptr);
  EXPECT_FALSE(sock->InUse());
}

// A callback that reads again (as a modal message box does) before the
// reader has shown its own packet's error.
TEST_F(ReaderTest, ANestedReadInsideAHandlerKeepsTheOuterErrorText) {
  // The context handler's own message box runs the event loop, which reads
  // the next packet before the outer packet's general error box is shown.
  const std::string outer =
      Xml(R"(<response command="context_get" transaction_id="1" status="break">)" + ErrorElement("300", "outer") +
          "</response>");
  const std::string inner =
      Xml(R"(<response command="status" transaction_id="2" status="starting">)" + ErrorElement("6", "inner") +
          "</response>");
  int nested = 0;
  messages.onShow = [&](const std::string&) {
    if (nested++ > 0) return;
    EXPECT_TRUE(sock->InUse());
    t->Deliver(Packet(inner));
    sock->ReadDBGP();
    EXPECT_STREQ(sock->xml->document_element().attribute("command").value(), "context_get");
  };
  Feed(Packet(outer));
  ASSERT_EQ(messages.texts.size(), 3u);
  EXPECT_EQ(messages.texts[0], "DBGP Error (300): outer");
  EXPECT_NE(messages.texts[1].find("Command: status Error code: 6"), std::string::npos) << messages.texts[1];
  EXPECT_NE(messages.texts[2].find("Command: context_get Error code: 300"), std::string::npos) << messages.texts[2];
  EXPECT_FALSE(sock->InUse());
}

// --- dispatch ---

TEST_F(ReaderTest, ResponsesGoToTheHandlerOfTheirCommand) {
  // Every response carries status "break": only the status handler reads it.
  const Strings paused = {"break paused in dsBreak"};
  const struct {
    std::string command;
    Strings want;
  } cases[] = {
      {"run", paused},
      {"step_into", paused},
      {"breakpoint_update", paused},
      {"breakpoint_remove", paused},
      {"status", paused},
      {"Eval", paused},  // names compare case-sensitively
      {"stack_get", {"stack 0"}},
      {"eval", {"eval -1 [=]"}},
      {"context_get", {"context 0 [=]"}},
      {"breakpoint_list", {"breakpoints 1"}},
      {"breakpoint_set", {}},
      {"property_get", {}},
      {"feature_get", {}},
      {"feature_set", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    events.clear();
    sock->state = TDbgpState::dsRunning;
    Feed(Response("command=\"" + c.command + "\" transaction_id=\"7\" status=\"break\"", "<xdebug:message/>"));
    EXPECT_EQ(events, c.want);
    EXPECT_EQ(sock->state, c.want == paused ? TDbgpState::dsBreak : TDbgpState::dsRunning);
    EXPECT_EQ(sock->last_response_command, c.command);
    EXPECT_TRUE(Sent().empty());
  }
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ReaderTest, HandlersSeeTheCommandOfTheLastResponse) {
  Strings seen;
  sock->OnDbgpBreak([&](TDbgpConnection& s, bool) { seen.push_back(s.last_response_command); });
  sock->OnDbgpStream([&](TDbgpConnection& s, const std::string&, const std::string&) {
    seen.push_back("stream " + s.last_response_command);
  });
  Feed(Response(R"(command="run" transaction_id="7" status="break")") + Packet(kStreamXml) +
       Response(R"(command="step_over" status="break")"));
  EXPECT_EQ(seen, (Strings{"run", "stream run", "step_over"}));
}

TEST_F(ReaderTest, ResponseWithoutCommandGoesToTheStatusHandler) {
  Feed(Response("transaction_id=\"3\" status=\"stopping\""));
  EXPECT_EQ(events, Strings{"break stopped in dsStopping"});
  EXPECT_EQ(sock->last_response_command, "");
}

TEST_F(ReaderTest, NotifyChangesNoStateAndOtherRootsChangeNothing) {
  sock->state = TDbgpState::dsRunning;
  sock->last_response_command = "run";
  for (const std::string root : {"notify", "Response", "something"}) {
    SCOPED_TRACE(root);
    Feed(Packet(Xml("<" + root + R"( command="run" transaction_id="9" status="break" name="breakpoint_resolved"/>)")));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sock->state, TDbgpState::dsRunning);
    EXPECT_EQ(sock->last_response_command, "run");
  }
  EXPECT_EQ(Log("Recv: ").size(), 3u);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ReaderTest, RealXdebugPacketsAreFramedAndDispatched) {
  Feed(Capture("std_breakpoint_set.dbgp") + Capture("std_run.dbgp") + Capture("rt_step_over.dbgp"));
  EXPECT_EQ(events, (Strings{"break paused in dsBreak", "break paused in dsBreak"}));
  EXPECT_EQ(Log("Recv: "), RecvLines({XmlOfPacket(Capture("std_breakpoint_set.dbgp")),
                                      XmlOfPacket(Capture("std_run.dbgp")),
                                      XmlOfPacket(Capture("rt_step_over.dbgp"))}));
  EXPECT_EQ(sock->last_response_command, "step_over");
}


// --- the largest packet ----------------------------------------------------

struct OversizeCase {
  const char* name;
  std::string bytes;     // what the engine sends, with a limit of 1000 bytes
  std::string size_text;  // the size the message names
};

void PrintTo(const OversizeCase& c, std::ostream* os) { *os << c.name; }

const OversizeCase kOversizeCases[] = {
    // Bytes without a NUL: no packet end can ever come within the limit.
    {"EndlessData", std::string(1013, 'x'), "more than 1013 bytes"},
    // A length field above the limit is refused before its data comes.
    {"LengthFieldAboveTheLimit", std::string("1001") + '\0' + "<?xml", "of 1001 bytes"},
    // A wrong small length, followed by more than the limit up to a NUL.
    {"LyingLengthField", std::string("5") + '\0' + std::string(1200, 'y') + '\0', "of 1200 bytes"},
};

class OversizePacket : public ReaderTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizePacket, ClosesTheConnectionWithAMessageNamingEngineAndSize) {
  sock->max_packet_size = 1000;
  Feed(Packet(kBreakXml));
  t->peer = "10.0.0.9";
  t->Deliver(GetParam().bytes);
  try {
    sock->ReadDBGP();
    FAIL() << "no error left the reader";
  } catch (const EDbgpError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("10.0.0.9"), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().size_text), std::string::npos) << text;
    EXPECT_NE(text.find("limit of 1000 bytes"), std::string::npos) << text;
  }
  EXPECT_EQ(t->closed, 1);
  EXPECT_FALSE(t->connected);
  EXPECT_TRUE(sock->Buffered().empty());
  // Whatever comes after is not read as the start of a packet.
  Feed(Packet(kBreakXml));
  EXPECT_EQ(events, Strings{"break paused in dsBreak"});
}

INSTANTIATE_TEST_SUITE_P(Reader, OversizePacket, ::testing::ValuesIn(kOversizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Exactly at the limit, and in many small reads, a packet is still taken.
TEST_F(ReaderTest, PacketAtTheLimitIsTaken) {
  sock->max_packet_size = kEvalXml.size();
  const std::string all = Packet(kEvalXml) + Packet(kBreakXml).substr(0, 4);
  for (char c : all) Feed(std::string(1, c));
  EXPECT_EQ(events, Strings{"eval -1 [$s=\xE6\x97\xA5]"});
  EXPECT_EQ(t->closed, 0);
}

}  // namespace
