// A scripted connection for protocol tests: bytes queued with Deliver() are
// handed out by the next ReceiveAvailable(), everything sent is recorded.
#pragma once

#include <string>
#include <vector>

#include "protocol/DbgpPlatform.h"

class FakeTransport : public IDbgpTransport {
 public:
  void ReceiveAvailable(std::string& buffer) override {
    buffer += pending;
    pending.clear();
  }
  void Send(std::string_view bytes) override { sent.emplace_back(bytes); }
  bool Connected() const override { return connected; }
  std::string PeerAddress() const override { return peer; }
  void Close() override {
    connected = false;
    ++closed;
  }

  void Deliver(const std::string& bytes) { pending += bytes; }
  // Sent command lines without their terminating NUL.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& s : sent) out.push_back(!s.empty() && s.back() == '\0' ? s.substr(0, s.size() - 1) : s);
    return out;
  }

  std::string pending;
  std::vector<std::string> sent;
  bool connected = true;
  std::string peer = "127.0.0.1";
  int closed = 0;
};

// Frames an XML text as the engine does: length, NUL, XML, NUL.
inline std::string Packet(const std::string& xml) {
  std::string out = std::to_string(xml.size());
  out += '\0';
  out += xml;
  out += '\0';
  return out;
}

// A response packet with the XML declaration Xdebug always sends.
inline std::string Xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + body;
}
