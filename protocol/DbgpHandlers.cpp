#include "protocol/Base64.h"
#include "protocol/DbgpInternal.h"
#include "protocol/DbgpConnection.h"

namespace {

bool FirstChildIsError(const pugi::xml_node& root) {
  return std::string_view(root.first_child().name()) == "error";
}

// The text of the error's message element; an error without one reads as
// empty text.
std::string ErrorMessage(const pugi::xml_node& error) {
  return error.first_child().first_child().value();
}

}  // namespace

std::string TDbgpConnection::GetErrorText(const pugi::xml_document& doc) {
  const pugi::xml_node root = doc.document_element();
  if (!FirstChildIsError(root)) return {};
  const pugi::xml_node error = root.first_child();
  return std::string("DBGP Error: Response type: ") + root.name() + " " +
         "Command: " + root.attribute("command").value() + " " +
         "Error code: " + error.attribute("code").value() + " " +
         "Error: " + error.attribute("apperr").value() + " " +
         "Error message: " + ErrorMessage(error);
}

void TDbgpConnection::ReportEngineError(const pugi::xml_node& root, const std::string& text) {
  // DBGp's code 5: "command not available" in the engine's present state.
  if (FirstChildIsError(root) && std::string_view(root.first_child().attribute("code").value()) == "5") {
    std::string note = std::string("Note: the engine could not take ") + root.attribute("command").value() +
                       " now (it runs, or its script has ended); nothing is shown for it.";
    // An answer that two readers report (a context nobody waited for) is
    // noted once.
    if (debugdata.empty() || debugdata.back() != note) debugdata.push_back(std::move(note));
    return;
  }
  messages_.ShowMessage(text);
}

void TDbgpConnection::ProcessStatus() {
  // Xdebug marks its error answers with the state it is in ("break"); the
  // command failed, nothing stopped or went on, and the reader shows why.
  if (FirstChildIsError(Root())) return;
  const std::string_view status = Root().attribute("status").value();
  if (status == "break") {
    ReadStopReason(Root());
    state = TDbgpState::dsBreak;
    ++breaks;
    if (FOnDbgpBreak)
      FOnDbgpBreak(*this, false);
    else
      GetStack();
  } else if (status == "stopped") {
    stop_reason = {};
    state = TDbgpState::dsStopped;
    if (FOnDbgpBreak) FOnDbgpBreak(*this, true);
  } else if (status == "stopping") {
    stop_reason = {};
    state = TDbgpState::dsStopping;
    if (FOnDbgpBreak) FOnDbgpBreak(*this, true);
  }
}

void TDbgpConnection::ProcessContext(const pugi::xml_node& root, int depth, const TContextCB& onContext) {
  if (FirstChildIsError(root)) {
    const pugi::xml_node error = root.first_child();
    ReportEngineError(root, std::string("DBGP Error (") + error.attribute("code").value() + "): " + ErrorMessage(error));
    return;
  }
  TPropertyTree tree;
  ParseProperties(root, tree.list);
  int context = 0;
  if (!ToInt(root.attribute("context").value(), context)) context = 0;
  const TContextCB& report = onContext ? onContext : FOnDbgpContext;
  if (report) report(*this, context, depth, tree.list);
}

void TDbgpConnection::ProcessEval(const pugi::xml_node& root, const std::string& expression) {
  TPropertyTree tree;
  ParseProperties(root, tree.list, xml_storage, PacketBytes(xml_storage), expression);
  if (!tree.list.empty() && !expression.empty()) tree.list[0].fullname = expression;
  if (FOnDbgpEval) FOnDbgpEval(*this, -1, tree.list);
}

void TDbgpConnection::ProcessStream() {
  const pugi::xml_node root = Root();
  const std::string stream = root.attribute("type").value();
  // A script may print megabytes at once, and every window and trace that
  // gets the text keeps it: only the head is decoded and passed on, and the
  // note says how much there was.
  const std::string_view text = root.first_child().value();
  const bool base64 = std::string_view(root.attribute("encoding").value()) == "base64";
  const size_t whole = base64 ? Base64DecodedSize(text.data()) : text.size();
  std::string data = base64 ? BytesToText(Base64Decode(text.substr(0, (kStreamTextBytes + 2) / 3 * 4)))
                            : std::string(text.substr(0, kStreamTextBytes));
  if (whole > kStreamTextBytes || data.size() > kStreamTextBytes) {
    data.resize(Utf8Head(data, kStreamTextBytes).size());
    data += PropertyCutNote(std::to_string(whole)) + "\n";
  }
  if (FOnDbgpStream) FOnDbgpStream(*this, stream, data);
}
