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
    for (int i = 0; i < prompt->ExpressionBox->count(); ++i) items << prompt->ExpressionBox->itemText(i);
    return items;
  }

  TNppForm mainWindow{static_cast<TNppForm*>(nullptr)};
  TDebugEvalForm* prompt = new TDebugEvalForm(&mainWindow);  // owned by mainWindow
};

TEST_F(EvalPromptTest, OkKeepsTheExpressionAndAccepts) {
  struct Case {
    const char* how;
    std::function<void(TDebugEvalForm&)> ok;
  };
  const Case cases[] = {
      {"Enter", [](TDebugEvalForm&) { QTest::keyClick(Focused(), Qt::Key_Return); }},
      {"click", [](TDebugEvalForm& p) { QTest::mouseClick(p.OkButton, Qt::LeftButton); }},
  };
  QStringList history;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The main window puts the word at the caret into the box first.
    prompt->ExpressionBox->setEditText("$count");
    const int result = Run([&] {
      QTest::keyClick(Focused(), Qt::Key_End);
      QTest::keyClicks(Focused(), " + 1");
      c.ok(*prompt);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    history << "$count + 1";
    EXPECT_EQ(History(), history);
    EXPECT_EQ(prompt->ExpressionBox->currentText(), "$count + 1");
  }
}

TEST_F(EvalPromptTest, CancelLeavesTheHistoryAndRejects) {
  struct Case {
    const char* how;
    std::function<void(TDebugEvalForm&)> cancel;
  };
  const Case cases[] = {
      {"click Cancel", [](TDebugEvalForm& p) { QTest::mouseClick(p.CancelButton, Qt::LeftButton); }},
      {"Escape", [](TDebugEvalForm&) { QTest::keyClick(Focused(), Qt::Key_Escape); }},
      {"close box", [](TDebugEvalForm& p) { p.close(); }},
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
    prompt->ExpressionBox->setEditText("$_GET");
    Run([&] {
      EXPECT_EQ(QApplication::focusWidget(), prompt->ExpressionBox);
      QTest::mouseClick(prompt->OkButton, Qt::LeftButton);
    });
  }
  EXPECT_EQ(History(), QStringList({"$_GET", "$_GET"}));
}

TEST_F(EvalPromptTest, ReuseChoiceIsReadableAfterTheDialogCloses) {
  for (const bool wanted : {true, false}) {
    SCOPED_TRACE(wanted);
    Run([&] {
      if (prompt->ReuseResultBox->isChecked() != wanted)
        QTest::mouseClick(prompt->ReuseResultBox, Qt::LeftButton, {},
                          QPoint(8, prompt->ReuseResultBox->height() / 2));
      QTest::keyClick(Focused(), Qt::Key_Return);
    });
    EXPECT_EQ(prompt->ReuseResultBox->isChecked(), wanted);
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
    EXPECT_EQ(prompt->ReuseResultBox->text(), "Open in same window");
    EXPECT_EQ(prompt->OkButton->text(), "OK");
    EXPECT_TRUE(prompt->OkButton->isDefault());
    EXPECT_EQ(prompt->CancelButton->text(), "Cancel");
    for (const char* name : {"history", "reuseResult", "ok", "cancel"})
      EXPECT_NE(prompt->findChild<QWidget*>(name), nullptr) << name;
    prompt->reject();
  });
}

}  // namespace
