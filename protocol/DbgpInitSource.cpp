#include <algorithm>

#include "mapping/SourceCopyDir.h"
#include "protocol/Base64.h"
#include "protocol/DbgpConnection.h"

void TDbgpConnection::ProcessInit() {
  const pugi::xml_node root = Root();
  state = TDbgpState::dsStarting;
  FInit.language = root.attribute("language").value();
  FInit.appid = root.attribute("appid").value();
  FInit.idekey = root.attribute("idekey").value();
  FInit.server = root.attribute("proxied").value();
  if (FInit.server.empty()) FInit.server = transport_->PeerAddress();
  // After server and idekey: they select the mapping rows.
  FInit.filename = MapRemoteFile(root.attribute("fileuri").value());
  if (FOnDbgpInit) FOnDbgpInit(*this, FInit);
}

std::string TDbgpConnection::UnescapeSource(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) break;
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: out += '\\'; break;
    }
  }
  return out;
}

void TDbgpConnection::ProcessSource(const std::string& uri, const TDbgpReply& reply) {
  const pugi::xml_node root = reply.root;
  if (!reply.error.empty()) {
    messages_.ShowMessage(reply.error);
    return;
  }

  // No text: no copy is written.
  const pugi::xml_node first = root.first_child();
  if (first && first.type() == pugi::node_element) return;

  std::string text = first.value();
  if (std::string_view(root.attribute("encoding").value()) == "base64") text = Base64Decode(text);
  if (uri.rfind("dbgp:", 0) == 0) text = UnescapeSource(text);

  // A copy asked for directly (not through the mapping) is tracked too, so
  // that it maps back to its URI; asking for it again would be wrong.
  if (std::find(source_files.begin(), source_files.end(), uri) == source_files.end())
    source_files.push_back(uri);
  WriteSourceCopy(uri, text);
}

void TDbgpConnection::WriteSourceCopy(const std::string& uri, const std::string& text) {
  // An engine may send copies without end; at the limit the user is told
  // once and no more copies of this connection are written (the session
  // goes on, their frames have no file).
  if (source_copy_limit_reached_) return;
  if (source_copy_bytes_ + text.size() > source_copy_limit) {
    source_copy_limit_reached_ = true;
    messages_.ShowMessage("The source copies of the engine at " + FInit.server + " would exceed " +
                            std::to_string(source_copy_limit) + " bytes; \"" + uri +
                            "\" and later files of this connection are not saved. Raise the "
                            "limit \"source_copies_mb\" in the settings, or map the files to "
                            "local paths.");
    return;
  }
  std::string error;
  if (!SourceCopyDir::WriteReadOnly(SourceCopyName(uri), text, error)) {
    messages_.ShowMessage("Cannot save the source of \"" + uri + "\" from the engine at " +
                          FInit.server + ": " + error);
    return;
  }
  source_copy_bytes_ += text.size();
}
