// Peak memory of reading one large context_get answer. Run it twice under
// /usr/bin/time -v (peak_memory.sh does): with --baseline it only builds the
// packet and the connection; with --read it also reads and handles the
// packet. The difference of the two peaks is what reading costs. A second
// argument --extended takes the answer as the engine sends it with extended
// properties on.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BenchFakes.h"
#include "XdebugPackets.h"
#include "protocol/DbgpConnection.h"

int main(int argc, char** argv) {
  const bool read = argc >= 2 && std::strcmp(argv[1], "--read") == 0;
  const bool extended = argc == 3 && std::strcmp(argv[2], "--extended") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !extended) || (!read && std::strcmp(argv[1], "--baseline") != 0)) {
    std::fprintf(stderr, "usage: %s --baseline | --read [--extended]\n", argv[0]);
    return 2;
  }

  // Framed in the XML's own buffer: the baseline's peak holds one copy.
  const std::string packet = FramePacket(
      LargeContextGetXml(20000, 6, extended ? TPropertyForm::Extended : TPropertyForm::Standard));
  CountingMessages messages;
  auto transport = std::make_unique<OneShotTransport>(packet);
  OneShotTransport& wire = *transport;
  TDbgpConnection sock(std::move(transport), messages);
  size_t top_level = 0;
  sock.OnDbgpContext([&](TDbgpConnection&, int, int, const TPropertyItems& list) { top_level = list.size(); });

  if (read) {
    wire.Arm();
    try {
      sock.ReadDBGP();
    } catch (const EDbgpError& e) {
      std::fprintf(stderr, "ReadDBGP failed: %s\n", e.what());
      return 1;
    }
    sock.debugdata.clear();
    if (top_level != 5 || messages.shown != 0) {
      std::fprintf(stderr, "the packet did not reach OnDbgpContext as five variables\n");
      return 1;
    }
  }
  std::printf("%s: %zu packet bytes\n", read ? "read" : "baseline", packet.size());
  return 0;
}
