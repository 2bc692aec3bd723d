// A list longer than the engine's page, with the user's max_children above
// that page: the tree asks for the next page when its "… N more" row comes
// into view, stops at max_children, goes on when the user opens that row,
// and never mixes the values of two breaks.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "var_fixture.h"

namespace {

using vartest::Prop;
using vartest::PropXml;

QString More(int n) { return QString::fromUtf8("\u2026 ") + QString::number(n) + QStringLiteral(" more"); }

class VarPagesInViewTest : public vartest::VarWindowTest<TDebugVarForm> {
 protected:
  // $big: total elements in pages of size, element i valued value + i.
  int total = 350;
  int size = 100;
  std::string Value(const std::string& value, int i) const { return value + std::to_string(i); }
  std::string PageXml(int page, const std::string& value = "v") const {
    std::string xml;
    for (int i = page * size; i < std::min(total, (page + 1) * size); ++i)
      xml += PropXml(std::to_string(i), "$big[" + std::to_string(i) + "]", "string", Value(value, i));
    return R"(<property name="$big" fullname="$big" type="array" children="1" numchildren=")" +
           std::to_string(total) + R"(" page=")" + std::to_string(page) + R"(" pagesize=")" + std::to_string(size) +
           "\">" + xml + "</property>";
  }
  // $big as a context lists it: with its first page, or without children.
  TPropertyItems Context(const std::string& value = "v", bool withFirstPage = true) {
    TPropertyItems children;
    if (withFirstPage)
      for (int i = 0; i < std::min(total, size); ++i)
        children.push_back(Prop(std::to_string(i), "$big[" + std::to_string(i) + "]", "string", Value(value, i)));
    TPropertyItem big = withFirstPage ? vartest::Parent(Prop("$big", "$big", "array"), std::move(children))
                                      : vartest::Lazy(Prop("$big", "$big", "array"), total);
    big.numchildren = std::to_string(total);
    big.pagesize = std::to_string(size);
    return {big};
  }
  QModelIndex Big() { return Find({"$big"}); }
  QStringList Names() { return Column(Big(), 0); }
  // The view shows its last rows, and draws them.
  void ScrollToEnd() {
    view()->scrollToBottom();
    view()->viewport()->repaint();
    Settle();
  }
  bool InView(const QModelIndex& row) { return view()->viewport()->rect().intersects(view()->visualRect(row)); }
  // The engine reports a new break, as after a step.
  void NextBreak() {
    t->Deliver(Packet(Xml(
        R"(<response command="step_over" transaction_id="900" status="break" reason="ok"/>)")));
    sock->ReadDBGP();
  }
};

TEST_F(VarPagesInViewTest, PagesComeAsTheLastRowComesIntoViewUpToMaxChildrenThenOnOpening) {
  owner.children_shown = 250;
  Show(Context());
  view()->expand(Big());
  Settle();
  ASSERT_EQ(model()->rowCount(Big()), 101);
  EXPECT_TRUE(Sent().empty()) << "the row of what is missing is out of sight";

  AnswerWaiting(PageXml(1));
  ScrollToEnd();
  ASSERT_EQ(model()->rowCount(Big()), 201);
  AnswerWaiting(PageXml(2));
  ScrollToEnd();
  ASSERT_EQ(model()->rowCount(Big()), 301);
  EXPECT_EQ(Names().last(), More(50));
  EXPECT_EQ(Column(Big(), 1)[299], "v299");

  // max_children reached: in sight, the row waits to be opened.
  ScrollToEnd();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_get -n $big -p 1", "property_get -n $big -p 2"}));
  ASSERT_TRUE(InView(Find({"$big", More(50)})));
  AnswerWaiting(PageXml(3));
  DoubleClick(Find({"$big", More(50)}));
  Settle();
  ASSERT_EQ(model()->rowCount(Big()), 350) << "the last page leaves no row of what is missing";
  EXPECT_EQ(Names().last(), "349");
  EXPECT_EQ(Sent().back(), "property_get -n $big -p 3");
}

// Opened, a list whose children were not sent gets the pages that fill the
// view, and no more.
TEST_F(VarPagesInViewTest, OpeningANodeFetchesThePagesThatFillTheView) {
  owner.children_shown = 1000;
  total = 100;
  size = 5;
  Show(Context("v", false));
  for (int page = 0; page < 20; ++page) AnswerWaiting(PageXml(page));
  ClickExpandMark(Big());
  const int loaded = model()->rowCount(Big()) - 1;
  ASSERT_GE(loaded, 10);
  EXPECT_LT(loaded, 50) << "pages out of sight were asked for";
  EXPECT_EQ(Sent().size(), static_cast<size_t>(loaded / 5));
  EXPECT_EQ(Names().last(), More(100 - loaded));
  EXPECT_FALSE(InView(Find({"$big", More(100 - loaded)})));
}

TEST_F(VarPagesInViewTest, WithMaxChildrenOfOnePageTheRowWaitsToBeOpened) {
  owner.children_shown = 100;
  Show(Context());
  view()->expand(Big());
  ScrollToEnd();
  ASSERT_TRUE(InView(Find({"$big", More(250)})));
  EXPECT_TRUE(Sent().empty());
}

// A page asked for at one break and answered after the next break's values
// are shown is dropped: the rows show the values of the new break only.
TEST_F(VarPagesInViewTest, APageOfTheBreakBeforeIsDroppedAfterAStep) {
  owner.children_shown = 1000;
  Show(Context("old"));
  view()->expand(Big());
  ScrollToEnd();
  ASSERT_EQ(Sent(), (std::vector<std::string>{"property_get -n $big -p 1"}));
  const std::string before = LastId();
  AnswerLater(before);

  NextBreak();
  Show(Context("new"));
  AnswerId(before, PageXml(1, "old"));
  Settle();
  EXPECT_EQ(Column(Big(), 1).filter("old").size(), 0) << "values of the break before";

  AnswerWaiting(PageXml(1, "new"));
  ScrollToEnd();
  ASSERT_GE(model()->rowCount(Big()), 201);
  EXPECT_EQ(Column(Big(), 1)[150], "new150");
  EXPECT_EQ(Column(Big(), 1).filter("old").size(), 0);
}

// Between a new break and its values, the rows of the break before are
// still shown; a page asked for them then would bring the new break's values
// into the old list, and the next refresh would compare with those and miss
// what changed.
TEST_F(VarPagesInViewTest, NoPageIsAskedForTheListOfAnEarlierBreak) {
  owner.children_shown = 1000;
  Show(Context("old"));
  view()->expand(Big());
  NextBreak();
  const size_t sent = Sent().size();
  ScrollToEnd();
  EXPECT_EQ(Sent().size(), sent) << "a page for the list of the break before";

  Show(Context("new"));
  Settle();
  EXPECT_TRUE(Red(Find({"$big", "0"}))) << "changed since the break before";
}

// Back at the next break, the view goes on down to where the user was,
// asking for the pages on the way, and no further.
TEST_F(VarPagesInViewTest, AfterAStepTheViewReturnsToWhereItWas) {
  owner.children_shown = 1000;
  Show(Context());
  view()->expand(Big());
  AnswerWaiting(PageXml(1));
  AnswerWaiting(PageXml(2));
  ScrollToEnd();
  ScrollToEnd();
  ASSERT_EQ(model()->rowCount(Big()), 301);
  view()->scrollTo(Find({"$big", "250"}), QAbstractItemView::PositionAtTop);
  Settle();
  const int top = view()->verticalScrollBar()->value();

  NextBreak();
  const size_t sent = Sent().size();
  AnswerWaiting(PageXml(1));
  AnswerWaiting(PageXml(2));
  AnswerWaiting(PageXml(3));
  Show(Context());
  view()->viewport()->repaint();
  Settle();
  EXPECT_EQ(view()->verticalScrollBar()->value(), top);
  EXPECT_EQ(view()->indexAt(QPoint(5, 2)).data().toString(), "250");
  EXPECT_EQ(Sent().size() - sent, 2u) << "pages beyond the view";
}

}  // namespace
