// The errors that text from an engine raises when it cannot be used. They
// live at the bottom, so that the path mapping below the protocol client
// throws the same family that the client's packet reader lets out.
#pragma once

#include <stdexcept>

// Every error that may leave the packet reader is one of these.
class EDbgpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that should be a number or a URL escape is not.
class EConvertError : public EDbgpError {
 public:
  using EDbgpError::EDbgpError;
};
