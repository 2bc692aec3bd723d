// What users of other debuggers rely on, against a real engine: every
// element of a long array, every byte of a long string, a value set and
// read back, names derived for eval results, and the script's output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/engine_fixture.h"

namespace {

// Checks how values travel between a live engine and the debugger when limits cut them, when they
// are set, when names come from eval results and when the script prints. StartStopped brings an
// engine to a fixed stop and leaves the script path and process in members, which the tests later
// need for Finish. It returns null if the engine does not connect or reach the stop, so a test has
// to check the result before using it. The output test starts its engine by itself, because its
// stream handler has to be in place before the script runs.
class ValuesTest : public EngineTest {
 protected:
  // An engine stopped at line 12 of values.php with small limits: pages of
  // 15 children and values cut at 1,024 bytes.
  EngineRecord* StartStopped() {
    script = CopyScript("values.php");
    php = &StartEngine(script);
    EngineRecord* e = WaitForInit(0);
    if (!e) return nullptr;
    // The limits go in before the run, so they already hold for the first request at the stop.
    e->sock->SetFeature("max_children", "15");
    e->sock->SetFeature("max_data", "1024");
    e->sock->SetFeature("max_depth", "1");
    if (!RunToBreakpoint(*e, script, 12)) return nullptr;
    return e;
  }

  std::string script;
  // Points to the process that StartEngine returned; null until StartStopped has run.
  QProcess* php = nullptr;
};

TEST_F(ValuesTest, ArrayIsPagedToItsEnd) {
  EngineRecord* e = StartStopped();
  ASSERT_NE(e, nullptr);
  TDbgpConnection& s = *e->sock;
  // Reused for the later pages, with nothing but its page field changed.
  TPropertyRequest request{"$cart->items", 0, 0, 0, false};
  TPropertyItems first;
  ASSERT_EQ(AnsweredProperty(s, request, first), "");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_NE(first[0].children, nullptr);
  // The total counts all elements of the array, although this first reply carries 15 of them.
  EXPECT_EQ(PropertyChildTotal(first[0]), 42);
  std::vector<std::string> values;
  for (const TPropertyItem& c : *first[0].children) values.push_back(c.data);
  ASSERT_EQ(values.size(), 15u);

  // The next page follows from how many values are already there: 15 and then 30 ask for another
  // page, 42 gives a negative number and ends the loop.
  for (int page; (page = PropertyNextPage(first[0], static_cast<int>(values.size()))) >= 0;) {
    request.page = page;
    TPropertyItems more;
    ASSERT_EQ(AnsweredProperty(s, request, more), "") << "page " << page;
    ASSERT_EQ(more.size(), 1u);
    ASSERT_NE(more[0].children, nullptr);
    // An empty page would leave the count as it was and the same page would be asked for again
    // without end. The upper bound below stops the loop if pages repeat.
    ASSERT_FALSE(more[0].children->empty()) << "page " << page << " is empty";
    for (const TPropertyItem& c : *more[0].children) values.push_back(c.data);
    FreePropertyChildren(more);
    ASSERT_LE(values.size(), 42u);
  }
  ASSERT_EQ(values.size(), 42u);
  // The elements hold 1 to 42 in order, so a page skipped, repeated or swapped shows up here.
  for (int i = 0; i < 42; ++i) EXPECT_EQ(values[static_cast<size_t>(i)], std::to_string(i + 1)) << "element " << i;
  FreePropertyChildren(first);
  Finish(*e, *php);
}

TEST_F(ValuesTest, LongStringIsMarkedCutAndFetchedWhole) {
  EngineRecord* e = StartStopped();
  ASSERT_NE(e, nullptr);
  TDbgpConnection& s = *e->sock;
  TPropertyItems cut;
  ASSERT_EQ(AnsweredProperty(s, "$long", cut), "");
  ASSERT_EQ(cut.size(), 1u);
  // The data stops at max_data, while size still gives the full 1,200 bytes; that difference is
  // what marks the value as cut.
  EXPECT_EQ(cut[0].data.size(), 1024u);
  EXPECT_EQ(cut[0].size, "1200");
  EXPECT_TRUE(PropertyTruncated(cut[0]));

  TPropertyItems whole;
  // The last field asks for the whole value, although max_data is still 1,024 in this session.
  ASSERT_EQ(AnsweredProperty(s, TPropertyRequest{"$long", 0, 0, 0, true}, whole), "");
  ASSERT_EQ(whole.size(), 1u);
  std::string expected;
  for (int i = 0; i < 120; ++i) expected += "0123456789";
  EXPECT_EQ(whole[0].data, expected);
  EXPECT_FALSE(PropertyTruncated(whole[0]));
  Finish(*e, *php);
}

TEST_F(ValuesTest, ValueIsSetAndReadBack) {
  EngineRecord* e = StartStopped();
  ASSERT_NE(e, nullptr);
  TDbgpConnection& s = *e->sock;
  TPropertyItems list;
  // The engine sees the name $keys["a\"b"] and the value with its quotes, since a value is sent as
  // an expression and not as plain text.
  ASSERT_EQ(AnsweredSet(s, {"$keys[\"a\\\"b\"]", 0, 0, 0, false}, "\"nöw set\"", list), "");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].datatype, "string");
  EXPECT_EQ(list[0].data, "nöw set");
  FreePropertyChildren(list);

  // The expression is evaluated before it is stored, so $n becomes 42 and not the text 41 + 1.
  ASSERT_EQ(AnsweredSet(s, {"$n", 0, 0, 0, false}, "41 + 1", list), "");
  EXPECT_EQ(list[0].data, "42");
  FreePropertyChildren(list);
  // The script goes on with the value that was set.
  EXPECT_EQ(AnsweredText(s, "$n"), "$n = int: 42");

  // A value the engine cannot evaluate leaves the old one.
  const std::string error = AnsweredSet(s, {"$n", 0, 0, 0, false}, "1 +", list);
  EXPECT_NE(error, "");
  EXPECT_EQ(list[0].datatype, "Error");
  FreePropertyChildren(list);
  EXPECT_EQ(AnsweredText(s, "$n"), "$n = int: 42");
  EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
  Finish(*e, *php);
  // Searched for instead of compared whole, because the script has also printed a line before the
  // stop.
  EXPECT_NE(php->readAllStandardOutput().toStdString().find("after 42"), std::string::npos);
}

TEST_F(ValuesTest, NamesDerivedForEvalResultsFetchTheirValues) {
  EngineRecord* e = StartStopped();
  ASSERT_NE(e, nullptr);
  TDbgpConnection& s = *e->sock;
  std::vector<std::string> names;
  // Collects the full names of the children in each eval result. One reply adds all of its
  // children in a single call, so waiting for a non-empty list is enough after the first eval.
  s.OnDbgpEval([&](TDbgpConnection&, int, const TPropertyItems& list) {
    for (const TPropertyItem& item : list)
      if (item.children)
        for (const TPropertyItem& c : *item.children) names.push_back(c.fullname);
  });
  s.SendEval("$cart");
  ASSERT_TRUE(WaitFor([&] { return !names.empty(); }, "the eval of $cart"));
  s.SendEval("$keys");
  // The two names from $cart are already there, and the three keys of $keys make five.
  ASSERT_TRUE(WaitFor([&] { return names.size() >= 5; }, "the eval of $keys"));
  EXPECT_EQ(names, (std::vector<std::string>{"$cart::instances", "$cart->items", "$keys[\"a\\\"b\"]",
                                             "$keys[\"c\\\\d\"]", "$keys[\"plain\"]"}));
  const std::vector<std::string> values = {"int: 1", "array (42): ", "string: quote", "string: backslash", "int: 1"};
  // A failed comparison of the names does not end the test, so the loop is bounded by both lists
  // to stay inside them.
  for (size_t i = 0; i < names.size() && i < values.size(); ++i)
    EXPECT_EQ(AnsweredText(s, names[i]), names[i] + " = " + values[i]);

  // Below a result that is no variable there is nothing to look up.
  names.clear();
  s.SendEval("$x = [1, 2]");
  ASSERT_TRUE(WaitFor([&] { return !names.empty(); }, "the eval of an assignment"));
  // Both elements of the assigned array are reported, but with empty names, as they cannot be
  // fetched by name.
  EXPECT_EQ(names, (std::vector<std::string>{"", ""}));
  Finish(*e, *php);
}

TEST_F(ValuesTest, OutputOfTheScriptArrivesWhileItRuns) {
  const std::string file = CopyScript("values.php");
  QProcess& engine = StartEngine(file);
  EngineRecord* e = WaitForInit(0);
  ASSERT_NE(e, nullptr);
  std::string out;
  e->sock->OnDbgpStream([&](TDbgpConnection&, const std::string& type, const std::string& data) {
    if (type == "stdout") out += data;
  });
  e->sock->CopyOutputStreams();
  ASSERT_TRUE(RunToBreakpoint(*e, file, 12));
  EXPECT_EQ(out, "first line\n") << "the output before the break arrives before it";
  ASSERT_TRUE(Step(*e, TRun::StepOver));
  ASSERT_TRUE(Step(*e, TRun::StepOver));
  // $n keeps its starting value here, so the line reads after 1, where the test that sets $n finds
  // after 42.
  EXPECT_EQ(out, "first line\nafter 1\n");
  EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
  Finish(*e, engine);
  // A copy: the script's own output is still there.
  EXPECT_EQ(engine.readAllStandardOutput().toStdString(), "first line\nafter 1\n");
}

}  // namespace
