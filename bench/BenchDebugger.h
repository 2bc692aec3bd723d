// The debugger window as the benchmarks drive it: docked in a vireo-host
// main window (its real editor, shown), with a plugin whose settings the
// benchmark sets before it opens the window.
#pragma once

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include "config/VireoConfig.h"
#include "controller/DebuggerPlugin.h"
#include "controller/UnhitBreakpoints.h"
#include "debugger/DebuggerWindow.h"
#include "host/NppMessages.h"
#include "host/nppplugin.h"
#include "hostapp/EditorView.h"
#include "hostapp/EditorViews.h"
#include "hostapp/HostOptions.h"
#include "hostapp/MainWindow.h"

class BenchPlugin : public TNppPlugin, public IDebuggerPlugin {
 public:
  TVireoNppPluginConfig config;
  TVireoNppPluginConfig& Config() override { return config; }
  std::string SaveConfig() override { return "the benchmark keeps its settings in memory only"; }
  void ChangeMenu(TVireoMenuState) override {}
  void FuncEval() override {}
  TNppPlugin& Host() override { return *this; }
  TToldCauses told;
  TToldCauses& ToldCauses() override { return told; }
};

class BenchDebugger {
 public:
  // vireo-host with file open, its settings in config_dir.
  BenchDebugger(const QString& file, const QString& config_dir) : host(Options(file, config_dir)) {
    host.Start();
    host.resize(1100, 700);
    host.show();
    plugin.SetInfo({host.Handle(), host.Views().Primary().Handle(), host.Views().Second().Handle()});
  }
  ~BenchDebugger() {
    delete form;
    host.Shutdown();
  }
  BenchDebugger(const BenchDebugger&) = delete;
  BenchDebugger& operator=(const BenchDebugger&) = delete;

  // Docks the debugger window with plugin.config as set now, listening on
  // a free port of 127.0.0.1.
  TDebuggerWindow& Open() {
    form = new TDebuggerWindow(&plugin, plugin);
    form->RegisterDockingForm(npp::DWS_DF_CONT_BOTTOM);
    form->SetListenPort(0);
    form->ToggleListener();
    return *form;
  }
  // Closes the window Open made, as the user would, leaving the host.
  void Close() {
    delete form;
    form = nullptr;
  }

  MainWindow host;
  BenchPlugin plugin;
  TDebuggerWindow* form = nullptr;

 private:
  static THostOptions Options(const QString& file, const QString& config_dir) {
    THostOptions options;
    options.Files = {file};
    options.ConfigDir = config_dir;
    return options;
  }
};

// The main of a benchmark program with windows: offscreen unless the
// environment names a platform (xvfb-run for real X input).
inline int RunBenchmarksWithWindows(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
