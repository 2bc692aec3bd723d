// The raw protocol console driven through its widgets: commands typed into
// the command line go to the engine byte for byte, the history keeps every
// command, and the traffic box can be copied from and cleared.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

#include "protocol/DbgpConnection.h"
#include "support/FakeTransport.h"
#include "windows/DebugRawForm.h"
#include "window_fixture.h"

namespace {

class RawConsoleTest : public ::testing::Test {
 protected:
  RawConsoleTest() {
    auto transport = std::make_unique<FakeTransport>();
    t = transport.get();
    sock = std::make_unique<TDbgpConnection>(std::move(transport), messages);
    owner.active = sock.get();
    form = new TDebugRawForm(&mainWindow, owner);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
    form->CommandBox->setFocus();
  }

  // Keys go where the user's keys go: to the widget with the focus.
  static QWidget* Focused() {
    QWidget* w = QApplication::focusWidget();
    EXPECT_NE(w, nullptr);
    return w;
  }

  // Types text key by key, characters beyond ASCII as the key events of an
  // input method.
  static void Type(const QString& text) {
    for (const QChar ch : text) {
      if (ch.unicode() < 0x80)
        QTest::keyClick(Focused(), ch.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, Focused(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }

  QStringList History() const {
    QStringList items;
    for (int i = 0; i < form->CommandBox->count(); ++i) items << form->CommandBox->itemText(i);
    return items;
  }

  void OpenPopup() {
    QWidget* viewport = form->LogView->viewport();
    const QPoint pos(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->PopupMenu));
  }

  void Choose(QAction* action) {
    OpenPopup();
    QTest::mouseClick(form->PopupMenu, Qt::LeftButton, {},
                      form->PopupMenu->actionGeometry(action).center());
    EXPECT_FALSE(form->PopupMenu->isVisible());
  }

  UnexpectedMessages messages;
  FakeTransport* t = nullptr;
  std::unique_ptr<TDbgpConnection> sock;
  FakeOwner owner;
  TNppForm mainWindow{static_cast<TNppForm*>(nullptr)};
  TDebugRawForm* form = nullptr;  // owned by mainWindow
};

TEST_F(RawConsoleTest, EnterSendsTheTypedCommandOnceAsUtf8WithOneNul) {
  struct Case {
    QString typed;
    Qt::Key enter;
    std::string utf8;
  };
  const Case cases[] = {
      {"status -i 5", Qt::Key_Return, "status -i 5"},
      {"status -i 5", Qt::Key_Enter, "status -i 5"},
      {QString::fromUtf8("property_get -n $größe"), Qt::Key_Return,
       "property_get -n $gr\xC3\xB6\xC3\x9F" "e"},
      {QString::fromUtf8("€"), Qt::Key_Return, "\xE2\x82\xAC"},
  };
  QStringList history;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    t->sent.clear();
    sock->debugdata.clear();
    form->CommandBox->clearEditText();

    Type(c.typed);
    QTest::keyClick(Focused(), c.enter);

    EXPECT_EQ(t->sent, std::vector<std::string>{c.utf8 + std::string(1, '\0')});
    EXPECT_EQ(sock->debugdata, std::vector<std::string>{"Raw: " + c.utf8});
    history << c.typed;
    EXPECT_EQ(History(), history);
    EXPECT_EQ(form->CommandBox->currentText(), c.typed);
  }
}

// Enter reaches the default button when the focus is elsewhere in the
// window; it still sends only once.
TEST_F(RawConsoleTest, EnterSendsOnceWhereverTheFocusIs) {
  Type("stack_get");
  for (QWidget* w : {static_cast<QWidget*>(form->CommandBox), static_cast<QWidget*>(form->LogView),
                     static_cast<QWidget*>(form->SendButton)}) {
    SCOPED_TRACE(w->objectName().toStdString());
    t->sent.clear();
    w->setFocus();
    QTest::keyClick(Focused(), Qt::Key_Return);
    EXPECT_EQ(t->Lines(), std::vector<std::string>{"stack_get"});
  }
  EXPECT_EQ(History(), QStringList({"stack_get", "stack_get", "stack_get"}));
}

// A dialog that closes on the press of Enter gives the focus back before the
// key is released; that release must not send the command line.
TEST_F(RawConsoleTest, ReleaseOfAnEnterPressedElsewhereSendsNothing) {
  Type("run");
  QTest::keyRelease(Focused(), Qt::Key_Return);
  QTest::sendKeyEvent(QTest::Release, Focused(), Qt::Key_Return, QString(), Qt::NoModifier);
  EXPECT_TRUE(t->sent.empty());
  EXPECT_TRUE(History().isEmpty());

  // Held down, the key repeats; the command goes once, on the last release.
  QTest::keyPress(Focused(), Qt::Key_Return);
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(Focused(), &repeatRelease);
  QApplication::sendEvent(Focused(), &repeatPress);
  EXPECT_TRUE(t->sent.empty());
  QTest::keyRelease(Focused(), Qt::Key_Return);
  EXPECT_EQ(t->Lines(), std::vector<std::string>{"run"});
}

TEST_F(RawConsoleTest, SendTwiceKeepsTwoEqualHistoryEntriesAndSendsTwice) {
  Type("context_names");
  QTest::mouseClick(form->SendButton, Qt::LeftButton);
  QTest::mouseClick(form->SendButton, Qt::LeftButton);

  EXPECT_EQ(t->Lines(), std::vector<std::string>({"context_names", "context_names"}));
  EXPECT_EQ(sock->debugdata, std::vector<std::string>({"Raw: context_names", "Raw: context_names"}));
  EXPECT_EQ(History(), QStringList({"context_names", "context_names"}));
  EXPECT_EQ(form->CommandBox->currentText(), "context_names");
}

TEST_F(RawConsoleTest, EmptyCommandLineSendsOneNulAndIsRemembered) {
  QTest::mouseClick(form->SendButton, Qt::LeftButton);

  EXPECT_EQ(t->sent, std::vector<std::string>{std::string(1, '\0')});
  EXPECT_EQ(sock->debugdata, std::vector<std::string>{"Raw: "});
  EXPECT_EQ(History(), QStringList{""});
}

TEST_F(RawConsoleTest, WithoutConnectionOnlyTheHistoryGrows) {
  owner.active = nullptr;
  Type("breakpoint_list");
  QTest::keyClick(Focused(), Qt::Key_Return);
  QTest::mouseClick(form->SendButton, Qt::LeftButton);

  EXPECT_TRUE(t->sent.empty());
  EXPECT_TRUE(sock->debugdata.empty());
  EXPECT_EQ(History(), QStringList({"breakpoint_list", "breakpoint_list"}));
}

// The engine has gone but the connection is still the active one (its
// disconnect is not handled yet): nothing goes to the closed socket and the
// log claims nothing was sent.
TEST_F(RawConsoleTest, ClosedConnectionGetsNothingAndLogsNothing) {
  t->connected = false;
  Type("run -i 7");
  QTest::keyClick(Focused(), Qt::Key_Return);

  EXPECT_TRUE(t->sent.empty());
  EXPECT_TRUE(sock->debugdata.empty());
  EXPECT_EQ(History(), QStringList{"run -i 7"});
}

// A command chosen from the history goes out as it was typed.
TEST_F(RawConsoleTest, CommandFromTheHistoryIsSentAgain) {
  Type("step_into");
  QTest::keyClick(Focused(), Qt::Key_Return);
  form->CommandBox->clearEditText();
  Type("run");
  QTest::keyClick(Focused(), Qt::Key_Return);
  t->sent.clear();

  QTest::keyClick(Focused(), Qt::Key_Up);
  ASSERT_EQ(form->CommandBox->currentText(), "step_into");
  QTest::keyClick(Focused(), Qt::Key_Return);

  EXPECT_EQ(t->Lines(), std::vector<std::string>{"step_into"});
  EXPECT_EQ(History(), QStringList({"step_into", "run", "step_into"}));
}

TEST_F(RawConsoleTest, AddLinesAppendsTrafficInOrder) {
  form->AddLines({"Accept: 127.0.0.1", "Recv: <init/>"});
  form->AddLines({"Send: property_get -i 3 -n $gr\xC3\xB6\xC3\x9F" "e", "----"});

  EXPECT_EQ(form->LogView->toPlainText(),
            QString::fromUtf8("Accept: 127.0.0.1\nRecv: <init/>\nSend: property_get -i 3 -n $größe\n----"));
}

TEST_F(RawConsoleTest, LongSessionKeepsTheNewestLinesOnly) {
  std::vector<std::string> lines;
  for (int i = 0; i < 25000; ++i) lines.push_back("Recv: " + std::to_string(i));
  form->AddLines(lines);

  const QTextDocument* log = form->LogView->document();
  EXPECT_LE(log->blockCount(), 20000);
  EXPECT_GE(log->blockCount(), 10000) << "the console should keep a useful history";
  EXPECT_EQ(log->lastBlock().text(), QStringLiteral("Recv: 24999"));
  EXPECT_EQ(log->firstBlock().text(),
            QStringLiteral("Recv: %1").arg(25000 - log->blockCount()));
}

// Each step with a large context logs two lines of 64 KiB: a bound on lines
// alone would let the log take gigabytes. What the console shows is the log,
// line for line, also when lines of several text lines leave it.
TEST_F(RawConsoleTest, TheLogIsBoundedInBytesAndShowsWhatItKeeps) {
  const std::string big(64 << 10, 'x');
  for (int i = 0; i < 80; ++i) form->AddLines({"Recv: " + std::to_string(i) + big, "two\nlines " + std::to_string(i)});
  EXPECT_LE(form->Log().Bytes(), size_t{4} << 20);
  EXPECT_GE(form->Log().Bytes(), size_t{3} << 20) << "the console should keep a useful history";
  EXPECT_EQ(form->Log().Lines().back(), "two\nlines 79");
  EXPECT_EQ(form->LogView->toPlainText().toStdString(), form->Log().Text());

  // One line above the bound keeps its start, up to a whole character.
  form->hide();
  form->AddLines({"Recv: " + std::string((4 << 20) - 7, 'y') + "\xC3\xA9\xC3\xA9"});
  ASSERT_EQ(form->Log().Lines().size(), 1u);
  EXPECT_EQ(form->Log().Bytes(), (size_t{4} << 20) - 1);
  EXPECT_EQ(form->Log().Lines().back().back(), 'y') << "half a character kept";
}

// Hidden, the console keeps the lines without laying out any; shown again,
// it shows them all, the newest in sight.
TEST_F(RawConsoleTest, WhileHiddenLinesAreKeptAndLaidOutWhenShown) {
  form->AddLines({"Accept: 127.0.0.1"});
  form->hide();
  int changes = 0;
  QObject::connect(form->LogView->document(), &QTextDocument::contentsChange, form, [&changes] { ++changes; });
  std::vector<std::string> lines;
  for (int i = 0; i < 25000; ++i) lines.push_back("Recv: " + std::to_string(i));
  form->AddLines(lines);
  form->AddLines({"----"});
  EXPECT_EQ(changes, 0) << "laid out while hidden";
  EXPECT_EQ(form->LogView->toPlainText(), "Accept: 127.0.0.1");

  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  const QTextDocument* log = form->LogView->document();
  EXPECT_EQ(log->blockCount(), 20000);
  EXPECT_EQ(log->lastBlock().text(), "----");
  EXPECT_EQ(log->firstBlock().text(), "Recv: 5001");
  EXPECT_EQ(form->LogView->verticalScrollBar()->value(), form->LogView->verticalScrollBar()->maximum());
  // Shown, it follows line by line.
  form->AddLines({"Send: run -i 9"});
  EXPECT_EQ(log->lastBlock().text(), "Send: run -i 9");
  EXPECT_EQ(log->firstBlock().text(), "Recv: 5002");
}

TEST_F(RawConsoleTest, CopyPutsTheSelectionOnTheClipboard) {
  form->AddLines({"Recv: one", "Send: two", "----"});
  form->LogView->setFocus();
  QTest::keyClick(Focused(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(Focused(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(Focused(), Qt::Key_End, Qt::ShiftModifier);
  QApplication::clipboard()->setText("before");

  Choose(form->CopyAction);

  EXPECT_EQ(QApplication::clipboard()->text(), "Recv: one\nSend: two");
}

TEST_F(RawConsoleTest, CopyWithoutSelectionLeavesTheClipboard) {
  form->AddLines({"Recv: one"});
  QApplication::clipboard()->setText("before");

  Choose(form->CopyAction);

  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(RawConsoleTest, ClearEmptiesTheTrafficButKeepsTheCommandLine) {
  form->AddLines({"Recv: one", "----"});
  Type("status");
  QTest::keyClick(Focused(), Qt::Key_Return);

  Choose(form->ClearAction);

  EXPECT_TRUE(form->LogView->toPlainText().isEmpty());
  EXPECT_EQ(History(), QStringList{"status"});
  EXPECT_EQ(form->CommandBox->currentText(), "status");
}

TEST_F(RawConsoleTest, LooksAsDesigned) {
  EXPECT_EQ(form->windowTitle(), "Raw DBGP");
  EXPECT_TRUE(form->LogView->isReadOnly());
  EXPECT_EQ(form->LogView->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(form->SendButton->text(), "Send");
  EXPECT_TRUE(form->SendButton->isDefault());
  EXPECT_EQ(form->CopyAction->text(), "Copy");
  EXPECT_EQ(form->ClearAction->text(), "Clear");
  // Send sits right of the command line, both below the traffic.
  EXPECT_LT(form->CommandBox->geometry().right(), form->SendButton->geometry().left());
  EXPECT_LT(form->LogView->geometry().bottom(), form->CommandBox->geometry().top());
  // The command line takes the width the window gains.
  const int width = form->CommandBox->width();
  form->resize(form->width() + 200, form->height());
  QApplication::processEvents();
  EXPECT_EQ(form->CommandBox->width(), width + 200);
  for (const char* name : {"log", "history", "send", "menu", "copy", "clear"})
    EXPECT_NE(form->findChild<QObject*>(name), nullptr) << name;
}

}  // namespace
