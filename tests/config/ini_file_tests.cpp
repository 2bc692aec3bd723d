// The INI reader and writer: what a hand-edited file reads as, how writes
// change it, and what a failed save leaves behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <string>
#include <vector>

#include "config/IniFile.h"
#include "config_fixture.h"

namespace {

using vireo_config_test::ConfigDirFixture;
using Names = std::vector<std::string>;

// Both the read cases and the key listing use this text, so a changed line here must be matched in
// both. The second header has blanks inside its brackets and text after them, yet names the
// section "Features". ALPHA belongs to that section and does not clash with alpha in Misc.
const char kHandEdited[] =
    "; settings\n"
    "stray=before any section\n"
    "[Misc]\n"
    "  Zeta = last letter  \n"
    "alpha=1\n"
    "; a comment=not a key\n"
    "no equals sign\n"
    "\n"
    "Mid=\"quoted\" \xC3\xA9t\xC3\xA9 ;x\n"
    "  [ Features ]  trailing\n"
    "max_depth=\t7\t\n"
    "Empty=\n"
    "ALPHA=shadowed\n";

class IniFileTest : public ConfigDirFixture {
 protected:
  // The path lies in the fixture's per-test directory, so it is valid only once SetUp has run.
  std::filesystem::path File() const { return dir / "test.ini"; }
  // The text goes to disk before the object is built, because the constructor is what reads the
  // file. A second call in one test replaces the earlier content.
  TIniFile Load(const std::string& text) {
    WriteText(File(), text);
    return TIniFile(File());
  }
};

TEST_F(IniFileTest, ListsKeyNamesInFileOrderOncePerName) {
  TIniFile ini = Load(kHandEdited);
  // Names come back spelled as in the file, although sections are looked up without regard to
  // case. Comments, lines without "=" and the stray key before the first header are not listed.
  EXPECT_EQ(ini.ReadSection("Misc"), (Names{"Zeta", "alpha", "Mid"}));
  EXPECT_EQ(ini.ReadSection("FEATURES"), (Names{"max_depth", "Empty", "ALPHA"}));
  EXPECT_EQ(ini.ReadSection("misc"), ini.ReadSection("Misc"));
  EXPECT_TRUE(ini.ReadSection("Nowhere").empty());
}

struct ReadCase {
  const char* section;
  const char* key;
  const char* expected;
};
// Without this, GoogleTest would print the struct as raw bytes, here pointer values that tell
// nothing about the failing case.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.section << "/" << c.key; }

// The fallback "default" shows up only for keys that are not found. Empty, which is present
// without a value, must read as "" instead.
const ReadCase kReadCases[] = {
    // Surrounding blanks of key and value go; everything inside stays.
    {"Misc", "Zeta", "last letter"},
    {"Misc", "zeta", "last letter"},
    {"MISC", "ALPHA", "1"},
    {"Misc", "Mid", "\"quoted\" \xC3\xA9t\xC3\xA9 ;x"},
    {"Features", "max_depth", "7"},
    {"features", "alpha", "shadowed"},
    {"Features", "Empty", ""},
    // Comments, lines without "=", and keys before any section are no keys.
    {"Misc", "; a comment", "default"},
    {"Misc", "no equals sign", "default"},
    {"Misc", "stray", "default"},
    {"Features", "Zeta", "default"},
    {"Nowhere", "alpha", "default"},
};

// IniFileTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class IniRead : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniRead, ValueOrDefault) {
  TIniFile ini = Load(kHandEdited);
  EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, "default"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(HandEdited, IniRead, ::testing::ValuesIn(kReadCases));

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreated) {
  TIniFile ini(File());
  EXPECT_TRUE(ini.ReadSection("Misc").empty());
  EXPECT_EQ(ini.ReadString("Misc", "alpha", "d"), "d");
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(IniFileTest, FirstOfDuplicateKeysIsReadAndWrittenDeleteRemovesAll) {
  TIniFile ini = Load("[S]\nk=first\nK=second\nother=x\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "first");
  // The write finds the first match ignoring case and keeps that line's own spelling, so "K"
  // changes "k=first" to "k=new". The second line stays, shadowed as before, while the delete
  // below has to take both or the old value would reappear.
  ini.WriteString("S", "K", "new");
  ini.Save();
  EXPECT_EQ(ReadText(File()), "[S]\nk=new\nK=second\nother=x\n");
  ini.DeleteKey("s", "k");
  ini.Save();
  EXPECT_EQ(ReadText(File()), "[S]\nother=x\n");
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only.
struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// A replaced line keeps its key's spelling but loses the blanks around "=": "Y = 2" becomes "Y=new
// value". A new key goes right after the section's last key, or right under the header if there is
// none, so comments leading to the next section stay with it. A new section is set off by a blank
// line, except in an empty file.
const WriteCase kWriteCases[] = {
    {"ReplacesInPlaceKeepingOtherLines", "; top\n[A]\nx=1\n  ; note\nY = 2\nz=3\n", "a", "y", "new value",
     "; top\n[A]\nx=1\n  ; note\nY=new value\nz=3\n"},
    {"AppendsAfterLastKeyOfSection", "[A]\nx=1\n\n; about B\n[B]\nb=2\n", "A", "k", "v",
     "[A]\nx=1\nk=v\n\n; about B\n[B]\nb=2\n"},
    {"AppendsToSectionWithoutKeys", "[A]\n; only a comment\n[B]\n", "A", "k", "v",
     "[A]\nk=v\n; only a comment\n[B]\n"},
    {"CreatesSectionAtEnd", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
    {"CreatesFile", nullptr, "Misc", "k", "v", "[Misc]\nk=v\n"},
    {"KeepsCrLfAndByteOrderMark", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2",
     "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
    {"KeepsValueBytes", "[A]\n", "A", "k", "\"a\";b \xE2\x82\xAC", "[A]\nk=\"a\";b \xE2\x82\xAC\n"},
    {"EndsLastLineThatHadNoLineEnd", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
};

class IniWrite : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWrite, SavedText) {
  const WriteCase& c = GetParam();
  if (c.before != nullptr) WriteText(File(), c.before);
  TIniFile ini(File());
  ini.WriteString(c.section, c.key, c.value);
  // The new value is readable from the object before it is saved.
  EXPECT_EQ(ini.ReadString(c.section, c.key, "missing"), c.value);
  ini.Save();
  EXPECT_EQ(ReadText(File()), c.after);
  // A second object parses the saved file afresh, which proves the value survives on disk and not
  // just in memory.
  EXPECT_EQ(TIniFile(File()).ReadString(c.section, c.key, "missing"), c.value);
  EXPECT_EQ(EntryCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Writes, IniWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, DeleteKeyLeavesCommentsSectionsAndOtherKeys) {
  TIniFile ini = Load("[A]\n; c\nx=1\ny=2\n[B]\nx=3\n");
  // The delete ignores case but stays within its section, so x in [B] survives. Deleting an absent
  // key or from an absent section does nothing and creates no section.
  ini.DeleteKey("a", "X");
  ini.DeleteKey("A", "absent");
  ini.DeleteKey("Absent", "x");
  ini.Save();
  EXPECT_EQ(ReadText(File()), "[A]\n; c\ny=2\n[B]\nx=3\n");
}

TEST_F(IniFileTest, ValueWithLineBreakIsRefusedAndChangesNothing) {
  // Written as it is, the first value would add a key b to the section. The error comes from
  // WriteString itself, before any save, and names the file.
  for (const char* value : {"a\nb=c", "a\rb"}) {
    TIniFile ini = Load("[A]\nx=1\n");
    try {
      ini.WriteString("A", "x", value);
      FAIL() << "no error for a line break";
    } catch (const EConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(File().string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  }
}

// A CR kept in a value would be written back before the line end and read
// as part of it the next time: the value would change with a save.
TEST_F(IniFileTest, StrayCarriageReturnsBeforeTheLineEndReadAsTheLineEnd) {
  // The last text ends in a CR with no line feed at all, which must be dropped too.
  for (const char* text : {"[A]\nport=9000\r\r\nk=v\n", "[A]\r\nport=9000\r\r\r\n", "[A]\nport=9000\r"}) {
    TIniFile ini = Load(text);
    EXPECT_EQ(ini.ReadString("A", "port", ""), "9000") << text;
    // An unrelated key is changed so that the save writes the port line back out.
    ini.WriteString("A", "other", "1");
    ini.Save();
    EXPECT_EQ(TIniFile(File()).ReadString("A", "port", ""), "9000") << text;
  }
}

// The reader refuses a file over its limit; one the writer would make that
// large is refused at the save and the file on disk stays as it was.
TEST_F(IniFileTest, SaveThatWouldPassTheReadLimitFailsAndKeepsTheFile) {
  // The fixed parts take 7 bytes, so the file is 9 bytes under the limit and still loads. The new
  // line "y=" with 64 characters and its line end adds 67 bytes, which takes it 58 over.
  const std::string before = "[A]\nx=" + std::string(TIniFile::kMaxFileSize - 16, 'v') + "\n";
  WriteText(File(), before);
  TIniFile ini(File());
  ini.WriteString("A", "y", std::string(64, 'w'));
  try {
    ini.Save();
    FAIL() << "a file the reader would refuse was written";
  } catch (const EConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("then save again"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadText(File()), before);
  EXPECT_EQ(EntryCount(), 1u);
  EXPECT_NO_THROW(TIniFile{File()});
}

TEST_F(IniFileTest, UnusableNamesAreRefused) {
  TIniFile ini(File());
  // Each of these would not read back as the same key: blanks are trimmed, "=" ends the key, and
  // ";" starts a comment. They raise invalid_argument, not the EConfigError used for bad values
  // and failed saves.
  for (const char* key : {"", " k", "a=b", ";k", "[k", "k\n"}) {
    EXPECT_THROW(ini.WriteString("A", key, "v"), std::invalid_argument) << key;
  }
  EXPECT_THROW(ini.WriteString("A]", "k", "v"), std::invalid_argument);
  EXPECT_TRUE(ini.ReadSection("A").empty());
}

TEST_F(IniFileTest, SaveOverADirectoryFailsNamingTheFileAndLeavesNoTemporary) {
  std::filesystem::create_directory(File());
  // Blank starts empty without reading the path; the ordinary constructor would already throw on a
  // directory, and the save would not be reached.
  TIniFile ini = TIniFile::Blank(File());
  ini.WriteString("A", "x", "1");
  try {
    ini.Save();
    FAIL() << "no error";
  } catch (const EConfigError& e) {
    std::string message = e.what();
    EXPECT_NE(message.find("\"" + File().string() + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("then save again"), std::string::npos) << message;
  }
  EXPECT_TRUE(std::filesystem::is_directory(File()));
  EXPECT_EQ(EntryCount(), 1u);
}

// A write that fails half-way (here: over the file size limit, as on a full
// disk) leaves the previous file whole and no temporary beside it.
TEST_F(IniFileTest, FailedWriteKeepsThePreviousFile) {
  const std::string before = "[A]\nx=1\n";
  WriteText(File(), before);
  TIniFile ini(File());
  ini.WriteString("A", "x", std::string(4096, 'v'));

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered, so the process may raise it again afterwards. The 4096-byte
  // value is far beyond 64 bytes.
  small.rlim_cur = 64;
  // The signal must be ignored before the limit drops: its default action ends the process,
  // whereas an ignored one makes the write fail with an error that Save can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  try {
    ini.Save();
  } catch (const EConfigError&) {
    failed = true;
  }
  // The limit goes back before the handler, so no write can meet the low limit with the default
  // action in place. The checks wait until both are restored, since their own output may go to a
  // file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(failed);
  EXPECT_EQ(ReadText(File()), before);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(IniFileTest, SaveIntoMissingDirectoryFails) {
  // Opening a path whose directories are missing is no error; only the save fails, and it creates
  // none of them.
  TIniFile ini(dir / "no" / "such" / "dir" / "x.ini");
  ini.WriteString("A", "x", "1");
  EXPECT_THROW(ini.Save(), EConfigError);
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(IniFileTest, ADirectoryCannotBeOpenedAsSettings) {
  std::filesystem::create_directory(File());
  try {
    TIniFile ini(File());
    FAIL() << "no error";
  } catch (const EConfigError& e) {
    EXPECT_NE(std::string(e.what()).find(File().string()), std::string::npos) << e.what();
  }
}

// Replacing the file by a rename onto the link's own path would destroy the link and leave
// real.ini with the old value.
TEST_F(IniFileTest, SaveThroughSymbolicLinkWritesTheLinkedFile) {
  std::filesystem::path real = dir / "real.ini";
  WriteText(real, "[A]\nx=1\n");
  std::filesystem::create_symlink(real, File());
  TIniFile ini(File());
  ini.WriteString("A", "x", "2");
  ini.Save();
  EXPECT_TRUE(std::filesystem::is_symlink(File()));
  EXPECT_EQ(ReadText(real), "[A]\nx=2\n");
}

TEST_F(IniFileTest, SaveThroughDanglingLinkCreatesTheLinkedFile) {
  std::filesystem::create_directory(dir / "sub");
  // The link's target is relative, so it has to be resolved against the directory holding the
  // link, not the working directory.
  std::filesystem::create_symlink("sub/real.ini", File());
  TIniFile ini(File());
  ini.WriteString("A", "x", "1");
  ini.Save();
  EXPECT_TRUE(std::filesystem::is_symlink(File()));
  EXPECT_EQ(ReadText(dir / "sub" / "real.ini"), "[A]\nx=1\n");
}

TEST_F(IniFileTest, SaveKeepsThePermissionsOfTheFile) {
  WriteText(File(), "[A]\nx=1\n");
  // Only the owner may read and write. A save that puts a new file in place has to carry this
  // over, or the settings could become readable to others.
  const auto perms = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  std::filesystem::permissions(File(), perms);
  TIniFile ini(File());
  ini.WriteString("A", "x", "2");
  ini.Save();
  EXPECT_EQ(std::filesystem::status(File()).permissions(), perms);
}

}  // namespace
