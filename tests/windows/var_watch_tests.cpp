// The windows built on the variable tree: watches added through the
// add-watch dialog and deleted from the menu, the context window's Refresh,
// the add-watch dialog's layout, and the inspector.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "var_fixture.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugEditWatchForms.h"
#include "windows/DebugInspectorForm.h"
#include "windows/DebugWatchForms.h"

namespace {

using vartest::Parent;
using vartest::Prop;

// Keeps list order and duplicates, so a comparison with the result checks order and repeats as
// well as content.
std::vector<std::string> Names(const TPropertyItems& list) {
  std::vector<std::string> out;
  for (const auto& w : list) out.push_back(w.fullname);
  return out;
}

// Each entry of `changes` is a copy of the whole list of full names at one OnChange call. The
// number of entries therefore tells how often the form reported, and their content what it
// reported.
class WatchTest : public vartest::VarWindowTest<TDebugWatchForm> {
 protected:
  WatchTest() {
    form->OnChange([this](TDebugWatchForm& sender, const TPropertyItems& list) {
      EXPECT_EQ(&sender, form);
      changes.push_back(Names(list));
    });
  }

  // Writes the form's list directly, which adds nothing to `changes`; a test that starts from here
  // sees only the reports of its own action. The rows of the tree are filled separately, through
  // Show.
  void SetWatches(const std::vector<std::string>& names) {
    form->watches.clear();
    for (const auto& n : names) {
      TPropertyItem w;
      w.fullname = n;
      form->watches.push_back(w);
    }
  }

  // "Add watch" from the menu; once the dialog is up, the user types and
  // presses a button (or Enter).
  void AddWatch(const QString& typed, const char* button) {
    bool seen = false;
    // Queued before the menu entry is chosen, because the dialog is modal and Choose returns only
    // after it has closed. The shot fires in the dialog's own event loop, while the locals
    // captured by reference are still alive.
    QTimer::singleShot(0, [&] {
      // A failed ASSERT leaves only this lambda, not AddWatch or the test; `seen` stays false then
      // and the check after Choose reports it as well.
      auto* dialog = qobject_cast<TDebugEditWatchForm*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      EXPECT_EQ(dialog->parent(), form) << "owned by the watches window";
      auto* edit = dialog->findChild<QLineEdit*>("Expression");
      ASSERT_NE(edit, nullptr);
      edit->setFocus();
      for (const QChar ch : typed) {
        // keyClick takes a plain char, so only ASCII can go that way. Other characters are sent as
        // the text of a key event with no known key.
        if (ch.unicode() < 0x80)
          QTest::keyClick(edit, ch.toLatin1());
        else  // as an input method delivers it
          QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      }
      // Enter goes to the line edit, not to a button, so this path also depends on the dialog's
      // handling of the key. It has to return here, since there is no caption to compare below.
      if (button == nullptr) {
        QTest::keyClick(edit, Qt::Key_Return);
        return;
      }
      for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == button) QTest::mouseClick(b, Qt::LeftButton);
    });
    Choose(form->AddWatchAction);
    EXPECT_TRUE(seen);
    // The dialog is a child of the form, so one that was merely hidden would still be found here
    // and would pile up with each use.
    EXPECT_TRUE(form->findChildren<TDebugEditWatchForm*>().isEmpty()) << "freed after its showing";
  }

  std::vector<std::vector<std::string>> changes;
};

TEST_F(WatchTest, CaptionAndMenuItemsAfterCopy) {
  EXPECT_EQ(form->windowTitle(), "Watches");
  const auto actions = form->PopupMenu->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), "Copy");
  EXPECT_EQ(actions[1], form->findChild<QAction*>("setValue"));
  EXPECT_EQ(actions[2], form->findChild<QAction*>("addWatch"));
  EXPECT_EQ(actions[2]->text(), "Add watch");
  EXPECT_EQ(actions[3], form->findChild<QAction*>("deleteWatch"));
  EXPECT_EQ(actions[3]->text(), "Delete Watch");
  EXPECT_TRUE(form->watches.empty());
}

TEST_F(WatchTest, AddingTakesTheTextAsTypedAndReportsEveryChangeOnce) {
  struct Case {
    QString typed;
    const char* button;  // null: Enter
    std::vector<std::string> watches;
  };
  // The rows build on each other: the form's list is not reset between them, so the expected list
  // of one row is the starting point of the next. The fifth row, for example, adds a second "$a"
  // to "$a" and " $a ", which shows that duplicates are accepted and blanks are not trimmed.
  const Case cases[] = {
      {"$a", "Ok", {"$a"}},
      {"$b", "Cancel", {"$a"}},
      {"", "Ok", {"$a"}},
      {" $a ", "Ok", {"$a", " $a "}},
      {"$a", nullptr, {"$a", " $a ", "$a"}},
      {QString::fromUtf8("$gr\xC3\xB6\xC3\x9F" "e"), "Ok", {"$a", " $a ", "$a", "$gr\xC3\xB6\xC3\x9F" "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    changes.clear();
    AddWatch(c.typed, c.button);
    EXPECT_EQ(Names(form->watches), c.watches);
    // Exactly one report for each showing of the dialog, even where the list stays the same: after
    // "$b" with Cancel the one entry is again {"$a"}.
    EXPECT_EQ(changes, std::vector<std::vector<std::string>>{c.watches});
    // A watch added by the dialog carries its expression in fullname alone; name, type and
    // children are still unset.
    for (const auto& w : form->watches) {
      EXPECT_EQ(w.name, "");
      EXPECT_EQ(w.datatype, "");
      EXPECT_EQ(w.children, nullptr);
    }
  }
}

TEST_F(WatchTest, DeleteRemovesTheFocusedRowsOwnWatchWhateverTheSortShows) {
  SetWatches({"$z", "$a", "$m"});
  // The owner shows the evaluated watches in list order; the user sorts
  // them by name: $a, $m, $z.
  Show({Prop("$z", "$z", "int", "1"), Prop("$a", "$a", "int", "2"), Prop("$m", "$m", "int", "3")});
  // After sorting, "$z" is the third row on screen but the first entry of the list. Deleting by
  // screen position would remove the third entry, "$m", and leave "$z" and "$a".
  ClickHeader(0);
  ASSERT_EQ(Column({}, 0), (QStringList{"$a", "$m", "$z"}));
  Click(Find({"$z"}));
  Choose(form->DeleteWatchAction);
  EXPECT_EQ(Names(form->watches), (std::vector<std::string>{"$a", "$m"}));
  EXPECT_EQ(changes, (std::vector<std::vector<std::string>>{{"$a", "$m"}}));
}

TEST_F(WatchTest, DeletingTheOnlyWatchLeavesAnEmptyList) {
  SetWatches({"$a"});
  Show({Prop("$a", "$a", "int", "1")});
  Click(Find({"$a"}));
  Choose(form->DeleteWatchAction);
  EXPECT_TRUE(form->watches.empty());
  // The braces hold one report of an empty list, which is not the same as no report.
  EXPECT_EQ(changes, (std::vector<std::vector<std::string>>{{}}));
}

TEST_F(WatchTest, DeleteIsEnabledOnlyOnATopLevelRow) {
  OpenPopup();
  EXPECT_FALSE(form->DeleteWatchAction->isEnabled()) << "empty tree";
  EXPECT_TRUE(form->AddWatchAction->isEnabled());
  form->PopupMenu->hide();

  SetWatches({"$a"});
  Show({Parent(Prop("$a", "$a", "array"), {Prop("0", "$a[0]", "int", "1")})});
  view()->expandAll();
  Click(Find({"$a", "0"}));
  OpenPopup();
  EXPECT_FALSE(form->DeleteWatchAction->isEnabled()) << "a child of a watch";
  EXPECT_TRUE(form->CopyAction->isEnabled());
  form->PopupMenu->hide();
  // Called directly, past the disabled menu entry: the method itself must leave the list alone and
  // report nothing when the focused row is a child.
  form->DeleteFocusedWatch();
  EXPECT_EQ(Names(form->watches), std::vector<std::string>{"$a"});
  EXPECT_TRUE(changes.empty());

  Click(Find({"$a"}));
  OpenPopup();
  EXPECT_TRUE(form->DeleteWatchAction->isEnabled());
  EXPECT_TRUE(form->AddWatchAction->isEnabled());
  form->PopupMenu->hide();
}

class ContextTest : public vartest::VarWindowTest<TDebugContextForm> {};

TEST_F(ContextTest, RefreshCallsTheBoundCallbackOnceAndWithoutOneDoesNothing) {
  ASSERT_EQ(form->PopupMenu->actions().size(), 3);
  EXPECT_EQ(form->PopupMenu->actions()[1], form->findChild<QAction*>("setValue"));
  EXPECT_EQ(form->PopupMenu->actions()[2], form->findChild<QAction*>("refresh"));
  EXPECT_EQ(form->RefreshAction->text(), "Refresh");
  Choose(form->RefreshAction);
  EXPECT_TRUE(t->sent.empty());

  std::vector<TDebugContextForm*> calls;
  form->OnRefresh([&](TDebugContextForm& sender) { calls.push_back(&sender); });
  OpenPopup();
  EXPECT_TRUE(form->RefreshAction->isEnabled());
  // The tree is empty here, so Copy has nothing to work on, while Refresh does not depend on a
  // row.
  EXPECT_FALSE(form->CopyAction->isEnabled());
  form->PopupMenu->hide();
  Choose(form->RefreshAction);
  EXPECT_EQ(calls, std::vector<TDebugContextForm*>{form});
}

// The line above the tree names the frame and says when the values are
// older than the engine's last step; those values are grey, red ones too.
TEST_F(ContextTest, TheScopeLineNamesTheFrameAndMarksValuesNotRefreshed) {
  Show({Prop("$name", "$name", "string", "Bob")});
  const QModelIndex row = Find({"$name"});
  // The row has to start out red, or the loop below could not show that grey takes precedence over
  // red and that red comes back.
  ASSERT_TRUE(Red(row));
  // True only if every column of the row has a grey foreground; a cell without a brush counts as
  // not grey.
  const auto grey = [&] {
    for (int c = 0; c < model()->columnCount(); ++c) {
      const QVariant v = row.siblingAtColumn(c).data(Qt::ForegroundRole);
      if (!v.canConvert<QBrush>() || v.value<QBrush>().color() != QColor(Qt::gray)) return false;
    }
    return true;
  };
  // isVisibleTo asks whether the label would show along with the form, so the answer does not
  // depend on the form being on screen.
  EXPECT_FALSE(form->ScopeLine->isVisibleTo(form)) << "nothing to say yet";
  const struct {
    const char* frame;
    bool stale;
    const char* line;
  } states[] = {
      {"Frame 1: {main} at hello.php:15", false, "Frame 1: {main} at hello.php:15"},
      {"Frame 1: {main} at hello.php:15", true, "Frame 1: {main} at hello.php:15 (not refreshed since the last step)"},
      {"", true, "(not refreshed since the last step)"},
      {"", false, ""},
  };
  // The order matters: the last state follows two stale ones, so it also checks that the row turns
  // from grey back to red.
  for (const auto& s : states) {
    SCOPED_TRACE(s.line);
    form->ShowState(s.frame, s.stale);
    EXPECT_EQ(form->ScopeLine->text().toStdString(), s.line);
    EXPECT_EQ(form->ScopeLine->isVisibleTo(form), *s.line != 0);
    EXPECT_EQ(grey(), s.stale);
    EXPECT_EQ(Red(row), !s.stale);
  }
}

TEST(EditWatchFormTest, FixedHeightWideningEditButtonsAtTheRightOkDefault) {
  // The cast gives the null pointer a type, which selects the constructor taking a TNppForm
  // pointer.
  TNppForm owner(static_cast<TNppForm*>(nullptr));
  TDebugEditWatchForm dialog(&owner);
  EXPECT_EQ(dialog.windowTitle(), "Add watch");
  EXPECT_EQ(dialog.minimumHeight(), 112);
  EXPECT_EQ(dialog.maximumHeight(), 112);
  EXPECT_LT(dialog.minimumWidth(), dialog.maximumWidth());
  bool labelled = false;
  for (auto* l : dialog.findChildren<QLabel*>()) labelled |= l->text() == "Expression:";
  EXPECT_TRUE(labelled);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The two pixels, x and y added together, leave room for rounding when a size is halved.
  EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 2);

  auto* edit = dialog.findChild<QLineEdit*>("Expression");
  ASSERT_NE(edit, nullptr);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  // Whatever is not "Ok" lands in `cancel`, hence the check of its caption below.
  for (auto* b : dialog.findChildren<QPushButton*>()) (b->text() == "Ok" ? ok : cancel) = b;
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_TRUE(ok->isDefault());
  EXPECT_LT(cancel->geometry().right(), ok->geometry().left());

  const int editWidth = edit->width();
  const int okLeft = ok->x();
  // Asks for a height of 300 on purpose: the fixed height must hold it at 112 while the 200 extra
  // pixels of width go to the edit and move the buttons.
  dialog.resize(dialog.width() + 200, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.height(), 112);
  EXPECT_EQ(edit->width(), editWidth + 200);
  EXPECT_EQ(ok->x(), okLeft + 200) << "anchored right";

  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The click on Cancel closed the dialog, so it is shown again for the click on Ok.
  dialog.show();
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(InspectorTest, ALongLineWrapsAtTheWindowsEdgeAlsoWithoutSpaces) {
  TNppForm owner(static_cast<TNppForm*>(nullptr));
  TDebugInspectorForm inspector(&owner);
  inspector.resize(300, 200);
  inspector.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
  auto* memo = inspector.findChild<QPlainTextEdit*>("value");
  ASSERT_TRUE(memo);
  // Both values are 2000 characters long; the first offers no space to break at, so wrapping at
  // words alone would not be enough for it.
  for (const QString& line : {QString(2000, QLatin1Char('x')), QStringLiteral("word ").repeated(400)}) {
    inspector.SetData(line);
    QCoreApplication::processEvents();
    const QTextBlock block = memo->document()->firstBlock();
    EXPECT_EQ(memo->document()->blockCount(), 1) << "one line of the value";
    ASSERT_NE(block.layout(), nullptr);
    // A block is one line of the value, the layout's lines are what it takes on screen. Five lines
    // would need 400 characters in each, far more than a window 300 pixels wide can hold.
    EXPECT_GT(block.layout()->lineCount(), 5) << "shown on several lines of the window";
    EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0) << "nothing to scroll to sideways";
  }
}

TEST(InspectorTest, ShowsLinesAndOnlyAPlaceholderWhileHexIsTicked) {
  TNppForm owner(static_cast<TNppForm*>(nullptr));
  TDebugInspectorForm inspector(&owner);
  inspector.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
  EXPECT_EQ(inspector.windowTitle(), "Inspector");
  auto* hex = inspector.findChild<QCheckBox*>("hex");
  auto* memo = inspector.findChild<QPlainTextEdit*>("value");
  ASSERT_TRUE(hex && memo);
  EXPECT_EQ(hex->text(), "Hex");
  EXPECT_TRUE(memo->isReadOnly());

  struct Case {
    QString given;
    QStringList lines;
  };
  // A line end separates lines rather than closing them, so "\n" gives two empty lines, and an
  // empty value still gives one, since a text document has at least one block.
  const Case cases[] = {
      {"a\nb", {"a", "b"}},
      // A value the tree shows has CR LF already; still one line end each.
      {"a\r\nb", {"a", "b"}},
      {"one", {"one"}},
      {"\n", {"", ""}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.toStdString());
    inspector.SetData(c.given);
    // The value is kept exactly as given, CR LF included; only the text in the memo has its line
    // ends unified.
    EXPECT_EQ(inspector.data, c.given);
    EXPECT_EQ(memo->toPlainText().split('\n'), c.lines);
    EXPECT_EQ(memo->document()->blockCount(), c.lines.size());
  }

  inspector.SetData("a\nb");
  // On the box itself: the check box is as wide as the window.
  const QPoint box(6, hex->height() / 2);
  QTest::mouseClick(hex, Qt::LeftButton, {}, box);
  ASSERT_TRUE(hex->isChecked());
  EXPECT_EQ(memo->toPlainText(), "Not implemented...");
  // A value set while the box is ticked is stored but not shown. Clearing the box must then bring
  // up "other", not the text that was visible before the tick.
  inspector.SetData("other");
  EXPECT_EQ(memo->toPlainText(), "Not implemented...");
  EXPECT_EQ(inspector.data, "other");
  QTest::mouseClick(hex, Qt::LeftButton, {}, box);
  ASSERT_FALSE(hex->isChecked());
  EXPECT_EQ(memo->toPlainText(), "other");
}

}  // namespace
