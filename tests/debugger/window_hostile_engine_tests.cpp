// Engines that send what no sound engine would: floods of errors, a second
// init, a reset in the middle of the init commands, trees thousands of
// levels deep. The window must come out of each whole and usable (these
// crashed it, also under AddressSanitizer).
#include <sys/socket.h>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeView>

#include "debugger/debugger_window_fixture.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugOutputForm.h"

namespace {

using HostileEngineTest = DebuggerWindowTest;

std::vector<QMessageBox*> OpenBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
  return boxes;
}

// An error answer to a command nobody sent.
std::string ErrorAnswer(int id) {
  return "<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_set\" transaction_id=\"" +
         std::to_string(900000 + id) + "\"><error code=\"200\"><message><![CDATA[refused " + std::to_string(id) +
         "]]></message></error></response>";
}

// Every message of an engine shows in one box at most, which counts the
// later ones; they go to the Output window. Before, each box ran its own
// loop, in which the next packet opened the next box on top of it.
TEST_F(HostileEngineTest, ThreeThousandErrorsShowOneBoxThatCountsTheRest) {
  TurnOn();
  ScriptedEngine engine;
  Start(engine, script_);
  // A box that waits in a loop of its own would stop this test inside it:
  // the watch closes such a stack of boxes, and the most seen is kept.
  size_t most = 0;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&most] {
    const std::vector<QMessageBox*> boxes = OpenBoxes();
    most = std::max(most, boxes.size());
    if (boxes.size() > 1)
      for (QMessageBox* b : boxes) b->done(QMessageBox::Ok);
  });
  watch.start();
  constexpr int kErrors = 3000;
  for (int i = 0; i < kErrors; ++i) engine.Send(ErrorAnswer(i));
  const QString last = QStringLiteral("refused %1").arg(kErrors - 1);
  ASSERT_TRUE(WaitFor([&] { return form_->OutputForm->OutputText->toPlainText().contains(last); }));
  watch.stop();
  const std::vector<QMessageBox*> boxes = OpenBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(most, 1u) << "boxes stacked";
  EXPECT_NE(boxes[0]->text().indexOf(QStringLiteral("refused 0")), -1) << boxes[0]->text().toStdString();
  EXPECT_TRUE(WaitFor([&] { return boxes[0]->informativeText().contains(QStringLiteral("2999 more messages")); }))
      << boxes[0]->informativeText().toStdString();
  EXPECT_EQ(form_->OutputForm->OutputText->toPlainText().count(QStringLiteral("refused ")), kErrors - 1);

  // Once the user closes it, the next message has a box of its own.
  boxes[0]->done(QMessageBox::Ok);
  engine.Send(ErrorAnswer(kErrors));
  ASSERT_TRUE(WaitFor([] { return OpenBoxes().size() == 1; }));
  EXPECT_NE(OpenBoxes()[0]->text().indexOf(QStringLiteral("refused %1").arg(kErrors)), -1);
  EXPECT_TRUE(OpenBoxes()[0]->informativeText().isEmpty());
  OpenBoxes()[0]->done(QMessageBox::Ok);
}

// The engine resets the connection right after its init, while the window
// sends its init commands: the send fails inside the init's handling. The
// engine must not be listed after its end was reported (it was, and the
// next engine's list then read the freed connection).
TEST_F(HostileEngineTest, AnEngineThatResetsDuringItsInitIsNeverListed) {
  TurnOn();
  ScriptedEngine engine;
  ASSERT_TRUE(engine.Connect(form_->ListenPort()));
  // Accepted first: an engine is listed only once its init came.
  QTest::qWait(50);
  engine.Send(InitPacket(script_));
  // A close with unread data, or with SO_LINGER at zero, resets the
  // connection; both reach the window before it reads the init.
  const linger reset{1, 0};
  ASSERT_EQ(setsockopt(static_cast<int>(engine.Socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                       sizeof reset),
            0);
  engine.Socket().abort();
  ASSERT_TRUE(WaitFor([&] { return form_->sock() == nullptr; }));
  QTest::qWait(50);
  EXPECT_EQ(form_->EngineList->count(), 1) << form_->EngineList->itemText(1).toStdString();

  ScriptedEngine next;
  Start(next, other_, "NEXT");
  ASSERT_EQ(form_->EngineList->count(), 2);
  EXPECT_EQ(form_->EngineList->itemText(1).toStdString(), other_ + " (127.0.0.1 NEXT) pid 42: running");
}

// A second init on one connection is refused with a message: the engine
// is listed once, and once it has gone nothing of it is left to step.
TEST_F(HostileEngineTest, ASecondInitIsRefusedAndTheEngineListedOnce) {
  TurnOn();
  ScriptedEngine engine;
  Start(engine, script_);
  std::string text;
  AnswerNextMessageBox(text);
  engine.Send(InitPacket(other_, "AGAIN"));
  ASSERT_TRUE(WaitFor([&] { return !text.empty(); }));
  EXPECT_NE(text.find("second init"), std::string::npos) << text;
  EXPECT_EQ(form_->EngineList->count(), 2);
  EXPECT_EQ(form_->EngineList->itemText(1).toStdString(), script_ + " (127.0.0.1 TESTKEY) pid 42: running");
  EXPECT_TRUE(engine.Quiet()) << "the second init was answered";

  engine.Close();
  ASSERT_TRUE(WaitFor([&] { return form_->EngineList->count() == 1; }));
  EXPECT_EQ(form_->sock(), nullptr);
  form_->StepOver();
  QTest::qWait(20);
  EXPECT_EQ(form_->EngineList->count(), 1);
}

// 30,000 levels, from an engine asked for three: the local context keeps
// the levels asked for and a margin, says where it cut, and the view
// expands all of it (the whole depth overflowed the view's stack).
TEST_F(HostileEngineTest, AContextThirtyThousandLevelsDeepIsCutAndExpandsWhole) {
  plugin_.config.refresh_local = true;
  plugin_.config.max_depth = 3;
  TurnOn();
  ScriptedEngine engine;
  Start(engine, script_);
  engine.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"run\" transaction_id=\"" +
              std::to_string(engine.LastId()) + "\" status=\"break\" reason=\"ok\"/>");
  constexpr int kDeep = 30000;
  std::string nested;
  for (int i = 0; i < kDeep; ++i)
    nested += "<property name=\"n\" fullname=\"$n\" type=\"array\" children=\"1\" numchildren=\"1\">";
  nested += "<property name=\"leaf\" fullname=\"$leaf\" type=\"int\"><![CDATA[1]]></property>";
  for (int i = 0; i < kDeep; ++i) nested += "</property>";
  for (std::string c; !(c = engine.NextCommand()).empty();) {
    if (c != "context_get -c 0") continue;
    engine.Reply("context_get", "context=\"0\"", nested);
    break;
  }
  QTreeView* view = form_->LocalContextForm->TreeView;
  ASSERT_TRUE(WaitFor([&] { return view->model()->rowCount() == 1; }));
  view->expandRecursively(view->model()->index(0, 0));
  QTest::qWait(20);
  int levels = 0;
  QModelIndex deepest;
  for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->model()->index(0, 0, i)) {
    ++levels;
    deepest = i;
    EXPECT_TRUE(view->isExpanded(i) || !view->model()->hasChildren(i));
  }
  EXPECT_EQ(levels, KeptTreeDepth(3));
  const QString row = deepest.siblingAtColumn(1).data().toString() + deepest.siblingAtColumn(2).data().toString() +
                      deepest.data(Qt::ToolTipRole).toString();
  EXPECT_NE(row.indexOf(QString::fromLatin1(kDeeperLevelsNote)), -1) << row.toStdString();
}

}  // namespace
