// vireo-host as an editor, driven as a user drives it: the tabs of files
// given on the command line, what an emptied view leaves on screen, the
// lexer of each file, the Edit menu's Find, Replace and Go to Line, Save As,
// the keys the host leaves to the debugger plugin, and what the host
// remembers between runs.
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>

#include "HostFixture.h"
#include "hostapp/EditorViews.h"
#include "hostapp/FindBar.h"

namespace {

class HostEditor : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    other_ = dir_.filePath(QStringLiteral("notes.txt"));
    WriteFile(other_, "alpha notes\nsecond line\n");
  }

  // The host with the given files and no plugin, its window active.
  MainWindow& StartWith(const QStringList& files) {
    THostOptions options = Options();
    options.Files = files;
    options.Plugins.clear();
    StartHost(options);
    host_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    return *host_;
  }

  // A key as the user presses it, to whatever has the keyboard.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : host_.get(), key, modifiers);
  }

  // Runs answer on the modal dialog that the next step opens, once it is
  // on screen; a dialog that never comes is a failure, not a hang.
  static void WhenDialogOpens(std::function<void(QDialog&)> answer, int triesLeft = 500) {
    QTimer::singleShot(10, [answer, triesLeft] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog != nullptr && dialog->isVisible()) {
        answer(*dialog);
        if (dialog->isVisible()) {
          ADD_FAILURE() << "the dialog is still open";
          dialog->reject();
        }
      } else if (triesLeft > 0) {
        WhenDialogOpens(answer, triesLeft - 1);
      } else {
        ADD_FAILURE() << "no dialog opened";
      }
    });
  }

  QsciScintilla& PrimaryEditor() { return *host_->Views().Primary().Editor(); }
  QString Selected() { return PrimaryEditor().selectedText(); }
  int CaretLine() {
    int line = -1, column = -1;
    PrimaryEditor().getCursorPosition(&line, &column);
    return line;
  }
  void ClickTab(EditorView& view, int index) {
    QTest::mouseClick(view.Tabs(), Qt::LeftButton, Qt::NoModifier, view.Tabs()->tabRect(index).center());
  }

  QString other_;
};

TEST_F(HostEditor, TwoFilesOnTheCommandLineGiveTwoTabsToSwitchBetween) {
  StartWith({sample_, other_});
  EditorView& primary = host_->Views().Primary();
  QTabBar* tabs = primary.Tabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_TRUE(tabs->isVisible());
  EXPECT_GE(tabs->height(), tabs->sizeHint().height());
  EXPECT_EQ(tabs->tabText(0), "sample.php");
  EXPECT_EQ(tabs->tabText(1), "notes.txt");
  EXPECT_EQ(primary.CurrentPath(), other_);
  ClickTab(primary, 0);
  EXPECT_EQ(primary.CurrentPath(), sample_);
  EXPECT_TRUE(PrimaryEditor().text().startsWith("<?php"));
}

TEST_F(HostEditor, AnEmptiedViewLeavesTheScreen) {
  StartWith({sample_, other_});
  EditorViews& views = host_->Views();
  auto* noFile = views.findChild<QLabel*>("NoFileOpen");
  ASSERT_NE(noFile, nullptr);
  EXPECT_FALSE(noFile->isVisible());
  views.MoveToOther(views.Primary(), 1);
  ASSERT_TRUE(views.Second().isVisible());
  // The primary view's last document closed: the second view takes the
  // whole width and the keyboard.
  views.Primary().Activate(0);
  Press(Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(views.Primary().Count(), 0);
  EXPECT_FALSE(views.Primary().isVisible());
  EXPECT_TRUE(views.Second().isVisible());
  EXPECT_EQ(&views.Active(), &views.Second());
  // And with the last one gone too, no blank editor, but how to open one.
  views.Second().Activate(0);
  Press(Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(views.Second().isVisible());
  EXPECT_TRUE(noFile->isVisible());
  EXPECT_EQ(&views.Active(), &views.Primary());
}

TEST(HostLexer, ChosenByExtension) {
  const struct {
    const char* Path;
    TLexerKind Kind;
  } cases[] = {
      {"/w/index.php", TLexerKind::Php}, {"/w/INDEX.PHP", TLexerKind::Php},  {"/w/view.phtml", TLexerKind::Php},
      {"/w/old.php5", TLexerKind::Php},  {"/w/page.html", TLexerKind::Php},  {"/w/notes.txt", TLexerKind::Plain},
      {"/w/php", TLexerKind::Plain},     {"/w/x.php.bak", TLexerKind::Plain}, {"/w/Makefile", TLexerKind::Plain},
  };
  for (const auto& c : cases) EXPECT_EQ(LexerKindForPath(c.Path), c.Kind) << c.Path;
}

TEST_F(HostEditor, PhpIsColouredInsideItsTagsAndPlainTextIsNot) {
  StartWith({sample_, other_});
  EditorView& primary = host_->Views().Primary();
  QsciScintilla& editor = PrimaryEditor();
  // A style of the text at position, once the lexer has run over it all.
  const auto style = [&editor](long position) {
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    return static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
  };
  EXPECT_EQ(editor.lexer(), nullptr);
  EXPECT_EQ(style(2), 0);
  // Back to the PHP file: its document gets its lexer again.
  ClickTab(primary, 0);
  ASSERT_NE(qobject_cast<QsciLexerHTML*>(editor.lexer()), nullptr);
  const long variable = editor.text().indexOf("$alpha");
  EXPECT_EQ(style(variable), QsciLexerHTML::PHPVariable);
  EXPECT_EQ(style(editor.text().indexOf("echo")), QsciLexerHTML::PHPKeyword);
  EXPECT_EQ(style(0), QsciLexerHTML::PHPStart);
  EXPECT_TRUE(editor.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
}

TEST_F(HostEditor, FindMovesToTheNextMatchAndWraps) {
  StartWith({sample_});
  Press(Qt::Key_F, Qt::ControlModifier);
  FindBar& bar = host_->Find();
  ASSERT_TRUE(bar.isVisible());
  auto* field = bar.findChild<QLineEdit*>("FindText");
  ASSERT_EQ(QApplication::focusWidget(), field);
  QTest::keyClicks(field, "alpha");
  Press(Qt::Key_Return);
  EXPECT_EQ(Selected(), "alpha");
  EXPECT_EQ(CaretLine(), 1);
  Press(Qt::Key_F3);
  EXPECT_EQ(CaretLine(), 2);
  EXPECT_EQ(bar.Status(), "");
  Press(Qt::Key_F3);
  EXPECT_EQ(CaretLine(), 1);
  EXPECT_EQ(bar.Status(), "Search wrapped around the file");
  // Backwards from the first match goes round to the last.
  Press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(CaretLine(), 2);
  EXPECT_EQ(Selected(), "alpha");
  Press(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(CaretLine(), 1);

  // Case counts only when asked.
  field->selectAll();
  QTest::keyClicks(field, "ALPHA");
  Press(Qt::Key_Return);
  EXPECT_EQ(CaretLine(), 2);
  QTest::mouseClick(bar.findChild<QCheckBox*>("MatchCase"), Qt::LeftButton);
  QTest::mouseClick(bar.findChild<QPushButton*>("FindNext"), Qt::LeftButton);
  EXPECT_EQ(bar.Status(), "Not found: ALPHA");
  EXPECT_EQ(CaretLine(), 2);

  // Escape gives the editor the keyboard back.
  field->setFocus();
  Press(Qt::Key_Escape);
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(host_->focusWidget(), &PrimaryEditor());
}

TEST_F(HostEditor, ReplaceOneThenAllAsOneUndoableStep) {
  StartWith({sample_});
  Press(Qt::Key_H, Qt::ControlModifier);
  FindBar& bar = host_->Find();
  auto* replace = bar.findChild<QLineEdit*>("ReplaceText");
  ASSERT_TRUE(replace->isVisible());
  QTest::keyClicks(bar.findChild<QLineEdit*>("FindText"), "$beta");
  QTest::keyClicks(replace, "$total");
  auto* one = bar.findChild<QPushButton*>("Replace");
  // The first press finds, the second replaces what it found.
  QTest::mouseClick(one, Qt::LeftButton);
  EXPECT_EQ(CaretLine(), 2);
  QTest::mouseClick(one, Qt::LeftButton);
  EXPECT_EQ(PrimaryEditor().text(), "<?php\n$alpha = 1;\n$total = $alpha + 2;\necho $beta;\n");
  EXPECT_EQ(CaretLine(), 3);

  bar.findChild<QLineEdit*>("FindText")->clear();
  QTest::keyClicks(bar.findChild<QLineEdit*>("FindText"), "alpha");
  replace->clear();
  QTest::keyClicks(replace, "alphabet");
  QTest::mouseClick(bar.findChild<QPushButton*>("ReplaceAll"), Qt::LeftButton);
  EXPECT_EQ(bar.Status(), "2 replaced");
  EXPECT_EQ(PrimaryEditor().text(), "<?php\n$alphabet = 1;\n$total = $alphabet + 2;\necho $beta;\n");
  PrimaryEditor().setFocus();
  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(PrimaryEditor().text(), "<?php\n$alpha = 1;\n$total = $alpha + 2;\necho $beta;\n");
}

TEST_F(HostEditor, GoToLineMovesTheCaret) {
  StartWith({sample_});
  int lines = 0;
  WhenDialogOpens([&lines](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Go to Line");
    lines = dialog.findChild<QSpinBox*>()->maximum();
    QSpinBox* box = dialog.findChild<QSpinBox*>();
    box->selectAll();
    QTest::keyClicks(box, "4");
    QTest::keyClick(box, Qt::Key_Return);
  });
  Press(Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(CaretLine(), 3);
  EXPECT_EQ(host_->focusWidget(), &PrimaryEditor());
}

TEST_F(HostEditor, SaveAsWritesTheNewFileAndTheTabFollows) {
  StartWith({other_});
  PrimaryEditor().setFocus();
  Press(Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&PrimaryEditor(), "<?php echo 1;");
  const QString copy = dir_.filePath("copy.php");
  QString error;
  // What the Save As dialog's answer runs (the dialog itself is Qt's).
  ASSERT_TRUE(host_->Views().Primary().SaveAs(0, copy, error)) << error.toStdString();
  EditorView& primary = host_->Views().Primary();
  EXPECT_EQ(primary.CurrentPath(), copy);
  EXPECT_EQ(primary.Tabs()->tabText(0), "copy.php");
  QFile written(copy);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), "alpha notes\nsecond line\n<?php echo 1;");
  EXPECT_FALSE(primary.IsModified(0));
  // Named .php now, it is coloured as PHP.
  EXPECT_NE(qobject_cast<QsciLexerHTML*>(PrimaryEditor().lexer()), nullptr);
}

// The debugger plugin steps and runs with these.
const QKeySequence DebuggerKeys[] = {
    QKeySequence(Qt::Key_F7),           QKeySequence(Qt::Key_F8),           QKeySequence(Qt::SHIFT | Qt::Key_F8),
    QKeySequence(Qt::SHIFT | Qt::Key_F9), QKeySequence(Qt::CTRL | Qt::Key_F7), QKeySequence(Qt::CTRL | Qt::Key_F9),
};

TEST_F(HostEditor, TheDebuggerKeysAreLeftFree) {
  StartWith({sample_});
  int shortcuts = 0;
  for (QAction* top : host_->menuBar()->actions())
    for (QAction* action : top->menu()->actions())
      for (const QKeySequence& key : action->shortcuts()) {
        ++shortcuts;
        for (const QKeySequence& debugger : DebuggerKeys)
          EXPECT_NE(key, debugger) << action->text().toStdString();
      }
  EXPECT_GE(shortcuts, 14);
  // Nor does the editor take them for itself while it has the keyboard.
  for (const QKeySequence& debugger : DebuggerKeys)
    EXPECT_EQ(PrimaryEditor().standardCommands()->boundTo(debugger[0].toCombined()), nullptr)
        << debugger.toString().toStdString();
}

TEST_F(HostEditor, APluginShortcutOnAHostKeyIsReportedOnceAndTheHostKeepsIt) {
  qputenv("VIREO_TEST_PLUGIN_CLASH", "1");
  testing::internal::CaptureStderr();
  StartHost();
  qunsetenv("VIREO_TEST_PLUGIN_CLASH");
  host_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
  PrimaryEditor().setFocus();
  Press(Qt::Key_F, Qt::ControlModifier);
  const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
  const QString clash =
      "vireo-host: the shortcut Ctrl+F of \"Vireo Test > Clash\" is taken by the host's \"Find...\"; "
      "\"Vireo Test > Clash\" has no shortcut\n";
  EXPECT_EQ(errors.count(clash), 1) << errors.toStdString();
  EXPECT_TRUE(host_->Find().isVisible());
  EXPECT_FALSE(Logged("command clash"));
}

TEST_F(HostEditor, RemembersTheWindowAndWhichViewEachFileWasIn) {
  StartWith({sample_, other_});
  host_->resize(820, 540);
  host_->Views().MoveToOther(host_->Views().Primary(), 0);
  host_->Shutdown();
  host_.reset();

  StartWith({});
  EditorViews& views = host_->Views();
  ASSERT_EQ(views.Primary().Count(), 1);
  EXPECT_EQ(views.Primary().PathAt(0), other_);
  ASSERT_EQ(views.Second().Count(), 1);
  EXPECT_EQ(views.Second().PathAt(0), sample_);
  EXPECT_TRUE(views.Second().isVisible());
  EXPECT_EQ(host_->size(), QSize(820, 540));
  host_->Shutdown();
  host_.reset();

  // Files named on the command line are opened instead.
  StartWith({sample_});
  EXPECT_EQ(host_->Views().Primary().Count(), 1);
  EXPECT_EQ(host_->Views().Second().Count(), 0);
}


}  // namespace
