// vireo-host: a small editor that hosts plugin modules.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QTimer>

#include "hostapp/EditorViews.h"
#include "hostapp/HostOptions.h"
#include "hostapp/LayoutReport.h"
#include "hostapp/MainWindow.h"
#include "hostapp/QuitOnSignal.h"

int main(int argc, char** argv) {
  QuitOnSignal::HoldSignals();
  QApplication::setApplicationName(QStringLiteral("vireo-host"));
  // The desktop entry installed with the program, for its icon in the desktop.
  QGuiApplication::setDesktopFileName(QStringLiteral("vireo-host"));
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Options are read before the application object exists, so that --help
  // and a bad option work without a display.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  const THostOptionsParse parsed = ParseHostOptions(
      arguments, QString::fromStdString(exe.parent_path().string()), DefaultConfigHome());
  switch (parsed.Outcome) {
    case THostOptionsParse::Help:
      std::fputs(parsed.Message.toLocal8Bit().constData(), stdout);
      return 0;
    case THostOptionsParse::Error:
      std::fprintf(stderr, "vireo-host: %s\n", parsed.Message.toLocal8Bit().constData());
      return 2;
    case THostOptionsParse::Run: break;
  }

  // Qt would take --plugin for one of its own options; it gets only the
  // program's name (its settings come from the environment, such as
  // QT_QPA_PLATFORM).
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  QuitOnSignal quit;
  MainWindow window(parsed.Options);
  window.Start();
  window.show();
  // For a script that drives the host with real input from outside.
  if (const QString layout = qEnvironmentVariable("VIREO_HOST_LAYOUT"); !layout.isEmpty())
    QTimer::singleShot(300, &window, [&window, layout] {
      if (!WriteHostLayout(window, layout))
        std::fprintf(stderr, "vireo-host: cannot write the layout to %s\n", layout.toLocal8Bit().constData());
    });
  // A signal during start-up (a plugin's message box, say) ends the host too.
  const int status = quit.Received() ? 0 : QApplication::exec();
  window.Shutdown();
  return status;
}
