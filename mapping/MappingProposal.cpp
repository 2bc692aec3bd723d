/*
 * Works out a path-mapping row by comparing, from the end backwards, the parts of an engine's file
 * URI with those of local files. ProposeMapping decodes the URI, splits both sides and cuts each
 * just before the tail they share, which leaves the two prefixes of the row.
 * TMappingHelp::Consider chooses which local files are compared and remembers the remote prefixes
 * already given out, so its answer depends on the calls before it.
 */
#include "mapping/MappingProposal.h"

#include <algorithm>
#include <string_view>

#include "mapping/DbgpErrors.h"
#include "mapping/TextUtil.h"
#include "mapping/UrlCodec.h"

namespace {

constexpr size_t kLeastSharedParts = 2;
const std::string_view kFileScheme = "file://";

// The text is a view into the string that was split, so that string must outlive the parts.
struct TPart {
  std::string_view text;
  size_t start = 0;  // offset of the part in the whole text
};

// The non-empty parts between separators, with where each starts.
std::vector<TPart> SplitPath(std::string_view path) {
  std::vector<TPart> parts;
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < path.size() && path[end] != '/') ++end;
    parts.push_back({path.substr(i, end - i), i});
    i = end;
  }
  return parts;
}

bool IsDriveLetterPath(std::string_view path) {
  // "/C:/..." after the scheme, or "C:/..." when the URI had two slashes.
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::optional<TMappingProposal> ProposeMapping(const std::string& uri,
                                               const std::vector<std::string>& candidates) {
  std::string decoded;
  try {
    decoded = UrlDecode(uri);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
  if (!StartsWithIgnoringAsciiCase(decoded, kFileScheme)) return std::nullopt;
  const std::string_view path = std::string_view(decoded).substr(kFileScheme.size());
  const bool windows = IsDriveLetterPath(path);
  const std::vector<TPart> remote = SplitPath(path);

  std::optional<TMappingProposal> best;
  bool ambiguous = false;
  for (const std::string& file : candidates) {
    const std::vector<TPart> local = SplitPath(file);
    size_t shared = 0;
    while (shared < remote.size() && shared < local.size()) {
      const std::string_view r = remote[remote.size() - 1 - shared].text;
      const std::string_view l = local[local.size() - 1 - shared].text;
      if (windows ? !EqualsIgnoringAsciiCase(r, l) : r != l) break;
      ++shared;
    }
    if (shared < kLeastSharedParts) continue;
    // A drive letter is no folder that a local path could share.
    if (windows && shared == remote.size()) continue;
    TMappingProposal proposal;
    proposal.shared_parts = shared;
    proposal.remote = decoded.substr(0, kFileScheme.size() + remote[remote.size() - shared].start);
    proposal.local = file.substr(0, local[local.size() - shared].start);
    // The same path on both sides is no mapping: the file is not there.
    if (proposal.remote.substr(kFileScheme.size()) == proposal.local) continue;
    // A longer tail beats the earlier ones and clears their tie. An equal tail is a tie only if it
    // gives another row, so one file listed twice, as open document and as breakpoint file, stays
    // unambiguous.
    if (!best || shared > best->shared_parts) {
      best = std::move(proposal);
      ambiguous = false;
    } else if (shared == best->shared_parts && !(proposal == *best)) {
      ambiguous = true;
    }
  }
  if (ambiguous) return std::nullopt;
  return best;
}

std::optional<TMappingProposal> TMappingHelp::Consider(const std::string& uri, const std::string& placed,
                                                       const std::vector<std::string>& open_files,
                                                       const std::vector<std::string>& breakpoint_files) {
  std::vector<std::string> candidates;
  if (placed.empty()) {
    candidates = open_files;
    candidates.insert(candidates.end(), breakpoint_files.begin(), breakpoint_files.end());
  } else {
    if (std::find(breakpoint_files.begin(), breakpoint_files.end(), placed) != breakpoint_files.end())
      return std::nullopt;
    candidates = breakpoint_files;
  }
  std::optional<TMappingProposal> proposal = ProposeMapping(uri, candidates);
  // insert reports false for a prefix already in the set; then nothing is given, even if the local
  // folder differs this time.
  if (!proposal || !proposed_.insert(proposal->remote).second) return std::nullopt;
  return proposal;
}
