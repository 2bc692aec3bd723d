// Helpers shared by the connection's source files; not part of its interface.
#pragma once

#include <string>
#include <string_view>

#include "mapping/TextUtil.h"

// DBGp's quoted form for an argument value with a space or a double quote
// (Xdebug cannot parse such a value otherwise); other values are unchanged.
std::string QuoteArg(const std::string& value);

// Keeps a counter raised while a reader of the connection is on the stack,
// also when it leaves by an exception.
class TBusyGuard {
 public:
  explicit TBusyGuard(int& depth) : depth_(depth) { ++depth_; }
  ~TBusyGuard() { --depth_; }
  TBusyGuard(const TBusyGuard&) = delete;
  TBusyGuard& operator=(const TBusyGuard&) = delete;

 private:
  int& depth_;
};
