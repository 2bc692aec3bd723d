/*
 * Builds the command lines sent to the script engine and ties them to the code that takes the
 * answers. Requests go through SendCommand, which numbers them from TransID and keeps a given
 * handler in reply_handlers_ under that number; SendRaw alone bypasses both. When the answer is
 * read, HandlePacket finds the handler by its transaction id and runs it once, while an answer
 * without one goes through Dispatch by command name. Handlers run after the requesting method has
 * returned, so they capture what they need by value and get the connection as an argument.
 */
#include <algorithm>

#include "protocol/Base64.h"
#include "mapping/TextUtil.h"
#include "protocol/DbgpInternal.h"
#include "protocol/DbgpConnection.h"

// Only a space or a double quote forces quoting, and backslashes are doubled only inside the
// quoted form: a\b goes out unchanged, while a b\c becomes "a b\\c".
std::string QuoteArg(const std::string& value) {
  if (value.find_first_of(" \"") == std::string::npos) return value;
  std::string out = "\"";
  for (const char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

// A null result tells Resume to send nothing and to leave state as it is, which is the case for
// Detach.
const char* ResumeCommand(TRun runtype) {
  switch (runtype) {
    case TRun::Run: return "run";
    case TRun::StepInto: return "step_into";
    case TRun::StepOver: return "step_over";
    case TRun::StepOut: return "step_out";
    case TRun::Stop: return "stop";
    case TRun::Detach: return nullptr;
  }
  return nullptr;
}

// An option without its value is a parse error to the engine: with no hit
// condition only the hit value goes out.
std::string HitArgs(const TBreakpoint& bp) {
  // The leading space lets callers append the result directly: hit value 5 with condition >= gives
  // " -h 5 -o >=".
  std::string args = " -h " + std::to_string(bp.hit_value);
  if (!bp.hit_condition.empty()) args += " -o " + bp.hit_condition;
  return args;
}

}  // namespace

// Callers pass Base64 as plain bytes, encoded only here. With id 7, the command breakpoint_set,
// arguments "-t conditional" and data "$a>1" give "breakpoint_set -i 7 -t conditional -- JGE+MQ".
int TDbgpConnection::SendCommand(const std::string& Cmd, const std::string& Args,
                                const std::string& Base64, TReplyHandler onReply) {
  if (!transport_->Connected()) return -1;
  const int id = TransID++;
  // The map is ordered by id and ids count upwards, so begin() is the oldest request. A handler
  // dropped this way never runs; a late answer to it would go through Dispatch.
  if (onReply) {
    // The oldest request has waited longest: an engine that has not answered
    // it by now is not going to.
    if (reply_handlers_.size() >= kMaxReplyHandlers) reply_handlers_.erase(reply_handlers_.begin());
    reply_handlers_.emplace(id, std::move(onReply));
  }
  std::string line = Cmd + " -i " + std::to_string(id);
  if (!Args.empty()) line += " " + Args;
  if (!Base64.empty()) line += " -- " + Base64Encode(Base64);
  // The NUL that ends the command goes into a copy, so the log line below stays free of it.
  std::string bytes = line;
  bytes += '\0';
  transport_->Send(bytes);
  debugdata.push_back("Send: " + line);
  return id;
}

bool TDbgpConnection::SendRaw(const std::string& line) {
  if (!transport_->Connected()) return false;
  std::string bytes = line;
  bytes += '\0';
  transport_->Send(bytes);
  debugdata.push_back("Raw: " + line);
  return true;
}

void TDbgpConnection::Resume(TRun runtype) {
  const char* command = ResumeCommand(runtype);
  if (!command) return;
  state = TDbgpState::dsRunning;
  SendCommand(command);
}

void TDbgpConnection::GetStack(TStackCB onStack) {
  if (!onStack) {
    SendCommand("stack_get");
    return;
  }
  SendCommand("stack_get", {}, {}, [onStack = std::move(onStack)](TDbgpConnection& sock, const TDbgpReply& reply) {
    sock.ProcessStack(reply.root, onStack);
    // HandlePacket hands the error text over to the reply and then shows none itself, so a handler
    // that wants the user to see the error must report it.
    if (!reply.error.empty()) sock.ReportEngineError(reply.root, reply.error);
  });
}

void TDbgpConnection::GetContext(int Context, TContextCB onContext) {
  SendContextGet("-c " + std::to_string(Context), -1, std::move(onContext));
}

void TDbgpConnection::GetContext(int Context, int Depth, TContextCB onContext) {
  SendContextGet("-c " + std::to_string(Context) + " -d " + std::to_string(Depth), Depth, std::move(onContext));
}

// The depth travels with the handler so that ProcessContext knows which stack level was asked for;
// -1 means that no -d was sent.
void TDbgpConnection::SendContextGet(const std::string& args, int depth, TContextCB onContext) {
  SendCommand("context_get", args, {},
              [depth, onContext = std::move(onContext)](TDbgpConnection& sock, const TDbgpReply& reply) {
                sock.ProcessContext(reply.root, depth, onContext);
              });
}

void TDbgpConnection::GetBreakpoints() { SendCommand("breakpoint_list"); }

void TDbgpConnection::GetContextNames(TContextNamesCB onNames) {
  SendCommand("context_names", {}, {}, [onNames = std::move(onNames)](TDbgpConnection& sock, const TDbgpReply& reply) {
    TContextNames names;
    // A refusal leaves names empty, and onNames still runs, so the caller gets an answer either
    // way.
    if (reply.error.empty()) {
      for (pugi::xml_node node = reply.root.child("context"); node && names.size() < kMaxContexts;
           node = node.next_sibling("context")) {
        int id = 0;
        // An id is what context_get -c takes back: a whole number, once.
        if (!ToInt(node.attribute("id").value(), id) || id < 0) continue;
        // The first context with an id wins: ids 0, 1, 1, -2 and x leave 0 and 1. Skipped elements
        // do not count towards kMaxContexts.
        if (std::any_of(names.begin(), names.end(), [id](const TContextName& n) { return n.id == id; })) continue;
        names.push_back({id, std::string(Utf8Head(node.attribute("name").value(), kMaxContextNameBytes))});
      }
    }
    if (onNames) onNames(sock, names);
  });
}

void TDbgpConnection::SetBreakpoint(const std::string& Filename, int Line) {
  const std::string uri = MapLocalFile(Filename);
  // A file that maps to no URI has no name the engine could look up, so nothing is sent.
  if (uri.empty()) return;
  SendCommand("breakpoint_set", "-t line -f " + QuoteArg(uri) + " -n " + std::to_string(Line));
}

void TDbgpConnection::SetBreakpoint(const TBreakpoint& bp, TReplyHandler onReply) {
  std::string args = std::string("-t ") + BreakpointTypeName(bp.breakpointtype);
  if (!bp.filename.empty()) {
    const std::string uri = MapLocalFile(bp.filename);
    if (uri.empty()) return;
    args += " -f " + QuoteArg(uri) + " -n " + std::to_string(bp.lineno);
  }
  args += bp.enabled ? " -s enabled" : " -s disabled";
  if (!bp.functionname.empty()) args += " -m " + QuoteArg(bp.functionname);
  if (!bp.classname.empty()) args += " -a " + QuoteArg(bp.classname);
  if (bp.temporary) args += " -r 1";
  args += HitArgs(bp);
  if (!bp.exception.empty()) args += " -x " + QuoteArg(bp.exception);
  // The expression goes as the data part, where Base64 makes quoting needless whatever characters
  // it holds.
  SendCommand("breakpoint_set", args, bp.expression, std::move(onReply));
}

// Sends the enabled state, line and hit settings only; a changed expression or file does not reach
// the engine this way. bp.id must be the id the engine gave.
void TDbgpConnection::UpdateBreakpoint(const TBreakpoint& bp) {
  SendCommand("breakpoint_update", "-d " + bp.id + (bp.enabled ? " -s enabled" : " -s disabled") +
                                       " -n " + std::to_string(bp.lineno) + HitArgs(bp));
}

void TDbgpConnection::RemoveBreakpoint(const TBreakpoint& bp, TReplyHandler onReply) {
  SendCommand("breakpoint_remove", "-d " + bp.id, {}, std::move(onReply));
}

// The name goes out as given, without MapLocalFile. The handler is needed because Dispatch ignores
// source answers, and it carries the name along for ProcessSource.
void TDbgpConnection::GetSource(const std::string& filename) {
  SendCommand("source", "-f " + QuoteArg(filename), {},
              [filename](TDbgpConnection& sock, const TDbgpReply& reply) { sock.ProcessSource(filename, reply); });
}

void TDbgpConnection::SetFeature(const std::string& FeatureName, const std::string& Value) {
  int depth = 0;
  // The limit for kept trees changes as the command is sent, without waiting for the answer. A
  // value that is no number leaves it alone but is still sent.
  if (FeatureName == "max_depth" && ToInt(Value, depth)) max_tree_depth_ = KeptTreeDepth(depth);
  SendCommand("feature_set", "-n " + FeatureName + " -v " + Value);
}

void TDbgpConnection::CopyOutputStreams() {
  // -c 1 copies: the script's own output still goes where it went.
  SendCommand("stdout", "-c 1");
  // An engine without stderr redirection answers success="0" and goes on.
  SendCommand("stderr", "-c 1");
}

// The empty handler is what keeps a refusal quiet: it receives the error text, so HandlePacket has
// none left to report.
void TDbgpConnection::EnableExtendedProperties() {
  // Its answer, a refusal too, changes nothing: the engine's properties
  // then come in the plain form.
  SendCommand("feature_set", "-n extended_properties -v 1", {}, [](TDbgpConnection&, const TDbgpReply&) {});
}

// Both commands go out without waiting, and each answer fills its own list. The searches before
// push_back keep a name from being listed twice when the feature is turned on again.
void TDbgpConnection::TurnOnFeature(const std::string& name) {
  SendCommand("feature_get", "-n " + name, {}, [name](TDbgpConnection& sock, const TDbgpReply& reply) {
    auto& supported = sock.supported_features_;
    // The string_view makes this compare text rather than pointers; a missing attribute reads as
    // empty and so counts as not supported.
    if (!reply.error.empty() || std::string_view(reply.root.attribute("supported").value()) != "1") return;
    if (std::find(supported.begin(), supported.end(), name) == supported.end()) supported.push_back(name);
  });
  // A refusal only means the engine goes on without it.
  SendCommand("feature_set", "-n " + name + " -v 1", {}, [name](TDbgpConnection& sock, const TDbgpReply& reply) {
    auto& on = sock.features_on_;
    if (!reply.error.empty() || std::string_view(reply.root.attribute("success").value()) != "1") return;
    if (std::find(on.begin(), on.end(), name) == on.end()) on.push_back(name);
  });
}

// Needs both answers: a successful feature_set alone does not count while supported="1" has not
// been seen.
bool TDbgpConnection::FeatureOn(const std::string& name) const {
  return FeatureSupported(name) && std::find(features_on_.begin(), features_on_.end(), name) != features_on_.end();
}

bool TDbgpConnection::FeatureSupported(const std::string& name) const {
  return std::find(supported_features_.begin(), supported_features_.end(), name) != supported_features_.end();
}
