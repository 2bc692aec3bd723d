// When an engine's run ends without a stop at any of the user's
// breakpoints, the user hears once why they could not stop it: a line the
// engine left unresolved in a file it ran, or files it never named because
// it runs its own copy that no mapping row reaches.
#include <algorithm>

#include "controller/controller_fixture.h"

namespace {

struct TPlace {
  std::string file;
  int line;
};

// What one engine does between its init and its end.
struct TRunScript {
  std::string script;                 // the engine's file (init)
  bool resolves = true;               // the engine has resolved_breakpoints
  std::vector<std::string> answered;  // the resolved attribute of each breakpoint_set answer
  // breakpoint_resolved notices: the breakpoint (by its place among the
  // user's) and the line the engine chose.
  std::vector<std::pair<size_t, int>> notices;
  std::vector<TPlace> stops;  // where it stops, each time sent on by the user
  bool user_stops = false;    // the user sends stop instead of letting it end
  bool disconnect_only = false;  // the connection ends without "stopping"
};

class UnhitBreakpointsTest : public ControllerTest {
 protected:
  static bool IsNotice(const std::string& m) {
    return m.rfind("None of your breakpoints", 0) == 0 || m.rfind("The engine ran the file", 0) == 0 ||
           m.rfind("No breakpoint stopped", 0) == 0;
  }
  std::vector<std::string> Notices() const {
    std::vector<std::string> out;
    std::copy_if(messages.shown.begin(), messages.shown.end(), std::back_inserter(out), IsNotice);
    return out;
  }
  static int IdOf(const std::string& line) { return std::stoi(line.substr(line.find(" -i ") + 4)); }
  static std::string Head(const std::string& command, int id) {
    return "<response xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" command=\"" +
           command + "\" transaction_id=\"" + std::to_string(id) + "\"";
  }

  // One engine through session s, from its connection to its end.
  void Run(TDebugSession& s, const TRunScript& run) {
    engines.push_back(std::make_unique<FakeEngine>(messages));
    FakeEngine& e = *engines.back();
    s.ConnectionMade(*e.sock);
    s.EngineAccepted(*e.sock);
    e.Send(InitXml(run.script));
    const std::vector<std::string> sent = e.transport->Lines();
    for (const std::string& line : sent) {
      if (line.rfind("feature_get ", 0) != 0 || line.find("resolved_breakpoints") == std::string::npos) continue;
      e.Send(run.resolves ? Head("feature_get", IdOf(line)) + " feature_name=\"resolved_breakpoints\" supported=\"1\">0</response>"
                          : Head("feature_get", IdOf(line)) +
                                "><error code=\"3\"><message>invalid or missing options</message></error></response>");
    }
    size_t set = 0;
    for (const std::string& line : sent) {
      if (line.rfind("breakpoint_set ", 0) != 0) continue;
      const std::string resolved = set < run.answered.size() ? run.answered[set] : "";
      ++set;
      e.Send(Head("breakpoint_set", IdOf(line)) + " id=\"" + std::to_string(set) + "\"" +
             (resolved.empty() ? "" : " resolved=\"" + resolved + "\"") + "/>");
    }
    for (const auto& [index, line] : run.notices) {
      const TBreakpoint& bp = s.Breakpoints().Entries().at(index).wanted;
      e.Send("<notify xmlns=\"urn:debugger_protocol_v1\" name=\"breakpoint_resolved\"><breakpoint type=\"line\" "
             "resolved=\"resolved\" filename=\"file://" + bp.filename + "\" lineno=\"" + std::to_string(line) +
             "\" state=\"enabled\" id=\"" + std::to_string(index + 1) + "\"/></notify>");
    }
    for (const TPlace& stop : run.stops) {
      e.Send(Head("run", LastId(e, "run")) + " status=\"break\" reason=\"ok\"><xdebug:message filename=\"file://" +
             stop.file + "\" lineno=\"" + std::to_string(stop.line) + "\"/></response>");
      s.DoResume(TRun::Run);
    }
    if (run.user_stops) {
      s.DoResume(TRun::Stop);
      e.Send(Head("stop", LastId(e, "stop")) + " status=\"stopped\" reason=\"ok\"/>");
    } else if (!run.disconnect_only) {
      e.Send(Head("run", LastId(e, "run")) + " status=\"stopping\" reason=\"ok\"/>");
    }
    s.EngineDisconnected(*e.sock);
  }
  static TBreakpoints Breakpoints(const std::vector<TPlace>& places) {
    TBreakpoints out;
    for (const TPlace& p : places) {
      TBreakpoint bp;
      bp.breakpointtype = TBreakpointType::btLine;
      bp.filename = p.file;
      bp.lineno = p.line;
      bp.enabled = true;
      bp.hit_condition = ">=";
      out.push_back(bp);
    }
    return out;
  }
};

TEST_F(UnhitBreakpointsTest, TheEndOfARunSaysWhyNoBreakpointCouldStopIt) {
  const std::string shop = "/home/me/shop/src/Cart.php";
  const struct {
    const char* name;
    std::vector<TPlace> breakpoints;
    TRunScript run;
    std::vector<std::string> said;  // in the one notice; none when empty
    std::vector<std::string> unsaid = {};
  } cases[] = {
      {"a hit breakpoint", {{"/srv/p/a.php", 3}}, {"/srv/p/a.php", true, {"resolved"}, {}, {{"/srv/p/a.php", 3}}}, {}},
      {"a hit at the line the engine moved it to, beside an unresolved one",
       {{"/srv/p/a.php", 2}, {"/srv/p/a.php", 40}},
       {"/srv/p/a.php", true, {"unresolved", "unresolved"}, {{0, 4}}, {{"/srv/p/a.php", 4}}},
       {}},
      {"a hit with an engine that does not resolve breakpoints",
       {{"/srv/p/a.php", 3}, {"/srv/p/a.php", 40}},
       {"/srv/p/a.php", false, {}, {}, {{"/srv/p/a.php", 3}}},
       {}},
      {"resolved but not hit: it was placed", {{"/srv/p/a.php", 3}}, {"/srv/p/a.php", true, {"resolved"}}, {}},
      {"unresolved in the script",
       {{"/srv/p/a.php", 40}},
       {"/srv/p/a.php", true, {"unresolved"}},
       {"The engine ran the file of the breakpoint /srv/p/a.php:40 but left it unresolved", "Move it to a line with code"}},
      {"unresolved in an included file, beside one the engine resolved there",
       {{"/srv/p/lib.php", 2}, {"/srv/p/lib.php", 90}},
       {"/srv/p/index.php", true, {"unresolved", "unresolved"}, {{0, 2}}},
       {"breakpoint /srv/p/lib.php:90 but left it unresolved"},
       {"lib.php:2"}},
      {"unresolved in a file the script never ran, in its tree", {{"/srv/p/src/Cart.php", 5}}, {"/srv/p/index.php", true, {"unresolved"}}, {}},
      {"breakpoints only in files never named: the mapping",
       {{shop, 5}, {"/home/me/shop/src/Order.php", 9}},
       {"/var/www/app/index.php", true, {"unresolved", "unresolved"}},
       {"None of your breakpoints was placed or hit: the engine ran file:///var/www/app/index.php",
        "(in /home/me/shop/src/)", "a mapping row in the Config dialog from the engine's folder file:///var/www/app/"}},
      {"the engine runs a copy of the breakpoint's file: the row is named",
       {{shop, 5}},
       {"/var/www/shop/src/Cart.php", true, {"unresolved"}},
       {"the mapping row remote file:///var/www/ local /home/me/ in the Config dialog"}},
      {"no breakpoints", {}, {"/var/www/app/index.php"}, {}},
      {"the user stopped the run", {{"/srv/p/a.php", 40}}, {"/srv/p/a.php", true, {"unresolved"}, {}, {}, true}, {}},
      {"an engine without resolved breakpoints, in a file it ran",
       {{"/srv/p/a.php", 40}},
       {"/srv/p/a.php", false, {}, {}, {}, false, true},
       {"No breakpoint stopped the engine, though it ran the file of the breakpoint /srv/p/a.php:40",
        "this engine does not tell which"},
       {"unresolved"}},
      {"an engine without resolved breakpoints, files never named",
       {{shop, 5}},
       {"/var/www/app/index.php", false},
       {"None of your breakpoints was hit: the engine ran file:///var/www/app/index.php"},
       {"placed", "unresolved"}},
      {"a stop in the breakpoints' tree: not the mapping",
       {{shop, 5}},
       {"/var/www/app/index.php", true, {"unresolved"}, {}, {{"/home/me/shop/index.php", 3}}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugin.told = {};
    messages.shown.clear();
    TDebugSession s(plugin, editor, views, listener, messages);
    s.RestoreBreakpoints(Breakpoints(c.breakpoints));
    Run(s, c.run);
    const std::vector<std::string> notices = Notices();
    if (c.said.empty()) {
      EXPECT_TRUE(notices.empty()) << notices.front();
      continue;
    }
    // Once, though the engine said "stopping" and then went.
    ASSERT_EQ(notices.size(), 1u);
    for (const std::string& part : c.said) EXPECT_NE(notices[0].find(part), std::string::npos) << notices[0];
    for (const std::string& part : c.unsaid) EXPECT_EQ(notices[0].find(part), std::string::npos) << notices[0];
  }
}

// A developer who runs the same script again and again hears of a cause
// once in the editor's session, also from a debugger window opened anew;
// another cause is told when it comes.
TEST_F(UnhitBreakpointsTest, ACauseIsToldOnceInTheEditorSession) {
  session.RestoreBreakpoints(Breakpoints({{"/home/me/shop/src/Cart.php", 5}}));
  const TRunScript elsewhere{"/var/www/app/index.php", true, {"unresolved"}};
  Run(session, elsewhere);
  ASSERT_EQ(Notices().size(), 1u);
  Run(session, elsewhere);
  EXPECT_EQ(Notices().size(), 1u);
  {
    TDebugSession reopened(plugin, editor, views, listener, messages);
    reopened.RestoreBreakpoints(Breakpoints({{"/home/me/shop/src/Cart.php", 5}}));
    Run(reopened, elsewhere);
  }
  EXPECT_EQ(Notices().size(), 1u);
  // The same breakpoints against the script whose file holds one: a line
  // without code is another cause.
  Run(session, {"/home/me/shop/src/Cart.php", true, {"unresolved"}});
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_NE(Notices()[1].find("/home/me/shop/src/Cart.php:5 but left it unresolved"), std::string::npos) << Notices()[1];
  Run(session, {"/home/me/shop/src/Cart.php", true, {"unresolved"}});
  EXPECT_EQ(Notices().size(), 2u);
}

}  // namespace
