// Children of a large array from a real engine (php with Xdebug), through
// the Qt listener and TDbgpConnection: the first page of a 20,000-element
// array as a variable tree asks for it, each further page, and the whole
// array at once as a client without paging has to ask for it. The engine's
// own time is part of each figure; BM_ParsePage is the client's share of one
// page (parsing the captured answer into a property tree).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <memory>
#include <string>

#include "BenchFakes.h"
#include "protocol/DbgpConnection.h"
#include "transport/DbgpListener.h"

namespace {

constexpr int kPageSize = 32;
constexpr int kElements = 20000;

// One engine stopped at the break of paging_array.php for the whole run.
struct Engine {
  CountingMessages messages;
  std::unique_ptr<TDbgpListener> listener;
  TDbgpConnection* sock = nullptr;
  QProcess php;
  bool stopped = false;
  std::string error;

  bool Start() {
    listener = std::make_unique<TDbgpListener>(messages);
    listener->OnConnectionMade([this](TDbgpConnection& s) {
      sock = &s;
      s.local_setup = true;
      s.OnDbgpBreak([this](TDbgpConnection&, bool) { stopped = true; });
    });
    listener->OnDataArrived([](TDbgpConnection& s) {
      s.ReadDBGP();
      s.debugdata.clear();
    });
    if (!listener->Listen(QHostAddress(QHostAddress::LocalHost), 0, &error)) return false;
    php.start("php", {"-dxdebug.mode=debug", "-dxdebug.start_with_request=yes", "-dxdebug.client_host=127.0.0.1",
                      "-dxdebug.client_port=" + QString::number(listener->Port()), VIREO_BENCH_DIR "/paging_array.php"});
    if (!php.waitForStarted(30000)) {
      error = "cannot start php";
      return false;
    }
    if (!Until([this] { return sock != nullptr && sock->state == TDbgpState::dsStarting && !sock->Init().language.empty(); }))
      return Fail("php with Xdebug did not connect");
    sock->SetFeature("max_children", std::to_string(kPageSize));
    sock->Resume(TRun::Run);
    if (!Until([this] { return stopped; })) return Fail("the script did not reach its break");
    return true;
  }
  bool Fail(const std::string& why) {
    error = why;
    return false;
  }
  template <class F>
  bool Until(F done) {
    QDeadlineTimer deadline(60000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  // Asks for a page of $big and runs the event loop until its answer has
  // come and been moved into list; error gets what failed, xml the answer's
  // text as the log holds it.
  std::string Ask(int page, TPropertyItems& list, std::string* xml = nullptr) {
    bool came = false;
    std::string result = "no answer";
    sock->GetProperty({"$big", page, 0, 0, false}, [&, this](const std::string& error, TPropertyItems& got) {
      came = true;
      result = error;
      list = std::move(got);
      if (xml && !sock->debugdata.empty()) xml->assign(sock->debugdata.back(), 6);
    });
    Until([&came] { return came; });
    return result;
  }
  ~Engine() {
    if (php.state() != QProcess::NotRunning) {
      php.kill();
      php.waitForFinished(10000);
    }
  }
};

Engine* engine = nullptr;

bool Ready(benchmark::State& state) {
  if (!engine->error.empty()) {
    state.SkipWithError(engine->error.c_str());
    return false;
  }
  return true;
}

void BM_FirstPage(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    TPropertyItems list;
    const std::string error = engine->Ask(0, list);
    if (!error.empty() || list.empty() || !list[0].children || list[0].children->size() != kPageSize)
      state.SkipWithError("the first page did not come");
    FreePropertyChildren(list);
  }
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond);

void BM_FurtherPage(benchmark::State& state) {
  if (!Ready(state)) return;
  int page = 1;
  for (auto _ : state) {
    TPropertyItems list;
    engine->Ask(page, list);
    if (list.empty() || !list[0].children || list[0].children->empty()) state.SkipWithError("a page did not come");
    FreePropertyChildren(list);
    page = page % (kElements / kPageSize - 1) + 1;
  }
}
BENCHMARK(BM_FurtherPage)->Unit(benchmark::kMillisecond);

// Parsing one page's answer, which is what the client adds to a page.
void BM_ParsePage(benchmark::State& state) {
  if (!Ready(state)) return;
  TPropertyItems list;
  std::string xml;
  engine->Ask(1, list, &xml);
  FreePropertyChildren(list);
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size(), kDbgpParseOptions, pugi::encoding_utf8);
    TPropertyItems parsed;
    // The document outlives the list: nothing needs to keep it.
    engine->sock->ParseProperties(doc.document_element(), parsed, std::shared_ptr<const void>());
    benchmark::DoNotOptimize(parsed.data());
    FreePropertyChildren(parsed);
  }
}
BENCHMARK(BM_ParsePage)->Unit(benchmark::kMicrosecond);

// What a client without paging asks for: every element in one answer.
void BM_WholeArrayAtOnce(benchmark::State& state) {
  if (!Ready(state)) return;
  engine->sock->SetFeature("max_children", std::to_string(kElements));
  for (auto _ : state) {
    TPropertyItems list;
    engine->Ask(0, list);
    if (list.empty() || !list[0].children || list[0].children->size() != kElements)
      state.SkipWithError("the whole array did not come");
    FreePropertyChildren(list);
  }
  engine->sock->SetFeature("max_children", std::to_string(kPageSize));
}
BENCHMARK(BM_WholeArrayAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Engine e;
  e.Start();
  engine = &e;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
