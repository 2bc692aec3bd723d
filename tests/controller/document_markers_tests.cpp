// Breakpoints that no engine has listed (restored from the last session or
// set before an engine came) get their markers when their document is shown,
// one per breakpoint however often it is shown, and a toggle on the line
// where the marker is takes the breakpoint away.
#include "controller_fixture.h"
#include "controller/SessionTables.h"

namespace {

using Lines = std::vector<int>;

const std::string kA = "/tmp/A.php";
const std::string kB = "/tmp/B.php";

class DocumentMarkersTest : public ControllerTest {
 protected:
  void SetUp() override {
    editor.open = {kA, kB};
    editor.current = kA;
    editor.on_shown = [this] { session.DocumentShown(); };
    session.RestoreBreakpoints(Restored());
  }
  // As restored from the last session: no markers yet.
  static TBreakpoints Restored() {
    TBreakpoints list;
    for (const auto& [file, line] : std::vector<std::pair<std::string, int>>{{kA, 3}, {kA, 5}, {kB, 2}})
      list.push_back(LineBreakpoint(file, line));
    TBreakpoint call;
    call.breakpointtype = TBreakpointType::btCall;
    call.filename = kA;
    call.lineno = 8;
    list.push_back(call);
    return list;
  }
  static TBreakpoint LineBreakpoint(const std::string& file, int line) {
    TBreakpoint bp;
    bp.breakpointtype = TBreakpointType::btLine;
    bp.filename = file;
    bp.lineno = line;
    bp.enabled = true;
    return bp;
  }
  Lines Markers(const std::string& file) { return editor.Lines(file, kBreakpointMarker); }
  size_t LineEntries(const std::string& file, int line) const {
    return static_cast<size_t>(std::count_if(views.breakpoints.begin(), views.breakpoints.end(), [&](const TBreakpoint& bp) {
      return bp.breakpointtype == TBreakpointType::btLine && bp.filename == file && bp.lineno == line;
    }));
  }
};

// Whatever order the documents are shown in, each line breakpoint has one
// marker, on its line, and only line breakpoints have one.
TEST_F(DocumentMarkersTest, EachShowingGivesTheMissingMarkersOnly) {
  const std::vector<std::vector<std::string>> orders = {{kA}, {kA, kB}, {kB, kA, kB}, {kA, kB, kA, kB, kA}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::PrintToString(order));
    editor.markers.clear();
    TDebugSession fresh(plugin, editor, views, listener, messages);
    fresh.RestoreBreakpoints(Restored());
    editor.on_shown = [&] { fresh.DocumentShown(); };
    editor.current = order.front();
    fresh.DocumentShown();
    for (size_t i = 1; i < order.size(); ++i) editor.DoOpen(order[i]);
    EXPECT_EQ(Markers(kA), (Lines{3, 5}));
    EXPECT_EQ(Markers(kB), std::find(order.begin(), order.end(), kB) != order.end() ? Lines{2} : Lines{});
    for (const TBreakpoint& bp : views.breakpoints) {
      if (bp.breakpointtype != TBreakpointType::btLine) {
        EXPECT_EQ(bp.marker, 0);
      }
    }
    editor.on_shown = nullptr;
  }
}

// Markers left in a document by an earlier debugger window name no
// breakpoint of this one; the first showing makes them anew.
TEST_F(DocumentMarkersTest, FirstShowingReplacesMarkersOfAnEarlierWindow) {
  editor.markers[kA] = {{900, kBreakpointMarker, 3}, {901, kBreakpointMarker, 9}, {902, kCurrentLineMarker, 4}};
  session.DocumentShown();
  EXPECT_EQ(Markers(kA), (Lines{3, 5}));
  EXPECT_EQ(editor.Lines(kA, kCurrentLineMarker), Lines{4});
}

// A document closed and opened again has lost its markers; showing it
// gives them back, also where old handles name the new markers.
TEST_F(DocumentMarkersTest, ADocumentOpenedAgainGetsItsMarkersBack) {
  session.DocumentShown();
  editor.DoOpen(kB);
  editor.DoOpen(kA);
  editor.markers.erase(kA);
  editor.next_handle = 1;
  editor.DoOpen(kB);
  editor.DoOpen(kA);
  EXPECT_EQ(Markers(kA), (Lines{3, 5}));
}

// Toggling the line of a restored breakpoint takes it away; toggling where
// its marker went after lines were typed above it does too.
TEST_F(DocumentMarkersTest, ToggleOnTheMarkersLineTakesTheBreakpointAway) {
  editor.on_shown = nullptr;
  struct TCase {
    const char* what;
    int inserted;  // lines typed above line 1
    int toggled;
  };
  for (const TCase& c : {TCase{"as restored", 0, 3}, TCase{"after typing", 2, 5}}) {
    SCOPED_TRACE(c.what);
    editor.markers.clear();
    TDebugSession fresh(plugin, editor, views, listener, messages);
    fresh.RestoreBreakpoints({LineBreakpoint(kA, 3), LineBreakpoint(kA, 5), LineBreakpoint(kB, 2)});
    fresh.DocumentShown();
    for (int i = 0; i < c.inserted; ++i) editor.InsertLineAbove(kA, 1);
    fresh.ToggleBreakpoint(kA, c.toggled);
    EXPECT_EQ(views.breakpoints.size(), 2u);
    EXPECT_EQ(LineEntries(kA, 3), 0u) << "the breakpoint of line 3 is gone";
    EXPECT_EQ(Markers(kA), Lines{5 + c.inserted});
    // Again on the same line: a new breakpoint with one marker.
    fresh.ToggleBreakpoint(kA, c.toggled);
    EXPECT_EQ(views.breakpoints.size(), 3u);
    EXPECT_EQ(views.breakpoints.back().lineno, c.toggled);
    EXPECT_EQ(Markers(kA), (Lines{c.toggled, 5 + c.inserted}));
  }
}

// The engine's list adds nothing: a breakpoint it lists that no entry asked
// for gets neither an entry nor a marker, and a stop in another document
// leaves one marker per breakpoint.
TEST_F(DocumentMarkersTest, ListRepliesAndStopsInOtherDocumentsAddNoSecondMarker) {
  session.DocumentShown();
  FakeEngine& e = Connect();
  e.Send(InitXml(kA));
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  e.Take();
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_list\" transaction_id=\"20\">"
         "<breakpoint type=\"line\" filename=\"file:///tmp/A.php\" lineno=\"3\" state=\"enabled\" id=\"1\"/>"
         "<breakpoint type=\"line\" filename=\"file:///tmp/B.php\" lineno=\"2\" state=\"enabled\" id=\"2\"/>"
         "<breakpoint type=\"line\" filename=\"file:///tmp/B.php\" lineno=\"7\" state=\"enabled\" id=\"3\"/>"
         "</response>");
  EXPECT_EQ(editor.current, kA);
  EXPECT_EQ(views.breakpoints.size(), 4u);
  session.GotoLine(kB, 7);
  EXPECT_EQ(Markers(kB), (Lines{2}));
  EXPECT_EQ(editor.Lines(kB, kCurrentLineMarker), (Lines{7}));
  session.GotoLine(kA, 4);
  EXPECT_EQ(Markers(kA), (Lines{3, 5}));
  EXPECT_EQ(Markers(kB), (Lines{2}));
}

}  // namespace
