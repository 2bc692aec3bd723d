// A logpoint's message as the condition that hands it to xdebug_notify(),
// and the notification that brings it back told from the script's own.
#include <gtest/gtest.h>

#include "controller/Logpoints.h"

namespace {

TEST(Logpoints, TheMessageBecomesAFalseConditionThatNotifies) {
  const struct {
    const char* message;
    const char* condition;
  } cases[] = {
      {"i is {$i}", "xdebug_notify(['vireo-logpoint', 'i is ' . print_r(($i), true)]) && false"},
      {"{$a} and {$b + 1}!",
       "xdebug_notify(['vireo-logpoint', print_r(($a), true) . ' and ' . print_r(($b + 1), true) . '!']) && false"},
      // Quotes and backslashes stay text; doubled braces are a brace; an
      // unclosed one is text.
      {"it's C:\\x {{not}} {open", "xdebug_notify(['vireo-logpoint', 'it\\'s C:\\\\x {not} {open']) && false"},
      {"", "xdebug_notify(['vireo-logpoint', '']) && false"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogpointCondition(c.message), c.condition) << c.message;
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

}  // namespace
