// The text helpers the Qt-free layers share: ASCII case folding, blank
// trimming, the strict decimal number and the cut between characters.
#include <gtest/gtest.h>

#include <string>

#include "mapping/TextUtil.h"

namespace {

TEST(AsciiLower, FoldsOnlyTheAsciiCapitals) {
  const std::string in = "AZaz09@[`{ \xC3\x89\xC3\xA9";
  std::string out;
  for (const char c : in) out += AsciiLower(c);
  EXPECT_EQ(out, "azaz09@[`{ \xC3\x89\xC3\xA9");
}

TEST(IgnoringAsciiCase, EqualityAndPrefixFoldOnlyAsciiLetters) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
    bool prefix;  // b starts a
  } cases[] = {
      {"", "", true, true},
      {"Vireo.INI", "vireo.ini", true, true},
      {"/Srv/A.php", "/srv/a.PHP", true, true},
      {"/srv/a.php5", "/srv/a.php", false, true},
      {"/srv/a.php", "/srv/a.php5", false, false},
      {"file:///VAR/www/a.php", "file:///var/", false, true},
      {"/srv/\xC3\x89/", "/srv/\xC3\xA9/", false, false},
      {"[", "{", false, false},
      {"@", "`", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " = " << c.b;
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " = " << c.a;
    EXPECT_EQ(StartsWithIgnoringAsciiCase(c.a, c.b), c.prefix) << c.a << " starts with " << c.b;
  }
}

TEST(Trim, DropsSpacesAndTabsAtBothEndsOnly) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t \t", ""},
      {"a", "a"},
      {"  a b\t", "a b"},
      {"\ta\t\tb ", "a\t\tb"},
      // Line ends and other control characters are not blanks.
      {"\r\na\n", "\r\na\n"},
      {" \xC2\xA0x\xC2\xA0 ", "\xC2\xA0x\xC2\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(Trim(c.in)), c.out) << '"' << c.in << '"';
}

TEST(ToInt, TakesOnlyAWholeSigned32BitDecimal) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-7", true, -7},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1x", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    int value = 12345;
    EXPECT_EQ(ToInt(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

// Which bytes a cut keeps, for cuts before, inside and after characters of
// two, three and four bytes, and for bytes that are not UTF-8.
TEST(Utf8Head, CutsOnlyBetweenCharacters) {
  const struct {
    std::string text;
    size_t max;
    std::string head;
  } cases[] = {
      {"", 0, ""},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"a\xC3\xA9z", 3, "a\xC3\xA9"},
      {"a\xC3\xA9z", 2, "a"},
      {"a\xC3\xA9z", 1, "a"},
      {"\xC3\xA9z", 1, ""},
      {"a\xE2\x82\xACz", 2, "a"},
      {"a\xE2\x82\xACz", 3, "a"},
      {"a\xE2\x82\xACz", 4, "a\xE2\x82\xAC"},
      {"a\xF0\x9F\x98\x80z", 2, "a"},
      {"a\xF0\x9F\x98\x80z", 4, "a"},
      {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
      // More continuation bytes than a character has: not UTF-8, so the
      // bound holds and the head is not emptied.
      {"a\x80\x80\x80\x80\x80z", 5, "a\x80\x80\x80\x80"},
      {"\x80\x80", 1, "\x80"},
      // A lone first byte is kept whole as it is.
      {"a\xC3z", 2, "a\xC3"},
  };
  for (const auto& c : cases) {
    const std::string head(Utf8Head(c.text, c.max));
    EXPECT_EQ(head, c.head) << "cut of " << c.text.size() << " bytes after " << c.max;
  }
}

}  // namespace
