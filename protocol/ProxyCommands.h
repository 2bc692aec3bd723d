// The two commands a debugger sends to a DBGp proxy on its IDE port, each on
// a connection of its own, and the proxy's answer: "LENGTH\0XML\0" with a
// <proxyinit> or <proxystop> element whose success="1" says it was done,
// or an <error> with its <message> when it was refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "proxyinit -p PORT -k KEY -m 1" and its NUL: the proxy passes each engine
// with this IDE key on to PORT of the address the command came from.
std::string ProxyInitCommand(uint16_t listenPort, const std::string& idekey);
// "proxystop -k KEY" and its NUL.
std::string ProxyStopCommand(const std::string& idekey);

struct TProxyAnswer {
  bool success = false;
  // The proxy's own text when it refused ("A client for 'ALICE' is already
  // connected"), or what was wrong with the answer.
  std::string message;
};

enum class TProxyAnswerState { Incomplete, Complete };

// The answer in bytes as they came so far. Incomplete until both NULs are
// there; a Complete answer that is no proxy answer (no length, a wrong
// length, broken XML, another element) has success false and a message
// saying so. Input is bounded: more than kMaxProxyAnswer bytes is complete
// and refused.
TProxyAnswerState ParseProxyAnswer(std::string_view bytes, TProxyAnswer& answer);
inline constexpr size_t kMaxProxyAnswer = 64 * 1024;
