// What our client adds to one step of a real debugging session: the round
// trip of step_over through the Qt listener, its transport and
// TDbgpConnection (send, the engine answers, the answer is framed, parsed and
// dispatched to OnDbgpBreak), beside a bare POSIX socket client doing the
// same exchange with a second engine in the same run. The two take turns,
// one step each, so both see the same machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include "BenchEngine.h"
#include "BenchFakes.h"
#include "protocol/DbgpConnection.h"
#include "transport/DbgpListener.h"

namespace {

using bench::BareClient;
using bench::Clock;
using bench::kEngineTimeout;
using bench::PhpEngine;
constexpr int kWarmUpSteps = 50;

// Our client as the debugger window drives it: the listener reports reads,
// the handler calls ReadDBGP and takes the log, OnDbgpBreak ends the step.
class QtClient {
 public:
  QtClient() : listener_(messages_) {
    listener_.OnConnectionMade([this](TDbgpConnection& s) {
      sock_ = &s;
      s.OnDbgpInit([this](TDbgpConnection&, const TInit&) { init_ = true; });
      s.OnDbgpBreak([this](TDbgpConnection&, bool stopped) {
        broke_ = true;
        stopped_ = stopped;
      });
    });
    listener_.OnDataArrived([](TDbgpConnection& s) {
      s.ReadDBGP();
      s.debugdata.clear();
    });
    listener_.OnDisconnected([this](TDbgpConnection&) {
      sock_ = nullptr;
      gone_ = true;
    });
    listener_.OnApplicationError([this](const std::string& text) { failure_ = text; });
    // Wakes the event loop now and then, so that a silent engine ends in a
    // timeout rather than a hang.
    wake_.setInterval(200);
    wake_.start();
  }

  bool Listen(std::string& error) { return listener_.Listen(QHostAddress::LocalHost, 0, &error); }
  unsigned Port() const { return listener_.Port(); }

  // Fails at once when the engine has exited.
  bool WaitForInit(PhpEngine& engine, std::string& error) {
    if (Wait([&] { return init_ || engine.Exited(); }, error) && init_) return true;
    if (error.empty()) error = engine.Failure();
    return false;
  }

  bool Step(TRun run, std::string& error) {
    broke_ = false;
    sock_->Resume(run);
    if (!Wait([this] { return broke_; }, error)) return false;
    if (stopped_) {
      error = "the script ended; step_loop.php needs more steps";
      return false;
    }
    return true;
  }

 private:
  template <class Done>
  bool Wait(Done done, std::string& error) {
    const auto deadline = Clock::now() + kEngineTimeout;
    while (!done()) {
      if (gone_ || !failure_.empty() || Clock::now() > deadline) {
        error = !failure_.empty() ? failure_ : gone_ ? "the engine closed the connection" : "timeout";
        return false;
      }
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
  }

  CountingMessages messages_;
  TDbgpListener listener_;
  QTimer wake_;
  TDbgpConnection* sock_ = nullptr;
  bool init_ = false;
  bool broke_ = false;
  bool stopped_ = false;
  bool gone_ = false;
  std::string failure_;
};

// The sample below which the fraction q of all samples lie.
double QuantileMicroseconds(std::vector<Clock::duration>& samples, double q) {
  auto at = samples.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(samples.size() - 1) * q);
  std::nth_element(samples.begin(), at, samples.end());
  return std::chrono::duration<double, std::micro>(*at).count();
}

// Each repetition starts two engines, takes turns stepping them and reports
// the medians of its own round trips; the repetitions' median aggregates
// then show how stable those are.
void BM_StepOverRoundTrip(benchmark::State& state) {
  std::string error;
  QtClient ours;
  BareClient bare;
  PhpEngine ours_engine, bare_engine;
  if (!ours.Listen(error) || !bare.Listen(error) || !ours_engine.Start(ours.Port(), error) ||
      !bare_engine.Start(bare.Port(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!ours.WaitForInit(ours_engine, error)) {
    state.SkipWithError((error == "timeout" ? ours_engine.Failure() : error).c_str());
    return;
  }
  if (!bare.Accept(error)) {
    state.SkipWithError((error == "timeout" ? bare_engine.Failure() : error).c_str());
    return;
  }
  // Right after init a step_over would run the whole script; stepping into
  // it first stops at its first line, as a debugger session starts.
  if (!ours.Step(TRun::StepInto, error) || !bare.Step("step_into", error)) {
    state.SkipWithError(("step_into: " + error).c_str());
    return;
  }
  for (int i = 0; i < kWarmUpSteps; ++i) {
    if (!ours.Step(TRun::StepOver, error) || !bare.Step("step_over", error)) {
      state.SkipWithError(("warm-up: " + error).c_str());
      return;
    }
  }

  std::vector<Clock::duration> ours_samples, bare_samples;
  ours_samples.reserve(static_cast<size_t>(state.max_iterations));
  bare_samples.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool ours_ok = ours.Step(TRun::StepOver, error);
    const auto t1 = Clock::now();
    const bool bare_ok = ours_ok && bare.Step("step_over", error);
    const auto t2 = Clock::now();
    if (!bare_ok) {
      state.SkipWithError(error.c_str());
      break;
    }
    if (bare.packet().find("status=\"break\"") == std::string::npos) {
      state.SkipWithError("the bare client's engine did not stop at a line");
      break;
    }
    ours_samples.push_back(t1 - t0);
    bare_samples.push_back(t2 - t1);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  ours_engine.Stop();
  bare_engine.Stop();
  if (ours_samples.empty()) return;

  const double ours_us = QuantileMicroseconds(ours_samples, 0.5);
  const double bare_us = QuantileMicroseconds(bare_samples, 0.5);
  state.counters["ours_median_us"] = ours_us;
  state.counters["bare_median_us"] = bare_us;
  state.counters["added_us"] = ours_us - bare_us;
  // The tail, where a scheduling or timer fault of the client would show.
  state.counters["ours_p99_us"] = QuantileMicroseconds(ours_samples, 0.99);
  state.counters["bare_p99_us"] = QuantileMicroseconds(bare_samples, 0.99);
}
BENCHMARK(BM_StepOverRoundTrip)
    ->Iterations(5000)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
