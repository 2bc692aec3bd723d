// The tool windows of the debugger window: opening, the docking area's
// height, and where eval results go.
#include <QCheckBox>
#include <QMainWindow>
#include <QTreeView>

#include "debugger_window_fixture.h"
#include "windows/DebugBreakpointsForm.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugEvalForm.h"
#include "windows/DebugInspectorForm.h"
#include "windows/DebugRawForm.h"
#include "windows/DebugStackForm.h"
#include "windows/DebugVarForms.h"
#include "windows/DebugWatchForms.h"

namespace {

// Drives the debugger window's tool windows through the Qt event loop and checks what they hold,
// how they are sized and how they are titled. The opening and docking tests need no engine. The
// eval tests share a fixture whose scripted engine must first be brought to a break; it then
// answers each eval with a running count, so the number a window shows tells which request filled
// it. Closing that engine afterwards lets the tests check which titles change.
TEST_F(DebuggerWindowTest, OpenKeepsTheOneWindowOfEachKindAndItsContents) {
  TStackItem frame;
  frame.filename = script_;
  frame.lineno = 3;
  frame.where = "{main}";
  // Filled before any Open call, so the row count at the end shows that opening kept the contents.
  form_->StackForm->SetStack({frame});
  TDebugStackForm* stack = form_->StackForm;
  TDebugWatchForm* watches = form_->WatchForm;
  const struct {
    TDebugChildType kind;
    QWidget* window;
  } rows[] = {{TDebugChildType::dctStack, stack},
              {TDebugChildType::dctWatches, watches},
              {TDebugChildType::dctBreakpoints, form_->BreakpointsForm},
              {TDebugChildType::dctLocalContext, form_->LocalContextForm},
              {TDebugChildType::dctGlobalContext, form_->GlobalContextForm}};
  for (const auto& r : rows) {
    form_->Open(r.kind, true);
    EXPECT_TRUE(r.window->isVisible());
  }
  EXPECT_EQ(form_->StackForm, stack);
  EXPECT_EQ(form_->WatchForm, watches);
  EXPECT_EQ(form_->StackForm->TreeView->model()->rowCount(), 1);
  // The member pointer alone would not reveal a second stack window created beside the first.
  EXPECT_EQ(form_->findChildren<TDebugStackForm*>().size(), 1);
}

TEST_F(DebuggerWindowTest, DockingAreaFollowsTheHeightAboveSixty) {
  auto* area = form_->findChild<QMainWindow*>("DockArea");
  ASSERT_NE(area, nullptr);
  // Above 60 the area is the window's height less 30: 300 gives 270 and 61 gives 31. At 60 and 40
  // it is still 31, and 200 gives 170 again. The rows resize one window in turn, so their order is
  // part of the test.
  const struct {
    int height;
    int area_height;
  } rows[] = {{300, 270}, {61, 31}, {60, 31}, {40, 31}, {200, 170}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.height);
    form_->resize(form_->width(), r.height);
    EXPECT_EQ(area->height(), r.area_height);
  }
}

class EvalWindows : public DebuggerWindowTest {
 protected:
  // An engine at a break that answers every eval with the count of evals.
  void AtBreak() {
    TurnOn();
    Start(engine_, script_);
    // Answers the last command the engine received, by its transaction id, with a break.
    engine_.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"run\" transaction_id=\"" +
                 std::to_string(engine_.LastId()) + "\" status=\"break\" reason=\"ok\"/>");
    engine_.on_command = [this](const std::string& line) {
      // Matches only at position 0. Other commands sent at the break stay unanswered; the wait
      // below needs just the state.
      if (line.rfind("eval ", 0) != 0) return;
      // Counted before replying, so the first eval is answered with 1.
      ++evals_;
      engine_.Reply("eval", "", "<property type=\"" + evalType_ + "\"><![CDATA[" + std::to_string(evals_) + "]]></property>");
    };
    ASSERT_TRUE(WaitFor([&] { return form_->state() == TDbgpState::dsBreak; }));
  }
  // The value column of a single-row result. No row, or several, gives an empty string, so a wait
  // can poll this before the answer is in.
  std::string Shown(TDebugVarForm* w) {
    QAbstractItemModel* m = w->TreeView->model();
    return m->rowCount() == 1 ? m->data(m->index(0, 1)).toString().toStdString() : "";
  }
  // The user answers the eval prompt with text, the reuse box as given.
  void Prompt(const std::string& text, bool reuse) {
    plugin_.on_eval = [this] { form_->DoEval(); };
    // Owned by the form, so it goes with the form if the prompt never appears.
    QTimer* poll = new QTimer(form_);
    // Text and reuse are captured by copy, since a tick may come after Prompt has returned.
    QObject::connect(poll, &QTimer::timeout, [this, poll, text, reuse] {
      TDebugEvalForm* prompt = form_->EvalForm;
      if (!prompt || QApplication::activeModalWidget() != prompt) return;
      // Stopped before the click on OK, so that no later tick answers a prompt twice.
      poll->stop();
      // The timer is still emitting its own timeout here, so its deletion is left to the event
      // loop.
      poll->deleteLater();
      prompt->ReuseResultBox->setChecked(reuse);
      prompt->ExpressionBox->setCurrentText(QString::fromStdString(text));
      QTest::mouseClick(prompt->OkButton, Qt::LeftButton);
    });
    // Started before the click, so the prompt is answered even if the click does not return until
    // the prompt closes.
    poll->start(5);
    Click(form_->EvalButton);
  }
  // The events of a user's double-click on the result's row.
  static void DoubleClickResult(TDebugVarForm* w) {
    QTreeView* view = w->TreeView;
    // visualRect is in viewport coordinates, and item views take their mouse events on the
    // viewport.
    const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
  }
  ScriptedEngine engine_;
  int evals_ = 0;
  std::string evalType_ = "int";
};

TEST_F(EvalWindows, EachResultOpensAWindowUnlessReuseIsTicked) {
  AtBreak();
  form_->DoEval("$a");
  ASSERT_TRUE(WaitFor([&] { return form_->EvalVarForm && Shown(form_->EvalVarForm) == "1"; }));
  // A QPointer becomes null when its window is deleted, which the check after close() relies on.
  QPointer<TDebugVarForm> first = form_->EvalVarForm;
  EXPECT_EQ(first->windowTitle(), "Eval");
  form_->DoEval("$b");
  // Both conditions matter: a different window, and the second eval's answer in it.
  ASSERT_TRUE(WaitFor([&] { return form_->EvalVarForm != first && Shown(form_->EvalVarForm) == "2"; }));
  QPointer<TDebugVarForm> second = form_->EvalVarForm;
  EXPECT_TRUE(first->isVisible()) << "the older result stays open";
  EXPECT_EQ(Shown(first), "1");
  first->close();
  ASSERT_TRUE(WaitFor([&] { return first.isNull(); })) << "the older result frees itself when closed";

  Prompt("$c", true);
  // The same window goes from 2 to 3, so the result was replaced in place.
  ASSERT_TRUE(WaitFor([&] { return Shown(second) == "3"; }));
  EXPECT_EQ(form_->EvalVarForm, second) << "ticked, the result replaces the last one";
  Prompt("$d", false);
  ASSERT_TRUE(WaitFor([&] { return form_->EvalVarForm != second && form_->EvalVarForm && Shown(form_->EvalVarForm) == "4"; }));
  // Still 3 after the fourth eval: with the box unticked, the last window was left alone.
  EXPECT_EQ(Shown(second), "3");
}

// Once their engine has gone, the eval results say that their values are
// from an ended session, and the raw console that no engine is connected;
// a new engine's console is plain again, and its results too.
TEST_F(EvalWindows, ResultsOfAnEngineThatEndedSaySo) {
  AtBreak();
  form_->DoEval("$a");
  ASSERT_TRUE(WaitFor([&] { return form_->EvalVarForm && Shown(form_->EvalVarForm) == "1"; }));
  QPointer<TDebugVarForm> first = form_->EvalVarForm;
  form_->DoEval("$b");
  ASSERT_TRUE(WaitFor([&] { return form_->EvalVarForm != first && Shown(form_->EvalVarForm) == "2"; }));
  QPointer<TDebugVarForm> second = form_->EvalVarForm;
  EXPECT_EQ(form_->RawForm->windowTitle(), "Raw DBGP");
  engine_.Close();
  ASSERT_TRUE(WaitFor([&] { return form_->sock() == nullptr; })) << "the engine did not go";
  // Both results are checked, the older one as well as the one EvalVarForm points to.
  for (TDebugVarForm* w : {first.data(), second.data()}) {
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Eval (from an ended session)");
  }
  EXPECT_EQ(form_->RawForm->windowTitle(), "Raw DBGP (no engine connected)");

  ScriptedEngine next;
  // No init is sent; the connection alone has to bring the plain title back.
  ASSERT_TRUE(next.Connect(form_->ListenPort()));
  ASSERT_TRUE(WaitFor([&] { return form_->RawForm->windowTitle() == "Raw DBGP"; }));
  EXPECT_EQ(second->windowTitle(), "Eval (from an ended session)") << "an older result stays marked";
}

// An inspector opened from an eval result shows a value of that result's
// engine: once the engine has gone, its title says so.
TEST_F(EvalWindows, AnInspectorOfAResultOfAnEngineThatEndedSaysSo) {
  // Set before the eval because the reply handler reads it when answering: the count 1 then
  // arrives as a string.
  evalType_ = "string";
  AtBreak();
  form_->DoEval("$s");
  ASSERT_TRUE(WaitFor([&] { return form_->EvalVarForm && Shown(form_->EvalVarForm) == "1"; }));
  TDebugVarForm* result = form_->EvalVarForm;
  DoubleClickResult(result);
  QPointer<TDebugInspectorForm> inspector;
  // Waits for exactly one inspector under the result window and for its value, as the window may
  // exist before its data does.
  ASSERT_TRUE(WaitFor([&] {
    const auto open = result->findChildren<TDebugInspectorForm*>();
    if (open.size() == 1) inspector = open[0];
    return inspector && inspector->data == "1";
  })) << "no inspector with the value opened";
  EXPECT_EQ(inspector->windowTitle(), "Inspector");

  engine_.Close();
  ASSERT_TRUE(WaitFor([&] { return form_->sock() == nullptr; })) << "the engine did not go";
  // Fatal, because the lines below dereference the inspector, which must outlive its engine.
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(inspector->windowTitle(), "Inspector (from an ended session)");
  EXPECT_EQ(inspector->data, "1") << "the value stays to be read";
}

}  // namespace
