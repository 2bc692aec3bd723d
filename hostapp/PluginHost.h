// The plugin modules of the host, with the command ids the host gave their
// function tables, and the notifications the host sends them all.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "host/NppRecords.h"
#include "hostapp/PluginModule.h"

struct TPlugin {
  std::unique_ptr<PluginModule> Module;
  QString Name;
  // The module's table (it stays the module's); CmdIDs already filled.
  _TFuncItem* Items = nullptr;
  int32_t Count = 0;
};

class PluginHost {
 public:
  // The host's handles that every module is given.
  explicit PluginHost(const TNppData& data) : data_(data) {}
  ~PluginHost() { UnloadAll(); }

  // Loads a module, hands it the handles, reads its name and table and gives
  // each item the next command id. Null with the reason when it cannot be used.
  const TPlugin* Load(const QString& path, QString& error);
  const std::vector<TPlugin>& Plugins() const { return plugins_; }

  // A host notification (hwndFrom the main window) to every module.
  void Notify(uint32_t code);
  // An editor notification to every module, each with its own copy.
  void Notify(const TSciNotification& notification);
  // Unloads the modules, the last loaded first.
  void UnloadAll();

  // The first command id given; the host's plugin commands start here.
  static constexpr int32_t FirstCmdId = 22000;

 private:
  TNppData data_;
  int32_t nextCmdId_ = FirstCmdId;
  std::vector<TPlugin> plugins_;
};
