/*
 * Opens a shared library, looks up the entry points a plugin must export and wraps the calls to
 * them. An object leaves Load only when the checks have passed, so the other methods call their
 * pointers without testing them.
 */
#include "hostapp/PluginModule.h"

#include <dlfcn.h>

#include <QFile>

namespace {
template <typename F>
bool Find(void* handle, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(handle, name));
  return entry != nullptr;
}
}  // namespace

std::unique_ptr<PluginModule> PluginModule::Load(const QString& path, QString& error) {
  // Local binding keeps one module's symbols from standing in for another's.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = QString::fromLocal8Bit(dlerror());
    return nullptr;
  }
  // From here the object owns the handle, so each early return below also closes the library.
  std::unique_ptr<PluginModule> module(new PluginModule(path, handle));
  bool (*isUnicode)() = nullptr;
  const struct {
    const char* Name;
    bool Found;
  } entries[] = {
      {"setInfo", Find(handle, "setInfo", module->setInfo_)},
      {"getName", Find(handle, "getName", module->getName_)},
      {"getFuncsArray", Find(handle, "getFuncsArray", module->getFuncsArray_)},
      {"beNotified", Find(handle, "beNotified", module->beNotified_)},
      {"messageProc", Find(handle, "messageProc", module->messageProc_)},
      {"isUnicode", Find(handle, "isUnicode", isUnicode)},
  };
  // The missing names are collected first, so that one message lists them all.
  QStringList missing;
  for (const auto& e : entries)
    if (!e.Found) missing << QString::fromLatin1(e.Name);
  if (!missing.isEmpty()) {
    error = QStringLiteral("no entry point %1").arg(missing.join(QStringLiteral(", ")));
    return nullptr;
  }
  // Called only now, when the check above has shown that the pointer is not null.
  if (!isUnicode()) {
    error = QStringLiteral("the module does not take UTF-16 text (isUnicode is false)");
    return nullptr;
  }
  return module;
}

PluginModule::~PluginModule() { dlclose(handle_); }

QString PluginModule::GetName() const {
  const char16_t* name = getName_();
  return name ? QString::fromUtf16(name) : QString();
}

_TFuncItem* PluginModule::GetFuncsArray(int32_t& count) const {
  // Zeroed first in case the module leaves it alone. A null table or a negative count also gives
  // 0, so loops over the items do nothing.
  count = 0;
  _TFuncItem* items = getFuncsArray_(&count);
  if (items == nullptr || count < 0) count = 0;
  return items;
}
