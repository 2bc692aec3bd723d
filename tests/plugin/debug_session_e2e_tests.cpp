// A whole debug session in vireo-host with the plugin module and a real PHP
// engine with Xdebug, driven as a user drives it: the menu, the shortcuts, a
// Ctrl+click in the margin, the watches window's popup menu and the mouse
// resting over a variable. The menu states are checked at every step.
#include <QBrush>
#include <QLabel>
#include <QTreeView>
#include <algorithm>

#include "engine_fixture.h"
#include "controller/SessionTables.h"

namespace {

class DebugSession : public EngineInHost {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    UseScript(QStringLiteral(VIREO_EXAMPLE_SCRIPT));
  }
};

TEST_F(DebugSession, BreakpointStepsWatchTooltipAndRunToTheEnd) {
  WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n");
  Start();
  ASSERT_EQ(MenuStates(), MenuStatesFor(false, false));

  // "&Debugger": the window listens, the tool entries come on.
  Choose(0);
  ASSERT_NE(DebuggerWindow(), nullptr);
  EXPECT_EQ(MenuStates(), MenuStatesFor(false, true));

  // Ctrl+click in the symbol margin of line 7 (inside greet()).
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(7));
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kBreakpointMarker) == std::vector<int>{7}; }))
      << "no breakpoint marker on line 7";
  // A plain click in the symbol margin, or a Ctrl+click in the line
  // numbers, leaves the other lines alone.
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::NoModifier, MarginAt(11));
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(4, MarginAt(12).y()));
  QTest::qWait(100);
  EXPECT_EQ(MarkerLines(kBreakpointMarker), std::vector<int>{7});

  // The engine runs to the breakpoint: the editor shows the line.
  StartEngine();
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker) == std::vector<int>{7}; }))
      << "the current-line marker never reached line 7";
  EXPECT_EQ(host->Views().Primary().CurrentPath(), QFileInfo(script).canonicalFilePath());
  EXPECT_EQ(MenuStates(), MenuStatesFor(true, true));

  // F8 twice: back in the main script, then the next statement.
  for (int line : {16, 17}) {
    Press(Qt::Key_F8);
    ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker) == std::vector<int>{line}; }))
        << "F8 did not reach line " << line;
    EXPECT_EQ(MenuStates(), MenuStatesFor(true, true)) << line;
  }

  // A watch on $total shows its value.
  AddWatch(QStringLiteral("$total"));
  auto* watchTree = Child<QTreeView>(*Watches(), "tree");
  ASSERT_TRUE(WaitUntil([&] { return Rows(*watchTree).join("\n").contains("13"); }))
      << Rows(*watchTree).join("\n").toStdString();

  // The pointer resting over $message in line 16 shows its value.
  QTest::mouseMove(Editor()->viewport(), PointAt(16, 8));
  ASSERT_TRUE(WaitUntil([&] { return host->Views().Primary().CallTipText().startsWith("$message = string: Hello"); }))
      << host->Views().Primary().CallTipText().toStdString();

  // Shift+F9 runs to the end: the engine goes, the steps go grey.
  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));
  ASSERT_TRUE(WaitUntil([&] { return php.state() == QProcess::NotRunning; })) << "the script did not end";
  EXPECT_EQ(php.exitCode(), 0);
  EXPECT_TRUE(php.readAll().contains("Letters in all names: 13"));
  ASSERT_TRUE(WaitUntil([&] { return MenuStates() == MenuStatesFor(false, true); }));
  EXPECT_TRUE(MarkerLines(kCurrentLineMarker).empty());
  EXPECT_EQ(MarkerLines(kBreakpointMarker), std::vector<int>{7});

  // A second Ctrl+click on the line takes the breakpoint away.
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(7));
  EXPECT_TRUE(WaitUntil([&] { return MarkerLines(kBreakpointMarker).empty(); }));
}


// The main script in the primary view, the file of its function moved to
// the second view, the debugger open.
class BothViews : public EngineInHost {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    UseScript(QStringLiteral(VIREO_TWO_VIEWS_MAIN));
    lib = dir.filePath(QStringLiteral("two_views_lib.php"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIREO_TWO_VIEWS_LIB), lib));
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n");
  }
  void StartWithTheLibraryInTheSecondView() {
    Start();
    EditorViews& views = host->Views();
    QString error;
    ASSERT_TRUE(views.Open(views.Primary(), lib, error)) << error.toStdString();
    views.MoveToOther(views.Primary(), views.Primary().IndexOf(lib));
    ASSERT_EQ(Second().CurrentPath(), lib);
    ASSERT_EQ(views.Primary().CurrentPath(), QFileInfo(script).absoluteFilePath());
    Choose(0);
  }
  // The user works in the primary view: a click into its text.
  void WorkInThePrimaryView() {
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::NoModifier, PointAt(5, 0));
    ASSERT_EQ(&host->Views().Active(), &host->Views().Primary());
  }
  EditorView& Second() const { return host->Views().Second(); }
  QsciScintilla* SecondEditor() const { return Second().Editor(); }
  QStringList ListedBreakpoints() const { return ColumnTexts(ToolWindowOf("TDebugBreakpointsForm"), 2); }
  QString lib;
};

// The line, the document and the marker are the second view's, and the
// engine stops there.
TEST_F(BothViews, ACtrlClickInTheSecondViewsMarginSetsABreakpointInItsOwnDocument) {
  StartWithTheLibraryInTheSecondView();
  WorkInThePrimaryView();
  QTest::mouseClick(SecondEditor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(6, SecondEditor()));
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kBreakpointMarker, SecondEditor()) == std::vector<int>{6}; }))
      << "no breakpoint marker on line 6 of the second view";
  EXPECT_TRUE(MarkerLines(kBreakpointMarker).empty()) << "a marker in the primary view's document";
  ASSERT_EQ(ListedBreakpoints().size(), 1);
  EXPECT_TRUE(ListedBreakpoints()[0].endsWith("two_views_lib.php:6")) << ListedBreakpoints()[0].toStdString();

  StartEngine();
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker, SecondEditor()) == std::vector<int>{6}; }))
      << "the engine did not stop at line 6 of the second view's file";
  // A second Ctrl+click takes the breakpoint away, from the list and the
  // engine: the script runs to its end.
  QTest::mouseClick(SecondEditor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(6, SecondEditor()));
  ASSERT_TRUE(WaitUntil([&] { return ListedBreakpoints().isEmpty(); })) << ListedBreakpoints().join(", ").toStdString();
  EXPECT_TRUE(MarkerLines(kBreakpointMarker, SecondEditor()).empty());
  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));
  ASSERT_TRUE(WaitUntil([&] { return php.state() == QProcess::NotRunning; })) << "the script did not end";
  EXPECT_TRUE(php.readAll().contains("done 2"));
}

// A breakpoint of the last session in the second view's file; the user
// works in the primary view when the engine stops there.
TEST_F(BothViews, ABreakInTheSecondViewsFileIsShownInTheSecondView) {
  WriteBytes(configDir + "/vireo-session.ini", SavedLineBreakpoint(0, lib, 6));
  StartWithTheLibraryInTheSecondView();
  EXPECT_EQ(MarkerLines(kBreakpointMarker, SecondEditor()), std::vector<int>{6});
  WorkInThePrimaryView();
  StartEngine();
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker, SecondEditor()) == std::vector<int>{6}; }))
      << "the current-line marker never reached line 6 of the second view";
  EXPECT_TRUE(MarkerLines(kCurrentLineMarker).empty()) << "an arrow in the primary view's document";
  EXPECT_EQ(Second().CurrentPath(), lib);
  EXPECT_EQ(host->Views().Primary().IndexOf(lib), -1) << "the file was taken into the primary view";
  EXPECT_EQ(MenuStates(), MenuStatesFor(true, true));

  // The pointer resting over $word in the second view: its value, there.
  QTest::mouseMove(SecondEditor()->viewport(), PointAt(6, 24, SecondEditor()));
  ASSERT_TRUE(WaitUntil([&] { return Second().CallTipText().startsWith("$word = string: Ana"); }))
      << "tip in the second view: '" << Second().CallTipText().toStdString() << "', in the primary: '"
      << host->Views().Primary().CallTipText().toStdString() << "'";

  // Steps by the keyboard in the primary view: the arrow moves in the
  // second view, then into the main script, leaving none behind.
  Press(Qt::Key_F8);
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker, SecondEditor()) == std::vector<int>{7}; }))
      << "F8 did not reach line 7 of the second view";
  Press(Qt::Key_F8);
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker) == std::vector<int>{8}; }))
      << "the step out of the function did not reach line 8 of the main script";
  EXPECT_TRUE(MarkerLines(kCurrentLineMarker, SecondEditor()).empty()) << "an arrow left in the second view";
  EXPECT_TRUE(MarkerLines(CurrentLineBackgroundMarker, SecondEditor()).empty())
      << "the current line's background left in the second view";
  EXPECT_EQ(MarkerLines(CurrentLineBackgroundMarker), std::vector<int>{8});
  EXPECT_EQ(MarkerLines(kBreakpointMarker, SecondEditor()), std::vector<int>{6});

  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));
  ASSERT_TRUE(WaitUntil([&] { return php.state() == QProcess::NotRunning; })) << "the script did not end";
  EXPECT_TRUE(php.readAll().contains("ANA!"));
  EXPECT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker).empty(); }));
}

// Two frames with an array of the same name and 42 elements: the function's
// holds 101 to 142, the main script's 1 to 42. The break is on line 5,
// before element 40 of the function's array changes.
const QByteArray kFramesScript =
    "<?php\n"
    "function inner() {\n"
    "    $items = range(101, 142);\n"
    "    $n = 1;\n"
    "    $items[40] = 7;\n"
    "    $n = 2;\n"
    "    return $n;\n"
    "}\n"
    "$items = range(1, 42);\n"
    "$r = inner();\n"
    "echo $r;\n";

class PagedVariables : public DebugSession {
 protected:
  // The debugger open, the engine stopped at line 5 of kFramesScript.
  void StopInInner(const QByteArray& settings) {
    WriteBytes(script, kFramesScript);
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n" + settings);
    Start();
    Choose(0);
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(5));
    ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kBreakpointMarker) == std::vector<int>{5}; }));
    StartEngine();
    ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker) == std::vector<int>{5}; }))
        << "the engine did not stop at line 5";
  }

  QTreeView* TreeOf(const char* className, const QString& title = {}) const {
    for (QWidget* w : host->findChildren<QWidget*>())
      if (w->inherits(className) && (title.isEmpty() || w->windowTitle() == title))
        return w->findChild<QTreeView*>(QStringLiteral("tree"));
    return nullptr;
  }
  QTreeView* LocalContext() const { return TreeOf("TDebugContextForm", QStringLiteral("Local context")); }
  // The line above the local context's tree: the frame it shows.
  QString LocalScopeLine() const {
    QTreeView* tree = LocalContext();
    QLabel* line = tree ? tree->parentWidget()->findChild<QLabel*>(QStringLiteral("ScopeLine")) : nullptr;
    return line ? line->text() : QStringLiteral("(no line)");
  }

  // A right-click on the row and a click on the popup menu's item.
  void ChooseFromPopup(QTreeView& tree, const QModelIndex& row, const char* item) {
    tree.scrollTo(row);
    const QPoint at = tree.visualRect(row).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(EngineInHost::ChooseFromPopup(tree, at, QString::fromLatin1(item)))
        << "the popup menu did not come, or without " << item;
  }

  // The top-level row whose name is name, or an invalid index.
  static QModelIndex RowNamed(QTreeView& tree, const QString& name) {
    QAbstractItemModel* m = tree.model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, 0).data().toString() == name) return m->index(r, 0);
    return {};
  }

  // Opens the node as a user does: a click on it and the Right key.
  static void Expand(QTreeView& tree, const QModelIndex& row) {
    tree.scrollTo(row);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualRect(row).center());
    QTest::keyClick(tree.viewport(), Qt::Key_Right);
  }

  // The child rows of a node, "name = value", and whether each is red.
  struct TChildRows {
    QStringList texts;
    QStringList red;
    bool more = false;  // the last row is "… N more" (or its page is on the way)
  };
  static TChildRows Children(QTreeView& tree, const QModelIndex& node) {
    TChildRows rows;
    QAbstractItemModel* m = tree.model();
    for (int r = 0; r < m->rowCount(node); ++r) {
      const QString name = m->index(r, 0, node).data().toString();
      // While its page is on the way the row says so.
      if ((name.startsWith(QStringLiteral("\u2026 ")) && name.endsWith(QStringLiteral(" more"))) ||
          name == QStringLiteral("Getting...")) {
        rows.more = true;
        continue;
      }
      rows.texts << name + " = " + m->index(r, 1, node).data().toString();
      if (m->index(r, 1, node).data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red) rows.red << name;
    }
    return rows;
  }

  // Double-clicks the node's "… N more" rows until every child is loaded.
  void LoadAllPages(QTreeView& tree, const QModelIndex& node, int total) {
    for (int clicks = 0; clicks < 10 && Children(tree, node).texts.size() < total; ++clicks) {
      const int shown = Children(tree, node).texts.size();
      const QModelIndex more = tree.model()->index(tree.model()->rowCount(node) - 1, 0, node);
      ASSERT_TRUE(Children(tree, node).more) << "no row for the rest after " << shown << " children";
      tree.scrollTo(more);
      DoubleClick(*tree.viewport(), tree.visualRect(more).center());
      ASSERT_TRUE(WaitUntil([&] { return Children(tree, node).texts.size() > shown; }))
          << "the next page did not come after " << shown << " children";
    }
  }

  static QStringList Elements(int first, int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i) texts << QString::number(i) + " = " + QString::number(first + i);
    return texts;
  }
};

// The stack window's frame 1 (the main script) chosen: the local context
// shows its array, and its further pages come from that frame too, not from
// the function's array of the same name.
TEST_F(PagedVariables, PagesOfAChosenFrameComeFromThatFrame) {
  StopInInner("[Features]\nmax_children=15\n");
  Choose(13);  // Stac&k
  QTreeView* stack = TreeOf("TDebugStackForm");
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return stack->model()->rowCount() == 2; })) << "the stack has not two frames";
  ChooseFromPopup(*stack, stack->model()->index(1, 0), "getContext");
  Choose(11);  // &Local Context
  QTreeView* local = LocalContext();
  ASSERT_NE(local, nullptr);
  // The stop's own refresh shows frame 0's $items first.
  ASSERT_TRUE(WaitUntil([&] { return LocalScopeLine() == "Frame 1: {main} at hello.php:10"; }))
      << LocalScopeLine().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return RowNamed(*local, "$items").isValid(); })) << "no $items in the local context";
  const QModelIndex items = RowNamed(*local, "$items");
  Expand(*local, items);
  ASSERT_TRUE(WaitUntil([&] { return Children(*local, items).texts.size() == 15; }));
  LoadAllPages(*local, items, 42);
  const TChildRows rows = Children(*local, items);
  EXPECT_EQ(rows.texts.size(), 42);
  EXPECT_FALSE(rows.more);
  // Sorted by name as text: compare as a set, in element order.
  QStringList sorted = rows.texts;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.section(' ', 0, 0).toInt() < b.section(' ', 0, 0).toInt(); });
  EXPECT_EQ(sorted.join(", ").toStdString(), Elements(1, 42).join(", ").toStdString());
}


// Stopped in inner(), a double-click on the caller's row in the stack window
// shows the main script's variables under its name and moves the arrow to
// its line; the next step shows inner()'s again, under its name.
TEST_F(PagedVariables, DoubleClickingTheCallersFrameShowsItsLocalsUnderItsName) {
  StopInInner({});
  Choose(11);  // &Local Context
  QTreeView* local = LocalContext();
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return LocalScopeLine() == "Frame 0: inner() at hello.php:5"; }))
      << "the stop shows its local variables by default: " << LocalScopeLine().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return RowNamed(*local, "$n").isValid(); })) << Rows(*local).join("\n").toStdString();
  EXPECT_FALSE(RowNamed(*local, "$r").isValid());

  Choose(13);  // Stac&k
  QTreeView* stack = TreeOf("TDebugStackForm");
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return stack->model()->rowCount() == 2; })) << "the stack has not two frames";
  const QModelIndex caller = stack->model()->index(1, 0);
  stack->scrollTo(caller);
  DoubleClick(*stack->viewport(), stack->visualRect(caller).center());
  ASSERT_TRUE(WaitUntil([&] { return LocalScopeLine() == "Frame 1: {main} at hello.php:10"; }))
      << LocalScopeLine().toStdString();
  EXPECT_TRUE(RowNamed(*local, "$r").isValid()) << Rows(*local).join("\n").toStdString();
  EXPECT_FALSE(RowNamed(*local, "$n").isValid());
  EXPECT_EQ(MarkerLines(kCurrentLineMarker), std::vector<int>{10});

  Press(Qt::Key_F8);
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker) == std::vector<int>{6}; })) << "F8 did not reach line 6";
  ASSERT_TRUE(WaitUntil([&] { return LocalScopeLine() == "Frame 0: inner() at hello.php:6"; }))
      << LocalScopeLine().toStdString();
  EXPECT_TRUE(RowNamed(*local, "$n").isValid()) << Rows(*local).join("\n").toStdString();
}

// The local context refreshed at each step: an array paged to its end
// before the step shows all of its elements after it, with only the one
// that changed (and the array above it) red; also with a watch, which the
// same break asks the engine for beside the context.
class PagesAcrossAStep : public PagedVariables, public ::testing::WithParamInterface<bool> {};

TEST_P(PagesAcrossAStep, PagesLoadedBeforeAStepAreShownAfterIt) {
  StopInInner("refresh_local=1\n[Features]\nmax_children=15\n");
  if (GetParam()) AddWatch(QStringLiteral("$n"));
  Choose(11);  // &Local Context
  QTreeView* local = LocalContext();
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return RowNamed(*local, "$items").isValid(); })) << "no $items in the local context";
  Expand(*local, RowNamed(*local, "$items"));
  LoadAllPages(*local, RowNamed(*local, "$items"), 42);
  ASSERT_EQ(Children(*local, RowNamed(*local, "$items")).texts.size(), 42);

  Press(Qt::Key_F8);
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kCurrentLineMarker) == std::vector<int>{6}; })) << "F8 did not reach line 6";
  const auto itemsRows = [&] {
    const QModelIndex items = RowNamed(*local, "$items");
    return items.isValid() ? Children(*local, items) : TChildRows{};
  };
  ASSERT_TRUE(WaitUntil([&] { return itemsRows().texts.contains("40 = 7"); }))
      << "the step's context never showed element 40 changed: " << itemsRows().texts.join(", ").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return itemsRows().texts.size() == 42; }))
      << itemsRows().texts.size() << " elements after the step";
  const TChildRows rows = itemsRows();
  EXPECT_FALSE(rows.more) << "a row for the rest, with every element shown";
  EXPECT_TRUE(local->isExpanded(RowNamed(*local, "$items")));
  EXPECT_EQ(rows.red, QStringList{"40"});
  EXPECT_EQ(RowNamed(*local, "$items").siblingAtColumn(1).data(Qt::ForegroundRole).value<QBrush>().color(), Qt::red);
  QStringList expected = Elements(101, 42);
  expected[40] = "40 = 7";
  QStringList sorted = rows.texts;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.section(' ', 0, 0).toInt() < b.section(' ', 0, 0).toInt(); });
  EXPECT_EQ(sorted.join(", ").toStdString(), expected.join(", ").toStdString());
}

INSTANTIATE_TEST_SUITE_P(WatchesOrNone, PagesAcrossAStep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithAWatch" : "WithoutWatches"; });

}  // namespace
