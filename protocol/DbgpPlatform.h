// What the Qt-free protocol client needs from the platform. Tests supply
// fakes; the transport layer and the command-line front end supply Qt ones.
#pragma once

#include <string>
#include <string_view>

#include "mapping/DbgpErrors.h"

// The byte stream of one engine connection.
class IDbgpTransport {
 public:
  virtual ~IDbgpTransport() = default;
  // Appends every byte that is available now, without blocking (maybe none).
  virtual void ReceiveAvailable(std::string& buffer) = 0;
  // Queues all bytes for sending; the transport completes partial writes.
  virtual void Send(std::string_view bytes) = 0;
  virtual bool Connected() const = 0;
  // The peer's IPv4 address in dotted form, such as 127.0.0.1.
  virtual std::string PeerAddress() const = 0;
  virtual void Close() = 0;
};

// A modal message with an OK button. Showing it may run the event loop, so
// packets can be read (and handled) before it returns.
class IUserMessages {
 public:
  virtual ~IUserMessages() = default;
  virtual void ShowMessage(const std::string& text) = 0;
};

// The XML of a packet does not parse or has no root element.
class EDbgpXmlError : public EDbgpError {
 public:
  using EDbgpError::EDbgpError;
};
