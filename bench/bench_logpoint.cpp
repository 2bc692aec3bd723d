// The cost of a logpoint per hit against real Xdebug, on a loop whose line
// runs 1,000 times, beside the same loop without one. Over a bare socket,
// the engine's and the wire's share: a condition that hands the message to
// xdebug_notify() and is false, so the engine never stops (one notify
// packet per hit), and a plain breakpoint that the user continues (run at
// each stop, nothing else). Through vireo-dbgp's session (its own code, its
// records written to a stream that counts them): the logpoint the way it
// goes to Xdebug, and the way it goes to an engine without xdebug_notify()
// (php.ini disables it here): a plain breakpoint whose stops are not shown,
// eval of the message, run. Each run has its own engine, from run to the
// end of the script.
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include "BenchEngine.h"
#include "cli/CliSession.h"
#include "protocol/Base64.h"

namespace {

using bench::BareClient;
using bench::Clock;
using bench::PhpEngine;

constexpr int kHits = 1000;
constexpr int kLine = 8;
constexpr int kRounds = 5;
const std::string kScript = VIREO_BENCH_DIR "/logpoint_loop.php";

enum class TWay { None, Notify, Continue, CliNone, CliNotify, CliStopEvalRun };

bool Has(const std::string& packet, const char* text) { return packet.find(text) != std::string::npos; }

// Seconds from run to the engine's stopping answer, and the hits seen.
bool RunBare(TWay way, double& seconds, int& hits, std::string& error) {
  BareClient client;
  PhpEngine php;
  if (!client.Listen(error) || !php.Start(client.Port(), error, "logpoint_loop.php", {std::to_string(kHits)}) ||
      !client.Accept(error))
    return false;
  const std::string uri = "file://" + kScript;
  const std::string line = " -n " + std::to_string(kLine);
  const auto ask = [&](const std::string& command) { return client.Send(command, error) && client.ReadPacket(error); };
  if (way == TWay::Notify) {
    if (!ask("feature_set -n notify_ok -v 1")) return false;
    const std::string condition = "xdebug_notify('i is ' . $i) && false";
    if (!ask("breakpoint_set -t conditional -f " + uri + line + " -- " + Base64Encode(condition))) return false;
  } else if (way == TWay::Continue) {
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
    if (!client.Send("run", error)) return false;
  }
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  client.Send("run", error);
  return true;
}

// vireo-dbgp's output, read as it is written: the logpoints' lines counted,
// the engine's readiness and the script's end noted.
class TRecordCounter : public std::streambuf {
 public:
  int logs = 0;
  bool ready = false;
  bool ended = false;
  std::string ready_record;

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c != '\n') {
      line_ += static_cast<char>(c);
      return c;
    }
    if (line_.rfind("log: ", 0) == 0) ++logs;
    if (line_.rfind("break: stopped=1", 0) == 0) ended = true;
    if (line_.rfind(ready_record, 0) == 0) ready = true;
    line_.clear();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) overflow(static_cast<unsigned char>(s[i]));
    return n;
  }

 private:
  std::string line_;
};

// Turns the event loop until done holds; false after 20 s.
bool Until(const std::function<bool()>& done) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  QTimer wake;
  wake.start(50);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

bool RunCli(TWay way, double& seconds, int& hits, std::string& error) {
  TCliOptions options;
  options.bind = QHostAddress(QHostAddress::LocalHost);
  options.endpoints = {{{}, 0}};
  options.trace = true;
  TRecordCounter counter;
  // Ready once the breakpoint list is printed, or without a logpoint once
  // the engine is announced.
  counter.ready_record = way == TWay::CliNone ? "init: " : "breakpoints: 1";
  std::ostream out(&counter);
  std::ostringstream err;
  TCliSession session(options, out, err);
  if (!session.Start(&error)) return false;
  if (way != TWay::CliNone) session.Feed(".log " + kScript + " " + std::to_string(kLine) + " i is {$i}\n");
  const std::vector<std::string> settings =
      way == TWay::CliStopEvalRun ? std::vector<std::string>{"-ddisable_functions=xdebug_notify"} : std::vector<std::string>{};
  PhpEngine php;
  if (!php.Start(session.Port(), error, "logpoint_loop.php", {std::to_string(kHits)}, settings)) return false;
  if (!Until([&] { return counter.ready; })) {
    error = php.Failure() + " " + err.str();
    return false;
  }
  const Clock::time_point start = Clock::now();
  session.Feed(".run\n");
  if (!Until([&] { return counter.ended; })) {
    error = "the script did not end; " + err.str();
    return false;
  }
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  hits = counter.logs;
  session.Feed(".run\n");
  Until([&] { return php.Exited(); });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const struct {
    TWay way;
    const char* name;
  } ways[] = {{TWay::None, "bare: no logpoint"},
              {TWay::Notify, "bare: condition with xdebug_notify()"},
              {TWay::Continue, "bare: plain breakpoint, continued"},
              {TWay::CliNone, "vireo-dbgp: no logpoint"},
              {TWay::CliNotify, "vireo-dbgp: logpoint, xdebug_notify()"},
              {TWay::CliStopEvalRun, "vireo-dbgp: logpoint, stop, eval, run"}};
  double none = 0;
  std::printf("%d runs of the line; best of %d rounds\n", kHits, kRounds);
  for (const auto& w : ways) {
    const bool cli = w.way == TWay::CliNone || w.way == TWay::CliNotify || w.way == TWay::CliStopEvalRun;
    double best = 1e9;
    int hits = 0;
    for (int round = 0; round < kRounds; ++round) {
      double seconds = 0;
      std::string error;
      if (!(cli ? RunCli(w.way, seconds, hits, error) : RunBare(w.way, seconds, hits, error))) {
        std::fprintf(stderr, "%s: %s\n", w.name, error.c_str());
        return 1;
      }
      best = std::min(best, seconds);
    }
    // Each group counts from its own loop without a logpoint.
    if (w.way == TWay::None || w.way == TWay::CliNone) none = best;
    const bool baseline = w.way == TWay::None || w.way == TWay::CliNone;
    std::printf("%-42s %8.1f ms in all, %6.1f us per hit beyond the loop (%d hits)\n", w.name, best * 1e3,
                baseline ? 0.0 : (best - none) / kHits * 1e6, hits);
  }
  return 0;
}
