// A full break refresh in the debugger window: from the engine's break
// packet to the last tool window updated. The window is docked in a
// vireo-host main window with its real editor; the engine is a socket in
// this process on 127.0.0.1 that answers every command at once from
// captured packets: stack_get, breakpoint_list, context 0, context 1 and
// five property_get requests of the watches, then the markers of the stop.
// Arg 0: the small captured context; arg 1: the 8 MB context for 0 and 1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>
#include <cstring>
#include <string>
#include <string_view>

#include "BenchDebugger.h"
#include "XdebugPackets.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugStackForm.h"
#include "windows/DebugVarForms.h"
#include "windows/DebugWatchForms.h"

namespace {

// Returns empty text if the file cannot be opened, which the benchmark checks before it starts.
std::string ReadCaptured(const char* name) {
  QFile f(QString::fromLatin1(VIREO_CAPTURED_DIR "/") + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  // The wire form: length, NUL, XML, NUL.
  const qsizetype nul = bytes.indexOf('\0');
  // Drops the length and first NUL in front and the one NUL at the end. With "3", NUL, "abc", NUL
  // the size is 6 and nul is 1, so 3 bytes are kept.
  return bytes.mid(nul + 1, bytes.size() - nul - 2).toStdString();
}

// An answer with its transaction id left out: the packet is framed around
// each command's id without searching the (megabytes of) XML again.
struct TAnswer {
  std::string head, tail;  // before and after the id's digits
  explicit TAnswer(const std::string& xml = {}) {
    const char* const key = "transaction_id=\"";
    const size_t at = xml.find(key);
    if (at == std::string::npos) {
      head = xml;
      return;
    }
    const size_t digits = at + std::strlen(key);
    head = xml.substr(0, digits);
    tail = xml.substr(xml.find('"', digits));
  }
};

// The text with the first from replaced by to.
std::string ReplaceFirst(std::string text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Answers each command at once, with the packet for its name and the
// command's transaction id.
class InstantEngine {
 public:
  InstantEngine() {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { Answer(); });
  }
  void Answer() {
    pending += socket.readAll().toStdString();
    size_t nul;
    while ((nul = pending.find('\0')) != std::string::npos) {
      const std::string line = pending.substr(0, nul);
      pending.erase(0, nul + 1);
      const std::string cmd = line.substr(0, line.find(' '));
      const size_t i = line.find(" -i ");
      const std::string id = line.substr(i + 4, line.find(' ', i + 4) - i - 4);
      const TAnswer* answer = nullptr;
      if (cmd == "stack_get") answer = &stack;
      else if (cmd == "breakpoint_list") answer = &breakpoints;
      else if (cmd == "context_get") answer = line.find("-c 1") != std::string::npos ? &context1 : &context0;
      else if (cmd == "property_get") answer = &property;
      else {
        // The break answers the window's run, so it must carry that
        // run's id: another id would be taken as the answer to whatever
        // request had it. Nothing else needs an answer here.
        if (cmd == "run") run_id = id;
        continue;
      }
      ++answered;
      Send(*answer, id);
    }
  }
  // Length, NUL, XML, NUL, as FramePacket frames it, written in one go.
  void Send(const TAnswer& answer, const std::string& id) {
    const size_t length = answer.head.size() + id.size() + answer.tail.size();
    std::string packet;
    packet.reserve(length + 12);
    packet += std::to_string(length);
    packet += '\0';
    packet += answer.head;
    packet += id;
    packet += answer.tail;
    packet += '\0';
    socket.write(packet.data(), static_cast<qint64>(packet.size()));
  }
  void Send(const std::string& xml) {
    const std::string packet = FramePacket(std::string_view(xml));
    socket.write(packet.data(), static_cast<qint64>(packet.size()));
  }
  QTcpSocket socket;
  std::string pending;
  TAnswer stack, breakpoints, context0, context1, property;
  TAnswer brk;
  std::string run_id;
  int answered = 0;
};

void BM_BreakRefresh(benchmark::State& state) {
  QTemporaryDir dir;
  const QString script = dir.filePath("big.php");
  {
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    for (int i = 0; i < 40; ++i) f.write("<?php echo 1;\n");
  }
  BenchDebugger debugger(script, dir.filePath("config"));
  debugger.plugin.config.refresh_local = debugger.plugin.config.refresh_global = true;
  TDebuggerWindow* form = &debugger.Open();
  TPropertyItems watches(5);
  for (int i = 0; i < 5; ++i) watches[i].name = watches[i].fullname = "$w" + std::to_string(i);
  form->WatchForm->watches = watches;

  InstantEngine engine;
  const std::string file = "file://" + script.toStdString();
  engine.stack = TAnswer("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"1\">"
                 "<stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"" + file + "\" lineno=\"31\"></stack></response>");
  std::string breakpoints = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_list\" transaction_id=\"1\">";
  for (int line : {5, 12, 31})
    breakpoints += "<breakpoint type=\"line\" filename=\"" + file + "\" lineno=\"" + std::to_string(line) +
                          "\" state=\"enabled\" hit_count=\"1\" hit_value=\"0\" id=\"" + std::to_string(line) + "\"/>";
  breakpoints += "</response>";
  engine.breakpoints = TAnswer(breakpoints);
  const std::string small = ReadCaptured("rt_context_get_small.dbgp");
  const std::string context0 =
      state.range(0) == 0 ? small : "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + LargeContextGetXml(20000);
  engine.context0 = TAnswer(context0);
  engine.context1 = TAnswer(ReplaceFirst(context0, "context=\"0\"", "context=\"1\""));
  engine.property = TAnswer("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<response xmlns=\"urn:debugger_protocol_v1\" command=\"property_get\" transaction_id=\"1\">"
                    "<property name=\"$w\" fullname=\"$w\" type=\"int\"><![CDATA[42]]></property></response>");
  const std::string brk = ReadCaptured("std_run.dbgp");
  engine.brk = TAnswer(brk);
  if (small.empty() || brk.empty()) {
    state.SkipWithError("captured packets not found in " VIREO_CAPTURED_DIR);
    return;
  }
  engine.socket.connectToHost(QHostAddress::LocalHost, form->ListenPort());
  engine.socket.waitForConnected(5000);
  engine.socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  engine.Send("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<init xmlns=\"urn:debugger_protocol_v1\" fileuri=\"" + file +
              "\" language=\"PHP\" protocol_version=\"1.0\" appid=\"1\" idekey=\"BENCH\"/>");
  QDeadlineTimer connected(10000);
  while (form->EngineList->count() < 2 && !connected.hasExpired()) QApplication::processEvents();

  // Every window the refresh updates resets its model once.
  int resets = 0;
  for (QTreeView* v : {form->StackForm->TreeView, form->LocalContextForm->TreeView,
                       form->GlobalContextForm->TreeView, form->WatchForm->TreeView})
    QObject::connect(v->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

  for (auto _ : state) {
    resets = 0;
    engine.answered = 0;
    engine.Send(engine.brk, engine.run_id);
    QDeadlineTimer deadline(60000);
    while ((resets < 4 || engine.answered < 9 || form->StackForm->TreeView->model()->rowCount() == 0) &&
           !deadline.hasExpired())
      QApplication::processEvents();
    if (deadline.hasExpired()) {
      state.SkipWithError("the window did not finish its refresh");
      break;
    }
  }
  engine.socket.disconnectFromHost();
}
BENCHMARK(BM_BreakRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithWindows(argc, argv); }
