// Many engines at once: which one the windows show, what the list tells of
// each, the engines the settings let go or leave alone, and engines that
// end in any order.
#include "controller_fixture.h"
#include "controller/EngineTurns.h"
#include "controller/SessionTables.h"

namespace {

using Cmds = std::vector<std::string>;
using Texts = std::vector<std::string>;

TEST(EngineTurns, GlobStarTakesAnyRunAndQuestionMarkOneCharacter) {
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*/favicon.ico", "/favicon.ico", true},
      {"*/favicon.ico", "/img/favicon.ico", true},
      {"*/favicon.ico", "/favicon.ico.php", false},
      {"*/vendor/*", "/srv/app/vendor/autoload.php", true},
      {"*/vendor/*", "/srv/app/vendors/a.php", false},
      {"*.css", "/a/b.css", true},
      {"/api/?/x", "/api/7/x", true},
      {"/api/?/x", "/api/77/x", false},
      {"*a*b*c", "xxaxxbxxbxxc", true},
      {"*a*b*c", "xxaxxbxxbxx", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"index.php", "/srv/index.php", false},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

TEST(EngineTurns, SkipPathsMatchTheFirstFileOrTheRequestsPath) {
  const std::vector<std::string> patterns{"*/favicon.ico", "*/vendor/*", "/assets/*"};
  const struct {
    const char* file;
    const char* uri;
    bool skipped;
  } cases[] = {
      {"/srv/app/router.php", "/favicon.ico", true},
      {"/srv/app/router.php", "/favicon.ico?v=3", true},
      {"/srv/app/vendor/bin/tool.php", "", true},
      {"/srv/app/router.php", "/assets/site.js", true},
      {"/srv/app/router.php", "/visit?next=/vendor/x", false},
      {"/srv/app/router.php", "/visit", false},
      {"/srv/app/router.php", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EngineSkipped(patterns, c.file, c.uri), c.skipped) << c.file << " " << c.uri;
  EXPECT_FALSE(EngineSkipped({""}, "/srv/a.php", "/")) << "an empty pattern matches nothing";
}

TEST(EngineTurns, ItemTellsRequestsApartByProcessRequestAndWhatItDoes) {
  TInit init;
  init.filename = "/srv/app/router.php";
  init.server = "127.0.0.1";
  init.idekey = "ann";
  init.appid = "4242";
  const struct {
    TEngineRequest request;
    TEngineActivity activity;
    const char* text;
  } cases[] = {
      {{"GET", "/visit?x=1"}, {TDbgpState::dsRunning}, "/srv/app/router.php (127.0.0.1 ann) pid 4242 GET /visit?x=1: running"},
      {{}, {TDbgpState::dsBreak, true}, "/srv/app/router.php (127.0.0.1 ann) pid 4242: waiting at its first line"},
      {{"POST", "/signup"}, {TDbgpState::dsBreak, false, "file:///srv/app/my%20lib.php", 12},
       "/srv/app/router.php (127.0.0.1 ann) pid 4242 POST /signup: stopped at my lib.php:12"},
      {{}, {TDbgpState::dsBreak}, "/srv/app/router.php (127.0.0.1 ann) pid 4242: stopped"},
      {{}, {TDbgpState::dsStopping}, "/srv/app/router.php (127.0.0.1 ann) pid 4242: ending"},
      {{}, {TDbgpState::dsStarting}, "/srv/app/router.php (127.0.0.1 ann) pid 4242: waiting at its first line"},
  };
  for (const auto& c : cases) EXPECT_EQ(EngineItemText(init, c.request, EngineActivityText(c.activity)), c.text);
}

TEST(EngineTurns, ANewEngineTakesTheWindowFromNoneOrFromOneThatRunsOrEnds) {
  RecordedMessages messages;
  TDbgpConnection shown(std::make_unique<FakeTransport>(), messages);
  EXPECT_TRUE(NewEngineTakesTheWindow(nullptr, TRun::Run));
  const struct {
    TDbgpState state;
    TRun last_sent;
    bool takes;
  } cases[] = {
      {TDbgpState::dsBreak, TRun::Run, false},
      {TDbgpState::dsStarting, TRun::Run, false},
      {TDbgpState::dsRunning, TRun::StepOver, false},
      {TDbgpState::dsRunning, TRun::StepInto, false},
      {TDbgpState::dsRunning, TRun::StepOut, false},
      {TDbgpState::dsRunning, TRun::Run, true},
      {TDbgpState::dsRunning, TRun::Stop, true},
      {TDbgpState::dsStopping, TRun::StepOver, true},
      {TDbgpState::dsStopped, TRun::Run, true},
  };
  for (const auto& c : cases) {
    shown.state = c.state;
    EXPECT_EQ(NewEngineTakesTheWindow(&shown, c.last_sent), c.takes)
        << DbgpStateName(c.state) << " after " << static_cast<int>(c.last_sent);
  }
}

class TurnsTest : public ControllerTest {
 protected:
  // An engine that has sent its init, serving the request (method, uri)
  // or, without one, a script of a command line.
  FakeEngine& Started(const std::string& file, const std::string& method = {}, const std::string& uri = {}) {
    FakeEngine& e = Connect();
    e.method = method;
    e.uri = uri;
    e.Send(InitXml(file));
    return e;
  }
  // The engine answers its last run or step: stopped at file:line, as
  // Xdebug says it.
  static void StopAt(FakeEngine& e, const std::string& file, int line) {
    const int id = std::max({LastId(e, "run"), LastId(e, "step_into"), LastId(e, "step_over")});
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" "
           "command=\"run\" transaction_id=\"" + std::to_string(id) + "\" status=\"break\" reason=\"ok\">"
           "<xdebug:message filename=\"file://" + file + "\" lineno=\"" + std::to_string(line) +
           "\"></xdebug:message></response>");
  }
  // The commands that ask a stopped engine where it stands and what it holds.
  static bool AsksAStoppedEngine(const std::string& cmd) {
    for (const char* c : {"stack_get", "context_get", "property_get", "breakpoint_list", "eval"})
      if (cmd.rfind(c, 0) == 0) return true;
    return false;
  }
  std::string Item(int i) const { return views.items.at(static_cast<size_t>(i)); }
};

TEST_F(TurnsTest, ANewEngineIsShownOnlyWhileTheShownOneIsNotStoppedNorStepped) {
  enum class Shown { None, Running, Stepping, Stopped, Ending };
  const struct {
    const char* name;
    Shown shown;
    bool takes;
  } cases[] = {
      {"no engine", Shown::None, true},
      {"running", Shown::Running, true},
      {"on its way through a step", Shown::Stepping, false},
      {"stopped", Shown::Stopped, false},
      {"ending", Shown::Ending, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (!engines.empty()) {
      session.EngineDisconnected(*engines.back()->sock);
      engines.pop_back();
    }
    FakeEngine* first = nullptr;
    if (c.shown != Shown::None) first = &Started("/srv/first.php");
    if (c.shown == Shown::Stepping || c.shown == Shown::Stopped) StopAt(*first, "/srv/first.php", 3);
    if (c.shown == Shown::Stepping) session.DoResume(TRun::StepOver);
    if (c.shown == Shown::Ending) first->Send(StatusXml("run", LastId(*first, "run"), "stopping"));
    if (first) first->Take();
    FakeEngine& next = Started("/srv/next.php", "GET", "/next");
    EXPECT_EQ(session.sock() == next.sock.get(), c.takes);
    EXPECT_EQ(views.selected == static_cast<int>(views.items.size()) - 1, c.takes);
    if (first) EXPECT_EQ(first->Take(), Cmds{}) << "the first is asked nothing";
    // Either way the newcomer is debugged: its breakpoints and its run.
    const Cmds sent = next.Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "run");
  }
}

TEST_F(TurnsTest, AWaitingEngineStopsUnseenAndIsAskedWhenTheUserChoosesIt) {
  FakeEngine& a = Started("/srv/app/router.php", "GET", "/first");
  StopAt(a, "/srv/app/router.php", 5);
  ASSERT_EQ(session.sock(), a.sock.get());
  a.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
         std::to_string(LastId(a, "stack_get")) +
         "\"><stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"file:///srv/app/router.php\" "
         "lineno=\"5\"/></response>");
  ASSERT_EQ(views.stack.size(), 1u);
  a.Take();
  const int attention = views.attention;

  FakeEngine& b = Started("/srv/app/router.php", "POST", "/signup");
  EXPECT_EQ(session.sock(), a.sock.get()) << "the stopped engine keeps the windows";
  EXPECT_EQ(views.selected, 1);
  EXPECT_EQ(views.attention, attention) << "nothing pulls the user away";
  EXPECT_EQ(Item(2), "/srv/app/router.php (127.0.0.1 KEY) pid 1 POST /signup: running");
  b.Take();
  StopAt(b, "/srv/app/lib.php", 9);
  EXPECT_EQ(Item(1), "/srv/app/router.php (127.0.0.1 KEY) pid 1 GET /first: stopped at router.php:5");
  EXPECT_EQ(Item(2), "/srv/app/router.php (127.0.0.1 KEY) pid 1 POST /signup: stopped at lib.php:9");
  const Cmds waiting = b.Take();
  EXPECT_TRUE(std::none_of(waiting.begin(), waiting.end(), AsksAStoppedEngine)) << "it waits, unasked";
  EXPECT_EQ(a.Take(), Cmds{});
  EXPECT_EQ(views.stack.size(), 1u);
  EXPECT_EQ(session.state(), TDbgpState::dsBreak);

  session.SelectConnection(2);
  EXPECT_EQ(session.sock(), b.sock.get());
  EXPECT_EQ(b.Take(), (Cmds{"stack_get", "breakpoint_list", "context_get -c 0"}));
  session.DoResume(TRun::Run);
  EXPECT_EQ(Item(2), "/srv/app/router.php (127.0.0.1 KEY) pid 1 POST /signup: running");
  b.Take();
  // Back to the first, which still stands where it stopped.
  session.SelectConnection(1);
  EXPECT_EQ(a.Take(), (Cmds{"stack_get", "breakpoint_list", "context_get -c 0"}));
  EXPECT_EQ(b.Take(), Cmds{});
}

TEST_F(TurnsTest, WhenTheShownEngineEndsTheFirstWaitingOneIsShownAndRunningOnesAreAskedNothing) {
  FakeEngine& a = Started("/srv/a.php");
  StopAt(a, "/srv/a.php", 2);
  FakeEngine& b = Started("/srv/b.php");
  FakeEngine& c = Started("/srv/c.php");
  FakeEngine& d = Started("/srv/d.php");
  StopAt(d, "/srv/d.php", 4);
  StopAt(c, "/srv/c.php", 3);
  for (FakeEngine* e : {&a, &b, &c, &d}) e->Take();
  a.transport->connected = false;
  session.EngineDisconnected(*a.sock);
  EXPECT_EQ(session.sock(), c.sock.get()) << "the earlier request of those that wait";
  EXPECT_EQ(views.selected, 2);
  EXPECT_EQ(c.Take(), (Cmds{"stack_get", "breakpoint_list", "context_get -c 0"}));
  EXPECT_EQ(b.Take(), Cmds{});
  EXPECT_EQ(d.Take(), Cmds{});
  session.EngineDisconnected(*c.sock);
  EXPECT_EQ(session.sock(), d.sock.get());
  session.EngineDisconnected(*d.sock);
  EXPECT_EQ(session.sock(), b.sock.get()) << "none waits: the newest, which runs";
  EXPECT_EQ(b.Take(), Cmds{}) << "a running engine reads nothing until it stops";
  EXPECT_EQ(session.state(), TDbgpState::dsRunning);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TurnsTest, WithBreakFirstLineAWaitingEngineWaitsAtItsFirstLine) {
  plugin.config.break_first_line = true;
  FakeEngine& a = Started("/srv/a.php");
  StopAt(a, "/srv/a.php", 2);
  FakeEngine& b = Started("/srv/b.php", "GET", "/b");
  EXPECT_EQ(b.Take().back(), "step_into");
  StopAt(b, "/srv/b.php", 2);
  EXPECT_EQ(Item(2), "/srv/b.php (127.0.0.1 KEY) pid 1 GET /b: waiting at its first line");
  session.SelectConnection(2);
  session.DoResume(TRun::StepOver);
  StopAt(b, "/srv/b.php", 3);
  EXPECT_EQ(Item(2), "/srv/b.php (127.0.0.1 KEY) pid 1 GET /b: stopped at b.php:3");
}

// The request is asked for with reply handlers: a script of a command line,
// which has none, is listed without one and no message comes.
TEST_F(TurnsTest, ARequestIsAskedOnceAtInitAndItsAbsenceIsNoError) {
  FakeEngine& e = Connect();
  e.answers_request = false;
  e.Send(InitXml("/srv/cli.php"));
  EXPECT_EQ(e.Take(), (Cmds{"property_get -n $_SERVER['REQUEST_METHOD'] -c 1",
                            "property_get -n $_SERVER['REQUEST_URI'] -c 1"}))
      << "nothing else before the answer";
  EXPECT_EQ(views.items.size(), 1u);
  e.answers_request = true;
  e.Send(R"(<response xmlns="urn:debugger_protocol_v1" command="property_get" transaction_id="1"><error code="300"><message><![CDATA[can not get property]]></message></error></response>)");
  e.Send(R"(<response xmlns="urn:debugger_protocol_v1" command="property_get" transaction_id="2"><error code="300"><message><![CDATA[can not get property]]></message></error></response>)");
  EXPECT_EQ(views.items, (Texts{"Disconnected...", "/srv/cli.php (127.0.0.1 KEY) pid 1: running"}));
  EXPECT_TRUE(messages.shown.empty());
  const Cmds sent = e.Take();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& c) { return c.rfind("property_get", 0) == 0; }), 0);
  EXPECT_EQ(sent.back(), "run");
}

TEST_F(TurnsTest, EnginesBeyondMaxConnectionsAreLetGoWithALineInTheOutput) {
  const struct {
    int max;
    size_t listed;  // of four engines
  } cases[] = {{0, 4}, {1, 1}, {3, 3}, {-1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    while (!engines.empty()) {
      session.EngineDisconnected(*engines.back()->sock);
      engines.pop_back();
    }
    plugin.config.max_connections = c.max;
    views.output.clear();
    for (int i = 0; i < 4; ++i) {
      FakeEngine& e = Started("/srv/e" + std::to_string(i) + ".php");
      const bool let_go = static_cast<size_t>(i) >= c.listed;
      const Cmds sent = e.Take();
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.back(), let_go ? "detach" : "run") << i;
      if (!let_go) continue;
      EXPECT_EQ(sent.size(), 3u) << "nothing but the questions of its request goes to it";
      EXPECT_NE(views.output.find("/srv/e" + std::to_string(i) + ".php"), std::string::npos) << views.output;
      EXPECT_NE(views.output.find("max_connections " + std::to_string(c.max)), std::string::npos) << views.output;
      // Its answer to detach is not taken for an end to let go with run.
      e.Send(StatusXml("detach", LastId(e, "detach"), "stopping"));
      EXPECT_EQ(e.Take(), Cmds{});
    }
    EXPECT_EQ(views.items.size(), c.listed + 1);
    if (c.listed == 4) EXPECT_EQ(views.output, "");
  }
  // One that ends makes room for the next.
  plugin.config.max_connections = 1;
  while (engines.size() > 1) {
    session.EngineDisconnected(*engines.back()->sock);
    engines.pop_back();
  }
  session.EngineDisconnected(*engines.back()->sock);
  engines.clear();
  FakeEngine& again = Started("/srv/again.php");
  EXPECT_EQ(again.Take().back(), "run");
}

TEST_F(TurnsTest, SkippedEnginesRunOnAtOnceAndAreNeverShown) {
  plugin.config.skip_paths = {"*/favicon.ico", "*/vendor/*"};
  plugin.config.max_connections = 2;
  FakeEngine& shown = Started("/srv/app/router.php", "GET", "/visit");
  StopAt(shown, "/srv/app/router.php", 4);
  shown.Take();
  const Texts items = views.items;
  const struct {
    const char* name;
    const char* file;
    const char* uri;
    Cmds sent;
  } cases[] = {
      {"by its first file, before anything is asked", "/srv/app/vendor/bin/tool.php", "", {"run"}},
      {"by its request", "/srv/app/router.php", "/favicon.ico",
       {"property_get -n $_SERVER['REQUEST_METHOD'] -c 1", "property_get -n $_SERVER['REQUEST_URI'] -c 1", "run"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine& e = Started(c.file, "GET", c.uri);
    EXPECT_EQ(e.Take(), c.sent) << "no settings, no breakpoints, no copy of its output";
    EXPECT_EQ(views.items, items);
    // It stops only where the script itself says so, and at its end.
    e.Send(StatusXml("run", LastId(e, "run"), "break"));
    EXPECT_EQ(e.Take(), Cmds{"run"});
    e.Send(StatusXml("run", LastId(e, "run"), "stopping"));
    EXPECT_EQ(e.Take(), Cmds{"run"});
    session.EngineDisconnected(*e.sock);
    EXPECT_EQ(views.items, items);
    EXPECT_EQ(session.sock(), shown.sock.get());
    EXPECT_EQ(shown.Take(), Cmds{});
  }
  // Skipped engines do not count against max_connections while they run,
  // nor do those whose request is not known yet.
  FakeEngine& pending = Connect();
  pending.answers_request = false;
  pending.Send(InitXml("/srv/app/router.php"));
  Started("/srv/app/vendor/x.php");
  FakeEngine& second = Started("/srv/app/router.php", "GET", "/second");
  EXPECT_EQ(second.Take().back(), "run");
  EXPECT_EQ(views.items.size(), 3u);
  EXPECT_EQ(views.output, "");
  pending.answers_request = true;
  pending.AnswerRequestQuestions();
  EXPECT_EQ(pending.Take().back(), "detach") << "the third, known last, is beyond the limit";
  EXPECT_EQ(views.items.size(), 3u);
}

// With many engines at once, each one that ends used to make the session
// ask the last remaining one for its whole break refresh, whatever it was
// doing; an engine that runs (or ends) refuses that, and every refusal was
// a message box.
TEST_F(TurnsTest, FiftyEnginesEndingInAnyOrderAskOnlyStoppedEnginesAndShowNoMessage) {
  constexpr int kEngines = 50;
  for (int i = 0; i < kEngines; ++i) Started("/srv/r" + std::to_string(i) + ".php", "GET", "/r" + std::to_string(i));
  StopAt(*engines[0], "/srv/r0.php", 1);
  // Some stop where they wait; some are on their way to their end.
  for (int i = 7; i < kEngines; i += 7) StopAt(*engines[static_cast<size_t>(i)], "/srv/r.php", i);
  for (int i = 5; i < kEngines; i += 10)
    engines[static_cast<size_t>(i)]->Send(StatusXml("run", LastId(*engines[static_cast<size_t>(i)], "run"), "stopping"));
  for (auto& e : engines) e->Take();
  // They end from the middle out, the shown one among them.
  std::vector<size_t> order;
  for (size_t k = 0; k < kEngines; ++k) order.push_back(k % 2 ? kEngines / 2 + k / 2 : kEngines / 2 - 1 - k / 2);
  size_t left = kEngines;
  for (size_t k : order) {
    FakeEngine& gone = *engines[k];
    gone.transport->connected = false;
    session.EngineDisconnected(*gone.sock);
    --left;
    ASSERT_EQ(views.items.size(), left + 1);
    for (auto& e : engines) {
      if (!e->transport->connected) continue;
      const Cmds sent = e->Take();
      if (e->sock->state != TDbgpState::dsBreak)
        for (const std::string& cmd : sent) EXPECT_FALSE(AsksAStoppedEngine(cmd)) << cmd << " to a running engine";
    }
    if (session.sock()) {
      const bool any_stopped = std::any_of(engines.begin(), engines.end(), [](const auto& e) {
        return e->transport->connected && e->sock->state == TDbgpState::dsBreak;
      });
      EXPECT_EQ(session.sock()->state == TDbgpState::dsBreak, any_stopped) << "a stopped engine is shown first";
    }
  }
  EXPECT_EQ(messages.shown, Texts{});
  EXPECT_EQ(session.sock(), nullptr);
  EXPECT_EQ(views.items, Texts{"Disconnected..."});
}

}  // namespace
