/*
 * Translates between the file URIs an engine sends and local paths. MapRemoteFile tries the local
 * setup, then source copies, then the first fitting row, then the same path on this machine, and
 * falls back to a source copy. MapLocalFile goes the other way and depends on what earlier
 * MapRemoteFile calls left behind: remote_unix and the table from copy names to URIs.
 * PlacedLocalFile only looks a URI up, without changing that state or requesting a source.
 */
#include "mapping/PathMapping.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "mapping/DbgpErrors.h"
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
  // Static, since the reference handed back must outlive the call.
  static const std::string empty;
  return i < row.size() ? row[i] : empty;
}

// A directory is no script, although it exists (file:/// names "/").
bool IsLocalFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The first fitting row wins, not the one with the longest prefix, so the order of the rows
// matters. The pointer leads into maps and holds only until maps changes.
const TMapRow* TPathMapper::RowFor(const std::string& u) const {
  for (const TMapRow& row : maps) {
    if (RowApplies(row) && StartsWithIgnoringAsciiCase(u, Column(row, 2))) return &row;
  }
  return nullptr;
}

// Empty for a malformed URI, for one served by a source copy and for a path where no regular file
// exists.
std::string TPathMapper::PlacedLocalFile(const std::string& uri) const {
  std::string u;
  try {
    u = UrlDecode(uri);
  } catch (const EConvertError&) {
    return {};
  }
  if (StartsWith(u, kDbgpScheme) || use_source) return {};
  std::string r;
  if (local_setup) {
    r = UriToPath(u);
  } else if (const TMapRow* row = RowFor(u)) {
    if (Column(*row, 3) == kSourceMarker) return {};
    r = Column(*row, 3) + u.substr(Column(*row, 2).size());
  } else {
    r = UriToPath(u);
  }
  return IsLocalFile(r) ? r : std::string();
}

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

  if (const TMapRow* row = RowFor(u)) {
    const std::string& local = Column(*row, 3);
    if (local == kSourceMarker) return GetSourceCopyName(u);
    // The row decides without a check that the file exists, unlike the unmapped path below.
    return local + u.substr(Column(*row, 2).size());
  }

  if (std::string r = UriToPath(u); IsLocalFile(r)) return r;
  ShowMappingMessage("Unable to map remote: " + u + " (ip: " + MappingServer() +
                     " idekey: " + MappingIdeKey() + ") fallback to source");
  return GetSourceCopyName(u);
}

std::string TPathMapper::MapLocalFile(const std::string& f) {
  // Comes first because a source copy has a local path too, and the steps below would map that
  // path instead of giving back the URI it stands for.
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
  // Only the first call for a URI asks for its source; later ones just get the name.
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

// Finds f only when it is spelled exactly as SourceCopyName built it; the empty string for other
// paths lets MapLocalFile go on to its next step.
std::string TPathMapper::FindSourceUri(const std::string& f) {
  const auto found = uri_of_copy_.find(f);
  return found == uri_of_copy_.end() ? std::string() : found->second;
}
