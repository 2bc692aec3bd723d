// Small text helpers that the Qt-free layers share: ASCII-only case folding,
// blank trimming and a strict decimal number.
#pragma once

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
