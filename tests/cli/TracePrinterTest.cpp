/*
 * Checks the text trace: the Trace functions turn debugger data into finished lines, and the tests
 * compare them exactly, so spacing and wording are part of what is fixed here. Escaping is tested
 * first because later records rely on it wherever a value holds a line feed or a backslash. The
 * property tests build trees from plain structs through Prop, which links levels by pointer, so
 * inner vectors are declared before the items that refer to them and outlive them.
 */
#include <gtest/gtest.h>

#include "cli/TracePrinter.h"

namespace {

struct EscapeCase {
  std::string in;
  std::string out;
};

class TraceEscaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(TraceEscaping, KeepsValueOnOneLine) { EXPECT_EQ(TraceEscape(GetParam().in), GetParam().out); }

// Doubling the backslash keeps escaped text unambiguous: a backslash followed by a line feed
// becomes four characters, two backslashes and then backslash-n. Tabs and UTF-8 bytes pass
// unchanged, since they cannot end a line.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceEscaping,
    testing::Values(EscapeCase{"", ""}, EscapeCase{"plain", "plain"},
                    EscapeCase{"a\nb", "a\\nb"}, EscapeCase{"\n\n", "\\n\\n"},
                    EscapeCase{"C:\\x", "C:\\\\x"},
                    // A backslash before an n must stay tellable from a line feed.
                    EscapeCase{"\\n", "\\\\n"}, EscapeCase{"\\\n", "\\\\\\n"},
                    EscapeCase{"tab\there\r", "tab\there\\r"}, EscapeCase{"a\r\nb", "a\\r\\nb"},
                    EscapeCase{"h\xC3\xA9llo", "h\xC3\xA9llo"}));

TEST(TraceRecords, InitAndBreak) {
  TInit init{"/tmp/hello.php", "PHP", "1234", "KEY", "127.0.0.1"};
  EXPECT_EQ(TraceInit(init),
            "init: file=/tmp/hello.php language=PHP appid=1234 idekey=KEY server=127.0.0.1");
  // The stopped flag is passed separately from the state and printed as 0 or 1.
  EXPECT_EQ(TraceBreak(false, TDbgpState::dsBreak), "break: stopped=0 state=dsBreak");
  EXPECT_EQ(TraceBreak(true, TDbgpState::dsStopping), "break: stopped=1 state=dsStopping");
  EXPECT_EQ(TraceBreak(true, TDbgpState::dsStopped), "break: stopped=1 state=dsStopped");
}

TEST(TraceRecords, StackOneLinePerFrame) {
  TStackList stack{{0, "file", "/tmp/hello.php", 7, "greet"}, {1, "file", "/tmp/hello.php", 15, "{main}"}};
  EXPECT_EQ(TraceStack(stack), (TTraceLines{"stack: 2", "  #0 /tmp/hello.php:7 greet (file)",
                                            "  #1 /tmp/hello.php:15 {main} (file)"}));
  // An empty stack still gives its heading, with a count of zero.
  EXPECT_EQ(TraceStack({}), (TTraceLines{"stack: 0"}));
}

// haschildren follows from the pointer alone, so a pointer to an empty vector still announces
// children. The item keeps the caller's pointer and copies nothing, so the vector must live as
// long as the item is used.
TPropertyItem Prop(std::string name, std::string fullname, std::string type, std::string data,
                   TPropertyItems* children = nullptr) {
  TPropertyItem p;
  p.name = std::move(name);
  p.fullname = std::move(fullname);
  p.datatype = std::move(type);
  p.data = std::move(data);
  p.haschildren = children != nullptr;
  p.children = children;
  return p;
}

TEST(TraceRecords, NestedPropertyTreeIndentsTwoSpacesPerLevel) {
  TPropertyItems inner{Prop("0", "$cfg[\"list\"][\"0\"]", "int", "1")};
  TPropertyItems cfg{Prop("list", "$cfg[\"list\"]", "array", "", &inner),
                     Prop("name", "$cfg[\"name\"]", "string", "line1\nC:\\dir")};
  TPropertyItems top{Prop("$cfg", "$cfg", "array", "", &cfg), Prop("$n", "$n", "int", "3")};
  // With numchildren left unset, the counts in brackets come from the children present: 2 for $cfg
  // and 1 for its list. Nested lines show the full name rather than the short one, so each can be
  // read without its parent.
  EXPECT_EQ(TraceVars(0, top), (TTraceLines{
                                   "context 0:",
                                   "  $cfg [array (2)] = ",
                                   "    $cfg[\"list\"] [array (1)] = ",
                                   "      $cfg[\"list\"][\"0\"] [int] = 1",
                                   "    $cfg[\"name\"] [string] = line1\\nC:\\\\dir",
                                   "  $n [int] = 3",
                               }));
}

TEST(TraceRecords, EvalResultAndEmptyFullname) {
  // Children announced but not fetched: the item alone, no empty level.
  TPropertyItem unfetched = Prop("$o", "$o", "object", "");
  unfetched.haschildren = true;
  TPropertyItems list{Prop("?", "", "int", "42"), unfetched};
  // Context -1 selects the eval heading instead of a context number. An item with an empty
  // fullname falls back to its name, here "?".
  EXPECT_EQ(TraceVars(-1, list), (TTraceLines{"eval:", "  ? [int] = 42", "  $o [object] = "}));
  EXPECT_EQ(TraceVars(1, {}), (TTraceLines{"context 1:"}));
}

TEST(TraceRecords, BreakpointsWithTheirDbgpTypeNames) {
  TBreakpoint line;
  line.id = "100001";
  line.filename = "/tmp/my dir/a.php";
  line.lineno = 5;
  line.enabled = true;
  // No file, line or enabled flag is set, so this one traces as disabled with ":0". The function
  // name does not appear in the line.
  TBreakpoint call;
  call.id = "100002";
  call.breakpointtype = TBreakpointType::btCall;
  call.functionname = "greet";
  TBreakpoint cond;
  cond.id = "3";
  cond.breakpointtype = TBreakpointType::btConditional;
  cond.filename = "/tmp/b.php";
  cond.lineno = 9;
  cond.enabled = true;
  cond.hit_count = 4;
  cond.hit_value = 3;
  cond.hit_condition = "%";
  cond.expression = "$i > 2\n&& $ok";
  // A condition without a hit_value adds nothing to the trace: this line ends at hits=1, while
  // cond, which has both, gets "when hits % 3".
  line.hit_count = 1;
  line.hit_condition = ">=";
  EXPECT_EQ(TraceBreakpoints({line, call, cond}),
            (TTraceLines{"breakpoints: 3", "  100001 line enabled /tmp/my dir/a.php:5 hits=1",
                         "  100002 call disabled :0 hits=0",
                         "  3 conditional enabled /tmp/b.php:9 hits=4 when hits % 3 if $i > 2\\n&& $ok"}));
}

TEST(TraceRecords, CountsCutChildrenAndCutValues) {
  TPropertyItems shown(15);
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = Prop(std::to_string(i), "$items[" + std::to_string(i) + "]", "int", "1");
  TPropertyItem items = Prop("$items", "$items", "array", "", &shown);
  // The total comes from numchildren, not from the 15 children present, so 42 - 15 leaves 27 more.
  // Fifteen shown at a pagesize of 15 fill page 0, which makes page 1 the next to fetch.
  items.numchildren = "42";
  items.pagesize = "15";
  // An empty vector, unlike a null pointer, gets a remainder line: 0 of 2 are shown, so 2 more
  // from page 0.
  TPropertyItems none;
  TPropertyItem cart = Prop("$cart", "$cart", "object", "", &none);
  cart.classname = "Cart";
  cart.numchildren = "2";
  cart.pagesize = "15";
  TPropertyItem text = Prop("$long", "$long", "string", "0123");
  text.size = "1200";
  const TTraceLines lines = TraceVars(0, {items, cart, text});
  // Heading, $items, its 15 children, their remainder, $cart, its remainder and $long make 21
  // lines. The ASSERT ends the test on a mismatch, because the indexing below could otherwise run
  // past the end.
  ASSERT_EQ(lines.size(), 1u + 1 + 15 + 1 + 1 + 1 + 1);
  EXPECT_EQ(lines[1], "  $items [array (42)] = ");
  EXPECT_EQ(lines[16], "    $items[14] [int] = 1");
  EXPECT_EQ(lines[17], "    \u2026 27 more (page 1)");
  EXPECT_EQ(lines[18], "  $cart [Cart] = ");
  EXPECT_EQ(lines[19], "    \u2026 2 more (page 0)");
  EXPECT_EQ(lines[20], "  $long [string] = 0123\u2026 (cut, 1200 bytes in all)");
  EXPECT_EQ(TraceMore(items, 42), "");
  // Twenty shown is not a whole number of 15-item pages, and the text then names no page.
  EXPECT_EQ(TraceMore(items, 20), "\u2026 22 more");
}

TEST(TraceRecords, StreamEscapesData) {
  EXPECT_EQ(TraceStream("stdout", "Hello\n"), "stream stdout: Hello\\n");
  EXPECT_EQ(TraceStream("stderr", ""), "stream stderr: ");
}

TEST(TraceRecords, MembersSayTheirVisibilityAndInheritedPrivatesTheirClass) {
  const auto member = [](std::string name, std::string fullname, std::string type, std::string data,
                         const char* facet) {
    TPropertyItem p = Prop(std::move(name), std::move(fullname), std::move(type), std::move(data));
    p.facets = PropertyFacets(facet);
    return p;
  };
  // The "*Base*" prefix marks a private member inherited from Base: it is cut from the printed
  // name and shown as "(Base)", also when an empty fullname makes the name stand in. Visibility is
  // printed before static whatever the order in the facet text.
  TPropertyItems members{member("count", "$o::count", "int", "2", "static public"),
                         member("*Base*secret", "$o->*Base*secret", "string", "s", "private"),
                         member("*Base*bare", "", "string", "b", "private"),
                         member("on", "$o->on", "bool", "1", "protected"),
                         member("off", "$o->off", "bool", "0", "")};
  TPropertyItems top{Prop("$o", "$o", "object", "", &members), member("$__RETURN_VALUE", "$__RETURN_VALUE", "int", "42",
                                                                       "readonly return_value virtual")};
  top[0].classname = "Child";
  // Of the last item's three facets only the return value is printed. Bool data of 1 and 0 reads
  // as true and false.
  EXPECT_EQ(TraceVars(0, top), (TTraceLines{
                                   "context 0:",
                                   "  $o [Child] = ",
                                   "    $o::count [int, public static] = 2",
                                   "    $o->secret (Base) [string, private] = s",
                                   "    bare (Base) [string, private] = b",
                                   "    $o->on [bool, protected] = true",
                                   "    $o->off [bool] = false",
                                   "  $__RETURN_VALUE [int, return value] = 42",
                               }));
}

}  // namespace
