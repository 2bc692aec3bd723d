// vireo-session-shot OUTPUT.png
//
// Opens examples/hello.php in a vireo-host main window, docks the debugger
// window, sets a breakpoint, runs the script under php with Xdebug against
// the window's listener (a free port on this machine) and, at the break in
// the loop, writes the host window to OUTPUT.png. Needs php with Xdebug 3.
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

#include "config/VireoConfig.h"
#include "host/NppMessages.h"
#include "host/nppplugin.h"
#include "hostapp/EditorViews.h"
#include "hostapp/HostOptions.h"
#include "hostapp/MainWindow.h"
#include "session/MainForm.h"
#include "windows/DebugWatchForms.h"

namespace {

class ShotPlugin : public TNppPlugin, public IDebuggerPlugin {
 public:
  TVireoNppPluginConfig config;
  TVireoNppPluginConfig& Config() override { return config; }
  void ChangeMenu(TVireoMenuState) override {}
  void FuncEval() override {}
  TNppPlugin& Host() override { return *this; }
};

bool Until(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The markers as the plugin defines them when the host is ready: the
// current line an arrow on green, a breakpoint a red dot, in margin 1.
void DefineMarkers(QsciScintilla* e) {
  e->SendScintilla(QsciScintillaBase::SCI_MARKERDEFINE, 3UL, static_cast<long>(QsciScintillaBase::SC_MARK_SHORTARROW));
  e->SendScintilla(QsciScintillaBase::SCI_MARKERSETBACK, 3UL, static_cast<long>(0x40C040));
  e->SendScintilla(QsciScintillaBase::SCI_MARKERDEFINE, 4UL, static_cast<long>(QsciScintillaBase::SC_MARK_CIRCLE));
  e->SendScintilla(QsciScintillaBase::SCI_MARKERSETBACK, 4UL, static_cast<long>(0x2020E0));
  e->SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 1UL, 16L);
  e->SendScintilla(QsciScintillaBase::SCI_SETMARGINMASKN, 1UL, static_cast<long>((1 << 3) | (1 << 4)));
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
  if (!QFile::copy(VIREO_EXAMPLES "/hello.php", script)) {
    std::fprintf(stderr, "vireo-session-shot: cannot copy the example script\n");
    return 1;
  }
  THostOptions options;
  options.Files = {script};
  options.ConfigDir = dir.filePath("config");
  MainWindow host(options);
  host.Start();
  host.resize(1100, 760);
  host.show();
  ShotPlugin plugin;
  plugin.SetInfo({host.Handle(), host.Views().Primary().Handle(), host.Views().Second().Handle()});
  plugin.config.refresh_local = plugin.config.refresh_global = true;
  QsciScintilla* editor = host.Views().Primary().Editor();
  DefineMarkers(editor);

  auto* form = new TNppDockingForm1(&plugin, plugin);
  form->Icon = form->BitBtnBreakpoint->icon();
  form->RegisterDockingForm(npp::DWS_DF_CONT_BOTTOM);
  form->SetListenPort(0);
  form->BitBtnCloseClick();
  TPropertyItem watch;
  watch.name = watch.fullname = "$name";
  form->DebugWatchForm->watches = {watch};
  // A break inside greet(); a step then leaves the breakpoint's line, so
  // both markers show.
  form->ToggleBreakpoint(script.toStdString(), 6);

  QProcess php;
  php.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                    "-dxdebug.client_port=" + QString::number(form->ListenPort()), script});
  const bool ok = Until([&] { return form->state() == TDbgpState::dsBreak; }, 30000);
  if (ok) form->BitBtnStepOver->click();
  const bool stepped = ok && Until([&] { return form->state() == TDbgpState::dsBreak; }, 30000);
  Until([] { return false; }, 500);  // replies and painting settle
  const bool saved = stepped && host.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
  delete form;
  php.kill();
  php.waitForFinished(5000);
  host.Shutdown();
  if (!saved) {
    std::fprintf(stderr, "vireo-session-shot: no break was reached or %s cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
