// A logpoint set in vireo-host the way a user sets one (Shift+Ctrl+click in
// the margin, the message typed into the dialog, or a breakpoint given a
// message in the breakpoint editor), against php with Xdebug: each run of its
// line writes the message to the Output window, and the script never stops;
// through xdebug_notify(), and where php.ini disables it (a plain breakpoint
// whose stops are not shown).
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QTreeView>

#include "engine_fixture.h"
#include "controller/SessionTables.h"

namespace {

const QByteArray kTenTurns =
    "<?php\n"
    "$total = 0;\n"
    "for ($i = 0; $i < 10; $i++) {\n"
    "    $square = $i * $i;\n"
    "    $total += $square;\n"
    "}\n"
    "echo \"done\\n\";\n";

// The php -d settings of the engine.
class Logpoint : public EngineInHost, public testing::WithParamInterface<QStringList> {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    UseScript(QStringLiteral(VIREO_EXAMPLE_SCRIPT));
    WriteBytes(script, kTenTurns);
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n");
  }
  QString OutputText() {
    QWidget* output = ToolWindow(DebuggerWindow(), "TDebugOutputForm");
    auto* memo = output ? output->findChild<QPlainTextEdit*>(QStringLiteral("output")) : nullptr;
    return memo ? memo->toPlainText() : QString();
  }
  QByteArray SessionFile() const {
    QFile f(configDir + QStringLiteral("/vireo-session.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Runs the script to its end; false when the engine stopped on the way.
  bool RunsThroughWithoutAStop() {
    StartEngine(GetParam());
    bool stopped = false;
    const bool ended = WaitUntil([&] {
      stopped = stopped || !MarkerLines(kCurrentLineMarker).empty();
      return php.state() == QProcess::NotRunning;
    });
    EXPECT_TRUE(ended) << "the script did not end";
    return ended && !stopped;
  }
  void Shot(const QString& name) {
    const QString dir = qEnvironmentVariable("VIREO_SHOTS_DIR");
    if (!dir.isEmpty()) host->grab().save(dir + "/" + name + ".png");
  }
};

TEST_P(Logpoint, ALoopOfTenWritesTenLinesAndNeverStops) {
  Start();
  Choose(0);  // &Debugger
  ASSERT_NE(DebuggerWindow(), nullptr);
  bool typed = false;
  WhenModalWhere([](QWidget& w) { return w.windowTitle() == "Logpoint"; }, [&](QWidget& dialog) {
    auto* field = dialog.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("square of {$i} is {$square}"));
    QTest::keyClick(field, Qt::Key_Return);
    typed = true;
  });
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, MarginAt(5));
  ASSERT_TRUE(WaitUntil([&] { return typed; })) << "the logpoint dialog did not come";
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kLogpointMarker) == std::vector<int>{5}; })) << "no logpoint marker";
  EXPECT_TRUE(MarkerLines(kBreakpointMarker).empty()) << "a logpoint looks like a breakpoint";

  StartEngine(GetParam());
  bool stopped = false;
  ASSERT_TRUE(WaitUntil([&] {
    stopped = stopped || !MarkerLines(kCurrentLineMarker).empty();
    return php.state() == QProcess::NotRunning;
  })) << "the script did not end";
  EXPECT_FALSE(stopped) << "the engine stopped at a logpoint";
  ASSERT_TRUE(WaitUntil([&] { return OutputText().count(QStringLiteral("square of ")) == 10; })) << OutputText().toStdString();
  const QString text = OutputText();
  for (int i = 0; i < 10; ++i) {
    const QString line = QStringLiteral("square of %1 is %2").arg(i).arg(i * i);
    EXPECT_TRUE(text.split('\n').contains(line)) << line.toStdString() << "\n" << text.toStdString();
  }
  // The picture shows the Output window, brought up by a click on its tab.
  for (QTabBar* bar : DebuggerWindow()->findChildren<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i) == QStringLiteral("Output")) QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
  if (GetParam().isEmpty()) Shot("logpoint");
}

// A breakpoint set by a click, given a message and a condition in the
// breakpoint editor from the breakpoints window: it logs only where the
// condition holds, never stops, and is kept as a logpoint.
TEST_P(Logpoint, ABreakpointGivenAMessageAndAConditionInTheEditorLogsWhereTheConditionHolds) {
  Start();
  Choose(0);  // &Debugger
  QTreeView* tree = BreakpointsList();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
  ClickBreakpoint(5);
  ASSERT_TRUE(WaitUntil([&] { return tree->model()->rowCount() == 1; }));
  bool typed = false;
  WhenModalWhere([](QWidget& w) { return w.windowTitle() == "Breakpoint"; }, [&](QWidget& dialog) {
    for (const auto& [field, text] : {std::pair{"logMessage", QStringLiteral("total {$total} after {$i}")},
                                      std::pair{"expression", QStringLiteral("$i % 3 == 0")}}) {
      auto* edit = Child<QLineEdit>(dialog, field);
      EXPECT_TRUE(edit->isEnabled()) << field;
      edit->selectAll();
      QTest::keyClicks(edit, text);
    }
    Click(Child<QPushButton>(dialog, "ok"));
    typed = true;
  });
  const QRect row = tree->visualRect(tree->model()->index(0, 2));
  tree->setCurrentIndex(tree->model()->index(0, 0));
  ASSERT_TRUE(ChooseFromPopup(*tree, row.center(), QStringLiteral("edit")));
  ASSERT_TRUE(WaitUntil([&] { return typed; })) << "the breakpoint dialog did not come";
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kLogpointMarker) == std::vector<int>{5}; })) << "no logpoint marker";
  EXPECT_TRUE(MarkerLines(kBreakpointMarker).empty());

  ASSERT_TRUE(RunsThroughWithoutAStop()) << "the engine stopped at the logpoint";
  // The condition is asked before line 5 adds the square of $i.
  const QStringList expected = {"total 0 after 0", "total 5 after 3", "total 55 after 6", "total 204 after 9"};
  ASSERT_TRUE(WaitUntil([&] { return OutputText().count(QStringLiteral("total ")) == 4; })) << OutputText().toStdString();
  QStringList written;
  for (const QString& line : OutputText().split('\n'))
    if (line.startsWith(QStringLiteral("total "))) written << line;
  EXPECT_EQ(written, expected) << OutputText().toStdString();
  const QByteArray saved = SessionFile();
  EXPECT_TRUE(saved.contains("log_message=") && saved.contains("after")) << saved.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, Logpoint,
                         testing::Values(QStringList{}, QStringList{QStringLiteral("-ddisable_functions=xdebug_notify")}));

}  // namespace
