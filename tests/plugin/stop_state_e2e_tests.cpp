// What a stop shows beyond the locals, through the debugger window in
// vireo-host against php with Xdebug, driven by keys and clicks: the value a
// function returned after a step out, and the engine's own third context
// (its user-defined constants) in a tab of its own.
#include <QTabBar>
#include <QTreeView>

#include "engine_fixture.h"

namespace {

// Lines of stop_state.php.
constexpr int kDoubleLine = 6;
constexpr int kCallLine = 10;
constexpr int kSumLine = 13;

class StopStateInTheWindow : public EngineInHost {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    UseScript(QStringLiteral(VIREO_STOP_STATE_SCRIPT));
  }
  void StartStoppedAt(int line, const QByteArray& misc = {}) {
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\nrefresh_local=1\n" + misc);
    Start();
    Choose(0);  // &Debugger
    ASSERT_NE(DebuggerWindow(), nullptr);
    ClickBreakpoint(line);
    StartEngine();
    ASSERT_TRUE(StoppedAt(line)) << "the engine did not stop at line " << line;
  }
  QTreeView* TreeOf(const char* className, const QString& caption) {
    QWidget* window = ToolWindowOf(className, caption);
    return window ? Child<QTreeView>(*window, "tree") : nullptr;
  }
  // Brings the tab of that caption to the front by a click on it.
  bool ClickTab(const QString& caption) {
    for (QTabBar* bar : DebuggerWindow()->findChildren<QTabBar*>())
      for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == caption) {
          QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
          return true;
        }
    return false;
  }
  // A picture of the host window for the one who reads the test's output.
  void Shot(const QString& name) {
    const QString dir = qEnvironmentVariable("VIREO_SHOTS_DIR");
    if (!dir.isEmpty()) host->grab().save(dir + "/" + name + ".png");
  }
};

TEST_F(StopStateInTheWindow, AStepOutShowsTheReturnedValueFirstInTheLocalContext) {
  ASSERT_NO_FATAL_FAILURE(StartStoppedAt(kDoubleLine, "return_value=1\n"));
  QTreeView* locals = TreeOf("TDebugContextForm", QStringLiteral("Local context"));
  ASSERT_NE(locals, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Rows(*locals).contains("$n | 21 | int"); })) << Rows(*locals).join("\n").toStdString();

  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F8));
  // The engine stops at the end of twice(), on the caller's line.
  ASSERT_TRUE(StoppedAt(kCallLine));
  ASSERT_TRUE(WaitUntil([&] { return !Rows(*locals).isEmpty() && Rows(*locals).first() == "(return value) | 42 | int"; }))
      << Rows(*locals).join("\n").toStdString();
  EXPECT_FALSE(locals->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  Shot("return-value");

  // The next step goes on in the caller, where $v has the value.
  Press(Qt::Key_F8);
  ASSERT_TRUE(StoppedAt(kCallLine + 1));
  ASSERT_TRUE(WaitUntil([&] { return Rows(*locals).contains("$v | 42 | int"); })) << Rows(*locals).join("\n").toStdString();
  EXPECT_FALSE(Rows(*locals).join("\n").contains("(return value)"));
}

TEST_F(StopStateInTheWindow, WithoutTheSettingAStepOutGoesOnInTheCaller) {
  ASSERT_NO_FATAL_FAILURE(StartStoppedAt(kDoubleLine));
  QTreeView* locals = TreeOf("TDebugContextForm", QStringLiteral("Local context"));
  ASSERT_NE(locals, nullptr);
  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F8));
  ASSERT_TRUE(StoppedAt(kCallLine + 1));
  ASSERT_TRUE(WaitUntil([&] { return Rows(*locals).contains("$v | 42 | int"); })) << Rows(*locals).join("\n").toStdString();
  EXPECT_FALSE(Rows(*locals).join("\n").contains("(return value)"));
}

TEST_F(StopStateInTheWindow, TheConstantsAreInATabOfTheirOwnAskedForWhenShown) {
  ASSERT_NO_FATAL_FAILURE(StartStoppedAt(kSumLine));
  ASSERT_TRUE(WaitUntil([&] { return TreeOf("TDebugContextForm", QStringLiteral("User defined constants")) != nullptr; }))
      << "no tab for Xdebug's third context";
  QTreeView* constants = TreeOf("TDebugContextForm", QStringLiteral("User defined constants"));
  EXPECT_TRUE(Rows(*constants).isEmpty()) << "not asked for while hidden";

  ASSERT_TRUE(ClickTab(QStringLiteral("User defined constants")));
  ASSERT_TRUE(WaitUntil([&] { return Rows(*constants).size() == 2; })) << Rows(*constants).join("\n").toStdString();
  EXPECT_EQ(Rows(*constants), QStringList({"GREETING | hello | string", "LIMIT | 10 | int"}));
  Shot("constants-tab");

  // Shown at each stop while it is the tab in front.
  Press(Qt::Key_F8);
  ASSERT_TRUE(WaitUntil([&] { return !MarkerLines(kCurrentLineMarker).empty() && MarkerLines(kCurrentLineMarker)[0] != kSumLine; }));
  ASSERT_TRUE(WaitUntil([&] {
    QWidget* window = ToolWindowOf("TDebugContextForm", QStringLiteral("User defined constants"));
    auto* line = window ? window->findChild<QWidget*>("ScopeLine") : nullptr;
    return line && !line->isVisible() && Rows(*constants).size() == 2;
  })) << "the tab was not refreshed at the next stop";
}

}  // namespace
