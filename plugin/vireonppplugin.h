// The plugin object: the one object of the module behind the host's entry
// points. It names the plugin, offers its menu with the shortcuts, keeps the
// settings, creates the debugger window on demand, greys and enables its
// menu entries with the debugger's state and refuses every command on a
// host that is too old.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QList>
#include <QPointer>

#include "host/nppplugin.h"
#include "plugin/PluginSettings.h"
#include "controller/DebuggerPlugin.h"
#include "controller/UnhitBreakpoints.h"

class TAboutForm;
class TConfigForm;
class TDebuggerWindow;
class TScriptRun;

class TVireoNppPlugin : public TNppPlugin, public IDebuggerPlugin {
 public:
  // Indices of the menu table.
  enum TMenuIndex {
    miDebugger = 0,
    miStepInto = 2,
    miStepOver,
    miStepOut,
    miRunTo,
    miRun,
    miStop,
    miEval,
    miBreakpoint,
    miLocalContext = 11,
    miGlobalContext,
    miStack,
    miBreakpoints,
    miWatches,
    miConfig = 17,
    miAbout = 19,
    miDebugCurrentFile = 21,
    MenuEntryCount
  };

  TVireoNppPlugin();
  ~TVireoNppPlugin() override;

  // The object the menu's plain functions reach: the one most recently
  // created and still alive.
  static TVireoNppPlugin* Instance();

  void BeNotified(TSciNotification* sn) override;
  void DefineMarkers();
  void WarnIncompatible();

  // Re-reads the settings file; a file that cannot be used is named to the
  // user with the reason, and the defaults stand in for it.
  void ReadSettings(TMaps& maps);
  void WriteSettings(const TVireoNppPluginConfig& conf) { settings_.WriteSettings(conf); }

  void ChangeMenu(TVireoMenuState state) override;
  void EnableMenu(int index);
  void DisableMenu(int index);

  void FuncDebugger();
  void FuncStepInto();
  void FuncStepOver();
  void FuncStepOut();
  void FuncRunTo();
  void FuncRun();
  void FuncStop();
  void FuncEval() override;
  void FuncBreakpoint();
  void FuncLocalContext();
  void FuncGlobalContext();
  void FuncStack();
  void FuncBreakpoints();
  void FuncWatches();
  void FuncConfig();
  void FuncAbout();
  // Starts the current document's script with PHP under Xdebug against
  // the debugger's listener (opened first when it is closed); its output
  // goes to the Output window.
  void FuncDebugCurrentFile();
  bool ReadsOutputOf(const std::string& appid) const override;

  TVireoNppPluginConfig& Config() override { return settings_.config; }
  std::string SaveConfig() override;
  TNppPlugin& Host() override { return *this; }
  TToldCauses& ToldCauses() override { return told_causes_; }
  TPluginSettings& Settings() { return settings_; }

  QPointer<TDebuggerWindow> DebuggerWindow;
  QPointer<TConfigForm> ConfigForm;
  QPointer<TAboutForm> AboutForm;
  const int menuEvalIndex = miEval;
  QIcon debuggerIcon;
  bool IsCompatible = false;
  TVireoNppPluginConfig& config;

 private:
  void ToolbarModification();
  void MarginClick(const TSciNotification& sn);
  void DwellStart(const TSciNotification& sn);
  // The pointer moved on: a value still awaited for it is no longer wanted.
  void DwellEnd(const TSciNotification& sn);
  void CallTip(HWND view, intptr_t position, const std::string& text);
  void HideDebugger();
  // After Ok in the configuration dialog: the debugger window passes the
  // new settings on.
  void ConfigChanged();
  // The debugger window when commands may act on it, else null.
  TDebuggerWindow* Debugger() const;

  void Warn(const QString& text);

  TPluginSettings settings_;
  QPixmap toolbarBitmap_;
  // Scripts started by "Debug Current File" that still run; each belongs
  // to the debugger window, which ends them when it goes.
  QList<QPointer<TScriptRun>> runs_;
  TToldCauses told_causes_;
};
