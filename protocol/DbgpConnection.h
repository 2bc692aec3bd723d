// One DBGp connection with one script engine: frames the engine's packets,
// parses them, routes them to handlers that report through callbacks, sends
// commands with transaction ids, and hands each answer to the handler sent
// with its command.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "mapping/PathMapping.h"
#include "protocol/DbgpPlatform.h"
#include "protocol/DbgpTypes.h"

// How the engine's packets are parsed. XML turns a tab, CR or LF written as
// such in an attribute value into a space; Xdebug writes the tab of an array
// key as it is (name="a<TAB>b"), so the key read that way would name another
// element, or none. The value is kept exactly as sent; the engine escapes
// the line breaks it means (&#10;).
constexpr unsigned int kDbgpParseOptions = pugi::parse_default & ~pugi::parse_wconv_attribute;

// True for an expression the engine can look up again by name: a variable
// followed by any of ->name, ::name and ["key"] or [N].
bool IsVariablePath(std::string_view expression);

// The "resolved" attribute of a breakpoint element or of a breakpoint_set
// answer.
TBreakpointResolved ParseResolved(const pugi::xml_node& node);

// An engine's answer to one command, as its reply handler gets it.
struct TDbgpReply {
  // The <response> element; its document lives while the handler runs.
  pugi::xml_node root;
  // The packet's bytes, which property trees parsed from root keep alive.
  std::shared_ptr<const std::string> storage;
  // "DBGP Error: ..." when the engine refused the command; empty otherwise.
  std::string error;
};
using TReplyHandler = std::function<void(TDbgpConnection&, const TDbgpReply&)>;
// The bytes of a packet that storage keeps and its document was parsed in,
// as ParseProperties takes them; none without storage.
inline std::string_view PacketBytes(const std::shared_ptr<const std::string>& storage) {
  return storage ? std::string_view(*storage) : std::string_view();
}
// The answer to a property request: on failure error says what failed and
// list holds one item of datatype "Error". The receiver may move the list
// (and its tree) out; what it leaves is released after it returns.
using TPropertyDone = std::function<void(const std::string& error, TPropertyItems& list)>;

class TDbgpConnection : public TPathMapper {
 public:
  TDbgpConnection(std::unique_ptr<IDbgpTransport> transport, IUserMessages& messages);
  ~TDbgpConnection() override;
  TDbgpConnection(const TDbgpConnection&) = delete;
  TDbgpConnection& operator=(const TDbgpConnection&) = delete;

  // Reads what has arrived and handles the complete packets, for as long as
  // read_slice allows: what is left waits for the next call (MoreToRead).
  // May be entered again from inside a handler (a modal dialog runs the
  // event loop); the nested call consumes the following packets in order.
  // A packet that cannot be handled costs that packet only: the packets after
  // it are still handled, then EDbgpError (only) is thrown with what failed,
  // one line per packet.
  void ReadDBGP();

  // The last ReadDBGP stopped at the end of its slice with packets left:
  // the owner reads again once the event loop has run.
  bool MoreToRead() const { return more_to_read_; }
  const TInit& Init() const { return FInit; }
  // True while a ReadDBGP of this connection is on the stack; the owner
  // must not destroy the connection then.
  bool InUse() const { return busy_depth_ > 0; }
  IDbgpTransport& Transport() { return *transport_; }
  // Received bytes not yet consumed: an incomplete packet, or the packets
  // after the one being handled.
  std::string_view Buffered() const;

  // Callback properties; an unset callback is skipped.
  const TStackCB& OnDbgpStack() const { return FOnDbgpStack; }
  void OnDbgpStack(TStackCB cb) { FOnDbgpStack = std::move(cb); }
  const TBreakCB& OnDbgpBreak() const { return FOnDbgpBreak; }
  void OnDbgpBreak(TBreakCB cb) { FOnDbgpBreak = std::move(cb); }
  const TStreamCB& OnDbgpStream() const { return FOnDbgpStream; }
  void OnDbgpStream(TStreamCB cb) { FOnDbgpStream = std::move(cb); }
  const TInitCB& OnDbgpInit() const { return FOnDbgpInit; }
  void OnDbgpInit(TInitCB cb) { FOnDbgpInit = std::move(cb); }
  const TVarsCB& OnDbgpEval() const { return FOnDbgpEval; }
  void OnDbgpEval(TVarsCB cb) { FOnDbgpEval = std::move(cb); }
  const TContextCB& OnDbgpContext() const { return FOnDbgpContext; }
  void OnDbgpContext(TContextCB cb) { FOnDbgpContext = std::move(cb); }
  const TBreakpointsCB& OnDbgpBreakpoints() const { return FOnDbgpBreakpoints; }
  void OnDbgpBreakpoints(TBreakpointsCB cb) { FOnDbgpBreakpoints = std::move(cb); }
  // Every notify packet, in the order it came among the other packets.
  const TNotifyCB& OnDbgpNotify() const { return FOnDbgpNotify; }
  void OnDbgpNotify(TNotifyCB cb) { FOnDbgpNotify = std::move(cb); }

  // Command writer. Returns the transaction id used, or -1 when the
  // connection is gone and nothing was sent. Base64 is the plain data part.
  // onReply, when given, runs once with the answer to this command instead
  // of the callbacks; it is dropped unrun with the connection.
  int SendCommand(const std::string& Cmd, const std::string& Args = {},
                  const std::string& Base64 = {}, TReplyHandler onReply = {});
  // Sends a line typed by the user exactly as it is (UTF-8, one trailing
  // NUL, no transaction id) and logs it as "Raw: " + line. Returns false when
  // the connection is gone; nothing is sent or logged then.
  bool SendRaw(const std::string& line);
  void Resume(TRun runtype);
  // The answer reaches onStack, or OnDbgpStack without one.
  void GetStack(TStackCB onStack = {});
  // The answer reaches onContext, or OnDbgpContext without one, with the
  // context and the stack depth asked for (-1 for the engine's default).
  void GetContext(int Context, TContextCB onContext = {});
  void GetContext(int Context, int Depth, TContextCB onContext = {});
  void GetBreakpoints();
  // The contexts the engine has (context_names), in its order; an engine
  // that refuses gives none, without a message.
  void GetContextNames(TContextNamesCB onNames);
  void SetBreakpoint(const std::string& Filename, int Line);
  // Without a handler the answer goes unused (an error is shown); with one,
  // the handler reads the new id (attribute "id") or the error.
  void SetBreakpoint(const TBreakpoint& bp, TReplyHandler onReply = {});
  void UpdateBreakpoint(const TBreakpoint& bp);
  void RemoveBreakpoint(const TBreakpoint& bp, TReplyHandler onReply = {});
  void GetSource(const std::string& filename);
  // Evaluates expression; the result is named after it, and so are its
  // children where the expression is a variable path. The answer goes to
  // done, or to OnDbgpEval without one.
  int SendEval(const std::string& expression, TPropertyDone done = {});
  // Asks for the property request.fullname (a page of children, at a stack
  // depth, in a context, or the whole value, as the request says).
  int GetProperty(const TPropertyRequest& request, TPropertyDone done);
  // Sets the property where.fullname (looked up at where.depth in
  // where.context) to the engine's value of the expression value, then asks
  // for it again; done gets the new value, or what failed (the value is then
  // unchanged as far as the engine says). Returns -1 when nothing was sent;
  // done has run then.
  int SetProperty(const TPropertyRequest& where, const std::string& value, TPropertyDone done);
  // The value of expression as one line for display: "EXPR = TYPE: VALUE"
  // or "EXPR = ERROR"; TYPE as the variable trees show it, and VALUE at most
  // 120 bytes, a value shown in part marked with its whole size.
  int GetPropertyText(const std::string& expression, std::function<void(const std::string&)> done);
  // max_depth also bounds the depth of the trees read from the answers.
  void SetFeature(const std::string& FeatureName, const std::string& Value);
  // Asks the engine for extended properties, the only form in which names
  // with quotes or binary keys and values with NUL bytes arrive exact. For
  // the init handler, before anything else is asked; an engine that lacks
  // the feature refuses without a message to the user.
  void EnableExtendedProperties();

  // Asks whether the engine has the feature (feature_get) and turns it on
  // (feature_set ... -v 1) at once: an engine answers in order, so whatever
  // is sent after this (the breakpoints of a new engine) meets the feature
  // already on. A refusal of either is no error to the user; the engine then
  // works without it. FeatureSupported tells the answer once it came.
  void TurnOnFeature(const std::string& name);
  // Whether the engine answered a feature_get of TurnOnFeature with
  // supported="1"; false before that answer.
  bool FeatureSupported(const std::string& name) const;
  // Whether the engine has it and took its feature_set (success="1"); false
  // before both answers came.
  bool FeatureOn(const std::string& name) const;

  // Asks the engine to copy the script's output to us as stream packets
  // (stdout, and stderr where the engine supports it). A packet's text
  // reaches OnDbgpStream whole up to kStreamTextBytes; a longer one as its
  // head and "… (cut, SIZE bytes in all)".
  static constexpr size_t kStreamTextBytes = size_t{1} << 20;
  void CopyOutputStreams();

  // Fills list from the property elements among the children of element.
  // The texts of the tree point into element's document when that is the
  // packet being handled (xml), whose bytes the list then keeps; for any
  // other document they are copies.
  void ParseProperties(const pugi::xml_node& element, TPropertyItems& list);
  // The same for a document whose bytes storage keeps alive: the list holds
  // storage, so its tree points into them without a copy. packet, where
  // known, is the bytes the document was parsed in place in: its size bounds
  // the room reserved at once for child lists, and the attribute names that
  // lie in it are read a word at a time.
  // asked_name names a top-level property that comes without a full name
  // (an eval's result) when it is a variable path, and so its children.
  void ParseProperties(const pugi::xml_node& element, TPropertyItems& list,
                       std::shared_ptr<const void> storage, std::string_view packet = {},
                       std::string_view asked_name = {});
  // "DBGP Error: ..." for a document whose root's first child is an error
  // element, otherwise empty text.
  static std::string GetErrorText(const pugi::xml_document& doc);
  // Tells the user of the engine's error answer (root) in a message, except
  // the refusal of a command the engine cannot take in its state (it runs,
  // or ends): that is no fault of the user's, and only the log notes it.
  void ReportEngineError(const pugi::xml_node& root, const std::string& text);
  // Decodes the backslash escapes of a "dbgp:" source.
  static std::string UnescapeSource(const std::string& text);

  // --- fields ---
  // Document of the packet being handled; null between packets.
  pugi::xml_document* xml = nullptr;
  // Holds the bytes of xml's document while it is handled; null between packets.
  std::shared_ptr<const std::string> xml_storage;
  int TransID = 1;
  // Protocol log lines not yet shown; a line holds at most 64 KiB of what
  // the engine sent, and the size of the whole when it holds less.
  std::vector<std::string> debugdata;
  TStackList stack;
  // Why the engine stopped last; empty fields while it has not stopped or
  // did not say.
  TStopReason stop_reason;
  std::string last_response_command;
  TDbgpState state = TDbgpState::dsStarting;
  // The breaks the engine has reported: a value read at one break belongs to
  // it, and a list read at an earlier one must not be completed with values
  // of this one.
  int breaks = 0;
  bool stack_reentrant = false;
  // Limits against an engine that sends without end, copied from the
  // settings by the owner: the largest packet taken (a larger one, or a
  // length field above it, closes the connection), and the total bytes of
  // this connection's source copies.
  size_t max_packet_size = kDefaultMaxPacketSize;
  // How long one ReadDBGP handles packets before it leaves the rest for the
  // next. A connection on its own handles all it has in one read, whatever
  // the speed of the machine; the listener gives its connections
  // kDefaultReadSlice, short enough that a flood never freezes the user
  // interface, and reads again for the rest.
  std::chrono::microseconds read_slice = kWholeRead;
  static constexpr std::chrono::microseconds kWholeRead = std::chrono::hours(24);
  static constexpr std::chrono::microseconds kDefaultReadSlice{8000};
  size_t source_copy_limit = kDefaultSourceCopyLimit;
  // The number of this connection's source copies.
  size_t source_copy_count_limit = kDefaultSourceCopyCountLimit;
  static constexpr size_t kDefaultMaxPacketSize = size_t{256} << 20;
  static constexpr size_t kDefaultSourceCopyLimit = size_t{64} << 20;
  static constexpr size_t kDefaultSourceCopyCountLimit = 1000;

 protected:
  const std::string& MappingServer() const override { return FInit.server; }
  const std::string& MappingIdeKey() const override { return FInit.idekey; }
  void ShowMappingMessage(const std::string& text) override;
  void RequestSource(const std::string& uri) override;

 private:
  struct TPacket {
    std::string storage;  // holds the XML data at [offset, offset + length)
    size_t offset = 0;
    size_t length = 0;
  };
  // The length field (at most ten digits) and the two NULs around the XML.
  static constexpr size_t kFramingBytes = 12;
  // Reads and handles the next complete packet; false when there is none.
  bool ReadNextPacket();
  void ReserveForPacket();
  // Closes the connection and throws the user's message.
  [[noreturn]] void PacketTooLarge(size_t size, bool exact);
  // The first packet in the buffer has not all arrived yet.
  bool FirstPacketIncomplete() const;
  // Whether CutPacket would cut a packet from the buffer now.
  bool PacketBuffered() const;
  // Cuts the next complete packet from the buffer; false when there is none.
  bool CutPacket(TPacket& packet);
  void HandlePacket(TPacket& packet);
  void Dispatch(const pugi::xml_node& root);
  pugi::xml_node Root() const;
  void WriteSourceCopy(const std::string& uri, const std::string& text);
  // Tells the user once that no more copies are written (limit and the
  // setting that raises it).
  void SourceCopyLimitReached(const std::string& uri, const std::string& limit, const char* setting);

  void ProcessStatus();
  void SendContextGet(const std::string& args, int depth, TContextCB onContext);
  // Each reports to its own handler when given one, else to the callback.
  void ProcessContext(const pugi::xml_node& root, int depth, const TContextCB& onContext = {});
  void ProcessEval(const pugi::xml_node& root, const std::string& expression);
  // Parses an answer to a property request for done.
  void AnswerProperty(const TDbgpReply& reply, const std::string& fullname, const std::string& asked_name,
                      const TPropertyDone& done);
  void ProcessSource(const std::string& uri, const TDbgpReply& reply);
  void ProcessStream();
  void ProcessStack(const pugi::xml_node& root, const TStackCB& onStack = {});
  void ProcessBreakpointList();
  void ProcessBreakpointSet();
  void ProcessNotify();
  // Sets stop_reason from the message element of a status answer.
  void ReadStopReason(const pugi::xml_node& root);
  // One breakpoint element of a breakpoint list or notification.
  TBreakpoint ParseBreakpoint(const pugi::xml_node& node);
  void ProcessInit();

  std::unique_ptr<IDbgpTransport> transport_;
  IUserMessages& messages_;
  // Consumed packets are skipped by an offset, so that many packets in one
  // read are not each followed by a copy of the rest.
  std::string buffer;
  size_t buffer_start_ = 0;
  int busy_depth_ = 0;
  bool stream_refused_ = false;
  bool init_handled_ = false;
  bool more_to_read_ = false;
  // The levels of a property tree kept from an answer (KeptTreeDepth of the
  // max_depth set). Deeper levels are cut and marked, so a tree tens of
  // thousands of levels deep never reaches a window.
  int max_tree_depth_ = kMaxPropertyDepth;
  TInit FInit;
  size_t source_copy_bytes_ = 0;
  size_t source_copy_count_ = 0;
  // The handlers of the commands sent with one, by transaction id. Only
  // what was sent is kept, and at most kMaxReplyHandlers: an engine that
  // never answers cannot make it grow without end.
  std::map<int, TReplyHandler> reply_handlers_;
  static constexpr size_t kMaxReplyHandlers = 1024;
  bool source_copy_limit_reached_ = false;
  // The features TurnOnFeature asked about that the engine has.
  std::vector<std::string> supported_features_;
  // Those of them whose feature_set the engine took.
  std::vector<std::string> features_on_;

  TStackCB FOnDbgpStack;
  TBreakCB FOnDbgpBreak;
  TStreamCB FOnDbgpStream;
  TInitCB FOnDbgpInit;
  TVarsCB FOnDbgpEval;
  TContextCB FOnDbgpContext;
  TBreakpointsCB FOnDbgpBreakpoints;
  TNotifyCB FOnDbgpNotify;
};
