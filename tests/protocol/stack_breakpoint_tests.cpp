// Stack and breakpoint-list replies: records built from the engine's
// attributes, every file translated, and the failures that must leave the
// connection's stack as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol/files_fixture.h"

namespace {

using namespace vireo_files_test;

// The start tag is left open and ends in a space: the caller adds its attributes and the closing
// bracket.
const char kResponseHead[] =
    "<response xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" ";

std::string StackResponse(const std::string& frames, int transaction_id = 3) {
  return std::string(kResponseHead) + "command=\"stack_get\" transaction_id=\"" +
         std::to_string(transaction_id) + "\">" + frames + "</response>";
}

// Level and line number are strings so that tests can send text that is no number. Nothing is
// escaped, so the arguments must already be valid inside an XML attribute.
std::string Frame(const std::string& level, const std::string& file, const std::string& lineno,
                  const std::string& where = "{main}", const std::string& type = "file") {
  return "<stack where=\"" + where + "\" level=\"" + level + "\" type=\"" + type +
         "\" filename=\"" + file + "\" lineno=\"" + lineno + "\"></stack>";
}

// Gives one line per frame, such as "0|file|/home/me/www/a.php|3|{main}", so that whole lists can
// be compared and a failure shows every field.
std::string Describe(const TStackItem& s) {
  return std::to_string(s.level) + "|" + s.stacktype + "|" + s.filename + "|" +
         std::to_string(s.lineno) + "|" + s.where;
}

std::vector<std::string> Describe(const TStackList& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(Describe(s));
  return out;
}

// Each stack callback adds one entry to all three vectors, so index 0 in each speaks of the same
// call: the list handed over, the connection's own stack at that moment, and how many lines had
// been sent by then.
class StackTest : public ConnectionFixture {
 protected:
  StackTest() {
    Announce("K");
    sock->maps = {{"", "", "file:///var/www/", "/home/me/www/"}};
    sock->OnDbgpStack([this](TDbgpConnection& sender, const TStackList& list) {
      calls.push_back(Describe(list));
      // The stack is stored as text at the time of the call, since sender.stack can be replaced by
      // a later reply.
      stack_at_call.push_back(Describe(sender.stack));
      sent_at_call.push_back(transport->Lines().size());
    });
  }

  // Leaves a one-frame stack behind, to see that a failing reply keeps it.
  void FeedPreviousStack() {
    Feed(StackResponse(Frame("0", "file:///var/www/old.php", "2"), 2));
    // A failed assertion here leaves only this helper, not the test that called it. The records
    // are then cleared so that the test counts nothing but its own replies.
    ASSERT_EQ(calls.size(), 1u);
    calls.clear();
    stack_at_call.clear();
    sent_at_call.clear();
  }

  std::vector<std::vector<std::string>> calls;
  std::vector<std::vector<std::string>> stack_at_call;
  std::vector<size_t> sent_at_call;
};

// What FeedPreviousStack leaves in the connection, with the file already mapped.
const std::vector<std::string> kPreviousStack = {"0|file|/home/me/www/old.php|2|{main}"};

TEST_F(StackTest, ThreeFramesInOrderWithMappedFiles) {
  // Three kinds of file: one that maps directly, an eval frame that exists only in the engine and
  // gets a local copy, and one whose upper-case prefix must still match the map.
  Feed(StackResponse(Frame("0", "file:///var/www/lib/inner.php", "5", "inner") +
                     Frame("1", "dbgp://1", "1", "eval", "eval") +
                     Frame("2", "FILE:///VAR/WWW/index.php", "30", "{main}")));
  const std::vector<std::string> expected = {
      "0|file|/home/me/www/lib/inner.php|5|inner",
      "1|eval|" + CopyName("dbgp://1") + "|1|eval",
      "2|file|/home/me/www/index.php|30|{main}",
  };
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], expected);
  // The connection keeps the list before it reports it, and every frame has
  // been translated (including the copy's request) by then.
  EXPECT_EQ(stack_at_call[0], expected);
  EXPECT_EQ(sent_at_call[0], 1u);
  EXPECT_EQ(Describe(sock->stack), expected);
  EXPECT_EQ(transport->Lines(), std::vector<std::string>{"source -i 1 -f dbgp://1"});
}

TEST_F(StackTest, LevelsAreTakenAsSent) {
  // Levels are neither sorted nor checked, so 7 stays ahead of -1. The second line number is the
  // largest a 32-bit int can hold and must still be accepted.
  Feed(StackResponse(Frame("7", "file:///var/www/a.php", "1") +
                     Frame("-1", "file:///var/www/b.php", "2147483647")));
  EXPECT_EQ(Describe(sock->stack),
            (std::vector<std::string>{"7|file|/home/me/www/a.php|1|{main}",
                                      "-1|file|/home/me/www/b.php|2147483647|{main}"}));
}

TEST_F(StackTest, ReplyWithoutFramesKeepsTheStackAndStaysSilent) {
  FeedPreviousStack();
  // A start and end tag with nothing between them and a self-closing element must count alike as a
  // reply without frames.
  Feed(std::string(kResponseHead) + "command=\"stack_get\" transaction_id=\"4\"></response>");
  Feed(std::string(kResponseHead) + "command=\"stack_get\" transaction_id=\"5\"/>");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Describe(sock->stack), kPreviousStack);
}

TEST_F(StackTest, OtherElementsAreSkipped) {
  Feed(StackResponse(Frame("0", "file:///var/www/a.php", "3") +
                     "<xdebug:message filename=\"dbgp://9\" lineno=\"1\"></xdebug:message>"
                     "<frame level=\"5\" filename=\"dbgp://8\" lineno=\"1\"/>" +
                     Frame("1", "file:///var/www/b.php", "4")));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"0|file|/home/me/www/a.php|3|{main}",
                                                "1|file|/home/me/www/b.php|4|{main}"}));
  // Skipped elements are not translated: no copy is requested for them.
  EXPECT_TRUE(transport->Lines().empty());
}

// A reply of other elements only still replaces the stack, with nothing.
TEST_F(StackTest, ReplyWithOnlyOtherElementsGivesAnEmptyStack) {
  FeedPreviousStack();
  // The reply has a child element, though no frame, and that separates it from the empty reply
  // above: here the callback runs and the old stack is lost.
  Feed(StackResponse("<xdebug:message lineno=\"1\"></xdebug:message>"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].empty());
  EXPECT_TRUE(sock->stack.empty());
}

struct BadFrame {
  const char* level;
  const char* lineno;
};

// GoogleTest finds this function by argument type and uses it to name the parameter in a failure.
// Without it the struct would be printed as raw bytes.
void PrintTo(const BadFrame& f, std::ostream* os) {
  *os << "level \"" << f.level << "\" lineno \"" << f.lineno << "\"";
}

class StackBadNumbers : public StackTest, public ::testing::WithParamInterface<BadFrame> {};

TEST_P(StackBadNumbers, FailKeepsTheStackAndTheNextPacketIsHandled) {
  FeedPreviousStack();
  // The good frame comes first and needs a copy, so its source request proves that the frames are
  // handled in order and that the failure comes at the second one.
  transport->Deliver(Packet(Xml(StackResponse(Frame("0", "dbgp://1", "1") +
                                              Frame(GetParam().level, "file:///var/www/b.php",
                                                    GetParam().lineno)))));
  transport->Deliver(Packet(Xml(StackResponse(Frame("0", "file:///var/www/next.php", "8"), 4))));
  // The next packet is handled in the same read, before the error is told.
  EXPECT_THROW(sock->ReadDBGP(), EConvertError);
  // Frames before the failing one have been translated already.
  EXPECT_EQ(SourceRequests().size(), 1u);
  // The failing reply must not reach the callback even in part, so the one call is that of the
  // packet behind it.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{"0|file|/home/me/www/next.php|8|{main}"});
}

// The bad line numbers are empty, not numeric, fractional, followed by letters, or too large for a
// 32-bit int. The last two cases spoil the level instead, which has to fail in the same way.
INSTANTIATE_TEST_SUITE_P(Stack, StackBadNumbers,
                         ::testing::Values(BadFrame{"1", ""}, BadFrame{"1", "abc"},
                                           BadFrame{"1", "1.5"}, BadFrame{"1", "12abc"},
                                           BadFrame{"1", "99999999999"}, BadFrame{"", "4"},
                                           BadFrame{"one", "4"}));

// A malformed escape in an engine URI fails the translation, and with it the
// packet; the reader goes on with the next one.
class StackBadEscape : public StackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StackBadEscape, LeavesReadDbgpAsDbgpError) {
  FeedPreviousStack();
  transport->Deliver(Packet(Xml(StackResponse(Frame("0", GetParam(), "1")))));
  transport->Deliver(Packet(Xml(StackResponse(Frame("0", "file:///var/www/next.php", "8"), 4))));
  // The next packet is handled in the same read, before the error is told.
  EXPECT_THROW(sock->ReadDBGP(), EConvertError);
  // The bad escape fails before anything is sent, so no copy is requested under a half-decoded
  // name.
  EXPECT_TRUE(transport->Lines().empty());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{"0|file|/home/me/www/next.php|8|{main}"});
}

// The escapes break in three ways: the text ends right after the percent sign, one hex digit is
// followed by a dot, and neither character is a hex digit.
INSTANTIATE_TEST_SUITE_P(Stack, StackBadEscape,
                         ::testing::Values("file:///var/www/a%", "file:///var/www/a%4.php",
                                           "file:///var/www/a%zz.php"));

// The shape Xdebug 3.2 sends: namespaced root, frames innermost first.
TEST_F(StackTest, XdebugReply) {
  // Replaces the fixture's map, which would not match the paths in this packet. With it both
  // frames translate, so no message is expected at the end.
  sock->maps = {{"", "", "file:///tmp/perfanchor/", "/home/me/perfanchor/"}};
  transport->Deliver(Packet(
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
      "<response xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" "
      "command=\"stack_get\" transaction_id=\"8\"><stack where=\"step\" level=\"0\" type=\"file\" "
      "filename=\"file:///tmp/perfanchor/loop.php\" lineno=\"9\"></stack><stack where=\"{main}\" "
      "level=\"1\" type=\"file\" filename=\"file:///tmp/perfanchor/loop.php\" "
      "lineno=\"16\"></stack></response>"));
  sock->ReadDBGP();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"0|file|/home/me/perfanchor/loop.php|9|step",
                                                "1|file|/home/me/perfanchor/loop.php|16|{main}"}));
  EXPECT_TRUE(messages.texts.empty());
}

// Every untranslatable frame tells the user, each copy is asked for once.
TEST_F(StackTest, UnmappableFramesWarnPerFrame) {
  // Frames 0 and 1 name the same file, so three frames give three messages but just two source
  // requests. SourceRequests is looked up by transaction id as text.
  Feed(StackResponse(Frame("0", "file:///srv/none/a.php", "1") +
                     Frame("1", "file:///srv/none/a.php", "2") +
                     Frame("2", "file:///srv/none/b.php", "3")));
  EXPECT_EQ(messages.texts.size(), 3u);
  const auto requests = SourceRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests.at("1"), "file:///srv/none/a.php");
  EXPECT_EQ(requests.at("2"), "file:///srv/none/b.php");
}

// --- breakpoint_list ------------------------------------------------------

std::string BreakpointList(const std::string& items) {
  return std::string(kResponseHead) + "command=\"breakpoint_list\" transaction_id=\"9\">" + items +
         "</response>";
}

// The field order matters to the tests below. Some search for neighbouring fields in one piece,
// and the expression comes last so that it can be compared as the end of the line.
std::string Describe(const TBreakpoint& b) {
  return "id=" + b.id + " sci=" + std::to_string(b.marker) +
         " type=" + BreakpointTypeName(b.breakpointtype) + " file=" + b.filename +
         " line=" + std::to_string(b.lineno) + " state=" + (b.enabled ? "1" : "0") +
         " fn=" + b.functionname + " class=" + b.classname +
         " temp=" + (b.temporary ? "1" : "0") + " count=" + std::to_string(b.hit_count) +
         " value=" + std::to_string(b.hit_value) + " cond=" + b.hit_condition +
         " exc=" + b.exception + " expr=" + b.expression;
}

class BreakpointListTest : public ConnectionFixture {
 protected:
  BreakpointListTest() {
    Announce("K");
    sock->maps = {{"", "", "file:///var/www/", "/home/me/www/"}};
    sock->OnDbgpBreakpoints([this](TDbgpConnection&, const TBreakpoints& list) {
      std::vector<std::string> d;
      for (const auto& b : list) d.push_back(Describe(b));
      calls.push_back(d);
      // The number of messages shown before the callback ran lets a test check which of the two
      // came first.
      messages_at_call.push_back(messages.texts.size());
    });
  }

  // The one breakpoint of a reply with a single item.
  std::string Single(const std::string& item) {
    // Counts every call since calls was last cleared, so a test that uses this in a loop must
    // clear it first. Any other number of calls or items gives a text that matches no expectation,
    // instead of an index out of range.
    Feed(BreakpointList(item));
    if (calls.size() != 1 || calls[0].size() != 1) return "<not one call with one item>";
    return calls[0][0];
  }

  std::vector<std::vector<std::string>> calls;
  std::vector<size_t> messages_at_call;
};

TEST_F(BreakpointListTest, EmptyListIsReported) {
  // Unlike a stack reply without frames, which stays silent, an empty breakpoint list is reported.
  Feed(BreakpointList(""));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].empty());
}

TEST_F(BreakpointListTest, XdebugItemsInOrder) {
  Feed(BreakpointList(
      "<breakpoint type=\"line\" filename=\"file:///var/www/a.php\" lineno=\"12\" "
      "state=\"enabled\" hit_count=\"2\" hit_value=\"3\" hit_condition=\"==\" "
      "id=\"148700001\"></breakpoint>"
      "<breakpoint type=\"call\" function=\"f\" class=\"C\" state=\"disabled\" hit_count=\"0\" "
      "hit_value=\"0\" id=\"148700002\"></breakpoint>"
      "<breakpoint type=\"line\" filename=\"dbgp://4\" lineno=\"1\" state=\"temporary\" "
      "hit_count=\"0\" hit_value=\"5\" hit_condition=\"%\" id=\"148700003\"></breakpoint>"));
  ASSERT_EQ(calls.size(), 1u);
  // "cond===" is the label "cond=" followed by the condition "==". The second item sends no
  // hit_condition and gets ">=", and the temporary one counts as enabled too.
  EXPECT_EQ(calls[0],
            (std::vector<std::string>{
                "id=148700001 sci=0 type=line file=/home/me/www/a.php line=12 state=1 fn= class= "
                "temp=0 count=2 value=3 cond=== exc= expr=",
                "id=148700002 sci=0 type=call file= line=0 state=0 fn=f class=C temp=0 count=0 "
                "value=0 cond=>= exc= expr=",
                "id=148700003 sci=0 type=line file=" + CopyName("dbgp://4") +
                    " line=1 state=1 fn= class= temp=1 count=0 value=5 cond=% exc= expr=",
            }));
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(BreakpointListTest, StateAndTemporary) {
  struct {
    const char* attr;  // the whole state attribute, or nothing
    const char* expected;
  } const cases[] = {
      {" state=\"enabled\"", "state=1 fn= class= temp=0"},
      {" state=\"temporary\"", "state=1 fn= class= temp=1"},
      {" state=\"disabled\"", "state=0 fn= class= temp=0"},
      {"", "state=1 fn= class= temp=0"},
      {" state=\"Disabled\"", "state=1 fn= class= temp=0"},
      {" state=\"Temporary\"", "state=1 fn= class= temp=0"},
  };
  // Only the exact word "disabled" switches a breakpoint off. A missing state or one in another
  // case leaves it enabled, and temporary is set by the exact lower-case word alone.
  for (const auto& c : cases) {
    calls.clear();
    const std::string d =
        Single(std::string("<breakpoint type=\"line\" id=\"1\"") + c.attr + "/>");
    EXPECT_NE(d.find(c.expected), std::string::npos) << c.attr << " -> " << d;
  }
}

TEST_F(BreakpointListTest, TypesAreComparedExactly) {
  struct {
    const char* type;
    const char* name;
  } const cases[] = {
      {"line", "line"},     {"call", "call"},       {"return", "return"},
      {"exception", "exception"}, {"conditional", "conditional"}, {"watch", "watch"},
      {"CALL", "line"},     {"Return", "line"},     {"", "line"},
      {"bogus", "line"},
  };
  // A type that is empty, unknown or in another case falls back to line instead of failing. The
  // spaces around the searched name make sure that the whole word is compared.
  for (const auto& c : cases) {
    calls.clear();
    const std::string d = Single(std::string("<breakpoint type=\"") + c.type + "\" id=\"1\"/>");
    EXPECT_NE(d.find(std::string(" type=") + c.name + " "), std::string::npos)
        << c.type << " -> " << d;
  }
}

TEST_F(BreakpointListTest, ExpressionIsTheExpressionChildsTextDecodedWhenBase64) {
  struct {
    const char* children;
    const char* expression;
  } const cases[] = {
      {"<expression><![CDATA[$a > 1]]></expression>", "$a > 1"},
      {"<expression>$b == 2</expression>", "$b == 2"},
      // As Xdebug sends it.
      {"<expression encoding=\"base64\"><![CDATA[JGEgPiAx]]></expression>", "$a > 1"},
      {"<expression encoding=\"base64\"><![CDATA[aMOpbGxv]]></expression>", "h\xC3\xA9llo"},
      {"<expression></expression>", ""},
      {"<other>x</other><expression>$c</expression>", "$c"},
  };
  // Text is decoded only where the encoding attribute says base64, and the result is plain bytes,
  // so the accented letter arrives as its two UTF-8 bytes. In the last case another element comes
  // first and must not be taken for the expression.
  for (const auto& c : cases) {
    calls.clear();
    const std::string d =
        Single(std::string("<breakpoint type=\"conditional\" filename=\"file:///var/www/c.php\" "
                           "lineno=\"4\" state=\"enabled\" id=\"2\">") +
               c.children + "</breakpoint>");
    EXPECT_NE(d.find(" type=conditional file=/home/me/www/c.php line=4 "), std::string::npos) << d;
    const std::string tail = std::string(" expr=") + c.expression;
    // Compares the end of the line with the expected tail. The min keeps the start position from
    // wrapping below zero when the line is shorter than the tail, which would make substr throw.
    EXPECT_EQ(d.substr(d.size() - std::min(d.size(), tail.size())), tail) << c.children;
  }
}

// An exception breakpoint names no file: nothing is translated, so neither a
// message nor a source request appears.
TEST_F(BreakpointListTest, NoFilenameMeansNoTranslation) {
  EXPECT_EQ(Single("<breakpoint type=\"exception\" state=\"enabled\" hit_count=\"0\" "
                   "hit_value=\"0\" exception=\"RuntimeException\" id=\"3\"></breakpoint>"),
            "id=3 sci=0 type=exception file= line=0 state=1 fn= class= temp=0 count=0 value=0 "
            "cond=>= exc=RuntimeException expr=");
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(transport->Lines().empty());
}

TEST_F(BreakpointListTest, BadNumbersBecomeZeroAndParsingGoesOn) {
  // A breakpoint list is more lenient than a stack reply: text that is no number becomes 0 instead
  // of throwing, and the item after it is still read in full.
  EXPECT_NO_THROW(Feed(BreakpointList(
      "<breakpoint type=\"line\" filename=\"file:///var/www/a.php\" lineno=\"x\" hit_count=\"\" "
      "hit_value=\"three\" id=\"1\"/>"
      "<breakpoint type=\"line\" filename=\"file:///var/www/b.php\" lineno=\"7\" hit_count=\"1\" "
      "hit_value=\"2\" hit_condition=\"==\" id=\"2\"/>")));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0],
            (std::vector<std::string>{
                "id=1 sci=0 type=line file=/home/me/www/a.php line=0 state=1 fn= class= temp=0 "
                "count=0 value=0 cond=>= exc= expr=",
                "id=2 sci=0 type=line file=/home/me/www/b.php line=7 state=1 fn= class= temp=0 "
                "count=1 value=2 cond=== exc= expr=",
            }));
}

// The error element is read as one more item; the reader's error box comes
// after the callback.
TEST_F(BreakpointListTest, ErrorResponseGivesOneItemAndTheErrorBox) {
  Feed(BreakpointList("<error code=\"4\" apperr=\"x\"><message><![CDATA[unimplemented "
                      "command]]></message></error>"));
  ASSERT_EQ(calls.size(), 1u);
  // The error element has none of the attributes looked for, so this is what an item without any
  // looks like: type line, enabled, condition ">=", and the rest empty or zero.
  EXPECT_EQ(calls[0], std::vector<std::string>{
                          "id= sci=0 type=line file= line=0 state=1 fn= class= temp=0 count=0 "
                          "value=0 cond=>= exc= expr="});
  // No message had been shown when the callback ran, so the error box below came after it.
  EXPECT_EQ(messages_at_call, std::vector<size_t>{0});
  EXPECT_EQ(messages.texts,
            std::vector<std::string>{"DBGP Error: Response type: response Command: breakpoint_list "
                                     "Error code: 4 Error: x Error message: unimplemented "
                                     "command"});
}

// A breakpoint_set reply changes nothing and reports nothing.
TEST_F(BreakpointListTest, CapturedBreakpointSetReplyChangesNothing) {
  bool stack_called = false;
  sock->OnDbgpStack([&](TDbgpConnection&, const TStackList&) { stack_called = true; });
  // Shares the flag with the stack callback, as neither may run; the breakpoint callback is
  // covered by calls.
  sock->OnDbgpBreak([&](TDbgpConnection&, bool) { stack_called = true; });
  const TDbgpState before = sock->state;
  transport->Deliver(CapturedPacket("std_breakpoint_set.dbgp"));
  sock->ReadDBGP();
  // Shows that the packet was really read. Without this the checks below would also pass if
  // nothing had been handled at all.
  EXPECT_EQ(sock->last_response_command, "breakpoint_set");
  EXPECT_EQ(sock->state, before);
  EXPECT_FALSE(stack_called);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(transport->Lines().empty());
}

}  // namespace
