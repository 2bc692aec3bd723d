// Each request's answer reaches the handler sent with it, by transaction id,
// whatever order the engine answers in; answers nobody waits for any more
// are dropped, and answers sent without a handler go to the callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/ReplyScope.h"
#include "protocol_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The name goes into both name and fullname, so a test sees the same text whichever of the two is
// read. Nothing is escaped: a quote in the name or "]]>" in the value would break the XML.
std::string IntProperty(const std::string& name, const std::string& value) {
  return "<property name=\"" + name + "\" fullname=\"" + name + "\" type=\"int\"><![CDATA[" + value +
         "]]></property>";
}

// The id is what ties the answer to a request, so tests pick it to answer out of order, twice, or
// for a request never sent. With no inner XML the response has no child elements.
std::string Answer(const std::string& command, int id, const std::string& inner = {}) {
  return Response("command=\"" + command + "\" transaction_id=\"" + std::to_string(id) + "\"", inner);
}

// An eval answer as Xdebug sends it: no names at the top, an array with one
// child whose name is its key.
std::string EvalAnswer(int id, const std::string& key, const std::string& value) {
  // The outer property carries neither name nor fullname, so a name seen in a result must come
  // from the expression that was sent.
  return Answer("eval", id,
                "<property type=\"array\" children=\"1\" numchildren=\"1\"><property name=\"" + key +
                    "\" type=\"int\"><![CDATA[" + value + "]]></property></property>");
}

class ReplyHandlerTest : public ProtocolTest {
 protected:
  // With the callbacks recorded from the start, a test can tell from got and events whether an
  // answer went to its handler or to a callback.
  ReplyHandlerTest() { RecordCallbacks(); }

  // A handler that records which request it answered and the first
  // property's value.
  TReplyHandler Recorder(const std::string& label) {
    // Gives lines such as "a <- 1 10": label, transaction id, value. An answer without a property
    // leaves the value empty, and an error adds " error" at the end. The lambda writes to the
    // fixture's got through this, so it must not run after the fixture is gone.
    return [this, label](TDbgpConnection&, const TDbgpReply& reply) {
      got.push_back(label + " <- " + reply.root.attribute("transaction_id").value() + " " +
                    reply.root.child("property").child_value() + (reply.error.empty() ? "" : " error"));
    };
  }

  TPropertyDone Named(const std::string& label) {
    // Puts the whole result on one line: the items, their children one level down, then the error
    // in brackets. An array with one child gives "first: $first= $first["k"]=1", with nothing
    // after the first "=" because the array itself has no data.
    return [this, label](const std::string& error, TPropertyItems& list) {
      std::string line = label + ":";
      for (const auto& p : list) {
        line += " " + p.fullname.str() + "=" + p.data.str();
        if (p.children)
          for (const auto& c : *p.children) line += " " + c.fullname.str() + "=" + c.data.str();
      }
      if (!error.empty()) line += " [" + error + "]";
      got.push_back(line);
    };
  }

  Strings got;
};

TEST_F(ReplyHandlerTest, AnswersInAnyOrderReachTheirOwnHandlers) {
  const struct {
    std::vector<int> order;
  } cases[] = {{{1, 2, 3}}, {{3, 1, 2}}, {{2, 3, 1}}};
  for (const auto& c : cases) {
    // A new connection numbers its requests from 1 again, which the fixed ids in the cases rely
    // on. The callbacks have to be recorded again for it, and got still holds the lines of the
    // case before.
    NewConnection();
    RecordCallbacks();
    got.clear();
    for (const std::string label : {"a", "b", "c"}) sock->SendCommand("property_get", "-n $" + label, {}, Recorder(label));
    // The value is ten times the id, so an answer paired with the wrong request shows in the line
    // and not just in the order.
    for (const int id : c.order) Feed(Answer("property_get", id, IntProperty("$x", std::to_string(id * 10))));
    Strings want;
    // Labels follow the sending order, so id 3 gives 'a' + 2 = 'c' and the line "c <- 3 30". The
    // lines are expected in the order of the answers, not of the requests.
    for (const int id : c.order)
      want.push_back(std::string(1, static_cast<char>('a' + id - 1)) + " <- " + std::to_string(id) + " " +
                     std::to_string(id * 10));
    EXPECT_EQ(got, want);
    EXPECT_TRUE(events.empty());
  }
}

TEST_F(ReplyHandlerTest, AHandlerRunsOnceAndAnUnknownIdGoesToTheCallbacks) {
  sock->SendCommand("eval", {}, "$a", Recorder("a"));
  // Answered twice, then an id that was never sent, then a line typed in the
  // raw console (no id at all).
  Feed(Answer("eval", 1, IntProperty("$a", "1")));
  // The first answer used up the handler of id 1, so this second one is treated like an id that
  // was never sent.
  Feed(Answer("eval", 1, IntProperty("$a", "2")));
  Feed(Answer("eval", 7, IntProperty("$z", "3")));
  Feed(Response("command=\"eval\"", IntProperty("$r", "4")));
  EXPECT_EQ(got, Strings{"a <- 1 1"});
  EXPECT_EQ(events, (Strings{"eval -1 [$a=2]", "eval -1 [$z=3]", "eval -1 [$r=4]"}));
}

TEST_F(ReplyHandlerTest, TheEnginesErrorGoesToTheHandlerNotToTheUser) {
  sock->SendCommand("property_get", "-n $nope", {}, Recorder("nope"));
  Feed(Answer("property_get", 1, ErrorElement("300", "can not get property")));
  // The two spaces are right: an error answer has no property, so the value between the id and "
  // error" is empty.
  EXPECT_EQ(got, Strings{"nope <- 1  error"});
  EXPECT_TRUE(messages.texts.empty());
  // Without a handler the user is told.
  Feed(Answer("property_get", 2, ErrorElement("300", "can not get property")));
  EXPECT_EQ(messages.texts.size(), 1u);
}

TEST_F(ReplyHandlerTest, ADroppedScopeDropsTheAnswersNotYetCome) {
  auto scope = std::make_unique<TReplyScope>();
  // Four requests cover the life of a scope: 1 is answered while it is live, 2 is pending when
  // DropPending runs, 3 is sent and answered after that, and 4 is pending when the scope is
  // destroyed.
  sock->SendCommand("property_get", "-n $a", {}, scope->Guard(Recorder("a")));
  sock->SendCommand("property_get", "-n $b", {}, scope->Guard(Recorder("b")));
  Feed(Answer("property_get", 1, IntProperty("$a", "1")));
  scope->DropPending();
  // DropPending affects just the handlers guarded before it. The scope stays usable, so the answer
  // to $c must still arrive.
  sock->SendCommand("property_get", "-n $c", {}, scope->Guard(Recorder("c")));
  sock->SendCommand("property_get", "-n $d", {}, scope->Guard(Recorder("d")));
  Feed(Answer("property_get", 2, IntProperty("$b", "2")));
  Feed(Answer("property_get", 3, IntProperty("$c", "3")));
  // The guarded handler of $d is still held by the connection, so it must notice that its scope
  // has gone instead of using it. The answer below runs that path.
  scope.reset();
  Feed(Answer("property_get", 4, IntProperty("$d", "4")));
  EXPECT_EQ(got, (Strings{"a <- 1 1", "c <- 3 3"}));
  // A dropped answer still had its handler: it reaches no callback either.
  EXPECT_TRUE(events.empty());
}

TEST_F(ReplyHandlerTest, HandlersGoWithTheConnectionUnrun) {
  // The handler captures a copy of this pointer, so the count can return to 1 only when the
  // handler itself is destroyed. That makes a leaked handler visible even though it never ran.
  auto held = std::make_shared<int>(0);
  sock->SendCommand("stack_get", {}, {}, [this, held](TDbgpConnection&, const TDbgpReply&) { got.push_back("ran"); });
  sock.reset();
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(held.use_count(), 1) << "the handler was not released";
}

// The engine may never answer: the table keeps no more than a bounded number
// of the newest requests, and an answer to a forgotten one is taken as one
// nobody asked for.
TEST_F(ReplyHandlerTest, AnEngineThatNeverAnswersCannotGrowTheTableWithoutEnd) {
  // The number only has to exceed the table's limit. Request 1 is then forgotten and its answer
  // goes to the callback, while request 5000 is among the newest and still finds its handler.
  constexpr int kSent = 5000;
  for (int i = 1; i <= kSent; ++i) sock->SendCommand("eval", {}, "$x", Recorder("r" + std::to_string(i)));
  Feed(Answer("eval", 1, IntProperty("$x", "1")));
  Feed(Answer("eval", kSent, IntProperty("$x", "2")));
  EXPECT_EQ(got, Strings{"r5000 <- 5000 2"});
  EXPECT_EQ(events, Strings{"eval -1 [$x=1]"});
}

// Two evals in flight: each answer is named after its own expression, and so
// are its children, in either order of the answers.
TEST_F(ReplyHandlerTest, TwoEvalsInFlightKeepTheirOwnNames) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "second answered first" : "in order");
    NewConnection();
    RecordCallbacks();
    got.clear();
    sock->SendEval("$first", Named("first"));
    sock->SendEval("$second", Named("second"));
    const std::string one = EvalAnswer(1, "k", "1");
    const std::string two = EvalAnswer(2, "k", "2");
    Feed(reversed ? two : one);
    Feed(reversed ? one : two);
    // The child's name is built from the expression and the key: $first and k give $first["k"].
    // Both answers use the same key, so only the expression tells their names apart.
    const std::string first = "first: $first= $first[\"k\"]=1";
    const std::string second = "second: $second= $second[\"k\"]=2";
    EXPECT_EQ(got, reversed ? (Strings{second, first}) : (Strings{first, second}));
  }
}

TEST_F(ReplyHandlerTest, EvalsWithoutAHandlerReachTheCallbackUnderTheirOwnNames) {
  sock->SendEval("$first");
  sock->SendEval("1 + 2");
  // Answered before request 1, and without a name, so "1 + 2" has to be looked up by transaction
  // id. Taking the expression sent last or first would fail for one of the two answers.
  Feed(Answer("eval", 2, "<property type=\"int\"><![CDATA[3]]></property>"));
  Feed(EvalAnswer(1, "k", "1"));
  EXPECT_EQ(events, (Strings{"eval -1 [1 + 2=3]", "eval -1 [$first=]"}));
}

TEST_F(ReplyHandlerTest, AContextAnswerCarriesTheDepthItWasAskedFor) {
  std::vector<std::string> seen;
  sock->OnDbgpContext([&](TDbgpConnection&, int context, int depth, const TPropertyItems& list) {
    seen.push_back(std::to_string(context) + "@" + std::to_string(depth) + " " + list.at(0).data.str());
  });
  // These become ids 1, 2 and 3. An answer names its context but not the depth, so the depth has
  // to be remembered per request; a call without one is reported as -1, as is an id nobody sent.
  sock->GetContext(0, 2);
  sock->GetContext(0);
  sock->GetContext(1, 3);
  const auto context = [](int id, int c, const std::string& v) {
    return Response("command=\"context_get\" transaction_id=\"" + std::to_string(id) + "\" context=\"" +
                        std::to_string(c) + "\"",
                    IntProperty("$v", v));
  };
  Feed(context(3, 1, "c"));
  Feed(context(1, 0, "a"));
  Feed(context(2, 0, "b"));
  // Typed in the raw console: the engine's default depth.
  Feed(context(9, 0, "raw"));
  EXPECT_EQ(seen, (Strings{"1@3 c", "0@2 a", "0@-1 b", "0@-1 raw"}));
}

// A stack or context request sent with its own handler reaches only that
// handler; the callbacks get what nobody asked for.
TEST_F(ReplyHandlerTest, StackAndContextHandlersTakeTheirOwnAnswers) {
  std::vector<std::string> seen;
  sock->OnDbgpStack([&](TDbgpConnection&, const TStackList& l) { seen.push_back("callback stack " + l.at(0).where); });
  sock->OnDbgpContext([&](TDbgpConnection&, int, int, const TPropertyItems& l) {
    seen.push_back("callback context " + l.at(0).data.str());
  });
  // Ids follow the calls: 1 is the stack, 2 the context without a depth, 3 the context with depth
  // 1. Ids 8 and 9 below were never sent, so their answers go to the callbacks.
  sock->GetStack([&](TDbgpConnection&, const TStackList& l) { seen.push_back("stack " + l.at(0).where); });
  sock->GetContext(0, [&](TDbgpConnection&, int c, int d, const TPropertyItems& l) {
    seen.push_back("context " + std::to_string(c) + "@" + std::to_string(d) + " " + l.at(0).data.str());
  });
  sock->GetContext(0, 1, [&](TDbgpConnection&, int c, int d, const TPropertyItems& l) {
    seen.push_back("context " + std::to_string(c) + "@" + std::to_string(d) + " " + l.at(0).data.str());
  });
  const auto stack = [](int id, const std::string& where) {
    return Response("command=\"stack_get\" transaction_id=\"" + std::to_string(id) + "\"",
                    "<stack level=\"0\" type=\"file\" filename=\"file:///a.php\" lineno=\"3\" where=\"" + where +
                        "\"/>");
  };
  const auto context = [](int id, const std::string& v) {
    return Response("command=\"context_get\" transaction_id=\"" + std::to_string(id) + "\" context=\"0\"",
                    IntProperty("$v", v));
  };
  Feed(context(3, "b"));
  Feed(stack(1, "f"));
  Feed(context(2, "a"));
  Feed(stack(8, "raw"));
  Feed(context(9, "raw"));
  EXPECT_EQ(seen, (Strings{"context 0@1 b", "stack f", "context 0@-1 a", "callback stack raw", "callback context raw"}));
}

TEST_F(ReplyHandlerTest, PropertyRequestsHandTheirReceiverTheValueOrWhatFailed) {
  TPropertyRequest request;
  request.fullname = "$a";
  sock->GetProperty(request, Named("get"));
  request.fullname = "$nope";
  sock->GetProperty(request, Named("missing"));
  sock->GetPropertyText("$a", [this](const std::string& text) { got.push_back("tip: " + text); });
  Feed(Answer("property_get", 2, ErrorElement("300", "can not get property")));
  Feed(Answer("property_get", 3, IntProperty("$a", "5")));
  Feed(Answer("property_get", 1, IntProperty("$a", "5")));
  // The gap after "Error:" is an empty field, so the two spaces belong to the expected text. The
  // receiver gets this text twice, as the value of the $nope item and as the error argument.
  const std::string error =
      "DBGP Error: Response type: response Command: property_get Error code: 300 Error:  Error message: "
      "can not get property";
  EXPECT_EQ(got, (Strings{"missing: $nope=" + error + " [" + error + "]", "tip: $a = int: 5", "get: $a=5"}));
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(Sent(), (Strings{"property_get -i 1 -n $a", "property_get -i 2 -n $nope", "property_get -i 3 -n $a"}));
}

TEST_F(ReplyHandlerTest, SetPropertyAsksForTheNewValueOnceTheEngineSetIt) {
  TPropertyRequest where;
  where.fullname = "$n";
  where.depth = 1;
  sock->SetProperty(where, "41 + 1", Named("set"));
  sock->SetProperty(where, "1 +", Named("refused"));
  // This answer lacks success="1", so the second set is refused at once and no value is asked for.
  // The first one succeeds below and leads to property_get with id 3, whose answer finally runs
  // its handler.
  Feed(Answer("property_set", 2, "") );
  Feed(Response("command=\"property_set\" transaction_id=\"1\" success=\"1\""));
  // The -l value counts the characters of the plain expression, not of its base64 form: "41 + 1"
  // gives 6 although 8 characters follow the dashes.
  EXPECT_EQ(Sent(), (Strings{"property_set -i 1 -n $n -d 1 -l 6 -- NDEgKyAx", "property_set -i 2 -n $n -d 1 -l 3 -- MSAr",
                             "property_get -i 3 -n $n -d 1"}));
  Feed(Answer("property_get", 3, IntProperty("$n", "42")));
  const std::string refused =
      "The engine did not set $n to 1 +; the value must be an expression the engine can evaluate there";
  EXPECT_EQ(got, (Strings{"refused: $n=" + refused + " [" + refused + "]", "set: $n=42"}));
}

TEST_F(ReplyHandlerTest, ARequestThatCannotBeSentFailsAtOnce) {
  // With the transport closed no answer can come, so the handler has to be run with the error
  // before the call returns, and -1 stands in for the transaction id.
  t->connected = false;
  TPropertyRequest request;
  request.fullname = "$a";
  EXPECT_EQ(sock->GetProperty(request, Named("get")), -1);
  EXPECT_EQ(sock->SetProperty(request, "1", Named("set")), -1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find("connection with it is closed"), std::string::npos) << got[0];
  EXPECT_NE(got[1].find("connection with it is closed"), std::string::npos) << got[1];
}

}  // namespace
