// The commands the controller sends over a session, in order, and what the
// toolbar, the menu and the editor show meanwhile.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "controller_fixture.h"
#include "controller/SessionMechanics.h"
#include "controller/SessionTables.h"

namespace {

using Cmds = std::vector<std::string>;

// One expected row: which toolbar buttons are enabled in a state, and which menu state goes with
// it.
struct StateRow {
  TDbgpState state;
  bool step, eval, breakpoint;
  TVireoMenuState menu;
};

TEST(SessionTables, ToolbarAndMenuFollowTheState) {
  // Breakpoints can be set in every state listed, and eval is enabled only at a break. A running
  // script counts as disconnected for the menu, since there is nothing to step until it breaks.
  const StateRow rows[] = {
      {TDbgpState::dsStarting, true, false, true, TVireoMenuState::dmsConnected},
      {TDbgpState::dsStopping, true, false, true, TVireoMenuState::dmsConnected},
      {TDbgpState::dsStopped, false, false, true, TVireoMenuState::dmsDisconnected},
      {TDbgpState::dsRunning, false, false, true, TVireoMenuState::dmsDisconnected},
      {TDbgpState::dsBreak, true, true, true, TVireoMenuState::dmsConnected},
  };
  for (const StateRow& r : rows) {
    // Names the state in a failure message, as all rows share the same checks.
    SCOPED_TRACE(DbgpStateName(r.state));
    const TToolbarState t = ToolbarForState(r.state);
    EXPECT_EQ(t.step, r.step);
    EXPECT_EQ(t.eval, r.eval);
    EXPECT_EQ(t.breakpoint, r.breakpoint);
    EXPECT_EQ(MenuForState(r.state), r.menu);
  }
}

TEST(SessionTables, ItemTextNamesFileServerAndKey) {
  // An engine started without an IDE key (php -dxdebug.start_with_request)
  // sends none: no blank is left for it.
  const struct {
    const char* server;
    const char* idekey;
    const char* text;
  } cases[] = {
      {"10.1.2.3", "PHPSTORM", "/srv/www/index.php (10.1.2.3 PHPSTORM)"},
      {"10.1.2.3", "", "/srv/www/index.php (10.1.2.3)"},
      {"", "PHPSTORM", "/srv/www/index.php (PHPSTORM)"},
      {"", "", "/srv/www/index.php"},
  };
  for (const auto& c : cases) {
    TInit init;
    init.filename = "/srv/www/index.php";
    init.server = c.server;
    init.idekey = c.idekey;
    EXPECT_EQ(ConnectionItemText(init), c.text) << "server '" << c.server << "', key '" << c.idekey << "'";
  }
}

TEST(SessionTables, FileNamesMatchWithoutCase) {
  EXPECT_TRUE(SameFileNoCase("/Srv/A.php", "/srv/a.PHP"));
  // One name is the beginning of the other, so a comparison that stops at the shorter length would
  // wrongly accept it.
  EXPECT_FALSE(SameFileNoCase("/srv/a.php", "/srv/a.php5"));
  EXPECT_FALSE(SameFileNoCase("/srv/a.php", "/srv/b.php"));
}

// A script file that exists, removed at the end of the test.
class TempScript {
 public:
  // The process id in the name keeps test processes that run side by side from sharing, and
  // deleting, each other's file.
  explicit TempScript(const std::string& name)
      : path_((std::filesystem::temp_directory_path() / ("vireo_ctl_" + std::to_string(::getpid()) + "_" + name)).string()) {
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the test goes on.
    std::ofstream(path_) << "<?php\n";
  }
  ~TempScript() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class SessionOrderTest : public ControllerTest {
 protected:
  // Connects an engine and delivers its init packet. The commands the session sends in answer stay
  // in the transport, so a test that looks only at later commands calls Take first.
  FakeEngine& Started(const std::string& file = "/tmp/vireo_script.php") {
    FakeEngine& e = Connect();
    e.Send(InitXml(file));
    return e;
  }
  void Break(FakeEngine& e) { e.Send(StatusXml("step_into", LastId(e, "step_into") + LastId(e, "run"), "break")); }
  // A stack of a single frame at level 0, which makes `file` the top file that the editor is sent
  // to.
  static std::string StackXml(int id, const std::string& file, int line) {
    return "<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" + std::to_string(id) +
           "\"><stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"file://" + file + "\" lineno=\"" +
           std::to_string(line) + "\"/></response>";
  }
};

TEST_F(SessionOrderTest, InitSendsSettingsBreakpointsListThenRunOrStepInto) {
  for (bool first_line : {false, true}) {
    SCOPED_TRACE(first_line ? "break_first_line" : "run");
    plugin.config.break_first_line = first_line;
    plugin.config.max_depth = 4;
    plugin.config.max_children = 20;
    plugin.config.max_data = 1024;
    // Off by hand: no copy of the script's output is asked for.
    plugin.config.copy_output = !first_line;
    // The return value only where the setting asks for it.
    plugin.config.return_value = first_line;
    FakeEngine& e = Started();
    // What the list tells requests apart by comes first: before the answer
    // nothing else is decided.
    Cmds expected{"property_get -n $_SERVER['REQUEST_METHOD'] -c 1", "property_get -n $_SERVER['REQUEST_URI'] -c 1",
                  "feature_set -n extended_properties -v 1", "feature_get -n notify_ok", "feature_set -n notify_ok -v 1",
                  "feature_get -n resolved_breakpoints", "feature_set -n resolved_breakpoints -v 1", "feature_set -n max_depth -v 4",
                  "feature_set -n max_children -v 20", "feature_set -n max_data -v 1024"};
    if (first_line)
      expected.insert(expected.end(), {"feature_get -n breakpoint_include_return_value",
                                       "feature_set -n breakpoint_include_return_value -v 1"});
    if (!first_line) expected.insert(expected.end(), {"stdout -c 1", "stderr -c 1"});
    expected.insert(expected.end(), {"context_names", "breakpoint_list", first_line ? "step_into" : "run"});
    EXPECT_EQ(e.Take(), expected);
    EXPECT_EQ(session.state(), TDbgpState::dsRunning);
    EXPECT_FALSE(views.toolbar.step);
  }
}

// The engine builds each answer whole: a high max_children is asked for in
// pages of at most 100 children, whole pages making up at least as many.
TEST_F(SessionOrderTest, HighMaxChildrenIsAskedForInPagesOfEqualSize) {
  const struct {
    int max_children, page;
  } cases[] = {{0, 0}, {15, 15}, {100, 100}, {101, 51}, {150, 75}, {250, 84}, {1000, 100}, {100000, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_children);
    EXPECT_EQ(EnginePageSize(c.max_children), c.page);
    const int pages = c.page > 0 ? (c.max_children + c.page - 1) / c.page : 0;
    EXPECT_GE(pages * c.page, c.max_children);
    EXPECT_LT(pages * c.page - c.max_children, std::max(pages, 1));
  }
  plugin.config.max_children = 100000;
  const Cmds sent = Started().Take();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "feature_set -n max_children -v 100"), sent.end());
}

// An engine that knows neither notifications nor resolved breakpoints
// refuses them, and the session goes on as with any other engine.
TEST_F(SessionOrderTest, AnEngineWithoutNotificationsRefusesThemSilently) {
  FakeEngine& e = Started();
  for (const std::string& line : e.transport->Lines()) {
    if (line.find("notify_ok") == std::string::npos && line.find("resolved_breakpoints") == std::string::npos) continue;
    const std::string command = line.substr(0, line.find(' '));
    const size_t id = line.find(" -i ") + 4;
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"" + command + "\" transaction_id=\"" +
           line.substr(id, line.find(' ', id) - id) +
           "\"><error code=\"3\"><message><![CDATA[invalid or missing options]]></message></error></response>");
  }
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
  EXPECT_FALSE(e.sock->FeatureSupported("notify_ok"));
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  e.Take();
  EXPECT_EQ(session.state(), TDbgpState::dsBreak);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SessionOrderTest, OutputOfEveryEngineIsShownAndClearedAtTheNextInit) {
  FakeEngine& first = Started();
  first.Send(R"(<stream type="stdout" encoding="base64"><![CDATA[aMOpbGxvCg==]]></stream>)");
  first.Send(R"(<stream type="stdout" encoding="base64"><![CDATA[YWdhaW4=]]></stream>)");
  // The two packets are joined with nothing between them, and the two bytes of the accented letter
  // arrive unchanged.
  EXPECT_EQ(views.output, "h\xC3\xA9llo\nagain");
  // Only the difference is checked below, so clearing done by the first engine's init does not
  // matter.
  const int cleared = views.output_cleared;
  Started();
  EXPECT_EQ(views.output, "");
  EXPECT_EQ(views.output_cleared, cleared + 1);
  // The first engine, now in the background, still prints.
  first.Send(R"(<stream type="stdout" encoding="base64"><![CDATA[bW9yZQ==]]></stream>)");
  EXPECT_EQ(views.output, "more");
}

TEST_F(SessionOrderTest, KnownBreakpointsGoOutAtInitWithLinesFromTheirMarkers) {
  // One breakpoint in an open file whose marker moved down by a typed line,
  // one in a file that is not open (sent with its stored line).
  editor.open = {"/tmp/A.php", "/tmp/other.php"};
  editor.current = "/tmp/A.php";
  session.ToggleBreakpoint("/tmp/A.php", 5);
  session.ToggleBreakpoint("/tmp/closed.php", 7);
  editor.current = "/tmp/other.php";
  editor.InsertLineAbove("/tmp/A.php", 2);
  FakeEngine& e = Started();
  const Cmds sent = e.Take();
  ASSERT_EQ(sent.size(), 17u);
  EXPECT_EQ(sent[13], "breakpoint_set -t line -f file:///tmp/A.php -n 6 -s enabled -h 0 -o >=");
  EXPECT_EQ(sent[14], "breakpoint_set -t line -f file:///tmp/closed.php -n 7 -s enabled -h 0 -o >=");
  EXPECT_EQ(sent[15], "breakpoint_list");
  EXPECT_EQ(views.breakpoints[0].lineno, 6);
  EXPECT_EQ(editor.current, "/tmp/other.php") << "the editor returns to the file it showed";
}

TEST_F(SessionOrderTest, BreakRequestsStackListContextsAndWatchesAsConfigured) {
  struct Row {
    bool local, global, watches;
    Cmds expected;
  };
  const Row rows[] = {
      {false, false, false, {"stack_get", "breakpoint_list"}},
      {true, false, false, {"stack_get", "breakpoint_list", "context_get -c 0"}},
      {false, true, false, {"stack_get", "breakpoint_list", "context_get -c 1"}},
      {true, true, true, {"stack_get", "breakpoint_list", "context_get -c 0", "context_get -c 1", "property_get -n $x"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.expected));
    plugin.config.refresh_local = r.local;
    plugin.config.refresh_global = r.global;
    views.watches_exist = r.watches;
    FakeEngine& e = Started();
    e.Take();
    views.on_announce = [&] {
      TPropertyItem w;
      w.name = w.fullname = "$x";
      session.WatchesChange({w});
    };
    e.Send(StatusXml("run", LastId(e, "run"), "break"));
    const int watch_id = LastId(e, "property_get");
    EXPECT_EQ(e.Take(), r.expected);
    if (r.watches)
      e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"property_get\" transaction_id=\"" +
             std::to_string(watch_id) +
             "\"><property name=\"$x\" fullname=\"$x\" type=\"int\"><![CDATA[42]]></property></response>");
    EXPECT_EQ(session.state(), TDbgpState::dsBreak);
    EXPECT_TRUE(views.toolbar.eval);
    EXPECT_EQ(plugin.menus.back(), TVireoMenuState::dmsConnected);
    if (r.watches) {
      EXPECT_EQ(views.watches_shown, (std::vector<std::string>{"$x=42"}));
    }
    // The next row's engine is shown only once this stopped one has gone.
    views.on_announce = nullptr;
    session.EngineDisconnected(*e.sock);
  }
}

// The breakpoint markers stay as they are: redrawn from the list they would
// undo what typing moved.
TEST_F(SessionOrderTest, StackMovesEditorAndKeepsTheFileBreakpointMarkers) {
  TempScript a("a.php");
  editor.open = {a.path()};
  editor.current = a.path();
  session.ToggleBreakpoint(a.path(), 2);
  session.ToggleBreakpoint(a.path(), 9);
  session.ToggleBreakpoint("/tmp/elsewhere.php", 2);
  FakeEngine& e = Started();
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  e.Send(StackXml(LastId(e, "stack_get"), a.path(), 3));
  EXPECT_EQ(editor.current, a.path());
  EXPECT_EQ(editor.caret, 3);
  EXPECT_EQ(editor.Lines(a.path(), kCurrentLineMarker), (std::vector<int>{3}));
  EXPECT_EQ(editor.Lines(a.path(), kBreakpointMarker), (std::vector<int>{2, 9}));
  EXPECT_EQ(editor.dwell, kDwellOnMs);
  ASSERT_EQ(views.stack.size(), 1u);
  EXPECT_EQ(views.stack[0].lineno, 3);
}

// A missing top file is said at once: waiting cannot bring it, so the stack
// is not asked for again. Only a source copy asked for with this stack may
// still be on its way, and its answer comes before that of a second stack
// request.
TEST_F(SessionOrderTest, OnlyATopFileStillOnItsWayAsksForTheStackOnceMore) {
  FakeEngine& e = Started();
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  e.Take();
  e.Send(StackXml(LastId(e, "stack_get"), "/tmp/vireo_no_such_file.php", 3));
  EXPECT_EQ(e.Take(), Cmds{});
  EXPECT_NE(views.stack_note.find("does not exist"), std::string::npos) << views.stack_note;
  EXPECT_TRUE(editor.Lines("/tmp/vireo_no_such_file.php", kCurrentLineMarker).empty());
  EXPECT_EQ(editor.dwell, kDwellOnMs);

  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
         std::to_string(LastId(e, "stack_get")) + "\"><stack "
         "where=\"{main}\" level=\"0\" type=\"eval\" filename=\"dbgp://42\" lineno=\"1\"/></response>");
  EXPECT_EQ(e.Take(), (Cmds{"source -f dbgp://42", "stack_get"}));
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"9\"><stack "
         "where=\"{main}\" level=\"0\" type=\"eval\" filename=\"dbgp://42\" lineno=\"1\"/></response>");
  EXPECT_EQ(e.Take(), Cmds{}) << "asked for a third time";
  EXPECT_NE(views.stack_note.find("dbgp"), std::string::npos) << views.stack_note;
}

TEST_F(SessionOrderTest, StackWithoutFramesEmptiesTheStackWindowAndSetsDwell) {
  FakeEngine& e = Started();
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  e.Take();
  views.stack = {TStackItem{}};
  // A reply that holds no frame element (the reader drops one without any child).
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
         std::to_string(LastId(e, "stack_get")) + "\"><note/></response>");
  EXPECT_TRUE(views.stack_shown);
  EXPECT_TRUE(views.stack.empty());
  EXPECT_EQ(e.Take(), Cmds{});
  EXPECT_EQ(editor.dwell, kDwellOnMs);
}

TEST_F(SessionOrderTest, StoppingEngineGetsRunAndLosesTheCurrentLineMarker) {
  for (const char* status : {"stopping", "stopped"}) {
    SCOPED_TRACE(status);
    FakeEngine& e = Started();
    editor.current = "/tmp/x.php";
    editor.MarkerAdd(3, kCurrentLineMarker);
    e.Take();
    e.Send(StatusXml("run", LastId(e, "run"), status));
    EXPECT_EQ(e.Take(), (Cmds{"run"}));
    EXPECT_TRUE(editor.Lines("/tmp/x.php", kCurrentLineMarker).empty());
  }
}

TEST_F(SessionOrderTest, SteppingGoesToTheActiveEngineOnlyWhenThereIsOne) {
  session.DoResume(TRun::StepOver);  // nothing to send to, nothing changes
  EXPECT_EQ(session.state(), TDbgpState::dsStopped);
  FakeEngine& e = Started();
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  e.Take();
  const std::pair<TRun, std::string> rows[] = {
      {TRun::StepInto, "step_into"}, {TRun::StepOver, "step_over"}, {TRun::StepOut, "step_out"},
      {TRun::Run, "run"},           {TRun::Stop, "stop"}};
  for (const auto& [run, name] : rows) {
    session.DoResume(run);
    EXPECT_EQ(e.Take(), (Cmds{name}));
    EXPECT_EQ(session.state(), TDbgpState::dsRunning);
  }
}

TEST_F(SessionOrderTest, UpdateConfigPassesMappingAndLimits) {
  FakeEngine& e = Started();
  e.Take();
  plugin.config.maps = {{"1.2.3.4", "KEY", "/remote", "/local"}};
  plugin.config.use_source = true;
  plugin.config.max_data = 77;
  session.UpdateConfig();
  // The mapping and the source option are set on the socket itself and cause no command.
  EXPECT_EQ(e.sock->maps, plugin.config.maps);
  EXPECT_TRUE(e.sock->use_source);
  // All three limits are sent although only the data limit was changed here; depth 3 and 15
  // children are the values the configuration starts with.
  EXPECT_EQ(e.Take(), (Cmds{"feature_set -n max_depth -v 3", "feature_set -n max_children -v 15",
                            "feature_set -n max_data -v 77"}));
}

}  // namespace

namespace {

// Warnings and xdebug_notify() values come as lines of their own among the
// script's output, in the order they came; a stop at an exception says its
// class, code and message on the status line and in the output, until the
// engine goes on.
TEST_F(SessionOrderTest, NotificationsAndExceptionStopsAreShownWhereTheUserLooks) {
  FakeEngine& e = Started();
  const std::string ns = R"(xmlns="urn:debugger_protocol_v1" xmlns:xdebug="https://xdebug.org/dbgp/xdebug")";
  e.Send(R"(<stream type="stdout" encoding="base64"><![CDATA[YmVmb3Jl]]></stream>)");
  e.Send("<notify " + ns + R"( name="error"><xdebug:message filename="file:///tmp/t.php" lineno="5" type="Warning"><![CDATA[careful now]]></xdebug:message></notify>)");
  e.Send("<notify " + ns + R"( name="breakpoint_resolved"><breakpoint type="line" resolved="resolved" filename="file:///tmp/t.php" lineno="4" id="1"/></notify>)");
  e.Send("<notify " + ns + R"( name="user"><xdebug:location filename="file:///tmp/t.php" lineno="8"/><property type="string" encoding="base64"><![CDATA[aGk=]]></property></notify>)");
  // A logpoint's tagged value is its message alone; the engine runs on.
  e.Take();
  e.Send("<notify " + ns + R"( name="user"><xdebug:location filename="file:///tmp/t.php" lineno="3"/><property type="array" children="1" numchildren="2"><property name="0" type="string" encoding="base64"><![CDATA[dmlyZW8tbG9ncG9pbnQ=]]></property><property name="1" type="string" encoding="base64"><![CDATA[aT0z]]></property></property></notify>)");
  EXPECT_EQ(views.output, "before<[Warning] careful now at /tmp/t.php:5><[xdebug_notify] hi at /tmp/t.php:8><i=3>");
  EXPECT_EQ(e.Take(), Cmds{});
  EXPECT_EQ(session.state(), TDbgpState::dsRunning);
  views.output.clear();
  e.Send("<response " + ns + R"( command="run" transaction_id=")" + std::to_string(LastId(e, "run")) +
         R"(" status="break" reason="ok"><xdebug:message filename="file:///tmp/t.php" lineno="9" exception="RuntimeException" code="42"><![CDATA[went wrong]]></xdebug:message></response>)");
  e.Send(StackXml(LastId(e, "stack_get"), "/tmp/t.php", 9));
  const std::string said = "Stopped at RuntimeException (code 42): went wrong at /tmp/t.php:9";
  EXPECT_EQ(views.output, "<" + said + ">");
  EXPECT_EQ(views.stop_reason, said);
  session.DoResume(TRun::Run);
  EXPECT_EQ(views.stop_reason, "");
}

}  // namespace
