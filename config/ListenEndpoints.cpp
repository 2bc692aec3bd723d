/*
 * Reads a comma-separated list of TCP ports and Unix socket paths into endpoints, and writes an
 * endpoint back as text. ParseListenEndpoints splits and trims the text, and ParseItem turns each
 * piece into either a path with port 0 or a port with an empty path. The first bad piece ends the
 * parse with a message in error; the caller's endpoints are assigned only after the whole text has
 * passed.
 */
#include "config/ListenEndpoints.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr int kMaxPort = 65535;
// A Unix socket's path fits into sockaddr_un's 108 bytes with its NUL.
constexpr size_t kMaxSocketPath = 107;

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool ParseItem(const std::string& item, TListenEndpoint& endpoint, std::string& error) {
  if (item.rfind("unix:", 0) == 0) {
    std::string path = item.substr(5);
    // Xdebug's client_host spells it unix:///run/...; both mean /run/...
    if (path.rfind("//", 0) == 0) path.erase(0, 2);
    if (path.empty() || path.front() != '/') {
      error = "\"" + item + "\" names no absolute path: write unix:/FOLDER/NAME.sock";
      return false;
    }
    if (path.size() > kMaxSocketPath) {
      error = "the socket path of \"" + item + "\" is longer than " + std::to_string(kMaxSocketPath) +
              " bytes, which a Unix socket cannot have: choose a shorter one";
      return false;
    }
    endpoint = {path, 0};
    return true;
  }
  int port = -1;
  const char* end = item.data() + item.size();
  const auto [ptr, ec] = std::from_chars(item.data(), end, port);
  // from_chars stops at the first character that is no digit, so ptr must reach the end or "9003x"
  // would pass as 9003; a number too big for int is caught by ec.
  if (item.empty() || ec != std::errc() || ptr != end || port < 0 || port > kMaxPort) {
    error = "\"" + item + "\" is neither a TCP port (0 to 65535) nor unix:PATH";
    return false;
  }
  endpoint = {{}, port};
  return true;
}

}  // namespace

bool ParseListenEndpoints(const std::string& text, std::vector<TListenEndpoint>& endpoints,
                          std::string& error) {
  std::vector<TListenEndpoint> parsed;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item =
        Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // An empty last piece is skipped, so "9003," is one port, while the gap in "9003,,9000" goes
    // to ParseItem and fails.
    if (!item.empty() || comma != std::string::npos) {
      TListenEndpoint endpoint;
      if (!ParseItem(item, endpoint, error)) return false;
      // Port 0 asks for a fresh port each time, so it may be given twice.
      const bool twice = std::find(parsed.begin(), parsed.end(), endpoint) != parsed.end();
      if (twice && (endpoint.IsUnix() || endpoint.port != 0)) {
        error = "\"" + item + "\" is given twice";
        return false;
      }
      parsed.push_back(endpoint);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parsed.empty()) {
    error = "no port is given: write a port such as 9003, several as 9003,9000, or unix:PATH";
    return false;
  }
  endpoints = std::move(parsed);
  return true;
}

std::string EndpointText(const TListenEndpoint& endpoint) {
  return endpoint.IsUnix() ? "unix:" + endpoint.unix_path : std::to_string(endpoint.port);
}
