// Synchronous property requests: the wait runs the event loop, whose turns
// here deliver engine packets and read them as the socket's read event would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The ordinary answer, for tests where any valid value will do: the text form turns it into "$a =
// int: 5", the list form into one item whose data is "5".
const std::string kInt5 = R"(<property name="$a" fullname="$a" type="int"><![CDATA[5]]></property>)";
// The whole text expected for an error on property_get. It is compared exactly, so the two spaces
// after "Error:" count.
const std::string kErrorText =
    "DBGP Error: Response type: response Command: property_get Error code: 300 Error:  Error message: "
    "can not get property";

// Each test queues closures in pump.steps and then calls GetPropertyAsync, whose wait runs one of
// them per turn. The steps have to be queued before the call, because it does not return until the
// wait has ended.
class SyncRequestTest : public ProtocolTest {
 protected:
  // Lets callbacks show up in events, which is how a test tells a dispatched response from one
  // captured for the waiting request.
  SyncRequestTest() { RecordCallbacks(); }

  // One turn of the event loop in which the engine's answer to the
  // transaction id tid arrives.
  void AnswerOnNextTurn(const std::string& tid, const std::string& inner) {
    // The strings are captured by value because the step runs later, inside the wait, when the
    // arguments (often temporaries) are gone.
    pump.steps.push_back([this, tid, inner] {
      // The raw string opens the attribute's quote and the piece after tid closes it, so tid 1
      // gives transaction_id="1".
      t->Deliver(Response(R"(command="property_get" transaction_id=")" + tid + "\"", inner));
      sock->ReadDBGP();
    });
  }
  // The same for whatever request is waiting at that turn.
  void AnswerWaitingOnNextTurn(const std::string& inner) {
    pump.steps.push_back([this, inner] {
      // With nothing waiting, TransID is empty and the answer would match no request, so this is
      // checked before the id is used.
      EXPECT_TRUE(sock->InUse());
      // The id is read when the step runs, not when it is queued, since the request only gets its
      // id on being sent. In a set followed by a read back, this step finds 2.
      t->Deliver(Response(R"(command="property_get" transaction_id=")" + sock->AsyncDbgpCall.TransID + "\"",
                          inner));
      sock->ReadDBGP();
    });
  }

  // A failed request leaves exactly one item, which names the expression and carries the error
  // text as its data. It has no children, so a test that ends here has nothing to free.
  void ExpectFailureList(const TPropertyItems& list, const std::string& expression, const std::string& data) {
    // ASSERT leaves only this helper, not the calling test, but it keeps list[0] from being read
    // when the list is empty.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].fullname, expression);
    EXPECT_EQ(list[0].datatype, "Error");
    EXPECT_EQ(list[0].data, data);
    EXPECT_EQ(list[0].children, nullptr);
  }
};

TEST_F(SyncRequestTest, OneArgumentFormGivesExpressionTypeAndValue) {
  AnswerOnNextTurn("1", kInt5);
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "$a = int: 5");
  EXPECT_EQ(Sent(), Strings{"property_get -i 1 -n $a"});
  // The id is cleared when the wait ends, while the expression and the captured XML can still be
  // read afterwards.
  EXPECT_EQ(sock->AsyncDbgpCall.TransID, "");
  EXPECT_EQ(sock->AsyncDbgpCall.CallData, "$a");
  EXPECT_NE(sock->AsyncDbgpCall.XMLData.find("transaction_id=\"1\""), std::string::npos);
  EXPECT_TRUE(events.empty()) << "the captured response must not be dispatched";
  EXPECT_TRUE(messages.texts.empty());
  // One step was queued and one turn was taken: the wait ends in the turn that brought the answer.
  EXPECT_EQ(pump.turns, 1);
  EXPECT_FALSE(sock->InUse());
}

// The one-line form is what the editor's tip shows: it says what it holds
// of the value, as the variable trees do.
TEST_F(SyncRequestTest, OneArgumentFormNamesTheCountAndTheCut) {
  // A size larger than the data received marks a cut, as with 3 bytes of 1200. An array shows its
  // numchildren, 42, and not the single child sent. In the sixth case 119 x are followed by a
  // two-byte character that would fill bytes 120 and 121, so the text stops at 119. The last case
  // has no size attribute, and its total of 130 comes from the data itself.
  struct {
    std::string property;
    std::string shown;
  } const cases[] = {
      {R"(<property name="$s" fullname="$s" type="string" size="3"><![CDATA[abc]]></property>)",
       "$s = string: abc"},
      {R"(<property name="$s" fullname="$s" type="string" size="1200"><![CDATA[abc]]></property>)",
       "$s = string: abc\u2026 (cut, 1200 bytes in all)"},
      {R"(<property name="$s" fullname="$s" type="array" children="1" numchildren="42" page="0" pagesize="32">)"
       R"(<property name="0" fullname="$s[0]" type="int"><![CDATA[1]]></property></property>)",
       "$s = array (42): "},
      {R"(<property name="$s" fullname="$s" type="object" classname="Cart" children="0" numchildren="0">)"
       R"(</property>)",
       "$s = Cart: "},
      // Longer than a tip shows: the start, never half a character.
      {R"(<property name="$s" fullname="$s" type="string" size="300"><![CDATA[)" + std::string(300, 'x') +
           "]]></property>",
       "$s = string: " + std::string(120, 'x') + "\u2026 (cut, 300 bytes in all)"},
      {R"(<property name="$s" fullname="$s" type="string" size="1200"><![CDATA[)" + std::string(119, 'x') +
           "\u00e9\u00e9]]></property>",
       "$s = string: " + std::string(119, 'x') + "\u2026 (cut, 1200 bytes in all)"},
      {R"(<property name="$s" fullname="$s" type="int"><![CDATA[)" + std::string(130, '9') + "]]></property>",
       "$s = int: " + std::string(120, '9') + "\u2026 (cut, 130 bytes in all)"},
  };
  // The cases share one connection, so their ids run on from 1 to 7; an answer with any other id
  // would not end the wait.
  int tid = 0;
  for (const auto& c : cases) {
    AnswerOnNextTurn(std::to_string(++tid), c.property);
    EXPECT_EQ(sock->GetPropertyAsync("$s"), c.shown);
  }
}

// The answer is parsed where it arrived, which rewrites those bytes (the
// entities, the ends of names); the text kept for the caller must still be
// the engine's.
TEST_F(SyncRequestTest, CapturedTextIsTheEnginesAndItsTreeIsDecoded) {
  const std::string inner = R"(<property name="a&quot;b" fullname="$x[&quot;a\&quot;b&quot;]" type="string">)"
                            R"(<![CDATA[v&amp;]]></property>)";
  // Built here and not by AnswerOnNextTurn, because the same bytes are needed again for the
  // comparisons below.
  const std::string packet = Response(R"(command="property_get" transaction_id="1")", inner);
  pump.steps.push_back([this, packet] {
    t->Deliver(packet);
    sock->ReadDBGP();
  });
  TPropertyTree tree;
  EXPECT_EQ(sock->GetPropertyAsync("$x", tree.list), "");
  // Compared whole, so that even one byte changed by decoding in place, such as a shortened
  // entity, would show.
  EXPECT_EQ(sock->AsyncDbgpCall.XMLData, XmlOfPacket(packet));
  ASSERT_EQ(tree.list.size(), 1u);
  EXPECT_EQ(tree.list[0].name, "a\"b");
  // Only the entities are decoded. The backslash belongs to the quoting of the key within the
  // expression and has to survive.
  EXPECT_EQ(tree.list[0].fullname, "$x[\"a\\\"b\"]");
  // Entities mean nothing inside CDATA, so this text stays as it was sent, unlike the attributes
  // above.
  EXPECT_EQ(tree.list[0].data, "v&amp;");
  // The log must hold the received text too, not the rewritten bytes, and hold it once.
  EXPECT_EQ(Log("Recv: "), Strings{"Recv: " + XmlOfPacket(packet)});
}

TEST_F(SyncRequestTest, ListFormHandsTheParsedTreeToTheCaller) {
  AnswerOnNextTurn("1", R"(<property name="$o" fullname="$o" type="object" classname="P" children="1">)"
                        R"(<property name="name" type="string" encoding="base64"><![CDATA[aMOpbGxv]]></property>)"
                        R"(</property>)");
  TPropertyItems list;
  EXPECT_EQ(sock->GetPropertyAsync("$o", list), "");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].classname, "P");
  ASSERT_NE(list[0].children, nullptr);
  ASSERT_EQ(list[0].children->size(), 1u);
  // The child came without a fullname; it is put together from the parent's: $o and name give
  // $o->name.
  EXPECT_EQ((*list[0].children)[0].fullname, "$o->name");
  EXPECT_EQ((*list[0].children)[0].data, "h\xC3\xA9llo");
  // The child lists belong to the caller once the call has returned, so the test has to free them.
  FreePropertyChildren(list);
}

// A response without a property counts as success. The text form then gives an empty string,
// without even the "$a = " in front.
TEST_F(SyncRequestTest, EmptyAnswerGivesAnEmptyListAndText) {
  AnswerOnNextTurn("1", "");
  TPropertyItems list;
  EXPECT_EQ(sock->GetPropertyAsync("$a", list), "");
  EXPECT_TRUE(list.empty());
  AnswerOnNextTurn("2", "");
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "");
}

TEST_F(SyncRequestTest, EngineErrorIsReturnedWithoutAMessageBox) {
  AnswerOnNextTurn("1", ErrorElement("300", "can not get property"));
  TPropertyItems list;
  EXPECT_EQ(sock->GetPropertyAsync("$nope", list), kErrorText);
  ExpectFailureList(list, "$nope", kErrorText);

  AnswerOnNextTurn("2", ErrorElement("300", "can not get property"));
  // The text form has no separate way to report a failure, so the error stands where the value
  // would.
  EXPECT_EQ(sock->GetPropertyAsync("$nope"), "$nope = " + kErrorText);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(SyncRequestTest, SecondRequestWhileTheFirstWaitsIsRefusedAtOnce) {
  std::string second;
  TPropertyItems secondList;
  // Capturing by reference is fine here: the step runs inside the GetPropertyAsync call below,
  // while these locals still live.
  pump.steps.push_back([&] {
    const int turns = pump.turns;
    second = sock->GetPropertyAsync("$b", secondList);
    EXPECT_EQ(pump.turns, turns) << "the refused request must not wait";
  });
  // The answer to the refused request arrives first and must not end the wait.
  AnswerOnNextTurn("2", R"(<property name="$b" fullname="$b" type="int"><![CDATA[7]]></property>)");
  // This is the third turn, and the first to carry the awaited id 1.
  AnswerOnNextTurn("1", kInt5);
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "$a = int: 5");
  EXPECT_EQ(second, "Error...");
  // The return value is only the short "Error..."; the item's data says a little more.
  ExpectFailureList(secondList, "$b", "Error in request.");
  // The refused request was still sent and used up id 2. That is why an answer to it can arrive at
  // all and has to be dropped.
  EXPECT_EQ(Sent(), (Strings{"property_get -i 1 -n $a", "property_get -i 2 -n $b"}));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(sock->AsyncDbgpCall.TransID, "");
}

TEST_F(SyncRequestTest, ConnectionClosedDuringTheWait) {
  pump.steps.push_back([&] {
    // A nonempty id marks a waiting request; it must be gone again however the wait ends.
    EXPECT_EQ(sock->AsyncDbgpCall.TransID, "1");
    // No answer can come after this, so the wait has to notice the closed connection or it would
    // run the loop for ever.
    t->Close();
  });
  TPropertyItems list;
  EXPECT_EQ(sock->GetPropertyAsync("$a", list), "Error...");
  ExpectFailureList(list, "$a", "Error in request.");
  EXPECT_EQ(sock->AsyncDbgpCall.TransID, "");
  EXPECT_FALSE(sock->InUse());

  // A later request on the closed connection fails at once.
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "$a = Error...");
  // Still the one turn of the first request, so the second never began to wait.
  EXPECT_EQ(pump.turns, 1);
}

// The user stops waiting (mouse moved away, Stop, a window closed): the wait
// ends at the next turn with the failure result, the connection stays open,
// and the late answer is dropped without a callback or message.
TEST_F(SyncRequestTest, CancelledWaitEndsWithTheFailureResultAndDropsTheLateAnswer) {
  pump.steps.push_back([&] {
    EXPECT_TRUE(sock->PropertyRequestWaiting());
    sock->CancelPropertyRequest();
  });
  TPropertyItems list;
  EXPECT_EQ(sock->GetPropertyAsync("$a", list), "Error...");
  ExpectFailureList(list, "$a", "Error in request.");
  EXPECT_FALSE(sock->PropertyRequestWaiting());
  EXPECT_FALSE(sock->InUse());
  EXPECT_TRUE(t->connected);
  EXPECT_EQ(pump.turns, 1);

  // The engine knows nothing of the cancelling and answers id 1 all the same. No request holds
  // that id any more, and a dispatch would show up in events.
  Feed(Response(R"(command="property_get" transaction_id="1")", kInt5));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(messages.texts.empty());

  // The next request waits again, and gets its own answer.
  AnswerOnNextTurn("2", kInt5);
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "$a = int: 5");
}

// A cancel with nothing waiting must not leave a mark behind that would end the next wait with
// "Error...".
TEST_F(SyncRequestTest, CancelWithoutAWaitChangesNothing) {
  sock->CancelPropertyRequest();
  AnswerOnNextTurn("1", kInt5);
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "$a = int: 5");
  EXPECT_EQ(pump.turns, 1);
}

TEST_F(SyncRequestTest, OtherPacketsDuringTheWaitAreDispatchedAndTheWaitGoesOn) {
  // This takes id 1, so the property request below waits for id 2.
  sock->SendEval("$x");
  pump.steps.push_back([&] {
    // Three packets arrive at once and a single read has to get through them all. None of them
    // carries id 2, so each goes its usual way: to a callback or, for the error, to a message.
    t->Deliver(Response(R"(command="eval" transaction_id="1")",
                        R"(<property type="int"><![CDATA[9]]></property>)") +
               Response(R"(command="run" transaction_id="0" status="break")") +
               Response(R"(command="breakpoint_remove" transaction_id="0")", ErrorElement("1", "late")));
    sock->ReadDBGP();
  });
  pump.steps.push_back([] {});  // a turn without socket events
  AnswerOnNextTurn("2", kInt5);
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "$a = int: 5");
  EXPECT_EQ(events, (Strings{"eval -1 [$x=9]", "break paused in dsBreak"}));
  // The break that came in during the wait still holds after it; the request must not put an
  // earlier state back.
  EXPECT_EQ(sock->state, TDbgpState::dsBreak);
  EXPECT_EQ(messages.texts.size(), 1u) << "an error of another response is still shown";
  // One turn for the three packets, one empty turn and one for the answer.
  EXPECT_EQ(pump.turns, 3);
}

TEST_F(SyncRequestTest, ResponseWithTheAwaitedIdIsCapturedWhateverItsCommand) {
  // The reader pairs by transaction id only.
  pump.steps.push_back([&] {
    t->Deliver(Response(R"(command="context_get" transaction_id="1")", kInt5));
    sock->ReadDBGP();
  });
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "$a = int: 5");
  EXPECT_TRUE(events.empty());
}

TEST_F(SyncRequestTest, ResponseWithoutTransactionIdDoesNotEndTheWait) {
  pump.steps.push_back([&] {
    t->Deliver(Response(R"(command="property_get")", kInt5));
    sock->ReadDBGP();
  });
  // The value is 6 and not 5, which tells the two responses apart: a 5 in the result would mean
  // that the one without an id had ended the wait.
  AnswerOnNextTurn("1", R"(<property name="$a" fullname="$a" type="int"><![CDATA[6]]></property>)");
  EXPECT_EQ(sock->GetPropertyAsync("$a"), "$a = int: 6");
}

TEST_F(SyncRequestTest, NotConnectedFailsAtOnceAndKeepsTheOtherFieldsOfTheFirstItem) {
  t->connected = false;
  TPropertyItem first;
  first.name = "$a";
  first.size = "3";
  first.datatype = "string";
  // Two items, to show that a failure also cuts a longer list down to one.
  TPropertyItems list = {first, first};
  EXPECT_EQ(sock->GetPropertyAsync("$a", list), "Error...");
  ExpectFailureList(list, "$a", "Error in request.");
  // Name and size survive from the old item, while fullname, datatype and data are overwritten.
  EXPECT_EQ(list[0].name, "$a");
  EXPECT_EQ(list[0].size, "3");
  EXPECT_EQ(sock->GetPropertyAsync("$b"), "$b = Error...");
  EXPECT_EQ(pump.turns, 0);
  // Unlike a request refused because another one waits, this one sends nothing.
  EXPECT_TRUE(t->sent.empty());
  EXPECT_EQ(sock->AsyncDbgpCall.TransID, "");
}

// A request made from a callback inside the reader (a watch refresh on break)
// is answered by a read nested in the wait.
TEST_F(SyncRequestTest, RequestFromInsideACallbackIsAnsweredByANestedRead) {
  std::string watched;
  // This replaces the recording callback for breaks, which is why events holds no entry for the
  // break below.
  sock->OnDbgpBreak([&](TDbgpWinSocket&, bool) { watched = sock->GetPropertyAsync("$a"); });
  AnswerWaitingOnNextTurn(kInt5);
  // The second packet is still unhandled when the break callback starts its request, so the nested
  // read meets it before the answer.
  t->Deliver(Response(R"(command="step_over" transaction_id="7" status="break")") +
             Response(R"(command="breakpoint_list" transaction_id="8")"));
  sock->ReadDBGP();
  EXPECT_EQ(watched, "$a = int: 5");
  EXPECT_EQ(events, Strings{"breakpoints 0"});
  // Three packets, three log lines: neither the nested read nor the outer one that resumes after
  // it handles a packet twice.
  EXPECT_EQ(Log("Recv: ").size(), 3u);
  EXPECT_FALSE(sock->InUse());
}

}  // namespace

namespace {

TEST_F(SyncRequestTest, RequestAsksForThePageTheDepthTheContextAndTheWholeValue) {
  // The fields are expression, page, depth, context and whole value. A depth or context of -1 is
  // left out while 0 is sent; a page of 0 is left out; true for the whole value adds "-m 0". A
  // name with spaces or quotes goes out quoted, with its own quotes escaped.
  const struct {
    TPropertyRequest request;
    std::string line;
  } cases[] = {
      {{"$a", 0, -1, -1, false}, "property_get -i 1 -n $a"},
      {{"$a", 2, 0, 0, false}, "property_get -i 1 -n $a -d 0 -c 0 -p 2"},
      {{"$g", 1, 3, 1, false}, "property_get -i 1 -n $g -d 3 -c 1 -p 1"},
      {{"$s", 0, 1, 0, true}, "property_get -i 1 -n $s -d 1 -c 0 -m 0"},
      {{"$a[\"my key\"]", 1, -1, -1, false}, R"(property_get -i 1 -n "$a[\"my key\"]" -p 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new connection starts its ids at 1 again, so each case can expect "-i 1" and finds only
    // its own line in Sent().
    NewConnection();
    AnswerOnNextTurn("1", kInt5);
    TPropertyItems list;
    EXPECT_EQ(sock->GetPropertyAsync(c.request, list), "");
    EXPECT_EQ(Sent(), Strings{c.line});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].data, "5");
    FreePropertyChildren(list);
  }
}

// A successful set makes two requests in a row: property_set, then a property_get of the same
// expression that fills the list. A test queues two answers for a success and one for a failure.
class SetPropertyTest : public SyncRequestTest {
 protected:
  // The engine's answer to the property_set that waits at that turn.
  void SetAnswerOnNextTurn(const std::string& attrs, const std::string& inner = {}) {
    pump.steps.push_back([this, attrs, inner] {
      t->Deliver(Response(R"(command="property_set" transaction_id=")" + sock->AsyncDbgpCall.TransID + "\" " +
                              attrs,
                          inner));
      sock->ReadDBGP();
    });
  }
  // Depth 1 and context 0 reappear as "-d 1 -c 0" in both commands, and the page of 0 is left out.
  // The quotes in the key make the name go out quoted.
  TPropertyRequest where{"$a[\"k\"]", 0, 1, 0, false};
  TPropertyItems list;
  // Frees the children of a value read back even if an assertion ended the test early.
  ~SetPropertyTest() override { FreePropertyChildren(list); }
};

TEST_F(SetPropertyTest, ValueGoesOutEncodedAndTheAnswerIsReadBack) {
  SetAnswerOnNextTurn(R"(success="1")");
  AnswerWaitingOnNextTurn(R"(<property name="$a[&quot;k&quot;]" fullname="$a[&quot;k&quot;]" type="string" )"
                          R"(encoding="base64"><![CDATA[aMOpbGxv]]></property>)");
  EXPECT_EQ(sock->SetPropertyAsync(where, "\"héllo\"", list), "");
  // The quotes are part of the value, which is an expression. Two quotes, four plain letters and a
  // two-byte é make the 8 of "-l 8", so the length counts bytes before the encoding. The base64
  // text goes without its closing "=".
  EXPECT_EQ(Sent(), (Strings{R"(property_set -i 1 -n "$a[\"k\"]" -d 1 -c 0 -l 8 -- ImjDqWxsbyI)",
                             R"(property_get -i 2 -n "$a[\"k\"]" -d 1 -c 0)"}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].datatype, "string");
  // The list holds what the engine gave on reading back, not the text that was typed.
  EXPECT_EQ(list[0].data, "h\xC3\xA9llo");
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(SetPropertyTest, RefusalOrErrorIsReportedAndNothingIsReadBack) {
  // A set can fail in two ways: an ordinary answer with success="0", for which the message is made
  // from the expression and the value, or an error element, whose text is passed on.
  const struct {
    std::string attrs;
    std::string inner;
    std::string value;
    std::string result;
  } cases[] = {
      {R"(success="0")", "", "1 +", "The engine did not set $a[\"k\"] to 1 +; the value must be an expression the "
                                    "engine can evaluate there"},
      {R"(status="break")", ErrorElement("300", "can not get property"), "1",
       "DBGP Error: Response type: response Command: property_set Error code: 300 Error:  Error message: can not "
       "get property"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    NewConnection();
    // Needed again, because the callbacks recorded by the constructor belonged to the earlier
    // connection.
    RecordCallbacks();
    events.clear();
    // Set by hand so that the last check means something: a failed set must not change the state,
    // even if its answer carries a status.
    sock->state = TDbgpState::dsBreak;
    SetAnswerOnNextTurn(c.attrs, c.inner);
    EXPECT_EQ(sock->SetPropertyAsync(where, c.value, list), c.result);
    ExpectFailureList(list, where.fullname, c.result);
    EXPECT_EQ(Sent().size(), 1u) << "nothing is read back after a failed set";
    EXPECT_TRUE(messages.texts.empty()) << "the caller shows the error";
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sock->state, TDbgpState::dsBreak);
  }
}

TEST_F(SetPropertyTest, EmptyValueIsNotSent) {
  EXPECT_EQ(sock->SetPropertyAsync(where, "", list),
            "No value given for $a[\"k\"]: type an expression such as 42 or \"text\"");
  EXPECT_TRUE(Sent().empty());
  // The refusal comes before any wait. No step is queued, so a wait here would have nothing to end
  // it.
  EXPECT_EQ(pump.turns, 0);
}

TEST_F(SyncRequestTest, OutputStreamsAreCopied) {
  sock->CopyOutputStreams();
  EXPECT_EQ(Sent(), (Strings{"stdout -i 1 -c 1", "stderr -i 2 -c 1"}));
  // The engine's refusal of stderr is no error and changes nothing.
  Feed(Response(R"(command="stdout" transaction_id="1" success="1")") +
       Response(R"(command="stderr" transaction_id="2" success="0")"));
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(events.empty());
}

// What would be refused while a request waits is put off until that wait
// ends, however it ends, and is not run by a request that was refused; with
// nothing waiting it runs at once.
class AfterWaitTest : public SyncRequestTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AfterWaitTest, JobRunsOnceWhenTheWaitEnds) {
  const std::string end = GetParam();
  Strings order;
  // First turn: put the job off, then provoke a refusal, whose own end must not be taken for the
  // end of the wait.
  pump.steps.push_back([&] {
    sock->WhenNoRequestWaits([&] { order.push_back("job"); });
    TPropertyItems refused;
    sock->GetPropertyAsync("$b", refused);
    EXPECT_TRUE(order.empty()) << "run by the refused request";
  });
  pump.steps.push_back([&] {
    EXPECT_TRUE(order.empty()) << "run while the request still waits";
    if (end == "answer") {
      t->Deliver(Response(R"(command="property_get" transaction_id="1")", kInt5));
      sock->ReadDBGP();
    } else if (end == "cancel") {
      sock->CancelPropertyRequest();
    } else {
      // Only the flag changes here; the wait has to look at it after the turn.
      t->connected = false;
    }
  });
  TPropertyItems list;
  sock->GetPropertyAsync("$a", list);
  order.push_back("returned");
  // The job runs before the request returns to its caller, so it cannot rely on the caller having
  // dealt with the result.
  EXPECT_EQ(order, (Strings{"job", "returned"}));
  sock->WhenNoRequestWaits([&] { order.push_back("at once"); });
  EXPECT_EQ(order, (Strings{"job", "returned", "at once"}));
}

INSTANTIATE_TEST_SUITE_P(Ends, AfterWaitTest, ::testing::Values("answer", "cancel", "close"));

}  // namespace
