// Requests in flight at the same time (evals, watches, the value tip) each
// get their own answer, whatever order the engine answers in, and answers
// nobody waits for any more are dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class AnswersInFlightTest : public ControllerTest {
 protected:
  AnswersInFlightTest() : engine(Connect()) {
    engine.Send(InitXml("/tmp/a.php"));
    engine.Send(StatusXml("run", LastId(engine, "run"), "break"));
    engine.Take();
  }

  // The ids of the commands sent since the last Take, in the order sent.
  std::vector<int> SentIds() {
    std::vector<int> ids;
    for (const std::string& line : engine.transport->Lines()) {
      const size_t i = line.find(" -i ");
      ids.push_back(std::stoi(line.substr(i + 4)));
    }
    return ids;
  }
  void Answer(const std::string& command, int id, const std::string& inner) {
    engine.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"" + command + "\" transaction_id=\"" +
                std::to_string(id) + "\">" + inner + "</response>");
  }
  static std::string Int(const std::string& fullname, const std::string& value) {
    const std::string named = fullname.empty() ? "" : " name=\"" + fullname + "\" fullname=\"" + fullname + "\"";
    return "<property" + named + " type=\"int\"><![CDATA[" + value + "]]></property>";
  }
  static TPropertyItem Watch(const std::string& expression) {
    TPropertyItem w;
    w.fullname = expression;
    return w;
  }

  FakeEngine& engine;
};

TEST_F(AnswersInFlightTest, TwoEvalsKeepTheirOwnNamesAnsweredInEitherOrder) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "second answered first" : "in order");
    engine.Take();
    views.eval_results.clear();
    session.DoEval("$first");
    session.DoEval("$second");
    const std::vector<int> ids = SentIds();
    ASSERT_EQ(ids.size(), 2u);
    // Xdebug's eval answers carry no names: the children are named after
    // the expression that was asked.
    const auto answer = [&](int which) {
      Answer("eval", ids[which],
             "<property type=\"array\" children=\"1\" numchildren=\"1\"><property name=\"k\" type=\"int\">"
             "<![CDATA[" + std::to_string(which + 1) + "]]></property></property>");
    };
    answer(reversed ? 1 : 0);
    answer(reversed ? 0 : 1);
    const std::string first = "$first= $first[\"k\"]=1";
    const std::string second = "$second= $second[\"k\"]=2";
    EXPECT_EQ(views.eval_results, reversed ? (Texts{second, first}) : (Texts{first, second}));
  }
}

// A watch that is a variable is looked up by name; any other expression is
// evaluated, and shown under the watch's own text.
TEST_F(AnswersInFlightTest, AWatchAndATipInFlightEachKeepTheirAnswer) {
  views.watches_exist = true;
  for (const bool tip_first : {false, true}) {
    SCOPED_TRACE(tip_first ? "tip answered first" : "watches answered first");
    engine.Take();
    std::vector<std::string> tips;
    session.WatchesChange({Watch("$w"), Watch("count($x)")});
    session.ShowValueTip("$t", [&](const std::string& text) { tips.push_back(text); });
    const std::vector<std::string> sent = engine.transport->Lines();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].substr(0, 12), "property_get");
    EXPECT_NE(sent[0].find("-n $w"), std::string::npos);
    EXPECT_EQ(sent[1].substr(0, 4), "eval") << "an expression watch is evaluated";
    EXPECT_NE(sent[2].find("-n $t"), std::string::npos);
    const std::vector<int> ids = SentIds();
    EXPECT_EQ(tips, Texts{"$t = Getting..."});
    views.watches_shown.clear();
    if (tip_first) Answer("property_get", ids[2], Int("$t", "3"));
    Answer("eval", ids[1], Int("", "7"));
    EXPECT_TRUE(views.watches_shown.empty()) << "shown before every watch has its answer";
    Answer("property_get", ids[0], Int("$w", "1"));
    if (!tip_first) Answer("property_get", ids[2], Int("$t", "3"));
    EXPECT_EQ(views.watches_shown, (Texts{"$w=1", "count($x)=7"}));
    EXPECT_EQ(tips, (Texts{"$t = Getting...", "$t = int: 3"}));
  }
  EXPECT_TRUE(messages.shown.empty());
}

// An answer that comes after the user moved on is not shown: a watch after
// Stop or a newer evaluation of the list, a tip after the pointer left.
TEST_F(AnswersInFlightTest, AnswersNobodyWaitsForAreDropped) {
  views.watches_exist = true;
  const struct {
    const char* how;
    Texts watches;  // shown at the end
  } cases[] = {
      {"stop", {}},
      {"new list", {"$new=2"}},
      {"tip ends", {"$w=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    engine.Take();
    views.watches_shown.clear();
    std::vector<std::string> tips;
    session.WatchesChange({Watch("$w")});
    session.ShowValueTip("$t", [&](const std::string& text) { tips.push_back(text); });
    const std::vector<int> first = SentIds();
    const std::string how = c.how;
    if (how == "stop") session.DoResume(TRun::Stop);
    if (how == "new list") session.WatchesChange({Watch("$new")});
    if (how == "tip ends") session.EndValueTip();
    const std::vector<int> all = SentIds();
    Answer("property_get", first[0], Int("$w", "1"));
    Answer("property_get", first[1], Int("$t", "3"));
    if (how == "new list") Answer("property_get", all[2], Int("$new", "2"));
    EXPECT_EQ(views.watches_shown, c.watches);
    const Texts tip_shown = how == "new list" ? Texts{"$t = Getting...", "$t = int: 3"} : Texts{"$t = Getting..."};
    EXPECT_EQ(tips, tip_shown);
    if (how == "stop") {
      // A fresh break for the next case.
      engine.Send(StatusXml("run", 50, "break"));
    }
  }
}

}  // namespace
