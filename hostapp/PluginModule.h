// One plugin module loaded into the host, reached through its six entry
// points.
#pragma once

#include <QString>
#include <memory>

#include "host/NppRecords.h"

class PluginModule {
 public:
  // Loads the module and finds its entry points; null with the reason in
  // error when the module cannot be loaded, lacks an entry point or does not
  // take UTF-16 text.
  static std::unique_ptr<PluginModule> Load(const QString& path, QString& error);
  // Unloads the module; nothing may call into it afterwards.
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  const QString& Path() const { return path_; }

  void SetInfo(TNppData& data) const { setInfo_(&data); }
  QString GetName() const;
  // The module's own table; the host writes each item's CmdID into it.
  _TFuncItem* GetFuncsArray(int32_t& count) const;
  void BeNotified(TSciNotification& notification) const { beNotified_(&notification); }
  LRESULT MessageProc(UINT msg, WPARAM wParam, LPARAM lParam) const { return messageProc_(msg, wParam, lParam); }

 private:
  PluginModule(QString path, void* handle) : path_(std::move(path)), handle_(handle) {}

  QString path_;
  void* handle_;
  void (*setInfo_)(TNppData*) = nullptr;
  const char16_t* (*getName_)() = nullptr;
  _TFuncItem* (*getFuncsArray_)(int32_t*) = nullptr;
  void (*beNotified_)(TSciNotification*) = nullptr;
  LRESULT (*messageProc_)(UINT, WPARAM, LPARAM) = nullptr;
};
