/*
 * Loads modules in a fixed sequence (handles, name, table, ids) and passes each notification to
 * them in load order.
 */
#include "hostapp/PluginHost.h"

#include <QFileInfo>

const TPlugin* PluginHost::Load(const QString& path, QString& error) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  // Loading a module twice gives the same module: its table would get a
  // second set of ids under the first menu's feet.
  for (const TPlugin& p : plugins_)
    if (!canonical.isEmpty() && QFileInfo(p.Module->Path()).canonicalFilePath() == canonical) {
      error = QStringLiteral("already loaded");
      return nullptr;
    }
  std::unique_ptr<PluginModule> module = PluginModule::Load(path, error);
  if (!module) return nullptr;
  TNppData data = data_;
  module->SetInfo(data);
  TPlugin plugin{std::move(module), {}, nullptr, 0};
  plugin.Name = plugin.Module->GetName();
  plugin.Items = plugin.Module->GetFuncsArray(plugin.Count);
  // Ids run on across modules: a first table of three items gets 22000 to 22002, and the next
  // starts at 22003.
  for (int32_t i = 0; i < plugin.Count; ++i) plugin.Items[i].CmdID = nextCmdId_++;
  plugins_.push_back(std::move(plugin));
  // The pointer is valid only until the next Load or UnloadAll, because the vector may move or
  // drop its elements.
  return &plugins_.back();
}

void PluginHost::Notify(uint32_t code) {
  TSciNotification notification{};
  notification.nmhdr.hwndFrom = data_.NppHandle;
  notification.nmhdr.code = code;
  Notify(notification);
}

void PluginHost::Notify(const TSciNotification& notification) {
  for (const TPlugin& p : plugins_) {
    // BeNotified gets a copy, so what one module writes into the record does not reach the next.
    TSciNotification copy = notification;
    p.Module->BeNotified(copy);
  }
}

void PluginHost::UnloadAll() {
  while (!plugins_.empty()) plugins_.pop_back();
}
