/*
 * Sets a connection's mapping fields and drains its debug log, which ReadThenShowLog shows after
 * each read.
 */
#include "session/SessionMechanics.h"

#include "protocol/DbgpWinSocket.h"

void ApplyMappingSettings(TDbgpWinSocket& sock, const TMaps& maps, bool use_source, bool local_setup) {
  sock.maps = maps;
  sock.use_source = use_source;
  sock.local_setup = local_setup;
}

std::vector<std::string> TakeDebugData(TDbgpWinSocket& sock) {
  std::vector<std::string> lines = std::move(sock.debugdata);
  // A moved-from vector's content is unspecified, hence the clear.
  sock.debugdata.clear();
  return lines;
}

void ReadThenShowLog(TDbgpWinSocket& sock, const std::function<void(const std::vector<std::string>&)>& show) {
  struct TShowAfterRead {
    TDbgpWinSocket& sock;
    const std::function<void(const std::vector<std::string>&)>& show;
    // Done in a destructor so that the log is shown also when ReadDBGP throws. show itself must
    // not throw, as destructors are noexcept.
    ~TShowAfterRead() {
      std::vector<std::string> lines = TakeDebugData(sock);
      lines.push_back("----");
      show(lines);
    }
  } show_after_read{sock, show};
  sock.ReadDBGP();
}
