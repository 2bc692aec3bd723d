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
  FInit.fileuri = root.attribute("fileuri").value();
  FInit.filename = MapRemoteFile(FInit.fileuri);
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
    ReportEngineError(root, reply.error);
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
  NoteSourceFile(uri);
  WriteSourceCopy(uri, text);
}

void TDbgpConnection::WriteSourceCopy(const std::string& uri, const std::string& text) {
  // An engine may send copies without end; at the limit the user is told
  // once and no more copies of this connection are written (the session
  // goes on, their frames have no file).
  if (source_copy_limit_reached_) return;
  if (source_copy_bytes_ + text.size() > source_copy_limit) {
    SourceCopyLimitReached(uri, std::to_string(source_copy_limit) + " bytes", "source_copies_mb");
    return;
  }
  // Each copy takes a file of the folder, which shares its file system's
  // inodes with every program of the user: a count bounds them as well.
  if (source_copy_count_ >= source_copy_count_limit) {
    SourceCopyLimitReached(uri, std::to_string(source_copy_count_limit) + " files", "source_copies_max");
    return;
  }
  std::string error;
  if (!SourceCopyDir::WriteReadOnly(SourceCopyName(uri), text, error)) {
    messages_.ShowMessage("Cannot save the source of \"" + uri + "\" from the engine at " +
                          FInit.server + ": " + error);
    return;
  }
  source_copy_bytes_ += text.size();
  ++source_copy_count_;
}

void TDbgpConnection::SourceCopyLimitReached(const std::string& uri, const std::string& limit,
                                             const char* setting) {
  source_copy_limit_reached_ = true;
  messages_.ShowMessage("The source copies of the engine at " + FInit.server + " would exceed " + limit + "; \"" +
                        uri + "\" and later files of this connection are not saved. Raise the limit \"" + setting +
                        "\" in the settings, or map the files to local paths.");
}

void TDbgpConnection::RequestSource(const std::string& uri) {
  // Past a limit no copy is written: asking the engine would cost it and
  // us the transfer for nothing.
  if (source_copy_limit_reached_) return;
  if (source_files.size() > source_copy_count_limit) {
    SourceCopyLimitReached(uri, std::to_string(source_copy_count_limit) + " files", "source_copies_max");
    return;
  }
  GetSource(uri);
}
