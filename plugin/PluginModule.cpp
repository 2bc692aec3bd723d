// The module's one plugin object, created when the module is loaded and
// destroyed when it is unloaded; the host's entry points reach it here.
#include "plugin/vireonppplugin.h"

namespace {
TVireoNppPlugin Plugin;
}  // namespace

TNppPlugin& NppPluginObject() { return Plugin; }
