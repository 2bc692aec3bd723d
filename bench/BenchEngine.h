// A real engine for the benchmarks (php with Xdebug, started and stopped
// by its own pid) and the baseline client beside ours: a listener and one
// engine connection with nothing but blocking reads and writes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;
constexpr auto kEngineTimeout = std::chrono::seconds(10);

// php debugging step_loop.php against a listener on 127.0.0.1; stopped by
// its own pid.
class PhpEngine {
 public:
  PhpEngine() = default;
  PhpEngine(const PhpEngine&) = delete;
  PhpEngine& operator=(const PhpEngine&) = delete;
  ~PhpEngine() { Stop(); }

  // script: a file of bench/, by name, run with script_args; settings:
  // more php -d settings.
  bool Start(unsigned port, std::string& error, const std::string& name = "step_loop.php",
             const std::vector<std::string>& script_args = {}, const std::vector<std::string>& settings = {}) {
    const std::string client_port = "-dxdebug.client_port=" + std::to_string(port);
    const std::string script = VIREO_BENCH_DIR "/" + name;
    std::vector<std::string> args = {"php", "-dxdebug.mode=debug", "-dxdebug.start_with_request=yes",
                                     "-dxdebug.client_host=127.0.0.1", client_port};
    args.insert(args.end(), settings.begin(), settings.end());
    args.push_back(script);
    args.insert(args.end(), script_args.begin(), script_args.end());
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
  bool Step(const char* name, std::string& error) { return Send(name, error) && ReadPacket(error); }
  // Sends a command (name and arguments) with the next transaction id.
  bool Send(const std::string& command_line, std::string& error) {
    const size_t space = command_line.find(' ');
    const std::string command = command_line.substr(0, space) + " -i " + std::to_string(transaction_++) +
                                (space == std::string::npos ? std::string() : command_line.substr(space)) + '\0';
    if (send(conn_, command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size())) {
      error = std::string("bare send: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string& packet() const { return packet_; }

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
      char chunk[1 << 16];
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

}  // namespace bench
