// Platform stand-ins for driving a connection in a benchmark without a
// socket or a user interface.
#pragma once

#include <string>
#include <string_view>

#include "protocol/DbgpPlatform.h"

// Hands out a prepared byte string once per Arm(), as a socket read that
// delivers everything at once would. The bytes are appended straight from
// the prepared string, so re-arming costs nothing outside the read itself.
class OneShotTransport : public IDbgpTransport {
 public:
  explicit OneShotTransport(const std::string& bytes) : bytes_(bytes) {}

  void Arm() { armed_ = true; }

  void ReceiveAvailable(std::string& buffer) override {
    if (!armed_) return;
    buffer.append(bytes_);
    armed_ = false;
  }
  void Send(std::string_view bytes) override { sent_bytes += bytes.size(); }
  bool Connected() const override { return true; }
  std::string PeerAddress() const override { return "127.0.0.1"; }
  void Close() override {}

  size_t sent_bytes = 0;

 private:
  const std::string& bytes_;
  bool armed_ = false;
};

// A message box would stop a real session; here it marks the run as broken.
class CountingMessages : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override {
    ++shown;
    last = text;
  }
  int shown = 0;
  std::string last;
};

