// The breakpoints window: the rows of the list it is shown, the popup
// commands reported through callbacks (the rows change only when the owner
// shows the changed list), and the state icons.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTest>

#include "windows/stack_breakpoint_fixture.h"

namespace {

using namespace bpforms_test;
using Names = std::vector<std::string>;

// Drives the breakpoints window the way a user would and compares its rows, icons, menu items and
// callbacks with the expected ones. The tests build records here, hand them to the form with
// ShowBreakpoints, and run popup commands through the fixture, whose callbacks note each report in
// calls and reported. A command that opens the editor blocks until the dialog closes, so the
// script for the dialog is queued with modal.Then before Command is called. Rows are expected to
// stay as last shown until a new list is passed in, so most command tests check both the report
// and the unchanged list.
TBreakpoint Bp(const std::string& id, int sci = 0) {
  TBreakpoint bp;
  bp.id = id;
  bp.marker = sci;
  bp.breakpointtype = TBreakpointType::btLine;
  bp.filename = "/srv/www/" + (id.empty() ? std::string("new") : id) + ".php";
  bp.lineno = 10;
  bp.enabled = true;
  bp.hit_condition = ">=";
  return bp;
}

std::vector<int> Handles(const TBreakpoints& list) {
  std::vector<int> out;
  for (const TBreakpoint& bp : list) out.push_back(bp.marker);
  return out;
}

using BreakpointsWindow = BreakpointsWindowTest;

TEST_F(BreakpointsWindow, LayoutCaptionColumnsAndMenu) {
  EXPECT_EQ(form.windowTitle(), "Breakpoints");
  QTreeView* view = form.findChild<QTreeView*>("tree");
  ASSERT_EQ(view, form.TreeView);
  EXPECT_EQ(HeaderTexts(view), (Names{"", "Type", "Breakpoint data", "Hits"}));
  // The state and type columns start wider: the icon with "TD" beside it,
  // and "Conditional", fit them whole.
  const int widths[] = {25, 60, 200, 40};
  // These are lower bounds, since the sizes actually given may grow with the font; the two checks
  // after the loop demand strictly more for the first two columns.
  for (int c = 0; c < 4; ++c) EXPECT_GE(view->header()->sectionSize(c), widths[c]) << c;
  EXPECT_GT(view->header()->sectionSize(0), 25);
  EXPECT_GT(view->header()->sectionSize(1), 60);
  EXPECT_TRUE(view->header()->sectionsMovable());
  EXPECT_FALSE(view->isSortingEnabled());
  EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
  QMenu* menu = form.findChild<QMenu*>("menu");
  ASSERT_NE(menu, nullptr);
  Names items;
  for (const QAction* a : menu->actions()) items.push_back((a->objectName() + " " + a->text()).toStdString());
  EXPECT_EQ(items, (Names{"add Add breakpoint...", "edit Edit breakpoint...",
                          "remove Remove breakpoint",
                          "removeAll Remove all breakpoints"}));
}

// The paths' column takes the room the other columns leave, at least 200
// pixels, and follows the window's width until the columns are set some
// other way: by the user's drag or by a saved layout put back.
TEST_F(BreakpointsWindow, ThePathsColumnTakesTheRoomLeftUntilTheColumnsAreSetOtherwise) {
  QHeaderView* header = form.TreeView->header();
  QWidget* viewport = form.TreeView->viewport();
  // True when the right edge of the last column lands exactly on the viewport's right edge, so
  // neither a gap nor a horizontal overflow passes.
  const auto fills = [&] {
    return header->sectionViewportPosition(3) + header->sectionSize(3) == viewport->width();
  };
  // The events have to be processed before any width is read, because the header follows the new
  // window size only once the resize has been delivered.
  const auto resized = [&](int width) {
    form.resize(width, 240);
    QApplication::processEvents();
  };
  EXPECT_TRUE(fills()) << header->sectionSize(2) << " in " << viewport->width();
  for (int width : {800, 600, 1100}) {
    resized(width);
    EXPECT_TRUE(fills()) << width << ": " << header->sectionSize(2) << " in " << viewport->width();
  }
  // The other three columns need at least 25 + 60 + 40 = 125 pixels, so a 250 pixel window leaves
  // 125 or less for the paths, and the minimum of 200 applies instead.
  resized(250);
  EXPECT_EQ(header->sectionSize(2), 200);

  resized(700);
  // Taken before the manual resize below, so the saved state holds the width that filled the 700
  // pixel window and not 150.
  const QByteArray saved = header->saveState();
  // Stands in for the user's drag. 150 lies under the automatic minimum of 200, so the loop also
  // shows that the minimum no longer applies once the column has been set by hand.
  header->resizeSection(2, 150);
  for (int width : {900, 500}) {
    resized(width);
    EXPECT_EQ(header->sectionSize(2), 150) << width;
  }

  // A second window, which has never had a column resized, so that only the restored state can
  // stop its paths column from following the width.
  TDebugBreakpointsForm restored(nullptr);
  restored.resize(420, 240);
  restored.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&restored));
  ASSERT_TRUE(restored.TreeView->header()->restoreState(saved));
  // Read after the restore and before the window grows from 420 to 1000, so the later comparison
  // isolates the effect of the resize.
  const int asSaved = restored.TreeView->header()->sectionSize(2);
  restored.resize(1000, 240);
  QApplication::processEvents();
  EXPECT_EQ(restored.TreeView->header()->sectionSize(2), asSaved);
}

TEST_F(BreakpointsWindow, CellTextsAndIconOfEveryKind) {
  // Fills the fields of every kind at once, so each expected text also proves that the cell picks
  // the fields of its own type and ignores the rest.
  auto make = [](TBreakpointType type, bool state, bool temporary) {
    TBreakpoint bp;
    bp.id = "1";
    bp.breakpointtype = type;
    bp.enabled = state;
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
  TBreakpoint noClass = make(TBreakpointType::btCall, true, false);
  noClass.classname.clear();
  // Both copies are made before either state is set, so the two records differ in nothing but
  // resolved.
  TBreakpoint resolved = make(TBreakpointType::btLine, true, false), unresolved = resolved;
  resolved.resolved = TBreakpointResolved::Resolved;
  unresolved.resolved = TBreakpointResolved::Unresolved;
  using T = TBreakpointType;
  // The icon index is 1 for disabled plus 2 for temporary: a disabled temporary breakpoint gives 1
  // + 2 = 3, an enabled temporary one 2. An unresolved breakpoint takes 4 even though it is
  // enabled.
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
      {resolved, {"E", "Line", "/a.php:12", "3"}, 0},
      {unresolved, {"E", "Line", "/a.php:12", "3"}, 4},
  };
  TBreakpoints list;
  for (const auto& c : cases) list.push_back(c.bp);
  form.ShowBreakpoints(list);
  const QAbstractItemModel* model = form.TreeView->model();
  // Fatal on a mismatch, because the loop below uses the row number as an index into cases.
  ASSERT_EQ(model->rowCount(), static_cast<int>(std::size(cases)));
  for (int r = 0; r < model->rowCount(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(RowTexts(form.TreeView, r), cases[r].texts);
    const QVariant icon = model->index(r, 0).data(Qt::DecorationRole);
    ASSERT_TRUE(icon.canConvert<QIcon>());
    // Copies of one QIcon share a cache key, so this checks that the cell uses that very icon
    // without comparing pixels.
    EXPECT_EQ(icon.value<QIcon>().cacheKey(), form.StateIcons[cases[r].icon].cacheKey());
    for (int c = 1; c < 4; ++c) EXPECT_FALSE(model->index(r, c).data(Qt::DecorationRole).isValid()) << c;
    // Only a breakpoint the engine has said something of explains itself.
    const QString tip = model->index(r, 0).data(Qt::ToolTipRole).toString();
    // Only the word before the first colon is compared. An empty tooltip yields an empty section,
    // which matches the last branch.
    EXPECT_EQ(tip.section(QLatin1Char(':'), 0, 0).toStdString(),
              cases[r].bp.resolved == TBreakpointResolved::Resolved     ? "Resolved"
              : cases[r].bp.resolved == TBreakpointResolved::Unresolved ? "Unresolved"
                                                                        : "");
  }
}

TEST_F(BreakpointsWindow, IconsAreDiscsWithAGreenOrGreyT) {
  ASSERT_EQ(form.StateIcons.size(), 5);
  // Rendered at 9 by 9, so pixel (4, 4) is the exact centre and (4, 0) the middle of the top edge.
  auto image = [this](int i) { return form.StateIcons[i].pixmap(9, 9).toImage(); };
  {
    // The fifth, of a breakpoint where the engine found no code, is a red
    // ring with nothing inside.
    const QImage ring = image(4);
    EXPECT_EQ(qAlpha(ring.pixel(4, 4)), 0) << "hollow";
    EXPECT_GT(ring.pixelColor(4, 0).red(), 150);
    EXPECT_GT(qAlpha(ring.pixel(4, 0)), 0);
  }
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QImage img = image(i);
    EXPECT_EQ(img.size(), QSize(9, 9));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "the corners stay clear";
    // Below the letter the disc shows its colour: red when enabled.
    const QColor disc = img.pixelColor(2, 5);
    // Even indexes are the enabled icons, 0 plain and 2 with the letter; odd ones are their
    // disabled counterparts.
    const bool enabled = i % 2 == 0;
    if (enabled) {
      EXPECT_GT(disc.red(), 150);
      EXPECT_LT(disc.green(), 60);
    } else {
      EXPECT_EQ(disc.red(), disc.green());
      EXPECT_EQ(disc.green(), disc.blue());
    }
    // The centre pixel lies on the stem of the T, so on the two icons without a letter it must
    // equal the disc colour sampled beside it.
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

TEST_F(BreakpointsWindow, MenuStateFollowsTheFocusedRow) {
  form.ShowBreakpoints({Bp("1"), Bp("2")});
  QTreeView* view = form.TreeView;
  auto states = [this] {
    return Names{form.AddAction->isEnabled() ? "add" : "-", form.EditAction->isEnabled() ? "edit" : "-",
                 form.RemoveAction->isEnabled() ? "remove" : "-",
                 form.RemoveAllAction->isEnabled() ? "all" : "-"};
  };
  // Opened over empty space, the popup has no row to act on, so only the two commands that need
  // none are enabled.
  QMenu* menu = OpenPopup(view, form.PopupMenu, EmptyPoint(view));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(states(), (Names{"add", "-", "-", "all"}));
  // A disabled item does nothing when clicked.
  Choose(menu, form.RemoveAction);
  menu->close();
  EXPECT_EQ(Ids(), (Names{"1", "2"}));
  menu = OpenPopup(view, form.PopupMenu, RowPoint(view, 1));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(states(), (Names{"add", "edit", "remove", "all"}));
  menu->close();
}

TEST_F(BreakpointsWindow, RemoveReportsTheRowAndLeavesTheListToItsOwner) {
  form.ShowBreakpoints({Bp("4"), Bp("7")});
  // Row 1 is the second entry, and the report must carry its id 7, not the row number.
  Command(1, form.RemoveAction);
  EXPECT_EQ(calls, (Names{"delete 7"}));
  EXPECT_EQ(Ids(), (Names{"4", "7"})) << "the owner shows the list without it";
}

// Each removal may show the list anew (the owner does): every row of the
// list as it was is reported once, in order.
TEST_F(BreakpointsWindow, RemoveAllReportsEachRowOnceInListOrder) {
  // The ids are deliberately unsorted, so the expected order can come only from the list.
  form.ShowBreakpoints({Bp("4"), Bp("7"), Bp("1")});
  // Replaces the fixture's callback, so it has to note the call itself. The list shrinks from 4,
  // 7, 1 to 7, 1, then to 1, then to nothing. A loop over live row numbers would report 4 at row
  // 0, then find 1 at row 1 and miss 7.
  form.OnBreakpointDelete([this](TDebugBreakpointsForm&, const TBreakpoint& bp) {
    calls.push_back("delete " + bp.id);
    TBreakpoints rest;
    for (const TBreakpoint& b : form.breakpoints())
      if (b.id != bp.id) rest.push_back(b);
    form.ShowBreakpoints(rest);
  });
  Command(-1, form.RemoveAllAction);
  EXPECT_TRUE(form.breakpoints().empty());
  EXPECT_EQ(form.TreeView->model()->rowCount(), 0);
  EXPECT_EQ(calls, (Names{"delete 4", "delete 7", "delete 1"}));
}

TEST_F(BreakpointsWindow, AddCommandReportsTheNewRecordWithoutAnId) {
  form.ShowBreakpoints({Bp("148700001")});
  modal.Then([](TDebugBreakpointEditForm& editor) {
    ChooseEntry(editor.TypeBox, "line");
    TypeInto(editor.FilenameEdit, "/srv/www/new.php");
    TypeInto(editor.LineNumberEdit, "8");
    QTest::mouseClick(editor.OkButton, Qt::LeftButton);
  });
  Command(-1, form.AddAction);
  ASSERT_TRUE(modal.Ran());
  EXPECT_EQ(Ids(), (Names{"148700001"})) << "the owner shows the list with it";
  // The id after the space is empty. The check is fatal because reported[0] is read next.
  ASSERT_EQ(calls, (Names{"add "}));
  EXPECT_EQ(reported[0].filename, "/srv/www/new.php");
  EXPECT_EQ(reported[0].lineno, 8);
  // The script never touched the state or the hit condition, so these two values are what a new
  // record starts with.
  EXPECT_TRUE(reported[0].enabled);
  EXPECT_EQ(reported[0].hit_condition, ">=");
  EXPECT_TRUE(form.findChildren<TDebugBreakpointEditForm*>().isEmpty()) << "the editor is freed";
}

TEST_F(BreakpointsWindow, CancelledCommandsChangeNothing) {
  form.ShowBreakpoints({Bp("3")});
  for (QAction* action : {form.AddAction, form.EditAction}) {
    SCOPED_TRACE(action->text().toStdString());
    modal.Then([](TDebugBreakpointEditForm& editor) {
      // Changes a field before cancelling, so an edit that leaked into the stored record would
      // show up as a type other than btLine.
      ChooseEntry(editor.TypeBox, "exception");
      QTest::mouseClick(editor.CancelButton, Qt::LeftButton);
    });
    Command(0, action);
    ASSERT_TRUE(modal.Ran());
    EXPECT_EQ(Ids(), (Names{"3"}));
    EXPECT_EQ(form.breakpoints()[0].breakpointtype, TBreakpointType::btLine);
    EXPECT_TRUE(calls.empty());
  }
}

TEST_F(BreakpointsWindow, EditCommandReportsTheChangedEntryByItsId) {
  form.ShowBreakpoints({Bp("1", 11), Bp("2", 12)});
  modal.Then([](TDebugBreakpointEditForm& editor) {
    EXPECT_EQ(editor.IdLabel->text(), "2");
    TypeInto(editor.LineNumberEdit, "44");
    ChooseEntry(editor.StateBox, "Disabled");
    QTest::mouseClick(editor.OkButton, Qt::LeftButton);
  });
  Command(1, form.EditAction);
  ASSERT_TRUE(modal.Ran());
  // The stored line is still 10 while the report says 44, so the editor must work on a copy of the
  // record.
  EXPECT_EQ(form.breakpoints()[1].lineno, 10) << "the owner shows the changed list";
  ASSERT_EQ(calls, (Names{"edit 2"}));
  EXPECT_EQ(reported[0].id, "2");
  EXPECT_EQ(reported[0].lineno, 44);
  EXPECT_FALSE(reported[0].enabled);
}

TEST_F(BreakpointsWindow, EditWithoutACallbackDropsTheChange) {
  // Clears the callback, so pressing Ok has nobody to report to and must leave both the stored
  // record and the displayed text as they were.
  form.OnBreakpointEdit(nullptr);
  form.ShowBreakpoints({Bp("2")});
  modal.Then([](TDebugBreakpointEditForm& editor) {
    TypeInto(editor.LineNumberEdit, "44");
    QTest::mouseClick(editor.OkButton, Qt::LeftButton);
  });
  Command(0, form.EditAction);
  ASSERT_TRUE(modal.Ran());
  EXPECT_EQ(form.breakpoints()[0].lineno, 10);
  EXPECT_EQ(RowTexts(form.TreeView, 0)[2], "/srv/www/2.php:10");
}

}  // namespace
