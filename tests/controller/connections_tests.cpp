// Several engines, the connections list, the listener switch, and engines
// that go away while the controller waits for them.
#include "controller_fixture.h"
#include "controller/SessionTables.h"

namespace {

using Cmds = std::vector<std::string>;
using Texts = std::vector<std::string>;

// Drives one session controller through the fixture's fakes and checks what the views recorded,
// what each engine was sent and how often its transport was closed. Connect attaches an engine,
// and its init packet, fed in with Send, gives it an item and makes it the active one. Items count
// from 1 in the list, with item 0 standing for no engine. Take returns the commands sent since the
// last Take and forgets them, so a test calls it before a step to see that step's commands alone.
// LastId reads the same record and must come before Take when the real transaction id matters.
class ConnectionsTest : public ControllerTest {};

TEST_F(ConnectionsTest, NewEngineIsShownAtItsInitWhileTheShownOneRuns) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php", "KA"));
  // The fixture holds engines through unique_ptr, so the reference to the first one stays valid
  // when this call grows the vector.
  FakeEngine& b = Connect();
  EXPECT_EQ(session.sock(), a.sock.get()) << "an engine that has not said what it is takes nothing";
  EXPECT_EQ(views.items, (Texts{"Disconnected...", "/tmp/a.php (127.0.0.1 KA) pid 1: running"}))
      << "no item before init";
  b.Send(InitXml("/tmp/b.php", "KB"));
  EXPECT_EQ(session.sock(), b.sock.get());
  EXPECT_EQ(views.items, (Texts{"Disconnected...", "/tmp/a.php (127.0.0.1 KA) pid 1: running",
                                "/tmp/b.php (127.0.0.1 KB) pid 1: running"}));
  // Item 0 is the "Disconnected..." entry, so the second engine sits at index 2.
  EXPECT_EQ(views.selected, 2);
  EXPECT_EQ(views.log.front(), "Accept: 127.0.0.1");
  EXPECT_EQ(views.attention, 2);
}

TEST_F(ConnectionsTest, BackgroundEngineDoesNotDriveTheWindowsButStillEnds) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php", "KA"));
  FakeEngine& b = Connect();
  b.Send(InitXml("/tmp/b.php", "KB"));
  // Both records are emptied here, so LastId finds no "run" below and gives 0 as the id of the
  // status packets.
  a.Take();
  b.Take();
  // The fake editor files markers under the current document, so this must be set before MarkerAdd
  // or the marker lands elsewhere.
  editor.current = "/tmp/b.php";
  editor.MarkerAdd(2, kCurrentLineMarker);
  a.Send(StatusXml("run", LastId(a, "run"), "break"));
  EXPECT_EQ(a.Take(), Cmds{}) << "a background break waits until the user chooses that engine";
  // This is the state of b, the active engine; a's break must not leak into it.
  EXPECT_EQ(session.state(), TDbgpState::dsRunning);
  a.Send(StatusXml("run", LastId(a, "run"), "stopping"));
  // Unlike the break, the stopping status is acted on in the background: the engine is sent one
  // more run so that its script can end.
  EXPECT_EQ(a.Take(), (Cmds{"run"}));
  EXPECT_EQ(editor.Lines("/tmp/b.php", kCurrentLineMarker), (std::vector<int>{2}))
      << "the active engine's current line stays";
  EXPECT_EQ(session.sock(), b.sock.get());
}

TEST_F(ConnectionsTest, ChoosingAnEngineAsksItAgainAndItemZeroDetachesWithoutClosing) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php", "KA"));
  a.Send(StatusXml("run", LastId(a, "run"), "break"));
  FakeEngine& b = Connect();
  b.Send(InitXml("/tmp/b.php", "KB"));
  // Drops what a was asked at its first break, so the list checked below comes from choosing it
  // again.
  a.Take();
  session.SelectConnection(1);
  EXPECT_EQ(session.sock(), a.sock.get());
  EXPECT_EQ(a.Take(), (Cmds{"stack_get", "breakpoint_list", "context_get -c 0"}));
  EXPECT_EQ(session.state(), TDbgpState::dsBreak);
  // Item 0 leaves the session without an engine, but both transports stay open and either engine
  // could be chosen again.
  session.SelectConnection(0);
  EXPECT_EQ(session.sock(), nullptr);
  EXPECT_EQ(session.state(), TDbgpState::dsStopped);
  EXPECT_EQ(a.transport->closed, 0);
  EXPECT_EQ(b.transport->closed, 0);
  EXPECT_EQ(editor.dwell, kDwellOffMs);
}

// What an engine was asked before another engine was chosen is no answer
// to what it is asked when it is chosen again.
TEST_F(ConnectionsTest, ChoosingAnotherEngineDropsTheContextAskedBefore) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php", "KA"));
  FakeEngine& b = Connect();
  b.Send(InitXml("/tmp/b.php", "KB"));
  // b is active here, so this break asks a nothing; the first context_get goes out when a is
  // chosen on the next line.
  a.Send(StatusXml("run", LastId(a, "run"), "break"));
  session.SelectConnection(1);
  // No Take is called in this test, so LastId sees the whole record and returns the newest
  // matching request.
  const int before = LastId(a, "context_get");
  session.SelectConnection(2);
  ASSERT_EQ(session.sock(), b.sock.get());
  session.SelectConnection(1);
  const int again = LastId(a, "context_get");
  // The two requests need different ids, or the late answer could not be told from the current
  // one.
  ASSERT_NE(before, again);
  const auto answer = [&](int id, const std::string& name) {
    a.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"context_get\" context=\"0\" transaction_id=\"" +
           std::to_string(id) + "\"><property name=\"" + name + "\" fullname=\"" + name +
           "\" type=\"int\"><![CDATA[1]]></property></response>");
  };
  answer(before, "$old");
  // count is used because operator[] would itself create the entry whose absence is checked.
  EXPECT_EQ(views.contexts.count(0), 0u);
  answer(again, "$now");
  EXPECT_EQ(views.contexts[0], (std::vector<std::string>{"$now=1"}));
}

TEST_F(ConnectionsTest, ChoosingAStoppedEngineSendsItRun) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  Connect();
  a.Take();
  // The state is set directly on the connection, without a packet, so the run below can come only
  // from choosing the engine.
  a.sock->state = TDbgpState::dsStopped;
  session.SelectConnection(1);
  EXPECT_EQ(a.Take(), (Cmds{"run"}));
}

// The user's choice stands when another engine ends.
TEST_F(ConnectionsTest, DisconnectOfABackgroundEngineKeepsTheChosenOne) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php", "KA"));
  FakeEngine& b = Connect();
  b.Send(InitXml("/tmp/b.php", "KB"));
  FakeEngine& c = Connect();
  c.Send(InitXml("/tmp/c.php", "KC"));
  // c became active with its init, so a has to be chosen explicitly before the others end.
  session.SelectConnection(1);
  ASSERT_EQ(session.sock(), a.sock.get());
  a.Take();
  session.EngineDisconnected(*b.sock);
  EXPECT_EQ(views.items, (Texts{"Disconnected...", "/tmp/a.php (127.0.0.1 KA) pid 1: running",
                                "/tmp/c.php (127.0.0.1 KC) pid 1: running"}));
  // a stands before b in the list, so removing b moves c from index 3 to 2 and leaves a at 1.
  EXPECT_EQ(views.selected, 1);
  EXPECT_EQ(session.sock(), a.sock.get());
  EXPECT_EQ(a.Take(), Cmds{}) << "a running engine is asked nothing";
  EXPECT_EQ(views.log.back(), "Disconnect: 127.0.0.1");
  session.EngineDisconnected(*c.sock);
  EXPECT_EQ(views.selected, 1);
  EXPECT_EQ(session.sock(), a.sock.get());
}

TEST_F(ConnectionsTest, LastEngineGoneLeavesEverythingEmpty) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  // The views and the editor are filled by hand, so that the empty results below prove a cleanup
  // and not a window that never held anything.
  views.stack = {TStackItem{}};
  views.contexts[0] = {"$a=1"};
  editor.current = "/tmp/a.php";
  editor.MarkerAdd(3, kCurrentLineMarker);
  session.EngineDisconnected(*a.sock);
  EXPECT_EQ(views.items, Texts{"Disconnected..."});
  EXPECT_EQ(views.selected, 0);
  EXPECT_EQ(session.state(), TDbgpState::dsStopped);
  EXPECT_TRUE(views.stack.empty());
  EXPECT_TRUE(views.contexts.empty());
  EXPECT_TRUE(editor.Lines("/tmp/a.php", kCurrentLineMarker).empty());
  EXPECT_GT(editor.calltip_cancels, 0);
}

TEST_F(ConnectionsTest, EachReadShowsItsLogThenOneSeparator) {
  FakeEngine& a = Connect();
  // Connect has already logged the accept, which would otherwise be the first line.
  views.log.clear();
  // Send would read from the connection directly; going through EngineDataArrived is what moves
  // the connection's log lines to the view.
  a.transport->Deliver(Packet(Xml(InitXml("/tmp/a.php"))));
  session.EngineDataArrived(*a.sock);
  ASSERT_GE(views.log.size(), 3u);
  EXPECT_EQ(views.log.front().rfind("Recv: ", 0), 0u);
  EXPECT_EQ(views.log.back(), "----");
  EXPECT_EQ(std::count(views.log.begin(), views.log.end(), "----"), 1);
  // Lines already shown must leave the connection, or the next read would show them again.
  EXPECT_TRUE(a.sock->debugdata.empty());
}

TEST_F(ConnectionsTest, SocketErrorIsClearedAndClosesTheConnection) {
  FakeEngine& a = Connect();
  int code = 10054;
  session.EngineError(*a.sock, code);
  // The code is passed by reference, and the session sets it to 0 to mark the error as handled.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(a.transport->closed, 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConnectionsTest, ListenerButtonTwiceReturnsToTheStart) {
  session.ToggleListener();
  EXPECT_TRUE(listener.listening);
  // The caption names what the next press will do, not the present state.
  EXPECT_EQ(views.caption, "Turn OFF");
  session.ToggleListener();
  EXPECT_FALSE(listener.listening);
  EXPECT_EQ(views.caption, "Turn ON");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConnectionsTest, ListenerThatCannotOpenSaysWhyAndOffersToOpenAgain) {
  // With fail set, the fake's Open returns false with this text and listening stays false.
  listener.fail = "Cannot listen on 0.0.0.0 port 9003: The bound address is already in use";
  session.ToggleListener();
  EXPECT_EQ(views.caption, "Turn ON");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find(listener.fail), std::string::npos);
  EXPECT_NE(messages.shown[0].find("listen_port"), std::string::npos);
  EXPECT_NE(messages.shown[0].find("vireo.ini"), std::string::npos);
}

TEST_F(ConnectionsTest, TurningOffClosesTheActiveEngineAndRetiresEveryItem) {
  // The listener has to be on first, since the toggle further down must be the one that closes it.
  session.ToggleListener();
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  FakeEngine& b = Connect();
  b.Send(InitXml("/tmp/b.php"));
  session.ToggleListener();
  // b sent its init last, so it is the active engine.
  EXPECT_EQ(b.transport->closed, 1);
  EXPECT_EQ(views.items, Texts{"Disconnected..."});
  EXPECT_EQ(session.sock(), nullptr);
}

// The watches are asked at once; an engine that goes before it answers
// takes their requests with it, and nothing of them is shown.
TEST_F(ConnectionsTest, EngineGoneDuringTheWatchRequestsShowsNothingOfThem) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  a.Send(StatusXml("run", LastId(a, "run"), "break"));
  a.Take();
  views.watches_exist = true;
  TPropertyItem w1, w2;
  w1.fullname = "$one";
  w2.fullname = "$two";
  session.WatchesChange({w1, w2});
  // Both requests leave together; the second does not wait for the first answer.
  EXPECT_EQ(a.Take(), (Cmds{"property_get -n $one", "property_get -n $two"}));
  a.transport->connected = false;
  session.EngineDisconnected(*a.sock);
  // Destroys the connections while the session lives on. It has to follow EngineDisconnected,
  // which still needs the socket, and a must not be used after it.
  engines.clear();
  EXPECT_TRUE(views.watches_shown.empty());
  EXPECT_EQ(session.sock(), nullptr);
}

TEST_F(ConnectionsTest, WatchesWithoutABreakShowBareAndSendNothing) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  a.Take();
  views.watches_exist = true;
  TPropertyItem w;
  w.fullname = "$v";
  session.WatchesChange({w});
  // Without a break there is no value to fetch, so the name is shown with empty data: "$v" + "=" +
  // "".
  EXPECT_EQ(views.watches_shown, Texts{"$v="});
  session.WatchesChange({});
  EXPECT_TRUE(views.watches_shown.empty());
  EXPECT_EQ(a.Take(), Cmds{});
}

TEST_F(ConnectionsTest, RepliesGoToTheirWindows) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  // The value repeats the context number, so an answer put in the wrong window would show.
  const auto ctx = [](int c) {
    return "<response xmlns=\"urn:debugger_protocol_v1\" command=\"context_get\" context=\"" + std::to_string(c) +
           "\" transaction_id=\"9\"><property name=\"$v\" fullname=\"$v\" type=\"int\"><![CDATA[" +
           std::to_string(c) + "]]></property></response>";
  };
  a.Send(ctx(0));
  a.Send(ctx(1));
  a.Send(ctx(2));
  // Context 2 is missing because this engine has named no contexts, and without that only 0 and 1
  // have a window.
  EXPECT_EQ(views.contexts, (std::map<int, Texts>{{0, {"$v=0"}}, {1, {"$v=1"}}}));
}

// Each eval answer nobody asked for would open a result window of its own
// (an engine can send thousands); only the answer to the user's request
// opens one.
TEST_F(ConnectionsTest, OnlyTheAnswerToAnEvalAskedForIsShown) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  a.transport->sent.clear();
  const auto evalAnswer = [](int id, const char* value) {
    return "<response xmlns=\"urn:debugger_protocol_v1\" command=\"eval\" transaction_id=\"" + std::to_string(id) +
           "\"><property name=\"\" type=\"int\"><![CDATA[" + value + "]]></property></response>";
  };
  // Sends 2000 answers, ids 500 to 2499, before any eval was requested.
  for (int id = 500; id < 2500; ++id) a.Send(evalAnswer(id, "1"));
  EXPECT_TRUE(views.evals.empty()) << views.evals.size() << " results shown";
  session.DoEval("$v");
  const std::vector<std::string> lines = a.transport->Lines();
  ASSERT_EQ(lines.size(), 1u);
  // " -i " is four characters long, so +4 lands on the first digit, and stoi stops at the space
  // after the id.
  const int id = std::stoi(lines[0].substr(lines[0].find(" -i ") + 4));
  a.Send(evalAnswer(id, "7"));
  // The first answer used up the request, so the same id a second time opens nothing.
  a.Send(evalAnswer(id, "8"));
  ASSERT_EQ(views.evals.size(), 1u);
  ASSERT_EQ(views.evals[0].size(), 1u);
  EXPECT_TRUE(views.evals[0][0].ends_with("=7")) << views.evals[0][0];
}

TEST_F(ConnectionsTest, EvalPromptOffersTheWordAndSendsWhatWasConfirmed) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  a.Take();
  editor.word = "$name";
  views.eval_answer = "$name . 'x'";
  // Stands for a cancelled prompt: an expression was filled in, yet nothing may be sent.
  views.eval_ok = false;
  session.DoEval();
  EXPECT_EQ(views.eval_offered, "$name");
  EXPECT_EQ(a.Take(), Cmds{});
  views.eval_ok = true;
  session.DoEval();
  const Cmds sent = a.Take();
  ASSERT_EQ(sent.size(), 1u);
  // Only the start is compared, because the expression follows the "--" in encoded form.
  EXPECT_EQ(sent[0].rfind("eval -- ", 0), 0u);
  // The frames of a stop are asked for while it lasts.
  a.Send(StatusXml("run", LastId(a, "run"), "break"));
  a.Take();
  session.ContextRefresh(1);
  session.StackGetContext(2);
  // A refresh names just the context, while a choice in the stack window asks for context 0 with
  // the frame as -d.
  EXPECT_EQ(a.Take(), (Cmds{"context_get -c 1", "context_get -c 0 -d 2"}));
}

// Each context reply carries the frame it was asked for, so that more of its
// variables are asked for in that frame: the stack window's choice, the top
// frame of a refresh, and the engine's default for a reply nobody asked for
// in this way (a command typed in the raw console).
TEST_F(ConnectionsTest, ContextRepliesCarryTheDepthTheyWereAskedAt) {
  FakeEngine& a = Connect();
  a.Send(InitXml("/tmp/a.php"));
  a.Send(StatusXml("run", LastId(a, "run"), "break"));
  a.Take();
  session.StackGetContext(2);
  session.ContextRefresh(1);
  session.StackGetContext(3);
  std::vector<std::string> ids;
  // Lines is read instead of Take, because Take strips the transaction ids needed here.
  for (const std::string& line : a.transport->Lines()) {
    const size_t i = line.find(" -i ");
    ASSERT_NE(i, std::string::npos) << line;
    // Cuts out the text between " -i " and the next space: "context_get -i 12 -c 0" gives "12".
    ids.push_back(line.substr(i + 4, line.find(' ', i + 4) - i - 4));
  }
  ASSERT_EQ(ids.size(), 3u);
  const auto reply = [&](int context, const std::string& id) {
    a.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"context_get\" context=\"" +
           std::to_string(context) + "\" transaction_id=\"" + id + "\"></response>");
    // Returns the depth last recorded for the context, so an answer that is not shown leaves the
    // earlier value in place.
    return views.context_depths.at(context);
  };
  // Answered out of order, each still finds its own request.
  EXPECT_EQ(reply(0, ids[2]), 3);
  // The refresh sent no -d, and a depth of -1 stands for that.
  EXPECT_EQ(reply(1, ids[1]), -1);
  // Frame 2 is no longer the one chosen: its answer shows nothing.
  EXPECT_EQ(reply(0, ids[0]), 3);
  // Each request is answered once; a second answer is no longer its own,
  // and comes for the top frame, chosen again.
  session.StackGetContext(0);
  EXPECT_EQ(reply(0, ids[2]), -1);
  EXPECT_EQ(reply(0, "999"), -1);
}

}  // namespace

TEST_F(ConnectionsTest, ConnectionTakesTheInputLimitsOfTheSettings) {
  struct TCase {
    int packet_mb, copies_mb, copies_max;
    size_t packet, copies, count;
  };
  // A connection no session has touched supplies the built-in limits, so the test follows them if
  // they change.
  const TDbgpConnection defaults(std::make_unique<FakeTransport>(), messages);
  // Megabytes become bytes by a shift of 20, so 1 gives 1048576. Zero and negative settings keep
  // the defaults, and sizes above 4096 MB are held at 4096 MB, while the count of 1 << 30 passes
  // unchanged.
  const TCase cases[] = {
      {1, 2, 3, size_t{1} << 20, size_t{2} << 20, 3},
      {0, -5, 0, defaults.max_packet_size, defaults.source_copy_limit, defaults.source_copy_count_limit},
      {1 << 30, 100000, 1 << 30, size_t{4096} << 20, size_t{4096} << 20, size_t{1} << 30},
  };
  for (const TCase& c : cases) {
    plugin.config.max_packet_mb = c.packet_mb;
    plugin.config.source_copies_mb = c.copies_mb;
    plugin.config.source_copies_max = c.copies_max;
    // The limits are taken over when an engine connects, so each case sets the configuration first
    // and then makes a new connection.
    FakeEngine& e = Connect();
    EXPECT_EQ(e.sock->max_packet_size, c.packet) << c.packet_mb;
    EXPECT_EQ(e.sock->source_copy_limit, c.copies) << c.copies_mb;
    EXPECT_EQ(e.sock->source_copy_count_limit, c.count) << c.copies_max;
  }
}
