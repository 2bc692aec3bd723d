// libFuzzer target: arbitrary engine bytes through TDbgpConnection::ReadDBGP
// with every callback set, the way a session drives a connection.
//
// Input layout: a 5-byte control header, then the byte stream the engine
// sends.
//   byte 0, bit 0  use_source
//           bit 1  local_setup
//           bit 2-3 which mapping rows the connection gets (kMapSets)
//           bit 4  a message box runs a nested read (as a modal box's event
//                  loop does)
//           bit 5  property requests: one before the first read and one
//                  from the break, stack, context and eval callbacks, each
//                  checked when its answer comes
//           bit 6  the engine is at 10.0.0.6 instead of 127.0.0.1
//           bit 7  an eval of $x is sent first, so its answer is named $x
//   bytes 1-4      sizes of the chunks the stream arrives in, used in turn;
//                  0 hands out all the rest at once
// Each chunk is one read event. A message box hands out the next chunk and
// reads it in a nested call, nested at most kMaxNesting deep.
//
// Only EDbgpError may leave ReadDBGP; it is caught and reading goes on, as the
// socket layer does. Anything else escapes and aborts, which the fuzzer
// reports. Broken promises of the connection's interface abort too, and so
// does a chunked stream (without nested reads or waits, ending in a NUL) that
// gives another protocol log or other commands than the same bytes in one read.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/DbgpPlatform.h"
#include "protocol/DbgpTypes.h"
#include "protocol/DbgpConnection.h"

namespace {

constexpr size_t kHeaderSize = 5;
constexpr int kMaxNesting = 3;
// Callbacks that issue commands per item stop after this many items, so a
// long list does not turn one input into thousands of commands.
constexpr size_t kMaxItemsActedOn = 3;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_read_dbgp: %s\n", what);
  std::abort();
}

// Reads every byte of a text so that the sanitizers see a stale or
// overrun string; the sum keeps the reads from being optimised away.
volatile size_t g_sink = 0;
void Touch(const std::string& s) {
  size_t h = s.size();
  for (unsigned char c : s) h = h * 31 + c;
  g_sink = g_sink + h;
}

// A log line as a C string literal body, cut to a readable length.
std::string Printable(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size() && i < 300; ++i) {
    const unsigned char c = s[i];
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\%03o", c);
      out += hex;
    }
  }
  if (s.size() > 300) out += "...";
  return out;
}

// Without recursion: the reader takes trees of any depth, so the walk must too.
void WalkProperties(const TPropertyItems& top) {
  std::vector<const TPropertyItems*> lists{&top};
  while (!lists.empty()) {
    const TPropertyItems& list = *lists.back();
    lists.pop_back();
    for (const TPropertyItem& item : list) {
      for (const TPropertyText* s : {&item.name, &item.fullname, &item.datatype, &item.classname,
                                   &item.size, &item.page, &item.pagesize, &item.address, &item.key,
                                   &item.numchildren, &item.data}) {
        Touch(*s);
      }
      g_sink = g_sink + item.constant + item.haschildren;
      if (item.children) lists.push_back(item.children);
    }
  }
}

struct Controls {
  bool use_source = false;
  bool local_setup = false;
  unsigned map_set = 0;
  bool nested_message_reads = false;
  bool property_requests = false;
  bool remote_peer = false;
  bool eval_first = false;
  uint8_t chunk_sizes[4] = {0, 0, 0, 0};
};

Controls ParseControls(const uint8_t* header) {
  Controls c;
  c.use_source = header[0] & 0x01;
  c.local_setup = header[0] & 0x02;
  c.map_set = (header[0] >> 2) & 0x03;
  c.nested_message_reads = header[0] & 0x10;
  c.property_requests = header[0] & 0x20;
  c.remote_peer = header[0] & 0x40;
  c.eval_first = header[0] & 0x80;
  for (int i = 0; i < 4; ++i) c.chunk_sizes[i] = header[1 + i];
  return c;
}

const TMaps kMapSets[4] = {
    {},
    {{"", "", "file:///var/www/", "/home/me/www/"}},
    {{"", "", "file:///tmp/", "DBGP:"}, {"", "", "dbgp://", "/srv/never/"}},
    {{"10.0.0.5", "", "file:///", "/wrong/"},
     {"", "vireo", "file:///var/", "/home/me/var/"},
     {"", "", "", "/all/"}},
};

// The engine's side of the connection: the stream after the header, handed
// out chunk by chunk. Bytes of a released chunk are available until the
// reader takes them.
class ChunkedTransport : public IDbgpTransport {
 public:
  ChunkedTransport(std::string_view stream, const Controls& c)
      : stream_(stream), peer_(c.remote_peer ? "10.0.0.6" : "127.0.0.1") {
    for (int i = 0; i < 4; ++i) sizes_[i] = c.chunk_sizes[i];
  }

  // Makes the next chunk available; false when the engine has sent all.
  bool ReleaseChunk() {
    if (released_ >= stream_.size()) return false;
    size_t n = sizes_[next_size_++ % 4];
    if (n == 0 || n > stream_.size() - released_) n = stream_.size() - released_;
    released_ += n;
    return true;
  }
  // The engine hangs up.
  void Drop() { connected_ = false; }
  bool EverythingSent() const { return sent_.empty() || sent_.back() == '\0'; }
  const std::string& Sent() const { return sent_; }

  void ReceiveAvailable(std::string& buffer) override {
    buffer.append(stream_.substr(taken_, released_ - taken_));
    taken_ = released_;
  }
  void Send(std::string_view bytes) override {
    if (!connected_) Fail("Send on a connection that is not connected");
    sent_.append(bytes);
  }
  bool Connected() const override { return connected_; }
  std::string PeerAddress() const override { return peer_; }
  void Close() override { connected_ = false; }

 private:
  std::string_view stream_;
  std::string peer_;
  size_t sizes_[4];
  unsigned next_size_ = 0;
  size_t released_ = 0;
  size_t taken_ = 0;
  bool connected_ = true;
  std::string sent_;
};

class Harness;

// A modal box whose event loop may deliver the next read event.
class FakeMessages : public IUserMessages {
 public:
  explicit FakeMessages(Harness& h) : h_(h) {}
  void ShowMessage(const std::string& text) override;

 private:
  Harness& h_;
};

class Harness {
 public:
  Harness(std::string_view stream, const Controls& c)
      : controls_(c), messages_(*this), stream_size_(stream.size()) {
    auto transport = std::make_unique<ChunkedTransport>(stream, c);
    transport_ = transport.get();
    sock_ = std::make_unique<TDbgpConnection>(std::move(transport), messages_);
    sock_->use_source = c.use_source;
    sock_->local_setup = c.local_setup;
    sock_->maps = kMapSets[c.map_set];
    SetCallbacks();
  }

  ~Harness() {
    // Copies are named before the connection goes and removed after it, so
    // that no input leaves files behind for the next one.
    std::vector<std::string> copies;
    for (const std::string& uri : sock_->source_files) copies.push_back(sock_->GetSourceCopyName(uri));
    sock_.reset();
    for (const std::string& name : copies) unlink(name.c_str());
  }

  void Run() {
    if (controls_.eval_first) sock_->SendEval("$x");
    // The first read events may hold its answer.
    if (controls_.property_requests) PropertyRequest("$a[\"my key\"]");
    // Each turn is one read event. After the last chunk, reading goes on
    // while a packet fails: the failed packet is consumed, so every turn
    // makes progress, and more turns than bytes mean the reader is stuck.
    const size_t max_turns = 2 * stream_size_ + 8;
    for (size_t turn = 0;; ++turn) {
      if (turn > max_turns) Fail("ReadDBGP makes no progress after an error");
      const bool more = transport_->ReleaseChunk();
      const bool failed = !Read();
      CheckIdle();
      if (!more && !failed) break;
    }
    if (!transport_->EverythingSent()) Fail("a command was sent without its terminating NUL");
  }

  // Reads below an outer call, as a nested event loop would.
  void NestedRead() {
    if (nesting_ >= kMaxNesting) return;
    ++nesting_;
    Read();
    --nesting_;
  }

  bool NestedReadsFromMessages() const { return controls_.nested_message_reads; }
  ChunkedTransport& Transport() { return *transport_; }

  // What the connection did: its protocol log without the "Error in len: "
  // lines (those depend on where a read ended), and every byte it sent.
  std::vector<std::string> Trace() const {
    std::vector<std::string> trace;
    for (const std::string& line : sock_->debugdata)
      if (line.rfind("Error in len: ", 0) != 0) trace.push_back(line);
    trace.push_back(transport_->Sent());
    return trace;
  }

 private:
  // False when the reader reported an error for a packet.
  bool Read() {
    try {
      sock_->ReadDBGP();
      return true;
    } catch (const EDbgpError& e) {
      Touch(e.what());
      return false;
    }
  }

  // Between read events nothing of the connection may be left in use.
  void CheckIdle() const {
    if (sock_->InUse()) Fail("InUse() still true after the outermost ReadDBGP returned");
    if (sock_->xml != nullptr) Fail("xml still set between packets");
  }

  void CheckInCallback(TDbgpConnection& sender) const {
    if (&sender != sock_.get()) Fail("callback reports another connection");
    if (!sender.InUse()) Fail("InUse() false inside a callback");
    if (sender.xml == nullptr) Fail("xml empty while its packet is handled");
  }

  static void CheckPropertyResult(const std::string& result, const TPropertyItems& list) {
    Touch(result);
    WalkProperties(list);
    if (!result.empty() && (list.size() != 1 || list[0].datatype != "Error"))
      Fail("a failed property request does not hand over one item of datatype Error");
  }

  // A property request, as the watch window and the tooltip make them, from
  // inside a callback too; its answer is checked when it comes.
  void PropertyRequest(const std::string& expr) {
    if (!controls_.property_requests) return;
    // Both forms, chosen by the expression so that one input always takes
    // the same one.
    if (expr.size() % 2 == 0) {
      sock_->GetPropertyText(expr, [this](const std::string& text) {
        CheckInCallback(*sock_);
        Touch(text);
      });
    } else {
      TPropertyRequest request;
      request.fullname = expr;
      sock_->GetProperty(request, [](const std::string& error, TPropertyItems& list) {
        CheckPropertyResult(error, list);
      });
    }
  }

  void SetCallbacks() {
    TDbgpConnection& s = *sock_;
    s.OnDbgpInit([this](TDbgpConnection& sender, const TInit& init) {
      CheckInCallback(sender);
      for (const std::string* f : {&init.filename, &init.language, &init.appid, &init.idekey, &init.server})
        Touch(*f);
      sender.SetFeature("max_depth", "3");
      // Maps the script's local name back to a URI.
      sender.SetBreakpoint(init.filename, 7);
      sender.Resume(TRun::StepInto);
    });
    s.OnDbgpBreak([this](TDbgpConnection& sender, bool stopped) {
      CheckInCallback(sender);
      if (stopped) {
        sender.Resume(TRun::Run);
        return;
      }
      sender.GetStack();
      sender.GetBreakpoints();
      sender.GetContext(0);
      PropertyRequest("$this->items[0]");
    });
    s.OnDbgpStack([this](TDbgpConnection& sender, const TStackList& stack) {
      CheckInCallback(sender);
      for (const TStackItem& item : stack) {
        Touch(item.stacktype);
        Touch(item.filename);
        Touch(item.where);
        g_sink = g_sink + item.level + item.lineno;
      }
      if (!stack.empty()) {
        sender.GetContext(0, stack.back().level);
        PropertyRequest("$b");
      }
    });
    s.OnDbgpStream([this](TDbgpConnection& sender, const std::string& stream, const std::string& data) {
      CheckInCallback(sender);
      Touch(stream);
      Touch(data);
    });
    auto vars = [this](TDbgpConnection& sender, int context, const TPropertyItems& list) {
      CheckInCallback(sender);
      g_sink = g_sink + context;
      WalkProperties(list);
      // Asks again by the full name the parser gave, as expanding a node does.
      if (!list.empty() && !list[0].fullname.empty()) PropertyRequest(list[0].fullname);
    };
    s.OnDbgpContext([vars](TDbgpConnection& sender, int context, int, const TPropertyItems& list) {
      vars(sender, context, list);
    });
    s.OnDbgpEval(vars);
    s.OnDbgpBreakpoints([this](TDbgpConnection& sender, const TBreakpoints& breakpoints) {
      CheckInCallback(sender);
      for (size_t i = 0; i < breakpoints.size(); ++i) {
        const TBreakpoint& bp = breakpoints[i];
        for (const std::string* f : {&bp.id, &bp.filename, &bp.functionname, &bp.classname,
                                     &bp.hit_condition, &bp.exception, &bp.expression})
          Touch(*f);
        g_sink = g_sink + bp.lineno + bp.hit_count + bp.hit_value + bp.enabled + bp.temporary +
                 static_cast<int>(bp.breakpointtype);
        if (i < kMaxItemsActedOn) {
          // Sends it again (mapping its file back to a URI) and updates it.
          sender.SetBreakpoint(bp);
          sender.UpdateBreakpoint(bp);
        }
      }
    });
    s.OnDbgpNotify([this](TDbgpConnection& sender, const TNotification& n) {
      CheckInCallback(sender);
      for (const std::string* f : {&n.name, &n.filename, &n.kind, &n.message, &n.breakpoint.id, &n.breakpoint.filename})
        Touch(*f);
      g_sink = g_sink + n.lineno + n.breakpoint.lineno + static_cast<int>(n.breakpoint.resolved);
      WalkProperties(n.value);
    });
  }

  Controls controls_;
  FakeMessages messages_;
  ChunkedTransport* transport_ = nullptr;  // owned by sock_
  std::unique_ptr<TDbgpConnection> sock_;
  size_t stream_size_;
  int nesting_ = 0;
};

void FakeMessages::ShowMessage(const std::string& text) {
  Touch(text);
  if (!h_.NestedReadsFromMessages()) return;
  h_.Transport().ReleaseChunk();
  h_.NestedRead();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return -1;  // not a usable input: keep it out of the corpus
  const Controls controls = ParseControls(data);
  const std::string_view stream(reinterpret_cast<const char*>(data) + kHeaderSize, size - kHeaderSize);
  std::vector<std::string> trace;
  {
    Harness h(stream, controls);
    h.Run();
    trace = h.Trace();
  }
  // Where the reads end must not change what is handled, as long as nothing
  // reads in between (no nested reads) and the last read ends on a
  // packet boundary candidate (a NUL): then the same stream in one read must
  // give the same log and the same commands.
  const bool chunked = controls.chunk_sizes[0] || controls.chunk_sizes[1] ||
                       controls.chunk_sizes[2] || controls.chunk_sizes[3];
  if (chunked && !controls.nested_message_reads && !stream.empty() &&
      stream.back() == '\0') {
    Controls whole = controls;
    for (uint8_t& n : whole.chunk_sizes) n = 0;
    std::vector<std::string> whole_trace;
    {
      Harness h(stream, whole);
      h.Run();
      whole_trace = h.Trace();
    }
    if (trace != whole_trace) {
      size_t i = 0;
      while (i < trace.size() && i < whole_trace.size() && trace[i] == whole_trace[i]) ++i;
      std::fprintf(stderr, "first difference at entry %zu:\n  in chunks:   \"%s\"\n  in one read: \"%s\"\n",
                   i, i < trace.size() ? Printable(trace[i]).c_str() : "(none)",
                   i < whole_trace.size() ? Printable(whole_trace[i]).c_str() : "(none)");
      Fail("the same bytes in other chunks were handled differently");
    }
  }
  return 0;
}
