// The URL codec that file URIs and source-copy names depend on.
#pragma once

#include <string>
#include <string_view>

// Letters, digits and ! $ ' ( ) * - . _ @ stay; a space becomes "+"; every
// other byte becomes "%" and two upper-case hex digits (non-ASCII characters
// therefore as the percent-escaped bytes of their UTF-8 form).
std::string UrlEncode(std::string_view text);

// "%%" gives "%", "%XX" gives that byte, "+" gives a space. A "%" not followed
// by two hex digits throws EConvertError.
std::string UrlDecode(std::string_view text);

// A file URI for a local path in the form the engine itself reports:
// "file://" + the path, each byte outside A-Z a-z 0-9 - . _ ~ / written as
// "%XX" (a space is %20).
std::string PathToFileUri(std::string_view path);
