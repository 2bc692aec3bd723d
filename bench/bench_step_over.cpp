// What our client adds to one step of a real debugging session: the round
// trip of step_over through the Qt listener, its transport and
// TDbgpConnection (send, the engine answers, the answer is framed, parsed and
// dispatched to OnDbgpBreak), beside a bare POSIX socket client doing the
// same exchange with a second engine in the same run. The two take turns,
// one step each, so both see the same machine.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include "BenchFakes.h"
#include "protocol/DbgpConnection.h"
#include "transport/DbgpListener.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kEngineTimeout = std::chrono::seconds(10);
constexpr int kWarmUpSteps = 50;

// php debugging step_loop.php against a listener on 127.0.0.1; stopped by
// its own pid.
class PhpEngine {
 public:
  PhpEngine() = default;
  PhpEngine(const PhpEngine&) = delete;
  PhpEngine& operator=(const PhpEngine&) = delete;
  ~PhpEngine() { Stop(); }

  bool Start(unsigned port, std::string& error) {
    const std::string client_port = "-dxdebug.client_port=" + std::to_string(port);
    const std::string script = VIREO_BENCH_DIR "/step_loop.php";
    std::vector<std::string> args = {"php",
                                     "-dxdebug.mode=debug",
                                     "-dxdebug.start_with_request=yes",
                                     "-dxdebug.client_host=127.0.0.1",
                                     client_port,
                                     script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    const int rc = posix_spawnp(&pid_, "php", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      error = std::string("cannot start php: ") + std::strerror(rc);
      return false;
    }
    return true;
  }

  bool Exited() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exit_status_ >= 0;
  }

  // Why the engine never connected, once it has not.
  std::string Failure() {
    if (Exited())
      return "php exited (status " + std::to_string(exit_status_) +
             ") without connecting; is php with Xdebug installed?";
    return "php did not connect within 10 s; is Xdebug installed?";
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int exit_status_ = -1;
};

// The baseline: a listener and one engine connection with nothing but
// blocking reads and writes, and framing by the length field.
class BareClient {
 public:
  BareClient() = default;
  BareClient(const BareClient&) = delete;
  BareClient& operator=(const BareClient&) = delete;
  ~BareClient() {
    if (conn_ >= 0) close(conn_);
    if (listen_ >= 0) close(listen_);
  }

  bool Listen(std::string& error) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_, 1) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      error = std::string("bare listener: ") + std::strerror(errno);
      return false;
    }
    port_ = ntohs(addr.sin_port);
    return true;
  }
  unsigned Port() const { return port_; }

  // Accepts the engine and reads its init packet.
  bool Accept(std::string& error) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kEngineTimeout).count())) != 1) {
      error = "timeout";
      return false;
    }
    conn_ = accept(listen_, nullptr, nullptr);
    if (conn_ < 0) {
      error = std::string("accept: ") + std::strerror(errno);
      return false;
    }
    timeval timeout{static_cast<time_t>(kEngineTimeout.count()), 0};
    setsockopt(conn_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return ReadPacket(error);
  }

  // One continuation command ("step_over", ...); packet() then holds the
  // framed answer.
  bool Step(const char* name, std::string& error) {
    const std::string command = name + (" -i " + std::to_string(transaction_++)) + '\0';
    if (send(conn_, command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size())) {
      error = std::string("bare send: ") + std::strerror(errno);
      return false;
    }
    return ReadPacket(error);
  }
  const std::string& packet() const { return packet_; }

 private:
  // Reads until one packet (length, NUL, XML, NUL) is complete.
  bool ReadPacket(std::string& error) {
    packet_.erase(0, packet_end_);
    packet_end_ = 0;
    size_t need = 0;
    for (;;) {
      if (need == 0) {
        const size_t nul = packet_.find('\0');
        if (nul != std::string::npos) {
          size_t length = 0;
          std::from_chars(packet_.data(), packet_.data() + nul, length);
          need = nul + 1 + length + 1;
        }
      }
      if (need != 0 && packet_.size() >= need) {
        packet_end_ = need;
        return true;
      }
      char chunk[65536];
      const ssize_t n = recv(conn_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        error = n == 0 ? "the engine closed the bare connection" : std::string("bare recv: ") + std::strerror(errno);
        return false;
      }
      packet_.append(chunk, static_cast<size_t>(n));
    }
  }

  int listen_ = -1;
  int conn_ = -1;
  unsigned port_ = 0;
  int transaction_ = 1;
  std::string packet_;
  size_t packet_end_ = 0;
};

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
