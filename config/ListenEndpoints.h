// Where the listener takes engines: the text of listen_port ("9003",
// "9003,9000", "unix:/run/user/1000/xdebug.sock", or several of these) as
// the list of TCP ports and Unix socket paths to listen on at once.
#pragma once

#include <string>
#include <vector>

struct TListenEndpoint {
  // A Unix socket's absolute path; empty for a TCP port.
  std::string unix_path;
  int port = 0;
  bool IsUnix() const { return !unix_path.empty(); }
  bool operator==(const TListenEndpoint&) const = default;
};

// Items are separated by commas (blanks around them are ignored). A port is
// a number from 0 to 65535 (0: the system chooses); a socket is "unix:" and
// an absolute path, also in Xdebug's own form "unix:///path". Returns false
// with error naming the item and what is expected when one is neither, when
// a port or path is given twice, or when nothing is given.
bool ParseListenEndpoints(const std::string& text, std::vector<TListenEndpoint>& endpoints,
                          std::string& error);

// "9003" or "unix:/path": as the user writes it.
std::string EndpointText(const TListenEndpoint& endpoint);
