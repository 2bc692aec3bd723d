// vireo-session-shot OUTPUT.png
//
// Starts vireo-host (inside this program) with the plugin module and
// examples/hello.php, opens the debugger from the plugin's menu, toggles a
// breakpoint in greet(), runs the script under php with Xdebug against the
// listener (a free port of this machine, through vireo.ini), steps once and
// writes the host window to OUTPUT.png. Needs php with Xdebug 3.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>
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
  return (e->SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line - 1)) & (1 << 3)) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vireo-session-shot OUTPUT.png\n");
    return 2;
  }
  QTemporaryDir dir;
  const QString script = dir.filePath("hello.php");
  const QString config = dir.filePath("config");
  QTcpServer probe;
  if (!QFile::copy(VIREO_EXAMPLES "/hello.php", script) || !QDir().mkpath(config) ||
      !probe.listen(QHostAddress::AnyIPv4, 0)) {
    std::fprintf(stderr, "vireo-session-shot: cannot prepare the example, the settings or a port\n");
    return 1;
  }
  const quint16 port = probe.serverPort();
  probe.close();
  QFile ini(config + "/vireo.ini");
  ini.open(QIODevice::WriteOnly);
  ini.write("[Misc]\nlisten_port=" + QByteArray::number(port) + "\nrefresh_local=1\nrefresh_global=1\n");
  ini.close();

  THostOptions options;
  options.Files = {script};
  options.Plugins = {QStringLiteral(VIREO_PLUGIN_MODULE)};
  options.ConfigDir = config;
  MainWindow host(options);
  host.Start();
  host.resize(1100, 760);
  host.show();
  QsciScintilla* editor = host.Views().Primary().Editor();

  bool ok = Choose(host, "&Debugger");
  editor->setCursorPosition(5, 0);  // line 6, inside greet()
  ok = ok && Choose(host, "Toggle &Breakpoint");
  QProcess php;
  php.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                    "-dxdebug.client_port=" + QString::number(port), script});
  ok = ok && Until([&] { return CurrentLineIs(editor, 6); }, 30000);
  // A step leaves the breakpoint's line, so both markers show.
  ok = ok && Choose(host, "Step &Over") && Until([&] { return CurrentLineIs(editor, 7); }, 30000);
  Until([] { return false; }, 700);  // the replies and the painting settle
  const bool saved = ok && host.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
  php.kill();
  php.waitForFinished(5000);
  host.Shutdown();
  if (!saved) {
    std::fprintf(stderr, "vireo-session-shot: no break was reached or %s cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
