// The six entry points the host looks up by name in a plugin module. Each
// plugin module compiles this file once and defines NppPluginObject(); the
// module is linked with exports.map, so these are all it exports.
#include "host/nppplugin.h"

#define VIREO_EXPORT extern "C" __attribute__((visibility("default")))

VIREO_EXPORT void setInfo(TNppData* data) {
  if (data != nullptr) NppPluginObject().SetInfo(*data);
}

VIREO_EXPORT const char16_t* getName() { return NppPluginObject().GetName(); }

VIREO_EXPORT _TFuncItem* getFuncsArray(int32_t* count) {
  int32_t n = 0;
  _TFuncItem* items = NppPluginObject().GetFuncsArray(n);
  if (count != nullptr) *count = n;
  return items;
}

VIREO_EXPORT void beNotified(TSciNotification* notification) { NppPluginObject().BeNotified(notification); }

VIREO_EXPORT LRESULT messageProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  NppPluginObject().MessageProc(message);
  return message.Result;
}

VIREO_EXPORT bool isUnicode() { return true; }
