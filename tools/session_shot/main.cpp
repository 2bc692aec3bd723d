// vireo-session-shot [--cart | --frame | --two-views | --markers] OUTPUT.png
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
// the breakpoints window's dialog. Under X the picture is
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
#include <QLabel>
#include <QMenu>
#include <QPixmap>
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

bool CurrentLineIs(QsciScintilla* e, int line) {
  return (e->SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line - 1)) & (1 << 6)) != 0;
}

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

// A breakpoint toggled on line 15 and disabled through the breakpoints
// window: its row chosen, "Edit breakpoint..." and the dialog's state.
bool ArrangeMarkers(MainWindow& host) {
  QsciScintilla* editor = host.Views().Primary().Editor();
  editor->setCursorPosition(14, 0);
  if (!Choose(host, "Toggle &Breakpoint") || !Choose(host, "Break&points")) return false;
  QWidget* window = ToolWindow(host, "TDebugBreakpointsForm", "Breakpoints");
  auto* tree = window ? window->findChild<QTreeView*>("tree") : nullptr;
  auto* edit = window ? window->findChild<QAction*>("edit") : nullptr;
  if (!tree || !edit || !Until([&] { return tree->model()->rowCount() == 2; }, 30000)) return false;
  tree->setCurrentIndex(tree->model()->index(1, 0));
  bool disabled = false;
  QTimer::singleShot(200, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    auto* state = dialog ? dialog->findChild<QComboBox*>("state") : nullptr;
    auto* ok = dialog ? dialog->findChild<QPushButton*>("ok") : nullptr;
    if (!state || !ok) return;
    state->setCurrentIndex(1);
    ok->click();
    disabled = true;
  });
  edit->trigger();
  return disabled;
}

struct TScene {
  const char* script;  // in examples/
  // Also in examples/: a file moved to the second view, where the
  // breakpoint and the break are; none for the script's own.
  const char* second;
  QByteArray settings;  // more of vireo.ini
  int breakLine;
  int stepLine;  // 0: no step
  std::function<bool(MainWindow&)> arrange;  // the windows as the picture shows them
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
  for (QTabBar* bar : host.findChildren<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i) == "Output") bar->setCurrentIndex(i);
  QWidget* output = ToolWindow(host, "TDebugOutputForm", "Output");
  if (!output || !Until([&] { return output->isVisible(); }, 5000)) return false;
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
  const bool cart = argc == 3 && std::strcmp(argv[1], "--cart") == 0;
  const bool frame = argc == 3 && std::strcmp(argv[1], "--frame") == 0;
  const bool twoViews = argc == 3 && std::strcmp(argv[1], "--two-views") == 0;
  const bool markers = argc == 3 && std::strcmp(argv[1], "--markers") == 0;
  if (argc != 2 && !cart && !frame && !twoViews && !markers) {
    std::fprintf(stderr, "usage: vireo-session-shot [--cart | --frame | --two-views | --markers] OUTPUT.png\n");
    return 2;
  }
  const char* outputPath = argv[argc - 1];
  const auto nothingMore = [](MainWindow&) { return true; };
  const TScene scene =
      cart       ? TScene{"cart.php", nullptr, "[Features]\nmax_children=8\nmax_data=40\n", 10, 11, ArrangeCart}
      : frame    ? TScene{"hello.php", nullptr, {}, 7, 0, ArrangeFrame}
      : twoViews ? TScene{"two_views_main.php", "two_views_lib.php", {}, 6, 7, nothingMore}
      : markers  ? TScene{"hello.php", nullptr, {}, 13, 0, ArrangeMarkers}
                 : TScene{"hello.php", nullptr, {}, 6, 7, nothingMore};
  QTemporaryDir dir;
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
  host.resize(1100, cart ? 860 : 760);
  host.show();
  EditorViews& views = host.Views();
  QString error;
  // The second file opened beside the script, then moved: the user works
  // in the second view, where the breakpoint goes.
  if (scene.second && views.Open(views.Primary(), second, error))
    views.MoveToOther(views.Primary(), views.Primary().IndexOf(second));
  QsciScintilla* editor = (scene.second ? views.Second() : views.Primary()).Editor();

  bool ok = (!scene.second || views.Second().CurrentPath() == second) && Choose(host, "&Debugger");
  editor->setCursorPosition(scene.breakLine - 1, 0);
  ok = ok && Choose(host, "Toggle &Breakpoint");
  QProcess php;
  php.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                    "-dxdebug.client_port=" + QString::number(port), script});
  ok = ok && Until([&] { return CurrentLineIs(editor, scene.breakLine); }, 30000);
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
