// What the engine sends of a value, through the debugger window in
// vireo-host against php with Xdebug, driven as a user drives it: an array
// longer than a page, a string longer than the engine sends at once, a value
// set in place, and the script's output while it runs.
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QToolTip>
#include <QTreeView>

#include "engine_fixture.h"

namespace {

// Lines of examples/cart.php.
constexpr int kNoteLine = 6;
constexpr int kReceiptLine = 8;
constexpr int kIncrementLine = 9;
constexpr int kTotalLine = 10;
constexpr int kCountLine = 11;

// The note as the script builds it: 1,200 bytes.
QString WholeNote() { return QStringLiteral("Thank you for shopping. ").repeated(50); }

class ValuesInTheWindow : public EngineInHost {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    UseScript(QStringLiteral(VIREO_CART_SCRIPT));
  }

  // The limits of a common client: pages of 32 children, 1,024 bytes of a
  // value.
  void StartStoppedAtReceipt() {
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) +
             "\nrefresh_local=1\n[Features]\nmax_children=32\nmax_data=1024\n");
    Start();
    Choose(0);  // &Debugger
    ASSERT_NE(DebuggerWindow(), nullptr);
    ClickBreakpoint(kReceiptLine);
    StartEngine();
    ASSERT_TRUE(StoppedAt(kReceiptLine)) << "the engine did not stop at the receipt";
    Choose(11);  // &Local Context
    QWidget* locals = ToolWindowOf("TDebugContextForm", QStringLiteral("Local context"));
    ASSERT_NE(locals, nullptr);
    tree = Child<QTreeView>(*locals, "tree");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    ASSERT_TRUE(WaitUntil([&] { return Row("$count").isValid(); })) << Rows(*tree).join("\n").toStdString();
  }

  // The row of that name below parent (column 0), or none.
  QModelIndex Row(const QString& name, const QModelIndex& parent = {}) const {
    const QAbstractItemModel* m = tree->model();
    for (int r = 0; r < m->rowCount(parent); ++r)
      if (m->index(r, 0, parent).data().toString() == name) return m->index(r, 0, parent);
    return {};
  }
  QString Cell(const QModelIndex& row, int column) const { return row.siblingAtColumn(column).data().toString(); }
  QString Value(const QString& name) const { return Cell(Row(name), 1); }

  // Where the user points at the row's cell, scrolled into sight first.
  QPoint PointAtCell(const QModelIndex& row, int column) const {
    tree->scrollTo(row.siblingAtColumn(column));
    return tree->visualRect(row.siblingAtColumn(column)).center();
  }
  // A click into the window makes it the active one again (after a message
  // box, say), so that its shortcuts reach it.
  void ClickRow(const QModelIndex& row) {
    host->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, PointAtCell(row, 0));
  }

  // The children of a row, each as "name | value | type".
  QStringList ChildRows(const QModelIndex& row) const {
    QStringList rows;
    const QAbstractItemModel* m = tree->model();
    for (int r = 0; r < m->rowCount(row); ++r) {
      const QModelIndex child = m->index(r, 0, row);
      rows << Cell(child, 0) + " | " + Cell(child, 1) + " | " + Cell(child, 2);
    }
    return rows;
  }

  // The tooltip the pointer resting over the cell brings.
  QString ToolTipOver(const QModelIndex& row, int column) {
    QToolTip::hideText();
    const QPoint at = PointAtCell(row, column);
    QTest::mouseMove(tree->viewport(), at);
    QHelpEvent rest(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &rest);
    WaitFor([] { return QToolTip::isVisible(); }, 2000);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  // F2, or "Set value" from the row's popup menu; then the text typed over
  // the value and Enter.
  enum class TEditBy { F2, PopupMenu };
  void SetValue(const QModelIndex& row, TEditBy how, const QString& typed) {
    ClickRow(row);
    if (how == TEditBy::F2)
      QTest::keyClick(tree, Qt::Key_F2);
    else
      ASSERT_TRUE(ChooseFromPopup(*tree, PointAtCell(row, 1), QStringLiteral("setValue")))
          << "no enabled \"Set value\" in the popup menu";
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (editor = tree->viewport()->findChild<QLineEdit*>()) != nullptr; }))
        << "no editor opened on the value";
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    TypeText(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
  }

  // The Output window, brought to the front by its tab.
  QPlainTextEdit* ShowOutput() {
    QWidget* output = ToolWindowOf("TDebugOutputForm");
    EXPECT_NE(output, nullptr);
    if (output == nullptr) return nullptr;
    for (QTabBar* bar : DebuggerWindow()->findChildren<QTabBar*>())
      for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == "Output") QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
    EXPECT_TRUE(WaitFor([&] { return output->isVisible(); })) << "the Output tab did not show the window";
    return Child<QPlainTextEdit>(*output, "output");
  }

  void Step(int line) {
    Press(Qt::Key_F8);
    ASSERT_TRUE(StoppedAt(line)) << "F8 did not reach line " << line;
  }
  void RunToTheEnd() {
    Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));
    ASSERT_TRUE(WaitUntil([&] { return php.state() == QProcess::NotRunning; })) << "the script did not end";
  }

  // $prices opened by the keyboard: the first page and the row for the
  // rest; then a double-click on that row loads the last page below the
  // first, in the engine's order.
  void OpenPricesToTheEnd() {
    ASSERT_TRUE(WaitUntil([&] { return Row("$prices").isValid(); })) << Rows(*tree).join("\n").toStdString();
    EXPECT_EQ(Cell(Row("$prices"), 2), "array (42)");
    ClickRow(Row("$prices"));
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return ChildRows(Row("$prices")).size() == 33; }))
        << ChildRows(Row("$prices")).join("\n").toStdString();
    QStringList rows = ChildRows(Row("$prices"));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(rows[i], QStringLiteral("%1 | %2 | int").arg(i).arg((i + 1) * 10)) << i;
    EXPECT_TRUE(rows[32].startsWith(QStringLiteral("\u2026 10 more"))) << rows[32].toStdString();

    DoubleClick(*tree->viewport(), PointAtCell(Row("\u2026 10 more", Row("$prices")), 0));
    ASSERT_TRUE(WaitUntil([&] { return ChildRows(Row("$prices")).size() == 42; }))
        << ChildRows(Row("$prices")).join("\n").toStdString();
    rows = ChildRows(Row("$prices"));
    for (int i = 0; i < 42; ++i) EXPECT_EQ(rows[i], QStringLiteral("%1 | %2 | int").arg(i).arg((i + 1) * 10)) << i;
    EXPECT_EQ(Cell(Row("$prices"), 2), "array (42)");
  }

  QTreeView* tree = nullptr;  // the variable tree the test looks at
};

// 42 prices in pages of 32: the count, the row for the rest, and the rest
// in the engine's order once the user opens that row.
TEST_F(ValuesInTheWindow, AnArrayLongerThanAPageIsCountedAndOpenedToTheEnd) {
  ASSERT_NO_FATAL_FAILURE(StartStoppedAtReceipt());
  ASSERT_NO_FATAL_FAILURE(OpenPricesToTheEnd());
  QStringList rows;

  // The next break keeps it open with both pages, none of them changed.
  Step(kIncrementLine);
  ASSERT_TRUE(WaitUntil([&] { return ChildRows(Row("$prices")).size() == 42; }))
      << ChildRows(Row("$prices")).join("\n").toStdString();
  EXPECT_TRUE(tree->isExpanded(Row("$prices")));
  EXPECT_EQ(Cell(Row("$prices"), 2), "array (42)");
  rows = ChildRows(Row("$prices"));
  for (int i = 0; i < 42; ++i) EXPECT_EQ(rows[i], QStringLiteral("%1 | %2 | int").arg(i).arg((i + 1) * 10)) << i;
  const QModelIndex prices = Row("$prices");
  for (int i = 0; i < 42; ++i)
    EXPECT_NE(tree->model()->index(i, 1, prices).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red))
        << i;
}

// The same pages in the other variable trees: a watch on $prices, and the
// eval of $prices by Ctrl+F7 on the word in the editor.
TEST_F(ValuesInTheWindow, TheWatchAndTheEvalResultArePagedToTheEndToo) {
  ASSERT_NO_FATAL_FAILURE(StartStoppedAtReceipt());
  ASSERT_NO_FATAL_FAILURE(AddWatch(QStringLiteral("$prices")));
  tree = Child<QTreeView>(*Watches(), "tree");
  ASSERT_NO_FATAL_FAILURE(OpenPricesToTheEnd());

  // The caret in $prices of line 5, Ctrl+F7, the expression typed over
  // the word the prompt offers, and OK.
  Editor()->setCursorPosition(4, 3);
  bool asked = false;
  WhenModal(QStringLiteral("evalPrompt"), [&](QWidget& prompt) {
    asked = true;
    QComboBox* expression = Child<QComboBox>(prompt, "history");
    expression->lineEdit()->selectAll();
    QTest::keyClicks(expression->lineEdit(), "$prices");
    Click(Child<QPushButton>(prompt, "ok"));
  });
  // No message may come: an error from the engine would be one.
  TBoxSeen box;
  AnswerNextBox(box, 1000);
  Press(QKeyCombination(Qt::CTRL | Qt::Key_F7));
  ASSERT_TRUE(WaitUntil([&] { return asked; })) << "no eval prompt";
  QWidget* eval = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (eval = host->findChild<QWidget*>(QStringLiteral("evalResult"))) != nullptr; }))
      << "no eval result window";
  tree = Child<QTreeView>(*eval, "tree");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
  ASSERT_NO_FATAL_FAILURE(OpenPricesToTheEnd());
  EXPECT_FALSE(box.seen) << box.text.toStdString();
}

// A note of 1,200 bytes where the engine sends 1,024: marked in the tree,
// whole in the inspector and on the clipboard, and the editor's tip over
// the variable says that it shows a part.
TEST_F(ValuesInTheWindow, AStringLongerThanTheEngineSendsIsMarkedAndFetchedWhole) {
  ASSERT_NO_FATAL_FAILURE(StartStoppedAtReceipt());
  ASSERT_TRUE(WaitUntil([&] { return Row("$note").isValid(); }));
  const QString shown = Value("$note");
  EXPECT_EQ(shown, WholeNote().left(1024) + QChar(0x2026));
  const QString tip = ToolTipOver(Row("$note"), 1);
  EXPECT_TRUE(tip.contains("1200 bytes")) << tip.toStdString();

  // Copy from the popup menu.
  QGuiApplication::clipboard()->clear();
  ASSERT_TRUE(ChooseFromPopup(*tree, PointAtCell(Row("$note"), 1), QStringLiteral("copy")));
  ASSERT_TRUE(WaitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), WholeNote());

  // A double-click opens the inspector with all of it.
  DoubleClick(*tree->viewport(), PointAtCell(Row("$note"), 1));
  QWidget* inspector = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (inspector = ToolWindowOf("TDebugInspectorForm")) != nullptr; }))
      << "no inspector opened";
  auto* memo = Child<QPlainTextEdit>(*inspector, "value");
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(inspector->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return memo->toPlainText() != QStringLiteral("Getting..."); }));
  EXPECT_EQ(memo->toPlainText(), WholeNote());
  // The tree still shows what it showed.
  EXPECT_EQ(Value("$note"), shown);

  // The pointer resting over $note in the editor.
  host->activateWindow();
  QTest::mouseMove(Editor()->viewport(), PointAt(kNoteLine, 2));
  ASSERT_TRUE(WaitUntil([&] { return host->Views().Primary().CallTipText().startsWith("$note = string: Thank you"); }))
      << host->Views().Primary().CallTipText().toStdString();
  EXPECT_TRUE(host->Views().Primary().CallTipText().endsWith("\u2026 (cut, 1200 bytes in all)"))
      << host->Views().Primary().CallTipText().toStdString();
  // One line a screen can show, not the 1,024 bytes that came.
  EXPECT_LT(host->Views().Primary().CallTipText().size(), 200);
}

// Set value by F2 and by the popup menu: the tree shows the engine's answer,
// an error from the engine is shown and the old value stays, and the script
// goes on with what was set.
TEST_F(ValuesInTheWindow, SetValueByF2AndPopupShowsTheEnginesAnswerOrItsError) {
  ASSERT_NO_FATAL_FAILURE(StartStoppedAtReceipt());
  // An element too: $prices opened.
  ClickRow(Row("$prices"));
  QTest::keyClick(tree, Qt::Key_Right);
  ASSERT_TRUE(WaitUntil([&] { return Row("3", Row("$prices")).isValid(); }));
  struct {
    const char* parent;  // null at the top level
    const char* name;
    TEditBy how;
    const char* typed;
    const char* shown;  // the engine's answer; empty for an error
  } const cases[] = {
      {nullptr, "$count", TEditBy::F2, "41 + 1", "42"},
      {nullptr, "$note", TEditBy::PopupMenu, "\"Zoë\"", "Zoë"},
      {"$prices", "3", TEditBy::F2, "7", "7"},
      {nullptr, "$count", TEditBy::PopupMenu, "1 +", ""},
      {nullptr, "$note", TEditBy::F2, "strlen(", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " <- " + c.typed);
    const auto row = [&] { return c.parent ? Row(c.name, Row(c.parent)) : Row(c.name); };
    const QString before = Cell(row(), 1);
    TBoxSeen box;
    if (*c.shown == '\0') AnswerNextBox(box, 1000);
    ASSERT_NO_FATAL_FAILURE(SetValue(row(), c.how, QString::fromUtf8(c.typed)));
    if (*c.shown != '\0') {
      ASSERT_TRUE(WaitUntil([&] { return Cell(row(), 1) == QString::fromUtf8(c.shown); })) << Cell(row(), 1).toStdString();
      EXPECT_EQ(row().siblingAtColumn(1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
      // No longer cut: no mark, no size in the tip.
      EXPECT_FALSE(row().siblingAtColumn(1).data(Qt::ToolTipRole).isValid());
    } else {
      ASSERT_TRUE(WaitUntil([&] { return box.seen; })) << "no message for the engine's error";
      EXPECT_TRUE(box.text.startsWith(QStringLiteral("Setting %1 failed: ").arg(c.name))) << box.text.toStdString();
      EXPECT_EQ(Cell(row(), 1), before);
    }
  }

  // The script goes on with the value set: 42 + 1.
  Step(kIncrementLine);
  Step(kTotalLine);
  EXPECT_EQ(Value("$count"), "43");
  EXPECT_EQ(Value("$note"), "Zoë");
  RunToTheEnd();
  // The total without the 40 of element 3, with its 7.
  const QByteArray printed = php.readAll();
  EXPECT_TRUE(printed.contains("Total: 8997 \xe2\x82\xac\nCount: 43\n")) << printed.toStdString();
}

// The script's output reaches the Output window between two steps, UTF-8,
// and goes when the next engine announces itself.
TEST_F(ValuesInTheWindow, OutputComesWhileTheScriptRunsAndGoesWithTheNextEngine) {
  ASSERT_NO_FATAL_FAILURE(StartStoppedAtReceipt());
  QPlainTextEdit* output = ShowOutput();
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->toPlainText(), "");

  Step(kIncrementLine);
  EXPECT_EQ(output->toPlainText(), QStringLiteral("Receipt for Zoë \u2013 42 items\n"));
  Step(kTotalLine);
  Step(kCountLine);
  EXPECT_EQ(output->toPlainText(), QStringLiteral("Receipt for Zoë \u2013 42 items\nTotal: 9030 \u20ac\n"));
  EXPECT_EQ(php.state(), QProcess::Running);
  RunToTheEnd();
  EXPECT_EQ(output->toPlainText(),
            QStringLiteral("Receipt for Zoë \u2013 42 items\nTotal: 9030 \u20ac\nCount: 4\n"));

  // The next engine: the window starts empty.
  StartEngine();
  ASSERT_TRUE(StoppedAt(kReceiptLine));
  EXPECT_EQ(output->toPlainText(), "");
  Step(kIncrementLine);
  EXPECT_EQ(output->toPlainText(), QStringLiteral("Receipt for Zoë \u2013 42 items\n"));
}

// Two watches with children, asked one after the other: each shows its own
// list, when added and again at the next stop.
TEST_F(ValuesInTheWindow, EachWatchKeepsItsOwnChildrenWhenTheNextIsAsked) {
  constexpr int kReadyLine = 7;
  constexpr int kDoneLine = 8;
  UseScript(QStringLiteral(VIREO_TWO_LISTS_SCRIPT));
  WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\nrefresh_local=1\n");
  Start();
  Choose(0);  // &Debugger
  ASSERT_NE(DebuggerWindow(), nullptr);
  ClickBreakpoint(kReadyLine);
  StartEngine();
  ASSERT_TRUE(StoppedAt(kReadyLine)) << "the engine did not stop at the first echo";
  ASSERT_NO_FATAL_FAILURE(AddWatch(QStringLiteral("$one")));
  ASSERT_NO_FATAL_FAILURE(AddWatch(QStringLiteral("$two")));
  tree = Child<QTreeView>(*Watches(), "tree");
  ASSERT_NE(tree, nullptr);
  const auto lists = [&] {
    return ChildRows(Row("$one")).join(", ") + " / " + ChildRows(Row("$two")).join(", ");
  };
  const QString expected = QStringLiteral(
      "0 | apple | string, 1 | lemon | string / 0 | melon | string, 1 | grape | string");
  ASSERT_TRUE(WaitUntil([&] { return lists() == expected; })) << lists().toStdString();
  Step(kDoneLine);
  ASSERT_TRUE(WaitUntil([&] { return lists() == expected; })) << lists().toStdString();
}

// 20,000 elements with max_children at 100,000: the engine is asked for
// pages of 100, the tree fetches them as the user scrolls down to them, and
// after a step the values shown are the new ones, each page of them.
class PagesOfABigArray : public ValuesInTheWindow {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    UseScript(QStringLiteral(VIREO_BIG_ARRAY_SCRIPT));
  }
  static constexpr int kStepLine = 4;
  static constexpr int kAfterChangesLine = 7;
  QString Element(int i, int value) const { return QStringLiteral("%1 | %2 | int").arg(i).arg(value); }
  void ScrollDown() {
    tree->scrollToBottom();
    tree->viewport()->update();
  }
};

TEST_F(PagesOfABigArray, PagesComeAsTheUserScrollsAndHoldTheValuesOfEachBreak) {
  WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\nrefresh_local=1\n[Features]\nmax_children=100000\n");
  Start();
  Choose(0);  // &Debugger
  ASSERT_NE(DebuggerWindow(), nullptr);
  ClickBreakpoint(kStepLine);
  StartEngine();
  ASSERT_TRUE(StoppedAt(kStepLine));
  Choose(11);  // &Local Context
  QWidget* locals = ToolWindowOf("TDebugContextForm", QStringLiteral("Local context"));
  ASSERT_NE(locals, nullptr);
  tree = Child<QTreeView>(*locals, "tree");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
  ASSERT_TRUE(WaitUntil([&] { return Row("$big").isValid(); })) << Rows(*tree).join("\n").toStdString();
  EXPECT_EQ(Cell(Row("$big"), 2), "array (20000)");

  ClickRow(Row("$big"));
  QTest::keyClick(tree, Qt::Key_Right);
  ASSERT_TRUE(WaitUntil([&] { return ChildRows(Row("$big")).size() == 101; }));
  EXPECT_TRUE(ChildRows(Row("$big")).last().startsWith(QStringLiteral("\u2026 19900 more")));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ChildRows(Row("$big"))[i], Element(i, i));

  ScrollDown();
  ASSERT_TRUE(WaitUntil([&] { return ChildRows(Row("$big")).size() >= 201; }));
  ScrollDown();
  ASSERT_TRUE(WaitUntil([&] { return ChildRows(Row("$big")).size() >= 301; }));
  QStringList rows = ChildRows(Row("$big"));
  for (int i = 0; i < 300; ++i) EXPECT_EQ(rows[i], Element(i, i));
  EXPECT_TRUE(rows.last().startsWith(QStringLiteral("\u2026 19700 more"))) << rows.last().toStdString();

  // At each break the view goes back down to where the user was, with the
  // pages on the way: the second page holds the new value once the line
  // that sets it has run, red at that break only.
  const auto red = [&](int i) {
    return tree->model()->index(i, 1, Row("$big")).data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::red);
  };
  for (int line = kStepLine + 1; line <= kAfterChangesLine; ++line) {
    SCOPED_TRACE(line);
    Step(line);
    ASSERT_TRUE(WaitUntil([&] { return ChildRows(Row("$big")).size() >= 301; }));
    rows = ChildRows(Row("$big"));
    for (int i = 0; i < 300; ++i) EXPECT_EQ(rows[i], Element(i, i == 150 && line > kStepLine + 1 ? -1 : i));
    EXPECT_EQ(red(150), line == kStepLine + 2);
    EXPECT_FALSE(red(149));
  }
  RunToTheEnd();
}

}  // namespace
