// The breakpoints and watches file: what is written reads back the same, and
// a damaged or hand-edited file is refused with the reason, never half read.
#include <gtest/gtest.h>

#include "config/IniFile.h"
#include "config/SessionFile.h"
#include "config_fixture.h"

namespace vireo_config_test {
namespace {

// Fields not passed here keep the defaults of TBreakpoint, which the tests then override one by
// one.
TBreakpoint Bp(TBreakpointType type, std::string file, int line) {
  TBreakpoint bp;
  bp.breakpointtype = type;
  bp.filename = std::move(file);
  bp.lineno = line;
  return bp;
}

TEST_F(ConfigDirFixture, SessionFileKeepsEveryBreakpointFieldButTheRunsOwn) {
  TSavedSession saved;
  TBreakpoint line = Bp(TBreakpointType::btLine, "/srv/a b/index.php", 12);
  line.enabled = true;
  line.hit_value = 3;
  line.hit_condition = ">=";
  line.id = "17";          // the engine's, not kept
  line.marker = 5;    // the editor's, not kept
  line.hit_count = 9;      // this run's, not kept
  TBreakpoint cond = Bp(TBreakpointType::btConditional, "/srv/c.php", 4);
  cond.expression = "$a == \"x\\y\"\n&& $b";
  cond.temporary = true;
  TBreakpoint call = Bp(TBreakpointType::btCall, "", 0);
  call.functionname = "run";
  call.classname = "App";
  call.hit_condition = "%";
  TBreakpoint exc = Bp(TBreakpointType::btException, "", 0);
  exc.exception = "RuntimeException";
  TBreakpoint logpoint = Bp(TBreakpointType::btLine, "/srv/loop.php", 3);
  logpoint.enabled = true;
  logpoint.log_message = " i={$i}\n{{literal}} ";
  saved.breakpoints = {line, cond, call, exc, Bp(TBreakpointType::btReturn, "", 0), Bp(TBreakpointType::btWatch, "", 0),
                       logpoint};
  // Blanks at either end, tabs and NUL bytes would not survive a line of
  // the file as they are.
  exc.classname = std::string(" \tA\0B\\s ", 9);
  saved.watches = {"$cart->items", "$x[\"a;b\"]", "a\\nb\r\n", " $padded\t", "\\s\\0"};

  const auto file = SessionFileName(dir);
  WriteSessionFile(file, saved);
  const TSavedSession read = ReadSessionFile(file);

  ASSERT_EQ(read.breakpoints.size(), saved.breakpoints.size());
  for (size_t i = 0; i < read.breakpoints.size(); ++i) {
    const TBreakpoint& a = saved.breakpoints[i];
    const TBreakpoint& b = read.breakpoints[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(b.breakpointtype, a.breakpointtype);
    EXPECT_EQ(b.filename, a.filename);
    EXPECT_EQ(b.lineno, a.lineno);
    EXPECT_EQ(b.enabled, a.enabled);
    EXPECT_EQ(b.temporary, a.temporary);
    EXPECT_EQ(b.functionname, a.functionname);
    EXPECT_EQ(b.classname, a.classname);
    EXPECT_EQ(b.hit_value, a.hit_value);
    EXPECT_EQ(b.hit_condition, a.hit_condition);
    EXPECT_EQ(b.exception, a.exception);
    EXPECT_EQ(b.expression, a.expression);
    EXPECT_EQ(b.log_message, a.log_message);
    EXPECT_EQ(b.id, "");
    EXPECT_EQ(b.marker, 0);
    EXPECT_EQ(b.hit_count, 0);
  }
  EXPECT_EQ(read.watches, saved.watches);
}

TEST_F(ConfigDirFixture, MissingSessionFileIsAnEmptySession) {
  const TSavedSession read = ReadSessionFile(SessionFileName(dir));
  EXPECT_TRUE(read.breakpoints.empty());
  EXPECT_TRUE(read.watches.empty());
}

// Every key the writer writes for a breakpoint; a case puts its own value
// of a key before these, and the first occurrence of a key is the one read.
#define FULL "type=line\nfile=/a.php\nline=3\nenabled=1\ntemporary=0\nfunction=\nclass=\nhit_value=0\nhit_condition=>=\nexception=\nexpression=\n"

struct TSessionText {
  const char* name;
  std::string text;
  // The counts are compared only when fault is null; for a refused file they are not looked at.
  size_t breakpoints;  // read when good
  size_t watches;
  const char* fault;   // a part of the message when bad, or nullptr
};

const TSessionText kTexts[] = {
    {"HandWritten", "[Breakpoint0]\n" FULL "\n[Watches]\nW=$a\nX=\n", 1, 1, nullptr},
    {"OnlyWatches", "[Watches]\nWatch0=$a\nWatch1=$b\n", 0, 2, nullptr},
    {"WithCountsAndEnd", "[Session]\nbreakpoints=1\nwatches=1\n[Breakpoint0]\n" FULL "[Watches]\nWatch0=$a\n[End]\n", 1, 1,
     nullptr},
    {"GapLosesNoBreakpoint", "[Breakpoint0]\n" FULL "[Breakpoint2]\n" FULL, 0, 0, "[Breakpoint1]"},
    {"UnknownType", "[Breakpoint0]\ntype=lines\n" FULL, 0, 0, "type \"lines\""},
    {"MissingType", "[Breakpoint0]\nline=3\n", 0, 0, "\"type\" is missing"},
    {"MissingEnabled", "[Breakpoint0]\ntype=line\nfile=/a.php\nline=3\n", 0, 0, "\"enabled\" is missing"},
    {"LineNotANumber", "[Breakpoint0]\nline=3x\n" FULL, 0, 0, "line \"3x\""},
    {"NegativeLine", "[Breakpoint0]\nline=-1\n" FULL, 0, 0, "line \"-1\""},
    {"LineOutOfRange", "[Breakpoint0]\nline=99999999999\n" FULL, 0, 0, "line \"99999999999\""},
    {"FlagNotZeroOrOne", "[Breakpoint0]\nenabled=yes\n" FULL, 0, 0, "enabled \"yes\""},
    {"HitValueNegative", "[Breakpoint0]\nhit_value=-4\n" FULL, 0, 0, "hit_value \"-4\""},
    {"HitConditionThatAddsArguments", "[Breakpoint0]\nhit_condition=>= -t call\n" FULL, 0, 0,
     "hit condition \">= -t call\""},
    {"SecondEntryBad", "[Breakpoint0]\n" FULL "[Breakpoint1]\ntype=nope\n" FULL, 0, 0, "[Breakpoint1]"},
    {"FewerBreakpointsThanCounted", "[Session]\nbreakpoints=2\nwatches=0\n[Breakpoint0]\n" FULL "[End]\n", 0, 0,
     "holds 1 breakpoints, not the 2"},
    {"FewerWatchesThanCounted", "[Session]\nbreakpoints=0\nwatches=2\n[Watches]\nWatch0=$a\n[End]\n", 0, 0,
     "holds 1 watches, not the 2"},
    {"CountedWithoutEnd", "[Session]\nbreakpoints=0\nwatches=1\n[Watches]\nWatch0=$a\n", 0, 0, "[End]"},
    // Files written before logpoints have no message; a logpoint's is read.
    {"Logpoint", "[Breakpoint0]\nlog_message=i={$i}\n" FULL, 1, 0, nullptr},
    {"LogMessageOnACallBreakpoint", "[Breakpoint0]\ntype=call\nlog_message=x\n" FULL, 0, 0,
     "log message is kept with a line breakpoint only"},
    {"NulBytes", std::string("[Watches]\nW=a\0b\n", 16), 0, 0, ""},
};

class SessionFileText : public ConfigDirFixture, public ::testing::WithParamInterface<TSessionText> {};

TEST_P(SessionFileText, IsReadWholeOrRefusedWithTheReason) {
  const TSessionText& c = GetParam();
  const auto file = SessionFileName(dir);
  const std::string& text = c.text;
  WriteText(file, text);
  if (c.fault == nullptr) {
    const TSavedSession read = ReadSessionFile(file);
    EXPECT_EQ(read.breakpoints.size(), c.breakpoints);
    EXPECT_EQ(read.watches.size(), c.watches);
    return;
  }
  try {
    ReadSessionFile(file);
    FAIL() << "read without complaint";
  } catch (const EConfigError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.fault), std::string::npos) << message;
  }
  EXPECT_EQ(ReadText(file), text) << "a refused file is left as it was";
}

// A session as the writer writes it, for the tests that damage the file.
TSavedSession TwoOfEach() {
  TSavedSession saved;
  TBreakpoint a = Bp(TBreakpointType::btLine, "/srv/a.php", 12);
  a.enabled = true;
  a.hit_condition = ">=";
  TBreakpoint b = Bp(TBreakpointType::btConditional, "/srv/b.php", 40);
  b.expression = "$x > 3";
  saved.breakpoints = {a, b};
  saved.watches = {"$cart", "$total"};
  return saved;
}

// Cut off anywhere after its first line (by a full disk, a crash of
// another program writing it), the file is refused: read, it would lose
// the entries or the end of a value after the cut, and the next save would
// make that permanent.
TEST_F(ConfigDirFixture, SessionFileCutOffAnywhereIsRefused) {
  const auto file = SessionFileName(dir);
  WriteSessionFile(file, TwoOfEach());
  const std::string whole = ReadText(file);
  ASSERT_EQ(whole.back(), '\n');
  for (size_t cut = whole.find('\n') + 1; cut + 1 < whole.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes: ..." + whole.substr(cut > 20 ? cut - 20 : 0, 20));
    WriteText(file, whole.substr(0, cut));
    EXPECT_THROW(ReadSessionFile(file), EConfigError);
  }
}

// Each key a breakpoint is written with, left out, is reported by name.
TEST_F(ConfigDirFixture, SessionFileWithoutAKeyOfABreakpointIsRefused) {
  const auto file = SessionFileName(dir);
  WriteSessionFile(file, TwoOfEach());
  const std::string whole = ReadText(file);
  const size_t second = whole.find("[Breakpoint1]");
  for (const char* key : {"type", "file", "line", "enabled", "temporary", "function", "class", "hit_value",
                          "hit_condition", "exception", "expression"}) {
    SCOPED_TRACE(key);
    const size_t at = whole.find("\n" + std::string(key) + "=", second);
    ASSERT_NE(at, std::string::npos);
    WriteText(file, whole.substr(0, at) + whole.substr(whole.find('\n', at + 1)));
    try {
      ReadSessionFile(file);
      ADD_FAILURE() << "read without complaint";
    } catch (const EConfigError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("[Breakpoint1]"), std::string::npos) << message;
      EXPECT_NE(message.find("\"" + std::string(key) + "\" is missing"), std::string::npos) << message;
    }
  }
}

// The writer refuses what the reader would refuse, before it touches the
// file: otherwise the next start would refuse the whole file, with every
// breakpoint and watch in it.
TEST_F(ConfigDirFixture, SessionFileIsNotWrittenWithWhatItsReaderRefuses) {
  TBreakpoint negative = Bp(TBreakpointType::btLine, "/srv/a.php", -5);
  TBreakpoint greater = Bp(TBreakpointType::btLine, "/srv/a.php", 5);
  greater.hit_condition = ">";
  TBreakpoint hits = Bp(TBreakpointType::btLine, "/srv/a.php", 5);
  hits.hit_value = -1;
  TBreakpoint logged = Bp(TBreakpointType::btConditional, "/srv/a.php", 5);
  logged.log_message = "{$x}";
  const struct {
    const char* what;
    TSavedSession session;
    const char* fault;
  } cases[] = {
      {"a negative line", {{negative}, {}}, "line \"-5\""},
      {"an unknown hit condition", {{greater}, {}}, "hit condition \">\""},
      {"a negative hit value", {{hits}, {}}, "hit_value \"-1\""},
      {"a log message on a conditional breakpoint", {{logged}, {}}, "log message is kept with a line breakpoint only"},
      {"one breakpoint too many", {TBreakpoints(kMaxSessionEntries + 1, TwoOfEach().breakpoints[0]), {}},
       "more than the 10000"},
      {"one watch too many", {{}, std::vector<std::string>(kMaxSessionEntries + 1, "$w")}, "more than the 10000"},
  };
  const auto file = SessionFileName(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSessionFile(file, TwoOfEach());
    const std::string before = ReadText(file);
    try {
      WriteSessionFile(file, c.session);
      ADD_FAILURE() << "written";
    } catch (const EConfigError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
    EXPECT_EQ(ReadText(file), before);
  }
}

// As many entries as the writer writes, the reader reads.
TEST_F(ConfigDirFixture, SessionFileReadsBackTheMostItWrites) {
  TSavedSession most;
  for (size_t i = 0; i < kMaxSessionEntries; ++i) {
    TBreakpoint bp = Bp(TBreakpointType::btLine, "/srv/f" + std::to_string(i % 97) + ".php", static_cast<int>(i) + 1);
    bp.enabled = i % 3 != 0;
    most.breakpoints.push_back(bp);
    most.watches.push_back("$w" + std::to_string(i));
  }
  const auto file = SessionFileName(dir);
  WriteSessionFile(file, most);
  const TSavedSession read = ReadSessionFile(file);
  ASSERT_EQ(read.breakpoints.size(), kMaxSessionEntries);
  EXPECT_EQ(read.breakpoints.back().lineno, static_cast<int>(kMaxSessionEntries));
  EXPECT_FALSE(read.breakpoints.front().enabled);
  EXPECT_EQ(read.watches, most.watches);
}

INSTANTIATE_TEST_SUITE_P(Config, SessionFileText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vireo_config_test
