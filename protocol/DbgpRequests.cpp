#include "protocol/DbgpInternal.h"
#include "protocol/DbgpConnection.h"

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

// What a failed request hands its receiver: one item of datatype "Error".
void Fail(const std::string& fullname, const std::string& text, const TPropertyDone& done) {
  TPropertyTree tree;
  tree.list.resize(1);
  tree.list[0].fullname = fullname;
  tree.list[0].datatype = "Error";
  tree.list[0].data = text;
  done(text, tree.list);
}

// A tip is read at a glance, on one line of the screen: a longer value
// shows its start, and the inspector shows it whole.
constexpr size_t kTipValueBytes = 120;

// The value as the tip shows it; a value shown in part, by the engine or
// here, ends in the mark with its whole size.
std::string TipValue(const TPropertyItem& item) {
  const std::string_view d = PropertyShownData(item);
  if (d.size() <= kTipValueBytes) return std::string(d) + PropertyCutText(item);
  return std::string(Utf8Head(d, kTipValueBytes)) +
         PropertyCutNote(item.size.empty() ? std::to_string(d.size()) : item.size.str());
}

// The tip's line for a property answer: "EXPR = TYPE: VALUE" or
// "EXPR = ERROR".
std::string PropertyTipText(const std::string& expression, const std::string& error, const TPropertyItems& list) {
  if (!error.empty()) return expression + " = " + error;
  if (!list.empty()) return expression + " = " + PropertyTypeText(list[0]) + ": " + TipValue(list[0]);
  return {};
}

std::string NotSent(const std::string& what) {
  return "Cannot ask the engine for " + what + ": the connection with it is closed.";
}

}  // namespace

void TDbgpConnection::AnswerProperty(const TDbgpReply& reply, const std::string& fullname,
                                    const std::string& asked_name, const TPropertyDone& done) {
  if (!reply.error.empty()) {
    Fail(fullname, reply.error, done);
    return;
  }
  TPropertyTree tree;
  ParseProperties(reply.root, tree.list, reply.storage, PacketBytes(reply.storage), asked_name);
  if (!tree.list.empty() && !asked_name.empty()) tree.list[0].fullname = asked_name;
  done({}, tree.list);
}

int TDbgpConnection::SendEval(const std::string& expression, TPropertyDone done) {
  return SendCommand("eval", {}, expression,
                     [expression, done = std::move(done)](TDbgpConnection& sock, const TDbgpReply& reply) {
                       if (done) {
                         sock.AnswerProperty(reply, expression, expression, done);
                         return;
                       }
                       // As an answer without a handler would be: the
                       // engine's error is shown after it.
                       sock.ProcessEval(reply.root, expression);
                       if (!reply.error.empty()) sock.ReportEngineError(reply.root, reply.error);
                     });
}

int TDbgpConnection::GetProperty(const TPropertyRequest& request, TPropertyDone done) {
  const std::string fullname = request.fullname;
  const int id = SendCommand("property_get", PropertyArgs(request), {},
                             [fullname, done](TDbgpConnection& sock, const TDbgpReply& reply) {
                               sock.AnswerProperty(reply, fullname, {}, done);
                             });
  if (id < 0) Fail(fullname, NotSent(fullname), done);
  return id;
}

int TDbgpConnection::SetProperty(const TPropertyRequest& where, const std::string& value, TPropertyDone done) {
  TPropertyRequest place = where;
  place.page = 0;
  place.whole = false;
  if (value.empty()) {
    Fail(where.fullname, "No value given for " + where.fullname + ": type an expression such as 42 or \"text\"",
         done);
    return -1;
  }
  // The engine needs the length only to read a value with a NUL in it.
  const std::string args = PropertyArgs(place) + " -l " + std::to_string(value.size());
  const int id =
      SendCommand("property_set", args, value, [place, value, done](TDbgpConnection& sock, const TDbgpReply& reply) {
        std::string error = reply.error;
        if (error.empty() && std::string_view(reply.root.attribute("success").value()) != "1")
          error = "The engine did not set " + place.fullname + " to " + value +
                  "; the value must be an expression the engine can evaluate there";
        if (!error.empty()) {
          Fail(place.fullname, error, done);
          return;
        }
        sock.GetProperty(place, done);
      });
  if (id < 0) Fail(where.fullname, NotSent(where.fullname), done);
  return id;
}

int TDbgpConnection::GetPropertyText(const std::string& expression, std::function<void(const std::string&)> done) {
  TPropertyRequest request;
  request.fullname = expression;
  return GetProperty(request, [expression, done = std::move(done)](const std::string& error, TPropertyItems& list) {
    done(PropertyTipText(expression, error, list));
  });
}
