// The variable tree window through its widget: red for new and changed
// values and their ancestors, expanded nodes and the scroll position kept
// across refreshes, sorting by header clicks, double-clicks, Copy.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "var_fixture.h"
#include "windows/CellTexts.h"
#include "windows/DebugInspectorForm.h"

namespace {

using vartest::Lazy;
using vartest::Parent;
using vartest::Prop;

// Tests of the plain tree work on the small tree of Sample and read the colours back with RedRows.
// Show makes one refresh, so two calls in a row give an old and a new state to compare.
class VarFormTest : public vartest::VarWindowTest<TDebugVarForm> {
 protected:
  // $a { x = 1, y { z = 2 } }, $b = 3
  TPropertyItems Sample(const std::string& z = "2", const std::string& b = "3") {
    // The parameters are the two values the tests vary, the leaf z at the deepest level and the
    // top-level $b. The rest stays the same from call to call, so a red row can be traced to one
    // of them.
    return {Parent(Prop("a", "$a", "array"),
                   {Prop("x", "$a[\"x\"]", "int", "1"),
                    Parent(Prop("y", "$a[\"y\"]", "array"), {Prop("z", "$a[\"y\"][\"z\"]", "int", z)})}),
            Prop("b", "$b", "int", b)};
  }
  // Walks the five nodes of Sample in tree order and gives the last path element of the red ones.
  // It fits just that tree, since the paths are fixed. Top-level nodes are found by full name,
  // deeper ones by short name.
  QStringList RedRows() {
    QStringList out;
    for (const auto& path : std::vector<std::vector<QString>>{
             {"$a"}, {"$a", "x"}, {"$a", "y"}, {"$a", "y", "z"}, {"$b"}})
      if (Red(Find(path))) out << path.back();
    return out;
  }
};

TEST_F(VarFormTest, LayoutCaptionColumnsAndMenu) {
  EXPECT_EQ(form->windowTitle(), "Attributes");
  EXPECT_EQ(form->findChild<QTreeView*>("tree"), view());
  QHeaderView* header = view()->header();
  ASSERT_EQ(model()->columnCount(), 3);
  const char* captions[] = {"Name", "Value", "Type"};
  // These are lower bounds except for the middle column, which has to keep its 150 exactly.
  const int widths[] = {100, 150, 40};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
    // Wider where the caption, its sort mark or a type name needs it; the
    // last column also takes the rest of the window.
    EXPECT_GE(header->sectionSize(c), widths[c]) << c;
  }
  EXPECT_EQ(header->sectionSize(1), 150);
  EXPECT_TRUE(header->stretchLastSection());
  EXPECT_TRUE(header->sectionsClickable());
  EXPECT_TRUE(header->sectionsMovable());
  EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), -1) << "the engine's order, no column's";
  EXPECT_EQ(view()->selectionBehavior(), QAbstractItemView::SelectRows);
  auto* menu = form->findChild<QMenu*>("menu");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0], form->findChild<QAction*>("copy"));
  EXPECT_EQ(menu->actions()[0]->text(), "Copy");
  EXPECT_EQ(menu->actions()[1], form->findChild<QAction*>("setValue"));
  EXPECT_EQ(menu->actions()[1]->text(), "Set value");
  EXPECT_EQ(menu->actions()[1]->shortcut(), QKeySequence(Qt::Key_F2));
}

// On the first refresh there is nothing to compare with, so all nodes count as new. The second
// refresh brings equal values and must take the red away again.
TEST_F(VarFormTest, FirstRefreshPaintsEveryNodeRedAnIdenticalOneNone) {
  Show(Sample());
  view()->expandAll();
  EXPECT_EQ(RedRows(), (QStringList{"$a", "x", "y", "z", "$b"}));
  Show(Sample());
  EXPECT_EQ(RedRows(), QStringList{});
  EXPECT_EQ(Column({}, 0), (QStringList{"$a", "$b"}));
  EXPECT_EQ(Column(Find({"$a"}), 0), (QStringList{"x", "y"})) << "names below the top level";
}

// With z going from 2 to 20, the red climbs from z through y to $a, while x and $b stay plain. The
// third refresh keeps 20 and turns $b from 3 to 4, so just $b is red: the comparison is with the
// refresh before, not with the first one.
TEST_F(VarFormTest, AChangedLeafPaintsItsAncestorsButNotItsUnchangedSiblings) {
  Show(Sample());
  Show(Sample("20"));
  EXPECT_EQ(RedRows(), (QStringList{"$a", "y", "z"}));
  Show(Sample("20", "4"));
  EXPECT_EQ(RedRows(), (QStringList{"$b"}));
}

// Red as the widget draws it, not only as the model reports it: also on the
// row the user has selected, whose text the style would otherwise draw in
// the selection colour.
TEST_F(VarFormTest, ChangedRowsAreDrawnRedAlsoWhenSelected) {
  // Grabs the viewport as it is painted and looks for red pixels in the row. The row has to be
  // scrolled into view, or there are no pixels of it to read.
  auto drawnRed = [this](const QModelIndex& row) {
    const QImage image = view()->viewport()->grab().toImage();
    // The union of the first and the last column's cells spans the row, with the value cell
    // between them.
    const QRect rect = view()->visualRect(row).united(view()->visualRect(row.siblingAtColumn(2)));
    int red = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // The limits leave room for the blended edges of the letters. Pure red (255, 0, 0) counts;
        // white fails on green and blue, and black fails on red. The bool adds 0 or 1 to the
        // count.
        red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
      }
    return red > 0;
  };
  Show(Sample());
  struct Case {
    const char* row;
    bool select;
    bool red;
  };
  // The first two cases show the red on unselected rows, the last two repeat them with the row
  // selected. No refresh comes in between, so the nodes stay red and just the selection differs.
  const Case cases[] = {{"$b", false, true}, {"$a", false, true}, {"$b", true, true}, {"$a", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + (c.select ? " selected" : ""));
    // Clearing the selection leaves the current index where it was, so that is reset as well.
    // Otherwise the row clicked in an earlier case would still have the focus.
    view()->clearSelection();
    view()->setCurrentIndex({});
    if (c.select) Click(Find({c.row}));
    // Stops the test if the click did not select the row, because the pixel check below would then
    // prove nothing about selected rows.
    ASSERT_EQ(view()->selectionModel()->isRowSelected(Find({c.row}).row(), {}), c.select);
    EXPECT_EQ(drawnRed(Find({c.row})), c.red);
  }
  // The counter-check: after an identical refresh a selected row must have no red pixels, so the
  // cases above did not find the selection's own colours.
  Show(Sample());
  for (const char* row : {"$a", "$b"}) {
    SCOPED_TRACE(row);
    Click(Find({row}));
    EXPECT_FALSE(drawnRed(Find({row}))) << "unchanged";
  }
}

// ClearVars empties the tree but leaves the compare list alone. The next refresh starts from an
// empty tree, so it has no old values: all five nodes are new, although they are equal to those
// shown before the clear, and the list ends up empty.
TEST_F(VarFormTest, AfterClearVarsTheCompareListStaysAndTheNextRefreshIsAllNew) {
  Show(Sample());
  const size_t records = form->cmplist().size();
  form->ClearVars();
  EXPECT_EQ(model()->rowCount(), 0);
  EXPECT_EQ(form->cmplist().size(), records);
  Show(Sample());
  EXPECT_EQ(RedRows(), (QStringList{"$a", "x", "y", "z", "$b"}));
  EXPECT_TRUE(form->cmplist().empty());
}

// Compares what the value cell shows with whether the second of two refreshes counts as a change.
TEST_F(VarFormTest, ObjectsShowTheirClassAndLineFeedsDoNotCountAsChanges) {
  struct Case {
    TPropertyItem before, after;
    QString shown;
    bool red;
  };
  // For an object the cell holds the class, so P to Q is a change while data going from x to y
  // under the same class is not. In strings each line feed gets a carriage return in front, even
  // where one was there already: a\r\nb becomes a\r\r\nb. Equal inputs therefore stay equal, and
  // a\nb against a\r\nb still differs.
  const Case cases[] = {
      {Prop("o", "$o", "object", "", "P"), Prop("o", "$o", "object", "", "P"), "P", false},
      {Prop("o", "$o", "object", "", "P"), Prop("o", "$o", "object", "", "Q"), "Q", true},
      {Prop("o", "$o", "object", "x", "P"), Prop("o", "$o", "object", "y", "P"), "P", false},
      {Prop("s", "$s", "string", "a\nb"), Prop("s", "$s", "string", "a\nb"), "a\r\nb", false},
      {Prop("s", "$s", "string", "a\r\nb"), Prop("s", "$s", "string", "a\r\nb"), "a\r\r\nb", false},
      {Prop("s", "$s", "string", "a\nb"), Prop("s", "$s", "string", "a\r\nb"), "a\r\r\nb", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    // Cases share the names $o and $s, so without this the before value would meet the nodes of
    // the previous case.
    form->ClearVars();
    Show({c.before});
    Show({c.after});
    const QModelIndex row = model()->index(0, 0);
    EXPECT_EQ(row.siblingAtColumn(1).data().toString(), c.shown);
    EXPECT_EQ(Red(row), c.red);
  }
}

// Old values are looked up by full name, and the first match wins. The second refresh sends the
// same list, yet the top-level $x with 2 meets the child's record with 1 and turns red.
TEST_F(VarFormTest, TwoNodesOfOneFullNameCompareWithTheFirstRecordInPreOrder) {
  // Pre-order: $a, $a's child $x (1), then the top-level $x (2).
  auto list = [] {
    return TPropertyItems{Parent(Prop("a", "$a", "array"), {Prop("x", "$x", "int", "1")}),
                          Prop("x", "$x", "int", "2")};
  };
  Show(list());
  Show(list());
  // The child finds its own record, 1 against 1. The red of the top-level $x does not reach $a
  // either, because it is a sibling there and not a descendant.
  EXPECT_FALSE(Red(Find({"$a", "x"})));
  EXPECT_TRUE(Red(Find({"$x"}))) << "compared with the child's value 1";
  EXPECT_FALSE(Red(Find({"$a"}))) << "its child matched the first record";
}

TEST_F(VarFormTest, ExpandedNodesAreExpandedAgainAfterARefresh) {
  Show(Sample());
  ClickExpandMark(Find({"$a"}));
  // The mark of y can be clicked only once $a is open, so the order of the two clicks matters.
  ClickExpandMark(Find({"$a", "y"}));
  ASSERT_TRUE(view()->isExpanded(Find({"$a", "y"})));
  // A new value for z replaces the nodes' data but must not cost them their open state.
  Show(Sample("5"));
  Settle();
  EXPECT_TRUE(view()->isExpanded(Find({"$a"})));
  EXPECT_TRUE(view()->isExpanded(Find({"$a", "y"})));
  // The view gives an invalid rectangle for a row under a collapsed parent, so this shows that
  // both levels really are open and not merely noted as such.
  EXPECT_TRUE(view()->visualRect(Find({"$a", "y", "z"})).isValid()) << "shown in the view";

  ClickExpandMark(Find({"$a"}));  // collapse
  ASSERT_FALSE(view()->isExpanded(Find({"$a"})));
  Show(Sample("5"));
  EXPECT_FALSE(view()->isExpanded(Find({"$a"})));
  // The view remembers the open state of y while $a hides it, and the refresh has to carry over
  // both states, closed for $a and open for y.
  EXPECT_TRUE(view()->isExpanded(Find({"$a", "y"}))) << "a collapsed parent keeps its open child";
}

TEST_F(VarFormTest, TheScrollOffsetIsKept) {
  TPropertyItems many;
  for (int i = 0; i < 300; ++i) many.push_back(Prop("v" + std::to_string(i), "$v" + std::to_string(i), "int", "0"));
  Show(many);
  QScrollBar* bar = view()->verticalScrollBar();
  // A scroll bar clamps its value to the maximum. With a shorter range the 100 set below would not
  // be reached, and the last check would fail for the wrong reason.
  ASSERT_GT(bar->maximum(), 100);
  bar->setValue(100);
  Show(many);
  Settle();
  EXPECT_EQ(bar->value(), 100);
}

TEST_F(VarFormTest, StartsInTheEnginesOrderAndTheNameColumnSortsNamesWhereTheCellShowsTheFullName) {
  // Short and full names are chosen to sort differently. By short name the order is 2, 10, abc,
  // with numbers compared as numbers, which shows as $z, $a, $m. Sorting the shown texts would
  // give $a, $m, $z, and comparing the short names as plain text would put 10 before 2.
  Show({Prop("10", "$a", "int", "1"), Prop("2", "$z", "int", "1"), Prop("abc", "$m", "int", "1")});
  EXPECT_EQ(Column({}, 0), (QStringList{"$a", "$z", "$m"}));
  ClickHeader(0);
  EXPECT_EQ(Column({}, 0), (QStringList{"$z", "$a", "$m"}));
}

// A click sorts a column ascending, the next one descending, the third
// gives the engine's order back, without a mark.
TEST_F(VarFormTest, ClickingAHeaderSortsItAscendingDescendingThenInTheEnginesOrder) {
  Show({Prop("b", "$b", "string", "abc"), Prop("c", "$c", "string", "9"), Prop("a", "$a", "string", "10")});
  struct Step {
    int section;
    QStringList values;
    int mark;  // the section with the sort mark, -1 for none
    Qt::SortOrder order;
  };
  // The steps run on one tree, each starting from the sort the step before left. Values compare as
  // numbers where they are numbers, so 9 comes before 10. The last two steps change the column
  // while another is sorted, and a newly clicked column begins ascending whatever the old one's
  // direction was.
  const Step steps[] = {
      {1, {"9", "10", "abc"}, 1, Qt::AscendingOrder},
      {1, {"abc", "10", "9"}, 1, Qt::DescendingOrder},
      {1, {"abc", "9", "10"}, -1, Qt::AscendingOrder},
      {0, {"10", "abc", "9"}, 0, Qt::AscendingOrder},
      {0, {"9", "abc", "10"}, 0, Qt::DescendingOrder},
      {1, {"9", "10", "abc"}, 1, Qt::AscendingOrder},
      {0, {"10", "abc", "9"}, 0, Qt::AscendingOrder},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.values.join(' ').toStdString());
    ClickHeader(s.section);
    EXPECT_EQ(Column({}, 1), s.values);
    EXPECT_EQ(view()->header()->sortIndicatorSection(), s.mark);
    // Without a marked section the direction has no meaning, so it is left unchecked.
    if (s.mark >= 0) EXPECT_EQ(view()->header()->sortIndicatorOrder(), s.order);
  }
}

// The sort applies within each parent: the children of $a are ordered among themselves and stay
// below it.
TEST_F(VarFormTest, TypeHeaderOnceAscendingTwiceDescendingInEveryLevel) {
  Show({Parent(Prop("a", "$a", "object", "", "P"), {Prop("s", "$a->s", "string"), Prop("i", "$a->i", "int")}),
        Prop("b", "$b", "bool", "1"), Prop("c", "$c", "null")});
  view()->expandAll();
  ClickHeader(2);
  EXPECT_EQ(Column({}, 2), (QStringList{"bool", "null", "object"}));
  EXPECT_EQ(Column(Find({"$a"}), 2), (QStringList{"int", "string"}));
  ClickHeader(2);
  EXPECT_EQ(Column({}, 2), (QStringList{"object", "null", "bool"}));
  EXPECT_EQ(Column(Find({"$a"}), 2), (QStringList{"string", "int"}));
  // A refresh keeps the sort the user chose.
  Show({Prop("b", "$b", "bool", "1"), Prop("c", "$c", "null"), Prop("d", "$d", "int")});
  // The new list comes in as bool, null, int. Descending by type it must read null, int, bool,
  // with the new $d sorted in among the others and no further click.
  EXPECT_EQ(Column({}, 2), (QStringList{"null", "int", "bool"}));
}

// Two clicks turn $a, $b into $b, $a and x, y into y, x. The focus and the open state belong to
// the nodes and not to row numbers, so they have to move along with them.
TEST_F(VarFormTest, SortingKeepsTheSelectionAndOpenNodesOnTheirRows) {
  Show(Sample());
  ClickExpandMark(Find({"$a"}));
  Click(Find({"$b"}));
  ClickHeader(0);
  ClickHeader(0);  // name, descending
  EXPECT_EQ(Column({}, 0), (QStringList{"$b", "$a"}));
  EXPECT_EQ(view()->currentIndex().data().toString(), "$b");
  EXPECT_TRUE(view()->isExpanded(Find({"$a"})));
  EXPECT_EQ(Column(Find({"$a"}), 0), (QStringList{"y", "x"}));
}

TEST_F(VarFormTest, DoubleClickEvaluatesArraysAndObjectsAndOpensStringsInAnInspector) {
  Show({Prop("a", "$a", "array"), Prop("o", "$o", "object", "", "P"), Prop("i", "$i", "int", "5"),
        Prop("s", "$s", "string", "one\ntwo"), Prop("u", "$u", "uninitialized")});
  struct Case {
    QString row;
    std::vector<std::string> sent;
  };
  // Arrays and objects send one eval each, plain and uninitialized values send nothing. The sent
  // list is emptied before each case so that it holds that case's commands alone.
  const Case cases[] = {
      {"$a", {"eval -- JGE"}},
      {"$o", {"eval -- JG8"}},
      {"$i", {}},
      {"$u", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.toStdString());
    t->sent.clear();
    DoubleClick(Find({c.row}));
    Settle();
    EXPECT_EQ(Sent(), c.sent);
  }
  // None of the four rows above is a string, so no inspector may exist yet. This makes the count
  // of two below come from the double-clicks on $s alone.
  EXPECT_TRUE(form->findChildren<TDebugInspectorForm*>().isEmpty());

  DoubleClick(Find({"$s"}));
  DoubleClick(Find({"$s"}));
  const auto inspectors = form->findChildren<TDebugInspectorForm*>();
  ASSERT_EQ(inspectors.size(), 2) << "each double-click opens one";
  for (TDebugInspectorForm* inspector : inspectors) {
    EXPECT_TRUE(inspector->isVisible());
    // The inspector's data has the carriage return added to the line feed, as the value cell has.
    // The text widget hands its lines back joined by a single line feed, which is why the two
    // expectations differ.
    EXPECT_EQ(inspector->data, "one\r\ntwo");
    EXPECT_EQ(inspector->ValueText->toPlainText(), "one\ntwo");
  }
  EXPECT_TRUE(t->sent.empty());
}

TEST_F(VarFormTest, DoubleClickWithoutAConnectionSendsNothing) {
  // Drops the connection before the refresh. An array would otherwise send an eval on a
  // double-click, so an empty sent list shows that the missing connection stopped it.
  owner.active = nullptr;
  Show({Prop("a", "$a", "array")});
  DoubleClick(Find({"$a"}));
  EXPECT_TRUE(t->sent.empty());
}

TEST_F(VarFormTest, CopyPutsTheFocusedValueOnTheClipboardUnlessItIsEmpty) {
  Show({Prop("s", "$s", "string", "h\xC3\xA9llo\nx"), Prop("e", "$e", "string", "")});
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A known text goes in first, so that leaving the clipboard alone can be told from setting it to
  // an empty text.
  clipboard->setText("before");
  Click(Find({"$e"}));
  Choose(form->CopyAction);
  EXPECT_EQ(clipboard->text(), "before");
  Click(Find({"$s"}));
  Choose(form->CopyAction);
  // The two UTF-8 bytes must arrive as one letter, and the line feed is copied in the form the
  // cell shows, with a carriage return before it.
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("h\xC3\xA9llo\r\nx"));
}

// The popup is opened anew for each state, since the action's state is checked with the menu open:
// no nodes, a node without focus, a focused node, and the nodes cleared away.
TEST_F(VarFormTest, CopyIsEnabledExactlyWhenANodeHasTheFocus) {
  OpenPopup();
  EXPECT_FALSE(form->CopyAction->isEnabled()) << "empty tree";
  form->PopupMenu->hide();
  Show({Prop("i", "$i", "int", "5")});
  OpenPopup();
  EXPECT_FALSE(form->CopyAction->isEnabled()) << "no focused node";
  form->PopupMenu->hide();
  Click(Find({"$i"}));
  OpenPopup();
  EXPECT_TRUE(form->CopyAction->isEnabled());
  form->PopupMenu->hide();
  form->ClearVars();
  OpenPopup();
  EXPECT_FALSE(form->CopyAction->isEnabled()) << "the focused node went with the nodes";
  form->PopupMenu->hide();
}

}  // namespace

namespace {

class VarDeeperCutTest : public vartest::VarWindowTest<TDebugVarForm> {};

// A property whose levels below were not kept says so in its value.
TEST_F(VarDeeperCutTest, ANodeCutBelowSaysSoInItsValue) {
  // The two marked properties differ in having a value. The array has none and shows the note in
  // brackets alone; the string keeps abc and gets the note after a space. $n is unmarked and must
  // stay as it is.
  TPropertyItem cut = vartest::Prop("$deep", "$deep", "array");
  cut.deeper_cut = true;
  TPropertyItem text = vartest::Prop("$s", "$s", "string", "abc");
  text.deeper_cut = true;
  Show({cut, vartest::Prop("$n", "$n", "int", "1"), text});
  const QString note = QString::fromLatin1(kDeeperLevelsNote);
  EXPECT_EQ(Find({"$deep"}).siblingAtColumn(1).data().toString(), "(" + note + ")");
  EXPECT_EQ(Find({"$n"}).siblingAtColumn(1).data().toString(), "1");
  EXPECT_EQ(Find({"$s"}).siblingAtColumn(1).data().toString(), "abc (" + note + ")");
}

}  // namespace

namespace {

class VarFacetTest : public vartest::VarWindowTest<TDebugVarForm> {
 protected:
  // Builds a member of $o with the given facets, a list of words separated by spaces. The full
  // name is made from the raw name, so a prefix such as *Base* goes into it too.
  static TPropertyItem Member(const std::string& name, const std::string& type, const std::string& data,
                              const char* facet) {
    TPropertyItem p = Prop(name, "$o->" + name, type, data);
    p.facets = PropertyFacets(facet);
    return p;
  }
  // The icon of a row as the tree paints it, as an image to compare.
  QImage Icon(const QModelIndex& row) const {
    // A row without an icon gives a null image, which callers test for. The fixed size lets two
    // icons be compared pixel by pixel.
    const QIcon icon = row.data(Qt::DecorationRole).value<QIcon>();
    return icon.isNull() ? QImage() : icon.pixmap(12, 12).toImage();
  }
};

TEST_F(VarFacetTest, MembersShowTheirVisibilityInheritedPrivatesTheirClassAndBooleansAWord) {
  TPropertyItem ret = Prop("$__RETURN_VALUE", "$__RETURN_VALUE", "int", "42");
  ret.facets = PropertyFacets("readonly return_value virtual");
  Show({Parent(Prop("$o", "$o", "object", "", "Child"),
               {Member("count", "int", "2", "static public"), Member("*Base*hidden", "int", "5", "static private"),
                Member("*Base*secret", "string", "s", "private"), Member("prot", "string", "p", "protected"),
                Member("pub", "bool", "1", "public"), Member("own", "bool", "0", "private")}),
        ret, Prop("$flag", "$flag", "bool", "1")});
  const QModelIndex o = Find({"$o"});
  view()->expand(o);
  // The class between the asterisks moves behind the name, so *Base*hidden reads hidden (Base).
  EXPECT_EQ(Column(o, 0), QStringList({"count", "hidden (Base)", "secret (Base)", "prot", "pub", "own"}));
  // Just the bool members turn into words, 1 into true and 0 into false; the int 2 stays a number.
  EXPECT_EQ(Column(o, 1), QStringList({"2", "5", "s", "p", "true", "false"}));
  EXPECT_EQ(Column({}, 0), QStringList({"$o", "(return value)", "$flag"}));
  EXPECT_EQ(Column({}, 1), QStringList({"Child", "42", "true"}));

  // Each kind has a picture of its own, and its tooltip says what it stands for.
  const auto member = [&](int row) { return model()->index(row, 0, o); };
  // In order: public static, private static, private, protected, public and the returned value.
  // The sixth member, own, is left out because it is private like the third and would break the
  // pairwise comparison.
  const QImage shown[] = {Icon(member(0)), Icon(member(1)), Icon(member(2)), Icon(member(3)), Icon(member(4)),
                          Icon(Find({"(return value)"}))};
  for (const QImage& image : shown) EXPECT_FALSE(image.isNull());
  EXPECT_EQ(Icon(member(2)), Icon(member(5))) << "both private";
  for (size_t a = 0; a < std::size(shown); ++a)
    for (size_t b = a + 1; b < std::size(shown); ++b) EXPECT_NE(shown[a], shown[b]) << a << " and " << b;
  EXPECT_TRUE(Icon(Find({"$flag"})).isNull()) << "a local variable has no visibility";
  EXPECT_TRUE(Icon(o.siblingAtColumn(1)).isNull()) << "only the name column";
  // The words in the tooltip have an order of their own: the facets say static private, the
  // tooltip private static.
  EXPECT_EQ(member(1).data(Qt::ToolTipRole).toString(), "hidden (Base) \u2014 private static");
  EXPECT_EQ(member(3).data(Qt::ToolTipRole).toString(), "prot \u2014 protected");
  EXPECT_FALSE(Find({"$flag"}).data(Qt::ToolTipRole).isValid());

  // A value the function returned is no variable the user could set.
  EXPECT_FALSE(model()->flags(Find({"(return value)"}).siblingAtColumn(1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model()->flags(Find({"$flag"}).siblingAtColumn(1)) & Qt::ItemIsEditable);
  EXPECT_EQ(Find({"$flag"}).siblingAtColumn(1).data(Qt::EditRole).toString(), "true")
      << "an edit starts from the word, which the engine takes as the value";
}

// A new window's name column holds a top row's name whole beside the
// picture of its kind: the constants and the returned value, as an engine
// names them.
TEST_F(VarFacetTest, TopRowsNamesWithTheirPicturesFitTheNameColumnAsItStarts) {
  struct Row {
    const char* name;
    const char* facet;
  } const rows[] = {
      {"GREETING", "constant"},
      {"MAX_ITEMS", "constant"},
      {"$__RETURN_VALUE", "readonly return_value virtual"},
      {"$message", "public"},
      {"$total", ""},
  };
  TPropertyItems list;
  for (const Row& row : rows) {
    TPropertyItem p = Prop(row.name, row.name, "string", "hello");
    p.facets = PropertyFacets(row.facet);
    list.push_back(p);
  }
  Show(std::move(list));
  const auto* cells = qobject_cast<TCellTextDelegate*>(view()->itemDelegate());
  // The checks below ask the delegate what it really paints, so the test cannot go on if the view
  // uses another one.
  ASSERT_NE(cells, nullptr);
  for (int r = 0; r < model()->rowCount(); ++r) {
    const QModelIndex name = model()->index(r, 0);
    EXPECT_FALSE(cells->IsCut(*view(), name)) << name.data().toString().toStdString() << " in "
                                              << view()->header()->sectionSize(0) << " px";
    // Being uncut is not enough: the painted text must also equal the full text of the cell. No
    // column is resized in this test, so the width is the one the window opened with.
    EXPECT_EQ(cells->ShownText(*view(), name), name.data().toString());
  }
}

}  // namespace
