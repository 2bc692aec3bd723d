#include "protocol/DbgpConnection.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>

#include "protocol/DbgpInternal.h"

namespace {

// A nested read handles its own packet and gives the outer call its document
// back, also when it leaves by an exception.
class TPacketScope {
 public:
  TPacketScope(TDbgpConnection& sock, pugi::xml_document& doc, std::shared_ptr<const std::string> storage)
      : sock_(sock),
        outer_xml_(sock.xml),
        outer_storage_(std::move(sock.xml_storage)) {
    sock_.xml = &doc;
    sock_.xml_storage = std::move(storage);
  }
  ~TPacketScope() {
    sock_.xml = outer_xml_;
    sock_.xml_storage = std::move(outer_storage_);
  }
  TPacketScope(const TPacketScope&) = delete;
  TPacketScope& operator=(const TPacketScope&) = delete;

 private:
  TDbgpConnection& sock_;
  pugi::xml_document* outer_xml_;
  std::shared_ptr<const std::string> outer_storage_;
};

// The most of an engine's text that one protocol log line holds. The raw
// console shows every line and keeps thousands: one line of megabytes
// freezes it for seconds as it is added and holds its size twice over.
constexpr size_t kLogTextBytes = size_t{64} << 10;

// A protocol log line: prefix and the engine's text, or, for a longer text,
// its head (never half a character) and the note with the text's whole size.
// Only the head is copied.
std::string LogLine(std::string_view prefix, std::string_view text) {
  const std::string_view head = Utf8Head(text, kLogTextBytes);
  const std::string note =
      head.size() < text.size() ? PropertyCutNote(std::to_string(text.size())) : std::string();
  std::string line;
  line.reserve(prefix.size() + head.size() + note.size());
  line.append(prefix).append(head).append(note);
  return line;
}

// The decimal length field; false for anything that is not a plain
// non-negative 32-bit number.
bool ParseLength(std::string_view text, size_t& length) {
  int value = 0;
  if (!ToInt(text, value) || text[0] == '-') return false;
  length = static_cast<size_t>(value);
  return true;
}

// The value of a length field of digits only, as far as it fits; a field
// too long for 64 bits reads as the largest value.
size_t LengthFieldValue(std::string_view digits) {
  size_t value = 0;
  for (const char c : digits) {
    const size_t d = static_cast<size_t>(c - '0');
    if (value > (SIZE_MAX - d) / 10) return SIZE_MAX;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

TDbgpConnection::TDbgpConnection(std::unique_ptr<IDbgpTransport> transport, IUserMessages& messages)
    : transport_(std::move(transport)), messages_(messages) {}

// The copies stay until the process ends: the editor may still show them.
TDbgpConnection::~TDbgpConnection() { transport_->Close(); }

std::string_view TDbgpConnection::Buffered() const {
  return std::string_view(buffer).substr(buffer_start_);
}

void TDbgpConnection::ShowMappingMessage(const std::string& text) { messages_.ShowMessage(text); }

pugi::xml_node TDbgpConnection::Root() const {
  return xml ? xml->document_element() : pugi::xml_node();
}

void TDbgpConnection::ReadDBGP() {
  TBusyGuard busy(busy_depth_);
  // A packet that cannot be handled costs that packet only: the packets
  // after it in the same read are still handled, and what failed is told
  // once they are.
  std::exception_ptr first;
  std::string errors;
  const auto start = std::chrono::steady_clock::now();
  more_to_read_ = false;
  for (;;) {
    try {
      if (!ReadNextPacket()) break;
    } catch (const EDbgpError& e) {
      if (!first) first = std::current_exception();
      if (!errors.empty()) errors += '\n';
      errors += e.what();
    }
    // A flood of packets is handled in slices, so that the user interface
    // runs between them; the owner reads again for the rest.
    if (std::chrono::steady_clock::now() - start >= read_slice) {
      // Bytes that came while packets were still waiting here were not
      // taken, and the owner is not told of them again: with no whole
      // packet left, they are taken now, or a stop could wait in the
      // transport until the engine, which waits for us, sends more.
      if (!stream_refused_ && !PacketBuffered()) transport_->ReceiveAvailable(buffer);
      more_to_read_ = !stream_refused_ && PacketBuffered();
      break;
    }
  }
  if (!first) return;
  // One failure keeps its own kind; several are told together.
  if (errors.find('\n') == std::string::npos) std::rethrow_exception(first);
  throw EDbgpError(errors);
}

bool TDbgpConnection::ReadNextPacket() {
  // After an oversized packet the stream has no known packet start left.
  if (stream_refused_) return false;
  // Drop what earlier passes consumed before the buffer grows again, so it
  // neither grows without bound nor is moved once per packet.
  if (buffer_start_ == buffer.size()) {
    buffer.clear();
    buffer_start_ = 0;
  } else if (buffer_start_ > 0 && buffer_start_ >= buffer.size() / 2) {
    buffer.erase(0, buffer_start_);
    buffer_start_ = 0;
  }
  // Whatever has come is taken into the buffer in one go, but only once
  // the packets already there are handled: a flood then waits in the
  // transport rather than growing the buffer.
  if (!PacketBuffered()) transport_->ReceiveAvailable(buffer);
  if (buffer_start_ == buffer.size()) return false;
  ReserveForPacket();
  // Up to the largest packet and its framing, an incomplete packet simply
  // waits; beyond it, no packet that ends later could be taken.
  const bool over_limit = Buffered().size() > max_packet_size + kFramingBytes;
  if (!over_limit && FirstPacketIncomplete()) return false;

  TPacket packet;
  if (!CutPacket(packet)) {
    if (over_limit) PacketTooLarge(Buffered().size(), false);
    return false;
  }
  if (packet.length > max_packet_size) PacketTooLarge(packet.length, true);
  HandlePacket(packet);
  return true;
}

void TDbgpConnection::PacketTooLarge(size_t size, bool exact) {
  // Nothing of this engine's can be read any more: the rest of the stream
  // has no known start. Its memory is given back before the user is told.
  std::string().swap(buffer);
  buffer_start_ = 0;
  stream_refused_ = true;
  transport_->Close();
  std::string engine = transport_->PeerAddress();
  if (!FInit.idekey.empty()) engine += " (IDE key " + FInit.idekey + ")";
  throw EDbgpError("The engine at " + engine + " sent a packet of " + (exact ? "" : "more than ") +
                   std::to_string(size) + " bytes, above the limit of " +
                   std::to_string(max_packet_size) +
                   " bytes; the connection with it was closed. If its data is really that large, "
                   "raise \"max_packet_mb\" in the settings.");
}

void TDbgpConnection::ReserveForPacket() {
  const std::string_view pending = Buffered();
  // A length field of more digits than the largest packet has can only
  // announce a packet above the limit, and waiting for its end would wait
  // for ever: the connection is closed at once, whether its NUL has come
  // or not.
  const size_t digits = std::min(pending.find_first_not_of("0123456789"), pending.size());
  if (digits > std::to_string(max_packet_size).size()) PacketTooLarge(LengthFieldValue(pending.substr(0, digits)), true);
  // A large packet arrives in many reads; making room for all of it once its
  // length is known saves the copies and the slack of a growing buffer.
  const size_t nul = pending.substr(0, 11).find('\0');
  size_t length = 0;
  if (nul == std::string_view::npos || !ParseLength(pending.substr(0, nul), length)) return;
  if (length > max_packet_size) PacketTooLarge(length, true);
  // A length field is no reason to take more memory than a real answer needs.
  constexpr size_t kMaxReserve = size_t{256} << 20;
  const size_t needed = buffer_start_ + nul + 1 + length + 1;
  if (needed > buffer.capacity() && needed <= kMaxReserve) buffer.reserve(needed);
}

bool TDbgpConnection::FirstPacketIncomplete() const {
  // The packets after the first may be cut anywhere by the read; only the
  // first one's end tells whether there is a packet to handle. Its length
  // field may lie; then its terminator ends it, which CutPacket finds.
  const std::string_view pending = Buffered();
  const size_t nul = pending.find('\0');
  if (nul == std::string_view::npos) return true;
  size_t length = 0;
  return ParseLength(pending.substr(0, nul), length) && pending.size() < nul + 1 + length + 1 &&
         pending.back() != '\0';
}

bool TDbgpConnection::PacketBuffered() const {
  const std::string_view pending = Buffered();
  const size_t nul = pending.find('\0');
  if (nul == std::string_view::npos) return false;
  size_t length = 0;
  const bool numeric = ParseLength(pending.substr(0, nul), length);
  if (numeric && nul + 1 + length < pending.size() && pending[nul + 1 + length] == '\0') return true;
  if (numeric && pending.size() < nul + 1 + length + 1) return false;
  return pending.find('\0', nul + 1) != std::string_view::npos;
}

bool TDbgpConnection::CutPacket(TPacket& packet) {
  const std::string_view pending = Buffered();
  const size_t nul = pending.find('\0');
  size_t length = 0;
  const bool numeric = ParseLength(pending.substr(0, nul), length);

  size_t end;  // offset of the packet's terminating NUL within pending
  if (numeric && nul + 1 + length < pending.size() && pending[nul + 1 + length] == '\0') {
    end = nul + 1 + length;
  } else if (numeric && pending.size() < nul + 1 + length + 1) {
    debugdata.push_back(LogLine("Error in len: " + std::to_string(pending.size()) + "<" +
                                    std::to_string(length) + ": ",
                                pending));
    return false;
  } else {
    // The length field is not a number or does not fit the data. The XML
    // holds no NUL, so the terminator still marks where the packet ends;
    // following it keeps this packet and every later one.
    end = pending.find('\0', nul + 1);
    if (end == std::string_view::npos) return false;
  }

  const size_t start = buffer_start_;
  if (start == 0 && end + 1 == buffer.size()) {
    // The packet is all there is (the usual case for a large one): take the
    // buffer over instead of copying it.
    packet.storage = std::move(buffer);
    packet.offset = nul + 1;
    packet.length = end - nul - 1;
    buffer = std::string();
    buffer_start_ = 0;
  } else {
    packet.storage.assign(buffer, start + nul + 1, end - nul - 1);
    packet.offset = 0;
    packet.length = packet.storage.size();
    buffer_start_ = start + end + 1;
  }
  return true;
}

void TDbgpConnection::HandlePacket(TPacket& packet) {
  // Logged before the parse below rewrites the bytes in place.
  debugdata.push_back(
      LogLine("Recv: ", std::string_view(packet.storage).substr(packet.offset, packet.length)));

  // The document is parsed in the packet's own bytes, which the property
  // trees parsed from it share instead of copying their texts.
  const auto storage = std::make_shared<std::string>(std::move(packet.storage));
  pugi::xml_document doc;
  TPacketScope scope(*this, doc, storage);

  // Xdebug declares iso-8859-1 but sends UTF-8.
  const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
      storage->data() + packet.offset, packet.length, kDbgpParseOptions, pugi::encoding_utf8);
  if (!parsed && parsed.status != pugi::status_no_document_element)
    throw EDbgpXmlError(std::string("The engine sent a packet whose XML does not parse: ") +
                        parsed.description() + " at byte " + std::to_string(parsed.offset));
  const pugi::xml_node root = doc.document_element();
  if (!root) throw EDbgpXmlError("The engine sent a packet without a root element");

  std::string error_text = GetErrorText(doc);

  try {
    const std::string_view name = root.name();
    if (name == "init") {
      // One connection is one session: a second init would make the owner
      // list the same connection twice, and everything it holds of the
      // first one would go stale.
      if (init_handled_)
        throw EDbgpError("The engine at " + transport_->PeerAddress() +
                         " sent a second init on its connection; it was ignored and the session goes on "
                         "with the first. If the script seems to hang, stop it and run it again.");
      init_handled_ = true;
      ProcessInit();
    } else if (name == "response") {
      last_response_command = root.attribute("command").value();
      int id = 0;
      const auto handler =
          ToInt(root.attribute("transaction_id").value(), id) ? reply_handlers_.find(id) : reply_handlers_.end();
      if (handler != reply_handlers_.end()) {
        // Taken out first: it runs once, and may send commands of its own.
        const TReplyHandler onReply = std::move(handler->second);
        reply_handlers_.erase(handler);
        TDbgpReply reply{root, xml_storage, std::move(error_text)};
        error_text.clear();
        onReply(*this, reply);
      } else {
        Dispatch(root);
      }
    } else if (name == "stream") {
      ProcessStream();
    } else if (name == "notify") {
      ProcessNotify();
    }
    // Any other root changes nothing.

    if (!error_text.empty()) ReportEngineError(root, error_text);
  } catch (const EDbgpError&) {
    throw;
  } catch (const std::exception& e) {
    throw EDbgpError(std::string("Handling the engine's \"") + root.name() +
                     "\" packet failed: " + e.what());
  } catch (...) {
    throw EDbgpError(std::string("Handling the engine's \"") + root.name() +
                     "\" packet failed with an unknown error");
  }
}

void TDbgpConnection::Dispatch(const pugi::xml_node& root) {
  const std::string_view command = root.attribute("command").value();
  if (command == "stack_get") ProcessStack(root);
  else if (command == "eval") ProcessEval(root, {});
  else if (command == "context_get") ProcessContext(root, -1);
  else if (command == "breakpoint_set") ProcessBreakpointSet();
  else if (command == "breakpoint_list") ProcessBreakpointList();
  // Nobody asked for these (a line typed in the raw console): nothing
  // waits for them, and the reader shows an error they hold.
  else if (command == "source" || command == "property_get" || command == "property_set" ||
           command == "feature_get" || command == "feature_set") return;
  else ProcessStatus();
}
