// vireo-host: a small editor that hosts plugin modules.
#include <QApplication>
#include <cstdio>

#include "hostapp/HostOptions.h"
#include "hostapp/MainWindow.h"
#include "hostapp/QuitOnSignal.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Qt would take --plugin for one of its own options; it gets only the
  // program's name (its settings come from the environment, such as
  // QT_QPA_PLATFORM).
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("vireo-host"));
  const THostOptionsParse parsed =
      ParseHostOptions(arguments, QApplication::applicationDirPath(), DefaultConfigHome());
  switch (parsed.Outcome) {
    case THostOptionsParse::Help:
      std::fputs(parsed.Message.toLocal8Bit().constData(), stdout);
      return 0;
    case THostOptionsParse::Error:
      std::fprintf(stderr, "vireo-host: %s\n", parsed.Message.toLocal8Bit().constData());
      return 2;
    case THostOptionsParse::Run: break;
  }

  QuitOnSignal quit;
  MainWindow window(parsed.Options);
  window.Start();
  window.show();
  // A signal during start-up (a plugin's message box, say) ends the host too.
  const int status = quit.Received() ? 0 : QApplication::exec();
  window.Shutdown();
  return status;
}
