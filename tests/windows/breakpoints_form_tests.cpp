// The breakpoints window: the master list and its rows, the local ids, the
// popup commands with their callbacks, and the state icons.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTest>

#include "windows/stack_breakpoint_fixture.h"

namespace {

using namespace bpforms_test;
using Names = std::vector<std::string>;

TBreakpoint Bp(const std::string& id, int sci = 0) {
  TBreakpoint bp;
  bp.id = id;
  bp.sci_handler = sci;
  bp.breakpointtype = TBreakpointType::btLine;
  bp.filename = "/srv/www/" + (id.empty() ? std::string("new") : id) + ".php";
  bp.lineno = 10;
  bp.state = true;
  bp.hit_condition = ">=";
  return bp;
}

// Collects the marker handles in list order, so one comparison checks both the values and which
// entry holds each.
std::vector<int> Handles(const TBreakpoints& list) {
  std::vector<int> out;
  for (const TBreakpoint& bp : list) out.push_back(bp.sci_handler);
  return out;
}

using BreakpointsWindow = BreakpointsWindowTest;

TEST_F(BreakpointsWindow, LayoutCaptionColumnsAndMenu) {
  EXPECT_EQ(form.windowTitle(), "Breakpoints");
  QTreeView* view = form.findChild<QTreeView*>("VirtualStringTree1");
  // The lookup by object name and the public member must lead to the same widget, as the tests use
  // the member while other code may search by name.
  ASSERT_EQ(view, form.VirtualStringTree1);
  EXPECT_EQ(HeaderTexts(view), (Names{"", "Type", "Breakpoint data", "Hits"}));
  // The state and type columns start wider: the icon with "TD" beside it,
  // and "Conditional", fit them whole.
  const int widths[] = {25, 60, 200, 40};
  // The widths are lower bounds here. The next checks then demand strictly more for the first two
  // columns and exactly 200 for the data column.
  for (int c = 0; c < 4; ++c) EXPECT_GE(view->header()->sectionSize(c), widths[c]) << c;
  EXPECT_GT(view->header()->sectionSize(0), 25);
  EXPECT_GT(view->header()->sectionSize(1), 60);
  EXPECT_EQ(view->header()->sectionSize(2), 200);
  EXPECT_TRUE(view->header()->sectionsMovable());
  // Without sorting, row r shows entry r of the list. The tests below depend on that whenever they
  // pick an entry by its row number.
  EXPECT_FALSE(view->isSortingEnabled());
  EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
  QMenu* menu = form.findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  Names items;
  // Object name and caption are compared as one string, so a caption attached to the wrong action
  // fails even if the order of captions is right.
  for (const QAction* a : menu->actions()) items.push_back((a->objectName() + " " + a->text()).toStdString());
  EXPECT_EQ(items, (Names{"Addbreakpoint1 Add breakpoint...", "Editbreakpoint1 Edit breakpoint...",
                          "Removebreakpoint1 Remove breakpoint",
                          "Removeallbreakpoints1 Remove all breakpoints"}));
}

TEST_F(BreakpointsWindow, CellTextsAndIconOfEveryKind) {
  // Fills the fields of every kind at once, whatever the type. The data column must then pick the
  // ones that belong to the type, and a wrong pick shows up as a different text.
  auto make = [](TBreakpointType type, bool state, bool temporary) {
    TBreakpoint bp;
    bp.id = "1";
    bp.breakpointtype = type;
    bp.state = state;
    bp.temporary = temporary;
    bp.filename = "/a.php";
    bp.lineno = 12;
    bp.classname = "Foo";
    bp.functionname = "bar";
    bp.exception = "RuntimeException";
    bp.expression = "$i > 2";
    bp.hit_count = 3;
    return bp;
  };
  // A call breakpoint on a plain function has no class. The cell still keeps the separator, giving
  // "::bar".
  TBreakpoint noClass = make(TBreakpointType::btCall, true, false);
  noClass.classname.clear();
  using T = TBreakpointType;
  // The icon index is 0 for enabled or 1 for disabled, plus 2 when temporary. A disabled temporary
  // entry is therefore 1 + 2 = 3 with the letters "TD", and an enabled temporary one is 0 + 2 = 2
  // with "TE".
  const struct {
    TBreakpoint bp;
    Names texts;
    int icon;
  } cases[] = {
      {make(T::btLine, false, true), {"TD", "Line", "/a.php:12", "3"}, 3},
      {make(T::btLine, true, false), {"E", "Line", "/a.php:12", "3"}, 0},
      {make(T::btCall, false, false), {"D", "Call", "Foo::bar", "3"}, 1},
      {noClass, {"E", "Call", "::bar", "3"}, 0},
      {make(T::btReturn, true, true), {"TE", "Return", "Foo::bar", "3"}, 2},
      {make(T::btException, true, false), {"E", "Exception", "RuntimeException", "3"}, 0},
      {make(T::btConditional, true, false), {"E", "Conditional", "$i > 2", "3"}, 0},
      {make(T::btWatch, false, false), {"D", "Watch", "$i > 2", "3"}, 1},
  };
  TBreakpoints list;
  for (const auto& c : cases) list.push_back(c.bp);
  form.SetBreakpoints(list);
  const QAbstractItemModel* model = form.VirtualStringTree1->model();
  // Fatal on a mismatch, because the loop below uses the row number as an index into the case
  // table.
  ASSERT_EQ(model->rowCount(), static_cast<int>(std::size(cases)));
  for (int r = 0; r < model->rowCount(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(RowTexts(form.VirtualStringTree1, r), cases[r].texts);
    const QVariant icon = model->index(r, 0).data(Qt::DecorationRole);
    ASSERT_TRUE(icon.canConvert<QIcon>());
    // Copies of a QIcon share their cache key, so equal keys prove that the cell hands out this
    // very list entry and not an icon that merely looks like it.
    EXPECT_EQ(icon.value<QIcon>().cacheKey(), form.ImageList1[cases[r].icon].cacheKey());
    for (int c = 1; c < 4; ++c) EXPECT_FALSE(model->index(r, c).data(Qt::DecorationRole).isValid()) << c;
  }
}

TEST_F(BreakpointsWindow, IconsAreDiscsWithAGreenOrGreyT) {
  ASSERT_EQ(form.ImageList1.size(), 4);
  auto image = [this](int i) { return form.ImageList1[i].pixmap(9, 9).toImage(); };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QImage img = image(i);
    EXPECT_EQ(img.size(), QSize(9, 9));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "the corners stay clear";
    // Below the letter the disc shows its colour: red when enabled.
    const QColor disc = img.pixelColor(2, 5);
    // Even indexes are the enabled icons and odd ones the disabled, matching the index rule of the
    // cell test above.
    const bool enabled = i % 2 == 0;
    if (enabled) {
      EXPECT_GT(disc.red(), 150);
      EXPECT_LT(disc.green(), 60);
    } else {
      EXPECT_EQ(disc.red(), disc.green());
      EXPECT_EQ(disc.green(), disc.blue());
    }
    // The centre pixel of the 9 by 9 image lies on the stem of the T. Icons 0 and 1 carry no
    // letter, so there it must equal the disc colour sampled before.
    const QColor stem = img.pixelColor(4, 4);
    if (i < 2) {
      EXPECT_EQ(stem, disc) << "no letter";
    } else if (enabled) {
      EXPECT_GT(stem.green(), 120);
      EXPECT_LT(stem.red(), 60);
    } else {
      EXPECT_EQ(stem.red(), stem.green());
      EXPECT_GT(stem.red(), disc.red()) << "a lighter grey T";
    }
  }
}

// Id "2" occurs twice in the first list, with handles 12 and 13. The second list brings it with 0
// and must get 12, the first match, while "9" is new and keeps 19.
TEST_F(BreakpointsWindow, NewListKeepsMarkerHandlesById) {
  form.SetBreakpoints({Bp("1", 11), Bp("2", 12), Bp("2", 13)});
  form.SetBreakpoints({Bp("2", 0), Bp("9", 19), Bp("1", 0)});
  // An id seen before takes the handle of its first entry; a new id keeps its own.
  EXPECT_EQ(Ids(), (Names{"2", "9", "1"}));
  EXPECT_EQ(Handles(form.breakpoints()), (std::vector<int>{12, 19, 11}));
  EXPECT_EQ(form.VirtualStringTree1->model()->rowCount(), 3);
  EXPECT_EQ(RowTexts(form.VirtualStringTree1, 1)[2], "/srv/www/9.php:10");
}

// The expected ids follow from starting at the list's length and counting up past ids in use. With
// 2, 3 and 5 present the length is 3, which is taken, so the entry gets 4. The length is then 4,
// and as 4 and 5 are taken the next one gets 6.
TEST_F(BreakpointsWindow, LocalIds) {
  const struct {
    const char* name;
    std::function<void(TDebugBreakpointsForm1&)> steps;
    Names ids;
  } cases[] = {
      {"numbered by the length", [](auto& f) { f.AddBreakpoint(Bp("")); f.AddBreakpoint(Bp("")); },
       {"0", "1"}},
      {"a given id is kept", [](auto& f) { f.AddBreakpoint(Bp("")); f.AddBreakpoint(Bp("148700001")); f.AddBreakpoint(Bp("")); },
       {"0", "148700001", "2"}},
      {"after a removal the length is taken",
       [](auto& f) {
         for (int i = 0; i < 3; ++i) f.AddBreakpoint(Bp(""));
         f.RemoveBreakpoint(Bp("0"));
         f.AddBreakpoint(Bp(""));
       },
       {"1", "2", "3"}},
      {"engine ids that look like lengths",
       [](auto& f) {
         f.SetBreakpoints({Bp("2"), Bp("3"), Bp("5")});
         f.AddBreakpoint(Bp(""));
         f.AddBreakpoint(Bp(""));
       },
       {"2", "3", "5", "4", "6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case, since local ids depend on what the list already holds.
    TDebugBreakpointsForm1 window(nullptr);
    c.steps(window);
    Names ids;
    for (const TBreakpoint& bp : window.breakpoints()) ids.push_back(bp.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(window.VirtualStringTree1->model()->rowCount(), static_cast<int>(c.ids.size()));
  }
}

TEST_F(BreakpointsWindow, AddedEntryKeepsItsMarkerHandle) {
  form.SetBreakpoints({Bp("1", 11)});
  form.AddBreakpoint(Bp("", 21));
  EXPECT_EQ(Handles(form.breakpoints()), (std::vector<int>{11, 21}));
}

// What the owner writes into an entry (a marker handle, a line the marker
// moved to) is in the list and on the screen at once, and a later list from
// the engine still finds the handle there.
TEST_F(BreakpointsWindow, ChangedEntryIsWhatTheListAndTheRowShow) {
  // Works on its own copy and returns it, so a changed entry can be written inline in the table.
  const auto with = [](TBreakpoint bp, std::function<void(TBreakpoint&)> change) {
    change(bp);
    return bp;
  };
  // The order of the cases matters, because they share one form and handles carry over by id. The
  // 27 from the first case is still attached to "2" when the second case sets its list, and goes
  // only because that case writes an entry with handle 0. A case that leaves entry 1 alone would
  // find 27 there if it came directly after the first.
  const struct {
    const char* what;
    size_t index;
    TBreakpoint entry;
    bool changed;
    std::vector<int> handles;
    Names row1;
  } cases[] = {
      {"a marker handle", 1, Bp("2", 27), true, {11, 27, 0}, {"E", "Line", "/srv/www/2.php:10", "0"}},
      {"a line from the editor", 1, with(Bp("2"), [](TBreakpoint& b) { b.lineno = 31; }), true,
       {11, 0, 0}, {"E", "Line", "/srv/www/2.php:31", "0"}},
      {"the first entry", 0, with(Bp("1", 11), [](TBreakpoint& b) { b.state = false; }), true,
       {11, 0, 0}, {"E", "Line", "/srv/www/2.php:10", "0"}},
      {"past the end", 3, Bp("9", 99), false, {11, 0, 0}, {"E", "Line", "/srv/www/2.php:10", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form.SetBreakpoints({Bp("1", 11), Bp("2"), Bp("3")});
    // The result tells whether the index was inside the list. Index 3 with three entries returns
    // false and must leave list and rows untouched.
    EXPECT_EQ(form.ChangeBreakpoint(c.index, c.entry), c.changed);
    EXPECT_EQ(Ids(), (Names{"1", "2", "3"}));
    EXPECT_EQ(Handles(form.breakpoints()), c.handles);
    EXPECT_EQ(form.VirtualStringTree1->model()->rowCount(), 3);
    EXPECT_EQ(RowTexts(form.VirtualStringTree1, 1), c.row1);
    // Compares each cell with the text computed from the stored entry, so the view cannot show an
    // older state than the list holds.
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column)
        EXPECT_EQ(RowTexts(form.VirtualStringTree1, row)[static_cast<size_t>(column)],
                  TDebugBreakpointsForm1::VirtualStringTree1GetText(form.breakpoints()[static_cast<size_t>(row)], column)
                      .toStdString())
            << row << "," << column;
    // The order is reversed so that handles can only be found by id, not by position: 11, 27, 0
    // must come back as 0, 27, 11.
    form.SetBreakpoints({Bp("3"), Bp("2"), Bp("1")});
    EXPECT_EQ(Handles(form.breakpoints()), (std::vector<int>{c.handles[2], c.handles[1], c.handles[0]}));
  }
}

TEST_F(BreakpointsWindow, MenuStateFollowsTheFocusedRow) {
  form.SetBreakpoints({Bp("1"), Bp("2")});
  QTreeView* view = form.VirtualStringTree1;
  auto states = [this] {
    return Names{form.Addbreakpoint1->isEnabled() ? "add" : "-", form.Editbreakpoint1->isEnabled() ? "edit" : "-",
                 form.Removebreakpoint1->isEnabled() ? "remove" : "-",
                 form.Removeallbreakpoints1->isEnabled() ? "all" : "-"};
  };
  // Opening the menu away from the rows leaves no row to act on, so edit and remove are disabled
  // while the two commands that need no row stay available.
  QMenu* menu = OpenPopup(view, form.PopupMenu1, EmptyPoint(view));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(states(), (Names{"add", "-", "-", "all"}));
  // A disabled item does nothing when clicked.
  Choose(menu, form.Removebreakpoint1);
  menu->close();
  EXPECT_EQ(Ids(), (Names{"1", "2"}));
  menu = OpenPopup(view, form.PopupMenu1, RowPoint(view, 1));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(states(), (Names{"add", "edit", "remove", "all"}));
  menu->close();
}

// The command is given on the third row, yet both entries with id "4" go. The engine is told once
// per id, not once per entry, hence a single "delete 4".
TEST_F(BreakpointsWindow, RemoveTakesEveryEntryOfTheRowsId) {
  form.SetBreakpoints({Bp("4"), Bp("7"), Bp("4")});
  Command(2, form.Removebreakpoint1);
  EXPECT_EQ(Ids(), (Names{"7"}));
  EXPECT_EQ(form.VirtualStringTree1->model()->rowCount(), 1);
  EXPECT_EQ(calls, (Names{"delete 4"}));
}

TEST_F(BreakpointsWindow, RemoveWithAnUnknownIdChangesNothing) {
  form.SetBreakpoints({Bp("4"), Bp("7")});
  form.RemoveBreakpoint(Bp("5"));
  EXPECT_EQ(Ids(), (Names{"4", "7"}));
}

// The second "4" is skipped when reporting, and the remaining ids keep the order of their first
// appearance: 4, 7, 1.
TEST_F(BreakpointsWindow, RemoveAllReportsEachIdOnceInListOrder) {
  form.SetBreakpoints({Bp("4"), Bp("7"), Bp("4"), Bp("1")});
  Command(-1, form.Removeallbreakpoints1);
  EXPECT_TRUE(form.breakpoints().empty());
  EXPECT_EQ(form.VirtualStringTree1->model()->rowCount(), 0);
  EXPECT_EQ(calls, (Names{"delete 4", "delete 7", "delete 1"}));
}

TEST_F(BreakpointsWindow, AddCommandReportsTheRecordWithoutItsLocalId) {
  form.SetBreakpoints({Bp("148700001")});
  // The steps must be queued before the command is issued, since the command runs the editor
  // modally and returns only after it is closed.
  modal.Then([](TDebugBreakpointEditForm1& editor) {
    ChooseEntry(editor.ComboBox1, "line");
    TypeInto(editor.Edit1, "/srv/www/new.php");
    TypeInto(editor.Edit2, "8");
    QTest::mouseClick(editor.Button1, Qt::LeftButton);
  });
  Command(-1, form.Addbreakpoint1);
  ASSERT_TRUE(modal.Ran());
  // One entry was present, so the new one gets the local id "1", the length of the list. The
  // engine's long id plays no part in the numbering.
  EXPECT_EQ(Ids(), (Names{"148700001", "1"}));
  EXPECT_EQ(RowTexts(form.VirtualStringTree1, 1), (Names{"E", "Line", "/srv/www/new.php:8", "0"}));
  // The recorded text ends after the blank because the reported record has an empty id. The local
  // "1" exists only in the window's list. A failure here is fatal, which protects the access to
  // the first reported record below.
  ASSERT_EQ(calls, (Names{"add "}));
  EXPECT_EQ(reported[0].filename, "/srv/www/new.php");
  EXPECT_EQ(reported[0].lineno, 8);
  EXPECT_TRUE(reported[0].state);
  EXPECT_EQ(reported[0].hit_condition, ">=");
  EXPECT_TRUE(form.findChildren<TDebugBreakpointEditForm1*>().isEmpty()) << "the editor is freed";
}

TEST_F(BreakpointsWindow, CancelledCommandsChangeNothing) {
  form.SetBreakpoints({Bp("3")});
  // Both commands run on row 0 and change the type before cancelling, so an editor that wrote
  // straight into the list would be caught by the type check.
  for (QAction* action : {form.Addbreakpoint1, form.Editbreakpoint1}) {
    SCOPED_TRACE(action->text().toStdString());
    modal.Then([](TDebugBreakpointEditForm1& editor) {
      ChooseEntry(editor.ComboBox1, "exception");
      QTest::mouseClick(editor.Button2, Qt::LeftButton);
    });
    Command(0, action);
    ASSERT_TRUE(modal.Ran());
    EXPECT_EQ(Ids(), (Names{"3"}));
    EXPECT_EQ(form.breakpoints()[0].breakpointtype, TBreakpointType::btLine);
    EXPECT_TRUE(calls.empty());
  }
}

TEST_F(BreakpointsWindow, EditCommandReplacesTheEntryAndReportsIt) {
  form.SetBreakpoints({Bp("1", 11), Bp("2", 12)});
  modal.Then([](TDebugBreakpointEditForm1& editor) {
    // The id shown in the editor proves that it was opened for the row of the command and not for
    // the first entry.
    EXPECT_EQ(editor.LabelId->text(), "2");
    TypeInto(editor.Edit2, "44");
    ChooseEntry(editor.ComboBox2, "Disabled");
    QTest::mouseClick(editor.Button1, Qt::LeftButton);
  });
  Command(1, form.Editbreakpoint1);
  ASSERT_TRUE(modal.Ran());
  EXPECT_EQ(Ids(), (Names{"1", "2"}));
  EXPECT_EQ(form.breakpoints()[1].lineno, 44);
  EXPECT_FALSE(form.breakpoints()[1].state);
  // The editor has no field for the marker handle, so it has to survive the replacement for the
  // entry to stay tied to its marker.
  EXPECT_EQ(form.breakpoints()[1].sci_handler, 12);
  EXPECT_EQ(RowTexts(form.VirtualStringTree1, 1), (Names{"D", "Line", "/srv/www/2.php:44", "0"}));
  ASSERT_EQ(calls, (Names{"edit 2"}));
  EXPECT_EQ(reported[0].lineno, 44);
}

TEST_F(BreakpointsWindow, EditWithoutACallbackDropsTheChange) {
  form.OnBreakpointEdit(nullptr);
  form.SetBreakpoints({Bp("2")});
  modal.Then([](TDebugBreakpointEditForm1& editor) {
    TypeInto(editor.Edit2, "44");
    QTest::mouseClick(editor.Button1, Qt::LeftButton);
  });
  Command(0, form.Editbreakpoint1);
  ASSERT_TRUE(modal.Ran());
  EXPECT_EQ(form.breakpoints()[0].lineno, 10);
  EXPECT_EQ(RowTexts(form.VirtualStringTree1, 0)[2], "/srv/www/2.php:10");
}

}  // namespace
