// The variable tree window on the context of a large script: showing it the
// first time (every node new), showing it again with the same values (the
// compare list full), and opening a node with 20,000 children loaded
// through a connection. Sizes 5,000 and 20,000 show how the cost grows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "BenchFakes.h"
#include "XdebugPackets.h"
#include "protocol/DbgpConnection.h"
#include "windows/DebugVarForms.h"

namespace {

constexpr int kAnswerTransID = 1000;

class BenchOwner : public IDebugFormOwner {
 public:
  TDbgpConnection* ActiveConnection() override { return active; }
  TDbgpConnection* active = nullptr;
};

// The context of the generated script at its break, parsed by the protocol
// client once per size.
class ParsedContext {
 public:
  explicit ParsedContext(int elements) {
    const std::string xml = LargeContextGetXml(elements);
    // The tree points into the document as into a packet's bytes; the list
    // keeps it.
    auto doc = std::make_shared<pugi::xml_document>();
    doc->load_buffer(xml.data(), xml.size(), kDbgpParseOptions, pugi::encoding_utf8);
    const std::string none;
    CountingMessages messages;
    TDbgpConnection parser(std::make_unique<OneShotTransport>(none), messages);
    parser.ParseProperties(doc->document_element(), list, doc);
  }
  ~ParsedContext() { FreePropertyChildren(list); }
  TPropertyItems list;
};

const TPropertyItems& Context(int elements) {
  static std::map<int, std::unique_ptr<ParsedContext>> parsed;
  auto& p = parsed[elements];
  if (!p) p = std::make_unique<ParsedContext>(elements);
  return p->list;
}

// Xdebug's answer to property_get -n $big: the same $big as in the context.
std::string BigPropertyAnswer(int elements, TPropertyForm form) {
  std::string xml = LargeContextGetXml(elements, kAnswerTransID, form);
  const std::string from = "command=\"context_get\" transaction_id=\"" + std::to_string(kAnswerTransID) + "\" context=\"0\"";
  xml.replace(xml.find(from), from.size(), "command=\"property_get\" transaction_id=\"" + std::to_string(kAnswerTransID) + "\"");
  return FramePacket(std::move(xml));
}

struct Window {
  Window() : form(new TDebugVarForm(&mainWindow, owner)) {}
  BenchOwner owner;
  TNppForm mainWindow{static_cast<TNppForm*>(nullptr)};
  TDebugVarForm* form;  // owned by mainWindow

  TDebugVarModel& Model() { return *static_cast<TDebugVarModel*>(form->TreeView->model()); }
  size_t Nodes() { return Model().Tree().NodeCount(); }
  bool AnyRed() {
    for (const TVarNode* n : Model().Tree().Root().children)
      if (n->changed) return true;
    return false;
  }
};

void SetCounters(benchmark::State& state, size_t nodes) {
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_SetVars_First(benchmark::State& state) {
  const TPropertyItems& list = Context(static_cast<int>(state.range(0)));
  Window w;
  for (auto _ : state) {
    state.PauseTiming();
    // An empty tree leaves an empty compare list: every node is new, as in
    // a window's first refresh.
    w.form->ClearVars();
    state.ResumeTiming();
    w.form->SetVars(list);
  }
  if (!w.AnyRed()) state.SkipWithError("the first refresh painted nothing red");
  SetCounters(state, w.Nodes());
}

void BM_SetVars_SameValues(benchmark::State& state) {
  const TPropertyItems& list = Context(static_cast<int>(state.range(0)));
  Window w;
  w.form->SetVars(list);
  for (auto _ : state) w.form->SetVars(list);
  if (w.AnyRed()) state.SkipWithError("an identical refresh painted something red");
  if (w.form->cmplist().size() != w.Nodes()) state.SkipWithError("the compare list is not full");
  SetCounters(state, w.Nodes());
}

// The user opens $big, whose children were not sent: the request goes out,
// the 8.4 MB answer is read and parsed by the connection, and the 20,000
// children (55,000 nodes below $big) are added, sorted and laid out.
void BM_ExpandNode_ThroughConnection(benchmark::State& state, TPropertyForm form) {
  const std::string answer = BigPropertyAnswer(static_cast<int>(state.range(0)), form);
  CountingMessages messages;
  auto transport = std::make_unique<OneShotTransport>(answer);
  OneShotTransport* engine = transport.get();
  TDbgpConnection sock(std::move(transport), messages);
  sock.state = TDbgpState::dsBreak;
  Window w;
  w.owner.active = &sock;
  TPropertyItem big = Context(static_cast<int>(state.range(0)))[0];
  big.children = nullptr;  // not sent: loaded on demand
  const TPropertyItems lazy{big};
  QTreeView* view = w.form->TreeView;
  for (auto _ : state) {
    state.PauseTiming();
    // A first opening: nothing remembered, so the refresh opens nothing.
    w.form->ClearVars();
    w.form->SetVars(lazy);
    sock.TransID = kAnswerTransID;
    state.ResumeTiming();
    view->expand(w.Model().index(0, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The answer arrives in one read.
    engine->Arm();
    sock.ReadDBGP();
    view->doItemsLayout();
  }
  if (w.Model().rowCount(w.Model().index(0, 0)) != state.range(0) || messages.shown != 0)
    state.SkipWithError("the children did not arrive");
  SetCounters(state, w.Nodes());
}

// The tree's share of the same: the children handed to the model as the
// request returns them, without the connection's reading and parsing.
void BM_ExpandNode_TreeOnly(benchmark::State& state) {
  const TPropertyItem& parsed = Context(static_cast<int>(state.range(0)))[0];
  TPropertyItem big = parsed;
  big.children = nullptr;
  const TPropertyItems lazy{big};
  Window w;
  for (auto _ : state) {
    state.PauseTiming();
    w.form->SetVars(lazy);
    TVarNode& node = *w.Model().Tree().Root().children[0];
    std::vector<TVarNode*> expand;
    state.ResumeTiming();
    w.Model().AddLoadedChildren(node, *parsed.children, expand);
  }
  SetCounters(state, w.Nodes());
}

// What no tree can spare: reading the fields of every item of the list,
// as SetVars does to copy them. When the list outgrows the caches this is a
// large part of the growth per node between 5,000 and 20,000.
void BM_ReadPropertyList(benchmark::State& state) {
  const TPropertyItems& list = Context(static_cast<int>(state.range(0)));
  size_t nodes = 0;
  std::vector<const TPropertyItems*> stack;
  for (auto _ : state) {
    size_t sum = 0;
    nodes = 0;
    stack.assign(1, &list);
    while (!stack.empty()) {
      const TPropertyItems* items = stack.back();
      stack.pop_back();
      for (const TPropertyItem& i : *items) {
        ++nodes;
        const std::string_view texts[] = {i.name, i.fullname, i.datatype, i.classname, i.size,       i.page,
                                          i.pagesize, i.address, i.key,  i.numchildren, i.data};
        for (const std::string_view text : texts)
          if (!text.empty()) sum += static_cast<unsigned char>(text[0]) + text.size();
        if (i.children != nullptr) stack.push_back(i.children);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  SetCounters(state, nodes);
}

BENCHMARK(BM_SetVars_First)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetVars_SameValues)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandNode_ThroughConnection, standard, TPropertyForm::Standard)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExpandNode_ThroughConnection, extended, TPropertyForm::Extended)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandNode_TreeOnly)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPropertyList)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
