// Base64 of command data and engine values, and the reading of decoded bytes
// as text.
#include <gtest/gtest.h>

#include <string>

#include "protocol/Base64.h"

namespace {

struct CodecCase {
  std::string bytes;
  std::string text;
};

// Pairs that hold in both directions: no padding and no line breaks out.
const CodecCase kBothWays[] = {
    {"", ""},
    {"a", "YQ"},
    {"ab", "YWI"},
    {"abc", "YWJj"},
    {"abcd", "YWJjZA"},
    {"$x", "JHg"},
    {"h\xC3\xA9llo", "aMOpbGxv"},
    {"\xFF\xFE\x80", "//6A"},
    {std::string("\0\1\2\3\4\5", 6), "AAECAwQF"},
};

TEST(Base64, EncodesWithoutPaddingAndDecodesBack) {
  for (const auto& c : kBothWays) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (size_t len = 0; len <= all.size(); len += 85) {
    const std::string part = all.substr(all.size() - len);
    EXPECT_EQ(Base64Decode(Base64Encode(part)), part) << len;
  }
}

TEST(Base64, DecoderStopsAtTheFirstCharacterOutsideTheAlphabet) {
  const CodecCase cases[] = {
      {"ab", "YWI="},
      {"a", "YQ=="},
      {"a", "YW\nI="},
      {"abc", "YWJj YWJj"},
      {"abc", "YWJj\r\nYWJj"},
      {"", "=YWJj"},
      {"", "Y"},        // six bits make no byte
      {"\xFB\xEF", "++/"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

// The decoded size of a value tells whether the engine cut it, so it must be
// what decoding gives, whatever the text holds.
TEST(Base64, DecodedSizeIsTheSizeOfWhatTheDecoderGives) {
  const std::string block(32, 'Q');
  const struct {
    std::string text;
    size_t size;
  } cases[] = {
      {"YQ", 1},
      {"YWI=", 2},
      {"=YWJj", 0},
      {"YW\nI=", 1},
      {"YWJj YWJj", 3},
      {"YWJj\r\nYWJj", 3},
      {"YWJj\tYWJj", 3},
      {"YW-_", 1},           // the URL-safe alphabet is not this one
      {"YW\xC3\xA9", 1},    // a byte of UTF-8 text
      {"++//", 3},
      {block, 24},
      {block + "=", 24},
      {block + "YQ", 25},
      {block.substr(1) + "=" + block, 23},
      {block + block.substr(1) + "\x80" + block, 47},
      {block + block + "YWJj", 51},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64DecodedSize(c.text.c_str()), c.size) << testing::PrintToString(c.text);
    EXPECT_EQ(Base64Decode(c.text).size(), c.size) << testing::PrintToString(c.text);
  }
}

// Every byte value, in front of, inside and behind each block the size is
// counted by, against the decoder itself.
TEST(Base64, DecodedSizeStopsWhereTheDecoderStopsForEveryByte) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string valid;
  while (valid.size() < 130) valid += alphabet;
  valid.resize(130);
  for (int b = 1; b < 256; ++b) {
    for (const size_t at : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{63}, size_t{64},
                            size_t{95}, size_t{96}, size_t{127}, size_t{129}}) {
      std::string text = valid;
      text[at] = static_cast<char>(b);
      ASSERT_EQ(Base64DecodedSize(text.c_str()), Base64Decode(text).size()) << "byte " << b << " at " << at;
    }
  }
}

TEST(BytesToText, KeepsValidUtf8AndMapsStrayBytesToLatin1Characters) {
  const CodecCase cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"h\xC3\xA9llo", "h\xC3\xA9llo"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                   // four-byte sequence
      {"\xE9", "\xC3\xA9"},                                       // é in Latin-1
      {"h\xE9llo", "h\xC3\xA9llo"},
      {"\x80", "\xC2\x80"},
      {"\xFF", "\xC3\xBF"},
      {"\xC3\xA9\xFF", "\xC3\xA9\xC3\xBF"},                       // valid, then stray
      {"\xE2\x82", "\xC3\xA2\xC2\x82"},                           // cut sequence
      {"\xE2\x82" "a", "\xC3\xA2\xC2\x82" "a"},
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                           // overlong /
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},               // surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},   // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(BytesToText(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(BytesToText, EngineValueDecodesToUtf8Text) {
  EXPECT_EQ(BytesToText(Base64Decode("aMOpbGxv")), "h\xC3\xA9llo");
  EXPECT_EQ(BytesToText(Base64Decode("6Q==")), "\xC3\xA9");
}

}  // namespace
