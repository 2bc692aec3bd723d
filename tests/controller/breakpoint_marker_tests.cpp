// Breakpoints toggled with and without an engine, the markers they leave,
// and the engine's list replacing the master list.
#include "controller_fixture.h"
#include "session/SessionTables.h"

namespace {

using Cmds = std::vector<std::string>;
using Lines = std::vector<int>;

// The tests look at three places that must agree: the master list in views, the markers in the
// fake editor, and the commands the fake engine received.
class BreakpointMarkerTest : public ControllerTest {
 protected:
  void SetUp() override {
    editor.open = {"/tmp/A.php"};
    editor.current = "/tmp/A.php";
  }
  // Brings an engine to a break and throws away what the controller sent on the way, so the next
  // Take returns only the commands caused by the test. A test that checks the commands following
  // init has to connect by hand.
  FakeEngine& AtBreak() {
    FakeEngine& e = Connect();
    e.Send(InitXml("/tmp/A.php"));
    e.Send(StatusXml("run", 5, "break"));
    e.Take();
    return e;
  }
  // Builds an engine's full list from pairs of id and line. {"100", 6} becomes an enabled line
  // breakpoint with lineno 6 and id 100 in /tmp/A.php.
  static std::string ListXml(const std::vector<std::pair<std::string, int>>& bps) {
    std::string xml = "<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_list\" transaction_id=\"20\">";
    for (const auto& [id, line] : bps)
      xml += "<breakpoint type=\"line\" filename=\"file:///tmp/A.php\" lineno=\"" + std::to_string(line) +
             "\" state=\"enabled\" hit_count=\"0\" hit_value=\"0\" id=\"" + id + "\"/>";
    return xml + "</response>";
  }
};

TEST_F(BreakpointMarkerTest, TogglingTwiceWithoutAnEngineLeavesNothing) {
  session.ToggleBreakpoint("/tmp/A.php", 4);
  ASSERT_EQ(views.breakpoints.size(), 1u);
  EXPECT_EQ(views.breakpoints[0].lineno, 4);
  EXPECT_EQ(views.breakpoints[0].hit_condition, ">=");
  EXPECT_TRUE(views.breakpoints[0].state);
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{4});
  // The second toggle finds the entry by file and line and must remove the marker together with
  // it.
  session.ToggleBreakpoint("/tmp/A.php", 4);
  EXPECT_TRUE(views.breakpoints.empty());
  EXPECT_TRUE(editor.Lines("/tmp/A.php", kBreakpointMarker).empty());
}

TEST_F(BreakpointMarkerTest, ToggleMatchesOnlyLineBreakpointsOfTheSameSpelledFile) {
  TBreakpoint call;
  call.breakpointtype = TBreakpointType::btCall;
  call.filename = "/tmp/A.php";
  call.lineno = 4;
  // Same file and same line, but another type, so the toggle below must add an entry instead of
  // removing this one.
  views.AddBreakpoint(call);
  session.ToggleBreakpoint("/tmp/A.php", 4);
  EXPECT_EQ(views.breakpoints.size(), 2u) << "a call breakpoint on the line is not the line breakpoint";
  session.ToggleBreakpoint("/tmp/a.php", 4);
  EXPECT_EQ(views.breakpoints.size(), 3u) << "case counts when toggling";
}

TEST_F(BreakpointMarkerTest, ToggleWithAnEngineAsksTheEngineAndItsListDecides) {
  FakeEngine& e = AtBreak();
  session.ToggleBreakpoint("/tmp/A.php", 6);
  // The set command is followed at once by a request for the list, since the master list is filled
  // only from that reply.
  EXPECT_EQ(e.Take(), (Cmds{"breakpoint_set -t line -f file:///tmp/A.php -n 6", "breakpoint_list"}));
  EXPECT_TRUE(views.breakpoints.empty()) << "the engine's reply fills the list";
  e.Send(ListXml({{"100", 6}}));
  ASSERT_EQ(views.breakpoints.size(), 1u);
  EXPECT_EQ(views.breakpoints[0].id, "100");
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{6}) << "one marker, taken over by the entry";
  // The entry must hold the handle of the marker that is really in the editor, because later steps
  // find or remove the marker through it.
  EXPECT_EQ(editor.MarkerLineFromHandle(views.breakpoints[0].sci_handler), 6);
  session.ToggleBreakpoint("/tmp/A.php", 6);
  // The removal uses the engine's id from the list, 100. The marker goes at once, without waiting
  // for the next list reply.
  EXPECT_EQ(e.Take(), (Cmds{"breakpoint_remove -d 100", "breakpoint_list"}));
  EXPECT_TRUE(editor.Lines("/tmp/A.php", kBreakpointMarker).empty());
}

TEST_F(BreakpointMarkerTest, EngineIdsReplacingLocalOnesKeepOneMarkerPerLine) {
  session.ToggleBreakpoint("/tmp/A.php", 3);
  session.ToggleBreakpoint("/tmp/A.php", 8);
  FakeEngine& e = AtBreak();
  e.Send(ListXml({{"200", 3}, {"201", 8}}));
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), (Lines{3, 8}));
  for (const TBreakpoint& bp : views.breakpoints) EXPECT_EQ(editor.MarkerLineFromHandle(bp.sci_handler), bp.lineno);
}

TEST_F(BreakpointMarkerTest, ListReplyMarksBreakpointsOfEveryOpenFileIgnoringCase) {
  editor.open = {"/tmp/A.php", "/tmp/B.php"};
  FakeEngine& e = AtBreak();
  // The reply arrives while B.php is in front, yet the marker belongs in A.php. Afterwards B.php
  // must be the current file again.
  editor.current = "/tmp/B.php";
  // "a.PHP" has to match the open "A.php", unlike in a toggle, where case counts. The second file
  // is not open and the third entry has no file at all.
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_list\" transaction_id=\"20\">"
         "<breakpoint type=\"line\" filename=\"file:///tmp/a.PHP\" lineno=\"2\" state=\"enabled\" id=\"1\"/>"
         "<breakpoint type=\"line\" filename=\"file:///tmp/closed.php\" lineno=\"5\" state=\"enabled\" id=\"2\"/>"
         "<breakpoint type=\"call\" function=\"f\" state=\"enabled\" id=\"3\"/></response>");
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{2});
  EXPECT_TRUE(editor.Lines("/tmp/closed.php", kBreakpointMarker).empty());
  EXPECT_EQ(editor.current, "/tmp/B.php");
  // Index 1 is the entry for closed.php; with no marker set its handle stays 0.
  EXPECT_EQ(views.breakpoints[1].sci_handler, 0);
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

TEST_F(BreakpointMarkerTest, RunToCursorSendsATemporaryBreakpointThenRun) {
  session.BitBtnRunToClick();  // no engine: nothing
  session.ToggleBreakpoint("/tmp/A.php", 7);
  FakeEngine& e = AtBreak();
  editor.caret = 7;
  session.BitBtnRunToClick();
  // "-r 1" makes the breakpoint temporary, so the engine drops it once hit. The command ends in a
  // space because the hit condition is empty. No list is requested, and "run" follows directly.
  EXPECT_EQ(e.Take(), (Cmds{"breakpoint_set -t line -f file:///tmp/A.php -n 7 -s enabled -r 1 -h 0 -o ", "run"}));
  EXPECT_EQ(views.breakpoints.size(), 1u) << "the temporary breakpoint is not in the master list";
  // The state changes as soon as "run" is sent; no reply has arrived yet.
  EXPECT_EQ(session.state(), TDbgpState::dsRunning);
}

TEST_F(BreakpointMarkerTest, WindowEventsGoToTheEngineUnlessStopped) {
  TBreakpoint bp;
  bp.id = "5";
  bp.filename = "/tmp/A.php";
  bp.lineno = 2;
  bp.state = true;
  bp.hit_condition = ">=";
  bp.sci_handler = editor.MarkerAdd(2, kBreakpointMarker);
  session.BreakpointAdd(bp);
  session.BreakpointDelete(bp);
  EXPECT_TRUE(editor.Lines("/tmp/A.php", kBreakpointMarker).empty()) << "the marker of the current file goes";
  FakeEngine& e = AtBreak();
  session.BreakpointAdd(bp);
  session.BreakpointEdit(bp);
  // The entry now names a file that is not current, while its handle still belongs to a marker in
  // A.php. Deleting by handle alone would take away the wrong marker.
  bp.filename = "/tmp/Other.php";
  bp.sci_handler = editor.MarkerAdd(2, kBreakpointMarker);
  session.BreakpointDelete(bp);
  // Each window event sends its own command and then asks for the list again, so three events give
  // six commands.
  EXPECT_EQ(e.Take(), (Cmds{"breakpoint_set -t line -f file:///tmp/A.php -n 2 -s enabled -h 0 -o >=", "breakpoint_list",
                            "breakpoint_update -d 5 -s enabled -n 2 -h 0 -o >=", "breakpoint_list",
                            "breakpoint_remove -d 5", "breakpoint_list"}));
  EXPECT_EQ(editor.Lines("/tmp/A.php", kBreakpointMarker), Lines{2}) << "another file's entry keeps this marker";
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
