// Children sent in part and values cut by the engine: the count of an array,
// a last row "… N more" that loads the next page when the user opens or
// double-clicks it, a cut value marked, and Copy and the inspector fetching
// the whole value.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "var_fixture.h"
#include "windows/DebugInspectorForm.h"

namespace {

using vartest::Prop;
using vartest::ParentXml;
using vartest::PropXml;

// Both ends count: page 1 from 15 to 29 brings 15 elements. Pages are numbered from 0, and the
// context listing has already brought page 0.
std::string PageXml(int page, int first, int last) { return vartest::ItemsPageXml(page, first, last); }

class VarPagingTest : public vartest::VarWindowTest<TDebugVarForm> {
 protected:
  // $items with its first page of 15 of 42, as in a context listing.
  TPropertyItems Context() {
    // Ten characters came but the size says 1200, and that difference is what makes $long a cut
    // value.
    TPropertyItem items = vartest::ItemsFirstPage();
    TPropertyItem text = Prop("$long", "$long", "string", "0123456789");
    text.size = "1200";
    return {items, text};
  }
  QStringList Names() { return Column(Find({"$items"}), 0); }
};

TEST_F(VarPagingTest, ArrayShowsItsCountAndTheRowsThatAreMissing) {
  Show(Context());
  const QModelIndex items = Find({"$items"});
  EXPECT_EQ(items.siblingAtColumn(2).data().toString(), "array (42)");
  // 15 elements and the row for the rest make 16 rows; 42 less 15 leaves the 27 in its caption.
  ASSERT_EQ(model()->rowCount(items), 16);
  EXPECT_EQ(Names().last(), QString::fromUtf8("\u2026 27 more"));
  EXPECT_EQ(Names()[14], "14");
  EXPECT_TRUE(Sent().empty()) << "nothing is asked before the user opens the row";
}

TEST_F(VarPagingTest, OpeningOrDoubleClickingTheLastRowAppendsThePagesInOrder) {
  // The two numbers come back in the requests as -c 1 and -d 2, so they have to be set before the
  // first page is asked for.
  form->SetScope(1, 2);
  Show(Context());
  view()->expand(Find({"$items"}));
  AnswerWaiting(PageXml(1, 15, 29));
  ClickExpandMark(Find({"$items", QString::fromUtf8("\u2026 27 more")}));
  // 30 elements and one row for the remaining 12 make 31. The new page takes the place of the old
  // last row, so 15 follows 14 directly.
  ASSERT_EQ(model()->rowCount(Find({"$items"})), 31);
  EXPECT_EQ(Names()[15], "15");
  EXPECT_EQ(Names()[29], "29");
  EXPECT_EQ(Names().last(), QString::fromUtf8("\u2026 12 more"));

  // The last page is shorter, 12 elements from 30 to 41, which completes the 42. It is loaded by a
  // double-click, the other way to open the row.
  AnswerWaiting(PageXml(2, 30, 41));
  DoubleClick(Find({"$items", QString::fromUtf8("\u2026 12 more")}));
  Settle();
  ASSERT_EQ(model()->rowCount(Find({"$items"})), 42) << "the last page leaves no row of what is missing";
  EXPECT_EQ(Names()[41], "41");
  EXPECT_EQ(Column(Find({"$items"}), 1)[41], "42");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_get -n $items -d 2 -c 1 -p 1",
                                              "property_get -n $items -d 2 -c 1 -p 2"}));
  EXPECT_TRUE(Red(Find({"$items", "41"}))) << "new since the last refresh";
}

// A later page goes below the rows the user has seen, in the engine's
// order, and so does what each of its elements holds; a click on a header
// sorts every level, pages included, and the third gives the engine's
// order back.
TEST_F(VarPagingTest, ALaterPageKeepsTheEnginesOrderUntilAHeaderSortsIt) {
  Show(Context());
  view()->expand(Find({"$items"}));
  std::string page;
  for (int i = 29; i >= 15; --i) {
    const std::string self = "$items[" + std::to_string(i) + "]";
    page += ParentXml(std::to_string(i), self, "array", 2,
                      PropXml("b", self + "[b]", "int", "1") + PropXml("a", self + "[a]", "int", "2"));
  }
  AnswerWaiting(R"(<property name="$items" fullname="$items" type="array" children="1" numchildren="42" page="1" pagesize="15">)" +
                page + "</property>");
  ClickExpandMark(Find({"$items", QString::fromUtf8("\u2026 27 more")}));
  ASSERT_EQ(model()->rowCount(Find({"$items"})), 31);
  const auto enginesOrder = [&] {
    EXPECT_EQ(Names()[14], "14");
    EXPECT_EQ(Names()[15], "29");
    EXPECT_EQ(Names()[29], "15");
    EXPECT_EQ(Column(Find({"$items", "29"}), 0), (QStringList{"b", "a"}));
    EXPECT_EQ(Column(Find({"$items", "15"}), 0), (QStringList{"b", "a"}));
  };
  enginesOrder();
  ClickHeader(0);
  EXPECT_EQ(Column(Find({"$items", "15"}), 0), (QStringList{"a", "b"})) << "ascending after a click";
  EXPECT_EQ(Names()[15], "15") << "and the page sorted in";
  ClickHeader(0);
  EXPECT_EQ(Column(Find({"$items", "15"}), 0), (QStringList{"b", "a"})) << "descending after two";
  EXPECT_EQ(Names()[0], "29");
  EXPECT_EQ(Names()[29], "0");
  ClickHeader(0);
  enginesOrder();
  EXPECT_EQ(Names().last(), QString::fromUtf8("\u2026 12 more"));
}

// Sorted by the user before it came, a later page takes its place in that
// order among the rows loaded before, not after them.
TEST_F(VarPagingTest, ALaterPageJoinsTheColumnsOrderTheUserChose) {
  Show(Context());
  view()->expand(Find({"$items"}));
  ClickHeader(0);
  ClickHeader(0);
  ASSERT_EQ(Names()[0], "14");
  AnswerWaiting(PageXml(1, 15, 29));
  ClickExpandMark(Find({"$items", QString::fromUtf8("\u2026 27 more")}));
  ASSERT_EQ(model()->rowCount(Find({"$items"})), 31);
  EXPECT_EQ(Names()[0], "29");
  EXPECT_EQ(Names()[14], "15");
  EXPECT_EQ(Names()[15], "14");
  EXPECT_EQ(Names()[29], "0");
  EXPECT_EQ(Names().last(), QString::fromUtf8("\u2026 12 more"));
}

TEST_F(VarPagingTest, SortingKeepsTheRowOfWhatIsMissingLast) {
  Show(Context());
  // Two clicks cover descending and ascending by name. The caption must not be sorted like a name
  // in either direction, nor by the Value column below.
  for (int i = 0; i < 2; ++i) {
    ClickHeader(0);
    EXPECT_EQ(Names().last(), QString::fromUtf8("\u2026 27 more"));
    EXPECT_EQ(Names().size(), 16);
  }
  ClickHeader(1);
  EXPECT_EQ(Names().last(), QString::fromUtf8("\u2026 27 more"));
}

TEST_F(VarPagingTest, CutValueIsMarkedAndCopyFetchesItWhole) {
  Show(Context());
  const QModelIndex text = Find({"$long"});
  EXPECT_EQ(text.siblingAtColumn(1).data().toString(), QString::fromUtf8("0123456789\u2026"));
  EXPECT_NE(text.siblingAtColumn(1).data(Qt::ToolTipRole).toString().indexOf("1200 bytes"), -1);
  const std::string whole(1200, 'x');
  AnswerWaiting(R"(<property name="$long" fullname="$long" type="string" size="1200"><![CDATA[)" + whole +
                "]]></property>");
  Click(text);
  QGuiApplication::clipboard()->clear();
  Choose(form->CopyAction);
  Settle();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), whole);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_get -n $long -m 0"}));
}

TEST_F(VarPagingTest, InspectorShowsTheWholeValue) {
  Show(Context());
  const std::string whole(1200, 'y');
  AnswerWaiting(R"(<property name="$long" fullname="$long" type="string" size="1200"><![CDATA[)" + whole +
                "]]></property>");
  DoubleClick(Find({"$long"}));
  auto* inspector = form->findChild<TDebugInspectorForm*>();
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(inspector->data, "Getting...") << "shows that it waits";
  // A refresh before the answer does not take the whole value away.
  Show(Context());
  Settle();
  EXPECT_EQ(inspector->data.toStdString(), whole);
}

TEST_F(VarPagingTest, WithoutAnEngineCopyTakesThePartThatCame) {
  sock->state = TDbgpState::dsRunning;
  Show(Context());
  Click(Find({"$long"}));
  Choose(form->CopyAction);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "0123456789");
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
