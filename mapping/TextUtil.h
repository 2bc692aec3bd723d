// Small text helpers that the Qt-free layers share: ASCII-only case folding,
// blank trimming, a strict decimal number and a cut between characters.
#pragma once

#include <cstddef>
#include <string_view>

// The lower-case letter of an ASCII capital; every other byte (non-ASCII
// ones included) is unchanged.
char AsciiLower(char c);

// Equality and prefix tests that ignore the case of the ASCII letters only
// (é and É differ).
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view s, std::string_view prefix);

// The text without the spaces and tabs at either end.
std::string_view Trim(std::string_view s);

// The whole text as a signed 32-bit decimal number; false for empty text,
// anything else in it, or a value out of range (value is then unspecified).
bool ToInt(std::string_view text, int& value);

// The start of s that a cut after max_bytes bytes leaves, moved back to the
// first byte of a UTF-8 character that the cut would split; s whole when it
// is no longer. Bytes that are not UTF-8 are cut at max_bytes.
std::string_view Utf8Head(std::string_view s, size_t max_bytes);
