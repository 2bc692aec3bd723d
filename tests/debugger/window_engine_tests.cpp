// The example script debugged through the window with the real engine: php
// with Xdebug, started against the window's listener on a free port.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTreeView>
#include <fstream>
#include <sstream>

#include "debugger_window_fixture.h"
#include "windows/DebugBreakpointsForm.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugEvalForm.h"
#include "windows/DebugStackForm.h"
#include "windows/DebugVarForms.h"
#include "windows/DebugWatchForms.h"

namespace {

// name = value rows of a variable tree's top level.
std::map<std::string, std::string> Values(QTreeView* view) {
  std::map<std::string, std::string> out;
  QAbstractItemModel* m = view->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    const std::string name = m->data(m->index(r, 0)).toString().toStdString();
    out[name] = m->data(m->index(r, 1)).toString().toStdString();  // the Value column
  }
  return out;
}

class WindowWithEngine : public DebuggerWindowTest {
 protected:
  std::string ScriptText() override {
    std::ifstream in(VIREO_EXAMPLES "/hello.php", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void SetUp() override {
    QProcess php;
    php.start("php", {"-v"});
    ASSERT_TRUE(php.waitForStarted(30000) && php.waitForFinished(30000))
        << "php cannot be run; these tests need php-cli and php-xdebug (scripts/setup.sh installs them)";
    ASSERT_NE(php.readAllStandardOutput().indexOf("with Xdebug v3"), -1) << "php runs without Xdebug 3";
    DebuggerWindowTest::SetUp();
  }
  void TearDown() override {
    if (engine_.state() != QProcess::NotRunning) {
      engine_.kill();
      engine_.waitForFinished(10000);
    }
    DebuggerWindowTest::TearDown();
  }
  void StartEngine() {
    engine_.setWorkingDirectory(dir_.path());
    engine_.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                          "-dxdebug.client_port=" + QString::number(form_->ListenPort()),
                          QString::fromStdString(script_)});
    ASSERT_TRUE(engine_.waitForStarted(30000));
  }
  // Waits for a break whose stack has arrived and moved the editor to line.
  bool BreakAt(int line) {
    return Long([&] { return form_->state() == TDbgpState::dsBreak && MarkerLines(3) == std::vector<int>{line}; });
  }
  static bool Long(const std::function<bool()>& done) {
    QDeadlineTimer deadline(60000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QTest::qWait(5);
    }
    return true;
  }
  QProcess engine_;
};

TEST_F(WindowWithEngine, WholeSessionOfTheExample) {
  plugin_.config.refresh_local = true;
  plugin_.on_eval = [this] { form_->DoEval(); };
  TPropertyItem watch;
  watch.name = watch.fullname = "$total";
  form_->WatchForm->watches = {watch};

  MoveCaret(13);
  Click(form_->BreakpointButton);
  TurnOn();
  StartEngine();

  ASSERT_TRUE(BreakAt(13))
      << "no break at line 13";
  EXPECT_EQ(CurrentFile(), script_);
  EXPECT_EQ(MarkerLines(4), std::vector<int>{13});
  EXPECT_EQ(form_->EngineList->currentText().toStdString().rfind(script_ + " (127.0.0.1", 0), 0u);
  ASSERT_TRUE(WaitFor([&] { return form_->StackForm->TreeView->model()->rowCount() >= 1; }));
  ASSERT_TRUE(WaitFor([&] { return Values(form_->LocalContextForm->TreeView).count("$friend") == 1; }));
  auto locals = Values(form_->LocalContextForm->TreeView);
  EXPECT_EQ(locals["$friend"], "Ana");
  EXPECT_EQ(locals["$i"], "0");
  EXPECT_EQ(locals["$total"], "0");
  ASSERT_TRUE(WaitFor([&] { return Values(form_->WatchForm->TreeView)["$total"] == "0"; }));

  // Step over comes back to line 13 for the next name, with the value the
  // engine sent as UTF-8 shown as such.
  Click(form_->StepOverButton);
  ASSERT_TRUE(WaitFor([&] { return Values(form_->WatchForm->TreeView)["$total"] == "3"; }));
  ASSERT_TRUE(WaitFor([&] { return Values(form_->LocalContextForm->TreeView)["$friend"] == "Björn"; }));
  EXPECT_EQ(MarkerLines(3), std::vector<int>{13});

  // Remove the breakpoint (the engine is told), then run to line 15.
  MoveCaret(13);
  Click(form_->BreakpointButton);
  ASSERT_TRUE(WaitFor([&] { return MarkerLines(4).empty() && form_->BreakpointsForm->breakpoints().empty(); }));
  MoveCaret(15);
  Click(form_->RunToCaretButton);
  ASSERT_TRUE(BreakAt(15))
      << "run to cursor did not stop at line 15";
  // Step over moves the current line.
  Click(form_->StepOverButton);
  ASSERT_TRUE(BreakAt(16));
  ASSERT_TRUE(WaitFor([&] { return Values(form_->WatchForm->TreeView)["$total"] == "13"; }));

  // Eval from the toolbar: the prompt, answered as a user would.
  QTimer* poll = new QTimer(form_);
  QObject::connect(poll, &QTimer::timeout, [this, poll] {
    if (!form_->EvalForm || QApplication::activeModalWidget() != form_->EvalForm) return;
    poll->stop();
    poll->deleteLater();
    form_->EvalForm->ExpressionBox->setCurrentText("$total + 100");
    QTest::mouseClick(form_->EvalForm->OkButton, Qt::LeftButton);
  });
  poll->start(5);
  Click(form_->EvalButton);
  ASSERT_TRUE(WaitFor([&] { return form_->EvalVarForm && form_->EvalVarForm->isVisible(); }));
  EXPECT_EQ(form_->EvalVarForm->windowTitle(), "Eval");
  QAbstractItemModel* eval = form_->EvalVarForm->TreeView->model();
  ASSERT_TRUE(WaitFor([&] { return eval->rowCount() == 1; }));
  EXPECT_EQ(eval->data(eval->index(0, 1)).toString(), "113");

  // Run to the end: the engine stops, gets its run, ends; the window detaches.
  Click(form_->RunButton);
  ASSERT_TRUE(Long([&] { return engine_.state() == QProcess::NotRunning; }));
  EXPECT_EQ(engine_.exitCode(), 0) << engine_.readAllStandardError().toStdString();
  EXPECT_NE(engine_.readAllStandardOutput().indexOf("Hello, Björn!"), -1);
  ASSERT_TRUE(WaitFor([&] { return form_->sock() == nullptr; }));
  EXPECT_EQ(form_->state(), TDbgpState::dsStopped);
  EXPECT_EQ(form_->EngineList->currentText(), "Disconnected...");
  EXPECT_TRUE(MarkerLines(3).empty());
  EXPECT_EQ(form_->StackForm->TreeView->model()->rowCount(), 0);
  EXPECT_EQ(form_->LocalContextForm->TreeView->model()->rowCount(), 0);
}

}  // namespace
