// What an engine says without being asked: notify packets become records for
// the layers above, in the order they came; the features that make an
// engine send them are asked for and turned on; the resolved state of
// breakpoints is read wherever the engine writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Base64.h"
#include "protocol/protocol_fixture.h"

namespace {

// The elements in the test bodies use the xdebug prefix mostly without declaring it themselves, so
// the root element has to bind it. The stream packets and the breakpoint_set answer below take
// their declarations from here too.
const char kNs[] = R"(xmlns="urn:debugger_protocol_v1" xmlns:xdebug="https://xdebug.org/dbgp/xdebug")";

// Pastes its arguments into the XML unescaped: inner has to be well-formed markup, and attrs has
// to begin with a space because it follows the closing quote of the name directly. The result is
// already framed as a packet, so several can be joined into one string and fed at once.
std::string Notify(const std::string& name, const std::string& inner, const std::string& attrs = {}) {
  return Packet(Xml(std::string("<notify ") + kNs + " name=\"" + name + "\"" + attrs + ">" + inner + "</notify>"));
}

// Turns the state into a word, so that a failed comparison prints something readable instead of a
// bare enum value. There is no default label, which lets a compiler warn when an enumerator is
// added and not handled; a value outside the three gives "?", which matches no expectation.
const char* ResolvedName(TBreakpointResolved r) {
  switch (r) {
    case TBreakpointResolved::Unknown: return "unknown";
    case TBreakpointResolved::Resolved: return "resolved";
    case TBreakpointResolved::Unresolved: return "unresolved";
  }
  return "?";
}

// Flattens each notification into text while the handler runs, so the tests can compare plain
// strings afterwards. One notification adds one entry to events, records and breakpoints alike;
// events is shared with the recorded callbacks and therefore shows the order among other packets.
class NotifyTest : public ProtocolTest {
 protected:
  NotifyTest() {
    sock->maps = {{"", "", "file:///var/www/", "/home/me/www/"}};
    RecordCallbacks();
    sock->OnDbgpNotify([this](TDbgpConnection&, const TNotification& n) {
      // The value's tree lives only during the call.
      std::string value;
      // Each top item becomes "[type total name=data ...]", one level deep. The total comes from
      // PropertyChildTotal and not from the members received: an array announcing 40 members but
      // carrying one gives "[array 40 0=]". A string without children gives "[string 0]".
      for (const TPropertyItem& item : n.value) {
        value += "[" + item.datatype + " " + std::to_string(PropertyChildTotal(item));
        // The children pointer is null for a value that has none, so it must be tested before it
        // is dereferenced.
        if (item.children)
          for (const TPropertyItem& child : *item.children) value += " " + child.name + "=" + child.data;
        value += "]";
      }
      events.push_back("notify " + n.name);
      // Empty fields keep their separators and a missing line is written as 0, so the position of
      // a field always tells its meaning: a bare stdin notification reads "stdin||0|||".
      records.push_back(n.name + "|" + n.filename + "|" + std::to_string(n.lineno) + "|" + n.kind + "|" + n.message +
                        "|" + value);
      // Stored for every notification, also for one that carries no breakpoint, so that an index
      // here names the same notification as in records.
      breakpoints.push_back(n.breakpoint);
    });
  }

  std::vector<std::string> records;
  TBreakpoints breakpoints;
};

TEST_F(NotifyTest, EachKindBecomesARecord) {
  // The value appears twice in a record: rendered as text in the message field and as the tree in
  // the last one. With numchildren="40" and one member sent, the text counts 40 - 1 = 39 more,
  // while the tree holds just the one that came.
  struct {
    const char* what;
    std::string packet;
    std::string record;  // name|file|line|kind|message|value
  } const cases[] = {
      {"an error as Xdebug sends a PHP warning",
       Notify("error", R"(<xdebug:message filename="file:///var/www/t.php" lineno="5" type="Warning">)"
                       R"(<![CDATA[careful now]]></xdebug:message>)"),
       "error|/home/me/www/t.php|5|Warning|careful now|"},
      {"a user notification of a string (xdebug_notify(\"plain text\"))",
       Notify("user", R"(<xdebug:location filename="file:///var/www/t.php" lineno="8"></xdebug:location>)"
                      R"(<property type="string" size="10" encoding="base64"><![CDATA[cGxhaW4gdGV4dA==]]></property>)"),
       "user|/home/me/www/t.php|8||plain text|[string 0]"},
      {"a user notification of an array, its members in the text and the tree",
       Notify("user", R"(<xdebug:location filename="file:///var/www/t.php" lineno="7"></xdebug:location>)"
                      R"(<property type="array" children="1" numchildren="2" page="0" pagesize="32">)"
                      R"(<property name="k" type="int"><![CDATA[5]]></property>)"
                      R"(<property name="s" type="string" size="2" encoding="base64"><![CDATA[aGk=]]></property>)"
                      R"(</property>)"),
       "user|/home/me/www/t.php|7||array (2) { k: 5, s: \"hi\" }|[array 2 k=5 s=hi]"},
      {"an array of more members than the text shows says how many more",
       Notify("user", R"(<property type="array" children="1" numchildren="40"><property name="0" type="null"/></property>)"),
       "user||0||array (40) { 0: null, \xE2\x80\xA6 39 more }|[array 40 0=]"},
      {"an error whose text is the base64 body, as the protocol's example has it",
       Notify("error",
              "<xdebug:message lineno=\"5\" type=\"Notice\"/>" + Base64Encode("Notice: Undefined variable: bar"),
              " encoding=\"base64\""),
       "error||5|Notice|Notice: Undefined variable: bar|"},
      {"another engine's prefix for the same elements",
       Notify("error", R"(<dbg:message xmlns:dbg="https://xdebug.org/dbgp/xdebug" filename="file:///var/www/u.php" )"
                       R"(lineno="3" type="Deprecated">old</dbg:message>)"),
       "error|/home/me/www/u.php|3|Deprecated|old|"},
      {"a name nobody handles keeps its name",
       Notify("stdin", ""), "stdin||0|||"},
      {"a line that is no number is no line",
       Notify("error", R"(<xdebug:message filename="file:///var/www/t.php" lineno="x5" type="Notice">m</xdebug:message>)"),
       "error|/home/me/www/t.php|0|Notice|m|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one connection and its handler, so the records of the previous case must go
    // before the size check can speak for this one.
    records.clear();
    Feed(c.packet);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], c.record);
  }
  // Checked once after the loop, for all the cases together: a notification neither shows the user
  // a message nor makes the client send a command.
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(Sent().empty());
}

// The file and line belong to the breakpoint element, so they land in the record's breakpoint,
// with the path mapped. The notification's own file and line stay empty and 0, as the last
// expectation shows.
TEST_F(NotifyTest, BreakpointResolvedCarriesTheLineTheEngineChose) {
  Feed(Notify("breakpoint_resolved",
              R"(<breakpoint type="line" resolved="resolved" filename="file:///var/www/t.php" lineno="4" )"
              R"(state="enabled" hit_count="0" hit_value="0" id="312830001"></breakpoint>)"));
  ASSERT_EQ(breakpoints.size(), 1u);
  const TBreakpoint& bp = breakpoints[0];
  EXPECT_EQ(bp.id, "312830001");
  EXPECT_EQ(bp.filename, "/home/me/www/t.php");
  EXPECT_EQ(bp.lineno, 4);
  EXPECT_EQ(bp.breakpointtype, TBreakpointType::btLine);
  EXPECT_STREQ(ResolvedName(bp.resolved), "resolved");
  EXPECT_EQ(records[0], "breakpoint_resolved||0|||");
}

// All five packets go in as one block, so a single read has to take them apart and dispatch them
// one after another. The connection starts out running, and only the closing break response puts
// it into dsBreak.
TEST_F(NotifyTest, ComeInOrderAmongTheOtherPackets) {
  sock->state = TDbgpState::dsRunning;
  Feed(Packet(Xml(std::string("<stream ") + kNs + R"( type="stdout" encoding="base64">)" + Base64Encode("before\n") +
                  "</stream>")) +
       Notify("error", R"(<xdebug:message type="Warning">w</xdebug:message>)") +
       Packet(Xml(std::string("<stream ") + kNs + R"( type="stdout" encoding="base64">)" + Base64Encode("after\n") +
                  "</stream>")) +
       Notify("user", R"(<property type="int"><![CDATA[1]]></property>)") +
       Response(R"(command="run" transaction_id="4" status="break" reason="ok")"));
  EXPECT_EQ(events, (std::vector<std::string>{"stream stdout: before\n", "notify error", "stream stdout: after\n",
                                              "notify user", "break paused in dsBreak"}));
  // A notification changes neither the state nor what was answered last.
  EXPECT_EQ(sock->last_response_command, "run");
}

// "%zz" is no valid percent escape, so the file name of the first packet cannot be mapped. That
// gives one error and no record, and the packet right behind it in the same data must still be
// delivered.
TEST_F(NotifyTest, ABadNotificationCostsItselfOnly) {
  const std::vector<std::string> errors =
      FeedAll(Notify("error", R"(<xdebug:message filename="file:///var/www/%zz.php" lineno="1" type="Warning">a</xdebug:message>)") +
              Notify("error", R"(<xdebug:message type="Warning">b</xdebug:message>)"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("%zz.php"), std::string::npos) << errors[0];
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "error||0|Warning|b|");
}

// The text is 100 bytes over the limit. The message keeps exactly the first kNotificationTextBytes
// of it, and the note names the full size, not the number of bytes dropped.
TEST_F(NotifyTest, ALongMessageIsCutWithItsSize) {
  const std::string text(kNotificationTextBytes + 100, 'x');
  Feed(Notify("error", "<xdebug:message type=\"Warning\"><![CDATA[" + text + "]]></xdebug:message>"));
  ASSERT_EQ(records.size(), 1u);
  const std::string expected = "error||0|Warning|" + std::string(kNotificationTextBytes, 'x') +
                               PropertyCutNote(std::to_string(text.size())) + "|";
  EXPECT_EQ(records[0], expected);
}

TEST_F(NotifyTest, WithoutAReceiverNothingHappens) {
  // An empty callback replaces the one set by the fixture's constructor. The packet is still read
  // and logged, which the count of "Recv: " lines at the end confirms.
  sock->OnDbgpNotify({});
  Feed(Notify("error", R"(<xdebug:message type="Warning">w</xdebug:message>)"));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(Log("Recv: ").size(), 1u);
}

// The attribute is matched exactly: "Resolved" with a capital counts as unknown, just like a
// missing attribute, and neither is taken for unresolved.
TEST_F(NotifyTest, ResolvedIsReadFromTheBreakpointList) {
  struct {
    const char* attr;
    const char* expected;
  } const cases[] = {
      {R"( resolved="resolved")", "resolved"},
      {R"( resolved="unresolved")", "unresolved"},
      {"", "unknown"},
      {R"( resolved="Resolved")", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    TBreakpoints listed;
    // Registered anew in each pass because the handler captures that pass's list by reference.
    sock->OnDbgpBreakpoints([&](TDbgpConnection&, const TBreakpoints& list) { listed = list; });
    Feed(Response(R"(command="breakpoint_list" transaction_id="2")",
                  std::string(R"(<breakpoint type="line" filename="file:///var/www/t.php" lineno="4" id="7")") + c.attr +
                      "/>"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_STREQ(ResolvedName(listed[0].resolved), c.expected);
  }
}

// In this answer the attribute stands on the response element itself and not on a breakpoint
// child, so the root is handed to ParseResolved directly, without a connection.
TEST_F(NotifyTest, ResolvedIsReadFromABreakpointSetAnswer) {
  const auto doc = ParseXml(Xml(std::string("<response ") + kNs +
                                R"( command="breakpoint_set" transaction_id="8" id="3" resolved="unresolved"/>)"));
  EXPECT_EQ(ParseResolved(doc->document_element()), TBreakpointResolved::Unresolved);
}

// --- turning the features on ---------------------------------------------

class FeatureTest : public ProtocolTest {};

// Both commands leave at once, without waiting for the answer to feature_get. They take
// transaction ids 1 and 2, so a breakpoint_set sent next gets 3 and reaches the engine after the
// feature was requested.
TEST_F(FeatureTest, AskedThenTurnedOnBeforeAnythingSentLater) {
  sock->TurnOnFeature("notify_ok");
  sock->SendCommand("breakpoint_set", "-t line -f file:///a.php -n 3");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"feature_get -i 1 -n notify_ok", "feature_set -i 2 -n notify_ok -v 1",
                                              "breakpoint_set -i 3 -t line -f file:///a.php -n 3"}));
}

// The two answers are kept apart: support follows feature_get, being on follows feature_set. An
// error in either counts as no, so an engine that reports supported="1" and then answers
// success="0" or an error ends up supported but not on.
TEST_F(FeatureTest, SupportedIsWhatTheEngineAnswered) {
  struct {
    const char* what;
    std::string get_answer;
    std::string set_answer;
    bool supported;
    bool on;
  } const cases[] = {
      {"Xdebug has it", Response(R"(command="feature_get" transaction_id="1" feature_name="f" supported="1")", "<![CDATA[0]]>"),
       Response(R"(command="feature_set" transaction_id="2" feature="f" success="1")"), true, true},
      {"the engine says it has not", Response(R"(command="feature_get" transaction_id="1" feature_name="f" supported="0")"),
       Response(R"(command="feature_set" transaction_id="2" feature="f" success="0")"), false, false},
      {"the engine knows no such feature",
       Response(R"(command="feature_get" transaction_id="1")", ErrorElement("3", "invalid or missing options")),
       Response(R"(command="feature_set" transaction_id="2")", ErrorElement("3", "invalid or missing options")), false, false},
      {"the engine has it but does not take it",
       Response(R"(command="feature_get" transaction_id="1" feature_name="f" supported="1")", "<![CDATA[0]]>"),
       Response(R"(command="feature_set" transaction_id="2" feature="f" success="0")"), true, false},
      {"the engine has it but refuses to turn it on",
       Response(R"(command="feature_get" transaction_id="1" feature_name="f" supported="1")", "<![CDATA[0]]>"),
       Response(R"(command="feature_set" transaction_id="2")", ErrorElement("3", "invalid or missing options")), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The prepared answers carry transaction ids 1 and 2, which fit only a connection that has
    // sent nothing yet. A fresh one also starts without the previous case's feature state.
    NewConnection();
    sock->TurnOnFeature("f");
    EXPECT_FALSE(sock->FeatureSupported("f"));
    Feed(c.get_answer);
    EXPECT_FALSE(sock->FeatureOn("f")) << "the feature_set is not answered yet";
    Feed(c.set_answer);
    EXPECT_EQ(sock->FeatureSupported("f"), c.supported);
    EXPECT_EQ(sock->FeatureOn("f"), c.on);
    // "g" was never asked for, so an answer about "f" must not leak into it.
    EXPECT_FALSE(sock->FeatureSupported("g"));
    EXPECT_FALSE(sock->FeatureOn("g"));
    // An engine without the feature works on without it; nobody is told.
    EXPECT_TRUE(messages.texts.empty());
  }
}

// --- why the engine stopped ----------------------------------------------

class StopReasonTest : public ProtocolTest {
 protected:
  StopReasonTest() {
    sock->maps = {{"", "", "file:///var/www/", "/home/me/www/"}};
    // Copies the reason inside the break handler, which proves that it is already filled in when
    // the handler runs, not just after the packet is done.
    sock->OnDbgpBreak([this](TDbgpConnection& s, bool) { seen.push_back(s.stop_reason); });
  }
  std::vector<TStopReason> seen;
};

TEST_F(StopReasonTest, TheBreakAnswerSaysWhereAndAtWhichException) {
  struct {
    const char* what;
    std::string inner;
    std::string file;
    int line;
    std::string exception_text;
  } const cases[] = {
      {"an exception breakpoint, as Xdebug answers",
       R"(<xdebug:message filename="file:///var/www/t.php" lineno="9" exception="RuntimeException" code="42"><![CDATA[went wrong]]></xdebug:message>)",
       "/home/me/www/t.php", 9, "RuntimeException (code 42): went wrong"},
      {"a PHP warning caught as an exception",
       R"(<xdebug:message filename="file:///var/www/t.php" lineno="5" exception="Warning" code="512"><![CDATA[careful now]]></xdebug:message>)",
       "/home/me/www/t.php", 5, "Warning (code 512): careful now"},
      {"an exception without code or message",
       R"(<xdebug:message filename="file:///var/www/t.php" lineno="3" exception="LogicException"/>)",
       "/home/me/www/t.php", 3, "LogicException"},
      {"a line breakpoint", R"(<xdebug:message filename="file:///var/www/t.php" lineno="4"></xdebug:message>)",
       "/home/me/www/t.php", 4, ""},
      {"a file the mapping cannot read keeps the stop and the exception",
       R"(<xdebug:message filename="file:///var/www/%zz.php" lineno="2" exception="E" code="1">m</xdebug:message>)", "", 2,
       "E (code 1): m"},
      {"an answer without a message", "", "", 0, ""},
  };
  // One connection serves all cases, so the last one, whose answer has no message, also shows that
  // nothing of the preceding stop is carried over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    Feed(Response(R"(xmlns:xdebug="https://xdebug.org/dbgp/xdebug" command="run" transaction_id="5" status="break" reason="ok")",
                  c.inner));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].filename, c.file);
    EXPECT_EQ(seen[0].lineno, c.line);
    EXPECT_EQ(ExceptionText(seen[0]), c.exception_text);
    EXPECT_EQ(sock->state, TDbgpState::dsBreak);
  }
  EXPECT_TRUE(messages.texts.empty());
}

// The break first gives the connection a reason with an exception. The stopping and stopped
// answers then follow on that same connection, and the exception must be gone after each.
TEST_F(StopReasonTest, GoneOnceTheScriptEnds) {
  Feed(Response(R"(command="run" transaction_id="5" status="break")",
                R"(<xdebug:message lineno="9" exception="RuntimeException" code="42">x</xdebug:message>)"));
  for (const char* status : {"stopping", "stopped"}) {
    Feed(Response(std::string(R"(command="run" transaction_id="6" status=")") + status + "\""));
    EXPECT_EQ(ExceptionText(sock->stop_reason), "") << status;
  }
}

TEST(NotificationTextTest, KindFirstThenMessageAndPlace) {
  struct {
    const char* name;
    const char* kind;
    const char* message;
    const char* file;
    int line;
    const char* text;
  } const cases[] = {
      {"error", "Warning", "careful now", "/srv/t.php", 5, "[Warning] careful now at /srv/t.php:5"},
      {"user", "", "plain text", "/srv/t.php", 8, "[xdebug_notify] plain text at /srv/t.php:8"},
      {"error", "", "no kind given", "", 0, "[error] no kind given"},
      {"stdin", "", "", "", 3, "[stdin]  at line 3"},
  };
  for (const auto& c : cases) {
    TNotification n;
    n.name = c.name;
    n.kind = c.kind;
    n.message = c.message;
    n.filename = c.file;
    n.lineno = c.line;
    EXPECT_EQ(NotificationText(n), c.text);
  }
}

}  // namespace
