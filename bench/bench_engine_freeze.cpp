// How long the user interface stands still while an engine sends what no
// sound engine would. The debugger window is docked in a vireo-host main
// window with its real editor; the engine runs in a thread of its own over
// a socket on 127.0.0.1, so it goes on sending while the window is busy. A
// timer of 1 ms on the window's thread is the probe: the longest gap
// between two of its ticks is the longest freeze ("freeze_ms"); "total_ms"
// runs from the engine's first packet of the case to the window showing
// the output line the engine sends last.
//
// Cases (the first argument), each with its size (the second):
//   0 breakpoints in the open file: the user has N line breakpoints in the
//     document on screen (from the session file), the engine answers each
//     set and lists all N at init and at a break
//   1 the same in a file that is not open
//   2 a stack of N frames, each in a file of its own named by a dbgp: URI
//   3 N MiB of small answers to commands nobody sent
//   4 N stream packets of 1,500 bytes of output each
//   5 one stream packet of N MiB
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "XdebugPackets.h"
#include "config/VireoConfig.h"
#include "debugger/DebuggerWindow.h"
#include "protocol/Base64.h"
#include "windows/DebugOutputForm.h"

#include "BenchDebugger.h"

namespace {

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
constexpr const char* kNs = "xmlns=\"urn:debugger_protocol_v1\"";
constexpr const char* kEndMark = "end of the case";

// The engine's side: a blocking socket in its own thread.
class EngineSocket {
 public:
  bool Connect(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~EngineSocket() {
    if (fd_ >= 0) close(fd_);
  }
  void SendRaw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void Send(const std::string& xml) { SendRaw(FramePacket(std::string_view(std::string(kHead) + xml))); }
  // The next command line, or "" once the window has closed the connection.
  std::string Next() {
    for (;;) {
      const size_t nul = pending_.find('\0');
      if (nul != std::string::npos) {
        std::string line = pending_.substr(0, nul);
        pending_.erase(0, nul + 1);
        return line;
      }
      char chunk[65536];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return {};
      pending_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  std::string pending_;
};

std::string Word(const std::string& line, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) start = line.find(' ', start) + 1;
  return line.substr(start, line.find(' ', start) - start);
}

std::string Option(const std::string& line, const std::string& option) {
  const size_t at = line.find(" " + option + " ");
  if (at == std::string::npos) return {};
  const size_t start = at + option.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

std::string Answer(const std::string& command, const std::string& id, const std::string& rest = {}) {
  return "<response " + std::string(kNs) + " command=\"" + command + "\" transaction_id=\"" + id + "\" " + rest;
}

std::string StreamXml(const std::string& text) {
  return "<stream " + std::string(kNs) + " type=\"stdout\" encoding=\"base64\">" + Base64Encode(text) + "</stream>";
}

// The user's breakpoints, written where the window reads them at start.
void PlantSessionFile(const QString& configDir, const std::string& file, int count) {
  std::ofstream out((configDir + "/vireo-session.ini").toStdString());
  for (int i = 0; i < count; ++i)
    out << "[Breakpoint" << i << "]\ntype=line\nfile=" << file << "\nline=" << (i + 1)
        << "\nenabled=1\ntemporary=0\nfunction=\nclass=\nhit_value=0\nhit_condition=>=\nexception=\nexpression=\n\n";
}

// The output's last lines hold the mark (read without copying the rest).
bool EndMarkShown(const QPlainTextEdit& output) {
  QTextBlock b = output.document()->lastBlock();
  for (int i = 0; i < 3 && b.isValid(); ++i, b = b.previous())
    if (b.text() == QString::fromLatin1(kEndMark)) return true;
  return false;
}

void BM_EngineFreeze(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int size = static_cast<int>(state.range(1));
  for (auto _ : state) {
    QTemporaryDir dir;
    const QString script = dir.filePath("open.php");
    const QString other = dir.filePath("other.php");
    const int lines = kind <= 1 ? size + 10 : 40;
    for (const QString& name : {script, other}) {
      QFile f(name);
      f.open(QIODevice::WriteOnly);
      for (int i = 0; i < lines; ++i) f.write("<?php echo 1;\n");
    }
    const std::string open_file = script.toStdString();
    const std::string listed_file = kind == 1 ? other.toStdString() : open_file;
    const QString config = dir.filePath("config");
    QDir().mkpath(config);
    if (kind <= 1) PlantSessionFile(config, listed_file, size);

    BenchDebugger debugger(script, config);
    debugger.plugin.config.refresh_local = true;
    TDebuggerWindow* form = &debugger.Open();
    const uint16_t port = form->ListenPort();

    std::atomic<bool> started{false};
    std::thread engine([&] {
      EngineSocket s;
      if (!s.Connect(port)) return;
      const std::string uri = "file://" + open_file;
      s.Send("<init " + std::string(kNs) + " fileuri=\"" + uri +
             "\" language=\"PHP\" protocol_version=\"1.0\" appid=\"1\" idekey=\"BENCH\"/>");
      started = true;
      std::string list;
      if (kind <= 1) {
        list = "";
        for (int i = 0; i < size; ++i)
          list += "<breakpoint type=\"line\" filename=\"file://" + listed_file + "\" lineno=\"" + std::to_string(i + 1) +
                  "\" state=\"enabled\" hit_count=\"0\" hit_value=\"0\" id=\"" + std::to_string(1000 + i) + "\"/>";
      }
      int next_id = 1000;
      int lists = 0;
      bool broke = false;
      for (std::string line; !(line = s.Next()).empty();) {
        const std::string cmd = Word(line, 0);
        const std::string id = Option(line, "-i");
        if (cmd == "breakpoint_set") {
          s.Send(Answer(cmd, id, "state=\"enabled\" id=\"" + std::to_string(next_id++) + "\"/>"));
        } else if (cmd == "breakpoint_list") {
          s.Send(Answer(cmd, id, ">" + list + "</response>"));
          if (kind <= 1 && ++lists == 2) break;
        } else if (cmd == "run" && !broke) {
          broke = true;
          if (kind >= 3) break;
          s.Send(Answer(cmd, id, "status=\"break\" reason=\"ok\"/>"));
        } else if (cmd == "stack_get") {
          std::string frames;
          const int count = kind == 2 ? size : 1;
          for (int i = 0; i < count; ++i)
            frames += "<stack where=\"f" + std::to_string(i) + "\" level=\"" + std::to_string(i) +
                      "\" type=\"file\" filename=\"" + (kind == 2 ? "dbgp://" + std::to_string(i) : uri) +
                      "\" lineno=\"3\"/>";
          s.Send(Answer(cmd, id, ">" + frames + "</response>"));
          if (kind == 2) break;
        } else if (cmd == "property_get") {
          // The window asks a new engine for its web request's method and
          // URI before it starts it; a command-line script has neither.
          s.Send(Answer(cmd, id, "><error code=\"300\"><message><![CDATA[can not get property]]></message></error></response>"));
        } else if (cmd == "feature_set" || cmd == "stdout" || cmd == "stderr") {
          s.Send(Answer(cmd, id, "success=\"1\"/>"));
        }
      }
      if (kind == 3) {
        const std::string one =
            FramePacket(std::string_view(std::string(kHead) + Answer("feature_set", "999999", "feature=\"x\" success=\"1\"/>")));
        std::string block;
        while (block.size() < (size_t{1} << 20)) block += one;
        for (int mb = 0; mb < size; ++mb) s.SendRaw(block);
      } else if (kind == 4) {
        const std::string packet = FramePacket(std::string_view(std::string(kHead) + StreamXml(std::string(1499, 'x') + "\n")));
        std::string block;
        for (int i = 0; i < size; ++i) {
          block += packet;
          if (block.size() > (size_t{1} << 20)) {
            s.SendRaw(block);
            block.clear();
          }
        }
        s.SendRaw(block);
      } else if (kind == 5) {
        std::string text(static_cast<size_t>(size) << 20, 'y');
        for (size_t i = 99; i < text.size(); i += 100) text[i] = '\n';
        s.Send(StreamXml(text));
      }
      s.Send(StreamXml(std::string("\n") + kEndMark + "\n"));
      // Stays connected until the window has shown everything.
      while (!s.Next().empty()) {
      }
    });

    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    bool timing = false;
    QEventLoop loop;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      if (!timing && started) {
        timing = true;
        clock.restart();
        last = 0;
        return;
      }
      if (timing) longest = std::max(longest, now - last);
      last = now;
      if (timing && EndMarkShown(*form->OutputForm->OutputText)) loop.quit();
    });
    clock.start();
    probe.start();
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double total = clock.nsecsElapsed() / 1e6;
    probe.stop();
    state.counters["freeze_ms"] = longest / 1e6;
    state.counters["total_ms"] = total;
    form->ToggleListener();
    debugger.Close();
    engine.join();
  }
}

BENCHMARK(BM_EngineFreeze)
    ->ArgNames({"case", "n"})
    ->Args({0, 1000})
    ->Args({0, 250})
    ->Args({1, 5000})
    ->Args({1, 1250})
    ->Args({2, 50000})
    ->Args({2, 12500})
    ->Args({3, 100})
    ->Args({3, 25})
    ->Args({4, 20000})
    ->Args({4, 5000})
    ->Args({5, 50})
    ->Args({5, 12})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithWindows(argc, argv); }
