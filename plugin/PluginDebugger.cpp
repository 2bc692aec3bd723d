// The plugin object's commands that act on the debugger window, and the
// editor notifications that reach it.
#include <QFileInfo>
#include <QInputDialog>
#include <QToolButton>

#include "host/NppMessages.h"
#include "plugin/DwellExpression.h"
#include "plugin/vireonppplugin.h"
#include "protocol/DbgpConnection.h"
#include "debugger/DebuggerWindow.h"
#include "transport/ScriptRun.h"
#include "windows/DebugOutputForm.h"
#include "controller/SessionTables.h"

namespace {
constexpr int SCMOD_SHIFT = 1;
constexpr int SCMOD_CTRL = 2;
// The highest TCP port; a setting beyond it would lose its upper bits in the uint16_t a proxy port
// is kept in.
constexpr int MaxPort = 65535;

// Turns the three proxy settings into the record the debugger window takes. A bare cast would turn
// 70000 into port 4464, so zero, a negative number and anything above 65535 become 0 instead.
TProxySettings ProxySettingsOf(const TVireoNppPluginConfig& config) {
  // A port out of range names no proxy; the registration then says it
  // cannot reach one.
  const bool port = config.proxy_port > 0 && config.proxy_port <= MaxPort;
  return {config.proxy_host, static_cast<uint16_t>(port ? config.proxy_port : 0), config.proxy_idekey};
}
}  // namespace

// The guard of the menu commands below: null on a host that is too old and while no window exists.
// DebuggerWindow is a QPointer, so a window destroyed by its own closing reads as null here too.
TDebuggerWindow* TVireoNppPlugin::Debugger() const { return IsCompatible ? DebuggerWindow.data() : nullptr; }

// The first call builds the window and sets up its listener; a later call re-reads the settings,
// shows the window again and leaves its listener and endpoints as they are. A warning on the way
// returns with the window open but without a listener.
void TVireoNppPlugin::FuncDebugger() {
  if (!IsCompatible) return;
  ReadSettings(config.maps);
  ChangeMenu(TVireoMenuState::dmsDisconnected);
  if (DebuggerWindow) {
    DebuggerWindow->Show();
    return;
  }
  DebuggerWindow = new TDebuggerWindow(this, *this);
  DebuggerWindow->DlgId = miDebugger;
  DebuggerWindow->Icon = debuggerIcon;
  DebuggerWindow->RegisterDockingForm(npp::DWS_DF_CONT_BOTTOM);
  DebuggerWindow->RestoreLayout();
  // A port edited by hand into the file may be no port at all; cut to 16
  // bits it would open some other port behind the user's back.
  const QString file = QString::fromStdString(ConfigFileName(GetPluginsConfigDir().toStdString()).string());
  std::vector<TListenEndpoint> endpoints;
  std::string why;
  // One setting may name several endpoints, so the parser fills a list; when it refuses the text,
  // why holds the reason shown to the user.
  if (!ParseListenEndpoints(config.listen_port, endpoints, why)) {
    Warn(QStringLiteral("The listening port %1 in vireo.ini cannot be used: %2, so the debugger does not "
                        "listen.\r\nSet listen_port in section [Misc] of %3 (a TCP port such as 9003, several "
                        "as 9003,9000, or unix:PATH) and start vireo-host again.")
             .arg(QString::fromStdString(config.listen_port), QString::fromStdString(why), file));
    return;
  }
  // An empty setting keeps this default, every IPv4 address; setAddress runs only on text that is
  // there and returns false when it is no IP address.
  QHostAddress address(QHostAddress::AnyIPv4);
  if (!config.listen_address.empty() && !address.setAddress(QString::fromStdString(config.listen_address))) {
    Warn(QStringLiteral("The listening address \"%1\" in vireo.ini is no IP address, so the debugger does not "
                        "listen.\r\nSet listen_address in section [Misc] of %2 to one of this machine's "
                        "addresses (127.0.0.1 for this machine only), or leave it empty for every address, and "
                        "start vireo-host again.")
             .arg(QString::fromStdString(config.listen_address), file));
    return;
  }
  // Endpoints and proxy have to be in place before the listener is toggled, because opening it
  // uses both. With start_closed the window is ready but waits for the user to open the listener.
  DebuggerWindow->SetListenEndpoints(address, endpoints);
  DebuggerWindow->SetProxy(ProxySettingsOf(config));
  if (!config.start_closed) DebuggerWindow->ToggleListener();
}

// Works through its needs in order: a script on disk, a debugger window, an open listener, then
// PHP. PHP is started last because the script connects back as it starts and must find the
// listener open.
void TVireoNppPlugin::FuncDebugCurrentFile() {
  if (!IsCompatible) return;
  // An unsaved document has only a tab name here, such as "new 1", which the file test below turns
  // away.
  const QString script = HostText(npp::NPPM_GETFULLCURRENTPATH, 0, 4096);
  if (script.isEmpty() || !QFileInfo(script).isFile()) {
    Warn(QStringLiteral("The current document \"%1\" is not a file on disk, so PHP cannot run it.\r\n"
                        "Save it as a .php file, then choose Debug Current File again.")
             .arg(script));
    return;
  }
  // FuncDebugger may already have opened the listener; with start_closed it has not, and the
  // toggle further down does it. Toggling without asking IsListening first would close an open
  // one.
  if (!DebuggerWindow) FuncDebugger();
  if (!DebuggerWindow) return;
  DebuggerWindow->Show();
  // The message of a listener that cannot open is already shown.
  if (!DebuggerWindow->IsListening()) DebuggerWindow->ToggleListener();
  if (!DebuggerWindow->IsListening()) return;

  // Read again because an existing window skips FuncDebugger, and the PHP command, arguments or
  // directory may have been edited since.
  ReadSettings(config.maps);
  // The port comes from the listener itself and not from the settings, where listen_port may be a
  // list or a Unix socket path.
  const TScriptLaunch launch =
      PhpDebugLaunch(config.php_command, script, SplitArguments(config.run_arguments), DebuggerWindow->ListenPort(),
                     config.run_directory);
  // The callbacks can come long after this method has returned. Through the QPointer, output that
  // arrives once the window is gone is dropped instead of reaching a dead object.
  QPointer<TDebuggerWindow> form = DebuggerWindow;
  const auto output = [form](const std::string& text) {
    if (form) form->OutputForm->AddOutput(text);
  };
  // The window is the run's parent, so Qt deletes the run with it if the script has not ended by
  // then.
  auto* run = new TScriptRun(output, DebuggerWindow);
  // One of the two ways a run finishes; a negative status stands for a killed script, 0 and above
  // is its exit status. The run is removed from runs_ first, then deleted through the event loop,
  // since this callback is called on the run's behalf and it must outlive the call.
  const auto ended = [this, output, run](int status) {
    output(status < 0 ? std::string("\n[the script was killed]\n")
                      : "\n[the script ended with status " + std::to_string(status) + "]\n");
    runs_.removeAll(run);
    run->deleteLater();
  };
  // The other way out, when the run reports a failure: the same cleanup, but the text goes to a
  // message box.
  const auto failed = [this, run](const std::string& text) {
    runs_.removeAll(run);
    run->deleteLater();
    Warn(QString::fromStdString(text));
  };
  // Listed before Start, so that a callback that comes during Start already finds the entry to
  // remove.
  runs_.append(run);
  // Cleared before the launch line is written, so the Output window begins with the command and
  // holds this run's text after it.
  DebuggerWindow->OutputForm->ClearOutput();
  output("[" + LaunchText(launch).toStdString() + "]\n");
  run->Start(launch,
             "Install PHP with Xdebug (php-cli and php-xdebug), or set the PHP command in the Config "
             "dialog (php_command in section [Misc] of vireo.ini).",
             ended, failed);
}

// Tells whether a debug session belongs to a script started here, by comparing its appid with the
// process id in decimal: process 4711 matches "4711". Entries whose run is deleted or no longer
// running do not count, so a process id used again later is not mistaken for ours.
bool TVireoNppPlugin::ReadsOutputOf(const std::string& appid) const {
  for (const QPointer<TScriptRun>& run : runs_)
    if (run && run->Running() && std::to_string(run->ProcessId()) == appid) return true;
  return false;
}

// Like the commands after it, this does nothing when Debugger() gives null, for instance when the
// shortcut is pressed before the window has been opened.
void TVireoNppPlugin::FuncStepInto() {
  if (TDebuggerWindow* form = Debugger()) form->DoResume(TRun::StepInto);
}

void TVireoNppPlugin::FuncStepOver() {
  if (TDebuggerWindow* form = Debugger()) form->DoResume(TRun::StepOver);
}

void TVireoNppPlugin::FuncStepOut() {
  if (TDebuggerWindow* form = Debugger()) form->DoResume(TRun::StepOut);
}

void TVireoNppPlugin::FuncRunTo() {
  if (TDebuggerWindow* form = Debugger()) form->RunToCaret();
}

void TVireoNppPlugin::FuncRun() {
  if (TDebuggerWindow* form = Debugger()) form->DoResume(TRun::Run);
}

void TVireoNppPlugin::FuncStop() {
  if (TDebuggerWindow* form = Debugger()) form->Stop();
}

void TVireoNppPlugin::FuncEval() {
  if (TDebuggerWindow* form = Debugger()) form->DoEval();
}

void TVireoNppPlugin::FuncBreakpoint() {
  TDebuggerWindow* form = Debugger();
  // The window's own button decides whether a breakpoint can be toggled now, so the menu entry and
  // its shortcut follow the same rule as the button.
  if (form && form->BreakpointButton && form->BreakpointButton->isEnabled()) form->ToggleBreakpointAtCaret();
}

void TVireoNppPlugin::FuncLocalContext() {
  if (TDebuggerWindow* form = Debugger()) form->Open(TDebugChildType::dctLocalContext, true);
}

void TVireoNppPlugin::FuncGlobalContext() {
  if (TDebuggerWindow* form = Debugger()) form->Open(TDebugChildType::dctGlobalContext, true);
}

void TVireoNppPlugin::FuncStack() {
  if (TDebuggerWindow* form = Debugger()) form->Open(TDebugChildType::dctStack, true);
}

void TVireoNppPlugin::FuncBreakpoints() {
  if (TDebuggerWindow* form = Debugger()) form->Open(TDebugChildType::dctBreakpoints, true);
}

void TVireoNppPlugin::FuncWatches() {
  if (TDebuggerWindow* form = Debugger()) form->Open(TDebugChildType::dctWatches, true);
}

void TVireoNppPlugin::DwellEnd(const TSciNotification& sn) {
  if (!DebuggerWindow) return;
  // An answer now would stand where the user no longer looks, and so would
  // the tip that says it is on its way, in the view the pointer left.
  DebuggerWindow->EndValueTip();
  // The notification names its sender; the message is sent only when that is one of the two editor
  // views.
  if (ViewOf(sn.nmhdr.hwndFrom) >= 0) VireoSendMessage(sn.nmhdr.hwndFrom, npp::SCI_CALLTIPCANCEL, 0, 0);
}

void TVireoNppPlugin::HideDebugger() {
  if (!DebuggerWindow) return;
  // The host is going: no answer still to come may reach the editor.
  DebuggerWindow->EndValueTip();
  // Saved before hiding, while the window still stands as the user left it.
  DebuggerWindow->SaveLayout();
  DebuggerWindow->Hide();
}

void TVireoNppPlugin::ConfigChanged() {
  if (!DebuggerWindow) return;
  // A new proxy is registered with the next time the listener opens.
  DebuggerWindow->SetProxy(ProxySettingsOf(config));
  DebuggerWindow->UpdateConfig();
}

// Ctrl+click in the symbol margin toggles a breakpoint, and with Shift added sets a logpoint.
// Without Ctrl, in another margin or without a debugger window the click is ignored.
void TVireoNppPlugin::MarginClick(const TSciNotification& sn) {
  if (sn.margin != kSymbolMargin || (sn.modifiers & SCMOD_CTRL) == 0 || !DebuggerWindow) return;
  HWND view = sn.nmhdr.hwndFrom;
  const int viewIndex = ViewOf(view);
  if (viewIndex < 0) return;
  // The document of the view clicked, which need not be the current one:
  // made current, its markers are the ones the breakpoint's marker joins.
  const QString filename = ShownPath(viewIndex);
  if (filename.isEmpty() || !DoOpen(filename)) return;
  // The clicked line, not the caret's.
  const auto line = static_cast<int>(VireoSendMessage(view, npp::SCI_LINEFROMPOSITION, static_cast<WPARAM>(sn.position), 0));
  if ((sn.modifiers & SCMOD_SHIFT) == 0) {
    DebuggerWindow->ToggleBreakpoint(filename.toStdString(), line + 1);
    return;
  }
  // Shift+Ctrl+click: a logpoint, whose message the user types.
  bool ok = false;
  const QString message = QInputDialog::getText(
      DebuggerWindow, QStringLiteral("Logpoint"),
      QStringLiteral("Message written to the Output window each time line %1 runs ({expression} for a value):").arg(line + 1),
      QLineEdit::Normal, {}, &ok);
  // Cancel and an empty message both leave the line as it was.
  if (ok && !message.isEmpty()) DebuggerWindow->SetLogpoint(filename.toStdString(), line + 1, message.toStdString());
}

void TVireoNppPlugin::CallTip(HWND view, intptr_t position, const std::string& text) {
  VireoSendMessage(view, npp::SCI_CALLTIPSHOW, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text.c_str()));
}

// Asks for the value under the pointer only while an engine is connected. The answer comes through
// a callback, possibly after this method has returned, and DwellEnd withdraws the request when the
// pointer moves on.
void TVireoNppPlugin::DwellStart(const TSciNotification& sn) {
  if (!DebuggerWindow || DebuggerWindow->sock() == nullptr) return;
  // The word and the tip are the view's the pointer rests over.
  HWND view = sn.nmhdr.hwndFrom;
  if (ViewOf(view) < 0) return;
  // DwellExpression knows no window handles; the lambda ties its messages to the view that sent
  // the notification.
  const std::optional<std::string> expression = DwellExpression(
      [view](uint32_t msg, uintptr_t w, intptr_t l) { return VireoSendMessage(view, msg, w, l); }, sn.position,
      NppHasTextRangeFull());
  if (!expression || expression->empty()) {
    VireoSendMessage(view, npp::SCI_CALLTIPCANCEL, 0, 0);
    return;
  }
  // Copied out because sn is the host's and may be gone when the callback runs. An empty text in
  // the callback means there is nothing to show and takes the tip away.
  const intptr_t position = sn.position;
  DebuggerWindow->ShowValueTip(*expression, [this, view, position](const std::string& text) {
    if (text.empty())
      VireoSendMessage(view, npp::SCI_CALLTIPCANCEL, 0, 0);
    else
      CallTip(view, position, text);
  });
}
