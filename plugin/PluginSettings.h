// The plugin's settings record and the two operations on its file: where
// the file lives is asked each time, because the host may say so only once
// it has handed over its windows.
#pragma once

#include <filesystem>
#include <functional>

#include "config/VireoConfig.h"

class TPluginSettings {
 public:
  using TDirectory = std::function<std::filesystem::path()>;
  explicit TPluginSettings(TDirectory directory) : directory_(std::move(directory)) {}

  // Replaces maps with the file's rows and every other setting of `config`
  // with the file's. A file that cannot be used gives the defaults and a
  // text for the user that says why; empty text otherwise.
  std::string ReadSettings(TMaps& maps) { return ::ReadSettings(directory_(), maps, config); }
  // Writes conf, then re-reads the file into `config`; throws EConfigError,
  // naming the file, when it cannot be written (config is then unchanged).
  void WriteSettings(const TVireoNppPluginConfig& conf) { ::WriteSettings(directory_(), conf, config); }

  TVireoNppPluginConfig config;

 private:
  TDirectory directory_;
};
