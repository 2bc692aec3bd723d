// A plugin module for the entry-point tests: a small table with separators
// and a shortcut, a command that opens a file, and a toolbar handler that
// adds its button for the first command.
#include "host/nppplugin.h"

namespace {

class TTestModulePlugin : public TNppPlugin {
 public:
  TTestModulePlugin() {
    PluginName = QStringLiteral("Vireo test module");
    AddFuncItem(QStringLiteral("&Open"), &OpenCommand, MakeShortcutKey(true, false, true, 118));
    AddFuncItem(QStringLiteral("-"), nullptr);
    AddFuncItem(QStringLiteral("-Also a separator"), &OpenCommand);
    AddFuncItem(QStringLiteral("Step-Over"), &OpenCommand);
  }

  void DoNppnToolbarModification() override {
    SendToNpp(npp::NPPM_ADDTOOLBARICON, static_cast<WPARAM>(CmdIdFromDlgId(0)), 0);
  }

 private:
  static void OpenCommand() { NppPluginObject().DoOpen(QStringLiteral("/tmp/from-module.php")); }
};

}  // namespace

TNppPlugin& NppPluginObject() {
  static TTestModulePlugin plugin;
  return plugin;
}
