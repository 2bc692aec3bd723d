// The URL codec names source copies and decodes every engine URI, so each
// character class of its table matters.
#include <gtest/gtest.h>

#include <string>

#include "mapping/UrlCodec.h"
#include "protocol/DbgpPlatform.h"

namespace {

struct CodecCase {
  const char* plain;
  const char* encoded;
};

void PrintTo(const CodecCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.plain)) << " / " << c.encoded;
}

const CodecCase kEncodeCases[] = {
    {"", ""},
    {"AZaz09", "AZaz09"},
    {"!$'()*-._@", "!$'()*-._@"},
    {" ", "+"},
    {"a b  c", "a+b++c"},
    {"/", "%2F"},
    {":", "%3A"},
    {"\\", "%5C"},
    {"~", "%7E"},
    {"#%&+=?\"<>", "%23%25%26%2B%3D%3F%22%3C%3E"},
    {"\t\n\r", "%09%0A%0D"},
    {"\x01\x1f\x7f", "%01%1F%7F"},
    {"\xC3\xA9", "%C3%A9"},                  // é
    {"\xE2\x82\xAC", "%E2%82%AC"},           // €
    {"\xF0\x9D\x84\x9E", "%F0%9D%84%9E"},    // U+1D11E, a surrogate pair in UTF-16
    {"file:///var/www/index.php", "file%3A%2F%2F%2Fvar%2Fwww%2Findex.php"},
    {"dbgp://3", "dbgp%3A%2F%2F3"},
};

class UrlEncodeTable : public ::testing::TestWithParam<CodecCase> {};

TEST_P(UrlEncodeTable, EncodesByCharacterClass) {
  EXPECT_EQ(UrlEncode(GetParam().plain), GetParam().encoded);
}

// What the encoder writes, the decoder reads back.
TEST_P(UrlEncodeTable, DecodesWhatItEncodes) {
  EXPECT_EQ(UrlDecode(UrlEncode(GetParam().plain)), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Codec, UrlEncodeTable, ::testing::ValuesIn(kEncodeCases));

const CodecCase kDecodeCases[] = {
    {"%", "%%"},
    {"a%b", "a%%b"},
    {"%41", "%%41"},  // "%%" is consumed first, the digits stay text
    {"AB", "%41%42"},
    {"//", "%2f%2F"},
    {"\xC3\xA9", "%c3%a9"},
    {"\xC3\xA9", "%C3%a9"},
    {" ", "+"},
    {"my file.php", "my+file.php"},
    {"my file.php", "my%20file.php"},
    {"+", "%2B"},
    {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t%C3%A9"},  // raw UTF-8 stands for itself
    {"file:///var/www/", "file%3A%2F%2F%2Fvar%2Fwww%2F"},
    {"file:///var/www/", "file:///var/www/"},
    {"", ""},
};

class UrlDecodeTable : public ::testing::TestWithParam<CodecCase> {};

TEST_P(UrlDecodeTable, Decodes) {
  EXPECT_EQ(UrlDecode(GetParam().encoded), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Codec, UrlDecodeTable, ::testing::ValuesIn(kDecodeCases));

class UrlDecodeMalformed : public ::testing::TestWithParam<const char*> {};

TEST_P(UrlDecodeMalformed, ThrowsConvertError) {
  EXPECT_THROW(UrlDecode(GetParam()), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Codec, UrlDecodeMalformed,
                         ::testing::Values("%", "%4", "%zz", "%4g", "%g4", "abc%", "abc%4",
                                           "file:///a%2", "a%%%", "%+1"));

// File URIs built from local paths take the engine's form: "/" and the
// unreserved characters stay, everything else (the codec's kept set too) is
// escaped, a space as %20.
const CodecCase kFileUriCases[] = {
    {"/home/me/my dir/\xC3\xA9.php", "file:///home/me/my%20dir/%C3%A9.php"},
    {"/srv/a-b_c.d~e/F9.php", "file:///srv/a-b_c.d~e/F9.php"},
    {"/x/a+b.php", "file:///x/a%2Bb.php"},
    {"/x/!$'()*@.php", "file:///x/%21%24%27%28%29%2A%40.php"},
    {"/x/a:b%c\\d", "file:///x/a%3Ab%25c%5Cd"},
    {"/x/\"q\"#?", "file:///x/%22q%22%23%3F"},
};

class PathToFileUriTable : public ::testing::TestWithParam<CodecCase> {};

TEST_P(PathToFileUriTable, EscapesAllButUnreservedAndSlash) {
  EXPECT_EQ(PathToFileUri(GetParam().plain), GetParam().encoded);
}

// The URI goes back to the same path through the engine-side decoding.
TEST_P(PathToFileUriTable, DecodesBackToThePath) {
  const std::string uri = PathToFileUri(GetParam().plain);
  ASSERT_EQ(uri.rfind("file://", 0), 0u);
  EXPECT_EQ(UrlDecode(uri.substr(7)), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Codec, PathToFileUriTable, ::testing::ValuesIn(kFileUriCases));

}  // namespace
