// The session file with many breakpoints: reading and writing it, and
// opening the debugger window that restores them, until its listener is on.
// The time per entry should not grow with the number of entries.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "config/SessionFile.h"
#include "config/VireoConfig.h"
#include "debugger/DebuggerWindow.h"

#include "BenchDebugger.h"

namespace {

// n breakpoints: every third in the script the window shows (one per line),
// the others in files of their own folder, with conditions and hit values.
TSavedSession ManyBreakpoints(int64_t n, const std::string& script) {
  TSavedSession session;
  for (int64_t i = 0; i < n; ++i) {
    TBreakpoint bp;
    bp.breakpointtype = i % 3 == 0 ? TBreakpointType::btLine : TBreakpointType::btConditional;
    bp.filename = i % 3 == 0 ? script : "/srv/app/src/module" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".php";
    bp.lineno = static_cast<int>(i / 3 + 1);
    bp.enabled = i % 4 != 0;
    bp.hit_condition = ">=";
    if (bp.breakpointtype == TBreakpointType::btConditional) bp.expression = "$item->count() > " + std::to_string(i);
    session.breakpoints.push_back(std::move(bp));
  }
  session.watches = {"$cart->items", "$total"};
  return session;
}

void PerEntry(benchmark::State& state) {
  state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_ReadSessionFile(benchmark::State& state) {
  QTemporaryDir dir;
  const std::filesystem::path file = SessionFileName(dir.path().toStdString());
  WriteSessionFile(file, ManyBreakpoints(state.range(0), "/srv/app/index.php"));
  for (auto _ : state) benchmark::DoNotOptimize(ReadSessionFile(file).breakpoints.size());
  PerEntry(state);
}
BENCHMARK(BM_ReadSessionFile)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteSessionFile(benchmark::State& state) {
  QTemporaryDir dir;
  const std::filesystem::path file = SessionFileName(dir.path().toStdString());
  const TSavedSession session = ManyBreakpoints(state.range(0), "/srv/app/index.php");
  for (auto _ : state) WriteSessionFile(file, session);
  PerEntry(state);
}
BENCHMARK(BM_WriteSessionFile)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// From making the window to its listener on, with the saved breakpoints in
// its list and the shown script's markers drawn.
void BM_OpenWindowWithSavedBreakpoints(benchmark::State& state) {
  QTemporaryDir dir;
  const QString script = dir.filePath("big.php");
  {
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write("<?php\n");
    for (int64_t i = 0; i < state.range(0); ++i) f.write("$a[] = 1;\n");
  }
  const QString config = dir.filePath("config");
  const std::filesystem::path file = SessionFileName(config.toStdString());
  const TSavedSession session = ManyBreakpoints(state.range(0), script.toStdString());
  BenchDebugger debugger(script, config);
  for (auto _ : state) {
    state.PauseTiming();
    WriteSessionFile(file, session);
    state.ResumeTiming();
    if (!debugger.Open().IsListening()) state.SkipWithError("the listener did not open");
    QApplication::processEvents();
    state.PauseTiming();
    debugger.Close();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  PerEntry(state);
}
BENCHMARK(BM_OpenWindowWithSavedBreakpoints)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithWindows(argc, argv); }
