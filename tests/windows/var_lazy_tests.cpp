// Children the engine did not send, loaded when the user opens a node: only
// in the break state, through a property request whose answer comes later,
// when a refresh, a second expansion or the window's end may have come in
// between.
#include <gtest/gtest.h>

#include "var_fixture.h"

namespace {

using vartest::Lazy;
using vartest::ParentXml;
using vartest::Prop;
using vartest::PropXml;

// The answer for $o puts y before x, so children in the engine's order can be told from children
// sorted by name.
const std::string kO = ParentXml("$o", "$o", "object", 2,
                                 PropXml("y", "$o->y", "int", "2") + PropXml("x", "$o->x", "int", "1"));

class VarLazyTest : public vartest::VarWindowTest<TDebugVarForm> {
 protected:
  // Two nodes that are said to have children but come without them, an object of class P and an
  // array.
  TPropertyItems Objects() { return {Lazy(Prop("o", "$o", "object", "", "P")), Lazy(Prop("p", "$p", "array"))}; }
};

TEST_F(VarLazyTest, OpeningANodeInTheBreakStateAsksTheEngineAndAddsTheChildrenInTheEnginesOrder) {
  Show(Objects());
  const QModelIndex o = Find({"$o"});
  // The node claims children while it has no rows yet. That claim gives it an expand mark to
  // click, and opening it is what sends the request.
  EXPECT_TRUE(model()->hasChildren(o));
  EXPECT_EQ(model()->rowCount(o), 0);
  ClickExpandMark(o);
  EXPECT_EQ(Sent(), std::vector<std::string>{"property_get -n $o"});
  // While the request is out, the value cell shows the waiting text in place of the class P, which
  // has to come back with the answer.
  EXPECT_EQ(Find({"$o"}).siblingAtColumn(1).data().toString(), "Getting...") << "shows that it waits";
  AnswerWaiting(kO);
  Settle();
  EXPECT_EQ(Find({"$o"}).siblingAtColumn(1).data().toString(), "P");
  EXPECT_EQ(Column(Find({"$o"}), 0), (QStringList{"y", "x"}));
  EXPECT_EQ(Column(Find({"$o"}), 1), (QStringList{"2", "1"}));
  EXPECT_TRUE(view()->isExpanded(Find({"$o"})));
  EXPECT_TRUE(Red(Find({"$o", "x"}))) << "new since the last refresh";
  // Closes and reopens the node. Its children are there by now, so the count of sent commands
  // stays at one.
  ClickExpandMark(Find({"$o"}));
  ClickExpandMark(Find({"$o"}));
  EXPECT_EQ(Sent().size(), 1u) << "loaded once";
}

TEST_F(VarLazyTest, OutsideTheBreakStateOrWithoutAConnectionNothingIsAskedOrAdded) {
  struct Case {
    const char* what;
    TDbgpState state;
    bool connection;
  };
  // The first four cases have a connection in a state other than break; the last is in the break
  // state but has no connection. Both conditions are needed before anything is asked.
  const Case cases[] = {
      {"running", TDbgpState::dsRunning, true},   {"starting", TDbgpState::dsStarting, true},
      {"stopping", TDbgpState::dsStopping, true}, {"stopped", TDbgpState::dsStopped, true},
      {"no connection", TDbgpState::dsBreak, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sock->state = c.state;
    owner.active = c.connection ? sock.get() : nullptr;
    // A fresh list per case gives $o its expand mark back, which the failed opening of the case
    // before had taken away.
    Show(Objects());
    ClickExpandMark(Find({"$o"}));
    EXPECT_TRUE(t->sent.empty());
    EXPECT_EQ(model()->rowCount(Find({"$o"})), 0);
    EXPECT_FALSE(model()->hasChildren(Find({"$o"}))) << "no expand mark left to open again";
    EXPECT_FALSE(model()->canFetchMore(Find({"$o"})));
  }
}

TEST_F(VarLazyTest, AnErrorAnswerOrAnAnswerWithoutChildrenGivesNoChildren) {
  const std::string answers[] = {
      R"(<error code="300"><message><![CDATA[can not get property]]></message></error>)",
      PropXml("$o", "$o", "object", ""),
      ParentXml("$o", "$o", "object", 0, ""),
      "",
  };
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    Show(Objects());
    // The answer is lined up before the click that asks for it, so the row checks can follow the
    // click directly.
    AnswerWaiting(answer);
    ClickExpandMark(Find({"$o"}));
    EXPECT_EQ(model()->rowCount(Find({"$o"})), 0);
    EXPECT_FALSE(model()->hasChildren(Find({"$o"})));
  }
  // One request for each of the four answers: a node that turned out empty is not asked for again
  // until a refresh brings it anew.
  EXPECT_EQ(Sent().size(), 4u);
}

TEST_F(VarLazyTest, TwoExpansionsInFlightEachGetTheirOwnAnswerInEitherOrder) {
  const std::string kP = ParentXml("$p", "$p", "array", 1, PropXml("0", "$p[0]", "int", "9"));
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "$p answered first" : "in order");
    // A window of its own: the last one would open both nodes again.
    delete form;
    form = new TDebugVarForm(&mainWindow, owner);
    form->show();
    Show(Objects());
    ClickExpandMark(Find({"$o"}));
    // LastId gives the id of the latest request, so it has to be read before the second click
    // sends another.
    const std::string o_id = LastId();
    ClickExpandMark(Find({"$p"}));
    const std::string p_id = LastId();
    // Answers are told apart by id and not by arrival. When $p is answered first, its 9 must still
    // land under $p and not under $o, which asked first.
    if (reversed) AnswerId(p_id, kP);
    AnswerId(o_id, kO);
    if (!reversed) AnswerId(p_id, kP);
    Settle();
    EXPECT_EQ(Column(Find({"$o"}), 0), (QStringList{"y", "x"}));
    EXPECT_EQ(Column(Find({"$p"}), 1), QStringList{"9"});
  }
}

TEST_F(VarLazyTest, ARefreshBeforeTheAnswerDropsItAndTheNewNodeAsksAgain) {
  Show(Objects());
  ClickExpandMark(Find({"$o"}));
  const std::string stale = LastId();
  // The engine's new context replaces the tree before the answer comes; $o
  // is open, so the new $o loads its own children.
  Show({Lazy(Prop("o", "$o", "object", "", "P")), Prop("n", "$n", "int", "7")});
  Settle();
  // The late answer carries the id of the old node's request. Its child must not appear under the
  // new $o, although the name is the same; the second request gets the answer that counts.
  AnswerId(stale, ParentXml("$o", "$o", "object", 1, PropXml("stale", "$o->stale", "int", "0")));
  AnswerWaiting(ParentXml("$o", "$o", "object", 1, PropXml("fresh", "$o->fresh", "int", "1")));
  Settle();
  EXPECT_EQ(Column({}, 0), (QStringList{"$o", "$n"}));
  EXPECT_EQ(Column(Find({"$o"}), 0), QStringList{"fresh"});
  EXPECT_TRUE(view()->isExpanded(Find({"$o"})));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_get -n $o", "property_get -n $o"}));
}

TEST_F(VarLazyTest, AClearBeforeTheAnswerDropsIt) {
  Show(Objects());
  ClickExpandMark(Find({"$o"}));
  form->ClearVars();
  // The request outlives the nodes it was made for, and its answer must not bring any of them
  // back.
  AnswerId(LastId(), kO);
  Settle();
  EXPECT_EQ(model()->rowCount(), 0);
}

TEST_F(VarLazyTest, TheWindowMayGoAwayBeforeTheAnswer) {
  Show(Objects());
  view()->expand(Find({"$o"}));
  Settle();
  ASSERT_EQ(Sent(), std::vector<std::string>{"property_get -n $o"});
  delete form;
  // Keeps the fixture from holding a pointer to the deleted window. The point of the test is that
  // the answer can then arrive without reaching for that window.
  form = nullptr;
  AnswerId(LastId(), kO);
  EXPECT_EQ(form, nullptr);
}

TEST_F(VarLazyTest, LoadedChildrenAreAskedForAgainAfterARefreshAndComparedWithTheirOldValues) {
  Show(Objects());
  AnswerWaiting(kO);
  ClickExpandMark(Find({"$o"}));
  ASSERT_EQ(model()->rowCount(Find({"$o"})), 2);

  // Lined up before the refresh, because $o is open and the refresh itself asks for its children
  // again. The order is swapped as well: x stays 1 and y goes from 2 to 20, so just y may turn
  // red, and comparing by position would have marked both.
  AnswerWaiting(ParentXml("$o", "$o", "object", 2,
                          PropXml("x", "$o->x", "int", "1") + PropXml("y", "$o->y", "int", "20")));
  Show(Objects());
  Settle();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_get -n $o", "property_get -n $o"}));
  EXPECT_TRUE(view()->isExpanded(Find({"$o"})));
  EXPECT_EQ(Column(Find({"$o"}), 1), (QStringList{"1", "20"}));
  EXPECT_FALSE(Red(Find({"$o", "x"})));
  EXPECT_TRUE(Red(Find({"$o", "y"})));
}

TEST_F(VarLazyTest, LoadedChildrenThatWereOpenOpenAgain) {
  // The inner array brings its own child along in the same answer. After the refresh it exists
  // only once that answer is in, so its open state has to be kept until then.
  const std::string answer = ParentXml(
      "$o", "$o", "object", 1, ParentXml("in", "$o->in", "array", 1, PropXml("0", "$o->in[0]", "int", "5")));
  Show(Objects());
  AnswerWaiting(answer);
  ClickExpandMark(Find({"$o"}));
  ClickExpandMark(Find({"$o", "in"}));
  ASSERT_TRUE(view()->isExpanded(Find({"$o", "in"})));

  AnswerWaiting(answer);
  Show(Objects());
  Settle();
  EXPECT_TRUE(view()->isExpanded(Find({"$o", "in"})));
  EXPECT_EQ(Column(Find({"$o", "in"}), 1), QStringList{"5"});
}

}  // namespace
