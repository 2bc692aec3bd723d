// vireo-session-shot [--cart | --frame | --two-views | --markers | --exception | --logpoint | --unresolved]
//                    OUTPUT.png
//
// Starts vireo-host (inside this program) with the plugin module and an
// example script, opens the debugger from the plugin's menu, toggles a
// breakpoint, runs the script under php with Xdebug against the listener (a
// free port of this machine, through vireo.ini) and writes the host window
// to OUTPUT.png. Needs php with Xdebug 3.
//
// Without an option: examples/hello.php, a breakpoint in greet() and one
// step. With --cart: examples/cart.php stopped after its first two lines of
// output, with small limits in vireo.ini (8 children, 40 bytes of a value):
// the array opened with its count and the row for the rest, the cut note,
// the Output window in front and the editor's tip over $note. With --frame:
// examples/hello.php stopped in greet(), the caller's frame double-clicked
// in the stack window, its variables in the local context under its name.
// With --two-views: examples/two_views_main.php in the primary view and the
// file of its function moved to the second view, a breakpoint there and one
// step, so that the second view shows both markers. With --markers:
// examples/hello.php stopped on the breakpoint of line 13 (the current line
// on a breakpoint's line) and a second breakpoint, on line 15, disabled in
// the breakpoints window's dialog. With --exception: examples/notices.php
// stopped at its RuntimeException by an exception breakpoint added in the
// breakpoints window's dialog, after a warning and an xdebug_notify() call:
// the stop's line above the tool windows and the Output window in front.
// With --logpoint: examples/squares.php run to its end through a breakpoint
// given a log message in the breakpoints window's dialog: the diamond and
// the Output window's ten lines, no stop. With --unresolved:
// examples/hello.php stopped at line 13 and a breakpoint toggled on its
// empty line 3, where the engine finds no code: the hollow ring in the
// margin and in the breakpoints window. Under X the picture is
// taken from the screen, so that the tip is on it.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstring>
#include <functional>

#include "hostapp/EditorViews.h"
#include "hostapp/HostOptions.h"
#include "hostapp/MainWindow.h"

namespace {

bool Until(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Runs the plugin's menu entry of that caption.
bool Choose(MainWindow& host, const QString& caption) {
  for (QAction* a : host.PluginsMenu()->findChildren<QAction*>()) {
    if (a->text() != caption) continue;
    a->trigger();
    return true;
  }
  return false;
}

bool MarkerOn(QsciScintilla* e, int line, int marker) {
  return (e->SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line - 1)) & (1 << marker)) != 0;
}

bool CurrentLineIs(QsciScintilla* e, int line) { return MarkerOn(e, line, 6); }

// The plugin's windows are of the module's own classes: found by class name.
QWidget* ToolWindow(MainWindow& host, const char* className, const QString& title) {
  for (QWidget* w : host.findChildren<QWidget*>())
    if (w->inherits(className) && w->windowTitle() == title) return w;
  return nullptr;
}

QModelIndex RowNamed(const QAbstractItemModel& m, const QString& name, const QModelIndex& parent = {}) {
  for (int r = 0; r < m.rowCount(parent); ++r)
    if (m.index(r, 0, parent).data().toString() == name) return m.index(r, 0, parent);
  return {};
}

// The breakpoint editor opened by the breakpoints window's menu entry
// ("add", or "edit" of the row), filled in and closed with Ok.
bool InBreakpointEditor(MainWindow& host, const char* entry, int row, const std::function<void(QWidget&)>& fill) {
  if (!Choose(host, "Break&points")) return false;
  QWidget* window = ToolWindow(host, "TDebugBreakpointsForm", "Breakpoints");
  auto* tree = window ? window->findChild<QTreeView*>("tree") : nullptr;
  auto* action = window ? window->findChild<QAction*>(entry) : nullptr;
  if (!tree || !action || !Until([&] { return tree->model()->rowCount() > row; }, 30000)) return false;
  if (row >= 0) tree->setCurrentIndex(tree->model()->index(row, 0));
  bool done = false;
  QTimer::singleShot(200, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    auto* ok = dialog ? dialog->findChild<QPushButton*>("ok") : nullptr;
    if (!ok) return;
    fill(*dialog);
    ok->click();
    done = true;
  });
  action->trigger();
  return done;
}

void ChooseEntry(QWidget& dialog, const char* name, const QString& entry) {
  if (auto* box = dialog.findChild<QComboBox*>(name)) box->setCurrentIndex(box->findText(entry));
}

void Type(QWidget& dialog, const char* name, const QString& text) {
  if (auto* edit = dialog.findChild<QLineEdit*>(name)) edit->setText(text);
}

// A breakpoint toggled on line 15 and disabled through the breakpoints
// window: its row chosen, "Edit breakpoint..." and the dialog's state.
bool ArrangeMarkers(MainWindow& host) {
  QsciScintilla* editor = host.Views().Primary().Editor();
  editor->setCursorPosition(14, 0);
  return Choose(host, "Toggle &Breakpoint") &&
         InBreakpointEditor(host, "edit", 1, [](QWidget& dialog) { ChooseEntry(dialog, "state", "Disabled"); });
}

// The tab of that caption in front, in whichever group holds it.
void ShowTab(MainWindow& host, const QString& caption) {
  for (QTabBar* bar : host.findChildren<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i) == caption) bar->setCurrentIndex(i);
}

// The Output window in front, once it holds the text.
bool OutputShows(MainWindow& host, const QString& text) {
  ShowTab(host, "Output");
  QWidget* output = ToolWindow(host, "TDebugOutputForm", "Output");
  auto* memo = output ? output->findChild<QPlainTextEdit*>("output") : nullptr;
  return memo && Until([&] { return output->isVisible() && memo->toPlainText().contains(text); }, 30000);
}

// The debugger's dock as tall, and the Output window's tab group as wide, as
// a user drags them to read a long output.
void GiveOutputRoom(MainWindow& host, int height, int width) {
  QWidget* output = ToolWindow(host, "TDebugOutputForm", "Output");
  QWidget* locals = ToolWindow(host, "TDebugContextForm", "Local context");
  auto* area = host.findChild<QMainWindow*>("DockArea");
  if (!output || !locals || !area) return;
  const auto dockOf = [](QWidget* w) {
    while (w && !qobject_cast<QDockWidget*>(w)) w = w->parentWidget();
    return qobject_cast<QDockWidget*>(w);
  };
  host.resizeDocks({dockOf(area)}, {height}, Qt::Vertical);
  // The groups are laid out in the new height before one of them widens.
  Until([] { return false; }, 200);
  area->resizeDocks({dockOf(locals), dockOf(output)}, {area->width() - width, width}, Qt::Horizontal);
}

// At the exception's stop: the Output window with the warning and the
// notification before it.
bool ArrangeException(MainWindow& host) {
  GiveOutputRoom(host, 300, 740);
  return OutputShows(host, "Stopped at");
}

// The script's end: the Output window with the ten lines.
bool ArrangeLogpoint(MainWindow& host) {
  GiveOutputRoom(host, 330, 550);
  return OutputShows(host, "square of 9 is 81");
}

// Before the run: an exception breakpoint on RuntimeException, added in the
// breakpoints window's dialog.
bool CatchRuntimeException(MainWindow& host) {
  return InBreakpointEditor(host, "add", -1, [](QWidget& dialog) {
    ChooseEntry(dialog, "type", "exception");
    if (auto* name = dialog.findChild<QComboBox*>("exception")) name->setEditText("RuntimeException");
  });
}

// Before the run: the breakpoint of line 7 made a logpoint in the dialog.
bool LogEachSquare(MainWindow& host) {
  host.Views().Primary().Editor()->setCursorPosition(6, 0);
  return Choose(host, "Toggle &Breakpoint") && InBreakpointEditor(host, "edit", 0, [](QWidget& dialog) {
           Type(dialog, "logMessage", "square of {$i} is {$square}");
         });
}

// At the break, a breakpoint toggled on the empty line 3, and the
// breakpoints window in front.
bool ArrangeUnresolved(MainWindow& host) {
  QsciScintilla* editor = host.Views().Primary().Editor();
  editor->setCursorPosition(2, 0);
  if (!Choose(host, "Toggle &Breakpoint") || !Choose(host, "Break&points")) return false;
  constexpr int kUnresolvedMarker = 2;
  if (!Until([&] { return MarkerOn(editor, 3, kUnresolvedMarker); }, 30000)) return false;
  // The pointer rests on the ring of the row: its tooltip says what it means.
  QWidget* window = ToolWindow(host, "TDebugBreakpointsForm", "Breakpoints");
  auto* tree = window ? window->findChild<QTreeView*>("tree") : nullptr;
  if (tree == nullptr || tree->model()->rowCount() != 2) return false;
  const QPoint at = tree->visualRect(tree->model()->index(1, 0)).center();
  QHelpEvent rest(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree->viewport(), &rest);
  return true;
}

struct TScene {
  const char* script;  // in examples/
  // Also in examples/: a file moved to the second view, where the
  // breakpoint and the break are; none for the script's own.
  const char* second;
  QByteArray settings;  // more of vireo.ini
  int breakLine;  // 0: the script runs to its end without a stop
  int stepLine;  // 0: no step
  std::function<bool(MainWindow&)> arrange;  // the windows as the picture shows them
  // The breakpoints set before the run; none: one toggled on breakLine.
  std::function<bool(MainWindow&)> prepare = {};
  QSize size = {1100, 760};  // of the host window
};

// The local context with the array open and the note selected; the output
// beside it.
bool ArrangeCart(MainWindow& host) {
  QWidget* locals = ToolWindow(host, "TDebugContextForm", "Local context");
  auto* tree = locals ? locals->findChild<QTreeView*>("tree") : nullptr;
  if (tree == nullptr) return false;
  QAbstractItemModel& m = *tree->model();
  if (!Until([&] { return RowNamed(m, "$prices").isValid() && RowNamed(m, "$note").isValid(); }, 30000)) return false;
  tree->header()->resizeSection(1, 300);
  const QModelIndex prices = RowNamed(m, "$prices");
  tree->expand(prices);
  if (!Until([&] { return m.rowCount(prices) > 0; }, 30000)) return false;
  // The debugger's dock as tall as a user would drag it for a long list.
  for (QDockWidget* dock : host.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
    if (dock->isAncestorOf(tree)) host.resizeDocks({dock}, {400}, Qt::Vertical);
  if (!OutputShows(host, "")) return false;
  // The pointer rests on $note in line 6: the editor's tip with the value.
  QsciScintilla* editor = host.Views().Primary().Editor();
  const long at = editor->SendScintilla(QsciScintillaBase::SCI_FINDCOLUMN, 5UL, 2L);
  emit editor->SCN_DWELLSTART(static_cast<int>(at), 0, 0);
  return Until([&] { return host.Views().Primary().CallTipText().contains("bytes in all"); }, 30000);
}

// Frame 1 of the stack double-clicked; the local context shows it, named.
bool ArrangeFrame(MainWindow& host) {
  QWidget* stack = ToolWindow(host, "TDebugStackForm", "Stack");
  QWidget* locals = ToolWindow(host, "TDebugContextForm", "Local context");
  auto* frames = stack ? stack->findChild<QTreeView*>("tree") : nullptr;
  auto* line = locals ? locals->findChild<QLabel*>("ScopeLine") : nullptr;
  if (frames == nullptr || line == nullptr) return false;
  if (!Until([&] { return frames->model()->rowCount() == 2 && line->text().startsWith("Frame 0"); }, 30000))
    return false;
  const QModelIndex caller = frames->model()->index(1, 0);
  frames->setCurrentIndex(caller);
  emit frames->doubleClicked(caller);
  if (!Until([&] { return line->text().startsWith("Frame 1"); }, 30000)) return false;
  auto* tree = locals->findChild<QTreeView*>("tree");
  tree->header()->resizeSection(0, 160);
  tree->header()->resizeSection(1, 260);
  const QModelIndex friends = RowNamed(*tree->model(), "$friends");
  if (friends.isValid()) tree->expand(friends);
  for (QDockWidget* dock : host.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
    if (dock->isAncestorOf(tree)) host.resizeDocks({dock}, {330}, Qt::Vertical);
  return true;
}

// The window with what lies over it, such as the editor's tip, from the
// screen where there is one.
QPixmap Picture(MainWindow& host) {
  QScreen* screen = host.screen();
  if (QGuiApplication::platformName() != "xcb" || screen == nullptr) return host.grab();
  const QRect frame = host.geometry();
  return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const auto nothingMore = [](MainWindow&) { return true; };
  const struct {
    const char* option;
    TScene scene;
  } kScenes[] = {
      {nullptr, {"hello.php", nullptr, {}, 6, 7, nothingMore}},
      {"--cart", {"cart.php", nullptr, "[Features]\nmax_children=8\nmax_data=40\n", 10, 11, ArrangeCart, {}, {1100, 860}}},
      {"--frame", {"hello.php", nullptr, {}, 7, 0, ArrangeFrame}},
      {"--two-views", {"two_views_main.php", "two_views_lib.php", {}, 6, 7, nothingMore}},
      {"--markers", {"hello.php", nullptr, {}, 13, 0, ArrangeMarkers}},
      {"--exception", {"notices.php", nullptr, {}, 13, 0, ArrangeException, CatchRuntimeException, {1200, 760}}},
      {"--logpoint", {"squares.php", nullptr, {}, 0, 0, ArrangeLogpoint, LogEachSquare}},
      {"--unresolved", {"hello.php", nullptr, {}, 13, 0, ArrangeUnresolved}},
  };
  const TScene* chosen = nullptr;
  for (const auto& s : kScenes)
    if (s.option ? argc == 3 && std::strcmp(argv[1], s.option) == 0 : argc == 2) chosen = &s.scene;
  if (chosen == nullptr) {
    std::fprintf(stderr,
                 "usage: vireo-session-shot [--cart | --frame | --two-views | --markers | --exception | --logpoint | "
                 "--unresolved] OUTPUT.png\n");
    return 2;
  }
  const TScene& scene = *chosen;
  const char* outputPath = argv[argc - 1];
  // A short folder name: the paths in the pictures stay readable.
  QTemporaryDir dir(QDir::tempPath() + "/vireo-XXXXXX");
  const QString script = dir.filePath(scene.script);
  const QString second = scene.second ? dir.filePath(scene.second) : QString();
  const QString config = dir.filePath("config");
  QTcpServer probe;
  if (!QFile::copy(QStringLiteral(VIREO_EXAMPLES "/") + scene.script, script) ||
      (scene.second && !QFile::copy(QStringLiteral(VIREO_EXAMPLES "/") + scene.second, second)) ||
      !QDir().mkpath(config) || !probe.listen(QHostAddress::AnyIPv4, 0)) {
    std::fprintf(stderr, "vireo-session-shot: cannot prepare the example, the settings or a port\n");
    return 1;
  }
  const quint16 port = probe.serverPort();
  probe.close();
  QFile ini(config + "/vireo.ini");
  ini.open(QIODevice::WriteOnly);
  ini.write("[Misc]\nlisten_port=" + QByteArray::number(port) + "\nrefresh_local=1\nrefresh_global=1\n" +
            scene.settings);
  ini.close();

  THostOptions options;
  options.Files = {script};
  options.Plugins = {QStringLiteral(VIREO_PLUGIN_MODULE)};
  options.ConfigDir = config;
  MainWindow host(options);
  host.Start();
  host.resize(scene.size);
  host.show();
  EditorViews& views = host.Views();
  QString error;
  // The second file opened beside the script, then moved: the user works
  // in the second view, where the breakpoint goes.
  if (scene.second && views.Open(views.Primary(), second, error))
    views.MoveToOther(views.Primary(), views.Primary().IndexOf(second));
  QsciScintilla* editor = (scene.second ? views.Second() : views.Primary()).Editor();

  bool ok = (!scene.second || views.Second().CurrentPath() == second) && Choose(host, "&Debugger");
  if (scene.prepare) {
    ok = ok && scene.prepare(host);
  } else {
    editor->setCursorPosition(scene.breakLine - 1, 0);
    ok = ok && Choose(host, "Toggle &Breakpoint");
  }
  QProcess php;
  php.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                    "-dxdebug.client_port=" + QString::number(port), script});
  if (scene.breakLine != 0)
    ok = ok && Until([&] { return CurrentLineIs(editor, scene.breakLine); }, 30000);
  else
    ok = ok && Until([&] { return php.state() == QProcess::NotRunning; }, 30000);
  // A step leaves the breakpoint's line, so both markers show.
  if (scene.stepLine != 0)
    ok = ok && Choose(host, "Step &Over") && Until([&] { return CurrentLineIs(editor, scene.stepLine); }, 30000);
  ok = ok && scene.arrange(host);
  Until([] { return false; }, 700);  // the replies and the painting settle
  const bool saved = ok && Picture(host).save(QString::fromLocal8Bit(outputPath), "PNG");
  php.kill();
  php.waitForFinished(5000);
  host.Shutdown();
  if (!saved) {
    std::fprintf(stderr, "vireo-session-shot: no break was reached or %s cannot be written\n", outputPath);
    return 1;
  }
  return 0;
}
