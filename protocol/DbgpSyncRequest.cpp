#include "protocol/DbgpInternal.h"
#include "protocol/DbgpWinSocket.h"

namespace {

// Clears the awaited id when the wait ends, also by an exception.
class TWaitScope {
 public:
  explicit TWaitScope(TAsyncDbgpCall& call) : call_(call) {}
  ~TWaitScope() { call_.TransID.clear(); }
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;

 private:
  TAsyncDbgpCall& call_;
};

}  // namespace

bool TDbgpWinSocket::WaitForResponse(const std::string& data, int transid) {
  // One request waits at a time; the refused one's answer is dropped by
  // ProcessPropertyGet when it comes.
  if (!AsyncDbgpCall.TransID.empty()) return false;
  if (transid == -1) return false;
  TBusyGuard busy(busy_depth_);
  AsyncDbgpCall.TransID = std::to_string(transid);
  AsyncDbgpCall.CallData = data;
  AsyncDbgpCall.XMLData.clear();
  awaited_.reset();
  wait_cancelled_ = false;
  TWaitScope scope(AsyncDbgpCall);
  while (AsyncDbgpCall.XMLData.empty()) {
    if (!transport_->Connected() || wait_cancelled_) break;
    events_.ProcessPendingEvents();
  }
  return !AsyncDbgpCall.XMLData.empty();
}

void TDbgpWinSocket::CancelPropertyRequest() {
  if (PropertyRequestWaiting()) wait_cancelled_ = true;
}

namespace {

// The arguments of a property command for a name at a place; -p, -d, -c and
// -m only where the request asks for more than the engine's default.
std::string PropertyArgs(const TPropertyRequest& request) {
  std::string args = "-n " + QuoteArg(request.fullname);
  if (request.depth >= 0) args += " -d " + std::to_string(request.depth);
  if (request.context >= 0) args += " -c " + std::to_string(request.context);
  if (request.page > 0) args += " -p " + std::to_string(request.page);
  if (request.whole) args += " -m 0";
  return args;
}

void SetFailure(TPropertyItems& list, const std::string& fullname, const std::string& text) {
  list.resize(1);
  list[0].fullname = fullname;
  list[0].datatype = "Error";
  list[0].data = text;
  list[0].children = nullptr;
}

}  // namespace

std::unique_ptr<TDbgpWinSocket::TAwaitedAnswer> TDbgpWinSocket::Request(const std::string& cmd,
                                                            const std::string& args,
                                                            const std::string& data,
                                                            const std::string& what) {
  const int transid = SendCommand(cmd, args, data);
  // The reader captures only a packet that parsed with a root element.
  std::unique_ptr<TAwaitedAnswer> answer = WaitForResponse(what, transid) ? std::move(awaited_) : nullptr;
  // A refused request leaves the one that waits still waiting.
  if (!PropertyRequestWaiting()) {
    std::vector<std::function<void()>> jobs;
    jobs.swap(after_wait_);
    for (const std::function<void()>& job : jobs) job();
  }
  return answer;
}

void TDbgpWinSocket::WhenNoRequestWaits(std::function<void()> job) {
  if (!job) return;
  if (!PropertyRequestWaiting()) {
    job();
    return;
  }
  after_wait_.push_back(std::move(job));
}

std::string TDbgpWinSocket::GetPropertyAsync(const std::string& data, TPropertyItems& list) {
  TPropertyRequest request;
  request.fullname = data;
  return GetPropertyAsync(request, list);
}

std::string TDbgpWinSocket::GetPropertyAsync(const TPropertyRequest& request,
                                             TPropertyItems& list) {
  const std::string& data = request.fullname;
  const std::string args = PropertyArgs(request);
  SetFailure(list, data, "Error in request.");
  const std::unique_ptr<TAwaitedAnswer> answer = Request("property_get", args, {}, data);
  if (!answer) return "Error...";
  const pugi::xml_document& doc = answer->doc;
  std::string result = GetErrorText(doc);
  if (!result.empty()) {
    list[0].data = result;
    return result;
  }
  ParseProperties(doc.document_element(), list, answer->storage, answer->storage->size());
  return result;
}

std::string TDbgpWinSocket::SetPropertyAsync(const TPropertyRequest& where,
                                             const std::string& value, TPropertyItems& list) {
  TPropertyRequest place = where;
  place.page = 0;
  place.whole = false;
  SetFailure(list, where.fullname, "Error in request.");
  if (value.empty()) {
    list[0].data = "No value given for " + where.fullname +
                   ": type an expression such as 42 or \"text\"";
    return list[0].data;
  }
  // The engine needs the length only to read a value with a NUL in it.
  const std::string args = PropertyArgs(place) + " -l " + std::to_string(value.size());
  const std::unique_ptr<TAwaitedAnswer> answer = Request("property_set", args, value, where.fullname);
  if (!answer) return "Error...";
  const pugi::xml_document& doc = answer->doc;
  std::string result = GetErrorText(doc);
  if (result.empty() && std::string_view(doc.document_element().attribute("success").value()) != "1")
    result = "The engine did not set " + where.fullname + " to " + value +
             "; the value must be an expression the engine can evaluate there";
  if (!result.empty()) {
    list[0].data = result;
    return result;
  }
  return GetPropertyAsync(place, list);
}

namespace {

// A tip is read at a glance, on one line of the screen: a longer value
// shows its start, and the inspector shows it whole.
constexpr size_t kTipValueBytes = 120;

// The value as the tip shows it; a value shown in part, by the engine or
// here, ends in the mark with its whole size.
std::string TipValue(const TPropertyItem& item) {
  const std::string_view d = item.data;
  if (d.size() <= kTipValueBytes) return std::string(d) + PropertyCutText(item);
  return std::string(Utf8Head(d, kTipValueBytes)) +
         PropertyCutNote(item.size.empty() ? std::to_string(d.size()) : item.size.str());
}

}  // namespace

std::string TDbgpWinSocket::GetPropertyAsync(const std::string& data) {
  TPropertyTree tree;
  const TPropertyItems& list = tree.list;
  const std::string result = GetPropertyAsync(data, tree.list);
  if (!result.empty()) return data + " = " + result;
  if (!list.empty()) return data + " = " + PropertyTypeText(list[0]) + ": " + TipValue(list[0]);
  return {};
}
