/*
 * Builds the NUL-terminated command lines for a DBGp proxy and reads its answer from a growing
 * buffer. ParseProxyAnswer keeps no state, so a caller hands it all the bytes so far each time
 * until it says Complete. The answer is written only then, and bad input and a proxy's refusal
 * both go through Refused.
 */
#include "protocol/ProxyCommands.h"

#include <charconv>

#include <pugixml.hpp>

std::string ProxyInitCommand(uint16_t listenPort, const std::string& idekey) {
  return "proxyinit -p " + std::to_string(listenPort) + " -k " + idekey + " -m 1" + std::string(1, '\0');
}

std::string ProxyStopCommand(const std::string& idekey) { return "proxystop -k " + idekey + std::string(1, '\0'); }

namespace {

TProxyAnswerState Refused(TProxyAnswer& answer, std::string message) {
  answer = {false, std::move(message)};
  return TProxyAnswerState::Complete;
}

}  // namespace

TProxyAnswerState ParseProxyAnswer(std::string_view bytes, TProxyAnswer& answer) {
  if (bytes.size() > kMaxProxyAnswer) return Refused(answer, "the proxy's answer is longer than any proxy sends");
  const size_t first = bytes.find('\0');
  if (first == std::string_view::npos) return TProxyAnswerState::Incomplete;
  size_t length = 0;
  const auto [ptr, ec] = std::from_chars(bytes.data(), bytes.data() + first, length);
  // Everything before the first NUL must be digits: from_chars stops at the x of "12x", so ptr
  // falls short of the NUL.
  if (first == 0 || ec != std::errc() || ptr != bytes.data() + first)
    return Refused(answer, "the answer is not a DBGp proxy's (no length before its XML)");
  const std::string_view rest = bytes.substr(first + 1);
  // The XML and its closing NUL.
  if (rest.size() <= length) {
    // Digits, NUL, XML and NUL make length + first + 2 bytes. A declared 70000 gives 70007, over
    // the 65536 allowed, and is refused now instead of waited for.
    if (length + first + 2 > kMaxProxyAnswer) return Refused(answer, "the proxy's answer is longer than any proxy sends");
    return TProxyAnswerState::Incomplete;
  }
  if (rest[length] != '\0') return Refused(answer, "the proxy's answer is not as long as it says");

  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(rest.data(), length, pugi::parse_default, pugi::encoding_utf8);
  const pugi::xml_node root = doc.document_element();
  const std::string name = root.name();
  if (!parsed || (name != "proxyinit" && name != "proxystop"))
    return Refused(answer, "the answer is not a DBGp proxy's (no proxyinit or proxystop element)");
  if (std::string_view(root.attribute("success").value()) == "1") {
    answer = {true, {}};
    return TProxyAnswerState::Complete;
  }
  const pugi::xml_node error = root.child("error");
  // pugixml gives empty text for a missing node, so the fallbacks need no null checks.
  std::string message = error.child("message").text().get();
  if (message.empty()) message = error.child_value();
  if (message.empty()) message = "it gave no reason";
  return Refused(answer, message);
}
