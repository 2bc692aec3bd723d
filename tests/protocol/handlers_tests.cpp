// Handlers of status changes, error responses, contexts, eval results and
// streams, as they are reached through the packet reader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/Base64.h"
#include "protocol_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Feeds hand-written response and stream packets to a connection and checks four things: the state
// it ends in, the callback events, the message boxes and the commands it sends. Each test sets up
// callbacks and a starting state, passes a packet through Feed or FeedAll, then reads what was
// recorded. The events and messages lists belong to the fixture, not to the connection, so loops
// clear them between rows. Where a row depends on transaction ids, callbacks or state, the loop
// also calls NewConnection first, and callbacks have to be registered again after that.
class HandlersTest : public ProtocolTest {};

TEST_F(HandlersTest, StatusOfAContinuationResponseDrivesTheState) {
  // Status words are compared exactly: "Break" and "break " leave the connection in dsRunning.
  // "starting" does not move a running connection back to dsStarting either. A "break" is either
  // reported to the callback or, when none is set, answered by asking for the stack; no row does
  // both.
  const struct {
    std::string status;
    bool callback;
    TDbgpState state;
    Strings events;
    Strings sent;
  } cases[] = {
      {"break", true, TDbgpState::dsBreak, {"break paused in dsBreak"}, {}},
      {"break", false, TDbgpState::dsBreak, {}, {"stack_get -i 1"}},
      {"stopped", true, TDbgpState::dsStopped, {"break stopped in dsStopped"}, {}},
      {"stopped", false, TDbgpState::dsStopped, {}, {}},
      {"stopping", true, TDbgpState::dsStopping, {"break stopped in dsStopping"}, {}},
      {"starting", true, TDbgpState::dsRunning, {}, {}},
      {"running", true, TDbgpState::dsRunning, {}, {}},
      {"Break", true, TDbgpState::dsRunning, {}, {}},
      {"break ", true, TDbgpState::dsRunning, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("status \"" + c.status + "\"" + (c.callback ? "" : " without callback"));
    // The rows without a callback need a connection on which RecordCallbacks was never called. The
    // fresh one also starts its transaction ids again, which is why the expected command is
    // "stack_get -i 1".
    NewConnection();
    events.clear();
    if (c.callback) RecordCallbacks();
    // Set by hand because a new connection is in dsStarting. From dsRunning, a row that expects
    // dsRunning shows that the status was ignored or changed nothing.
    sock->state = TDbgpState::dsRunning;
    Feed(Response("command=\"run\" transaction_id=\"1\" status=\"" + c.status + "\""));
    EXPECT_EQ(sock->state, c.state);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(Sent(), c.sent);
  }
}

// A missing status is not treated as an empty or default one. The state starts as dsBreak, so that
// a fall back to dsRunning would show.
TEST_F(HandlersTest, ResponseWithoutStatusChangesNothing) {
  RecordCallbacks();
  sock->state = TDbgpState::dsBreak;
  Feed(Response("command=\"step_over\" transaction_id=\"1\""));
  EXPECT_EQ(sock->state, TDbgpState::dsBreak);
  EXPECT_TRUE(events.empty());
}

// Responses to stack_get and context_get go to their own handlers, which report the data and leave
// the state alone. Both packets carry a status that would end the session if it were read as in a
// "run" response. The xdebug:message child is not a stack frame, so the stack is reported with 0
// entries.
TEST_F(HandlersTest, StatusOfADedicatedResponseIsNotRead) {
  RecordCallbacks();
  sock->state = TDbgpState::dsBreak;
  Feed(Response(R"(command="stack_get" transaction_id="1" status="stopping")", "<xdebug:message/>"));
  Feed(Response(R"(command="context_get" transaction_id="2" status="stopped")"));
  EXPECT_EQ(sock->state, TDbgpState::dsBreak);
  EXPECT_EQ(events, (Strings{"stack 0", "context 0"}));
}

// GetErrorText fills a sentence of fixed labels, and an absent attribute leaves its place empty.
// That is where the double spaces come from: without apperr, "Error: " is followed directly by "
// Error message:". The text is empty unless the root's first child is an element named exactly
// "error", so a property ahead of the error, or an "errors" element, gives "".
TEST_F(HandlersTest, GetErrorTextOfADocument) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
  const struct {
    const char* what;
    std::string xml;
    std::string text;
  } cases[] = {
      {"no apperr leaves two spaces",
       R"(<response command="property_get" transaction_id="3"><error code="300"><message><![CDATA[M]]></message></error></response>)",
       "DBGP Error: Response type: response Command: property_get Error code: 300 Error:  Error message: M"},
      {"apperr and a plain text message",
       R"(<response command="eval" transaction_id="3"><error code="206" apperr="4"><message>can't eval</message></error></response>)",
       "DBGP Error: Response type: response Command: eval Error code: 206 Error: 4 Error message: can't eval"},
      {"no code and no command",
       R"(<response><error><message><![CDATA[x y]]></message></error></response>)",
       "DBGP Error: Response type: response Command:  Error code:  Error:  Error message: x y"},
      {"empty message", R"(<response command="run"><error code="5"><message/></error></response>)",
       "DBGP Error: Response type: response Command: run Error code: 5 Error:  Error message: "},
      {"other root names are named",
       R"(<stream type="stdout"><error code="1"><message>m</message></error></stream>)",
       "DBGP Error: Response type: stream Command:  Error code: 1 Error:  Error message: m"},
      {"no child", R"(<response command="run" status="break"/>)", ""},
      {"error not first",
       R"(<response command="eval"><property name="a"/><error code="1"><message>m</message></error></response>)",
       ""},
      {"element named like error", R"(<response command="eval"><errors code="1"/></response>)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto doc = ParseXml(head + c.xml);
    EXPECT_EQ(TDbgpConnection::GetErrorText(*doc), c.text);
  }
}

TEST_F(HandlersTest, ErrorResponseIsReportedAsAnErrorWhateverItsStatus) {
  // Xdebug puts status="break" on every error answer; the command failed,
  // so nothing about the session's state may follow from it.
  const struct {
    std::string command;
    std::string status;
  } cases[] = {
      {"run", "break"},
      {"breakpoint_remove", "break"},
      {"breakpoint_update", "break"},
      {"property_set", "break"},
      {"step_into", "stopping"},
      {"stop", "stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " with status " + c.status);
    NewConnection();
    events.clear();
    RecordCallbacks();
    messages.texts.clear();
    // The message box is written into the same list as the callbacks, so one comparison shows both
    // that the box appeared and that no break or other event came before or after it.
    messages.onShow = [&](const std::string&) { events.push_back("message box"); };
    // No status in the table stands for dsRunning, so if the status of a failed command were
    // obeyed, the state check below would catch it.
    sock->state = TDbgpState::dsRunning;
    Feed(Response("command=\"" + c.command + "\" transaction_id=\"4\" status=\"" + c.status + "\"",
                  ErrorElement("205", "no such breakpoint")));
    EXPECT_EQ(messages.texts, Strings{"DBGP Error: Response type: response Command: " + c.command +
                                      " Error code: 205 Error:  Error message: no such breakpoint"});
    EXPECT_EQ(events, Strings{"message box"});
    EXPECT_EQ(sock->state, TDbgpState::dsRunning);
  }
}

// A failed context_get produces two messages, the short form with code and text and then the
// general sentence. The context callback is not called at all, unlike the eval callback, which
// still gets an item on an error.
TEST_F(HandlersTest, ContextErrorGivesTheShortMessageFirstAndNoVariables) {
  RecordCallbacks();
  Feed(Response(R"(command="context_get" transaction_id="2" context="0")", ErrorElement("300", "M")));
  EXPECT_EQ(messages.texts,
            (Strings{"DBGP Error (300): M",
                     "DBGP Error: Response type: response Command: context_get Error code: 300 Error:  Error message: M"}));
  EXPECT_TRUE(events.empty());
}

TEST_F(HandlersTest, ContextIdComesFromTheContextAttribute) {
  RecordCallbacks();
  // The attribute has to be a number as a whole. "1x" gives 0 and not 1, just as a missing, empty
  // or non-numeric value does. The variables are still delivered in those cases, under context 0.
  const struct {
    std::string attribute;
    std::string event;
  } cases[] = {
      {R"(context="1")", "context 1"},
      {"", "context 0"},
      {R"(context="2")", "context 2"},
      {R"(context="global")", "context 0"},
      {R"(context="1x")", "context 0"},
      {R"(context="")", "context 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    events.clear();
    Feed(Response(R"(command="context_get" transaction_id="2" )" + c.attribute,
                  R"(<property name="$a" fullname="$a" type="int"><![CDATA[1]]></property>)"));
    EXPECT_EQ(events, Strings{c.event + " [$a=1]"});
  }
}

// Only the first property takes the name of the expression that was sent; later ones keep their
// fullname. For "1+2" the result is [1+2=3] [$second=4]. With no expression pending, the first one
// also falls back to its fullname, $engine here and not the short name r, or to an empty name when
// it has none.
TEST_F(HandlersTest, EvalResultIsNamedAfterItsExpression) {
  const std::string two =
      R"(<property name="r" fullname="$engine" type="int"><![CDATA[3]]></property>)"
      R"(<property name="s" fullname="$second" type="int"><![CDATA[4]]></property>)";
  const struct {
    std::string expression;
    std::string properties;
    std::string event;
  } cases[] = {
      {"$a", two, "eval -1 [$a=3] [$second=4]"},
      {"1+2", two, "eval -1 [1+2=3] [$second=4]"},
      {"", two, "eval -1 [$engine=3] [$second=4]"},
      {"", R"(<property type="int"><![CDATA[3]]></property>)", "eval -1 [=3]"},
      {"$a", "", "eval -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("expression \"" + c.expression + "\"");
    NewConnection();
    RecordCallbacks();
    events.clear();
    // An empty expression means that nothing is sent, so the response answers no request.
    // Otherwise SendEval takes id 1 on the new connection, which is the id used in the response
    // below.
    if (!c.expression.empty()) sock->SendEval(c.expression);
    Feed(Response(R"(command="eval" transaction_id="1")", c.properties));
    EXPECT_EQ(events, Strings{c.event});
  }
}

// Code that waits for an eval result is called even when the evaluation fails, so it must expect
// an item with no name, data or children. No expression was sent here; when one was, the empty
// item carries its name, as in "[$a=]" in the test of refusals below.
TEST_F(HandlersTest, EvalErrorReachesTheCallbackAsOneEmptyItemThenTheMessage) {
  std::vector<TPropertyItems> lists;
  sock->OnDbgpEval([&](TDbgpConnection&, int context, const TPropertyItems& list) {
    EXPECT_EQ(context, -1);
    // The list is copied so that it can be examined after Feed has returned. The size checks are
    // assertions because the lines after them index into it.
    lists.push_back(list);
  });
  Feed(Response(R"(command="eval" transaction_id="1")", ErrorElement("206", "bad")));
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(lists[0][0].name, "");
  EXPECT_EQ(lists[0][0].data, "");
  EXPECT_EQ(lists[0][0].children, nullptr);
  EXPECT_EQ(messages.texts,
            Strings{"DBGP Error: Response type: response Command: eval Error code: 206 Error:  Error message: bad"});
}

TEST_F(HandlersTest, StreamReachesTheCallbackAsText) {
  RecordCallbacks();
  // Decoding depends on the exact word "base64"; "BASE64" leaves the content as it came. Missing
  // padding is accepted, so "YQ" gives "a". Text that is already UTF-8 passes unchanged, while the
  // single byte E9 from "6Q==" is not valid UTF-8 and is converted to the two bytes C3 A9. A
  // missing type is reported as an empty name.
  const struct {
    std::string attrs;
    std::string content;
    std::string event;
  } cases[] = {
      {R"(type="stdout" encoding="base64")", "aGVsbG8=", "stream stdout: hello"},
      {R"(type="stdout" encoding="base64")", "<![CDATA[aMOpbGxv]]>", "stream stdout: h\xC3\xA9llo"},
      {R"(type="stderr" encoding="base64")", "6Q==", "stream stderr: \xC3\xA9"},
      {R"(type="stdout")", "plain", "stream stdout: plain"},
      {R"(type="stdout" encoding="BASE64")", "aGVsbG8=", "stream stdout: aGVsbG8="},
      {R"(encoding="base64")", "YQ", "stream : a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs + " " + c.content);
    events.clear();
    Feed(Packet(Xml("<stream " + c.attrs + ">" + c.content + "</stream>")));
    EXPECT_EQ(events, Strings{c.event});
  }
  EXPECT_TRUE(messages.texts.empty());
}

// A stream packet of megabytes reaches the callback as its head and the
// note with its whole size; one at the bound comes whole.
TEST_F(HandlersTest, AStreamLongerThanTheBoundReachesTheCallbackAsItsHead) {
  constexpr size_t kMax = TDbgpConnection::kStreamTextBytes;
  // The note gives the size of what the script printed, after Base64 decoding but before
  // conversion to UTF-8. In the last row kMax - 1 plus 3 * kMax + 1 bytes make 4 * kMax, although
  // the E9 bytes would double in length when converted, so all the cut rows share this note.
  const std::string note = PropertyCutNote(std::to_string(4 * kMax)) + "\n";
  const struct {
    const char* name;
    std::string text;  // what the script printed
    bool base64;
    std::string expected;
  } cases[] = {
      {"base64 at the bound", std::string(kMax, 'a'), true, std::string(kMax, 'a')},
      {"plain at the bound", std::string(kMax, 'p'), false, std::string(kMax, 'p')},
      {"base64 4 times the bound", std::string(4 * kMax, 'b'), true, std::string(kMax, 'b') + note},
      {"plain 4 times the bound", std::string(4 * kMax, 'c'), false, std::string(kMax, 'c') + note},
      // The cut never halves a character: here the first e-acute (two
      // bytes) would end one byte past the bound, so it is left out.
      {"a character across the bound", std::string(kMax - 1, 'd') + std::string(3 * kMax + 1, '\xE9'), true,
       std::string(kMax - 1, 'd') + note},
  };
  std::string got;
  sock->OnDbgpStream([&got](TDbgpConnection&, const std::string&, const std::string& data) { got = data; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    got.clear();
    const std::string content = c.base64 ? Base64Encode(c.text) : c.text;
    Feed(Packet(Xml("<stream type=\"stdout\"" + std::string(c.base64 ? " encoding=\"base64\"" : "") + ">" + content +
                    "</stream>")));
    EXPECT_EQ(got.size(), c.expected.size());
    // Compared as a boolean so that a failure prints just the last 80 bytes, where the cut and the
    // note are, and not the whole text.
    EXPECT_TRUE(got == c.expected) << got.substr(got.size() > 80 ? got.size() - 80 : 0);
  }
}

// The engine always sends these parts; without them the reader goes on.
TEST_F(HandlersTest, MissingPartsDoNotStopTheReader) {
  const struct {
    const char* what;
    std::string packet;
  } cases[] = {
      {"stream without content", Packet(Xml(R"(<stream type="stdout" encoding="base64"></stream>)"))},
      {"stream element closed at once", Packet(Xml(R"(<stream type="stdout"/>)"))},
      {"error without message", Response(R"(command="eval" transaction_id="1")", R"(<error code="5"/>)")},
      {"context error without message",
       Response(R"(command="context_get" transaction_id="1")", R"(<error code="5"><other/></error>)")},
      {"message without text",
       Response(R"(command="context_get" transaction_id="1")", R"(<error code="5"><message/></error>)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewConnection();
    RecordCallbacks();
    events.clear();
    // The incomplete packet and a good one arrive together. The second is handled only if the
    // reader survives the first, so the break event must come last. Earlier events are allowed,
    // since an eval error, for one, still reaches its callback.
    FeedAll(c.packet + Response(R"(command="run" transaction_id="2" status="break")"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "break paused in dsBreak");
    // Both packets were logged as received, and the connection is no longer marked as in use once
    // reading is over.
    EXPECT_EQ(Log("Recv: ").size(), 2u);
    EXPECT_FALSE(sock->InUse());
  }
}

// Without a waiting request there is no one to hand the property to, so even a well-formed nested
// reply causes no event, no message and no change from the initial dsStarting.
TEST_F(HandlersTest, PropertyGetThatNobodyAwaitsIsDropped) {
  RecordCallbacks();
  Feed(Response(R"(command="property_get" transaction_id="5")",
                R"(<property name="$o" fullname="$o" type="object" children="1">)"
                R"(<property name="a" type="array" children="1"><property name="0" type="int">1</property></property>)"
                R"(</property>)"));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(sock->state, TDbgpState::dsStarting);
}

// A successful feature_set is silent and so is the callback side of both replies; the error
// element is what brings up a message.
TEST_F(HandlersTest, FeatureResponsesOnlyShowTheirErrors) {
  RecordCallbacks();
  Feed(Response(R"(command="feature_set" transaction_id="1" feature="max_depth" success="1")"));
  Feed(Response(R"(command="feature_get" transaction_id="2" feature_name="x" supported="0")",
                ErrorElement("3", "unknown")));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(messages.texts, Strings{"DBGP Error: Response type: response Command: feature_get Error code: 3 "
                                    "Error:  Error message: unknown"});
}

// An engine that runs, or whose script has ended, refuses most commands with
// code 5; that is the engine's state, not a fault to put in front of the
// user. Any other refusal is still shown.
TEST_F(HandlersTest, RefusalsOfCommandsTheEngineCannotTakeNowAreLoggedNotShown) {
  const struct {
    std::string name;
    std::function<void(TDbgpConnection&)> ask;  // empty: nobody asked (the raw console)
    std::string command;
    Strings events;  // what the callbacks report all the same
  } cases[] = {
      {"stack with a handler", [](TDbgpConnection& s) { s.GetStack([](TDbgpConnection&, const TStackList&) {}); }, "stack_get", {}},
      {"context with a handler", [](TDbgpConnection& s) { s.GetContext(0, [](TDbgpConnection&, int, int, const TPropertyItems&) {}); }, "context_get", {}},
      {"eval for the callback", [](TDbgpConnection& s) { s.SendEval("$a"); }, "eval", {"eval -1 [$a=]"}},
      {"source", [](TDbgpConnection& s) { s.GetSource("file:///tmp/a.php"); }, "source", {}},
      {"context nobody waits for", {}, "context_get", {}},
  };
  for (const auto& c : cases) {
    // Each request is refused twice, with code 5 and with code 4 as the contrast. This shows that
    // the code decides whether the user sees a message, not the command or whether someone asked.
    for (const std::string code : {"5", "4"}) {
      SCOPED_TRACE(c.name + ", code " + code);
      NewConnection();
      events.clear();
      RecordCallbacks();
      messages.texts.clear();
      // Stands in the response when nobody asked, on a connection that has sent no request.
      // Otherwise it is replaced by the id of the request just made: TransID holds the next id to
      // be given out, so the last one used is TransID - 1.
      int id = 9;
      if (c.ask) {
        c.ask(*sock);
        id = sock->TransID - 1;
      }
      Feed(Response("command=\"" + c.command + "\" transaction_id=\"" + std::to_string(id) + "\" context=\"0\"",
                    ErrorElement(code, "command is not available")));
      if (code == "5") {
        EXPECT_EQ(messages.texts, Strings{});
        EXPECT_EQ(Log("Note: the engine could not take " + c.command + " now").size(), 1u);
      } else {
        // The exact texts are not compared because their number differs by command: a context
        // error shows two messages, a short and a long one.
        EXPECT_FALSE(messages.texts.empty());
        EXPECT_TRUE(Log("Note: ").empty());
      }
      // Expected for both codes: hiding the message does not change what callbacks get. An eval
      // still ends with its one empty item, named after the expression, so its caller is not left
      // waiting.
      EXPECT_EQ(events, c.events) << "a refusal reports no stack or variables";
    }
  }
}

}  // namespace
