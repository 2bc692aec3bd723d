// A logpoint's message as the condition that hands it to xdebug_notify(),
// and the notification that brings it back told from the script's own.
#include <gtest/gtest.h>

#include "controller/BreakpointList.h"
#include "controller/Logpoints.h"

namespace {

TEST(Logpoints, TheMessageBecomesAFalseConditionThatNotifies) {
  const struct {
    const char* message;
    const char* condition;
    const char* when = "";  // the user's condition
  } cases[] = {
      {"i is {$i}", "xdebug_notify(['vireo-logpoint', 'i is ' . print_r(($i), true)]) && false"},
      {"{$a} and {$b + 1}!",
       "xdebug_notify(['vireo-logpoint', print_r(($a), true) . ' and ' . print_r(($b + 1), true) . '!']) && false"},
      // Quotes and backslashes stay text; doubled braces are a brace; an
      // unclosed one is text.
      {"it's C:\\x {{not}} {open", "xdebug_notify(['vireo-logpoint', 'it\\'s C:\\\\x {not} {open']) && false"},
      {"", "xdebug_notify(['vireo-logpoint', '']) && false"},
      // The user's condition first, whole: the message is written only when
      // it holds, and an "or" inside it stays inside.
      {"i is {$i}", "($i > 2 || $j) && xdebug_notify(['vireo-logpoint', 'i is ' . print_r(($i), true)]) && false",
       "$i > 2 || $j"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogpointCondition(c.message, c.when), c.condition) << c.message;
}

TPropertyItem Text(const char* name, const char* type, const char* data) {
  TPropertyItem p;
  p.name = name;
  p.datatype = type;
  p.data = data;
  return p;
}

TEST(Logpoints, OnlyALogpointsNotificationGivesItsText) {
  const struct {
    const char* name;
    std::vector<TPropertyItem> members;
    bool ours;
  } cases[] = {
      {"user", {Text("0", "string", "vireo-logpoint"), Text("1", "string", "i is 3")}, true},
      {"error", {Text("0", "string", "vireo-logpoint"), Text("1", "string", "i is 3")}, false},
      {"user", {Text("0", "string", "other"), Text("1", "string", "i is 3")}, false},
      {"user", {Text("0", "string", "vireo-logpoint")}, false},
      {"user", {Text("0", "int", "vireo-logpoint"), Text("1", "string", "x")}, false},
  };
  for (const auto& c : cases) {
    TPropertyItems members(c.members.begin(), c.members.end());
    TNotification n;
    n.name = c.name;
    TPropertyItem array = Text("", "array", "");
    array.haschildren = true;
    array.children = &members;
    n.value.push_back(array);
    std::string text;
    EXPECT_EQ(LogpointText(n, text), c.ours);
    if (c.ours) EXPECT_EQ(text, "i is 3");
    n.value[0].children = nullptr;
  }
  TNotification plain;
  plain.name = "user";
  plain.value.push_back(Text("", "string", "hello"));
  std::string text;
  EXPECT_FALSE(LogpointText(plain, text)) << "the script's own xdebug_notify('hello')";
}

// A logpoint in the list goes to an engine as the condition of its message;
// a new message replaces the engine's breakpoint (breakpoint_update cannot
// change a condition), a change of enabled only updates it.
TEST(Logpoints, TheListSendsALogpointAsItsConditionAndReplacesItForANewMessage) {
  const auto* engine = reinterpret_cast<TEngineKey>(0x10);
  TBreakpointList list;
  TBreakpoint wanted;
  wanted.filename = "/srv/loop.php";
  wanted.lineno = 3;
  wanted.enabled = true;
  wanted.log_message = "i={$i}";
  const int key = list.Add(wanted);
  ASSERT_NE(key, 0);

  using K = TBreakpointCommand::TKind;
  const std::vector<TBreakpointCommand> first = list.TakeCommands(engine);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0].kind, K::Set);
  const TBreakpoint set = LogpointSent(first[0].bp, TLogpointWay::Notify);
  EXPECT_EQ(set.breakpointtype, TBreakpointType::btConditional);
  EXPECT_EQ(set.expression, LogpointCondition("i={$i}"));
  EXPECT_EQ(set.lineno, 3);
  EXPECT_TRUE(set.log_message.empty()) << "the engine gets the condition only";
  list.EngineSetAnswered(engine, key, "41");

  wanted.log_message = "i is now {$i}";
  ASSERT_TRUE(list.Change(key, wanted));
  const std::vector<TBreakpointCommand> replaced = list.TakeCommands(engine);
  ASSERT_EQ(replaced.size(), 2u);
  EXPECT_EQ(replaced[0].kind, K::Remove);
  EXPECT_EQ(replaced[0].engine_id, "41");
  EXPECT_EQ(replaced[1].kind, K::Set);
  EXPECT_EQ(LogpointSent(replaced[1].bp, TLogpointWay::Notify).expression, LogpointCondition("i is now {$i}"));
  list.EngineSetAnswered(engine, key, "42");

  wanted.enabled = false;
  ASSERT_TRUE(list.Change(key, wanted));
  const std::vector<TBreakpointCommand> updated = list.TakeCommands(engine);
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0].kind, K::Update);

  TBreakpoint stops = wanted;
  stops.log_message.clear();
  EXPECT_TRUE(SameWanted(LogpointSent(stops, TLogpointWay::Notify), stops) && SameWanted(LogpointSent(stops, TLogpointWay::Stop), stops)) << "a breakpoint that stops goes as it is";
}

// To an engine whose logpoints stop it, a logpoint goes as a breakpoint that
// stops where the user's condition holds (each such stop writes the line),
// without one as a line breakpoint; nothing of the message goes with it.
TEST(Logpoints, AnEngineWithoutNotifyGetsABreakpointThatStopsWhereTheLineIsWritten) {
  const struct {
    const char* condition;
    TBreakpointType type;
  } cases[] = {
      {"", TBreakpointType::btLine},
      {"$i > 2", TBreakpointType::btConditional},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    TBreakpoint wanted;
    wanted.breakpointtype = TBreakpointType::btLine;
    wanted.filename = "/srv/loop.php";
    wanted.lineno = 3;
    wanted.enabled = true;
    wanted.hit_condition = ">=";
    wanted.expression = c.condition;
    wanted.log_message = "i={$i}";
    const TBreakpoint sent = LogpointSent(wanted, TLogpointWay::Stop);
    EXPECT_EQ(sent.breakpointtype, c.type);
    EXPECT_EQ(sent.expression, c.condition);
    EXPECT_TRUE(sent.log_message.empty());
    EXPECT_EQ(sent.lineno, 3);
    EXPECT_EQ(sent.hit_condition, ">=");
  }
}

// What a stop of such an engine means: a stop of run at logpoints alone is
// hidden, and one of a step over or out that met them deeper than the step
// ends (told by the stack's depth, asked where it decides); the messages of
// the logpoints there are written at any stop but one at an exception.
TEST(Logpoints, OnlyAStopOfRunOrOfAnInterruptedStepAtLogpointsAloneIsHidden) {
  TBreakpoint logpoint;
  logpoint.log_message = "i={$i}";
  TBreakpoint other = logpoint;
  other.log_message = "j={$j}";
  const TBreakpoint plain;
  TStopReason exception;
  exception.exception = "RuntimeException";
  const struct {
    const char* what;
    std::vector<TBreakpoint> here;
    TRun run;
    TStopReason reason;
    int step_from, depth;
    size_t messages;
    bool hidden, needs_depth;
    TRun resume;
  } cases[] = {
      {"a logpoint", {logpoint}, TRun::Run, {}, 0, 0, 1, true, false, TRun::Run},
      {"two logpoints", {logpoint, other}, TRun::Run, {}, 0, 0, 2, true, false, TRun::Run},
      {"a logpoint and the user's breakpoint", {logpoint, plain}, TRun::Run, {}, 0, 0, 1, false, false, TRun::Run},
      {"a step over, its depth to be asked", {logpoint}, TRun::StepOver, {}, 2, 0, 1, false, true, TRun::Run},
      {"a step over that ends there", {logpoint}, TRun::StepOver, {}, 2, 2, 1, false, false, TRun::StepOut},
      {"a step over that ends above", {logpoint}, TRun::StepOver, {}, 2, 1, 1, false, false, TRun::StepOut},
      {"a step over interrupted deeper", {logpoint}, TRun::StepOver, {}, 2, 3, 1, true, false, TRun::StepOut},
      {"a step out that ends there", {logpoint}, TRun::StepOut, {}, 2, 1, 1, false, false, TRun::StepOut},
      {"a step out interrupted as deep", {logpoint}, TRun::StepOut, {}, 2, 2, 1, true, false, TRun::StepOut},
      {"a step whose start is not known", {logpoint}, TRun::StepOver, {}, 0, 0, 1, false, false, TRun::Run},
      {"a step into", {logpoint}, TRun::StepInto, {}, 2, 3, 1, false, false, TRun::Run},
      {"a step over at the user's breakpoint", {logpoint, plain}, TRun::StepOver, {}, 2, 3, 1, false, false, TRun::Run},
      {"an exception", {logpoint}, TRun::Run, exception, 0, 0, 0, false, false, TRun::Run},
      {"no breakpoint of the user's", {}, TRun::Run, {}, 0, 0, 0, false, false, TRun::Run},
      {"the user's breakpoint", {plain}, TRun::Run, {}, 0, 0, 0, false, false, TRun::Run},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TLogpointStop stop = LogpointStopAt(c.here, c.run, c.reason, c.step_from, c.depth);
    EXPECT_EQ(stop.messages.size(), c.messages);
    EXPECT_EQ(stop.hidden, c.hidden);
    EXPECT_EQ(stop.needs_depth, c.needs_depth);
    if (stop.hidden) EXPECT_EQ(stop.resume, c.resume);
  }
}

}  // namespace
