/*
 * Turns property requests that answer through a callback into calls that return once the wait
 * ends, by an answer, a cancel or a lost connection. WaitForProperty sends through the function it
 * is given, then pumps events until the reply handler fills a shared answer. AsyncDbgpCall.TransID
 * names the awaited request meanwhile, and jobs queued during the wait run before the result is
 * returned. Calls that fill a list return an empty string on success; otherwise the list holds one
 * error record.
 */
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

void SetFailure(TPropertyItems& list, const std::string& fullname, const std::string& text) {
  list.resize(1);
  list[0].fullname = fullname;
  list[0].datatype = "Error";
  list[0].data = text;
  list[0].children = nullptr;
}

// What the handler of a waited-for request hands the wait; the handler
// holds it too, so an answer after the wait ended writes into it harmlessly.
struct TWaitedAnswer {
  bool came = false;
  std::string error;
  TPropertyItems list;
};

}  // namespace

std::string TDbgpWinSocket::WaitForProperty(const std::string& what, TPropertyItems& list,
                                            const std::function<int(TPropertyDone)>& send) {
  // Filled in first, so each early return below leaves a readable record, and list[0] exists for
  // the error text.
  SetFailure(list, what, "Error in request.");
  // One request waits at a time; the refused one's answer is dropped.
  if (PropertyRequestWaiting()) {
    send([](const std::string&, TPropertyItems&) {});
    return "Error...";
  }
  auto answer = std::make_shared<TWaitedAnswer>();
  const int transid = send([this, answer](const std::string& error, TPropertyItems& got) {
    answer->came = true;
    answer->error = error;
    answer->list = std::move(got);
    // Drops the six characters of the prefix: "Recv: <response" is kept as "<response".
    if (!debugdata.empty() && debugdata.back().rfind("Recv: ", 0) == 0) AsyncDbgpCall.XMLData.assign(debugdata.back(), 6);
  });
  if (transid == -1) return "Error...";
  {
    // The inner block ends the busy state and clears TransID before the queued jobs run.
    TBusyGuard busy(busy_depth_);
    int awaited = transid;
    AsyncDbgpCall.TransID = std::to_string(awaited);
    AsyncDbgpCall.CallData = what;
    AsyncDbgpCall.XMLData.clear();
    // A cancel left from an earlier wait would otherwise end this one at once.
    wait_cancelled_ = false;
    TWaitScope scope(AsyncDbgpCall);
    while (!answer->came) {
      if (!transport_->Connected() || wait_cancelled_) break;
      events_.ProcessPendingEvents();
      // A property_set's answer sends the property_get that follows it.
      if (!answer->came && reply_handlers_.count(awaited) == 0 && !reply_handlers_.empty()) {
        // With 12 answered and its handler gone, a follow-up registered as 13 is the last key and
        // becomes the awaited id.
        awaited = reply_handlers_.rbegin()->first;
        AsyncDbgpCall.TransID = std::to_string(awaited);
      }
    }
  }
  std::vector<std::function<void()>> jobs;
  // Swapped out first, since a job may queue more work, which would change the vector during the
  // loop.
  jobs.swap(after_wait_);
  for (const std::function<void()>& job : jobs) job();
  if (!answer->came) return "Error...";
  if (!answer->error.empty()) {
    list[0].data = answer->error;
    return answer->error;
  }
  list = std::move(answer->list);
  return {};
}

void TDbgpWinSocket::CancelPropertyRequest() {
  // Only sets a flag; the loop sees it once the current ProcessPendingEvents returns.
  if (PropertyRequestWaiting()) wait_cancelled_ = true;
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

std::string TDbgpWinSocket::GetPropertyAsync(const TPropertyRequest& request, TPropertyItems& list) {
  return WaitForProperty(request.fullname, list, [&](TPropertyDone done) { return GetProperty(request, done); });
}

std::string TDbgpWinSocket::SetPropertyAsync(const TPropertyRequest& where, const std::string& value,
                                             TPropertyItems& list) {
  if (value.empty()) {
    SetFailure(list, where.fullname,
               "No value given for " + where.fullname + ": type an expression such as 42 or \"text\"");
    return list[0].data;
  }
  return WaitForProperty(where.fullname, list,
                         [&](TPropertyDone done) { return SetProperty(where, value, done); });
}

std::string TDbgpWinSocket::GetPropertyAsync(const std::string& data) {
  TPropertyTree tree;
  // The tree releases the child lists on return, after the tip text has been built from them.
  const std::string result = GetPropertyAsync(data, tree.list);
  return PropertyTipText(data, result, tree.list);
}
