// A step as the user feels it: from the key press (F8, sent through the X
// server under Xvfb when there is a display) to the first paint of the
// editor with the current-line marker on its new line, and to the local
// context window's new values; beside it the engine's own time for the same
// commands (step_over, then stack_get, breakpoint_list and context_get -c 0
// at once), asked by a bare socket client of a second engine with the same
// max_children the window set. Arg 0: 1 for 20,000 elements in the local
// context (step_big_loop.php), 0 for none; arg 1: max_children.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchDebugger.h"
#include "BenchEngine.h"
#include "protocol/DbgpConnection.h"
#include "windows/DebugContextForms.h"

namespace {

using bench::Clock;

// Key presses through the X server (XTest), as xdotool sends them; loaded at
// run time, so that the build needs no X development files.
class XKeys {
 public:
  bool Open() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (x11_ == nullptr || xtst_ == nullptr) return false;
    open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
    keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
    flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
    key_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
    if (!open_ || !keycode_ || !flush_ || !key_) return false;
    display_ = open_(nullptr);
    return display_ != nullptr;
  }
  void Press(unsigned long keysym) {
    const unsigned code = keycode_(display_, keysym);
    key_(display_, code, 1, 0);
    key_(display_, code, 0, 0);
    flush_(display_);
  }

 private:
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  void* (*open_)(const char*) = nullptr;
  unsigned char (*keycode_)(void*, unsigned long) = nullptr;
  int (*flush_)(void*) = nullptr;
  int (*key_)(void*, unsigned, int, unsigned long) = nullptr;
};
constexpr unsigned long kKeysymF8 = 0xFFC5;
constexpr int kCurrentLine = 6;  // the current-line marker

// Notes the first paint of the editor that shows the marker off the line
// it was on.
class MarkerPaintProbe : public QObject {
 public:
  explicit MarkerPaintProbe(QsciScintilla& editor) : editor_(editor) { editor.viewport()->installEventFilter(this); }
  long Line() const { return editor_.SendScintilla(QsciScintillaBase::SCI_MARKERNEXT, 0UL, 1L << kCurrentLine); }
  void Arm() {
    from_ = Line();
    painted_ = false;
  }
  bool painted() const { return painted_; }
  Clock::time_point at;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_ && Line() != from_ && Line() >= 0) {
      painted_ = true;
      at = Clock::now();
    }
    return false;
  }

 private:
  QsciScintilla& editor_;
  long from_ = -1;
  bool painted_ = false;
};

template <class Done>
bool Until(Done done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_StepAsFelt(benchmark::State& state) {
  const bool big = state.range(0) == 1;
  const std::string name = "step_big_loop.php";
  const std::vector<std::string> script_args = big ? std::vector<std::string>{"big"} : std::vector<std::string>{};
  const QString script = QStringLiteral(VIREO_BENCH_DIR "/") + QString::fromStdString(name);
  QTemporaryDir dir;
  BenchDebugger debugger(script, dir.filePath("config"));
  MainWindow& host = debugger.host;
  debugger.plugin.config.refresh_local = true;
  debugger.plugin.config.refresh_global = false;
  debugger.plugin.config.max_children = static_cast<int>(state.range(1));
  TDebuggerWindow* form = &debugger.Open();
  // What the plugin's F8 menu entry does.
  QShortcut f8(QKeySequence(Qt::Key_F8), &host, [form] { form->StepOver(); });
  f8.setContext(Qt::ApplicationShortcut);
  QsciScintilla& editor = *host.Views().Primary().Editor();
  MarkerPaintProbe probe(editor);
  Clock::time_point values_at;
  bool values = false;
  QObject::connect(form->LocalContextForm->TreeView->model(), &QAbstractItemModel::modelReset, [&] {
    values = true;
    values_at = Clock::now();
  });

  std::string error;
  bench::PhpEngine ours_engine, bare_engine;
  bench::BareClient bare;
  if (!ours_engine.Start(form->ListenPort(), error, name, script_args) || !bare.Listen(error) ||
      !bare_engine.Start(bare.Port(), error, name, script_args) || !bare.Accept(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!Until([&] { return form->state() == TDbgpState::dsBreak && probe.Line() >= 0 && values; })) {
    state.SkipWithError("the window's engine did not stop");
    return;
  }
  // The bare client asks for what the window asked for.
  std::string max_children;
  form->sock()->SendCommand("feature_get", "-n max_children", {},
                            [&](TDbgpConnection&, const TDbgpReply& reply) { max_children = reply.root.text().get(); });
  Until([&] { return !max_children.empty(); });
  const std::vector<std::string> settings = {"feature_set -n extended_properties -v 1", "feature_set -n max_depth -v 3",
                                             "feature_set -n max_children -v " + max_children,
                                             "feature_set -n max_data -v 512"};
  for (const std::string& command : settings)
    if (!bare.Send(command, error) || !bare.ReadPacket(error)) break;
  if (error.empty()) bare.Step("run", error);
  if (!error.empty()) {
    state.SkipWithError(("bare client: " + error).c_str());
    return;
  }

  XKeys keys;
  const bool x = qEnvironmentVariable("QT_QPA_PLATFORM", "xcb") == "xcb" && keys.Open();
  host.activateWindow();
  editor.setFocus();
  Until([&] { return host.isActiveWindow(); }, 5000);
  std::vector<double> marker_ms, values_ms, engine_ms;
  for (auto _ : state) {
    probe.Arm();
    values = false;
    const Clock::time_point pressed = Clock::now();
    if (x)
      keys.Press(kKeysymF8);
    else
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &host, Qt::Key_F8);
    if (!Until([&] { return probe.painted() && values && form->state() == TDbgpState::dsBreak; }, 30000)) {
      const std::string why = std::string(probe.painted() ? "" : " the marker was not painted on a new line") +
                              (values ? "" : " no new values") +
                              (form->state() == TDbgpState::dsBreak ? "" : " the engine did not stop");
      state.SkipWithError(("after F8:" + why).c_str());
      break;
    }
    marker_ms.push_back(Ms(probe.at - pressed));
    values_ms.push_back(Ms(values_at - pressed));
    state.PauseTiming();
    const Clock::time_point sent = Clock::now();
    bool ok = bare.Step("step_over", error);
    for (const char* c : {"stack_get", "breakpoint_list", "context_get -c 0"}) ok = ok && bare.Send(c, error);
    for (int i = 0; i < 3 && ok; ++i) ok = bare.ReadPacket(error);
    engine_ms.push_back(Ms(Clock::now() - sent));
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError(("bare client: " + error).c_str());
      break;
    }
  }
  state.counters["marker_ms"] = Median(marker_ms);
  state.counters["values_ms"] = Median(values_ms);
  state.counters["engine_ms"] = Median(engine_ms);
  state.counters["x_keys"] = x ? 1 : 0;
}
BENCHMARK(BM_StepAsFelt)
    ->Args({0, 15})
    ->Args({1, 15})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
