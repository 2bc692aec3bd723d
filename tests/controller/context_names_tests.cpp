// Every context an engine names: listed for the windows at init, each one
// beyond the local and global ones asked for while its window shows, at
// every stop and when it is shown after a stop.
#include "controller_fixture.h"

namespace {

using Cmds = std::vector<std::string>;

class ContextNamesTest : public ControllerTest {
 protected:
  FakeEngine& Started() {
    FakeEngine& e = Connect();
    e.Send(InitXml("/tmp/vireo_contexts.php"));
    return e;
  }
  static void AnswerNames(FakeEngine& e, const std::string& contexts) {
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"context_names\" transaction_id=\"" +
           std::to_string(LastId(e, "context_names")) + "\">" + contexts + "</response>");
  }
  static constexpr const char* kXdebugNames =
      R"(<context name="Locals" id="0"/><context name="Superglobals" id="1"/>)"
      R"(<context name="User defined constants" id="2"/>)";
  void Break(FakeEngine& e) {
    e.Send(StatusXml("run", LastId(e, "run"), "break"));
    e.Take();
  }
  static void AnswerContext(FakeEngine& e, int context, const std::string& name) {
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"context_get\" context=\"" + std::to_string(context) +
           "\" transaction_id=\"" + std::to_string(LastId(e, "context_get")) + "\"><property name=\"" + name +
           "\" fullname=\"" + name + "\" type=\"int\" facet=\"constant\">3</property></response>");
  }
};

TEST_F(ContextNamesTest, TheEnginesContextsReachTheWindowsInItsOrder) {
  const struct {
    const char* answer;
    TContextNames names;
  } cases[] = {
      {kXdebugNames, {{0, "Locals"}, {1, "Superglobals"}, {2, "User defined constants"}}},
      // What is no context id is left out: no number, negative, twice.
      {R"(<context name="A" id="x"/><context name="B" id="-1"/><context name="C" id="5"/><context name="D" id="5"/>)",
       {{5, "C"}}},
      {R"(<error code="4"><message>unimplemented command</message></error>)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeEngine& e = Started();
    AnswerNames(e, c.answer);
    EXPECT_EQ(views.context_names, c.names);
    EXPECT_EQ(session.ContextNames(), c.names);
    EXPECT_TRUE(messages.shown.empty()) << "a refusal is no error to the user";
  }
}

TEST_F(ContextNamesTest, AnEngineNamesBoundedlyManyContextsOfBoundedNames) {
  FakeEngine& e = Started();
  std::string many;
  for (int i = 0; i < 1000; ++i)
    many += "<context name=\"" + std::string(i == 0 ? 100000 : 1, 'n') + "\" id=\"" + std::to_string(i) + "\"/>";
  AnswerNames(e, many);
  ASSERT_EQ(views.context_names.size(), kMaxContexts);
  EXPECT_EQ(views.context_names[0].name.size(), kMaxContextNameBytes);
}

TEST_F(ContextNamesTest, AShownContextIsAskedForAtOnceAtEachStopAndNotOnceHidden) {
  FakeEngine& e = Started();
  AnswerNames(e, kXdebugNames);
  // Shown while the engine runs: nothing to ask yet.
  session.ContextShown(2, true);
  e.Take();
  EXPECT_EQ(e.Take(), Cmds{});
  Break(e);
  // The stop asks for it with the others (the stop's requests were taken).
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  Cmds at_stop = e.Take();
  EXPECT_NE(std::find(at_stop.begin(), at_stop.end(), "context_get -c 2"), at_stop.end());
  AnswerContext(e, 2, "LIMIT");
  EXPECT_EQ(views.contexts[2], std::vector<std::string>{"LIMIT=3"});
  // Shown again at the same stop: what it shows is of this stop.
  session.ContextShown(2, false);
  session.ContextShown(2, true);
  EXPECT_EQ(e.Take(), Cmds{});

  session.ContextShown(2, false);
  session.DoResume(TRun::Run);
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  at_stop = e.Take();
  EXPECT_EQ(std::find(at_stop.begin(), at_stop.end(), "context_get -c 2"), at_stop.end()) << "hidden: not asked";
  EXPECT_TRUE(session.ContextState(2).stale);
  // Shown at this stop, with values of the last one: asked for at once.
  session.ContextShown(2, true);
  EXPECT_EQ(e.Take(), Cmds{"context_get -c 2"});
}

TEST_F(ContextNamesTest, OnlyTheContextsTheActiveEngineNamedAreShown) {
  FakeEngine& e = Started();
  AnswerNames(e, kXdebugNames);
  Break(e);
  session.ContextShown(7, true);
  EXPECT_EQ(e.Take(), Cmds{}) << "a context the engine did not name is not asked for";
  AnswerContext(e, 7, "X");
  EXPECT_EQ(views.contexts.count(7), 0u);
  session.ContextRefresh(2);
  AnswerContext(e, 2, "LIMIT");
  EXPECT_EQ(views.contexts[2], std::vector<std::string>{"LIMIT=3"});
  // No engine: no contexts beyond the two.
  session.SelectConnection(0);
  EXPECT_EQ(views.context_names, TContextNames{});
}

}  // namespace
