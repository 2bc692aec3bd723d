// Helpers shared by the connection's source files; not part of its interface.
#pragma once

#include <string>
#include <string_view>

// DBGp's quoted form for an argument value with a space or a double quote
// (Xdebug cannot parse such a value otherwise); other values are unchanged.
std::string QuoteArg(const std::string& value);

// The whole text as a signed 32-bit decimal number; false for empty text,
// anything else in it, or a value out of range (value is then unspecified).
bool ToInt(std::string_view text, int& value);

// Keeps a counter raised while a reader or a wait of the connection is on
// the stack, also when it leaves by an exception.
class TBusyGuard {
 public:
  explicit TBusyGuard(int& depth) : depth_(depth) { ++depth_; }
  ~TBusyGuard() { --depth_; }
  TBusyGuard(const TBusyGuard&) = delete;
  TBusyGuard& operator=(const TBusyGuard&) = delete;

 private:
  int& depth_;
};
