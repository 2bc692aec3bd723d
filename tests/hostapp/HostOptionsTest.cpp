// The host's command line, its version forms, virtual keys and text answers.
#include <gtest/gtest.h>

#include <array>

#include "hostapp/FileRead.h"
#include "hostapp/HostOptions.h"
#include "hostapp/HostText.h"
#include "hostapp/HostVersion.h"
#include "hostapp/VirtualKey.h"

namespace {

// Both forms hold the major number in the high 16 bits and the digits after the first dot, run
// together, in the low 16. Plain reads those digits as they are; Padded first fills them with
// zeros on the right to three. So 8.5.1 gives 51 and 510, while 8.4.12 gives 412 in both.
struct VersionCase {
  const char* Text;
  uint32_t Plain;
  uint32_t Padded;
};

TEST(HostVersion, BothFormsOfGoodVersions) {
  const VersionCase cases[] = {
      {"8.6", 0x00080006, 0x00080000 | 600}, {"8.5.1", 0x00080000 | 51, 0x00080000 | 510},
      {"8.3", 0x00080003, 0x00080000 | 300}, {"8.4.12", 0x00080000 | 412, 0x00080000 | 412},
      {"9.0", 0x00090000, 0x00090000},       {"7.9.2", 0x00070000 | 92, 0x00070000 | 920},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::optional<THostVersion> v = ParseHostVersion(QString::fromLatin1(c.Text));
    // A fatal check, because the lines below dereference the optional, which is undefined when it
    // holds nothing.
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->Plain(), c.Plain);
    EXPECT_EQ(v->Padded(), c.Padded);
  }
}

TEST(HostVersion, DefaultIsEightSix) {
  EXPECT_EQ(THostVersion{}.Plain(), 0x00080006u);
  EXPECT_EQ(THostVersion{}.Padded(), 0x00080000u | 600);
}

// Besides stray characters and missing parts, the limits count: 8.1234 and 8.12.34 have four
// digits after the major number, one more than the padded form has room for, and 70000 does not
// fit in 16 bits.
TEST(HostVersion, BadTextIsRefused) {
  for (const char* text : {"", "8", "8.", ".6", "x.6", "8.6.", "8.6.1.2", "8.1234", "8.12.34", "70000.1", "-8.6",
                           "8,6", " 8.6"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseHostVersion(QString::fromLatin1(text)).has_value());
  }
}

TEST(HostOptions, DefaultsAndRepeatedPlugins) {
  const THostOptionsParse p =
      ParseHostOptions({"vireo-host", "--plugin", "/a/one.so", "a.txt", "--plugin", "/b/two.so", "b.txt"},
                       "/opt/vireo/bin", "/home/me/.config");
  ASSERT_EQ(p.Outcome, THostOptionsParse::Run);
  EXPECT_EQ(p.Options.Plugins, QStringList({"/a/one.so", "/b/two.so"}));
  // Plain arguments standing between options are gathered as files, in the order given.
  EXPECT_EQ(p.Options.Files, QStringList({"a.txt", "b.txt"}));
  // Beside the program, then the installed plugins of its prefix.
  EXPECT_EQ(p.Options.PluginsDirs, QStringList({"/opt/vireo/bin/plugins", "/opt/vireo/lib/vireo-host/plugins"}));
  // The third argument of the parser is the base for both the plugins' directory and the settings
  // file.
  EXPECT_EQ(p.Options.ConfigDir, "/home/me/.config/vireo-host/plugins/config");
  EXPECT_EQ(p.Options.SettingsFile, "/home/me/.config/vireo-host/vireo-host.conf");
  EXPECT_EQ(p.Options.Version.Plain(), 0x00080006u);
}

TEST(HostOptions, ConfigDirAndVersionGiven) {
  const THostOptionsParse p =
      ParseHostOptions({"vireo-host", "--config-dir", "/tmp/cfg", "--host-version", "8.5.1"}, "/opt", "/home");
  ASSERT_EQ(p.Outcome, THostOptionsParse::Run);
  EXPECT_EQ(p.Options.ConfigDir, "/tmp/cfg");
  // The plugins' directory is theirs; the host's own settings stay where they were.
  EXPECT_EQ(p.Options.SettingsFile, "/home/vireo-host/vireo-host.conf");
  EXPECT_EQ(p.Options.Version.Padded(), 0x00080000u | 510);
}

TEST(HostOptions, ErrorsAndHelp) {
  // Three ways to fail: a value that does not parse, an unknown option, and an option whose value
  // is missing.
  EXPECT_EQ(ParseHostOptions({"vireo-host", "--host-version", "eight"}, "/", "/").Outcome, THostOptionsParse::Error);
  EXPECT_EQ(ParseHostOptions({"vireo-host", "--no-such-option"}, "/", "/").Outcome, THostOptionsParse::Error);
  EXPECT_EQ(ParseHostOptions({"vireo-host", "--plugin"}, "/", "/").Outcome, THostOptionsParse::Error);
  const THostOptionsParse help = ParseHostOptions({"vireo-host", "--help"}, "/opt/v", "/");
  ASSERT_EQ(help.Outcome, THostOptionsParse::Help);
  // The help names the plugins directory worked out from the program's directory passed in, not a
  // fixed path.
  EXPECT_TRUE(help.Message.contains("/opt/v/plugins")) << help.Message.toStdString();
}

TEST(HostOptions, FileLimitsInMiBAndKiB) {
  const TFileLimits defaults = ParseHostOptions({"vireo-host"}, "/", "/").Options.Limits;
  // Shifting by 20 turns MiB into bytes and by 10 KiB into bytes, so 256 becomes 268435456. The
  // qint64 operand keeps the shift in 64 bits.
  EXPECT_EQ(defaults.MaxFileBytes, qint64{256} << 20);
  EXPECT_EQ(defaults.MaxLineBytes, qint64{1} << 20);
  const THostOptionsParse p =
      ParseHostOptions({"vireo-host", "--max-file-mb", "3", "--max-line-kb", "5"}, "/", "/");
  ASSERT_EQ(p.Outcome, THostOptionsParse::Run);
  EXPECT_EQ(p.Options.Limits.MaxFileBytes, qint64{3} << 20);
  EXPECT_EQ(p.Options.Limits.MaxLineBytes, qint64{5} << 10);
  for (const char* option : {"--max-file-mb", "--max-line-kb"}) {
    // 1048577 is 2^20 + 1, refused for both options although their units differ.
    for (const char* bad : {"0", "-1", "many", "1048577", ""}) {
      SCOPED_TRACE(std::string(option) + " " + bad);
      const THostOptionsParse e = ParseHostOptions({"vireo-host", option, bad}, "/", "/");
      EXPECT_EQ(e.Outcome, THostOptionsParse::Error);
      EXPECT_TRUE(e.Message.contains(option)) << e.Message.toStdString();
    }
  }
}

// A CR counts as part of the line end only before LF: "abcd\r\n" has 4 bytes, but "x\ryz" is one
// line of 4 with the CR counted.
TEST(FileRead, LongestLineInBytesWithoutItsEnd) {
  const struct {
    QByteArray Text;
    qsizetype Longest;
  } cases[] = {{"", 0}, {"abc", 3}, {"ab\ncdef\ng", 4}, {"abcd\r\nx\r\n", 4}, {"\n\n\n", 0}, {"x\ryz", 4}};
  for (const auto& c : cases) EXPECT_EQ(LongestLine(c.Text), c.Longest) << c.Text.toStdString();
}

// Letters and digits have the codes of their upper-case ASCII characters, and F1 to F12 run from
// 112 to 123. Keypad keys carry KeypadModifier, which keeps keypad 0 (0x60) apart from the digit
// '0'. Codes without a Qt key give Key_unknown.
TEST(VirtualKey, CodesToQtKeys) {
  const struct {
    uint8_t Vk;
    QKeyCombination Key;
  } cases[] = {
      {112, Qt::Key_F1},
      {118, Qt::Key_F7},
      {123, Qt::Key_F12},
      {'A', Qt::Key_A},
      {'Z', Qt::Key_Z},
      {'0', Qt::Key_0},
      {'9', Qt::Key_9},
      {0x0D, Qt::Key_Return},
      {0x2E, Qt::Key_Delete},
      {0x25, Qt::Key_Left},
      {0x60, Qt::KeypadModifier | Qt::Key_0},
      {0x6B, Qt::KeypadModifier | Qt::Key_Plus},
      {0xBD, Qt::Key_Minus},
      {0xDE, Qt::Key_Apostrophe},
      {0x61, Qt::KeypadModifier | Qt::Key_1},  // 'a' is the code of keypad 1
      {0x07, Qt::Key_unknown},
      {0xFF, Qt::Key_unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Vk);
    EXPECT_EQ(QtKeyFromVirtualKey(c.Vk), c.Key);
  }
}

TEST(VirtualKey, ShortcutsWithModifiers) {
  EXPECT_EQ(ShortcutFromKey({true, false, true, 116}), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
  EXPECT_EQ(ShortcutFromKey({false, true, false, 'G'}), QKeySequence(Qt::ALT | Qt::Key_G));
  EXPECT_EQ(ShortcutFromKey({false, false, false, 118}), QKeySequence(Qt::Key_F7));
  // Key code 0 means no shortcut: the modifier alone must not make a sequence.
  EXPECT_TRUE(ShortcutFromKey({true, false, false, 0}).isEmpty());
}

class HostTextTest : public ::testing::Test {
 protected:
  // Sentinels after the buffer show a write past its capacity.
  std::array<char16_t, 12> buffer_;
  // Filled anew for each test; a test that writes twice refills it itself where it checks the
  // sentinels again.
  void SetUp() override { buffer_.fill(u'#'); }
  // Reads up to the first terminator, so call it only after a write that has put one in the
  // buffer.
  QString Written() const { return QString::fromUtf16(buffer_.data()); }
};

TEST_F(HostTextTest, WholeTextFitsWithItsTerminator) {
  // Seven units and the terminator fill the capacity of 8 exactly; index 8 is the first unit
  // outside it.
  EXPECT_TRUE(WriteWholeText(buffer_.data(), 8, QStringLiteral("/a/b.ph")));
  EXPECT_EQ(Written(), "/a/b.ph");
  EXPECT_EQ(buffer_[8], u'#');
}

TEST_F(HostTextTest, WholeTextTooLongGivesEmptyTextAndFalse) {
  // One unit more needs 9. Nothing of the path may remain, since a cut path could name another
  // file; only the terminator at index 0 is written.
  EXPECT_FALSE(WriteWholeText(buffer_.data(), 8, QStringLiteral("/a/b.php")));
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(buffer_[1], u'#');
  EXPECT_FALSE(WriteWholeText(buffer_.data(), 0, QStringLiteral("x")));
  EXPECT_EQ(buffer_[0], u'\0');
}

TEST_F(HostTextTest, CutTextStopsBeforeCapacityAndKeepsSurrogatePairs) {
  // Capacity counts the terminator, so 5 leaves room for four units.
  WriteCutText(buffer_.data(), 5, QStringLiteral("abcdefg"));
  EXPECT_EQ(Written(), "abcd");
  EXPECT_EQ(buffer_[5], u'#');
  buffer_.fill(u'#');
  // U+1F600 is two units; the cut would fall between them.
  WriteCutText(buffer_.data(), 5, QStringLiteral("abc") + QString::fromUcs4(U"\U0001F600") + "z");
  // The pair would take indices 3 and 4, but index 4 is needed for the terminator. Both halves are
  // dropped, leaving three units rather than a lone surrogate.
  EXPECT_EQ(Written(), "abc");
}

}  // namespace
