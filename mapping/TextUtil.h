// Small text helpers that the Qt-free layers share: ASCII-only case folding,
// blank trimming and a strict decimal number.
#pragma once

#include <string_view>

// The lower-case letter of an ASCII capital; every other byte (non-ASCII
// ones included) is unchanged.
char AsciiLower(char c);

// The text without the spaces and tabs at either end.
std::string_view Trim(std::string_view s);

// The whole text as a signed 32-bit decimal number; false for empty text,
// anything else in it, or a value out of range (value is then unspecified).
bool ToInt(std::string_view text, int& value);
