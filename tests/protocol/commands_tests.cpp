// The command writer: command lines, transaction ids, the protocol log and
// the quoting of argument values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Baseline record the tests copy and alter. As it stands it yields "-t call -s enabled -m f -h 0
// -o >=", so a change to any field here changes the expected lines of several tests below.
TBreakpoint CallBreakpoint() {
  TBreakpoint bp;
  bp.breakpointtype = TBreakpointType::btCall;
  bp.enabled = true;
  bp.functionname = "f";
  bp.hit_value = 0;
  bp.hit_condition = ">=";
  return bp;
}

class CommandsTest : public ProtocolTest {};

// One connection serves every call, so the ids also show that no operation skips or repeats a
// number. The breakpoint's own id, 12, goes out after -d and is independent of the transaction id
// after -i, even though the last command here happens to get 12 too.
TEST_F(CommandsTest, IdsStartAtOneAndGrowAcrossOperations) {
  TBreakpoint known = CallBreakpoint();
  known.id = "12";
  known.enabled = false;
  known.lineno = 30;
  known.hit_value = 2;
  known.hit_condition = "==";

  sock->GetStack();
  sock->GetContext(0);
  sock->GetBreakpoints();
  sock->SetBreakpoint(CallBreakpoint());
  sock->GetStack();
  sock->GetContext(1, 2);
  sock->SetFeature("max_depth", "3");
  sock->RemoveBreakpoint(known);
  sock->SendEval("$x");
  sock->GetSource("file:///var/www/a.php");
  sock->UpdateBreakpoint(known);
  // Eleven commands went out before this one, so it gets 12. TransID holds the next id to hand
  // out, which is why it ends at 13.
  EXPECT_EQ(sock->SendCommand("status"), 12);

  // The id follows the command name directly, ahead of the other arguments. A context without a
  // depth goes out with no -d, and the update leaves out the function name that the record still
  // carries.
  const Strings want = {
      "stack_get -i 1",
      "context_get -i 2 -c 0",
      "breakpoint_list -i 3",
      "breakpoint_set -i 4 -t call -s enabled -m f -h 0 -o >=",
      "stack_get -i 5",
      "context_get -i 6 -c 1 -d 2",
      "feature_set -i 7 -n max_depth -v 3",
      "breakpoint_remove -i 8 -d 12",
      "eval -i 9 -- JHg",
      "source -i 10 -f file:///var/www/a.php",
      "breakpoint_update -i 11 -d 12 -s disabled -n 30 -h 2 -o ==",
      "status -i 12",
  };
  EXPECT_EQ(Sent(), want);
  // The log is compared whole, so each command must be logged exactly once, in the order sent,
  // with the same text as on the wire.
  Strings logged;
  for (const auto& line : want) logged.push_back("Send: " + line);
  EXPECT_EQ(sock->debugdata, logged);
  EXPECT_EQ(sock->TransID, 13);
}

// Data goes out as unpadded Base64 after " -- ": "data" becomes ZGF0YQ, with no "==" behind it.
// Empty arguments leave no extra space, as the third line shows.
TEST_F(CommandsTest, SendCommandFormsAndReturnedIds) {
  EXPECT_EQ(sock->SendCommand("a"), 1);
  EXPECT_EQ(sock->SendCommand("b", "-x 1"), 2);
  EXPECT_EQ(sock->SendCommand("c", "", "data"), 3);
  EXPECT_EQ(sock->SendCommand("d", "-x 1", "\xC3\xA9"), 4);
  EXPECT_EQ(Sent(), (Strings{"a -i 1", "b -i 2 -x 1", "c -i 3 -- ZGF0YQ", "d -i 4 -x 1 -- w6k"}));
}

// A refused command returns -1 and uses up no id. That is why the first command after the
// connection comes back is still number 1, and why it stands alone: nothing refused earlier was
// queued.
TEST_F(CommandsTest, NothingIsSentLoggedOrNumberedWithoutAConnection) {
  t->connected = false;
  EXPECT_EQ(sock->SendCommand("status"), -1);
  EXPECT_EQ(sock->SendCommand("eval", "", "$x"), -1);
  sock->GetStack();
  sock->GetContext(0, 1);
  sock->GetBreakpoints();
  sock->SetBreakpoint(CallBreakpoint());
  sock->UpdateBreakpoint(CallBreakpoint());
  sock->RemoveBreakpoint(CallBreakpoint());
  sock->SendEval("$x");
  sock->SetFeature("max_data", "1");
  sock->GetSource("file:///a.php");
  EXPECT_TRUE(t->sent.empty());
  EXPECT_TRUE(sock->debugdata.empty());
  EXPECT_EQ(sock->TransID, 1);

  t->connected = true;
  sock->GetStack();
  EXPECT_EQ(Sent(), Strings{"stack_get -i 1"});
}

// A typed line goes out byte for byte: no transaction id, no quoting, no
// Base64, just one NUL after it; the log names it as typed.
TEST_F(CommandsTest, SendRawSendsTheLineVerbatimWithOneNulAndLogsIt) {
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"a command with its own id", "status -i 5"},
      {"empty line", ""},
      {"spaces and quotes kept", "  property_get -i 9 -n $a[\"my key\"]  "},
      {"non-ASCII as UTF-8", "eval -i 3 -- \xC3\xA9\xE2\x82\xAC"},
      {"a data part left alone", "eval -i 1 -- JGEgKyAx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh start, because the checks expect a single sent line, a single log
    // entry and a TransID still at 1.
    NewConnection();
    EXPECT_TRUE(sock->SendRaw(c.line));
    // An assertion rather than an expectation, since the next line reads element 0. That line
    // looks at the raw bytes instead of Sent(), so that the closing NUL is compared too.
    ASSERT_EQ(t->sent.size(), 1u);
    EXPECT_EQ(t->sent[0], c.line + std::string(1, '\0'));
    EXPECT_EQ(sock->debugdata, Strings{"Raw: " + c.line});
    EXPECT_EQ(sock->TransID, 1);
  }
}

// The typed id 40 neither moves the counter nor is taken into account by it: the next built
// command gets 2, not 41.
TEST_F(CommandsTest, SendRawLeavesTheTransactionIdsOfCommandsAlone) {
  sock->GetStack();
  sock->SendRaw("stack_get -i 40");
  sock->GetBreakpoints();
  EXPECT_EQ(Sent(), (Strings{"stack_get -i 1", "stack_get -i 40", "breakpoint_list -i 2"}));
  EXPECT_EQ(sock->debugdata, (Strings{"Send: stack_get -i 1", "Raw: stack_get -i 40",
                                      "Send: breakpoint_list -i 2"}));
}

TEST_F(CommandsTest, SendRawWithoutAConnectionSendsAndLogsNothing) {
  t->connected = false;
  EXPECT_FALSE(sock->SendRaw("status -i 5"));
  EXPECT_TRUE(t->sent.empty());
  EXPECT_TRUE(sock->debugdata.empty());

  // Both attempts use the same text, so finding exactly one line afterwards shows that the refused
  // one was dropped, not held back until the connection returned.
  t->connected = true;
  EXPECT_TRUE(sock->SendRaw("status -i 5"));
  EXPECT_EQ(Sent(), Strings{"status -i 5"});
}

TEST_F(CommandsTest, SetBreakpointBuildsItsArgumentsInOrder) {
  // Applies a change to a copy of the baseline, so each row below states only what differs from
  // it.
  const auto bp = [](std::function<void(TBreakpoint&)> change) {
    TBreakpoint b = CallBreakpoint();
    change(b);
    return b;
  };
  // The rows together fix the order: -t, -s, -m, -a, -h, -o, -x, then the expression as Base64
  // after "--"; -r 1 comes between -s and -h. Empty fields are left out, but a hit value of 0 is
  // still sent as "-h 0".
  const struct {
    const char* what;
    TBreakpoint bp;
    std::string line;
  } cases[] = {
      {"enabled call", CallBreakpoint(), "breakpoint_set -i 1 -t call -s enabled -m f -h 0 -o >="},
      {"disabled return of a method",
       bp([](TBreakpoint& b) {
         b.breakpointtype = TBreakpointType::btReturn;
         b.enabled = false;
         b.functionname = "m";
         b.classname = "C";
       }),
       "breakpoint_set -i 1 -t return -s disabled -m m -a C -h 0 -o >="},
      {"exception with hit count",
       bp([](TBreakpoint& b) {
         b.breakpointtype = TBreakpointType::btException;
         // Without this the baseline's "f" would add "-m f" to the line.
         b.functionname.clear();
         b.exception = "RuntimeException";
         b.hit_value = 3;
         b.hit_condition = "==";
       }),
       "breakpoint_set -i 1 -t exception -s enabled -h 3 -o == -x RuntimeException"},
      {"temporary conditional with its expression as data",
       bp([](TBreakpoint& b) {
         b.breakpointtype = TBreakpointType::btConditional;
         b.functionname.clear();
         b.temporary = true;
         b.hit_condition = "%";
         b.hit_value = 2;
         b.expression = "$i > 3";
       }),
       "breakpoint_set -i 1 -t conditional -s enabled -r 1 -h 2 -o % -- JGkgPiAz"},
      {"without a hit condition no -o goes out (a bare -o is a parse error to Xdebug)",
       bp([](TBreakpoint& b) {
         b.breakpointtype = TBreakpointType::btWatch;
         b.functionname.clear();
         b.hit_condition.clear();
         b.expression = "$a == \"x\"";
       }),
       "breakpoint_set -i 1 -t watch -s enabled -h 0 -- JGEgPT0gIngi"},
      {"names with a space or a quote go out quoted",
       bp([](TBreakpoint& b) {
         b.breakpointtype = TBreakpointType::btException;
         // A quote alone is enough to quote a value, and so is a space alone, as in the class
         // name. Inside the quotes both the quote and the backslash get a backslash in front, so
         // My \Error goes out with two.
         b.functionname = "f\"g";
         b.classname = "A B";
         b.exception = "My \\Error";
       }),
       R"(breakpoint_set -i 1 -t exception -s enabled -m "f\"g" -a "A B" -h 0 -o >= -x "My \\Error")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewConnection();
    sock->SetBreakpoint(c.bp);
    EXPECT_EQ(Sent(), Strings{c.line});
  }
}

// The function name and the exception are filled in as well, to show that they stay out of the
// update too. Removal needs nothing but the id.
TEST_F(CommandsTest, UpdateBreakpointSendsNeitherTypeNorFile) {
  TBreakpoint bp;
  bp.id = "148700001";
  bp.breakpointtype = TBreakpointType::btLine;
  bp.filename = "/var/www/index.php";
  bp.lineno = 7;
  bp.enabled = true;
  bp.functionname = "f";
  bp.exception = "E";
  bp.hit_value = 4;
  bp.hit_condition = "%";
  sock->UpdateBreakpoint(bp);
  sock->RemoveBreakpoint(bp);
  EXPECT_EQ(Sent(), (Strings{"breakpoint_update -i 1 -d 148700001 -s enabled -n 7 -h 4 -o %",
                             "breakpoint_remove -i 2 -d 148700001"}));
}

TEST_F(CommandsTest, ResumeSendsItsCommandAndSetsRunning) {
  const struct {
    TRun run;
    std::string line;
  } cases[] = {
      {TRun::Run, "run -i 1"},           {TRun::StepInto, "step_into -i 2"}, {TRun::StepOver, "step_over -i 3"},
      {TRun::StepOut, "step_out -i 4"}, {TRun::Stop, "stop -i 5"},
  };
  // The connection is kept across the cases, so ids run from 1 to 5 and the expected list grows
  // with each command.
  Strings want;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Put back each time; otherwise the running state left by the previous case would satisfy the
    // check below.
    sock->state = TDbgpState::dsBreak;
    sock->Resume(c.run);
    want.push_back(c.line);
    EXPECT_EQ(sock->state, TDbgpState::dsRunning);
    EXPECT_EQ(Sent(), want);
  }
}

// Detach is the one value tested here that leaves the state at break; the others set it to
// running.
TEST_F(CommandsTest, DetachSendsNothingAndKeepsTheState) {
  sock->state = TDbgpState::dsBreak;
  sock->Resume(TRun::Detach);
  EXPECT_EQ(sock->state, TDbgpState::dsBreak);
  EXPECT_TRUE(t->sent.empty());
  EXPECT_TRUE(sock->debugdata.empty());
  EXPECT_EQ(sock->TransID, 1);
}

// The state changes whether or not the command could be sent, so running does not prove that the
// engine received anything.
TEST_F(CommandsTest, ResumeSetsRunningEvenWithoutAConnection) {
  t->connected = false;
  sock->state = TDbgpState::dsBreak;
  sock->Resume(TRun::StepOver);
  EXPECT_EQ(sock->state, TDbgpState::dsRunning);
  EXPECT_TRUE(t->sent.empty());
  EXPECT_TRUE(sock->debugdata.empty());
  EXPECT_EQ(sock->TransID, 1);
}

// The é counts as its two UTF-8 bytes, making nine bytes in all and so twelve Base64 characters.
TEST_F(CommandsTest, SendEvalEncodesTheExpressionAsUtf8) {
  sock->SendEval("$s = \"\xC3\xA9\"");
  EXPECT_EQ(Sent(), Strings{"eval -i 1 -- JHMgPSAiw6ki"});
}

// Xdebug answers an unquoted expression with a space with a parse error.
TEST_F(CommandsTest, PropertyGetQuotesExpressionsWithSpacesOrQuotes) {
  // A space or a double quote triggers quoting. Single quotes or backslashes alone do not, and an
  // unquoted value keeps its backslashes undoubled.
  const struct {
    std::string expression;
    std::string argument;
  } cases[] = {
      {"$a[\"my key\"]", R"("$a[\"my key\"]")"},
      {"$a[\"k\"]", R"("$a[\"k\"]")"},
      {"$a['x y']", R"("$a['x y']")"},
      {"$a[\"a\\b c\"]", R"("$a[\"a\\b c\"]")"},
      {"$x", "$x"},
      {"$o->p[\\'1\\']", "$o->p[\\'1\\']"},
      {"$a['k']", "$a['k']"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    NewConnection();
    std::string tip;
    sock->GetPropertyText(c.expression, [&tip](const std::string& text) { tip = text; });
    Feed(Response("command=\"property_get\" transaction_id=\"1\"",
                  "<property name=\"k\" type=\"int\"><![CDATA[1]]></property>"));
    // The text names the expression as the caller gave it, neither the quoted form sent nor the
    // name "k" from the answer.
    EXPECT_EQ(tip, c.expression + " = int: 1");
    EXPECT_EQ(Sent(), Strings{"property_get -i 1 -n " + c.argument});
    EXPECT_EQ(sock->debugdata.at(0), "Send: property_get -i 1 -n " + c.argument);
  }
}

TEST_F(CommandsTest, SourceUriWithASpaceGoesOutQuoted) {
  sock->GetSource("file:///tmp/my dir/a.php");
  EXPECT_EQ(Sent(), Strings{R"(source -i 1 -f "file:///tmp/my dir/a.php")"});
}

// An engine without extended properties refuses them; that refusal is the
// one error answer the user is not told about.
TEST_F(CommandsTest, ExtendedPropertiesAreAskedForAndARefusalIsQuiet) {
  // Builds either a success or an error answer carrying the given transaction id.
  const auto answer = [](int id, bool refused) {
    return Response("command=\"feature_set\" transaction_id=\"" + std::to_string(id) + "\"" +
                        (refused ? "" : " feature=\"extended_properties\" success=\"1\""),
                    refused ? ErrorElement("3", "invalid or missing options") : "");
  };
  const struct {
    bool refused;
    int answered_id;  // the id the engine's answer carries
    size_t messages;
  } cases[] = {
      {false, 1, 0},
      {true, 1, 0},
      // Another command's error is still shown.
      {true, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.refused) + " " + std::to_string(c.answered_id));
    NewConnection();
    // Messages are counted per case, so those of the previous one must go first.
    messages.texts.clear();
    sock->EnableExtendedProperties();
    EXPECT_EQ(t->Lines(), Strings{"feature_set -i 1 -n extended_properties -v 1"});
    Feed(answer(c.answered_id, c.refused));
    EXPECT_EQ(messages.texts.size(), c.messages);
    // Only the first answer to the request is quiet.
    Feed(answer(1, true));
    // If the first answer had id 1, it used up the silence, whether it was a success or a refusal,
    // and this second refusal is shown. If it had id 2, its error was shown and the request is
    // still open, so this refusal is the quiet one and the count stays at 1.
    EXPECT_EQ(messages.texts.size(), c.messages + (c.answered_id == 1 ? 1 : 0));
  }
}

TEST_F(CommandsTest, ExtendedPropertiesWithoutAConnectionSendNothing) {
  t->connected = false;
  sock->EnableExtendedProperties();
  EXPECT_TRUE(t->sent.empty());
  EXPECT_EQ(sock->TransID, 1);
}

}  // namespace
