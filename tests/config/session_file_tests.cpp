// The breakpoints and watches file: what is written reads back the same, and
// a damaged or hand-edited file is refused with the reason, never half read.
#include <gtest/gtest.h>

#include "config/IniFile.h"
#include "config/SessionFile.h"
#include "config_fixture.h"

namespace vireo_config_test {
namespace {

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
  saved.breakpoints = {line, cond, call, exc, Bp(TBreakpointType::btReturn, "", 0), Bp(TBreakpointType::btWatch, "", 0)};
  saved.watches = {"$cart->items", "$x[\"a;b\"]", "a\\nb\r\n"};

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

struct TSessionText {
  const char* name;
  const char* text;
  size_t breakpoints;  // read when good
  size_t watches;
  const char* fault;   // a part of the message when bad, or nullptr
};

const TSessionText kTexts[] = {
    {"HandWritten", "[Breakpoint0]\ntype=line\nfile=/a.php\nline=3\nenabled=1\n\n[Watches]\nW=$a\nX=\n", 1, 1, nullptr},
    {"OnlyWatches", "[Watches]\nWatch0=$a\nWatch1=$b\n", 0, 2, nullptr},
    {"GapEndsTheList", "[Breakpoint0]\ntype=call\n[Breakpoint2]\ntype=line\n", 1, 0, nullptr},
    {"UnknownType", "[Breakpoint0]\ntype=lines\n", 0, 0, "type \"lines\""},
    {"MissingType", "[Breakpoint0]\nline=3\n", 0, 0, "type \"\""},
    {"LineNotANumber", "[Breakpoint0]\ntype=line\nline=3x\n", 0, 0, "line \"3x\""},
    {"NegativeLine", "[Breakpoint0]\ntype=line\nline=-1\n", 0, 0, "line \"-1\""},
    {"LineOutOfRange", "[Breakpoint0]\ntype=line\nline=99999999999\n", 0, 0, "line \"99999999999\""},
    {"FlagNotZeroOrOne", "[Breakpoint0]\ntype=line\nenabled=yes\n", 0, 0, "enabled \"yes\""},
    {"HitValueNegative", "[Breakpoint0]\ntype=line\nhit_value=-4\n", 0, 0, "hit_value \"-4\""},
    {"HitConditionThatAddsArguments", "[Breakpoint0]\ntype=line\nhit_condition=>= -t call\n", 0, 0,
     "hit condition \">= -t call\""},
    {"SecondEntryBad", "[Breakpoint0]\ntype=line\n[Breakpoint1]\ntype=nope\n", 0, 0, "[Breakpoint1]"},
    {"NulBytes", "[Watches]\nW=a\0b\n", 0, 0, ""},
};

class SessionFileText : public ConfigDirFixture, public ::testing::WithParamInterface<TSessionText> {};

TEST_P(SessionFileText, IsReadWholeOrRefusedWithTheReason) {
  const TSessionText& c = GetParam();
  const auto file = SessionFileName(dir);
  // The NUL case needs its length from the array, not from strlen.
  std::string text = c.text;
  if (std::string(c.name) == "NulBytes") text = std::string("[Watches]\nW=a\0b\n", 16);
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

INSTANTIATE_TEST_SUITE_P(Config, SessionFileText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vireo_config_test
