// The cost of a logpoint per hit against real Xdebug, on a loop whose line
// runs 1,000 times, beside the same loop without one: a condition that
// hands the message to xdebug_notify() and is false, so the engine never
// stops (one notify packet per hit); stop, eval the message, run; and a
// plain breakpoint that the user continues (run at each stop, nothing
// else). Each way runs its own engine from run to the end of the script,
// over a bare socket, so the figures are the engine's and the wire's.
#include <cstdio>
#include <string>

#include "BenchEngine.h"
#include "protocol/Base64.h"

namespace {

using bench::BareClient;
using bench::Clock;
using bench::PhpEngine;

constexpr int kHits = 1000;
constexpr int kLine = 8;
constexpr int kRounds = 5;

enum class TWay { None, Notify, StopEvalRun, Continue };

bool Has(const std::string& packet, const char* text) { return packet.find(text) != std::string::npos; }

// Seconds from run to the engine's stopping answer, and the hits seen.
bool RunOnce(TWay way, double& seconds, int& hits, std::string& error) {
  BareClient client;
  PhpEngine php;
  if (!client.Listen(error) || !php.Start(client.Port(), error, "logpoint_loop.php", {std::to_string(kHits)}) ||
      !client.Accept(error))
    return false;
  const std::string uri = "file://" VIREO_BENCH_DIR "/logpoint_loop.php";
  const std::string line = " -n " + std::to_string(kLine);
  const auto ask = [&](const std::string& command) { return client.Send(command, error) && client.ReadPacket(error); };
  if (way == TWay::Notify) {
    if (!ask("feature_set -n notify_ok -v 1")) return false;
    const std::string condition = "xdebug_notify('i is ' . $i) && false";
    if (!ask("breakpoint_set -t conditional -f " + uri + line + " -- " + Base64Encode(condition))) return false;
  } else if (way != TWay::None) {
    if (!ask("breakpoint_set -t line -f " + uri + line)) return false;
  }
  hits = 0;
  const Clock::time_point start = Clock::now();
  if (!client.Send("run", error)) return false;
  for (;;) {
    if (!client.ReadPacket(error)) return false;
    const std::string& p = client.packet();
    if (Has(p, "<notify")) {
      ++hits;
      continue;
    }
    if (Has(p, "status=\"stopping\"") || Has(p, "status=\"stopped\"")) break;
    if (!Has(p, "status=\"break\"")) continue;
    ++hits;
    if (way == TWay::StopEvalRun && !ask("eval -- " + Base64Encode("'i is ' . $i"))) return false;
    if (!client.Send("run", error)) return false;
  }
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  client.Send("run", error);
  return true;
}

}  // namespace

int main() {
  const struct {
    TWay way;
    const char* name;
  } ways[] = {{TWay::None, "no logpoint"},
              {TWay::Notify, "logpoint: condition with xdebug_notify()"},
              {TWay::StopEvalRun, "logpoint: stop, eval, run"},
              {TWay::Continue, "plain breakpoint, continued"}};
  double none = 0;
  std::printf("%d runs of the line; best of %d rounds\n", kHits, kRounds);
  for (const auto& w : ways) {
    double best = 1e9;
    int hits = 0;
    for (int round = 0; round < kRounds; ++round) {
      double seconds = 0;
      std::string error;
      if (!RunOnce(w.way, seconds, hits, error)) {
        std::fprintf(stderr, "%s: %s\n", w.name, error.c_str());
        return 1;
      }
      best = std::min(best, seconds);
    }
    if (w.way == TWay::None) none = best;
    std::printf("%-42s %8.1f ms in all, %6.1f us per hit beyond the loop (%d hits)\n", w.name, best * 1e3,
                w.way == TWay::None ? 0.0 : (best - none) / kHits * 1e6, hits);
  }
  return 0;
}
