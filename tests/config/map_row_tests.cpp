// Mapping rows as the value of a "Mapping" key: writing, reading back, and
// what hand-written values read as.
#include <gtest/gtest.h>

#include <string>

#include "config/VireoConfig.h"

namespace {

struct EncodeCase {
  TMapRow row;
  std::string value;
};
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.value; }

// A text is quoted when it holds a space, a semicolon, a quote or a control character, and quotes
// inside it are doubled: a lone quote becomes four, the outer pair around a doubled one.
// Backslashes, DEL and UTF-8 bytes need no quoting, so Windows paths stay readable.
const EncodeCase kEncodeCases[] = {
    {{"", "", "file:///var/www/", "C:\\www\\"}, ";;file:///var/www/;C:\\www\\"},
    {{"10.0.0.5", "", "file:///srv/my app/", "D:\\my app\\"},
     "10.0.0.5;;\"file:///srv/my app/\";\"D:\\my app\\\""},
    {{"a\"b", "", "", ""}, "\"a\"\"b\";;;"},
    {{"\"", "x;y", "", "z"}, "\"\"\"\";\"x;y\";;z"},
    {{"tab\there", "\x01", "\x1F", "del\x7F"}, "\"tab\there\";\"\x01\";\"\x1F\";del\x7F"},
    {{"\xC3\xA9t\xC3\xA9", "", "", "/home/\xE2\x82\xAC/"}, "\xC3\xA9t\xC3\xA9;;;/home/\xE2\x82\xAC/"},
    {{"127.0.0.1", "KEY", "file:///var/www/", "DBGP:"}, "127.0.0.1;KEY;file:///var/www/;DBGP:"},
    {{}, ""},
};

class EncodeRow : public ::testing::TestWithParam<EncodeCase> {};

// Checks both directions on the same table, so a change to the written form must keep the reader
// in step.
TEST_P(EncodeRow, WritesValueAndReadsBackTheSameTexts) {
  EXPECT_EQ(EncodeMapRow(GetParam().row), GetParam().value);
  EXPECT_EQ(DecodeMapRow(GetParam().value), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Rows, EncodeRow, ::testing::ValuesIn(kEncodeCases));

// These values are only read: many are forms that EncodeMapRow would not write, such as an
// unterminated quote.
struct DecodeCase {
  const char* rule;
  std::string value;
  TMapRow row;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.rule; }

// Unquoted text ends at a blank, control character or semicolon, so "my app;x" gives three texts,
// which is why the writer quotes spaces. A semicolon as the very last character adds an empty
// text, but one followed by a blank does not. In the unterminated case with a doubled quote, the
// pair counts as one quote character and the text then runs to the end.
const DecodeCase kDecodeCases[] = {
    {"EmptyValueHasNoTexts", "", {}},
    {"OnlyBlanksHaveNoTexts", " \t\x01 ", {}},
    {"SingleText", "abc", {"abc"}},
    {"TrailingSemicolonAddsOneEmptyText", "a;", {"a", ""}},
    {"LoneSemicolon", ";", {"", ""}},
    {"SemicolonFollowedByBlankAddsNothing", "a; ", {"a"}},
    {"EmptyTextsBetweenSemicolons", ";;x", {"", "", "x"}},
    {"BlanksAroundTextsSkipped", "  a ;\t b ;c", {"a", "b", "c"}},
    {"UnquotedSpaceSplitsText", "my app;x", {"my", "app", "x"}},
    {"ControlCharacterSplitsText", "a\tb", {"a", "b"}},
    {"QuotedKeepsSpacesAndSemicolons", "\" a; b \";c", {" a; b ", "c"}},
    {"DoubledQuoteIsOneQuote", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
    {"QuotedEmptyText", "\"\";x", {"", "x"}},
    {"UnterminatedQuoteRunsToEnd", "a;\"b;c d", {"a", "b;c d"}},
    {"UnterminatedAfterDoubledQuote", "\"x\"\"", {"x\""}},
    {"TextRightAfterClosingQuote", "\"a\"b;c", {"a", "b", "c"}},
    {"QuoteInsideUnquotedText", "a\"b", {"a\"b"}},
    {"NonAsciiBytesAreText", "\xC3\xA9 \xE2\x82\xAC", {"\xC3\xA9", "\xE2\x82\xAC"}},
    {"DelIsNoControlCharacter", "a\x7F" "b", {"a\x7F" "b"}},
};

class DecodeRow : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRow, Texts) { EXPECT_EQ(DecodeMapRow(GetParam().value), GetParam().row); }

INSTANTIATE_TEST_SUITE_P(Rules, DecodeRow, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.rule); });

// Every row of two or more texts, or of one non-empty text, reads back as
// written, whatever the texts hold.
TEST(MapRowRoundTrip, AwkwardTextsSurvive) {
  // Each text holds something the format treats specially or must leave alone. The 13 texts give
  // 169 pairs, and with three row shapes 507 rows.
  const std::string texts[] = {"", " ", "\"", "\"\"", ";", " ; ", "a b", "\t", "x\"", "\"x",
                               "C:\\a b\\", "file:///srv/my app/", "\xC3\xA9 t\xC3\xA9"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      // The shapes put empty texts at the start, in the middle and at the end. The last position
      // is the delicate one, as it depends on the closing semicolon being read as one more text.
      const TMapRow rows[] = {{a, b}, {a, "", b, ""}, {"", a, b, a}};
      for (const TMapRow& row : rows) {
        EXPECT_EQ(DecodeMapRow(EncodeMapRow(row)), row) << EncodeMapRow(row);
      }
    }
    // An empty text is written as nothing, and an empty value reads as a row without texts, so a
    // single empty text would not come back.
    if (!a.empty()) {
      EXPECT_EQ(DecodeMapRow(EncodeMapRow({a})), TMapRow{a}) << EncodeMapRow({a});
    }
  }
}

}  // namespace
