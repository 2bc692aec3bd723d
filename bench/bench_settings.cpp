// Reading and saving vireo.ini with many mapping rows: the time per row
// should not grow with the number of rows.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/VireoConfig.h"

namespace {

// A settings folder holding a file of n mapping rows, removed afterwards.
class TSettingsFolder {
 public:
  explicit TSettingsFolder(int64_t rows) {
    // mkdtemp overwrites the six X's in place, so it needs this writable string; if it fails, the
    // throw leaves no object and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "vireo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    std::ofstream out(ConfigFileName(dir), std::ios::binary);
    out << "[Mapping]\n";
    for (int64_t i = 0; i < rows; ++i)
      out << "Map" << i << "=10.0.0." << i % 250 << ";KEY;file:///srv/site" << i << "/;\"/home/me/my site " << i
          << "/\"\n";
    out << "[Misc]\nuse_source=1\n";
  }
  ~TSettingsFolder() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

void BM_ReadSettings(benchmark::State& state) {
  TSettingsFolder folder(state.range(0));
  for (auto _ : state) {
    // Made anew in each timed pass, so no pass starts with the rows of the one before.
    TVireoNppPluginConfig config;
    ReadSettings(folder.dir, config.maps, config);
    benchmark::DoNotOptimize(config.maps.data());
  }
  // Rows times iterations over elapsed time, inverted to seconds per row: 10,000 rows in 20 ms
  // give 2 microseconds.
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadSettings)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_WriteSettings(benchmark::State& state) {
  TSettingsFolder folder(state.range(0));
  TVireoNppPluginConfig conf;
  // Loaded once before the loop, so parsing stays out of the measured time.
  ReadSettings(folder.dir, conf.maps, conf);
  for (auto _ : state) {
    TVireoNppPluginConfig config;
    WriteSettings(folder.dir, conf, config);
  }
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteSettings)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
