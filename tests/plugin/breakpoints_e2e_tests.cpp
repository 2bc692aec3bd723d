// The user's breakpoints against a real engine in vireo-host, driven by
// clicks and keys: changes made while the script runs reach the engine at
// its next stop, and a condition stays the user's across runs and restarts.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "engine_fixture.h"
#include "controller/SessionTables.h"

namespace {

// Each turn of the loop sleeps first, so the script is running (and reads
// no commands) for a while after every stop.
const QByteArray kLoopScript =
    "<?php\n"
    "for ($i = 0; $i < 3; $i++) {\n"
    "    usleep(400000);\n"
    "    $a = $i;\n"
    "    $b = $i * 2;\n"
    "}\n"
    "echo \"done\\n\";\n";

class Breakpoints : public EngineInHost {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    UseScript(QStringLiteral(VIREO_EXAMPLE_SCRIPT));
    WriteBytes(script, kLoopScript);
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n");
  }
  // Shift+F9, and the engine running (the step entries grey).
  void RunOn() {
    Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));
    ASSERT_TRUE(WaitUntil([&] { return MenuStates() == MenuStatesFor(false, true); })) << "the engine did not run";
  }
  // A Ctrl+click in the margin while the engine runs; the marker comes or
  // goes at once.
  void ToggleWhileRunning(int line, bool expectMarker) {
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(line));
    const auto lines = MarkerLines(kBreakpointMarker);
    ASSERT_EQ(std::find(lines.begin(), lines.end(), line) != lines.end(), expectMarker) << "line " << line;
    ASSERT_NE(php.state(), QProcess::NotRunning);
  }
  // Stopped at the line: the arrow there and the step entries on (the arrow
  // alone stays on the last line while the engine runs).
  bool StopsAt(int line) {
    return WaitUntil([&] {
      return MenuStates() == MenuStatesFor(true, true) && MarkerLines(kCurrentLineMarker) == std::vector<int>{line};
    });
  }
  bool Ended() { return WaitUntil([&] { return php.state() == QProcess::NotRunning; }); }
  // Run on from each stop: the engine stops at each of the lines in turn,
  // then the script ends.
  void RunOnThrough(const std::vector<int>& lines) {
    for (int line : lines) {
      RunOn();
      ASSERT_TRUE(StopsAt(line)) << "no stop at line " << line;
    }
    RunOn();
    ASSERT_TRUE(Ended());
  }
  QByteArray SessionFile() const {
    QFile f(configDir + QStringLiteral("/vireo-session.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// Added while the script sleeps: hit at the next run, and kept in the
// session file afterwards.
TEST_F(Breakpoints, OneAddedWhileRunningIsHitAtTheNextRunAndSaved) {
  Start();
  Choose(0);
  ClickBreakpoint(4);
  StartEngine();
  ASSERT_TRUE(StopsAt(4));
  RunOn();
  ToggleWhileRunning(5, true);
  // The loop's next turn stops at line 4 again; then the new one holds.
  ASSERT_TRUE(StopsAt(4)) << "the engine did not stop at line 4 after the sleep";
  RunOn();
  ASSERT_TRUE(StopsAt(5)) << "the breakpoint added while running was not hit";
  EXPECT_EQ(MarkerLines(kBreakpointMarker), (std::vector<int>{4, 5}));
  Press(QKeyCombination(Qt::CTRL | Qt::Key_F9));  // line 5 off again: the caret is there
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kBreakpointMarker) == std::vector<int>{4}; }));
  Press(QKeyCombination(Qt::CTRL | Qt::Key_F9));
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kBreakpointMarker) == (std::vector<int>{4, 5}); }));
  ASSERT_NO_FATAL_FAILURE(RunOnThrough({4, 5}));
  const QByteArray saved = SessionFile();
  EXPECT_TRUE(saved.contains("line=4")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("line=5")) << saved.toStdString();
}

// Removed while the script sleeps: the engine no longer stops there.
TEST_F(Breakpoints, OneRemovedWhileRunningIsNotHit) {
  Start();
  Choose(0);
  ClickBreakpoint(4);
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(5));
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kBreakpointMarker) == (std::vector<int>{4, 5}); }));
  StartEngine();
  ASSERT_TRUE(StopsAt(4));
  RunOn();
  ASSERT_TRUE(StopsAt(5));
  RunOn();
  ToggleWhileRunning(4, false);
  ASSERT_TRUE(StopsAt(5)) << "the engine stopped at the removed breakpoint or not at all";
  ASSERT_NO_FATAL_FAILURE(RunOnThrough({5}));
  EXPECT_FALSE(SessionFile().contains("line=4")) << SessionFile().toStdString();
}

// A line breakpoint with a condition, added in the breakpoints window, stops
// the first run where its condition holds (once, at $i == 1), and the
// second run the same: the engine's Base64 list keeps the condition whole.
TEST_F(Breakpoints, AConditionalBreakpointStopsOnTheSecondRunAsOnTheFirst) {
  Start();
  Choose(0);
  QTreeView* tree = BreakpointsList();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
  bool typed = false;
  WhenModalWhere([](QWidget& w) { return w.windowTitle() == "Breakpoint"; }, [&](QWidget& dialog) {
    auto* type = Child<QComboBox>(dialog, "type");
    type->setCurrentIndex(type->findText(QStringLiteral("line")));
    for (const auto& [field, text] : {std::pair{"filename", script}, std::pair{"lineNumber", QStringLiteral("5")},
                                      std::pair{"expression", QStringLiteral("$i == 1")}}) {
      auto* edit = Child<QLineEdit>(dialog, field);
      edit->selectAll();
      QTest::keyClicks(edit, text);
    }
    Click(Child<QPushButton>(dialog, "ok"));
    typed = true;
  });
  ASSERT_TRUE(ChooseFromPopup(*tree, tree->viewport()->rect().center(), QStringLiteral("add")));
  ASSERT_TRUE(WaitUntil([&] { return typed; })) << "the breakpoint dialog did not come";
  ASSERT_TRUE(WaitUntil([&] { return tree->model()->rowCount() == 1; }));
  EXPECT_EQ(MarkerLines(kBreakpointMarker), std::vector<int>{5});
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    StartEngine();
    ASSERT_TRUE(StopsAt(5)) << "the condition did not stop run " << run;
    EXPECT_TRUE(SessionFile().contains("$i == 1")) << SessionFile().toStdString();
    RunOn();
    ASSERT_TRUE(Ended()) << "stopped more than once in run " << run;
    EXPECT_TRUE(php.readAll().contains("done"));
  }
  EXPECT_TRUE(SessionFile().contains("$i == 1")) << SessionFile().toStdString();
  EXPECT_EQ(tree->model()->rowCount(), 1);
}

}  // namespace

// A breakpoint on an empty line: Xdebug moves it to the next line with
// code. The marker stands there and the window calls it resolved; the user's
// line stays in the session file.
TEST_F(Breakpoints, OneOnAnEmptyLineShowsWhereTheEngineMovedIt) {
  WriteBytes(script, "<?php\n$a = 1;\n\n$b = 2;\necho \"done\\n\";\n");
  Start();
  Choose(0);
  QTreeView* tree = BreakpointsList();
  ASSERT_NE(tree, nullptr);
  ClickBreakpoint(3);
  StartEngine();
  ASSERT_TRUE(StopsAt(4)) << "no stop at the line the engine chose";
  EXPECT_EQ(MarkerLines(kBreakpointMarker), std::vector<int>{4});
  ASSERT_EQ(tree->model()->rowCount(), 1);
  EXPECT_TRUE(tree->model()->index(0, 0).data(Qt::ToolTipRole).toString().startsWith("Resolved"));
  EXPECT_TRUE(tree->model()->index(0, 2).data().toString().endsWith(":3")) << "the user's line in the list";
  ASSERT_NO_FATAL_FAILURE(RunOnThrough({}));
  const QByteArray saved = SessionFile();
  EXPECT_TRUE(saved.contains("line=3")) << saved.toStdString();
}
