// The eval prompt driven through its widgets while it runs modally: the
// expression has the focus, OK and Enter keep it in the history and accept,
// Cancel leaves the history alone, and the history outlives each showing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

#include "windows/DebugEvalForm.h"

namespace {

class EvalPromptTest : public ::testing::Test {
 protected:
  // Shows the prompt modally, as the main window does, and lets the user act
  // on it from inside its event loop; returns how it was closed.
  int Run(const std::function<void()>& user) {
    QTimer::singleShot(0, prompt, [this, user] {
      EXPECT_TRUE(QTest::qWaitForWindowActive(prompt));
      user();
      if (prompt->isVisible()) {
        ADD_FAILURE() << "the prompt is still open";
        prompt->reject();
      }
    });
    return prompt->exec();
  }

  static QWidget* Focused() {
    QWidget* w = QApplication::focusWidget();
    EXPECT_NE(w, nullptr);
    return w;
  }

  QStringList History() const {
    QStringList items;
    for (int i = 0; i < prompt->ComboBox1->count(); ++i) items << prompt->ComboBox1->itemText(i);
    return items;
  }

  TNppForm mainWindow{static_cast<TNppForm*>(nullptr)};
  TDebugEvalForm1* prompt = new TDebugEvalForm1(&mainWindow);  // owned by mainWindow
};

TEST_F(EvalPromptTest, OkKeepsTheExpressionAndAccepts) {
  struct Case {
    const char* how;
    std::function<void(TDebugEvalForm1&)> ok;
  };
  const Case cases[] = {
      {"Enter", [](TDebugEvalForm1&) { QTest::keyClick(Focused(), Qt::Key_Return); }},
      {"click", [](TDebugEvalForm1& p) { QTest::mouseClick(p.Button1, Qt::LeftButton); }},
  };
  QStringList history;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The main window puts the word at the caret into the box first.
    prompt->ComboBox1->setEditText("$count");
    const int result = Run([&] {
      QTest::keyClick(Focused(), Qt::Key_End);
      QTest::keyClicks(Focused(), " + 1");
      c.ok(*prompt);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    history << "$count + 1";
    EXPECT_EQ(History(), history);
    EXPECT_EQ(prompt->ComboBox1->currentText(), "$count + 1");
  }
}

TEST_F(EvalPromptTest, CancelLeavesTheHistoryAndRejects) {
  struct Case {
    const char* how;
    std::function<void(TDebugEvalForm1&)> cancel;
  };
  const Case cases[] = {
      {"click Cancel", [](TDebugEvalForm1& p) { QTest::mouseClick(p.Button2, Qt::LeftButton); }},
      {"Escape", [](TDebugEvalForm1&) { QTest::keyClick(Focused(), Qt::Key_Escape); }},
      {"close box", [](TDebugEvalForm1& p) { p.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const int result = Run([&] {
      QTest::keyClicks(Focused(), "$x");
      c.cancel(*prompt);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(History().isEmpty());
  }
}

// The second showing starts in the expression although the first ended with
// a click that took the focus to OK; the history keeps both expressions, the
// same one twice.
TEST_F(EvalPromptTest, EachShowingStartsInTheExpressionAndTheHistoryGrows) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    prompt->ComboBox1->setEditText("$_GET");
    Run([&] {
      EXPECT_EQ(QApplication::focusWidget(), prompt->ComboBox1);
      QTest::mouseClick(prompt->Button1, Qt::LeftButton);
    });
  }
  EXPECT_EQ(History(), QStringList({"$_GET", "$_GET"}));
}

TEST_F(EvalPromptTest, ReuseChoiceIsReadableAfterTheDialogCloses) {
  for (const bool wanted : {true, false}) {
    SCOPED_TRACE(wanted);
    Run([&] {
      if (prompt->CheckBoxReuseResult->isChecked() != wanted)
        QTest::mouseClick(prompt->CheckBoxReuseResult, Qt::LeftButton, {},
                          QPoint(8, prompt->CheckBoxReuseResult->height() / 2));
      QTest::keyClick(Focused(), Qt::Key_Return);
    });
    EXPECT_EQ(prompt->CheckBoxReuseResult->isChecked(), wanted);
  }
}

TEST_F(EvalPromptTest, LooksAsDesigned) {
  Run([&] {
    EXPECT_EQ(prompt->windowTitle(), "Eval");
    EXPECT_EQ(prompt->height(), 100);
    EXPECT_EQ(prompt->minimumSize(), prompt->maximumSize());  // cannot be resized
    const Qt::WindowFlags flags = prompt->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QPoint middle = prompt->screen()->availableGeometry().center();
    EXPECT_LE((prompt->frameGeometry().center() - middle).manhattanLength(), 2);
    EXPECT_EQ(prompt->CheckBoxReuseResult->text(), "Open in same window");
    EXPECT_EQ(prompt->Button1->text(), "OK");
    EXPECT_TRUE(prompt->Button1->isDefault());
    EXPECT_EQ(prompt->Button2->text(), "Cancel");
    for (const char* name : {"ComboBox1", "CheckBoxReuseResult", "Button1", "Button2"})
      EXPECT_NE(prompt->findChild<QWidget*>(name), nullptr) << name;
    prompt->reject();
  });
}

}  // namespace
