// A debug session through the window: the listener button, a scripted
// engine over 127.0.0.1, the toolbar, the connections list and the markers
// in the host's real editor.
#include <QDir>
#include <QTcpServer>

#include "debugger_window_fixture.h"
#include "protocol/DbgpConnection.h"
#include "windows/DebugBreakpointsForm.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugStackForm.h"
#include "windows/DebugWatchForms.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>

namespace {

using Cmds = std::vector<std::string>;

std::string StackFrame(const std::string& file, int line) {
  return "<stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"file://" + file + "\" lineno=\"" +
         std::to_string(line) + "\"/>";
}

std::string LineBreakpoint(const std::string& id, const std::string& file, int line) {
  return "<breakpoint type=\"line\" filename=\"file://" + file + "\" lineno=\"" + std::to_string(line) +
         "\" state=\"enabled\" hit_count=\"0\" hit_value=\"0\" id=\"" + id + "\"/>";
}

std::string IntProperty(const std::string& name, int value) {
  return "<property name=\"" + name + "\" fullname=\"" + name + "\" type=\"int\"><![CDATA[" + std::to_string(value) +
         "]]></property>";
}

int Rows(QTreeView* view) { return view->model()->rowCount(); }

TEST_F(DebuggerWindowTest, ListenerButtonTwiceReturnsToTheStart) {
  EXPECT_EQ(form_->ListenerButton->text(), "Turn ON");
  EXPECT_FALSE(form_->IsListening());
  Click(form_->ListenerButton);
  EXPECT_EQ(form_->ListenerButton->text(), "Turn OFF");
  EXPECT_TRUE(form_->IsListening());
  EXPECT_NE(form_->ListenPort(), 0);
  Click(form_->ListenerButton);
  EXPECT_EQ(form_->ListenerButton->text(), "Turn ON");
  EXPECT_FALSE(form_->IsListening());
}

TEST_F(DebuggerWindowTest, PortTakenSaysWhereAndWhyAndStaysOff) {
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, 0));
  form_->SetListenPort(squatter.serverPort());
  std::string text;
  AnswerNextMessageBox(text);
  Click(form_->ListenerButton);
  // The box is shown without a loop of its own: the click has returned.
  ASSERT_TRUE(WaitFor([&] { return !text.empty(); }));
  EXPECT_EQ(form_->ListenerButton->text(), "Turn ON");
  EXPECT_FALSE(form_->IsListening());
  EXPECT_NE(text.find(std::to_string(squatter.serverPort())), std::string::npos) << text;
  EXPECT_NE(text.find("0.0.0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("listen_port"), std::string::npos) << text;
}

TEST_F(DebuggerWindowTest, WholeScriptedSessionInCommandOrder) {
  plugin_.config.refresh_local = true;
  // A breakpoint toggled before any engine, at the caret, from the toolbar.
  MoveCaret(4);
  Click(form_->BreakpointButton);
  EXPECT_EQ(MarkerLines(4), std::vector<int>{4});
  TurnOn();
  ScriptedEngine engine;
  const Cmds init = Start(engine, script_);
  EXPECT_EQ(init, (Cmds{"property_get -n $_SERVER['REQUEST_METHOD'] -c 1", "property_get -n $_SERVER['REQUEST_URI'] -c 1",
                        "feature_set -n extended_properties -v 1", "feature_get -n notify_ok", "feature_set -n notify_ok -v 1",
                        "feature_get -n resolved_breakpoints", "feature_set -n resolved_breakpoints -v 1", "feature_set -n max_depth -v 3",
                        "feature_set -n max_children -v 15",
                        "feature_set -n max_data -v 512", "stdout -c 1", "stderr -c 1", "context_names",
                        "breakpoint_set -t line -f file://" + script_ + " -n 4 -s enabled -h 0 -o >=",
                        "breakpoint_list", "run"}));
  EXPECT_EQ(form_->EngineList->currentText().toStdString(), script_ + " (127.0.0.1 TESTKEY) pid 42: running");
  EXPECT_EQ(form_->EngineList->toolTip(), form_->EngineList->currentText());
  EXPECT_FALSE(form_->StepOverButton->isEnabled());

  engine.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"run\" transaction_id=\"" +
              std::to_string(engine.LastId()) + "\" status=\"break\" reason=\"ok\"/>");
  EXPECT_EQ(engine.NextCommand(), "stack_get");
  const int stack_id = engine.LastId();
  EXPECT_EQ(engine.NextCommand(), "breakpoint_list");
  engine.Reply("breakpoint_list", "", LineBreakpoint("7001", script_, 4));
  EXPECT_EQ(engine.NextCommand(), "context_get -c 0");
  engine.Reply("context_get", "context=\"0\"", IntProperty("$a", 1) + IntProperty("$b", 2));
  engine.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
              std::to_string(stack_id) + "\">" + StackFrame(script_, 4) + "</response>");
  ASSERT_TRUE(WaitFor([&] { return Rows(form_->StackForm->TreeView) == 1; }));
  ASSERT_TRUE(WaitFor([&] { return Rows(form_->LocalContextForm->TreeView) == 2; }));
  EXPECT_EQ(CurrentFile(), script_);
  EXPECT_EQ(MarkerLines(3), std::vector<int>{4});
  EXPECT_EQ(MarkerLines(4), std::vector<int>{4}) << "one breakpoint marker, not two";
  // Named by its entry in the session's list; the engine's id stays beside it.
  EXPECT_EQ(form_->BreakpointsForm->breakpoints().at(0).id, "1");
  EXPECT_EQ(form_->state(), TDbgpState::dsBreak);
  EXPECT_TRUE(form_->EvalButton->isEnabled());
  EXPECT_EQ(plugin_.menus.back(), TVireoMenuState::dmsConnected);

  Click(form_->StepOverButton);
  EXPECT_EQ(engine.NextCommand(), "step_over");
  EXPECT_FALSE(form_->StepOverButton->isEnabled());
  engine.Reply("step_over", "status=\"stopping\" reason=\"ok\"");
  EXPECT_EQ(engine.NextCommand(), "run");
  EXPECT_TRUE(MarkerLines(3).empty());
  engine.Close();
  ASSERT_TRUE(WaitFor([&] { return form_->EngineList->count() == 1; }));
  EXPECT_EQ(form_->EngineList->currentText(), "Disconnected...");
  EXPECT_EQ(form_->state(), TDbgpState::dsStopped);
  EXPECT_EQ(form_->sock(), nullptr);
  EXPECT_EQ(Rows(form_->StackForm->TreeView), 0);
  EXPECT_EQ(Rows(form_->LocalContextForm->TreeView), 0);
}

TEST_F(DebuggerWindowTest, StepIntoFirstWhenBreakingOnTheFirstLine) {
  plugin_.config.break_first_line = true;
  TurnOn();
  ScriptedEngine engine;
  const Cmds init = Start(engine, script_);
  ASSERT_FALSE(init.empty());
  EXPECT_EQ(init.back(), "step_into");
}

TEST_F(DebuggerWindowTest, TwoEnginesTheNewerActiveItemZeroDetachesWithoutClosing) {
  TurnOn();
  ScriptedEngine first, second;
  Start(first, script_, "ONE");
  Start(second, other_, "TWO");
  ASSERT_EQ(form_->EngineList->count(), 3);
  EXPECT_EQ(form_->EngineList->itemText(1).toStdString(), script_ + " (127.0.0.1 ONE) pid 42: running");
  EXPECT_EQ(form_->EngineList->currentIndex(), 2);
  ASSERT_NE(form_->sock(), nullptr);
  EXPECT_EQ(form_->sock()->Init().idekey, "TWO");

  // The user picks "Disconnected..." with the keyboard.
  form_->EngineList->setFocus();
  QTest::keyClick(form_->EngineList, Qt::Key_Home);
  EXPECT_EQ(form_->EngineList->currentIndex(), 0);
  EXPECT_EQ(form_->sock(), nullptr);
  EXPECT_TRUE(first.Quiet());
  EXPECT_EQ(second.Socket().state(), QAbstractSocket::ConnectedState);

  // Picking the first engine, which runs, asks it nothing: it could not
  // answer before its next stop, which it reports itself.
  QTest::keyClick(form_->EngineList, Qt::Key_Down);
  EXPECT_EQ(form_->sock()->Init().idekey, "ONE");
  EXPECT_TRUE(first.Quiet());

  // The background engine ends: the one chosen stays.
  QTest::keyClick(form_->EngineList, Qt::Key_Down);
  EXPECT_EQ(form_->sock()->Init().idekey, "TWO");
  first.Close();
  ASSERT_TRUE(WaitFor([&] { return form_->EngineList->count() == 2; }));
  EXPECT_EQ(form_->EngineList->currentIndex(), 1);
  ASSERT_NE(form_->sock(), nullptr);
  EXPECT_EQ(form_->sock()->Init().idekey, "TWO");
}

// An engine's item names its script, machine, key, process and state, far
// more than the list's width: its popup is as wide as its longest item, and
// the tooltip holds the whole of the item shown.
TEST_F(DebuggerWindowTest, TheEngineListsPopupShowsItsLongestItemWholeAndTheTooltipTheItemShown) {
  // A narrow window: the items come while the row has no room for them.
  form_->resize(700, form_->height());
  TurnOn();
  ScriptedEngine first, second;
  const std::string key(10, 'K');
  Start(first, script_, key);
  Start(second, other_, "TWO");
  QComboBox* list = form_->EngineList;
  // A style that lays the popup over the list widens it by itself; this
  // one keeps it to the list's width.
  const std::unique_ptr<QStyle> listBelow(QStyleFactory::create(QStringLiteral("Windows")));
  ASSERT_NE(listBelow, nullptr);
  list->setStyle(listBelow.get());
  ASSERT_EQ(list->count(), 3);
  const QString longest = list->itemText(1);
  EXPECT_EQ(list->toolTip(), list->itemText(2));
  QLabel* state = form_->ListenerState;
  const auto stateWhole = [&] {
    return state->x() > list->geometry().right() && state->width() >= state->sizeHint().width();
  };

  // The list keeps at least its least width, the listener's state its text
  // beside it, also once the list has settled on its new items.
  QTest::qWait(100);
  EXPECT_GE(list->width(), 145);
  ASSERT_LT(list->width(), list->fontMetrics().horizontalAdvance(longest)) << "the item must not fit the list";
  EXPECT_TRUE(stateWhole()) << state->x() << " after " << list->geometry().right();

  list->showPopup();
  QAbstractItemView* popup = list->view();
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
  const QRect item = popup->visualRect(popup->model()->index(1, 0));
  // As wide as the items' own delegate asks for the longest.
  EXPECT_GE(popup->viewport()->width(), popup->sizeHintForColumn(0));
  EXPECT_GT(item.width(), list->fontMetrics().horizontalAdvance(longest))
      << "popup " << popup->viewport()->width() << " px for an item " << item.width() << " px wide";
  // The user picks the long one.
  QTest::keyClick(popup, Qt::Key_Up);
  QTest::keyClick(popup, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return !popup->isVisible(); }));
  EXPECT_EQ(list->currentIndex(), 1);
  EXPECT_EQ(list->toolTip(), longest);

  // Where the row has room, the list takes what its longest item needs.
  form_->resize(1400, form_->height());
  QTest::qWait(100);
  EXPECT_GT(list->width(), list->fontMetrics().horizontalAdvance(longest));
  EXPECT_TRUE(stateWhole()) << state->x() << " after " << list->geometry().right();
  EXPECT_LE(state->geometry().right(), form_->width());
}

TEST_F(DebuggerWindowTest, EngineGoneDuringAWatchRequest) {
  TurnOn();
  ScriptedEngine engine;
  Start(engine, script_);
  TPropertyItem w;
  w.name = w.fullname = "$gone";
  form_->WatchForm->watches = {w};
  std::vector<std::string> got;
  engine.on_command = [&](const std::string& line) {
    got.push_back(line.substr(0, line.find(' ')));
    if (got.back() == "property_get") engine.Close();
  };
  engine.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"run\" transaction_id=\"" +
              std::to_string(engine.LastId()) + "\" status=\"break\" reason=\"ok\"/>");
  ASSERT_TRUE(WaitFor([&] { return form_->sock() == nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return Rows(form_->WatchForm->TreeView) == 1; }));
  EXPECT_EQ(form_->state(), TDbgpState::dsStopped);
  EXPECT_EQ(form_->EngineList->count(), 1);
  EXPECT_EQ(got, (Cmds{"stack_get", "breakpoint_list", "context_get", "property_get"}));
}

TEST_F(DebuggerWindowTest, MarkerFollowsATypedLineToTheNextEngine) {
  MoveCaret(3);
  Click(form_->BreakpointButton);
  // The user types a new line at the top of the file.
  Editor()->setFocus();
  Editor()->setCursorPosition(0, 0);
  QTest::keyClick(Editor(), Qt::Key_Return);
  EXPECT_EQ(MarkerLines(4), std::vector<int>{4});
  TurnOn();
  ScriptedEngine engine;
  const Cmds init = Start(engine, script_);
  EXPECT_NE(std::find(init.begin(), init.end(),
                      "breakpoint_set -t line -f file://" + script_ + " -n 4 -s enabled -h 0 -o >="),
            init.end());
  EXPECT_EQ(form_->BreakpointsForm->breakpoints().at(0).lineno, 4);
}

TEST_F(DebuggerWindowTest, TogglingTwiceWithoutAnEngineLeavesNothing) {
  MoveCaret(2);
  Click(form_->BreakpointButton);
  EXPECT_EQ(form_->BreakpointsForm->breakpoints().size(), 1u);
  Click(form_->BreakpointButton);
  EXPECT_TRUE(form_->BreakpointsForm->breakpoints().empty());
  EXPECT_TRUE(MarkerLines(4).empty());
}

// The engine's list is not the user's: breakpoints it lists that the user
// never set get neither rows nor markers.
TEST_F(DebuggerWindowTest, AStopAddsNothingFromTheEnginesList) {
  TurnOn();
  ScriptedEngine engine;
  Start(engine, script_);
  engine.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"run\" transaction_id=\"" +
              std::to_string(engine.LastId()) + "\" status=\"break\" reason=\"ok\"/>");
  EXPECT_EQ(engine.NextCommand(), "stack_get");
  const int stack_id = engine.LastId();
  EXPECT_EQ(engine.NextCommand(), "breakpoint_list");
  engine.Reply("breakpoint_list", "",
               LineBreakpoint("1", script_, 3) + LineBreakpoint("2", script_, 5) + LineBreakpoint("3", other_, 2));
  engine.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
              std::to_string(stack_id) + "\">" + StackFrame(script_, 2) + "</response>");
  ASSERT_TRUE(WaitFor([&] { return MarkerLines(3) == std::vector<int>{2}; }));
  EXPECT_TRUE(MarkerLines(4).empty());
  EXPECT_TRUE(form_->BreakpointsForm->breakpoints().empty());
}

}  // namespace

namespace {

// A file whose path has a space and non-ASCII letters: the editor's UTF-16
// name, the engine's percent-encoded UTF-8 URI and back.
TEST_F(DebuggerWindowTest, NonAsciiFileNamesCrossBetweenEditorAndEngine) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QString::fromUtf8("dir é")));
  const std::string file = Write("dir é/naïve.php", "<?php\n$x = 1;\n$y = 2;\n");
  ASSERT_TRUE(plugin_.DoOpen(QString::fromStdString(file)));
  MoveCaret(3);
  Click(form_->BreakpointButton);
  TurnOn();
  ScriptedEngine engine;
  const std::string uri = "file://" + dir_.path().toStdString() + "/dir%20%C3%A9/na%C3%AFve.php";
  EXPECT_TRUE(engine.Connect(form_->ListenPort()));
  engine.Send("<init xmlns=\"urn:debugger_protocol_v1\" fileuri=\"" + uri +
              "\" language=\"PHP\" protocol_version=\"1.0\" appid=\"1\" idekey=\"K\"/>");
  std::vector<std::string> got;
  for (std::string c = engine.NextCommand(); !c.empty() && c != "run"; c = engine.NextCommand()) got.push_back(c);
  EXPECT_NE(std::find(got.begin(), got.end(), "breakpoint_set -t line -f " + uri + " -n 3 -s enabled -h 0 -o >="),
            got.end())
      << ::testing::PrintToString(got);
  EXPECT_EQ(form_->EngineList->currentText().toStdString(), file + " (127.0.0.1 K) pid 1: running");
  plugin_.DoOpen(QString::fromStdString(script_));
  engine.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"run\" transaction_id=\"" +
              std::to_string(engine.LastId()) + "\" status=\"break\" reason=\"ok\"/>");
  EXPECT_EQ(engine.NextCommand(), "stack_get");
  engine.Reply("stack_get", "", "<stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"" + uri +
                                    "\" lineno=\"2\"/>");
  ASSERT_TRUE(WaitFor([&] { return CurrentFile() == file && MarkerLines(3) == std::vector<int>{2}; }))
      << CurrentFile();
  EXPECT_EQ(MarkerLines(4), std::vector<int>{3});
}

}  // namespace
