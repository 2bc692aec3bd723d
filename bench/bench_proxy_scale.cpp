// 200 PHP engines from eight loopback addresses (127.0.0.2 ... 127.0.0.9)
// through Xdebug's DBGp proxy to 4 front ends registered under different
// IDE keys; each engine breaks once and then runs to its end. Checks that
// every engine is served by the front end of its key and none is lost, and
// reports the time and each front end's peak memory.
//
// Run by bench/proxy_scale.sh, which starts it in a network namespace of its
// own with only the loopback device, so the proxy may take engines on
// every address there without being reachable from anywhere else.
//
//   bench_proxy_scale DBGPPROXY SCRIPT.php     (the run: proxy, front ends, engines)
//   bench_proxy_scale --front-end KEY IDEPORT  (one front end; the run starts them)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include "protocol/DbgpConnection.h"
#include "transport/DbgpListener.h"
#include "transport/ProxyRegistration.h"

namespace {

constexpr int kFrontEnds = 4;
constexpr int kEngines = 200;
constexpr int kAddresses = 8;
constexpr quint16 kIdePort = 9001;
constexpr quint16 kEnginePort = 9003;
// Engines started at once; the rest start as earlier ones end.
constexpr int kConcurrent = 50;

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class TQuietMessages : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override { std::cout << "message: " << text << std::endl; }
};

// One front end: Vireo's listener and DBGp connection, registered with the
// proxy; it lets each engine run on at its break and at its end, counts
// them, and checks each engine's key. Prints its figures when its standard
// input closes.
int FrontEnd(const std::string& key, quint16 idePort) {
  TQuietMessages messages;
  TDbgpListener listener(messages);
  TProxyRegistration registration;
  int engines = 0, breaks = 0, ended = 0, wrong_key = 0;
  listener.OnConnectionMade([&](TDbgpConnection& s) {
    s.local_setup = true;
    s.OnDbgpInit([&](TDbgpConnection& c, const TInit& init) {
      ++engines;
      if (init.idekey != key) ++wrong_key;
      c.SendCommand("run");
    });
    s.OnDbgpBreak([&](TDbgpConnection& c, bool stopped) {
      if (!stopped) ++breaks;
      // At the break and at the script's end alike, the engine goes on.
      c.SendCommand("run");
    });
    s.OnDbgpStack([](TDbgpConnection&, const TStackList&) {});
  });
  listener.OnDataArrived([](TDbgpConnection& s) { s.ReadDBGP(); });
  listener.OnDisconnected([&](TDbgpConnection&) { ++ended; });
  listener.OnSocketError([](TDbgpConnection&, int& code) { code = 0; });
  std::string error;
  if (!listener.Listen(QHostAddress(QHostAddress::LocalHost), 0, &error)) {
    std::cout << "error: " << error << std::endl;
    return 1;
  }
  registration.OnChange([&] { std::cout << registration.StateText() << std::endl; });
  registration.OnProblem([](const std::string& text) { std::cout << "message: " << text << std::endl; });
  registration.Register({"127.0.0.1", idePort, key}, listener.Port());

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) return;
    input.setEnabled(false);
    std::cout << "served " << key << " engines=" << engines << " breaks=" << breaks << " ended=" << ended
              << " wrong_key=" << wrong_key << " peak_kb=" << PeakKilobytes() << std::endl;
    registration.Unregister();
    QTimer::singleShot(200, [] { QCoreApplication::quit(); });
  });
  return QCoreApplication::exec();
}

std::string Key(int i) { return "DEV" + std::to_string(i + 1); }

int Run(const QString& proxyProgram, const QString& script) {
  QElapsedTimer clock;
  QProcess proxy;
  proxy.setProcessChannelMode(QProcess::MergedChannels);
  // In the namespace's loopback only, so every 127.0.0.x address reaches it.
  proxy.start(proxyProgram, {"-i", "127.0.0.1:" + QString::number(kIdePort), "-s", "0.0.0.0:" +
                                                                                      QString::number(kEnginePort)});
  if (!proxy.waitForStarted(10000)) {
    std::cerr << "the DBGp proxy " << proxyProgram.toStdString() << " cannot be started\n";
    return 1;
  }
  QThread::msleep(500);

  std::vector<std::unique_ptr<QProcess>> fronts;
  std::vector<std::string> outputs(kFrontEnds);
  for (int i = 0; i < kFrontEnds; ++i) {
    fronts.push_back(std::make_unique<QProcess>());
    QProcess& f = *fronts.back();
    QObject::connect(&f, &QProcess::readyReadStandardOutput,
                     [&f, &outputs, i] { outputs[static_cast<size_t>(i)] += f.readAllStandardOutput().toStdString(); });
    f.start(QCoreApplication::applicationFilePath(),
            {"--front-end", QString::fromStdString(Key(i)), QString::number(kIdePort)});
  }
  const auto until = [](const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  };
  if (!until([&] {
        for (int i = 0; i < kFrontEnds; ++i)
          if (outputs[static_cast<size_t>(i)].find("registered as " + Key(i)) == std::string::npos) return false;
        return true;
      }, 20000)) {
    std::cerr << "not every front end registered\n";
    for (auto& o : outputs) std::cerr << o;
    return 1;
  }

  clock.start();
  int started = 0, finished = 0, failed = 0;
  std::vector<std::unique_ptr<QProcess>> engines;
  std::map<QProcess*, int> index;
  std::function<void()> startNext = [&] {
    if (started == kEngines) return;
    const int i = started++;
    engines.push_back(std::make_unique<QProcess>());
    QProcess* php = engines.back().get();
    index[php] = i;
    QObject::connect(php, &QProcess::finished, [&, php](int code, QProcess::ExitStatus status) {
      ++finished;
      const std::string out = php->readAllStandardOutput().toStdString();
      if (code != 0 || status != QProcess::NormalExit || out != "done 210\n") {
        ++failed;
        std::cerr << "engine " << index[php] << " ended with " << code << ": " << out << "\n";
      }
      startNext();
    });
    const QString address = "127.0.0." + QString::number(2 + i % kAddresses);
    php->start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=" + address,
                       "-dxdebug.client_port=" + QString::number(kEnginePort),
                       "-dxdebug.idekey=" + QString::fromStdString(Key(i % kFrontEnds)), script});
  };
  for (int i = 0; i < kConcurrent; ++i) startNext();
  if (!until([&] { return finished == kEngines; }, 600000)) {
    std::cerr << "only " << finished << " of " << kEngines << " engines ended\n";
    return 1;
  }
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;

  for (auto& f : fronts) f->closeWriteChannel();
  for (auto& f : fronts) f->waitForFinished(10000);
  for (int i = 0; i < kFrontEnds; ++i) outputs[static_cast<size_t>(i)] += fronts[static_cast<size_t>(i)]->readAllStandardOutput().toStdString();
  proxy.kill();
  proxy.waitForFinished(5000);
  // The proxy logs the address each engine came from.
  const std::string log = proxy.readAll().toStdString();
  std::map<std::string, int> sources;
  const std::string from = "Start new server connection from ";
  for (size_t at = 0; (at = log.find(from, at)) != std::string::npos; at += from.size()) {
    const size_t start = at + from.size();
    ++sources[log.substr(start, log.find(':', start) - start)];
  }

  bool ok = failed == 0 && static_cast<int>(sources.size()) == kAddresses;
  std::printf("%d engines from 127.0.0.2 ... 127.0.0.%d through the proxy to %d front ends: %.2f s (%.1f ms per engine)\n",
              kEngines, 1 + kAddresses, kFrontEnds, seconds, seconds * 1000.0 / kEngines);
  const std::string expected = "engines=" + std::to_string(kEngines / kFrontEnds) + " breaks=" +
                               std::to_string(kEngines / kFrontEnds) + " ended=" + std::to_string(kEngines / kFrontEnds) +
                               " wrong_key=0";
  for (int i = 0; i < kFrontEnds; ++i) {
    const std::string& o = outputs[static_cast<size_t>(i)];
    const size_t at = o.find("served ");
    const std::string line = at == std::string::npos ? "(no figures)" : o.substr(at, o.find('\n', at) - at);
    std::printf("  %s\n", line.c_str());
    if (line.find(expected) == std::string::npos) ok = false;
  }
  std::printf("  engines came from %zu addresses:", sources.size());
  for (const auto& [address, count] : sources) std::printf(" %s (%d)", address.c_str(), count);
  std::printf("\n");
  std::printf("%s\n", ok ? "all served by the front end of their key, none lost" : "FAILED");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "--front-end") return FrontEnd(args[2].toStdString(), static_cast<quint16>(args[3].toUInt()));
  if (args.size() != 3) {
    std::cerr << "usage: bench_proxy_scale DBGPPROXY SCRIPT.php (through bench/proxy_scale.sh)\n";
    return 2;
  }
  return Run(args[1], args[2]);
}
