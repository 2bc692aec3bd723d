// Breakpoints toggled with and without an engine, the markers they leave,
// and the user's list against what engines report and when they listen.
#include "controller_fixture.h"
#include "controller/SessionTables.h"

namespace {

using Cmds = std::vector<std::string>;
using Lines = std::vector<int>;

const std::string kSet6 = "breakpoint_set -t line -f file:///tmp/A.php -n 6 -s enabled -h 0 -o >=";

class BreakpointMarkerTest : public ControllerTest {
 protected:
  void SetUp() override {
    editor.open = {"/tmp/A.php"};
    editor.current = "/tmp/A.php";
  }
  FakeEngine& AtBreak() {
    FakeEngine& e = Connect();
    e.Send(InitXml("/tmp/A.php"));
    e.AnswerNotifyQuestions();
    e.Send(StatusXml("run", LastId(e, "run"), "break"));
    e.Take();
    return e;
  }
  struct Listed {
    std::string id;
    int line;
    std::string attributes = "type=\"line\" state=\"enabled\"";
    std::string inner;
  };
  static std::string ListXml(const std::vector<Listed>& bps) {
    std::string xml = "<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_list\" transaction_id=\"20\">";
    for (const Listed& b : bps)
      xml += "<breakpoint " + b.attributes + " filename=\"file:///tmp/A.php\" lineno=\"" + std::to_string(b.line) +
             "\" hit_count=\"2\" hit_value=\"0\" id=\"" + b.id + "\">" + b.inner + "</breakpoint>";
    return xml + "</response>";
  }
  // The commands sent since the last call; each breakpoint_set among them is
  // then answered with the next of ids ("!" refuses it).
  Cmds Answer(FakeEngine& e, const std::vector<std::string>& ids) {
    std::vector<int> sets;
    for (const std::string& line : e.transport->Lines())
      if (line.rfind("breakpoint_set ", 0) == 0) sets.push_back(std::stoi(line.substr(line.find(" -i ") + 4)));
    const Cmds sent = e.Take();
    EXPECT_EQ(sets.size(), ids.size()) << "breakpoint_set commands answered";
    for (size_t i = 0; i < sets.size() && i < ids.size(); ++i) {
      const std::string head = "<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_set\" transaction_id=\"" +
                               std::to_string(sets[i]) + "\"";
      e.Send(ids[i] == "!" ? head + "><error code=\"200\"><message><![CDATA[breakpoint could not be set]]></message></error></response>"
                           : head + " id=\"" + ids[i] + "\"/>");
    }
    return sent;
  }
  // The engine runs on and stops again; what it is sent first.
  Cmds RunAndStop(FakeEngine& e) {
    session.DoResume(TRun::Run);
    e.Take();
    e.Send(StatusXml("run", LastId(e, "run"), "break"));
    return e.Take();
  }
  // The commands before the refresh that a stop sends (stack_get first).
  static Cmds BeforeRefresh(const Cmds& sent) {
    return Cmds(sent.begin(), std::find(sent.begin(), sent.end(), "stack_get"));
  }
  std::vector<int> ShownLines() {
    std::vector<int> out;
    for (const TBreakpoint& bp : views.breakpoints) out.push_back(bp.lineno);
    return out;
  }
};

TEST_F(BreakpointMarkerTest, TogglingTwiceWithoutAnEngineLeavesNothing) {
  session.ToggleBreakpoint("/tmp/A.php", 4);
  ASSERT_EQ(views.breakpoints.size(), 1u);
  EXPECT_EQ(views.breakpoints[0].lineno, 4);
  EXPECT_EQ(views.breakpoints[0].hit_condition, ">=");
  EXPECT_TRUE(views.breakpoints[0].enabled);
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{4});
  session.ToggleBreakpoint("/tmp/A.php", 4);
  EXPECT_TRUE(views.breakpoints.empty());
  EXPECT_TRUE(editor.Lines("/tmp/A.php", kBreakpointMarker).empty());
}

TEST_F(BreakpointMarkerTest, ToggleMatchesOnlyLineBreakpointsOfTheSameSpelledFile) {
  TBreakpoint call;
  call.breakpointtype = TBreakpointType::btCall;
  call.filename = "/tmp/A.php";
  call.lineno = 4;
  session.BreakpointAdd(call);
  session.ToggleBreakpoint("/tmp/A.php", 4);
  EXPECT_EQ(views.breakpoints.size(), 2u) << "a call breakpoint on the line is not the line breakpoint";
  session.ToggleBreakpoint("/tmp/a.php", 4);
  EXPECT_EQ(views.breakpoints.size(), 3u) << "case counts when toggling";
}

// The list holds the user's breakpoint at once; the engine's answer names
// it, its list gives the hit count, and a toggle removes it by that name.
TEST_F(BreakpointMarkerTest, ToggleWithAnEngineIsInTheListAtOnceAndTheEngineNamesIt) {
  FakeEngine& e = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  EXPECT_EQ(Answer(e, {"100"}), (Cmds{kSet6}));
  ASSERT_EQ(views.breakpoints.size(), 1u);
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{6});
  e.Send(ListXml({{"100", 6}}));
  ASSERT_EQ(views.breakpoints.size(), 1u);
  EXPECT_EQ(views.breakpoints[0].hit_count, 2) << "the engine's hit count is shown";
  EXPECT_EQ(editor.MarkerLineFromHandle(views.breakpoints[0].marker), 6);
  session.ToggleBreakpoint("/tmp/A.php", 6);
  EXPECT_EQ(e.Take(), (Cmds{"breakpoint_remove -d 100"}));
  EXPECT_TRUE(views.breakpoints.empty());
  EXPECT_TRUE(editor.Lines("/tmp/A.php", kBreakpointMarker).empty());
}

// Breakpoints set before the engine came are set at its init, each once,
// whatever its list then says.
TEST_F(BreakpointMarkerTest, KnownBreakpointsGoToANewEngineOnceAndKeepOneMarkerPerLine) {
  session.ToggleBreakpoint("/tmp/A.php", 3);
  session.ToggleBreakpoint("/tmp/A.php", 8);
  FakeEngine& e = Connect();
  e.Send(InitXml("/tmp/A.php"));
  Answer(e, {"200", "201"});
  e.Send(ListXml({{"200", 3}, {"201", 8}}));
  EXPECT_TRUE(BeforeRefresh(RunAndStop(e)).empty()) << "named breakpoints are not set again";
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), (Lines{3, 8}));
  for (const TBreakpoint& bp : views.breakpoints) EXPECT_EQ(editor.MarkerLineFromHandle(bp.marker), bp.lineno);
}

TEST_F(BreakpointMarkerTest, MarkerFollowsAnInsertedLineToTheNextEngine) {
  session.ToggleBreakpoint("/tmp/A.php", 5);
  editor.InsertLineAbove("/tmp/A.php", 1);
  FakeEngine& e = Connect();
  e.Send(InitXml("/tmp/A.php"));
  const Cmds sent = e.Take();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "breakpoint_set -t line -f file:///tmp/A.php -n 6 -s enabled -h 0 -o >="),
            sent.end());
}

// Xdebug reads commands only while stopped: a change made while the script
// runs goes first at its next stop, before the refresh, and the list shows
// it from the start. The engine may stop at a removed one before it reads the
// removal: there it runs on unseen; elsewhere, or after a step, it shows.
TEST_F(BreakpointMarkerTest, ChangesWhileRunningGoFirstAtTheNextStop) {
  const Cmds refresh = {"stack_get", "breakpoint_list", "context_get -c 0"};
  const struct {
    const char* what;
    int toggled;
    TRun resume;
    int stopped_at;  // the top frame's line, when asked for
    Cmds first;
    Cmds then;
    Lines shown;
  } cases[] = {
      {"added", 9, TRun::Run, 0, {"breakpoint_set -t line -f file:///tmp/A.php -n 9 -s enabled -h 0 -o >="}, refresh,
       {6, 9}},
      {"removed, stopped elsewhere", 6, TRun::Run, 3, {"breakpoint_remove -d 100", "stack_get -d 0"}, refresh, {}},
      {"removed, stopped at it", 6, TRun::Run, 6, {"breakpoint_remove -d 100", "stack_get -d 0"}, {"run"}, {}},
      {"removed, a step stopped at it", 6, TRun::StepOver, 0, {"breakpoint_remove -d 100"}, refresh, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEngine& e = AtBreak();
    session.ToggleBreakpoint("/tmp/A.php", 6);
    Answer(e, {"100"});
    session.DoResume(c.resume);
    const int run = LastId(e, c.resume == TRun::Run ? "run" : "step_over");
    e.Take();
    session.ToggleBreakpoint("/tmp/A.php", c.toggled);
    EXPECT_TRUE(e.Take().empty()) << "nothing reaches a running engine";
    EXPECT_EQ(ShownLines(), c.shown);
    e.Send(StatusXml(c.resume == TRun::Run ? "run" : "step_over", run, "break"));
    const int where = LastId(e, "stack_get");
    Cmds sent = Answer(e, c.toggled == 9 ? std::vector<std::string>{"101"} : std::vector<std::string>{});
    if (c.stopped_at > 0) {
      EXPECT_EQ(sent, c.first);
      e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
             std::to_string(where) + "\"><stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"file:///tmp/A.php\" lineno=\"" +
             std::to_string(c.stopped_at) + "\"/></response>");
      EXPECT_EQ(e.Take(), c.then);
    } else {
      EXPECT_EQ(BeforeRefresh(sent), c.first);
      EXPECT_EQ(Cmds(sent.begin() + static_cast<long>(c.first.size()), sent.end()), c.then);
    }
    EXPECT_EQ(session.state(), c.then == refresh ? TDbgpState::dsBreak : TDbgpState::dsRunning);
    // The refresh's list does not undo the change.
    e.Send(ListXml(c.toggled == 9 ? std::vector<Listed>{{"100", 6}, {"101", 9}} : std::vector<Listed>{}));
    EXPECT_EQ(ShownLines(), c.shown);
    session.EngineDisconnected(*e.sock);
    for (const TBreakpoint& bp : TBreakpoints(views.breakpoints)) session.BreakpointDelete(bp);
  }
}

// An engine's list updates its own part only: it never removes, adds or
// rewrites what the user asked for, and a breakpoint it lost is set again.
TEST_F(BreakpointMarkerTest, TheEnginesListNeverRewritesTheUsersBreakpoints) {
  FakeEngine& e = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  session.ToggleBreakpoint("/tmp/A.php", 8);
  Answer(e, {"100", "101"});
  e.Send(ListXml({{"100", 7, "type=\"line\" state=\"disabled\""}, {"555", 12}}));
  EXPECT_EQ(ShownLines(), (Lines{6, 8}));
  for (const TBreakpoint& bp : views.breakpoints) EXPECT_TRUE(bp.enabled);
  EXPECT_EQ(Answer(e, {"102"}), (Cmds{"breakpoint_set -t line -f file:///tmp/A.php -n 8 -s enabled -h 0 -o >="}))
      << "the one the engine lost";
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), (Lines{6, 8}));
}

// Choosing another engine shows the same list; the session file would keep
// it whole.
TEST_F(BreakpointMarkerTest, ChoosingAnotherEngineKeepsTheList) {
  FakeEngine& first = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  session.ToggleBreakpoint("/tmp/A.php", 8);
  Answer(first, {"100", "101"});
  FakeEngine& second = Connect();
  second.Send(InitXml("/tmp/A.php", "OTHER"));
  const int run = LastId(second, "run");
  Answer(second, {"300", "301"});
  second.Send(StatusXml("run", run, "break"));
  second.Send(ListXml({{"300", 6}}));
  for (int item : {1, 2, 1}) {
    SCOPED_TRACE(item);
    session.SelectConnection(item);
    (item == 1 ? first : second).Send(ListXml({{item == 1 ? "100" : "300", 6}}));
    EXPECT_EQ(ShownLines(), (Lines{6, 8}));
    EXPECT_EQ(session.Breakpoints().Saved().size(), 2u);
  }
}

// The engine's list sends the condition Base64-encoded: decoded, it is the
// user's condition again, and the next engine gets it as it was given.
TEST_F(BreakpointMarkerTest, AConditionRoundTripsThroughABase64ListReply) {
  FakeEngine& e = AtBreak();
  TBreakpoint bp;
  bp.breakpointtype = TBreakpointType::btConditional;
  bp.filename = "/tmp/A.php";
  bp.lineno = 5;
  bp.enabled = true;
  bp.hit_condition = ">=";
  bp.expression = "$i == 2";
  session.BreakpointAdd(bp);
  const std::string set = "breakpoint_set -t conditional -f file:///tmp/A.php -n 5 -s enabled -h 0 -o >= -- JGkgPT0gMg";
  EXPECT_EQ(Answer(e, {"100"}), (Cmds{set}));
  e.Send(ListXml({{"100", 5, "type=\"conditional\" state=\"enabled\"",
                   "<expression encoding=\"base64\"><![CDATA[JGkgPT0gMg==]]></expression>"}}));
  ASSERT_EQ(views.breakpoints.size(), 1u);
  EXPECT_EQ(views.breakpoints[0].expression, "$i == 2");
  EXPECT_TRUE(BeforeRefresh(RunAndStop(e)).empty());
  FakeEngine& next = Connect();
  next.Send(InitXml("/tmp/A.php"));
  const Cmds sent = Answer(next, {"400"});
  EXPECT_NE(std::find(sent.begin(), sent.end(), set), sent.end());
  // An edited condition cannot be updated in the engine: removed, set again.
  TBreakpoint edited = views.breakpoints[0];
  edited.expression = "$i == 3";
  session.BreakpointEdit(edited);
  EXPECT_EQ(Answer(e, {"101"}), (Cmds{"breakpoint_remove -d 100",
                                      "breakpoint_set -t conditional -f file:///tmp/A.php -n 5 -s enabled -h 0 -o >= -- JGkgPT0gMw"}));
  EXPECT_EQ(views.breakpoints[0].expression, "$i == 3");
}

// A breakpoint edited into a logpoint, its message edited, a condition
// given and the message emptied again: the engine cannot update a condition,
// so each goes as a removal and a new set of what the breakpoint is now, and
// the marker shows a stop or a log.
TEST_F(BreakpointMarkerTest, AnEditedLogMessageIsSetAgainInTheEngine) {
  FakeEngine& e = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  Answer(e, {"100"});
  const auto logs = [](const std::string& condition) {
    return "breakpoint_set -t conditional -f file:///tmp/A.php -n 6 -s enabled -h 0 -o >= -- " + Base64Encode(condition);
  };
  const struct {
    const char* what;
    const char* message;
    const char* condition;
    std::string set;
    int marker;
  } steps[] = {
      {"made a logpoint", "i is {$i}", "", logs("xdebug_notify(['vireo-logpoint', 'i is ' . print_r(($i), true)]) && false"),
       kLogpointMarker},
      {"its message edited", "i={$i}", "", logs("xdebug_notify(['vireo-logpoint', 'i=' . print_r(($i), true)]) && false"),
       kLogpointMarker},
      {"a condition given", "i={$i}", "$i > 2",
       logs("($i > 2) && xdebug_notify(['vireo-logpoint', 'i=' . print_r(($i), true)]) && false"), kLogpointMarker},
      {"made a breakpoint again", "", "", kSet6, kBreakpointMarker},
  };
  int id = 100;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    TBreakpoint bp = views.breakpoints.at(0);
    bp.log_message = step.message;
    bp.expression = step.condition;
    session.BreakpointEdit(bp);
    // The first logpoint asks the engine whether it has xdebug_notify().
    e.AnswerNotifyQuestions();
    Cmds sent = Answer(e, {std::to_string(id + 1)});
    std::erase(sent, "eval -- " + Base64Encode("function_exists('xdebug_notify')"));
    EXPECT_EQ(sent, (Cmds{"breakpoint_remove -d " + std::to_string(id), step.set}));
    ++id;
    EXPECT_EQ(views.breakpoints.at(0).log_message, step.message);
    EXPECT_EQ(editor.Lines("/tmp/A.php", step.marker), Lines{6});
    EXPECT_EQ(editor.markers["/tmp/A.php"].size(), 1u) << "one marker for the breakpoint";
    ASSERT_EQ(session.Breakpoints().Saved().size(), 1u);
    EXPECT_EQ(session.Breakpoints().Saved()[0].log_message, step.message) << "the session file keeps what the user set";
  }
}

// Enabling and disabling goes to the engine as an update, and the marker
// shows the state.
TEST_F(BreakpointMarkerTest, DisablingUpdatesTheEngineAndTheMarkersPicture) {
  FakeEngine& e = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  Answer(e, {"100"});
  TBreakpoint bp = views.breakpoints[0];
  bp.enabled = false;
  session.BreakpointEdit(bp);
  EXPECT_EQ(e.Take(), (Cmds{"breakpoint_update -d 100 -s disabled -n 6 -h 0 -o >="}));
  EXPECT_TRUE(editor.Lines("/tmp/A.php", kBreakpointMarker).empty());
  EXPECT_EQ(editor.Lines("/tmp/A.php", kDisabledBreakpointMarker), Lines{6});
  bp.enabled = true;
  session.BreakpointEdit(bp);
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{6});
  EXPECT_TRUE(editor.Lines("/tmp/A.php", kDisabledBreakpointMarker).empty());
}

// Run to cursor leaves nothing behind: its one-time breakpoint is not in the
// list and the next stop removes it from the engine; a user's breakpoint on
// the line that would not stop there gives way for the run and is set again.
TEST_F(BreakpointMarkerTest, RunToCursorLeavesNothingBehind) {
  const std::string temp = "breakpoint_set -t line -f file:///tmp/A.php -n 7 -s enabled -r 1 -h 0";
  const std::string user_disabled = "breakpoint_set -t line -f file:///tmp/A.php -n 7 -s disabled -h 0 -o >=";
  const struct {
    const char* what;
    bool user;     // a breakpoint of the user's on line 7
    bool enabled;  // and whether it is enabled
    Cmds run_to;
    Cmds at_stop;
  } cases[] = {
      {"a line without a breakpoint", false, false, {temp, "run"}, {"breakpoint_remove -d 900"}},
      {"a line with a breakpoint", true, true, {"run"}, {}},
      {"a line with a disabled breakpoint", true, false, {"breakpoint_remove -d 100", temp, "run"},
       {"breakpoint_remove -d 900", user_disabled}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEngine& e = AtBreak();
    if (c.user) {
      session.ToggleBreakpoint("/tmp/A.php", 7);
      Answer(e, {"100"});
      if (!c.enabled) {
        TBreakpoint bp = views.breakpoints[0];
        bp.enabled = false;
        session.BreakpointEdit(bp);
      }
    }
    e.Take();
    const TBreakpoints before = views.breakpoints;
    // Twice on the same line: each time the same well-formed commands.
    for (int time = 0; time < 2; ++time) {
      SCOPED_TRACE(time);
      editor.caret = 7;
      session.RunToCaret();
      const int run = LastId(e, "run");
      EXPECT_EQ(Answer(e, c.run_to.size() > 1 ? std::vector<std::string>{"900"} : std::vector<std::string>{}), c.run_to);
      EXPECT_EQ(session.state(), TDbgpState::dsRunning);
      e.Send(StatusXml("run", run, "break"));
      const bool resets = c.user && !c.enabled;
      EXPECT_EQ(BeforeRefresh(Answer(e, resets ? std::vector<std::string>{"100"} : std::vector<std::string>{})), c.at_stop);
      EXPECT_EQ(views.breakpoints.size(), before.size()) << "nothing added to the list";
      for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameWanted(views.breakpoints[i], before[i]));
    }
    EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), c.user && c.enabled ? Lines{7} : Lines{});
    EXPECT_EQ(editor.Lines("/tmp/A.php", kDisabledBreakpointMarker), c.user && !c.enabled ? Lines{7} : Lines{});
    session.EngineDisconnected(*e.sock);
    for (const TBreakpoint& bp : TBreakpoints(views.breakpoints)) session.BreakpointDelete(bp);
  }
  session.RunToCaret();  // no engine: nothing
}

// A breakpoint the engine refuses is named to the user once and stays in
// the list; it goes out again when the user changes it. One removed before
// the engine named it is removed once the name comes.
TEST_F(BreakpointMarkerTest, RefusedAndUnnamedSetsKeepTheListExact) {
  FakeEngine& e = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  Answer(e, {"!"});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("/tmp/A.php:6"), std::string::npos) << messages.shown[0];
  EXPECT_NE(messages.shown[0].find("could not be set"), std::string::npos) << messages.shown[0];
  EXPECT_EQ(views.breakpoints.size(), 1u);
  EXPECT_TRUE(BeforeRefresh(RunAndStop(e)).empty()) << "not sent again unchanged";
  TBreakpoint bp = views.breakpoints[0];
  bp.hit_value = 2;
  session.BreakpointEdit(bp);
  EXPECT_EQ(Answer(e, {"100"}), (Cmds{"breakpoint_set -t line -f file:///tmp/A.php -n 6 -s enabled -h 2 -o >="}));

  session.ToggleBreakpoint("/tmp/A.php", 9);
  std::vector<int> sets;
  for (const std::string& line : e.transport->Lines())
    if (line.rfind("breakpoint_set ", 0) == 0) sets.push_back(std::stoi(line.substr(line.find(" -i ") + 4)));
  ASSERT_EQ(sets.size(), 1u);
  e.Take();
  session.ToggleBreakpoint("/tmp/A.php", 9);
  EXPECT_TRUE(e.Take().empty()) << "no name to remove it by yet";
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_set\" transaction_id=\"" +
         std::to_string(sets[0]) + "\" id=\"101\"/>");
  EXPECT_EQ(e.Take(), (Cmds{"breakpoint_remove -d 101"}));
  EXPECT_EQ(views.breakpoints.size(), 1u);
}

// Lines typed above a breakpoint while stopped: its marker stays where the
// text moved it at the next stop, and the breakpoint moves with it in the
// list and in the engine.
TEST_F(BreakpointMarkerTest, AMovedMarkersBreakpointMovesWithItAtTheNextStop) {
  FakeEngine& e = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  Answer(e, {"100"});
  editor.InsertLineAbove("/tmp/A.php", 2);
  editor.InsertLineAbove("/tmp/A.php", 2);
  session.DoResume(TRun::StepOver);
  e.Take();
  e.Send(StatusXml("step_over", LastId(e, "step_over"), "break"));
  const Cmds sent = Answer(e, {"101"});
  EXPECT_EQ(BeforeRefresh(sent),
            (Cmds{"breakpoint_remove -d 100", "breakpoint_set -t line -f file:///tmp/A.php -n 8 -s enabled -h 0 -o >="}));
  EXPECT_EQ(ShownLines(), Lines{8});
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
         std::to_string(LastId(e, "stack_get")) +
         "\"><stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"file:///tmp/A.php\" lineno=\"3\"/></response>");
  session.GotoLine("/tmp/A.php", 3);
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{8}) << "no snapping back to line 6";
  EXPECT_EQ(editor.Lines("/tmp/A.php", kCurrentLineMarker), Lines{3});
  EXPECT_EQ(editor.Lines("/tmp/A.php", kCurrentLineBackgroundMarker), Lines{3});
}

// The arrow moved with lines typed above it while stopped; the engine's next
// line, counted in the file it runs, is shown as far down, until a new run.
TEST_F(BreakpointMarkerTest, TheArrowKeepsTheLinesTypedAboveItAtTheNextStop) {
  FakeEngine& e = AtBreak();
  session.GotoLine("/tmp/A.php", 4);
  editor.InsertLineAbove("/tmp/A.php", 2);
  editor.InsertLineAbove("/tmp/A.php", 2);
  EXPECT_EQ(editor.Lines("/tmp/A.php", kCurrentLineMarker), Lines{6});
  const struct {
    const char* what;
    int engine_line;
    Lines shown;
  } steps[] = {{"the next line", 5, {7}}, {"one more", 6, {8}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    session.GotoLine("/tmp/A.php", step.engine_line);
    EXPECT_EQ(editor.Lines("/tmp/A.php", kCurrentLineMarker), step.shown);
    EXPECT_EQ(editor.Lines("/tmp/A.php", kCurrentLineBackgroundMarker), step.shown);
    EXPECT_EQ(editor.caret, step.shown[0]);
  }
  // Another document has no typed lines; back in this one they still count.
  session.GotoLine("/tmp/B.php", 5);
  EXPECT_EQ(editor.Lines("/tmp/B.php", kCurrentLineMarker), Lines{5});
  session.GotoLine("/tmp/A.php", 5);
  EXPECT_EQ(editor.Lines("/tmp/A.php", kCurrentLineMarker), Lines{7});
  session.EngineDisconnected(*e.sock);
  FakeEngine& next = Connect();
  next.Send(InitXml("/tmp/A.php"));
  session.GotoLine("/tmp/A.php", 5);
  EXPECT_EQ(editor.Lines("/tmp/A.php", kCurrentLineMarker), Lines{5}) << "a new run counts the lines as they are";
}

TEST_F(BreakpointMarkerTest, GotoLineOfAFileTheEditorCannotOpenChangesNothing) {
  // An earlier current-line marker. It is cleared even though the jump fails, while the current
  // file stays the same.
  editor.MarkerAdd(2, kCurrentLineMarker);
  editor.unopenable = {"/tmp/gone.php"};
  session.GotoLine("/tmp/gone.php", 4);
  EXPECT_EQ(editor.current, "/tmp/A.php");
  EXPECT_TRUE(editor.Lines("/tmp/A.php", kCurrentLineMarker).empty());
}

}  // namespace

// Where the engine says a breakpoint is: a notice before the answer that
// names it (Xdebug's order), after it, the answer's or the list's
// "resolved" attribute, or nothing. The marker stands where the engine
// chose, the list keeps the user's line.
TEST_F(BreakpointMarkerTest, TheMarkerStandsWhereTheEngineResolvedTheBreakpoint) {
  const auto notice = [](const std::string& id, int line, const char* resolved) {
    return std::string("<notify xmlns=\"urn:debugger_protocol_v1\" name=\"breakpoint_resolved\"><breakpoint type=\"line\" resolved=\"") +
           resolved + "\" filename=\"file:///tmp/A.php\" lineno=\"" + std::to_string(line) +
           "\" state=\"enabled\" hit_count=\"0\" hit_value=\"0\" id=\"" + id + "\"/></notify>";
  };
  enum class TWhen { NoticeFirst, NoticeAfter, AnswerSays, ListSays, Never, OtherIdFirst };
  const struct {
    const char* name;
    TWhen when;
    const char* resolved;
    int marker_line;
    int marker_kind;
    TBreakpointResolved shown;
  } cases[] = {
      {"notice before the answer", TWhen::NoticeFirst, "resolved", 7, kBreakpointMarker, TBreakpointResolved::Resolved},
      {"notice after the answer", TWhen::NoticeAfter, "resolved", 7, kBreakpointMarker, TBreakpointResolved::Resolved},
      {"unresolved notice first", TWhen::NoticeFirst, "unresolved", 6, kUnresolvedBreakpointMarker,
       TBreakpointResolved::Unresolved},
      {"the answer's attribute", TWhen::AnswerSays, "unresolved", 6, kUnresolvedBreakpointMarker,
       TBreakpointResolved::Unresolved},
      {"the list's attribute", TWhen::ListSays, "resolved", 7, kBreakpointMarker, TBreakpointResolved::Resolved},
      {"an engine that never says", TWhen::Never, "", 6, kBreakpointMarker, TBreakpointResolved::Unknown},
      {"a notice of another id", TWhen::OtherIdFirst, "resolved", 6, kBreakpointMarker, TBreakpointResolved::Unknown},
  };
  FakeEngine& e = AtBreak();
  int n = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::to_string(++n);
    session.ToggleBreakpoint("/tmp/A.php", 6);
    std::vector<int> sets;
    for (const std::string& line : e.transport->Lines())
      if (line.rfind("breakpoint_set ", 0) == 0) sets.push_back(std::stoi(line.substr(line.find(" -i ") + 4)));
    e.Take();
    ASSERT_EQ(sets.size(), 1u);
    if (c.when == TWhen::NoticeFirst) e.Send(notice(id, 7, c.resolved));
    if (c.when == TWhen::OtherIdFirst) e.Send(notice("99", 7, c.resolved));
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_set\" transaction_id=\"" +
           std::to_string(sets[0]) + "\" id=\"" + id + "\"" +
           (c.when == TWhen::AnswerSays ? std::string(" resolved=\"") + c.resolved + "\"" : std::string()) + "/>");
    if (c.when == TWhen::NoticeAfter) e.Send(notice(id, 7, c.resolved));
    if (c.when == TWhen::ListSays)
      e.Send(ListXml({{id, 7, std::string("type=\"line\" state=\"enabled\" resolved=\"") + c.resolved + "\""}}));
    EXPECT_EQ(editor.Lines("/tmp/A.php", c.marker_kind), Lines{c.marker_line});
    for (int other : {kBreakpointMarker, kUnresolvedBreakpointMarker, kDisabledBreakpointMarker})
      if (other != c.marker_kind) EXPECT_TRUE(editor.Lines("/tmp/A.php", other).empty()) << other;
    ASSERT_EQ(views.breakpoints.size(), 1u);
    EXPECT_EQ(views.breakpoints[0].lineno, 6) << "the user's line stays";
    EXPECT_EQ(views.breakpoints[0].resolved, c.shown);
    // The marker drawn apart from the user's line is no typed line: the
    // next stop sends nothing and the list keeps line 6.
    EXPECT_TRUE(BeforeRefresh(RunAndStop(e)).empty());
    EXPECT_EQ(ShownLines(), Lines{6});
    // A click on the marker where it stands removes it.
    session.ToggleBreakpoint("/tmp/A.php", c.marker_line);
    EXPECT_EQ(e.Take(), (Cmds{"breakpoint_remove -d " + id}));
    EXPECT_TRUE(views.breakpoints.empty());
  }
}

// A line typed above a marker the engine moved moves the user's line by
// one, not to where the marker stands.
TEST_F(BreakpointMarkerTest, ALineTypedAboveAResolvedMarkerMovesTheUsersLineByOne) {
  FakeEngine& e = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  Answer(e, {"100"});
  e.Send("<notify xmlns=\"urn:debugger_protocol_v1\" name=\"breakpoint_resolved\"><breakpoint type=\"line\" resolved=\"resolved\""
         " filename=\"file:///tmp/A.php\" lineno=\"9\" state=\"enabled\" id=\"100\"/></notify>");
  ASSERT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{9});
  editor.InsertLineAbove("/tmp/A.php", 2);
  const Cmds sent = BeforeRefresh(RunAndStop(e));
  EXPECT_EQ(sent, (Cmds{"breakpoint_remove -d 100", "breakpoint_set -t line -f file:///tmp/A.php -n 7 -s enabled -h 0 -o >="}));
  EXPECT_EQ(ShownLines(), Lines{7});
}

// Notices of ids no answer names are bounded per engine; the newest stay.
TEST(BreakpointListResolved, EarlyNoticesAreBoundedAndTheNewestKept) {
  TBreakpointList list;
  TBreakpoint wanted;
  wanted.filename = "/tmp/A.php";
  wanted.lineno = 3;
  wanted.enabled = true;
  const int key = list.Add(wanted);
  const TEngineKey engine = reinterpret_cast<TEngineKey>(&list);
  list.TakeCommands(engine);
  TBreakpoint said;
  said.resolved = TBreakpointResolved::Resolved;
  said.id = "first";
  said.lineno = 4;
  list.EngineResolved(engine, said);
  for (size_t i = 0; i < kMaxEarlyResolved; ++i) {
    said.id = "n" + std::to_string(i);
    said.lineno = 5;
    list.EngineResolved(engine, said);
  }
  list.EngineSetAnswered(engine, key, "first");
  EXPECT_EQ(list.Find(key)->engines.at(engine).resolved, TBreakpointResolved::Unknown) << "the oldest notice was dropped";
  said.id = "last";
  said.lineno = 8;
  list.EngineResolved(engine, said);
  TBreakpoint second = wanted;
  second.lineno = 7;
  const int key2 = list.Add(second);
  list.TakeCommands(engine);
  list.EngineSetAnswered(engine, key2, "last");
  EXPECT_EQ(TBreakpointList::EngineLine(*list.Find(key2), engine), 8);
}
