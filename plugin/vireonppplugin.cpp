/*
 * Connects the host to the debugger: it builds the plugin's menu, sorts incoming notifications,
 * draws the markers and runs the configuration and About dialogs. A menu entry is a plain function
 * that finds the plugin object through a file-wide pointer and calls one of its methods. The
 * toolbar notification decides whether the host is new enough, and until it has come IsCompatible
 * is false and the editor's notifications are dropped. Settings live in one record inside
 * settings_, which config refers to, so a re-read is seen by all users of either name.
 */
#include "plugin/vireonppplugin.h"

#include <QApplication>

#include "config/IniFile.h"
#include "host/NppMessages.h"
#include "plugin/AboutForm.h"
#include "plugin/ConfigForm.h"
#include "plugin/MarkerImages.h"
#include "controller/SessionTables.h"
#include "debugger/DebuggerWindow.h"

namespace {
// Set by the constructor and cleared by the destructor of the same object, so an older object's
// end does not take away a newer one.
TVireoNppPlugin* instance = nullptr;

// Each menu entry's plain function reaches the plugin object through this.
template <void (TVireoNppPlugin::*Command)()>
void Call() {
  // Without a living plugin object the menu entry does nothing.
  if (TVireoNppPlugin* plugin = TVireoNppPlugin::Instance()) (plugin->*Command)();
}

// Virtual-key codes of the shortcuts.
constexpr uint8_t VK_F5 = 116, VK_F7 = 118, VK_F8 = 119, VK_F9 = 120;

// One menu row. A null func with the caption "-" is a separator, and the last three fields count
// only when hasShortcut is set.
struct TMenuEntry {
  const char* caption;
  PFuncPluginCmd func;
  bool hasShortcut = false;
  bool ctrl = false;
  bool shift = false;
  uint8_t key = 0;
};

// A row's position is its index in TMenuIndex, separators included: Eval stands at 8, the
// separator after Toggle Breakpoint at 10, Watches at 15. Moving a row without its enumerator
// would make ChangeMenu grey the wrong entry.
const TMenuEntry MenuTable[] = {
    {"&Debugger", &Call<&TVireoNppPlugin::FuncDebugger>},
    {"-", nullptr},
    {"Step &Into", &Call<&TVireoNppPlugin::FuncStepInto>, true, false, false, VK_F7},
    {"Step &Over", &Call<&TVireoNppPlugin::FuncStepOver>, true, false, false, VK_F8},
    {"Step O&ut", &Call<&TVireoNppPlugin::FuncStepOut>, true, false, true, VK_F8},
    {"Run &to", &Call<&TVireoNppPlugin::FuncRunTo>},
    {"&Run", &Call<&TVireoNppPlugin::FuncRun>, true, false, true, VK_F9},
    {"&Stop", &Call<&TVireoNppPlugin::FuncStop>},
    {"&Eval", &Call<&TVireoNppPlugin::FuncEval>, true, true, false, VK_F7},
    {"Toggle &Breakpoint", &Call<&TVireoNppPlugin::FuncBreakpoint>, true, true, false, VK_F9},
    {"-", nullptr},
    {"&Local Context", &Call<&TVireoNppPlugin::FuncLocalContext>},
    {"&Global Context", &Call<&TVireoNppPlugin::FuncGlobalContext>},
    {"Stac&k", &Call<&TVireoNppPlugin::FuncStack>},
    {"Break&points", &Call<&TVireoNppPlugin::FuncBreakpoints>},
    {"&Watches", &Call<&TVireoNppPlugin::FuncWatches>},
    {"-", nullptr},
    {"&Config", &Call<&TVireoNppPlugin::FuncConfig>},
    {"-", nullptr},
    {"&About...", &Call<&TVireoNppPlugin::FuncAbout>},
    {"-", nullptr},
    // F5 alone and Ctrl+F5 are what other editors run with; the host keeps
    // neither, and Ctrl+Shift+F5 stays clear of every key of its own.
    {"Debug Current &File", &Call<&TVireoNppPlugin::FuncDebugCurrentFile>, true, true, true, VK_F5},
};
// Catches a row added or dropped on one side only; two rows swapped keep the count and pass.
static_assert(std::size(MenuTable) == TVireoNppPlugin::MenuEntryCount);

// Marker looks.
constexpr int SC_MARK_SHORTARROW = 4;
constexpr int SC_MARK_BACKGROUND = 22;
// A pale green behind the current line's text, so that it shows whatever
// the margin holds.
constexpr int CurrentLineBackground = 0xC8F0C8;
}  // namespace

// Registers the rows in table order, which is what gives them their indices. The directory is
// handed over as a function and not as a path, so the host is asked for it when the settings are
// read or written, not here.
TVireoNppPlugin::TVireoNppPlugin()
    : debuggerIcon(QStringLiteral(":/vireo/IDB_VIREO_ICO")),
      config(settings_.config),
      settings_([this] { return std::filesystem::path(GetPluginsConfigDir().toStdString()); }) {
  instance = this;
  PluginName = QStringLiteral("Vireo");
  for (const TMenuEntry& e : MenuTable) {
    const QString caption = QString::fromUtf8(e.caption);
    if (e.hasShortcut)
      AddFuncItem(caption, e.func, MakeShortcutKey(e.ctrl, false, e.shift, e.key));
    else
      AddFuncItem(caption, e.func);
  }
}

TVireoNppPlugin::~TVireoNppPlugin() {
  // The window frees itself on closing; a close that is refused still may
  // not outlive the module's code.
  delete DebuggerWindow.data();
  delete ConfigForm.data();
  delete AboutForm.data();
  if (instance == this) instance = nullptr;
}

TVireoNppPlugin* TVireoNppPlugin::Instance() { return instance; }

// The host's own notifications are told apart by their sender. Shutdown is handled even on a host
// that is too old, while what follows the compatibility test needs a host that passed it.
void TVireoNppPlugin::BeNotified(TSciNotification* sn) {
  if (sn == nullptr) return;
  const uint32_t code = sn->nmhdr.code;
  if (sn->nmhdr.hwndFrom == NppData.NppHandle) {
    if (code == npp::NPPN_TBMODIFICATION) ToolbarModification();
    if (code == npp::NPPN_SHUTDOWN) HideDebugger();
    if (code == npp::NPPN_BUFFERACTIVATED && IsCompatible && DebuggerWindow) DebuggerWindow->DocumentShown();
  }
  if (!IsCompatible) return;
  switch (code) {
    // The host sends this after the toolbar notification, so IsCompatible is already decided.
    case npp::NPPN_READY: DefineMarkers(); break;
    case npp::SCN_DWELLSTART: DwellStart(*sn); break;
    case npp::SCN_DWELLEND: DwellEnd(*sn); break;
    case npp::SCN_MARGINCLICK: MarginClick(*sn); break;
    default: break;
  }
}

void TVireoNppPlugin::ToolbarModification() {
  // Kept in a member because the icon record below holds a pointer to it.
  toolbarBitmap_ = QPixmap(QStringLiteral(":/vireo/IDB_VIREO_TEST"));
  TToolbarIcons icons{&toolbarBitmap_, nullptr};
  SendToNpp(npp::NPPM_ADDTOOLBARICON, static_cast<WPARAM>(CmdIdFromDlgId(miDebugger)),
            reinterpret_cast<LPARAM>(&icons));
  // Decided once here; the commands and notifications that need a new enough host test this flag.
  IsCompatible = IsNppCompatible();
  if (!IsCompatible) WarnIncompatible();
}

void TVireoNppPlugin::WarnIncompatible() {
  if (IsCompatible) return;
  Warn(QStringLiteral("This version of Vireo requires vireo-host 8.3 or newer.\r\n"
                      "Plugin commands have been disabled to prevent a crash."));
}

void TVireoNppPlugin::DefineMarkers() {
  // Each view's editor has its own margins and marker looks, and either may
  // show a document with breakpoints or the current line.
  for (HWND editor : {NppData.ScintillaMainHandle, NppData.ScintillaSecondHandle}) {
    const auto send = [editor](UINT msg, WPARAM wParam, LPARAM lParam) {
      return VireoSendMessage(editor, msg, wParam, lParam);
    };
    // The margin's present mask is read and added to, so that markers of the host or other plugins
    // stay visible in it.
    const LRESULT mask = send(npp::SCI_GETMARGINMASKN, kSymbolMargin, 0);
    send(npp::SCI_SETMARGINMASKN, kSymbolMargin,
         mask | (1 << kCurrentLineMarker) | (1 << kBreakpointMarker) | (1 << kDisabledBreakpointMarker) |
                    (1 << kUnresolvedBreakpointMarker) | (1 << kLogpointMarker));
    send(npp::SCI_MARKERDEFINE, kCurrentLineMarker, SC_MARK_SHORTARROW);
    send(npp::SCI_MARKERSETFORE, kCurrentLineMarker, 0);
    send(npp::SCI_MARKERSETBACK, kCurrentLineMarker, 65280);
    // This marker is left out of the margin mask above, since it colours the text's background and
    // has no picture for the margin.
    send(npp::SCI_MARKERDEFINE, kCurrentLineBackgroundMarker, SC_MARK_BACKGROUND);
    send(npp::SCI_MARKERSETBACK, kCurrentLineBackgroundMarker, CurrentLineBackground);
    send(npp::SCI_MARKERDEFINEPIXMAP, kBreakpointMarker, reinterpret_cast<LPARAM>(BreakpointMarkerXpm));
    send(npp::SCI_MARKERDEFINEPIXMAP, kDisabledBreakpointMarker, reinterpret_cast<LPARAM>(DisabledBreakpointMarkerXpm));
    send(npp::SCI_MARKERDEFINEPIXMAP, kUnresolvedBreakpointMarker, reinterpret_cast<LPARAM>(UnresolvedBreakpointMarkerXpm));
    send(npp::SCI_MARKERDEFINEPIXMAP, kLogpointMarker, reinterpret_cast<LPARAM>(LogpointMarkerXpm));
  }
  // No debugger window exists yet, so its commands start greyed.
  ChangeMenu(TVireoMenuState::dmsOff);
}

// Two groups follow the state. The step, run and stop entries need a connected engine; Eval,
// Toggle Breakpoint and the five panels need only an opened debugger.
void TVireoNppPlugin::ChangeMenu(TVireoMenuState state) {
  const int e = menuEvalIndex;
  const auto apply = [this](int index, bool enabled) { enabled ? EnableMenu(index) : DisableMenu(index); };
  for (int i = miStepInto; i <= miStop; ++i) apply(i, state == TVireoMenuState::dmsConnected);
  // With Eval at 8 these are 8, 9 and 11 to 15; e + 2 is left out because 10 is a separator.
  for (int i : {e, e + 1, e + 3, e + 4, e + 5, e + 6, e + 7}) apply(i, state != TVireoMenuState::dmsOff);
}

void TVireoNppPlugin::EnableMenu(int index) {
  // The entry is addressed by its command id, which the host assigns, and not by its position in
  // the menu.
  VireoEnableMenuItem(VireoGetMenu(NppData.NppHandle), static_cast<UINT>(CmdIdFromDlgId(index)),
                      MF_BYCOMMAND | MF_ENABLED);
}

void TVireoNppPlugin::DisableMenu(int index) {
  VireoEnableMenuItem(VireoGetMenu(NppData.NppHandle), static_cast<UINT>(CmdIdFromDlgId(index)),
                      MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
}

void TVireoNppPlugin::FuncAbout() {
  AboutForm = new TAboutForm(this);
  AboutForm->Hide();
  AboutForm->exec();
  // Closed by Ok the dialog is only hidden; by its close box it is already
  // on its way out.
  delete AboutForm.data();
}

void TVireoNppPlugin::ReadSettings(TMaps& maps) {
  const std::string problem = settings_.ReadSettings(maps);
  if (problem.empty()) return;
  Warn(QString::fromStdString(problem));
}

// Returns an empty text on success and the reason on failure, so callers need not catch
// EConfigError; config is unchanged when the write fails.
std::string TVireoNppPlugin::SaveConfig() {
  try {
    // Written from a copy: the write re-reads the file into config.
    settings_.WriteSettings(TVireoNppPluginConfig(config));
  } catch (const EConfigError& e) {
    return e.what();
  }
  return {};
}

void TVireoNppPlugin::Warn(const QString& text) {
  // The message box takes UTF-16, and this local string keeps the characters alive until the box
  // is closed.
  const std::u16string units = text.toStdU16String();
  VireoMessageBox(NppData.NppHandle, units.c_str(), u"Vireo plugin (64-bit)", MB_OK | MB_ICONWARNING);
}

// Reads the file first, so the dialog starts from what is on disk, edits made by hand included.
void TVireoNppPlugin::FuncConfig() {
  if (!IsCompatible) return;
  ReadSettings(config.maps);
  ConfigForm = new TConfigForm(this, settings_);
  ConfigForm->hide();
  const bool ok = ConfigForm->exec() == QDialog::Accepted;
  // The result was taken before this, as the dialog is gone afterwards. After Ok the new settings
  // are already in config, and ConfigChanged passes them to an open debugger window.
  delete ConfigForm.data();
  if (ok) ConfigChanged();
}
