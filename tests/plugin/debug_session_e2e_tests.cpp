// A whole debug session in vireo-host with the plugin module and a real PHP
// engine with Xdebug, driven as a user drives it: the menu, the shortcuts, a
// Ctrl+click in the margin, the watches window's popup menu and the mouse
// resting over a variable. The menu states are checked at every step.
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTreeView>

#include "host_fixture.h"

namespace {

constexpr int CurrentLineMarker = 3;
constexpr int BreakpointMarker = 4;
constexpr int Timeout = 60000;

class DebugSession : public VireoInHost {
 protected:
  void SetUp() override {
    VireoInHost::SetUp();
    RequirePhpWithXdebug();
    script = dir.filePath(QStringLiteral("hello.php"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIREO_EXAMPLE_SCRIPT), script));
    sample = script;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }

  void TearDown() override {
    if (php.state() != QProcess::NotRunning) {
      php.kill();
      php.waitForFinished(5000);
    }
    if (HasFailure()) {
      std::fprintf(stderr, "php output:\n%s\n", php.readAll().constData());
      // The protocol log of the raw console.
      if (host)
        if (auto* raw = host->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
          std::fprintf(stderr, "raw console:\n%s\n", raw->toPlainText().toUtf8().constData());
    }
    VireoInHost::TearDown();
  }

  static void RequirePhpWithXdebug() {
    QProcess probe;
    probe.start(QStringLiteral("php"), {QStringLiteral("-v")});
    ASSERT_TRUE(probe.waitForStarted(30000))
        << "php cannot be started; this test needs php-cli and php-xdebug (scripts/setup.sh installs them)";
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_TRUE(probe.readAllStandardOutput().contains("with Xdebug v3"))
        << "php runs without Xdebug 3 (php-xdebug is missing or not enabled)";
  }

  void StartEngine() {
    php.setProcessChannelMode(QProcess::MergedChannels);
    php.start(QStringLiteral("php"), {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes",
                                      "-dxdebug.client_host=127.0.0.1",
                                      "-dxdebug.client_port=" + QString::number(port), script});
    ASSERT_TRUE(php.waitForStarted(30000)) << php.errorString().toStdString();
  }

  // The 1-based lines that carry the marker.
  std::vector<int> MarkerLines(int marker) const {
    std::vector<int> lines;
    const long n = Editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    for (long l = 0; l < n; ++l)
      if (Editor()->SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(l)) & (1 << marker))
        lines.push_back(static_cast<int>(l) + 1);
    return lines;
  }

  // Where a user points at a line's text (column col) or its symbol margin.
  QPoint PointAt(int line, int col) const {
    const long pos = Editor()->SendScintilla(QsciScintillaBase::SCI_FINDCOLUMN, static_cast<unsigned long>(line - 1),
                                             static_cast<long>(col));
    const long x = Editor()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos);
    const long y = Editor()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos);
    const long height = Editor()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
    return QPoint(static_cast<int>(x) + 2, static_cast<int>(y + height / 2));
  }
  QPoint MarginAt(int line) const {
    const long lineNumbers = Editor()->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL);
    const long symbols = Editor()->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1UL);
    return QPoint(static_cast<int>(lineNumbers + symbols / 2), PointAt(line, 0).y());
  }

  bool WaitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, Timeout); }

  // The watches window, opened from the menu.
  QWidget* Watches() const {
    for (QWidget* w : host->findChildren<QWidget*>())
      if (w->inherits("TDebugWatchFrom")) return w;
    return nullptr;
  }

  void AddWatch(const QString& expression) {
    Choose(15);  // &Watches
    QWidget* watches = Watches();
    ASSERT_NE(watches, nullptr);
    auto* tree = Child<QTreeView>(*watches, "VirtualStringTree1");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    bool typed = false;
    QTimer::singleShot(0, [&] {
      WhenVisibleMenu([&](QMenu& popup) {
        QAction* add = popup.findChild<QAction*>(QStringLiteral("AddWatch1"));
        ASSERT_NE(add, nullptr);
        WhenModalWhere([](QWidget& w) { return w.windowTitle() == "Add watch"; }, [&](QWidget& dialog) {
          QTest::keyClicks(Child<QLineEdit>(dialog, "Expression"), expression);
          Click(Child<QPushButton>(dialog, "Button1"));
          typed = true;
        });
        QTest::mouseClick(&popup, Qt::LeftButton, Qt::NoModifier, popup.actionGeometry(add).center());
      });
    });
    const QPoint inside = tree->viewport()->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inside, tree->viewport()->mapToGlobal(inside));
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, inside);
    QApplication::sendEvent(tree->viewport(), &menuEvent);
    ASSERT_TRUE(WaitUntil([&] { return typed; })) << "the add-watch dialog did not come";
  }

  static void WhenVisibleMenu(std::function<void(QMenu&)> fn, int attempts = 200) {
    QTimer::singleShot(20, [fn, attempts] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible() && menu->objectName() == "PopupMenu1") {
          fn(*menu);
          return;
        }
      if (attempts > 0) WhenVisibleMenu(fn, attempts - 1);
    });
  }
  // The texts of the tree's top-level rows, columns joined by " | ".
  static QStringList Rows(QTreeView& tree) {
    QStringList rows;
    QAbstractItemModel* m = tree.model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
      rows << cells.join(" | ");
    }
    return rows;
  }

  QString script;
  uint16_t port = 0;
  QProcess php;
};

TEST_F(DebugSession, BreakpointStepsWatchTooltipAndRunToTheEnd) {
  WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\n");
  Start();
  ASSERT_EQ(MenuStates(), MenuStatesFor(false, false));

  // "&Debugger": the window listens, the tool entries come on.
  Choose(0);
  ASSERT_NE(DebuggerWindow(), nullptr);
  EXPECT_EQ(MenuStates(), MenuStatesFor(false, true));

  // Ctrl+click in the symbol margin of line 7 (inside greet()).
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(7));
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(BreakpointMarker) == std::vector<int>{7}; }))
      << "no breakpoint marker on line 7";
  // A plain click in the symbol margin, or a Ctrl+click in the line
  // numbers, leaves the other lines alone.
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::NoModifier, MarginAt(11));
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(4, MarginAt(12).y()));
  QTest::qWait(100);
  EXPECT_EQ(MarkerLines(BreakpointMarker), std::vector<int>{7});

  // The engine runs to the breakpoint: the editor shows the line.
  StartEngine();
  ASSERT_TRUE(WaitUntil([&] { return MarkerLines(CurrentLineMarker) == std::vector<int>{7}; }))
      << "the current-line marker never reached line 7";
  EXPECT_EQ(host->Views().Primary().CurrentPath(), QFileInfo(script).canonicalFilePath());
  EXPECT_EQ(MenuStates(), MenuStatesFor(true, true));

  // F8 twice: back in the main script, then the next statement.
  for (int line : {16, 17}) {
    Press(Qt::Key_F8);
    ASSERT_TRUE(WaitUntil([&] { return MarkerLines(CurrentLineMarker) == std::vector<int>{line}; }))
        << "F8 did not reach line " << line;
    EXPECT_EQ(MenuStates(), MenuStatesFor(true, true)) << line;
  }

  // A watch on $total shows its value.
  AddWatch(QStringLiteral("$total"));
  auto* watchTree = Child<QTreeView>(*Watches(), "VirtualStringTree1");
  ASSERT_TRUE(WaitUntil([&] { return Rows(*watchTree).join("\n").contains("13"); }))
      << Rows(*watchTree).join("\n").toStdString();

  // The pointer resting over $message in line 16 shows its value.
  QTest::mouseMove(Editor()->viewport(), PointAt(16, 8));
  ASSERT_TRUE(WaitUntil([&] { return host->Views().Primary().CallTipText().startsWith("$message = string: Hello"); }))
      << host->Views().Primary().CallTipText().toStdString();

  // Shift+F9 runs to the end: the engine goes, the steps go grey.
  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));
  ASSERT_TRUE(WaitUntil([&] { return php.state() == QProcess::NotRunning; })) << "the script did not end";
  EXPECT_EQ(php.exitCode(), 0);
  EXPECT_TRUE(php.readAll().contains("Letters in all names: 13"));
  ASSERT_TRUE(WaitUntil([&] { return MenuStates() == MenuStatesFor(false, true); }));
  EXPECT_TRUE(MarkerLines(CurrentLineMarker).empty());
  EXPECT_EQ(MarkerLines(BreakpointMarker), std::vector<int>{7});

  // A second Ctrl+click on the line takes the breakpoint away.
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(7));
  EXPECT_TRUE(WaitUntil([&] { return MarkerLines(BreakpointMarker).empty(); }));
}

}  // namespace
