// Base64 over bytes, standard alphabet. The encoder writes no "=" padding and
// no line breaks; the decoder stops at the first character outside the
// alphabet and drops leftover bits, so padded and unpadded input decode alike.
#pragma once

#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);
// How many bytes Base64Decode gives for the NUL-terminated text, without
// decoding it.
size_t Base64DecodedSize(const char* text);
// Whether that size is more than zero, from the first two characters.
bool Base64DecodesToAny(const char* text);

// Turns bytes into UTF-8 text: valid UTF-8 sequences stay as they are, and
// every other byte becomes the character of that code (U+0080..U+00FF), so
// binary data still shows and nothing is lost.
std::string BytesToText(std::string bytes);
