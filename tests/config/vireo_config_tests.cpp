// The settings file "vireo.ini": defaults, hand-edited values, what a save
// writes, and what a failed save leaves.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "config/IniFile.h"
#include "config/VireoConfig.h"
#include "config_fixture.h"

namespace {

using vireo_config_test::ConfigDirFixture;

// Writes small settings files, reads them with ReadSettings, stores records with WriteSettings,
// and compares the resulting fields and file text. Value parsing is driven by tables: a case
// becomes a file holding one key, Read turns it into a record, and FieldOf or TextFieldOf picks
// the field to compare. Save tests use two records, the one to store and the one WriteSettings
// fills from the file afterwards, so a key the save leaves alone shows up in the second. Sentinel
// supplies a record with recognisable values, which tells a field that was reset from one that was
// never touched.
class VireoConfigTest : public ConfigDirFixture {
 protected:
  std::filesystem::path Ini() const { return dir / "vireo.ini"; }
  // Rows and fields land in one record, because its own maps member is passed as the row list. The
  // text ReadSettings returns is dropped, so through here a file that cannot be used looks just
  // like one with default values.
  TVireoNppPluginConfig Read() {
    TVireoNppPluginConfig config;
    ReadSettings(dir, config.maps, config);
    return config;
  }
};

// A record in which every field differs from the defaults and from what the
// tests write, to see which fields a read has touched.
TVireoNppPluginConfig Sentinel() {
  TVireoNppPluginConfig c;
  // One row with a recognisable text: a read that finds no mapping must clear it, and a failed
  // save must leave it.
  c.maps = {{"sentinel", "", "", ""}};
  // These flags are off by default and the three on the next line are on by default, so each one
  // set here is the opposite of what ExpectDefaults wants.
  c.refresh_global = c.use_source = c.start_closed = c.break_first_line = true;
  c.refresh_local = c.local_setup = c.copy_output = false;
  // A negative number cannot be mistaken for a default, and the value table below expects negative
  // depth, children and data to be refused, so a -7 found later is left over from here.
  c.max_depth = c.max_children = c.max_data = c.proxy_port = -7;
  c.listen_port = c.listen_address = "sentinel";
  c.max_packet_mb = c.source_copies_mb = c.source_copies_max = -7;
  c.php_command = c.run_arguments = c.run_directory = "sentinel";
  c.proxy_host = c.proxy_idekey = "sentinel";
  c.max_connections = -7;
  c.skip_paths = {"sentinel"};
  return c;
}

// Shared by the tests of a fresh record, a missing file and an unreadable one, so the record's
// initial values and the reader's fallbacks must agree. A changed default has to be changed here
// and also in the tables below, where a refused value expects it. The rows in maps are not checked
// here; callers do that.
void ExpectDefaults(const TVireoNppPluginConfig& c) {
  EXPECT_TRUE(c.refresh_local);
  EXPECT_FALSE(c.refresh_global);
  EXPECT_FALSE(c.use_source);
  EXPECT_TRUE(c.local_setup);
  EXPECT_FALSE(c.start_closed);
  EXPECT_FALSE(c.break_first_line);
  EXPECT_EQ(c.max_depth, 3);
  EXPECT_EQ(c.max_children, 15);
  // The port is text, not a number, since the setting may also hold a list of ports or a socket
  // path.
  EXPECT_EQ(c.listen_port, "9003");
  EXPECT_EQ(c.listen_address, "");
  EXPECT_EQ(c.max_data, 512);
  EXPECT_TRUE(c.copy_output);
  EXPECT_EQ(c.max_packet_mb, 256);
  EXPECT_EQ(c.source_copies_mb, 64);
  EXPECT_EQ(c.source_copies_max, 1000);
  EXPECT_EQ(c.php_command, "php");
  EXPECT_EQ(c.run_arguments, "");
  EXPECT_EQ(c.run_directory, "");
  EXPECT_EQ(c.proxy_host, "");
  EXPECT_EQ(c.proxy_port, 9001);
  EXPECT_EQ(c.proxy_idekey, "");
  EXPECT_EQ(c.max_connections, 0);
  EXPECT_TRUE(c.skip_paths.empty());
}

TEST_F(VireoConfigTest, RecordStartsWithTheDefaults) {
  TVireoNppPluginConfig c;
  EXPECT_TRUE(c.maps.empty());
  ExpectDefaults(c);
}

// Starting from Sentinel shows that a read resets the fields when there is nothing to read,
// instead of leaving the old values in place.
TEST_F(VireoConfigTest, NoFileGivesDefaultsAndNoRows) {
  TVireoNppPluginConfig c = Sentinel();
  ReadSettings(dir, c.maps, c);
  EXPECT_TRUE(c.maps.empty());
  ExpectDefaults(c);
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// A directory at the file's name exists but has no text to read, which is a different path from
// the missing file above with the same outcome.
TEST_F(VireoConfigTest, UnreadableFileGivesDefaults) {
  std::filesystem::create_directory(Ini());
  TVireoNppPluginConfig c = Sentinel();
  ReadSettings(dir, c.maps, c);
  EXPECT_TRUE(c.maps.empty());
  ExpectDefaults(c);
}

// --- values set by hand ----------------------------------------------------

struct ValueCase {
  const char* section;
  const char* key;
  const char* value;
  int expected;  // Booleans: 1 or 0
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so it must stay in the namespace of ValueCase. Without it a failure would show the raw bytes of
// the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.key << "=" << c.value; }

// Flags convert to 1 or 0, which lets one int column in the table serve both flags and numbers.
// Names are compared exactly, so callers pass them in lower case. A new numeric or Boolean setting
// needs a line here before a table row can name it.
int FieldOf(const TVireoNppPluginConfig& c, const std::string& key) {
  if (key == "refresh_local") return c.refresh_local;
  if (key == "refresh_global") return c.refresh_global;
  if (key == "use_source") return c.use_source;
  if (key == "local_setup") return c.local_setup;
  if (key == "start_closed") return c.start_closed;
  if (key == "break_first_line") return c.break_first_line;
  if (key == "return_value") return c.return_value;
  if (key == "max_depth") return c.max_depth;
  if (key == "max_children") return c.max_children;
  if (key == "proxy_port") return c.proxy_port;
  if (key == "max_data") return c.max_data;
  if (key == "copy_output") return c.copy_output;
  if (key == "max_packet_mb") return c.max_packet_mb;
  if (key == "source_copies_mb") return c.source_copies_mb;
  if (key == "source_copies_max") return c.source_copies_max;
  if (key == "max_connections") return c.max_connections;
  // ASSERT macros need a function returning void, so the failure is recorded without leaving. The
  // test then fails even if the row happens to expect the 0 returned below.
  ADD_FAILURE() << "no field " << key;
  return 0;
}

// A refused integer expects the default, while a Boolean that is present but not "1" expects 0
// even where the default is on, as with an empty local_setup. "$80000000" is 2147483648, one more
// than an int holds, so max_depth stays 3; "010" is decimal 10, not octal 8. A key in the wrong
// section also gives its default: copy_output=0 under [Features] still reads as 1.
const ValueCase kValueCases[] = {
    // A Boolean is True exactly for "1".
    {"Misc", "refresh_local", "1", 1},
    {"Misc", "refresh_local", "0", 0},
    {"Misc", "refresh_local", "", 0},
    {"Misc", "refresh_local", "yes", 0},
    {"Misc", "refresh_global", "1", 1},
    {"Misc", "start_closed", "1", 1},
    {"Misc", "break_first_line", "1", 1},
    {"Misc", "return_value", "1", 1},
    {"Misc", "return_value", "true", 0},
    {"Misc", "use_source", "1", 1},
    {"Misc", "use_source", "true", 0},
    {"Misc", "use_source", "yes", 0},
    {"Misc", "use_source", "2", 0},
    {"Misc", "use_source", "01", 0},
    {"Misc", "local_setup", "0", 0},
    {"Misc", "local_setup", "true", 0},
    {"Misc", "local_setup", "", 0},
    {"Misc", "local_setup", "1", 1},
    {"Misc", "copy_output", "0", 0},
    {"Misc", "copy_output", "1", 1},
    {"Misc", "copy_output", "yes", 0},
    {"Features", "copy_output", "0", 1},
    {"MISC", "USE_SOURCE", "1", 1},
    // Integers: decimal with a sign, or hexadecimal after "0x"/"0X" or "$".
    {"Features", "max_depth", "0x10", 16},
    {"Features", "max_depth", "0X1a", 26},
    {"Features", "max_depth", "$1F", 31},
    {"Features", "max_depth", "$7FFFFFFF", 2147483647},
    {"Features", "max_depth", "abc", 3},
    {"Features", "max_depth", "0x", 3},
    {"Features", "max_depth", "$", 3},
    {"Features", "max_depth", "0xg", 3},
    {"Features", "max_depth", "0x-1", 3},
    {"Features", "max_depth", "$-1", 3},
    {"Features", "max_depth", "$80000000", 3},
    {"Features", "max_depth", "-0x10", 3},
    {"Features", "max_depth", "", 3},
    {"Features", "max_depth", "12abc", 3},
    {"Features", "max_depth", "1e3", 3},
    {"Features", "max_depth", "+-5", 3},
    {"Features", "max_depth", "-", 3},
    {"Features", "max_depth", "0", 0},
    {"Features", "max_depth", "010", 10},
    {"Features", "max_depth", "  12  ", 12},
    {"Features", "max_children", "+7", 7},
    // Depth, children and data: 0 or more, else the default; a list may be
    // shown by the 100,000.
    {"Features", "max_children", "-5", 15},
    {"Features", "max_children", "100000", 100000},
    {"Features", "max_depth", "-1", 3},
    {"Features", "max_data", "-2147483648", 512},
    {"Features", "max_data", "0", 0},
    {"Features", "max_data", "2147483647", 2147483647},
    {"Features", "max_data", "2147483648", 512},
    {"Features", "max_data", "-2147483649", 512},
    {"Features", "max_data", "99999999999999999999", 512},
    {"Misc", "proxy_port", "9011", 9011},
    {"Misc", "proxy_port", "none", 9001},
    // A port: 1 to 65535, else the default.
    {"Misc", "proxy_port", "1", 1},
    {"Misc", "proxy_port", "65535", 65535},
    {"Misc", "proxy_port", "65536", 9001},
    {"Misc", "proxy_port", "0", 9001},
    // Size limits in MiB: positive and below 2 GiB, else the default.
    {"Misc", "max_packet_mb", "16", 16},
    {"Misc", "max_packet_mb", "2047", 2047},
    {"Misc", "max_packet_mb", "2048", 256},
    {"Misc", "max_packet_mb", "0", 256},
    {"Misc", "max_packet_mb", "-1", 256},
    {"Misc", "source_copies_mb", "0x10", 16},
    {"Misc", "source_copies_mb", "none", 64},
    // A count of files: any positive number, else the default.
    {"Misc", "source_copies_max", "50", 50},
    {"Misc", "source_copies_max", "100000", 100000},
    {"Misc", "source_copies_max", "0", 1000},
    {"Misc", "source_copies_max", "-3", 1000},
    // How many engines at once; none below 0 (0: no limit).
    {"Misc", "max_connections", "3", 3},
    {"Misc", "max_connections", "-2", 0},
    {"Misc", "max_connections", "many", 0},
    // A key in another section than its own is not read.
    {"Misc", "max_depth", "9", 3},
    {"Features", "proxy_port", "9000", 9001},
};

// The parameter lives in a class of its own, so the plain TEST_F tests on VireoConfigTest need
// none.
class HandSetValue : public VireoConfigTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(HandSetValue, ReadsAs) {
  const ValueCase& c = GetParam();
  // The file holds just this key, for example "[Features]\nmax_depth=0x10\n", so no other setting
  // can influence the result.
  WriteText(Ini(), std::string("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
  std::string field = c.key;
  // The file keeps the key as the table spells it and only the lookup name is lowered, so the
  // USE_SOURCE row shows that reading ignores case. The cast to unsigned char is needed because
  // tolower is undefined for negative char values.
  for (char& ch : field) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(FieldOf(Read(), field), c.expected);
}

// No name generator is given, so the tests are numbered by position, and a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Values, HandSetValue, ::testing::ValuesIn(kValueCases));

// The listener's texts: a single port reads as it always did (a file from
// before lists of ports means the same port), a list or a socket as written.
struct TextCase {
  const char* section;
  const char* key;
  const char* value;
  const char* expected;
};

// The counterpart of FieldOf for settings kept as text. An unknown key fails the test even where
// the row expects an empty string.
std::string TextFieldOf(const TVireoNppPluginConfig& c, const std::string& key) {
  if (key == "listen_port") return c.listen_port;
  if (key == "listen_address") return c.listen_address;
  if (key == "proxy_host") return c.proxy_host;
  if (key == "proxy_idekey") return c.proxy_idekey;
  ADD_FAILURE() << "no text field " << key;
  return {};
}

// A single number is normalised to decimal: "$2328" is 2*4096 + 3*256 + 2*16 + 8 = 9000. It is not
// held to a port's range here, so "-5" stays "-5", unlike proxy_port, where 0 falls back to the
// default. Text that is no number, list or socket, such as "port", gives 9003.
const TextCase kTextCases[] = {
    {"Misc", "listen_port", "9000", "9000"},
    {"Misc", "listen_port", "$2328", "9000"},
    {"Misc", "listen_port", "port", "9003"},
    {"Misc", "listen_port", "", "9003"},
    {"Misc", "listen_port", "-5", "-5"},
    {"Misc", "listen_port", "9003,9000", "9003,9000"},
    {"Misc", "listen_port", "unix:/run/user/1000/xdebug.sock", "unix:/run/user/1000/xdebug.sock"},
    {"Features", "listen_port", "9000", "9003"},
    {"Misc", "listen_address", "127.0.0.1", "127.0.0.1"},
    {"Misc", "proxy_host", "proxy.example.com", "proxy.example.com"},
    {"Misc", "proxy_idekey", "ALICE", "ALICE"},
};

class HandSetText : public VireoConfigTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HandSetText, ReadsAs) {
  const TextCase& c = GetParam();
  // The keys in this table are already in lower case, so they serve unchanged both in the file and
  // for TextFieldOf.
  WriteText(Ini(), std::string("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
  EXPECT_EQ(TextFieldOf(Read(), c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, HandSetText, ::testing::ValuesIn(kTextCases));

// --- mapping rows ------------------------------------------------------------

TEST_F(VireoConfigTest, MappingKeysOfAnyNameAreRowsAndSaveRewritesThemAsMapKeys) {
  // The key names Path and Empty are not of the Map form but still count as rows, in file order,
  // while the comment line does not. The first value ends in a backslash, which must be kept as
  // part of the path and not join the next line.
  WriteText(Ini(),
            "[Mapping]\n"
            "Path=;;file:///a/;C:\\a\\\n"
            "; kept comment\n"
            "Empty=\n"
            "Map7=1.2.3.4;K;file:///b/;/home/b/\n");
  TVireoNppPluginConfig c = Read();
  // "Empty=" still yields a row, with four empty texts. It holds index 1, which decides the
  // numbering of the save below.
  ASSERT_EQ(c.maps, (TMaps{{"", "", "file:///a/", "C:\\a\\"}, {}, {"1.2.3.4", "K", "file:///b/", "/home/b/"}}));

  TVireoNppPluginConfig after;
  WriteSettings(dir, c, after);
  // The whole text is compared, so order and extra keys matter too. The old mapping keys are gone,
  // the all-empty row is left out but its number is not reused, hence Map0 and Map2, and the
  // comment now follows the rows. Keys such as listen_port and copy_output are absent because a
  // save does not add them.
  EXPECT_EQ(ReadText(Ini()),
            "[Mapping]\n"
            "Map0=;;file:///a/;C:\\a\\\n"
            "Map2=1.2.3.4;K;file:///b/;/home/b/\n"
            "; kept comment\n"
            "\n"
            "[Misc]\n"
            "refresh_local=1\n"
            "refresh_global=0\n"
            "use_source=0\n"
            "start_closed=0\n"
            "break_first_line=0\n"
            "return_value=0\n"
            "local_setup=1\n"
            "php_command=php\n"
            "run_arguments=\n"
            "run_directory=\n"
            "proxy_host=\n"
            "proxy_port=9001\n"
            "proxy_idekey=\n"
            "max_connections=0\n"
            "skip_paths=\n"
            "\n"
            "[Features]\n"
            "max_depth=3\n"
            "max_children=15\n"
            "max_data=512\n");
  // The record is filled from the saved file, so the empty row, which was not written, is missing
  // here as well.
  EXPECT_EQ(after.maps, (TMaps{{"", "", "file:///a/", "C:\\a\\"}, {"1.2.3.4", "K", "file:///b/", "/home/b/"}}));
}

// A value of nothing but spaces counts as empty, yet both keys still give a row.
TEST_F(VireoConfigTest, EmptyMappingValueGivesRowWithoutTexts) {
  WriteText(Ini(), "[Mapping]\nMap0=\nMap1=   \n");
  EXPECT_EQ(Read().maps, (TMaps{{}, {}}));
}

TEST_F(VireoConfigTest, LocalPathWithSpaceSurvivesSaveAndRead) {
  TVireoNppPluginConfig conf;
  conf.maps = {{"10.0.0.5", "", "file:///srv/my app/", "/home/me/my app/"}};
  TVireoNppPluginConfig config;
  WriteSettings(dir, conf, config);
  EXPECT_EQ(config.maps, conf.maps);
  // Texts with a space are written in quotes, the address without one is not, and the quotes must
  // be gone again after reading.
  EXPECT_NE(ReadText(Ini()).find("Map0=10.0.0.5;;\"file:///srv/my app/\";\"/home/me/my app/\"\n"),
            std::string::npos);
  // A separate read shows that the file itself holds the rows, not just the record the save
  // filled.
  EXPECT_EQ(Read().maps, conf.maps);
}

TEST_F(VireoConfigTest, AllEmptyRowsLeaveGapsInTheNumbering) {
  const TMapRow a = {"", "", "file:///a/", "/a/"};
  // One text is enough for a row to be kept, even if both paths are empty.
  const TMapRow b = {"", "KEY", "", ""};
  TVireoNppPluginConfig conf;
  // Indexes 0 to 3 are a, empty, b, empty. Rows are numbered by their place in this list, so a
  // becomes Map0 and b becomes Map2.
  conf.maps = {a, {"", "", "", ""}, b, {}};
  TVireoNppPluginConfig config;
  WriteSettings(dir, conf, config);
  // The key names are read straight from the file, because ReadSettings returns rows without their
  // names and would hide the gap.
  TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadSection("Mapping"), (std::vector<std::string>{"Map0", "Map2"}));
  EXPECT_EQ(config.maps, (TMaps{a, b}));
}

TEST_F(VireoConfigTest, ReadingIntoAnotherListRefreshesTheRestOfConfig) {
  WriteText(Ini(), "[Mapping]\nMap0=a;b;c;d\n[Misc]\nuse_source=1\n");
  TVireoNppPluginConfig config = Sentinel();
  // With a list apart from the record, the rows go there and config.maps keeps what it had, while
  // the other fields are still refreshed.
  TMaps dialogRows;
  ReadSettings(dir, dialogRows, config);
  EXPECT_EQ(dialogRows, (TMaps{{"a", "b", "c", "d"}}));
  EXPECT_EQ(config.maps, Sentinel().maps);
  EXPECT_TRUE(config.use_source);
  // The file has no such key, so the sentinel's false must have been replaced by the default.
  EXPECT_TRUE(config.refresh_local);
  EXPECT_EQ(config.max_depth, 3);
}

// --- saving --------------------------------------------------------------------

TEST_F(VireoConfigTest, SaveWritesEveryFieldButThePortAndReadsThemBack) {
  TVireoNppPluginConfig conf;
  conf.refresh_local = true;
  conf.refresh_global = false;
  conf.use_source = true;
  conf.local_setup = false;
  conf.start_closed = true;
  conf.break_first_line = true;
  conf.return_value = true;
  // Zero and the largest int are the ends of the accepted range; both must survive the trip
  // through text.
  conf.max_depth = 0;
  conf.max_children = 100000;
  conf.max_data = 2147483647;
  // Neither the port nor the address is written by a save. Values other than the defaults would
  // show up in the file or in config if that changed.
  conf.listen_port = "1234";
  conf.listen_address = "127.0.0.1";
  conf.proxy_host = "10.0.0.5";
  conf.proxy_port = 9011;
  conf.proxy_idekey = "ALICE";
  conf.php_command = "/opt/php 8/bin/php -n";
  // Inner quotes and non-ASCII letters are written as they are. Only a list such as skip_paths
  // puts an entry with a space in quotes, as the text below shows.
  conf.run_arguments = "--name \"Björn B\" 2";
  conf.run_directory = "/home/me/my app";
  conf.max_connections = 4;
  conf.skip_paths = {"*/favicon.ico", "*/my dir/*"};
  TVireoNppPluginConfig config = Sentinel();
  WriteSettings(dir, conf, config);
  // There are no rows, so no [Mapping] section appears.
  EXPECT_EQ(ReadText(Ini()),
            "[Misc]\n"
            "refresh_local=1\n"
            "refresh_global=0\n"
            "use_source=1\n"
            "start_closed=1\n"
            "break_first_line=1\n"
            "return_value=1\n"
            "local_setup=0\n"
            "php_command=/opt/php 8/bin/php -n\n"
            "run_arguments=--name \"Björn B\" 2\n"
            "run_directory=/home/me/my app\n"
            "proxy_host=10.0.0.5\n"
            "proxy_port=9011\n"
            "proxy_idekey=ALICE\n"
            "max_connections=4\n"
            "skip_paths=*/favicon.ico;\"*/my dir/*\"\n"
            "\n"
            "[Features]\n"
            "max_depth=0\n"
            "max_children=100000\n"
            "max_data=2147483647\n");
  TVireoNppPluginConfig expected = conf;
  // The file has no listener keys, so the record read back holds the defaults and not what conf
  // asked for.
  expected.listen_port = "9003";
  expected.listen_address = "";
  EXPECT_EQ(config.listen_port, expected.listen_port);
  EXPECT_EQ(config.listen_address, expected.listen_address);
  EXPECT_EQ(config.proxy_host, conf.proxy_host);
  EXPECT_EQ(config.proxy_idekey, conf.proxy_idekey);
  // FieldOf returns an int, so this loop covers flags and numbers; the text fields are compared
  // one by one around it.
  for (const char* key : {"refresh_local", "refresh_global", "use_source", "local_setup", "start_closed",
                          "break_first_line", "return_value", "max_depth", "max_children", "proxy_port", "max_data",
                          "max_connections"}) {
    EXPECT_EQ(FieldOf(config, key), FieldOf(expected, key)) << key;
  }
  EXPECT_EQ(config.php_command, conf.php_command);
  EXPECT_EQ(config.run_arguments, conf.run_arguments);
  EXPECT_EQ(config.run_directory, conf.run_directory);
  EXPECT_EQ(config.skip_paths, conf.skip_paths);
  EXPECT_TRUE(config.maps.empty());
}

// A command set to nothing by hand could start no program at all.
TEST_F(VireoConfigTest, EmptyOrBlankPhpCommandGivesPhp) {
  for (const char* value : {"", "   "}) {
    WriteText(Ini(), std::string("[Misc]\nphp_command=") + value + "\nrun_arguments=  a b  \n");
    const TVireoNppPluginConfig c = Read();
    EXPECT_EQ(c.php_command, "php") << '"' << value << '"';
    // Spaces at both ends are dropped, the one between the arguments stays.
    EXPECT_EQ(c.run_arguments, "a b");
  }
}

// Refreshing the local context became the default: a file saved while it
// was off says so and keeps it off, a file without the key gets it on.
TEST_F(VireoConfigTest, LocalRefreshIsOnUnlessTheFileTurnsItOff) {
  const struct {
    const char* file;
    bool on;
  } cases[] = {
      {"[Misc]\nrefresh_local=0\nrefresh_global=1\n", false},
      {"[Misc]\nrefresh_global=1\n", true},
      {"[Features]\nmax_depth=2\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteText(Ini(), c.file);
    TVireoNppPluginConfig read = Read();
    EXPECT_EQ(read.refresh_local, c.on);
    TVireoNppPluginConfig saved;
    // The value read is written out explicitly, so a file that lacked the key, even the one
    // without a [Misc] section, carries refresh_local=1 from then on.
    WriteSettings(dir, read, saved);
    EXPECT_EQ(saved.refresh_local, c.on);
    EXPECT_NE(ReadText(Ini()).find(c.on ? "refresh_local=1\n" : "refresh_local=0\n"), std::string::npos);
  }
}

// The record to store has copy_output on, yet the file's 0 wins: the save leaves that line alone
// and then reads it back into config.
TEST_F(VireoConfigTest, HandSetOutputSwitchSurvivesSaveAndIsInConfig) {
  WriteText(Ini(), "[Misc]\ncopy_output=0\n");
  TVireoNppPluginConfig conf;
  TVireoNppPluginConfig config;
  WriteSettings(dir, conf, config);
  EXPECT_FALSE(config.copy_output);
  EXPECT_NE(ReadText(Ini()).find("copy_output=0\n"), std::string::npos);
}

TEST_F(VireoConfigTest, HandSetPortSurvivesSaveAndIsInConfig) {
  WriteText(Ini(), "; my settings\n[Misc]\nlisten_port=9000\nuse_source=1\n[Other]\nmine=kept\n");
  TVireoNppPluginConfig conf;
  // This differs from the file on purpose: the 9003 must be ignored in favour of the 9000 set by
  // hand.
  conf.listen_port = "9003";
  TVireoNppPluginConfig config;
  WriteSettings(dir, conf, config);
  EXPECT_EQ(config.listen_port, "9000");
  EXPECT_FALSE(config.use_source);
  const std::string text = ReadText(Ini());
  // One string spans the comment, the section and both keys, so it also checks that use_source was
  // changed in place and nothing was moved.
  EXPECT_NE(text.find("; my settings\n[Misc]\nlisten_port=9000\nuse_source=0\n"), std::string::npos) << text;
  // Sections and keys the program does not know must come through a save intact.
  EXPECT_NE(text.find("[Other]\nmine=kept\n"), std::string::npos) << text;
}

// The limits follow the same rule as the port: conf holds the defaults 256 and 64, but the lines
// in the file stay and end up in config.
TEST_F(VireoConfigTest, HandSetLimitsSurviveSaveAndAreInConfig) {
  WriteText(Ini(), "[Misc]\nmax_packet_mb=16\nsource_copies_mb=8\n");
  TVireoNppPluginConfig conf;
  TVireoNppPluginConfig config;
  WriteSettings(dir, conf, config);
  EXPECT_EQ(config.max_packet_mb, 16);
  EXPECT_EQ(config.source_copies_mb, 8);
  const std::string text = ReadText(Ini());
  EXPECT_NE(text.find("[Misc]\nmax_packet_mb=16\nsource_copies_mb=8\n"), std::string::npos) << text;
}

// Both arguments are the same object, so the values must be stored before the record is refilled.
// If it were reset first, the row and the 9 would be lost.
TEST_F(VireoConfigTest, SaveToTheRecordItReadsInto) {
  TVireoNppPluginConfig config;
  config.maps = {{"", "", "file:///x/", "/x/"}};
  config.max_depth = 9;
  WriteSettings(dir, config, config);
  EXPECT_EQ(config.maps, (TMaps{{"", "", "file:///x/", "/x/"}}));
  EXPECT_EQ(config.max_depth, 9);
}

TEST_F(VireoConfigTest, MissingDirectoryIsCreatedWithItsParents) {
  // None of the three levels exists yet, so creating just the last one would not do.
  const std::filesystem::path nested = dir / "a" / "b" / "config";
  TVireoNppPluginConfig conf;
  conf.max_data = 1024;
  TVireoNppPluginConfig config;
  WriteSettings(nested, conf, config);
  EXPECT_TRUE(std::filesystem::is_regular_file(nested / "vireo.ini"));
  EXPECT_EQ(config.max_data, 1024);
}

TEST_F(VireoConfigTest, UnwritableFileFailsNamingItAndLeavesConfigAlone) {
  std::filesystem::create_directory(Ini());
  TVireoNppPluginConfig conf;
  conf.maps = {{"", "", "file:///a/", "/a/"}};
  TVireoNppPluginConfig config = Sentinel();
  // EXPECT_THROW alone would not let the message be checked, and the message has to name the file
  // in quotes.
  try {
    WriteSettings(dir, conf, config);
    FAIL() << "no error";
  } catch (const EConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + Ini().string() + "\""), std::string::npos) << e.what();
  }
  // The record must still hold the sentinel values, so a save may refill it only after the write
  // has succeeded.
  EXPECT_EQ(config.maps, Sentinel().maps);
  EXPECT_EQ(config.max_depth, -7);
  EXPECT_FALSE(config.local_setup);
  EXPECT_TRUE(std::filesystem::is_directory(Ini()));
}

// The file opens (a link to a file not there yet reads as empty) but cannot
// be written: the link leads into a directory that does not exist.
TEST_F(VireoConfigTest, FailedSaveLeavesConfigAlone) {
  // A relative link target is resolved from the link's own directory, so this points to real.ini
  // in a subdirectory "missing" that is not there.
  std::filesystem::create_symlink("missing/real.ini", Ini());
  TVireoNppPluginConfig config = Sentinel();
  try {
    WriteSettings(dir, TVireoNppPluginConfig(), config);
    FAIL() << "no error";
  } catch (const EConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + Ini().string() + "\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(config.max_depth, -7);
  EXPECT_EQ(config.maps, Sentinel().maps);
  // Just the link remains: the failed save left no partly written file beside it and did not
  // create the missing directory.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(VireoConfigTest, DirectoryThatCannotBeCreatedFailsNamingTheFile) {
  // A regular file stands where a parent directory is needed, so the directory below it cannot be
  // made.
  WriteText(dir / "plain", "a file, not a directory");
  const std::filesystem::path below = dir / "plain" / "config";
  TVireoNppPluginConfig config = Sentinel();
  try {
    WriteSettings(below, TVireoNppPluginConfig(), config);
    FAIL() << "no error";
  } catch (const EConfigError& e) {
    // The error names the settings file the user knows, although it was the directory that failed.
    EXPECT_NE(std::string(e.what()).find((below / "vireo.ini").string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(config.max_depth, -7);
}

TEST_F(VireoConfigTest, RowWithLineBreakFailsBeforeTheFileChanges) {
  const std::string before = "[Mapping]\nMap0=a;b;c;d\n";
  WriteText(Ini(), before);
  TVireoNppPluginConfig conf;
  // Written as it is, this path would end its line after "/a" and leave "/" as a line of its own,
  // which could not be read back as the same row.
  conf.maps = {{"", "", "file:///a/", "/a\n/"}};
  TVireoNppPluginConfig config = Sentinel();
  EXPECT_THROW(WriteSettings(dir, conf, config), EConfigError);
  // The row must be refused before anything is written, so the old mapping is still there to the
  // byte.
  EXPECT_EQ(ReadText(Ini()), before);
  EXPECT_EQ(config.max_depth, -7);
}

}  // namespace
