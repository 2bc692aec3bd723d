/*
 * Parses decimal integers strictly: "12a" returns false, yet leaves 12 in value.
 */
#include "protocol/DbgpInternal.h"

#include <charconv>

bool ToInt(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}
