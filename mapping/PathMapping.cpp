#include "mapping/PathMapping.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "mapping/SourceCopyDir.h"
#include "mapping/TextUtil.h"
#include "mapping/UrlCodec.h"

namespace {

const std::string kDbgpScheme = "dbgp:";
const std::string kSourceMarker = "DBGP:";

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// file:///C:/... : a URI of an engine on a drive-letter system.
bool IsDriveLetterUri(const std::string& u) {
  return StartsWith(u, "file:///") && u.size() > 9 && u[9] == ':';
}

// A row from a hand-edited file may have fewer than four texts.
const std::string& Column(const TMapRow& row, size_t i) {
  static const std::string empty;
  return i < row.size() ? row[i] : empty;
}

}  // namespace

bool TPathMapper::RowApplies(const TMapRow& row) const {
  return (Column(row, 0).empty() || Column(row, 0) == MappingServer()) &&
         (Column(row, 1).empty() || Column(row, 1) == MappingIdeKey());
}

std::string TPathMapper::UriToPath(const std::string& u) {
  if (!StartsWith(u, "file:///") || IsDriveLetterUri(u)) return {};
  return u.substr(std::string("file://").size());
}

std::string TPathMapper::MapRemoteFile(const std::string& uri) {
  const std::string u = UrlDecode(uri);
  remote_unix = !IsDriveLetterUri(u);

  if (local_setup && !StartsWith(u, kDbgpScheme)) {
    std::string r = UriToPath(u);
    if (r.empty()) {
      ShowMappingMessage("Unable to map remote: " + u + " (ip: " + MappingServer() +
                         " idekey: " + MappingIdeKey() + " local_setup) fallback to source");
      r = GetSourceCopyName(u);
    }
    return r;
  }
  if (StartsWith(u, kDbgpScheme) || use_source) return GetSourceCopyName(u);

  for (const TMapRow& row : maps) {
    if (!RowApplies(row)) continue;
    const std::string& remote = Column(row, 2);
    if (!StartsWithIgnoringAsciiCase(u, remote)) continue;
    const std::string& local = Column(row, 3);
    if (local == kSourceMarker) return GetSourceCopyName(u);
    return local + u.substr(remote.size());
  }

  const std::string r = UriToPath(u);
  std::error_code ec;
  // A directory is no script, although it exists (file:/// names "/").
  if (!r.empty() && std::filesystem::exists(r, ec) && !std::filesystem::is_directory(r, ec))
    return r;
  ShowMappingMessage("Unable to map remote: " + u + " (ip: " + MappingServer() +
                     " idekey: " + MappingIdeKey() + ") fallback to source");
  return GetSourceCopyName(u);
}

std::string TPathMapper::MapLocalFile(const std::string& f) {
  if (std::string r = FindSourceUri(f); !r.empty()) return r;
  if (local_setup) return PathToFileUri(f);

  for (const TMapRow& row : maps) {
    if (!RowApplies(row)) continue;
    const std::string& local = Column(row, 3);
    if (!StartsWithIgnoringAsciiCase(f, local)) continue;
    return Column(row, 2) + f.substr(local.size());
  }

  // An engine on this machine, with this machine's path form, names the
  // file as we do.
  if (remote_unix && MappingServer() == "127.0.0.1") return PathToFileUri(f);
  ShowMappingMessage("Unable to map filename: " + f + " (ip: " + MappingServer() +
                     " idekey: " + MappingIdeKey() + ") unix: " + (remote_unix ? "True" : "False"));
  return {};
}

std::string TPathMapper::SourceCopyName(const std::string& uri) {
  const std::string dir = SourceCopyDir::Path();
  return dir.empty() ? std::string() : dir + "dbgp_" + UrlEncode(uri);
}

std::string TPathMapper::GetSourceCopyName(const std::string& uri) {
  const std::string name = SourceCopyName(uri);
  if (NoteSourceFile(uri)) RequestSource(uri);
  return name;
}

bool TPathMapper::NoteSourceFile(const std::string& uri) {
  // Each URI has a name of its own (the name encodes it), so the name finds
  // the URI.
  if (!uri_of_copy_.try_emplace(SourceCopyName(uri), uri).second) return false;
  source_files.push_back(uri);
  return true;
}

std::string TPathMapper::FindSourceUri(const std::string& f) {
  const auto found = uri_of_copy_.find(f);
  return found == uri_of_copy_.end() ? std::string() : found->second;
}
