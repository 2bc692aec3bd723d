// Pages beyond the first survive a refresh: an open node whose further pages
// the user had loaded asks for them again, in order and in the same place,
// with the red marking of a refresh; a node that was not paged, or is
// closed, asks for nothing.
#include <gtest/gtest.h>

#include "var_fixture.h"
#include "windows/VarPageMemory.h"

namespace {

using vartest::Prop;
using vartest::PropXml;

const QString kMore27 = QString::fromUtf8("\u2026 27 more");
const QString kMore12 = QString::fromUtf8("\u2026 12 more");

using vartest::ItemValue;

std::string PageXml(int page, int first, int last, const std::function<std::string(int)>& value = ItemValue) {
  return vartest::ItemsPageXml(page, first, last, value);
}

class VarPageRestoreTest : public vartest::VarWindowTest<TDebugVarForm> {
 protected:
  // What a context reply brings: $items with its first page of 15 of 42,
  // and $n.
  TPropertyItems Context() { return {vartest::ItemsFirstPage(), Prop("$n", "$n", "int", "1")}; }
  QModelIndex Items() { return Find({"$items"}); }

  // $items open and paged to its end, as the user does it.
  void PageToTheEnd() {
    Show(Context());
    view()->expand(Items());
    AnswerWaiting(PageXml(1, 15, 29));
    ClickExpandMark(Find({"$items", kMore27}));
    AnswerWaiting(PageXml(2, 30, 41));
    ClickExpandMark(Find({"$items", kMore12}));
    Settle();
    ASSERT_EQ(model()->rowCount(Items()), 42);
    t->sent.clear();
  }
};

TEST_F(VarPageRestoreTest, PagesComeBackInOrderWithOnlyTheChangedRed) {
  form->SetScope(0, 2);
  PageToTheEnd();
  AnswerWaiting(PageXml(1, 15, 29));
  // Element 40 changed in the step.
  AnswerWaiting(PageXml(2, 30, 41, [](int i) { return i == 40 ? std::string("7") : ItemValue(i); }));
  Show(Context());
  Settle();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_get -n $items -d 2 -c 0 -p 1",
                                              "property_get -n $items -d 2 -c 0 -p 2"}));
  ASSERT_EQ(model()->rowCount(Items()), 42) << "no row for the rest once every page is back";
  EXPECT_TRUE(view()->isExpanded(Items()));
  EXPECT_EQ(Column(Items(), 0)[41], "41");
  EXPECT_EQ(Column(Items(), 1)[40], "7");
  EXPECT_TRUE(Red(Find({"$items", "40"})));
  EXPECT_TRUE(Red(Items())) << "a changed element marks the array above it";
  for (const char* same : {"0", "14", "15", "29", "39", "41"})
    EXPECT_FALSE(Red(Find({"$items", same}))) << same << " did not change";
  EXPECT_FALSE(Red(Find({"$n"})));

  // The next refresh with nothing changed asks again and paints nothing.
  t->sent.clear();
  AnswerWaiting(PageXml(1, 15, 29));
  AnswerWaiting(PageXml(2, 30, 41, [](int i) { return i == 40 ? std::string("7") : ItemValue(i); }));
  Show(Context());
  Settle();
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(model()->rowCount(Items()), 42);
  EXPECT_FALSE(Red(Items()));
  EXPECT_FALSE(Red(Find({"$items", "40"})));
}

TEST_F(VarPageRestoreTest, OnlyThePagesThatWereShownComeBack) {
  Show(Context());
  view()->expand(Items());
  AnswerWaiting(PageXml(1, 15, 29));
  ClickExpandMark(Find({"$items", kMore27}));
  Settle();
  t->sent.clear();
  AnswerWaiting(PageXml(1, 15, 29));
  Show(Context());
  Settle();
  EXPECT_EQ(Sent(), std::vector<std::string>{"property_get -n $items -p 1"});
  ASSERT_EQ(model()->rowCount(Items()), 31);
  EXPECT_EQ(Column(Items(), 0).last(), kMore12) << "the rest is still offered";
  EXPECT_FALSE(Red(Find({"$items", "20"})));
}

// A node whose children the engine sends only on request (deeper than
// max_depth): after the refresh its first page is asked for when the tree
// opens it again, then the pages after it.
TEST_F(VarPageRestoreTest, ALazyNodeGetsItsFirstPageThenTheRest) {
  const auto lazyContext = [] {
    TPropertyItem items = Prop("$items", "$items", "array");
    items.haschildren = true;
    items.numchildren = "42";
    return TPropertyItems{items};
  };
  Show(lazyContext());
  AnswerWaiting(PageXml(0, 0, 14));
  ClickExpandMark(Items());
  AnswerWaiting(PageXml(1, 15, 29));
  ClickExpandMark(Find({"$items", kMore27}));
  Settle();
  ASSERT_EQ(model()->rowCount(Items()), 31);
  t->sent.clear();
  AnswerWaiting(PageXml(0, 0, 14));
  AnswerWaiting(PageXml(1, 15, 29));
  Show(lazyContext());
  Settle();
  Settle();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_get -n $items", "property_get -n $items -p 1"}));
  EXPECT_EQ(model()->rowCount(Items()), 31);
  EXPECT_FALSE(Red(Find({"$items", "20"})));
}

// A refresh asks the engine for nothing more where nothing was paged or
// the paged node is no longer open, or gone.
TEST_F(VarPageRestoreTest, NothingIsAskedWithoutAnOpenPagedNode) {
  struct TCase {
    const char* what;
    bool page;
    bool closeFirst;
    bool gone;
  };
  for (const TCase& c : {TCase{"nothing paged", false, false, false}, TCase{"closed before", true, true, false},
                         TCase{"gone", true, false, true}}) {
    SCOPED_TRACE(c.what);
    form->ClearVars();
    Show(Context());
    view()->expand(Items());
    if (c.page) {
      AnswerWaiting(PageXml(1, 15, 29));
      ClickExpandMark(Find({"$items", kMore27}));
      Settle();
    }
    if (c.closeFirst) view()->collapse(Items());
    t->sent.clear();
    Show(c.gone ? TPropertyItems{Prop("$n", "$n", "int", "2")} : Context());
    Settle();
    EXPECT_TRUE(Sent().empty());
    answers.clear();
  }
}

// The refresh comes while a watch's request is in flight: the pages are
// asked for at once, and the watch and each page get their own answers,
// the watch's last.
TEST_F(VarPageRestoreTest, PagesAndAWatchInFlightKeepTheirOwnAnswers) {
  PageToTheEnd();
  std::string watch = "not answered";
  TPropertyRequest request;
  request.fullname = "$w";
  sock->GetProperty(request, [&watch](const std::string&, TPropertyItems& list) { watch = list.at(0).data; });
  const std::string watch_id = LastId();
  AnswerLater(watch_id);
  Show(Context());
  AnswerWaiting(PageXml(1, 15, 29));
  AnswerWaiting(PageXml(2, 30, 41));
  Settle();
  AnswerId(watch_id, PropXml("$w", "$w", "int", "3"));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_get -n $w", "property_get -n $items -p 1",
                                              "property_get -n $items -p 2"}));
  EXPECT_EQ(model()->rowCount(Items()), 42);
  EXPECT_EQ(watch, "3");
}

// The memory of pages, without a window: what a refresh asks for again,
// bounded in all.
TEST(VarPageMemoryTest, WantsThePagesShownAndNoMoreThanTheCap) {
  TNodeStore store;  // where the child lists live
  TVarNode parent;
  parent.item.fullname = "$big";
  parent.item.pagesize = "2";
  parent.item.numchildren = "100000";
  std::deque<TVarNode> kids(2 * (TVarPageMemory::kMaxPagesPerRefresh + 10));
  for (TVarNode& k : kids) store.Append(parent.children, &k);
  TVarPageMemory memory;
  memory.Paged(parent);
  memory.Paged(parent);
  memory.Remember([](const TVarNode&) { return true; });

  TVarNode fresh;  // the refresh's node: its first page only
  fresh.item = parent.item;
  store.Append(fresh.children, &kids[0]);
  store.Append(fresh.children, &kids[1]);
  EXPECT_TRUE(memory.Wanted(fresh));
  int asked = 0;
  for (int page; (page = memory.NextWantedPage(fresh)) >= 0; ++asked) {
    ASSERT_EQ(page, asked + 1) << "pages in order";
    store.Append(fresh.children, &kids[static_cast<size_t>(2 * page)]);
    store.Append(fresh.children, &kids[static_cast<size_t>(2 * page + 1)]);
  }
  EXPECT_EQ(asked, TVarPageMemory::kMaxPagesPerRefresh);

  // Closed, nameless or without a page size: nothing is wanted.
  for (const char* name : {"closed", "nameless", "unpaged"}) {
    SCOPED_TRACE(name);
    TVarNode n = parent;
    if (std::string_view(name) == "nameless") n.item.fullname = {};
    if (std::string_view(name) == "unpaged") n.item.pagesize = {};
    memory.Paged(n);
    memory.Remember([&](const TVarNode&) { return std::string_view(name) != "closed"; });
    EXPECT_FALSE(memory.Wanted(n));
    EXPECT_EQ(memory.NextWantedPage(n), -1);
  }
}

}  // namespace
