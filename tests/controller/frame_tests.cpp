// The frame the local context shows: chosen in the stack window, named
// where the variables are, asked at its depth, and back to the top frame at
// the next stop; and the mark of a context older than the engine's last
// step.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "controller_fixture.h"
#include "controller/SessionTables.h"

namespace {

using Cmds = std::vector<std::string>;
using Texts = std::vector<std::string>;

// A script that exists, so that a stop moves the editor to it.
const std::filesystem::path kDir =
    std::filesystem::temp_directory_path() / ("vireo_frames_" + std::to_string(::getpid()));
const std::string kFile = (kDir / "hello.php").string();
const std::string kInner = "Frame 0: greet() at hello.php:7";
const std::string kCaller = "Frame 1: {main} at hello.php:15";

TEST(FrameLabel, NamesTheFrameItsFunctionAndWhereItStands) {
  const struct {
    TStackItem frame;
    const char* label;
  } cases[] = {
      {{0, "file", "/srv/app/hello.php", 7, "greet"}, "Frame 0: greet() at hello.php:7"},
      {{1, "file", "/srv/app/hello.php", 15, "{main}"}, "Frame 1: {main} at hello.php:15"},
      {{3, "file", "/srv/app/Cart.php", 40, "Cart->total"}, "Frame 3: Cart->total() at Cart.php:40"},
      {{2, "file", "/srv/app/Shop.php", 9, "Shop::run"}, "Frame 2: Shop::run() at Shop.php:9"},
      {{0, "file", "x.php", 1, ""}, "Frame 0:  at x.php:1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameLabel(c.frame), c.label);
}

class FrameTest : public ControllerTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(kDir);
    std::ofstream(kFile) << "<?php\n";
  }
  void TearDown() override { std::filesystem::remove_all(kDir); }
  // An engine stopped in greet(), called from line 15 of the script.
  FakeEngine& Stopped() {
    FakeEngine& e = Connect();
    e.Send(InitXml(kFile));
    Break(e);
    return e;
  }
  void Break(FakeEngine& e) {
    e.Send(StatusXml("run", LastId(e, "run") + LastId(e, "step_over"), "break"));
    AnswerStack(e, LastId(e, "stack_get"), 7);
  }
  // The answer to the stack request with that transaction id: greet() at
  // line, called from line 15.
  static void AnswerStack(FakeEngine& e, int id, int line) {
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
           std::to_string(id) + "\"><stack where=\"greet\" level=\"0\" type=\"file\" filename=\"file://" + kFile +
           "\" lineno=\"" + std::to_string(line) + "\"/><stack where=\"{main}\" level=\"1\" type=\"file\" filename=\"file://" +
           kFile + "\" lineno=\"15\"/></response>");
  }
  // The answer to the context request with that transaction id.
  static void Answer(FakeEngine& e, int id, int context, const std::string& name, const std::string& value) {
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"context_get\" context=\"" +
           std::to_string(context) + "\" transaction_id=\"" + std::to_string(id) + "\"><property name=\"" + name +
           "\" fullname=\"" + name + "\" type=\"string\"><![CDATA[" + value + "]]></property></response>");
  }
  // The transaction id of the last command sent, whether taken or not.
  static int LastSent(FakeEngine& e) { return e.sock->TransID - 1; }
  // The commands sent since the last call, each with its transaction id.
  static std::map<std::string, int> TakeIds(FakeEngine& e) {
    std::map<std::string, int> ids;
    const Cmds cmds = e.Take();
    for (size_t i = 0; i < cmds.size(); ++i) ids[cmds[i]] = LastSent(e) - static_cast<int>(cmds.size() - 1 - i);
    return ids;
  }
  // The answer to the last command sent, a request for the local context.
  static void AnswerLocal(FakeEngine& e, const std::string& name, const std::string& value) {
    Answer(e, LastSent(e), 0, name, value);
  }
  // A frame chosen by the user shows at its depth, named.
  void ExpectChoosingTheCaller(const std::function<void()>& choose, int caret);
  const TContextState& Local() { return views.context_states[0]; }
};

void FrameTest::ExpectChoosingTheCaller(const std::function<void()>& choose, int caret) {
  FakeEngine& e = Stopped();
  e.Take();
  AnswerLocal(e, "$name", "Bob");
  EXPECT_EQ(views.contexts[0], Texts{"$name=Bob"});
  EXPECT_EQ(Local(), (TContextState{kInner, false}));

  choose();
  const int asked = LastSent(e);
  EXPECT_EQ(e.Take(), Cmds{"context_get -c 0 -d 1"}) << "the global context stays as it is";
  EXPECT_EQ(editor.caret, caret);
  EXPECT_EQ(session.SelectedFrame(), 1);
  EXPECT_EQ(Local(), (TContextState{kInner, false})) << "named only with its variables";
  Answer(e, asked, 0, "$names", "Bob,Al");
  EXPECT_EQ(views.contexts[0], Texts{"$names=Bob,Al"});
  EXPECT_EQ(views.context_depths[0], 1) << "more of it is asked for at its depth";
  EXPECT_EQ(Local(), (TContextState{kCaller, false}));
  EXPECT_EQ(session.ContextState(0), Local());

  // A refresh of the local context asks in the frame it shows.
  session.ContextRefresh(0);
  EXPECT_EQ(e.Take(), Cmds{"context_get -c 0 -d 1"});
}

// A double-click on the frame's row also moves the editor to its line.
TEST_F(FrameTest, DoubleClickingAFrameShowsItsLocalsAtItsDepthAndNamesIt) {
  ExpectChoosingTheCaller([&] { session.StackSelect(kFile, 15, 1); }, 15);
}

TEST_F(FrameTest, GetContextOfAFrameShowsItsLocalsAtItsDepthAndNamesIt) {
  ExpectChoosingTheCaller([&] { session.StackGetContext(1); }, 7);
}

TEST_F(FrameTest, TheNextStopShowsFrameZeroAgain) {
  FakeEngine& e = Stopped();
  AnswerLocal(e, "$name", "Bob");
  session.StackSelect(kFile, 15, 1);
  AnswerLocal(e, "$names", "Bob,Al");
  ASSERT_EQ(Local().frame, kCaller);
  EXPECT_EQ(editor.caret, 15);
  session.DoResume(TRun::StepOver);
  EXPECT_EQ(session.SelectedFrame(), 0);
  e.Take();
  Break(e);
  const auto ids = TakeIds(e);
  EXPECT_EQ(ids.size(), 3u);
  ASSERT_EQ(ids.count("context_get -c 0"), 1u) << "no depth: the top frame";
  EXPECT_EQ(editor.caret, 7) << "the arrow is back on the top frame";
  Answer(e, ids.at("context_get -c 0"), 0, "$line", "Hello");
  EXPECT_EQ(views.contexts[0], Texts{"$line=Hello"});
  EXPECT_EQ(views.context_depths[0], -1);
  EXPECT_EQ(Local(), (TContextState{kInner, false}));
  session.ContextRefresh(0);
  EXPECT_EQ(e.Take(), Cmds{"context_get -c 0"});
}

// An answer for a frame the user no longer looks at, because the engine
// has stepped since or another frame was chosen after it, shows nothing.
TEST_F(FrameTest, AnAnswerForAFrameNoLongerChosenIsDropped) {
  FakeEngine& e = Stopped();
  AnswerLocal(e, "$name", "Bob");

  session.StackGetContext(1);
  const int caller = LastSent(e);
  session.DoResume(TRun::StepOver);
  e.Take();
  Break(e);
  const int top = TakeIds(e).at("context_get -c 0");
  Answer(e, caller, 0, "$names", "Bob,Al");
  EXPECT_EQ(views.contexts[0], Texts{"$name=Bob"});
  EXPECT_EQ(Local(), (TContextState{kInner, true}));
  Answer(e, top, 0, "$line", "Hello");
  EXPECT_EQ(views.contexts[0], Texts{"$line=Hello"});
  EXPECT_EQ(Local(), (TContextState{kInner, false}));

  session.StackGetContext(1);
  const int first = LastSent(e);
  session.StackGetContext(0);
  const int second = LastSent(e);
  Answer(e, first, 0, "$names", "Bob,Al");
  EXPECT_EQ(views.contexts[0], Texts{"$line=Hello"});
  Answer(e, second, 0, "$line", "Hi");
  EXPECT_EQ(views.contexts[0], Texts{"$line=Hi"});
  EXPECT_EQ(Local().frame, kInner);
}

class EarlierStopTest : public FrameTest, public ::testing::WithParamInterface<bool> {};

// An engine may answer out of order: the stack and the local context asked
// at the stop before a step show nothing at the next stop, whether they come
// before or after that stop's own answers.
TEST_P(EarlierStopTest, AnswersAskedBeforeAStepAreNotShownAtTheNextStop) {
  const bool earlier_first = GetParam();
  FakeEngine& e = Connect();
  e.Send(InitXml(kFile));
  e.Send(StatusXml("run", LastId(e, "run"), "break"));
  const auto earlier = TakeIds(e);
  session.DoResume(TRun::StepOver);
  const int step = LastSent(e);
  e.Take();
  e.Send(StatusXml("step_over", step, "break"));
  const auto later = TakeIds(e);
  ASSERT_EQ(later.count("context_get -c 0"), 1u);

  const auto answer_earlier = [&] {
    AnswerStack(e, earlier.at("stack_get"), 3);
    Answer(e, earlier.at("context_get -c 0"), 0, "$name", "Bob");
  };
  if (earlier_first) {
    answer_earlier();
    EXPECT_FALSE(views.stack_shown);
    EXPECT_EQ(views.contexts.count(0), 0u);
  }
  AnswerStack(e, later.at("stack_get"), 7);
  Answer(e, later.at("context_get -c 0"), 0, "$line", "Hello");
  if (!earlier_first) answer_earlier();

  EXPECT_EQ(views.contexts[0], Texts{"$line=Hello"});
  EXPECT_EQ(Local(), (TContextState{kInner, false}));
  ASSERT_FALSE(views.stack.empty());
  EXPECT_EQ(views.stack.front().lineno, 7);
  EXPECT_EQ(editor.caret, 7) << "the arrow stays where the engine stands now";
}

INSTANTIATE_TEST_SUITE_P(Orders, EarlierStopTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "EarlierFirst" : "LaterFirst"; });

TEST_F(FrameTest, AFrameIsNotAskedForWhileTheEngineRuns) {
  FakeEngine& e = Stopped();
  session.DoResume(TRun::Run);
  e.Take();
  session.StackSelect(kFile, 15, 1);
  session.StackGetContext(1);
  EXPECT_EQ(e.Take(), Cmds{});
  EXPECT_EQ(session.SelectedFrame(), 0);
}

struct RefreshSettings {
  bool local, global;
};
void PrintTo(const RefreshSettings& r, std::ostream* os) {
  *os << "local " << (r.local ? "on" : "off") << ", global " << (r.global ? "on" : "off");
}

class StaleMarkTest : public FrameTest, public ::testing::WithParamInterface<RefreshSettings> {
 protected:
  // The user refreshes both contexts; their answers leave neither marked.
  void RefreshBoth(FakeEngine& e, const std::string& name) {
    session.ContextRefresh(0);
    AnswerLocal(e, "$name", name);
    session.ContextRefresh(1);
    Answer(e, LastSent(e), 1, "$argc", "1");
    EXPECT_FALSE(views.context_states[0].stale);
    EXPECT_FALSE(views.context_states[1].stale);
  }
};

// A context shows whether the engine has moved on since its variables came:
// marked at the step, unmarked by the next answer for it, whether the
// settings refresh it at each break or the user does.
TEST_P(StaleMarkTest, AContextNotRefreshedSinceTheLastStepIsMarked) {
  plugin.config.refresh_local = GetParam().local;
  plugin.config.refresh_global = GetParam().global;
  FakeEngine& e = Stopped();
  EXPECT_EQ(views.context_states.count(1), 0u) << "no variables shown, nothing to mark";
  RefreshBoth(e, "Bob");

  session.DoResume(TRun::StepOver);
  EXPECT_TRUE(views.context_states[0].stale) << "marked as soon as the engine goes on";
  EXPECT_TRUE(views.context_states[1].stale);
  e.Take();
  Break(e);
  const auto ids = TakeIds(e);
  EXPECT_EQ(ids.count("context_get -c 0"), GetParam().local ? 1u : 0u);
  EXPECT_EQ(ids.count("context_get -c 1"), GetParam().global ? 1u : 0u);
  for (int context = 0; context < 2; ++context)
    if (auto id = ids.find("context_get -c " + std::to_string(context)); id != ids.end())
      Answer(e, id->second, context, "$v", "2");
  EXPECT_EQ(views.context_states[0].stale, !GetParam().local);
  EXPECT_EQ(views.context_states[1].stale, !GetParam().global);
  EXPECT_EQ(views.context_states[0].frame, kInner) << "stale or not, named after the frame its values are of";

  // The user's refresh takes the mark away.
  RefreshBoth(e, "Al");
}

INSTANTIATE_TEST_SUITE_P(Settings, StaleMarkTest,
                         ::testing::Values(RefreshSettings{true, false}, RefreshSettings{false, false},
                                           RefreshSettings{false, true}, RefreshSettings{true, true}));

TEST_F(FrameTest, AnEngineThatGoesTakesTheFrameAndTheMarksWithIt) {
  FakeEngine& e = Stopped();
  AnswerLocal(e, "$name", "Bob");
  session.StackGetContext(1);
  AnswerLocal(e, "$names", "Bob,Al");
  session.DoResume(TRun::Run);
  ASSERT_TRUE(Local().stale);
  session.EngineDisconnected(*e.sock);
  EXPECT_EQ(Local(), TContextState{});
  EXPECT_EQ(views.context_states[1], TContextState{});
  EXPECT_EQ(session.SelectedFrame(), 0);
}

}  // namespace

namespace {

// A stop whose top frame names a file the editor cannot show: the stack
// window says which and why, the arrow of the stop before goes, and the
// stack is asked for once. Then a frame the user chooses in such a file.
TEST_F(FrameTest, ATopFrameWhoseFileCannotBeShownIsSaidAndLeavesNoArrow) {
  const std::string fifo = (kDir / "fifo.php").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string unreadable = (kDir / "secret.php").string();
  std::ofstream(unreadable) << "<?php\n";
  std::filesystem::permissions(unreadable, std::filesystem::perms::none);
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {fifo, "FIFO"},
      {"/dev/null", "device"},
      {kDir.string(), "directory"},
      {(kDir / (std::string(300, 'a') + ".php")).string(), "longer than this system allows"},
      {(kDir / "gone.php").string(), "does not exist"},
      // Who may read everything reads it.
      {::geteuid() == 0 ? std::string() : unreadable, "may not read it"},
  };
  FakeEngine& e = Stopped();
  for (const auto& c : cases) {
    if (c.file.empty()) continue;
    SCOPED_TRACE(c.file);
    ASSERT_EQ(editor.Lines(kFile, kCurrentLineMarker), std::vector<int>{7});
    session.DoResume(TRun::Run);
    e.Take();
    e.Send(StatusXml("run", LastId(e, "run"), "break"));
    const int asked = LastId(e, "stack_get");
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
           std::to_string(asked) + "\"><stack where=\"f\" level=\"0\" type=\"file\" filename=\"file://" + c.file +
           "\" lineno=\"3\"/></response>");
    ASSERT_EQ(views.stack.size(), 1u);
    EXPECT_EQ(views.stack[0].filename, c.file);
    EXPECT_NE(views.stack_note.find(c.file), std::string::npos) << views.stack_note;
    EXPECT_NE(views.stack_note.find(c.reason), std::string::npos) << views.stack_note;
    EXPECT_TRUE(editor.Lines(kFile, kCurrentLineMarker).empty()) << "the arrow stays at the stop before";
    EXPECT_TRUE(editor.Lines(kFile, kCurrentLineBackgroundMarker).empty());
    const Cmds sent = e.Take();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "stack_get"), 1) << "the stack was asked for again";
    EXPECT_EQ(editor.current, kFile) << "the editor tried another document";

    // The user chooses the frame anyway, then one in the script.
    session.StackSelect(c.file, 3, 0);
    EXPECT_NE(views.stack_note.find(c.reason), std::string::npos) << views.stack_note;
    session.StackSelect(kFile, 7, 0);
    EXPECT_EQ(views.stack_note, "");
    AnswerLocal(e, "$x", "1");
  }
  std::filesystem::permissions(unreadable, std::filesystem::perms::owner_all);
}

}  // namespace
