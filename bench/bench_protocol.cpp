// Throughput of the packet reader on what a real session sends: one huge
// context_get answer beside pugixml's own speed on the same bytes, many
// small packets in one read, and the property tree parser alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "BenchFakes.h"
#include "XdebugPackets.h"
#include "protocol/DbgpConnection.h"

namespace {

constexpr int kBigElements = 20000;
constexpr double kMiB = 1024.0 * 1024.0;

// The large answer in the standard form and as the engine sends it with
// extended properties on.
const std::string& LargeXml(TPropertyForm form = TPropertyForm::Standard) {
  static const std::string standard = LargeContextGetXml(kBigElements);
  static const std::string extended = LargeContextGetXml(kBigElements, 6, TPropertyForm::Extended);
  return form == TPropertyForm::Extended ? extended : standard;
}
const std::string& LargePacket(TPropertyForm form) {
  static const std::string standard = FramePacket(std::string_view(LargeXml(TPropertyForm::Standard)));
  static const std::string extended = FramePacket(std::string_view(LargeXml(TPropertyForm::Extended)));
  return form == TPropertyForm::Extended ? extended : standard;
}

// A connection whose every read delivers the same prepared bytes.
struct Connection {
  explicit Connection(const std::string& bytes) {
    auto t = std::make_unique<OneShotTransport>(bytes);
    transport = t.get();
    sock = std::make_unique<TDbgpConnection>(std::move(t), messages);
    // As the default settings have it: the engine's files are this
    // machine's, so a stop's file maps without a message.
    sock->local_setup = true;
  }
  // One read event as the main window handles it: read, then take the log.
  void Read() {
    transport->Arm();
    sock->ReadDBGP();
    sock->debugdata.clear();
  }

  CountingMessages messages;
  OneShotTransport* transport = nullptr;
  std::unique_ptr<TDbgpConnection> sock;
};

size_t CountItems(const TPropertyItems& list) {
  size_t n = list.size();
  for (const auto& item : list)
    if (item.children) n += CountItems(*item.children);
  return n;
}

// Every property of the large answer has a name; "?" means one was lost.
size_t CountUnnamed(const TPropertyItems& list) {
  size_t n = 0;
  for (const auto& item : list) {
    n += item.name == "?";
    if (item.children) n += CountUnnamed(*item.children);
  }
  return n;
}

size_t CountPropertyElements(const pugi::xml_node& parent) {
  size_t n = 0;
  for (pugi::xml_node p = parent.child("property"); p; p = p.next_sibling("property"))
    n += 1 + CountPropertyElements(p);
  return n;
}

// A connection set up for the large packet, with its answer checked once so
// that a broken reader cannot pass for a fast one.
struct LargePacketReader {
  explicit LargePacketReader(TPropertyForm form) : form(form), conn(LargePacket(form)) {
    conn.sock->OnDbgpContext([this](TDbgpConnection&, int, int, const TPropertyItems& list) {
      ++contexts;
      benchmark::DoNotOptimize(list.data());
      if (count_items) {
        items = CountItems(list);
        unnamed = CountUnnamed(list);
      }
    });
  }

  // Empty text when one read hands the whole tree to OnDbgpContext.
  std::string Check() {
    count_items = true;
    try {
      conn.transport->Arm();
      conn.sock->ReadDBGP();
    } catch (const EDbgpError& e) {
      return std::string("ReadDBGP failed: ") + e.what();
    }
    count_items = false;
    if (contexts != 1) return "OnDbgpContext was called " + std::to_string(contexts) + " times";
    pugi::xml_document doc;
    const std::string& xml = LargeXml(form);
    doc.load_buffer(xml.data(), xml.size(), kDbgpParseOptions, pugi::encoding_utf8);
    if (const size_t expected = CountPropertyElements(doc.document_element()); items != expected)
      return "the tree holds " + std::to_string(items) + " of " + std::to_string(expected) + " properties";
    if (unnamed != 0) return std::to_string(unnamed) + " properties came out without their names";
    if (conn.messages.shown != 0) return "message box: " + conn.messages.last;
    if (conn.sock->debugdata.size() != 1) return "expected one log line";
    conn.sock->debugdata.clear();
    return {};
  }

  TPropertyForm form;
  Connection conn;
  int contexts = 0;
  size_t items = 0;
  size_t unnamed = 0;
  bool count_items = false;
};

// What any DOM client must at least do: load the bytes and visit every
// property with its attributes and value.
size_t WalkProperties(const pugi::xml_node& parent) {
  size_t seen = 0;
  for (pugi::xml_node p = parent.child("property"); p; p = p.next_sibling("property")) {
    ++seen;
    for (pugi::xml_attribute a = p.first_attribute(); a; a = a.next_attribute()) seen += *a.value() != 0;
    seen += *p.first_child().value() != 0;
    seen += WalkProperties(p);
  }
  return seen;
}

size_t ReferenceLoadAndWalk(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) return 0;
  return WalkProperties(doc.document_element());
}

void BM_LargePacket_ReadDBGP(benchmark::State& state, TPropertyForm form) {
  LargePacketReader reader(form);
  if (auto error = reader.Check(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) reader.conn.Read();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(LargeXml(form).size()));
}
BENCHMARK_CAPTURE(BM_LargePacket_ReadDBGP, standard, TPropertyForm::Standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargePacket_ReadDBGP, extended, TPropertyForm::Extended)->Unit(benchmark::kMillisecond);

void BM_LargePacket_PugixmlReference(benchmark::State& state, TPropertyForm form) {
  const std::string& xml = LargeXml(form);
  if (ReferenceLoadAndWalk(xml) == 0) {
    state.SkipWithError("pugixml did not load the packet");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceLoadAndWalk(xml));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK_CAPTURE(BM_LargePacket_PugixmlReference, standard, TPropertyForm::Standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargePacket_PugixmlReference, extended, TPropertyForm::Extended)->Unit(benchmark::kMillisecond);

// Both sides in turn within each iteration, so that clock changes, cache
// state and neighbours on the machine hit them alike; the ratio comes from
// the two summed times. ratio >= 1 means we are as fast as the reference.
void BM_LargePacket_OursVsReference(benchmark::State& state, TPropertyForm form) {
  const std::string& xml = LargeXml(form);
  LargePacketReader reader(form);
  if (auto error = reader.Check(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    reader.conn.Read();
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(ReferenceLoadAndWalk(xml));
    const auto t2 = Clock::now();
    ours += t1 - t0;
    reference += t2 - t1;
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(xml.size());
  const double ours_s = std::chrono::duration<double>(ours).count();
  const double reference_s = std::chrono::duration<double>(reference).count();
  state.counters["ours_MiB_per_s"] = bytes / ours_s / kMiB;
  state.counters["ref_MiB_per_s"] = bytes / reference_s / kMiB;
  state.counters["ratio"] = reference_s / ours_s;
}
BENCHMARK_CAPTURE(BM_LargePacket_OursVsReference, standard, TPropertyForm::Standard)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_LargePacket_OursVsReference, extended, TPropertyForm::Extended)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// n step_over answers arriving in one read. The per-packet time must not
// grow with n: a reader that copies the rest of the buffer after each
// packet is quadratic and shows here at once.
void BM_SmallPacketsInOneRead(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::string bytes;
  for (int id = 1; id <= n; ++id) bytes += FramePacket(StepOverResponseXml(id));
  Connection conn(bytes);
  int breaks = 0;
  conn.sock->OnDbgpBreak([&](TDbgpConnection&, bool stopped) { breaks += stopped ? 1000000 : 1; });

  try {
    conn.transport->Arm();
    conn.sock->ReadDBGP();
  } catch (const EDbgpError& e) {
    state.SkipWithError((std::string("ReadDBGP failed: ") + e.what()).c_str());
    return;
  }
  if (breaks != n || conn.sock->debugdata.size() != static_cast<size_t>(n) || conn.messages.shown != 0) {
    state.SkipWithError("not every packet reached OnDbgpBreak exactly once");
    return;
  }
  conn.sock->debugdata.clear();

  for (auto _ : state) conn.Read();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["per_packet"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}
BENCHMARK(BM_SmallPacketsInOneRead)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The parser alone, on the tree of the large answer: $big with its 20,000
// elements and everything nested in them.
void BM_ParseProperties_FreePropertyChildren(benchmark::State& state) {
  const std::string xml = LargeContextGetXml(static_cast<int>(state.range(0)));
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), kDbgpParseOptions, pugi::encoding_utf8)) {
    state.SkipWithError("pugixml did not load the packet");
    return;
  }
  const std::string none;
  Connection conn(none);
  const pugi::xml_node root = doc.document_element();

  size_t items = 0;
  {
    TPropertyItems list;
    // The document outlives every list: nothing needs to keep it.
    conn.sock->ParseProperties(root, list, nullptr);
    items = CountItems(list);
    FreePropertyChildren(list);
  }
  if (const size_t expected = CountPropertyElements(root); items != expected) {
    state.SkipWithError(("ParseProperties made " + std::to_string(items) + " items of " +
                         std::to_string(expected) + " property elements").c_str());
    return;
  }

  for (auto _ : state) {
    TPropertyItems list;
    conn.sock->ParseProperties(root, list, nullptr);
    FreePropertyChildren(list);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(items));
  state.counters["properties"] = static_cast<double>(items);
}
BENCHMARK(BM_ParseProperties_FreePropertyChildren)->Arg(kBigElements)->Unit(benchmark::kMillisecond);

// Where the time of the large read goes, phase by phase, on the same bytes
// in one process: the counters are milliseconds per read. "copy" is what the
// transport does (the bytes into the packet buffer), "load" pugixml's own
// in-place parse with the connection's options, "ref_load" the same parse
// with pugixml's defaults as the reference loads, "ref_walk" the reference's
// visit of every property, attribute and value, "pugi_calls" a visit asking
// pugixml for everything our parser must ask it (every attribute's name and
// value, the type and name of every child node, the text), "records" our
// records built from the loaded document, "free" their release. "record_writes" is no part of our read but
// what any record of the tree must cost besides pugixml's calls: one fresh
// record written per property.
size_t VisitAsOursDoes(const pugi::xml_node& parent) {
  size_t seen = 0;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    seen += static_cast<unsigned char>(*c.name());
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
      seen += static_cast<unsigned char>(*a.name()) + static_cast<unsigned char>(*a.value());
    const pugi::xml_node first = c.first_child();
    if (first && first.type() != pugi::node_element) seen += static_cast<unsigned char>(*first.value());
    seen += VisitAsOursDoes(c);
  }
  return seen;
}

void BM_LargePacket_Breakdown(benchmark::State& state, TPropertyForm form) {
  const std::string& xml = LargeXml(form);
  const std::string none;
  Connection conn(none);
  std::string buffer(xml.size(), '\0');
  using Clock = std::chrono::steady_clock;
  std::string ref_buffer(xml.size(), '\0');
  Clock::duration ref_load{};
  enum { kCopy, kLoad, kRefWalk, kPugiCalls, kRecords, kFree, kRecordWrites, kPhases };
  Clock::duration spent[kPhases] = {};
  size_t items = 0;
  for (auto _ : state) {
    {
      std::memcpy(ref_buffer.data(), xml.data(), xml.size());
      pugi::xml_document ref_doc;
      const auto loading = Clock::now();
      ref_doc.load_buffer_inplace(ref_buffer.data(), ref_buffer.size(), pugi::parse_default, pugi::encoding_utf8);
      ref_load += Clock::now() - loading;
    }
    Clock::time_point t[kPhases + 1];
    t[kCopy] = Clock::now();
    std::memcpy(buffer.data(), xml.data(), xml.size());
    t[kLoad] = Clock::now();
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(buffer.data(), buffer.size(), kDbgpParseOptions, pugi::encoding_utf8)) {
      state.SkipWithError("pugixml did not load the packet");
      return;
    }
    t[kRefWalk] = Clock::now();
    const pugi::xml_node root = doc.document_element();
    benchmark::DoNotOptimize(WalkProperties(root));
    t[kPugiCalls] = Clock::now();
    benchmark::DoNotOptimize(VisitAsOursDoes(root));
    t[kRecords] = Clock::now();
    auto list = std::make_unique<TPropertyItems>();
    // The packet's size, as the connection gives it.
    conn.sock->ParseProperties(root, *list, nullptr, buffer);
    const auto built = Clock::now();
    items = CountItems(*list);
    t[kFree] = Clock::now();
    // The tree's storage goes with the list.
    FreePropertyChildren(*list);
    list.reset();
    t[kRecordWrites] = Clock::now();
    {
      std::vector<TPropertyItem> written(items);
      benchmark::DoNotOptimize(written.data());
      t[kPhases] = Clock::now();
    }
    for (int i = 0; i < kPhases; ++i) spent[i] += t[i + 1] - t[i];
    // Counting the items is the benchmark's, not the records'.
    spent[kRecords] -= t[kFree] - built;
  }
  const double n = static_cast<double>(state.iterations());
  const char* names[kPhases] = {"copy", "load", "ref_walk", "pugi_calls", "records", "free", "record_writes"};
  for (int i = 0; i < kPhases; ++i)
    state.counters[names[i]] = std::chrono::duration<double, std::milli>(spent[i]).count() / n;
  state.counters["ref_load"] = std::chrono::duration<double, std::milli>(ref_load).count() / n;
  state.counters["properties"] = static_cast<double>(items);
}
BENCHMARK_CAPTURE(BM_LargePacket_Breakdown, standard, TPropertyForm::Standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargePacket_Breakdown, extended, TPropertyForm::Extended)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
