// vireo-host with the plugin module and a real PHP engine with Xdebug,
// started by the test against the debugger's listener on a free port of
// 127.0.0.1. Without php and Xdebug 3 the test fails: it cannot be judged.
#pragma once

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTreeView>
#include <cstdio>
#include <functional>

#include "host_fixture.h"
#include "controller/SessionTables.h"

// Notes a context-menu request reaching the widget it watches.
class TContextMenuSeen : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu) seen = true;
    return false;
  }
};

class EngineInHost : public VireoInHost {
 protected:
  static constexpr int CurrentLineBackgroundMarker = 6;
  static constexpr int Timeout = 60000;

  void SetUp() override {
    VireoInHost::SetUp();
    RequirePhpWithXdebug();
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
      if (QWidget* console = host ? host->findChild<QWidget*>(QStringLiteral("rawConsole")) : nullptr)
        if (auto* raw = console->findChild<QPlainTextEdit*>(QStringLiteral("log")))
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

  // The host opens a copy of the script, which the engine then runs.
  void UseScript(const QString& source) {
    script = dir.filePath(QFileInfo(source).fileName());
    ASSERT_TRUE(QFile::copy(source, script)) << source.toStdString();
    sample = script;
  }

  // settings: more php -d settings, before the script.
  void StartEngine(const QStringList& settings = {}) {
    php.setProcessChannelMode(QProcess::MergedChannels);
    php.start(QStringLiteral("php"), QStringList{"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes",
                                                 "-dxdebug.client_host=127.0.0.1",
                                                 "-dxdebug.client_port=" + QString::number(port)}
                                         << settings << script);
    ASSERT_TRUE(php.waitForStarted(30000)) << php.errorString().toStdString();
  }

  bool WaitUntil(const std::function<bool()>& done) { return WaitFor(done, Timeout); }

  // The 1-based lines of the editor's document (the primary view's unless
  // given) that carry the marker.
  std::vector<int> MarkerLines(int marker, QsciScintilla* editor = nullptr) const {
    QsciScintilla* e = editor != nullptr ? editor : Editor();
    std::vector<int> lines;
    const long n = e->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    for (long l = 0; l < n; ++l)
      if (e->SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(l)) & (1 << marker))
        lines.push_back(static_cast<int>(l) + 1);
    return lines;
  }
  bool StoppedAt(int line) { return WaitUntil([&] { return MarkerLines(kCurrentLineMarker) == std::vector<int>{line}; }); }

  // Where a user points at a line's text (column col) or its symbol margin,
  // in the editor given or the primary view's.
  QPoint PointAt(int line, int col, QsciScintilla* editor = nullptr) const {
    QsciScintilla* e = editor != nullptr ? editor : Editor();
    const long pos = e->SendScintilla(QsciScintillaBase::SCI_FINDCOLUMN, static_cast<unsigned long>(line - 1),
                                      static_cast<long>(col));
    const long x = e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos);
    const long y = e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos);
    const long height = e->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
    return QPoint(static_cast<int>(x) + 2, static_cast<int>(y + height / 2));
  }
  QPoint MarginAt(int line, QsciScintilla* editor = nullptr) const {
    QsciScintilla* e = editor != nullptr ? editor : Editor();
    const long lineNumbers = e->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL);
    const long symbols = e->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1UL);
    return QPoint(static_cast<int>(lineNumbers + symbols / 2), PointAt(line, 0, e).y());
  }
  // A breakpoint by Ctrl+click in the symbol margin.
  void ClickBreakpoint(int line) {
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, MarginAt(line));
    ASSERT_TRUE(WaitUntil([&] { return MarkerLines(kBreakpointMarker) == std::vector<int>{line}; }))
        << "no breakpoint marker on line " << line;
  }

  // The first tool window of the class (and caption, if given) inside the
  // debugger window.
  QWidget* ToolWindowOf(const char* className, const QString& caption = {}) const {
    return ToolWindow(DebuggerWindow(), className, caption);
  }

  // The watches window, opened from the menu.
  QWidget* Watches() const { return ToolWindowOf("TDebugWatchForm"); }

  // The breakpoints window's list, the window brought up from the menu;
  // null when it did not come.
  QTreeView* BreakpointsList() {
    Choose(14);  // Break&points
    QWidget* window = ToolWindowOf("TDebugBreakpointsForm");
    return window ? Child<QTreeView>(*window, "tree") : nullptr;
  }

  // A watch added from the watches window's popup menu and its dialog.
  void AddWatch(const QString& expression) {
    Choose(15);  // &Watches
    QWidget* watches = Watches();
    ASSERT_NE(watches, nullptr);
    auto* tree = Child<QAbstractItemView>(*watches, "tree");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    bool typed = false;
    WhenModalWhere([](QWidget& w) { return w.windowTitle() == "Add watch"; }, [&](QWidget& dialog) {
      QTest::keyClicks(Child<QLineEdit>(dialog, "Expression"), expression);
      Click(Child<QPushButton>(dialog, "ok"));
      typed = true;
    });
    ASSERT_TRUE(ChooseFromPopup(*tree, tree->viewport()->rect().center(), QStringLiteral("addWatch")))
        << "the popup menu has no add-watch entry";
    ASSERT_TRUE(WaitUntil([&] { return typed; })) << "the add-watch dialog did not come";
  }

  // Runs fn on the next popup menu of that object name to be shown.
  static void WhenVisibleMenu(std::function<void(QMenu&)> fn, const QString& name = QStringLiteral("menu"),
                              int attempts = 200) {
    QTimer::singleShot(20, [fn, name, attempts] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible() && menu->objectName() == name) {
          fn(*menu);
          return;
        }
      if (attempts > 0) WhenVisibleMenu(fn, name, attempts - 1);
    });
  }
  // A right click at pos in the view, and a click on the popup menu's entry
  // of that object name. False when the menu or the enabled entry never
  // came.
  bool ChooseFromPopup(QAbstractItemView& view, QPoint pos, const QString& entry) {
    bool chosen = false, shown = false;
    WhenVisibleMenu([&](QMenu& popup) {
      shown = true;
      QAction* action = popup.findChild<QAction*>(entry);
      if (action == nullptr || !action->isEnabled()) {
        popup.close();
        return;
      }
      chosen = true;
      QTest::mouseClick(&popup, Qt::LeftButton, Qt::NoModifier, popup.actionGeometry(action).center());
    });
    // Where the platform makes no menu request of the right click, the
    // request comes as the window system would send it; never both, or a
    // second menu would stay open and take the next clicks. Whether one came
    // is told by the request itself, not by the menu showing in time, which
    // a loaded machine can miss.
    TContextMenuSeen requests;
    view.viewport()->installEventFilter(&requests);
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, pos);
    view.viewport()->removeEventFilter(&requests);
    if (!requests.seen) {
      QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, pos, view.viewport()->mapToGlobal(pos));
      QApplication::sendEvent(view.viewport(), &menuEvent);
    }
    WaitFor([&] { return shown; }, 5000);
    return chosen;
  }

  // A double-click as the mouse makes it: a click, then the second press
  // (which arrives as the double-click) and its release.
  static void DoubleClick(QWidget& w, QPoint pos) {
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(&w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, pos);
  }

  // The texts of the tree's top-level rows, columns joined by " | ".
  static QStringList Rows(QAbstractItemView& tree) {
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
