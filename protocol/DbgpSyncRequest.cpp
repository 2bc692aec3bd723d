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
  awaited_doc_.reset();
  TWaitScope scope(AsyncDbgpCall);
  while (AsyncDbgpCall.XMLData.empty()) {
    if (!transport_->Connected()) break;
    events_.ProcessPendingEvents();
  }
  return !AsyncDbgpCall.XMLData.empty();
}

std::string TDbgpWinSocket::GetPropertyAsync(const std::string& data, TPropertyItems& list) {
  const int transid = SendCommand("property_get", "-n " + QuoteArg(data));
  std::string result = "Error...";
  list.resize(1);
  list[0].fullname = data;
  list[0].datatype = "Error";
  list[0].data = "Error in request.";
  list[0].children = nullptr;
  if (!WaitForResponse(data, transid)) return result;

  // The reader captures only a packet that parsed with a root element.
  const std::unique_ptr<pugi::xml_document> doc = std::move(awaited_doc_);
  if (!doc) return result;
  result = GetErrorText(*doc);
  if (!result.empty()) {
    list[0].data = result;
    return result;
  }
  ParseProperties(doc->document_element(), list);
  return result;
}

std::string TDbgpWinSocket::GetPropertyAsync(const std::string& data) {
  TPropertyItems list;
  const std::string result = GetPropertyAsync(data, list);
  std::string text;
  if (!result.empty())
    text = data + " = " + result;
  else if (!list.empty())
    text = data + " = " + list[0].datatype + ": " + list[0].data;
  FreePropertyChildren(list);
  return text;
}
