// What the main debugger window needs of the plugin object that owns it.
// The plugin object implements this; tests supply their own.
#pragma once

#include <string>

class TNppPlugin;
class TToldCauses;
struct TVireoNppPluginConfig;

// States of the plugin's menu entries, from all greyed to all enabled.
enum class TVireoMenuState { dmsOff, dmsDisconnected, dmsConnected };

class IDebuggerPlugin {
 public:
  virtual ~IDebuggerPlugin() = default;
  // The plugin's settings record (`config`), re-read by the plugin before the
  // window is created or shown.
  virtual TVireoNppPluginConfig& Config() = 0;
  // Writes Config() to the settings file (vireo.ini). Empty text when it was
  // written; otherwise what failed, for the user (Config() then stays as it
  // was, unsaved).
  virtual std::string SaveConfig() = 0;
  // Greys or enables the plugin's menu entries to match the debugger's state.
  virtual void ChangeMenu(TVireoMenuState state) = 0;
  // The plugin's "&Eval" command, which the window's eval button runs.
  virtual void FuncEval() = 0;
  // The host helpers (current file and line, open files, opening a file,
  // messages to the host and the editor).
  virtual TNppPlugin& Host() = 0;
  // The plugin started the engine with this init appid (its process id) and
  // reads the script's output itself: that engine is not asked for a copy,
  // and its announcing itself does not clear what was read.
  virtual bool ReadsOutputOf(const std::string& /*appid*/) const { return false; }
  // Why breakpoints did not stop an engine, as told so far: kept for the
  // editor's session, so a debugger window opened again does not repeat it.
  virtual TToldCauses& ToldCauses() = 0;
};
