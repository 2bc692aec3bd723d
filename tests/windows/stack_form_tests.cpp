// The stack window: one row per frame in the order given, and the row the
// user picks reaching the main window as a source line or a context depth.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "windows/DebugStackForm.h"
#include "windows/stack_breakpoint_fixture.h"

namespace {

using namespace bpforms_test;

// Checks the stack window by feeding it frames and working its tree with clicks and the popup
// menu. Frame builds one entry, taking the type last, as the window shows it, although TStackItem
// holds it second. The fixture turns each callback into a line of text in calls, so a test
// compares what was reported, with which arguments and how often, in one step. Tests fill the
// stack first, then act on a row or on the empty area below the rows.
TStackItem Frame(int level, const std::string& file, int line, const std::string& where,
                 const std::string& type = "file") {
  return TStackItem{level, type, file, line, where};
}

class StackWindowTest : public ::testing::Test {
 protected:
  // The window is shown before any test acts, because clicks are aimed at row rectangles that the
  // view has to lay out. The height must leave free space below three rows, or EmptyPoint would
  // hit a frame.
  StackWindowTest() {
    form.resize(500, 200);
    form.show();
    form.OnStackSelect([this](TDebugStackForm& sender, const std::string& file, int line, int depth) {
      EXPECT_EQ(&sender, &form);
      calls.push_back("select " + file + ":" + std::to_string(line) + " depth " + std::to_string(depth));
    });
    form.OnGetContext([this](TDebugStackForm& sender, int depth) {
      EXPECT_EQ(&sender, &form);
      calls.push_back("context depth " + std::to_string(depth));
    });
  }

  // Each level equals its row number, and files and lines all differ, so a report from the wrong
  // row cannot match: row 2 gives "select /srv/x.php:17 depth 2".
  void SetThreeFrames() {
    form.SetStack({Frame(0, "/srv/lib/inner.php", 5, "inner"), Frame(1, "/srv/lib/mid.php", 9, "mid"),
                   Frame(2, "/srv/x.php", 17, "foo")});
  }

  TDebugStackForm form{nullptr};
  std::vector<std::string> calls;
};

TEST_F(StackWindowTest, LayoutCaptionColumnsAndMenu) {
  EXPECT_EQ(form.windowTitle(), "Stack");
  QTreeView* view = form.findChild<QTreeView*>("tree");
  ASSERT_EQ(view, form.TreeView);
  EXPECT_EQ(HeaderTexts(view), (std::vector<std::string>{"Level", "File", "Line", "Where", "Type"}));
  EXPECT_EQ(view->header()->sectionSize(0), 40);
  EXPECT_EQ(view->header()->sectionSize(1), 250);
  EXPECT_EQ(view->header()->sectionSize(2), 40);
  EXPECT_TRUE(view->header()->sectionsMovable());
  EXPECT_EQ(view->header()->sectionResizeMode(1), QHeaderView::Interactive);
  // With sorting off, a header click cannot disturb the order in which the frames were given.
  EXPECT_FALSE(view->isSortingEnabled());
  EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
  ASSERT_NE(form.findChild<QMenu*>("menu"), nullptr);
  QAction* item = form.findChild<QAction*>("getContext");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "GetContext");
}

TEST_F(StackWindowTest, FrameCellsInColumnOrderAndNoChildren) {
  form.SetStack({Frame(2, "/srv/x.php", 17, "foo", "file")});
  QTreeView* view = form.TreeView;
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(RowTexts(view, 0), (std::vector<std::string>{"2", "/srv/x.php", "17", "foo", "file"}));
  EXPECT_FALSE(view->model()->hasChildren(view->model()->index(0, 0)));
}

TEST_F(StackWindowTest, NewStackReplacesRowsAndEmptyOrClearedStackLeavesNone) {
  SetThreeFrames();
  form.SetStack({Frame(0, "/srv/b.php", 3, "{main}", "eval")});
  QTreeView* view = form.TreeView;
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(RowTexts(view, 0), (std::vector<std::string>{"0", "/srv/b.php", "3", "{main}", "eval"}));

  form.SetStack({});
  EXPECT_EQ(view->model()->rowCount(), 0);
  SetThreeFrames();
  form.ClearStack();
  EXPECT_EQ(view->model()->rowCount(), 0);
}

TEST_F(StackWindowTest, DoubleClickPassesTheRowDoubleClicked) {
  SetThreeFrames();
  QTreeView* view = form.TreeView;
  ClickRow(view, 0);
  ASSERT_EQ(view->currentIndex().row(), 0);
  // The expected list has exactly one entry, so neither the single click on row 0 nor the first
  // click of the double-click may report a frame.
  DoubleClickAt(view, RowPoint(view, 2));
  EXPECT_EQ(calls, (std::vector<std::string>{"select /srv/x.php:17 depth 2"}));
}

TEST_F(StackWindowTest, DoubleClickOutsideTheRowsOrWithoutCallbackDoesNothing) {
  SetThreeFrames();
  QTreeView* view = form.TreeView;
  DoubleClickAt(view, EmptyPoint(view));
  EXPECT_TRUE(calls.empty());
  // Passing null removes the callback; a double-click on a real row must then be harmless.
  form.OnStackSelect(nullptr);
  DoubleClickAt(view, RowPoint(view, 1));
  EXPECT_TRUE(calls.empty());
}

TEST_F(StackWindowTest, GetContextAsksForTheFocusedFrame) {
  SetThreeFrames();
  QTreeView* view = form.TreeView;
  // The right click itself makes row 1 the focused row, and the depth reported comes from there.
  QMenu* menu = OpenPopup(view, form.PopupMenu, RowPoint(view, 1));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(form.GetContextAction->isEnabled());
  Choose(menu, form.GetContextAction);
  EXPECT_EQ(calls, (std::vector<std::string>{"context depth 1"}));
}

TEST_F(StackWindowTest, GetContextIsDisabledWithoutAFocusedRow) {
  // A new stack has no focused row; a click below the rows gives none either.
  for (const bool withFrames : {false, true}) {
    SCOPED_TRACE(withFrames ? "three frames" : "empty stack");
    if (withFrames) SetThreeFrames(); else form.ClearStack();
    QTreeView* view = form.TreeView;
    QMenu* menu = OpenPopup(view, form.PopupMenu, EmptyPoint(view));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(form.GetContextAction->isEnabled());
    Choose(menu, form.GetContextAction);
    // Choosing a disabled item may leave the menu open. It is closed here so that the visibility
    // check in OpenPopup proves a fresh opening in the next pass.
    menu->close();
    EXPECT_TRUE(calls.empty());
  }
}

}  // namespace
