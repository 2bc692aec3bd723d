/*
 * Compares, trims, parses and cuts text byte by byte, independent of the locale. The prefix test
 * rests on the equality test, which folds both sides through AsciiLower. Trim and Utf8Head return
 * views into the caller's text, which must outlive them.
 */
#include "mapping/TextUtil.h"

#include <algorithm>
#include <charconv>

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool StartsWithIgnoringAsciiCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoringAsciiCase(s.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool ToInt(std::string_view text, int& value) {
  // Parsing stops at the first byte that is no digit, so "12x" leaves end short of the text's end
  // and fails.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string_view Utf8Head(std::string_view s, size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  const auto continues = [&](size_t i) { return (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; };
  // A character has at most three bytes after its first.
  size_t end = max_bytes;
  while (end > 0 && max_bytes - end < 3 && continues(end)) --end;
  // Cutting "aéb" at 2 lands on the second byte of é, so end steps back to 1 and "a" remains.
  return s.substr(0, continues(end) ? max_bytes : end);
}
