#include "controller/SessionMechanics.h"

#include <algorithm>

#include "protocol/DbgpConnection.h"

void ApplyMappingSettings(TDbgpConnection& sock, const TMaps& maps, bool use_source, bool local_setup) {
  sock.maps = maps;
  sock.use_source = use_source;
  sock.local_setup = local_setup;
}

void ApplyInputLimits(TDbgpConnection& sock, const TVireoNppPluginConfig& config) {
  // 4 GiB at most, so that a hand-edited number cannot wrap the size.
  const auto bytes = [](int mb) { return static_cast<size_t>(std::min(mb, 4096)) << 20; };
  if (config.max_packet_mb > 0) sock.max_packet_size = bytes(config.max_packet_mb);
  if (config.source_copies_mb > 0) sock.source_copy_limit = bytes(config.source_copies_mb);
  if (config.source_copies_max > 0) sock.source_copy_count_limit = static_cast<size_t>(config.source_copies_max);
}

std::vector<std::string> TakeDebugData(TDbgpConnection& sock) {
  std::vector<std::string> lines = std::move(sock.debugdata);
  sock.debugdata.clear();
  return lines;
}

void ReadThenShowLog(TDbgpConnection& sock, const std::function<void(const std::vector<std::string>&)>& show) {
  struct TShowAfterRead {
    TDbgpConnection& sock;
    const std::function<void(const std::vector<std::string>&)>& show;
    ~TShowAfterRead() {
      std::vector<std::string> lines = TakeDebugData(sock);
      lines.push_back("----");
      show(lines);
    }
  } show_after_read{sock, show};
  sock.ReadDBGP();
}

void StartEngine(TDbgpConnection& sock, const TVireoNppPluginConfig& config, bool copy_output) {
  sock.EnableExtendedProperties();
  sock.TurnOnFeature("notify_ok");
  sock.TurnOnFeature("resolved_breakpoints");
  SendFeatureLimits(sock, config);
  // The engine then stops once more after a step out, at the function's
  // end, and names the value it returns first in the local context; an
  // engine without it refuses in silence and steps out as before.
  if (config.return_value) sock.TurnOnFeature("breakpoint_include_return_value");
  if (copy_output) sock.CopyOutputStreams();
}

void SendFeatureLimits(TDbgpConnection& sock, const TVireoNppPluginConfig& config) {
  sock.SetFeature("max_depth", std::to_string(config.max_depth));
  sock.SetFeature("max_children", std::to_string(EnginePageSize(config.max_children)));
  sock.SetFeature("max_data", std::to_string(config.max_data));
}

int EnginePageSize(int max_children) {
  if (max_children <= kMaxEnginePage) return max_children;
  const int pages = (max_children + kMaxEnginePage - 1) / kMaxEnginePage;
  return (max_children + pages - 1) / pages;
}
