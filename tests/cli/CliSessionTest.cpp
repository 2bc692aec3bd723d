// vireo-dbgp's session against a fake engine on 127.0.0.1: what reaches the
// engine for each input line and what is printed for each event.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>

#include "cli/CliSession.h"
#include "config/VireoConfig.h"
#include "protocol/Base64.h"
#include "cli_fixture.h"
#include "support/FakeTransport.h"

namespace {

// Keeps the event loop turning until pred holds; false if it never does.
bool Until(const std::function<bool()>& pred) {
  // Ten seconds is the limit for one wait. The condition is tested before the clock, so one that
  // already holds returns true without running an event.
  QDeadlineTimer deadline(10000);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    // Session and fake engine live in this one thread, so neither can read or write while a test
    // merely loops; the events have to be run here. The 20 ms bound one pass, after which the
    // condition and the deadline are looked at again.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// An engine: a client socket that records each NUL-terminated command and
// may answer it.
class FakeEngine {
 public:
  // Connecting is only begun here; it completes while the event loop turns, which is what
  // Connected() waits for. The slot below holds this object's address, so an engine must stay
  // where it was made; CliSessionTest::Engine hands it out in a unique_ptr for that reason.
  explicit FakeEngine(quint16 port) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
      received += socket.readAll().toStdString();
      size_t nul;
      // TCP keeps no message borders: one read may bring half a command or several. consumed marks
      // where the next command begins, and a tail without its NUL stays in received until a later
      // read completes it.
      while ((nul = received.find('\0', consumed)) != std::string::npos) {
        std::string command = received.substr(consumed, nul - consumed);
        consumed = nul + 1;
        // Asked for the web request it serves, it answers as Xdebug does
        // for a script of a command line (it has none); the tests count
        // the commands after these.
        if (command.rfind("property_get ", 0) == 0 && command.find("$_SERVER['REQUEST_") != std::string::npos) {
          // The id is the word after "-i ": for "property_get -i 1 -n ..." it starts three
          // characters on and ends at the next blank, giving "1". The answer must carry it so that
          // the session can match it to its request.
          const size_t id = command.find("-i ") + 3;
          SendXml("<response command=\"property_get\" transaction_id=\"" +
                  command.substr(id, command.find(' ', id) - id) +
                  "\"><error code=\"300\"><message><![CDATA[can not get property]]></message></error></response>");
          // Skips both the record and the answer callback, so tests never see these two requests
          // in commands, though they use up transaction ids 1 and 2.
          continue;
        }
        // Recorded before the callback runs, so a callback that lets a test go on finds its
        // command already counted.
        commands.push_back(command);
        if (answer) answer(command);
      }
    });
  }
  // connectToHost returns before the connection stands, so tests wait here before they send the
  // init packet.
  bool Connected() {
    return Until([this] { return socket.state() == QAbstractSocket::ConnectedState; });
  }
  // Wraps the body as a full packet with the helpers Xml and Packet. The flush hands the bytes to
  // the system right away instead of at the next turn of the event loop.
  void SendXml(const std::string& body) {
    socket.write(QByteArray::fromStdString(Packet(Xml(body))));
    socket.flush();
  }
  void SendInit(const std::string& file) {
    SendXml("<init xmlns=\"urn:debugger_protocol_v1\" fileuri=\"file://" + file +
            "\" language=\"PHP\" protocol_version=\"1.0\" appid=\"4242\" idekey=\"KEY\"/>");
  }

  QTcpSocket socket;
  // Every byte ever received, NULs included. It is not trimmed as commands are taken out, so a
  // test can check the exact bytes at its end.
  std::string received;
  size_t consumed = 0;
  // Commands without their NUL, in order of arrival. Tests may clear or shorten the list; the
  // transaction ids go on counting regardless.
  std::vector<std::string> commands;
  // Called with each recorded command when set; left empty, the engine stays silent and the test
  // sends its answers itself.
  std::function<void(const std::string&)> answer;
};

class CliSessionTest : public CliSessionFixture {
 protected:
  // Connects an engine, sends its init and waits until the session has sent its ten set-up
  // commands. These have ids 3 to 12 and are checked and then removed, so in the tests the first
  // command of an engine stands at index 0 with id 13. The set-up commands are left unanswered; a
  // test that cares answers them by id.
  std::unique_ptr<FakeEngine> Engine(const std::string& file = "/tmp/hello.php") {
    auto engine = std::make_unique<FakeEngine>(session->Port());
    EXPECT_TRUE(engine->Connected());
    engine->SendInit(file);
    EXPECT_TRUE(Printed("init: file=" + file));
    // What every engine is asked for after its init; the tests below count
    // the commands that follow.
    EXPECT_TRUE(Got(*engine, 10));
    // If the wait above failed there may be fewer than ten commands. The smaller count keeps the
    // copy, and the erase that uses its size, inside the list.
    const std::vector<std::string> first(engine->commands.begin(),
                                         engine->commands.begin() + std::min<size_t>(10, engine->commands.size()));
    EXPECT_EQ(first, (std::vector<std::string>{"feature_set -i 3 -n extended_properties -v 1",
                                               "feature_get -i 4 -n notify_ok", "feature_set -i 5 -n notify_ok -v 1",
                                               "feature_get -i 6 -n resolved_breakpoints",
                                               "feature_set -i 7 -n resolved_breakpoints -v 1",
                                               "feature_set -i 8 -n max_depth -v 3", "feature_set -i 9 -n max_children -v 15",
                                               "feature_set -i 10 -n max_data -v 512", "stdout -i 11 -c 1",
                                               "stderr -i 12 -c 1"}));
    engine->commands.erase(engine->commands.begin(), engine->commands.begin() + static_cast<long>(first.size()));
    return engine;
  }
  // Searches all output since the start of the test, so text printed earlier satisfies it at once.
  // Where the same line may come twice, a test has to count the lines instead.
  bool Printed(const std::string& text) {
    return Until([&] { return out.str().find(text) != std::string::npos; });
  }
  // Waits for at least count commands; more may be there. Tests that must exclude extra ones
  // compare the whole list afterwards.
  bool Got(FakeEngine& engine, size_t count) {
    return Until([&] { return engine.commands.size() >= count; });
  }
};

TEST_F(CliSessionTest, PrintsListenAcceptTraceAndLogOfEachRead) {
  Start();
  // rfind with start 0 can match only at the beginning, so this asks that the listening line is
  // the very first output.
  EXPECT_EQ(out.str().rfind("Listening on 127.0.0.1:" + std::to_string(session->Port()) + "\n", 0), 0u)
      << out.str();
  auto engine = Engine();
  EXPECT_NE(out.str().find("Accept: 127.0.0.1\n"), std::string::npos) << out.str();
  // The event line comes before the log of the packet that caused it: the session prints "init:"
  // and then the "Recv:" and "Send:" lines of that read, closed by "----".
  EXPECT_NE(out.str().find("init: file=/tmp/hello.php language=PHP appid=4242 idekey=KEY server=127.0.0.1\n"
                           "Recv: <?xml"),
            std::string::npos)
      << out.str();
  // Its request is asked for first; what follows waits for the answer.
  EXPECT_NE(out.str().find("idekey=\"KEY\"/>\nSend: property_get -i 1 -n $_SERVER['REQUEST_METHOD'] -c 1\n"
                           "Send: property_get -i 2 -n $_SERVER['REQUEST_URI'] -c 1\n----\n"),
            std::string::npos)
      << out.str();
  // The set-up commands stand in the log of the read that brought the answer to the second
  // question, which shows that they were held back until then.
  EXPECT_NE(out.str().find("</message></error></response>\nSend: feature_set -i 3 -n extended_properties -v 1\n"
                           "Send: feature_get -i 4 -n notify_ok\nSend: feature_set -i 5 -n notify_ok -v 1\n"
                           "Send: feature_get -i 6 -n resolved_breakpoints\n"
                           "Send: feature_set -i 7 -n resolved_breakpoints -v 1\n"
                           "Send: feature_set -i 8 -n max_depth -v 3\nSend: feature_set -i 9 -n max_children -v 15\n"
                           "Send: feature_set -i 10 -n max_data -v 512\n"
                           "Send: stdout -i 11 -c 1\nSend: stderr -i 12 -c 1\n----\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(session->Active(), nullptr);
  // local_setup is on by default: the script's path is taken as it is, no
  // source copy is asked for although the file does not exist here.
  QCoreApplication::processEvents();
  // The turn of the event loop just above gives a stray extra command, such as a source request,
  // the chance to arrive before the list is found empty.
  EXPECT_TRUE(engine->commands.empty());
}

// A line without a leading dot is passed to the engine as typed. It carries the user's own
// transaction id, 77, which is outside the session's own count.
TEST_F(CliSessionTest, RawLineGoesOutVerbatimWithNulAndIsLogged) {
  Start();
  auto engine = Engine();
  session->Feed("feature_get -i 77 -n max_data  \n");
  ASSERT_TRUE(Got(*engine, 1));
  // Verbatim, trailing blanks and all, after the commands sent at init.
  EXPECT_TRUE(engine->received.ends_with(std::string("-c 1\0feature_get -i 77 -n max_data  \0", 37)))
      << engine->received;
  // The "Raw:" line is logged with the read that brings the answer, so the engine has to reply
  // before the output can be checked.
  engine->SendXml("<response command=\"feature_get\" transaction_id=\"77\" feature_name=\"max_data\" supported=\"1\">512</response>");
  EXPECT_TRUE(Printed("Raw: feature_get -i 77 -n max_data  \nRecv: <?xml")) << out.str();
  EXPECT_TRUE(Printed("512</response>\n----\n")) << out.str();
}

TEST_F(CliSessionTest, DotCommandsCallTheClient) {
  Start();
  auto engine = Engine();
  // Split input: a command counts only once its line is complete.
  session->Feed(".con");
  session->Feed("text 1 2\n.eval $a + 1\n.feature max_depth 3\n.step_into\n.stack\n");
  ASSERT_TRUE(Got(*engine, 5));
  // Each dot command takes the next id from 13 on. The expression of .eval travels in base64:
  // "JGEgKyAx" is "$a + 1". In ".context 1 2" the first number is the context and the second the
  // depth.
  EXPECT_EQ(engine->commands,
            (std::vector<std::string>{"context_get -i 13 -c 1 -d 2", "eval -i 14 -- JGEgKyAx",
                                      "feature_set -i 15 -n max_depth -v 3", "step_into -i 16",
                                      "stack_get -i 17"}));
  // The step was sent and never answered, so as far as the session knows the script is still
  // running.
  EXPECT_EQ(session->Active()->state, TDbgpState::dsRunning);
}

// One row: the command line options, the .break line typed, and the one command the engine must
// get for it.
struct BreakCase {
  const char* name;
  std::vector<std::string> args;
  std::string line;
  std::string sent;
};

class CliBreakMapping : public CliSessionTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(CliBreakMapping, MapsTheFileByTheOptions) {
  const BreakCase& c = GetParam();
  TCliOptions o;
  std::string error;
  // The options go through the real parser, so a --map row is tested as a user would write it,
  // together with its effect on local_setup.
  ASSERT_EQ(ParseCliOptions(c.args, o, error), TCliParse::Run) << error;
  Start(o);
  // A file that exists, so that the script itself needs no source copy.
  auto engine = Engine(VIREO_SOURCE_DIR "/examples/hello.php");
  // A relative FILE is taken from the working directory.
  const auto cwd = std::filesystem::current_path();
  // With "/" as working directory, "examples/a.php" has a known absolute form, "/examples/a.php".
  // The old directory is put back before the first assertion below, since a failed ASSERT leaves
  // the test and would leave the whole process in "/".
  std::filesystem::current_path("/");
  session->Feed(c.line + "\n");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(Got(*engine, 1));
  EXPECT_EQ(engine->commands[0], c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliBreakMapping,
    testing::Values(
        // local_setup is on by default: the engine sees this machine's paths.
        BreakCase{"LocalSetup", {}, ".break /srv/my dir/a b.php 7",
                  "breakpoint_set -i 13 -t line -f file:///srv/my%20dir/a%20b.php -n 7"},
        BreakCase{"RelativePath", {}, ".break examples/a.php 3",
                  "breakpoint_set -i 13 -t line -f file:///examples/a.php -n 3"},
        BreakCase{"MapRow",
                  {"--no-local-setup", "--map", ";KEY;file:///var/www/;/home/me/www/"},
                  ".break /home/me/www/lib/a.php 12",
                  "breakpoint_set -i 13 -t line -f file:///var/www/lib/a.php -n 12"},
        BreakCase{"RowOfOtherKey",
                  {"--no-local-setup", "--map", ";OTHER;file:///var/www/;/home/me/www/"},
                  // The row is skipped; an engine on this machine gets the path itself.
                  ".break /home/me/www/lib/a.php 12",
                  "breakpoint_set -i 13 -t line -f file:///home/me/www/lib/a.php -n 12"}),
    [](const testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

TEST_F(CliSessionTest, UseSourceOptionReachesTheConnection) {
  TCliOptions o;
  o.use_source = true;
  o.local_setup = false;
  Start(o);
  // Built directly and not with Engine(), which expects the plain file name and the ten set-up
  // commands; here the source request comes first.
  FakeEngine engine(session->Port());
  ASSERT_TRUE(engine.Connected());
  engine.SendInit("/tmp/hello.php");
  // The init file itself is fetched as a source copy.
  ASSERT_TRUE(Got(engine, 1));
  EXPECT_TRUE(Printed("init: file=" + TPathMapper::SourceCopyName("file:///tmp/hello.php") + " "));
  // Id 1 shows that nothing was sent before it, not even the questions about the web request,
  // which this engine would not have recorded.
  EXPECT_EQ(engine.commands[0], "source -i 1 -f file:///tmp/hello.php");
}

// Both lines arrive in one Feed. The second must be held until the first has its answer, so
// breakpoint_list comes second, with id 14 after the 13 of property_get.
TEST_F(CliSessionTest, GetWaitsForItsAnswer) {
  Start();
  auto engine = Engine();
  engine->answer = [&](const std::string& command) {
    // Other commands get no answer; without this check the id would be cut out of a
    // breakpoint_list and answered as a property.
    if (command.rfind("property_get", 0) != 0) return;
    std::string id = command.substr(command.find("-i ") + 3);
    id = id.substr(0, id.find(' '));
    engine->SendXml("<response command=\"property_get\" transaction_id=\"" + id +
                    "\"><property name=\"$a\" fullname=\"$a\" type=\"int\"><![CDATA[5]]></property></response>");
  };
  session->Feed(".get $a\n.breakpoints\n");
  EXPECT_TRUE(Printed("get: $a = int: 5\n")) << out.str();
  ASSERT_TRUE(Got(*engine, 2));
  EXPECT_EQ(engine->commands[1], "breakpoint_list -i 14");
}

// An engine may nest a value 100,000 levels deep: the trace prints the
// levels a tree keeps (max_depth and a margin), says where the rest was
// cut, and goes on.
TEST_F(CliSessionTest, TraceOfAHundredThousandLevelsPrintsTheKeptOnesAndTheCut) {
  Start();
  auto engine = Engine();
  constexpr int kDeep = 100000;
  std::string nested;
  // One level takes 59 bytes to open and 11 to close, 70 in all, so the text of about 7 MB is
  // built without growing again and again.
  nested.reserve(kDeep * 70);
  for (int i = 0; i < kDeep; ++i) nested += "<property name=\"n\" fullname=\"$n\" type=\"array\" children=\"1\">";
  nested += "<property name=\"leaf\" fullname=\"$leaf\" type=\"int\">1</property>";
  for (int i = 0; i < kDeep; ++i) nested += "</property>";
  engine->SendXml("<response command=\"context_get\" transaction_id=\"12\" context=\"0\">" + nested + "</response>");
  // A second, simple packet right behind the deep one: its "breakpoints: 0" can be printed only
  // after the session has got through the first.
  engine->SendXml("<response command=\"breakpoint_list\" transaction_id=\"13\"/>");
  ASSERT_TRUE(Printed("breakpoints: 0")) << "the session did not go on after the deep tree";
  const std::string text = out.str();
  const size_t note = text.find(kDeeperLevelsNote);
  ASSERT_NE(note, std::string::npos) << "no cut mark";
  // Start of the line that holds the cut mark: one past the line feed before it.
  const size_t line = text.rfind('\n', note) + 1;
  // The expected depth is worked out from the same default max_depth and the same function as the
  // program's limit, so changing either does not break the test.
  const size_t kept = static_cast<size_t>(KeptTreeDepth(TVireoNppPluginConfig().max_depth));
  // A level is indented by two blanks, so the mark of a tree kept to depth d stands behind 2 * d
  // blanks.
  EXPECT_EQ(text.substr(line, text.find('$', line) - line), std::string(2 * kept, ' '))
      << "the mark is not on the deepest level kept";
  EXPECT_EQ(text.find(std::string(2 * kept + 2, ' ') + "$"), std::string::npos) << "a level below the cut";
  // The leaf lies below all 100,000 levels, so its name in the output would mean that the tree was
  // not cut.
  EXPECT_EQ(text.find("$leaf"), std::string::npos);
}

// An engine that never answers must not keep the user from leaving: .quit
// typed while .get waits, typed ahead of it, or the end of input, ends the
// wait and the program.
enum class TLeave { QuitWhileWaiting, QuitTypedAhead, InputClosedWhileWaiting };

// Runs once for each way of leaving. All three must end with the finish status 0 and without the
// value that .get asked for.
class CliLeaveWhileGetWaits : public CliSessionTest, public testing::WithParamInterface<TLeave> {};

TEST_P(CliLeaveWhileGetWaits, EndsTheWaitAndTheProgram) {
  Start();
  auto engine = Engine();
  // The pipe stands in for the terminal: the session watches the read end fds[0], and what the
  // test writes to fds[1] is typed input. Feed would not do, as it is called from the test and not
  // from the event loop.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  session->WatchInput(fds[0]);
  auto type = [&](const std::string& text) {
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  // The wait runs inside the event loop, so the user's next input is typed
  // from there: once the engine has the request and keeps silent.
  engine->answer = [&](const std::string& command) {
    if (command.rfind("property_get", 0) != 0) return;
    if (GetParam() == TLeave::QuitWhileWaiting) type(".quit\n");
    // Closing the only write end is the end of input for the reader.
    if (GetParam() == TLeave::InputClosedWhileWaiting) {
      ::close(fds[1]);
      // Marks the write end as closed, so that the clean-up after the wait does not close that
      // number a second time.
      fds[1] = -1;
    }
    // A slow engine answers after all; a wait that was not ended would
    // print this answer.
    std::string id = command.substr(command.find("-i ") + 3);
    id = id.substr(0, id.find(' '));
    // The socket is the timer's context object: if the engine is destroyed within the 300 ms, the
    // call is dropped instead of reaching a dead engine.
    QTimer::singleShot(300, &engine->socket, [&engine, id] {
      engine->SendXml("<response command=\"property_get\" transaction_id=\"" + id +
                      "\"><property name=\"$a\" fullname=\"$a\" type=\"int\"><![CDATA[5]]></property></response>");
    });
  };
  // Typed ahead, both lines go out in one write, so .quit is already in the input when .get starts
  // to wait. In the other two cases the engine callback types or closes later.
  type(GetParam() == TLeave::QuitTypedAhead ? ".get $a\n.quit\n" : ".get $a\n");
  const bool left_by_itself = Until([&] { return finished == 0; });
  if (fds[1] >= 0) ::close(fds[1]);
  EXPECT_TRUE(left_by_itself) << out.str();
  // The engine's late answer, after the end, changes nothing.
  EXPECT_EQ(out.str().find("get: $a = int"), std::string::npos) << out.str();
  // The session goes first because it still watches the read end, which is closed next.
  session.reset();
  ::close(fds[0]);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliLeaveWhileGetWaits,
                         testing::Values(TLeave::QuitWhileWaiting, TLeave::QuitTypedAhead,
                                         TLeave::InputClosedWhileWaiting),
                         [](const auto& info) {
                           switch (info.param) {
                             case TLeave::QuitWhileWaiting: return "QuitWhileWaiting";
                             case TLeave::QuitTypedAhead: return "QuitTypedAhead";
                             case TLeave::InputClosedWhileWaiting: return "InputClosedWhileWaiting";
                           }
                           // Each enumerator returns above, but an enum may hold other values, so
                           // the function needs a result after the switch too.
                           return "";
                         });

// Any and AnyIPv6 both read [::], so the text in brackets tells them apart. An IPv6 address stands
// in square brackets to part its colons from the one before the port.
TEST(CliListenAddress, SaysWhichAddressesAreTaken) {
  const struct {
    QHostAddress address;
    const char* text;
  } cases[] = {
      {QHostAddress(QHostAddress::Any), "[::]:9003 (every IPv4 and IPv6 address)"},
      {QHostAddress(QHostAddress::AnyIPv6), "[::]:9003 (IPv6 only)"},
      {QHostAddress(QHostAddress::AnyIPv4), "0.0.0.0:9003"},
      {QHostAddress(QHostAddress::LocalHost), "127.0.0.1:9003"},
      {QHostAddress(QHostAddress::LocalHostIPv6), "[::1]:9003"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListenAddressText(c.address, 9003), c.text) << c.text;
}

TEST_F(CliSessionTest, SourceWritesTheCopyOnceWithoutAskingAgain) {
  Start();
  auto engine = Engine();
  const std::string uri = "file:///tmp/vireo-cli-source-test.php";
  const std::string copy = TPathMapper::SourceCopyName(uri);
  std::error_code ignored;
  // A copy left by an earlier run would let the check of the contents pass without a write. Its
  // absence is no error, hence the ignored code.
  std::filesystem::remove(copy, ignored);
  session->Feed(".source " + uri + "\n");
  ASSERT_TRUE(Got(*engine, 1));
  EXPECT_EQ(engine->commands[0], "source -i 13 -f " + uri);
  // The body is "<?php" and a line feed in base64, which is what the copy must hold once decoded.
  engine->SendXml("<response command=\"source\" transaction_id=\"13\" encoding=\"base64\"><![CDATA[PD9waHAK]]></response>");
  ASSERT_TRUE(Printed("PD9waHAK]]></response>\n")) << out.str();
  // The closing "----" marks the end of that read's log, so the answer has been dealt with before
  // the next line is typed.
  ASSERT_TRUE(Until([&] { return out.str().ends_with("----\n"); }));
  session->Feed(".breakpoints\n");
  ASSERT_TRUE(Got(*engine, 2));
  // The answer is the copy; it needs no second request.
  EXPECT_EQ(engine->commands[1], "breakpoint_list -i 14");
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<?php\n");
}

// An engine waits at its first line for the user's .run: one that comes
// meanwhile waits its turn, and the user chooses when to take it.
TEST_F(CliSessionTest, ANewEngineWaitsItsTurnWhileTheActiveOneWaitsForTheUser) {
  Start();
  auto first = Engine("/tmp/first.php");
  auto second = Engine("/tmp/second.php");
  EXPECT_TRUE(Printed("waiting: 2 /tmp/second.php (127.0.0.1 KEY) pid 4242: waiting at its first line (.switch 2 to debug it)\n"))
      << out.str();
  // Commands go to the active engine, which is still the first. The second has had its set-up
  // commands but nothing since.
  session->Feed(".breakpoints\n");
  ASSERT_TRUE(Got(*first, 1));
  EXPECT_EQ(first->commands[0], "breakpoint_list -i 13");
  EXPECT_TRUE(second->commands.empty());
  // The three lines are carried out in order: the list still marks engine 1, and the .breakpoints
  // after the switch goes to engine 2.
  session->Feed(".engines\n.switch 2\n.breakpoints\n");
  ASSERT_TRUE(Got(*second, 1));
  EXPECT_TRUE(Printed("engines: 2\n  * 1 /tmp/first.php (127.0.0.1 KEY) pid 4242: waiting at its first line\n"
                      "    2 /tmp/second.php (127.0.0.1 KEY) pid 4242: waiting at its first line\n"))
      << "the active one is marked\n" << out.str();
  EXPECT_NE(out.str().find("active: 2 /tmp/second.php"), std::string::npos) << out.str();
  // Id 13 again: each engine has its own count, so the second is not affected by what the first
  // was sent.
  EXPECT_EQ(second->commands[0], "breakpoint_list -i 13");
  // A number that is not in the list is answered with a complaint on err and leaves the active
  // engine as it was.
  session->Feed(".switch 3\n");
  EXPECT_TRUE(Until([&] { return err.str().find("no engine 3") != std::string::npos; })) << err.str();

  // The active one ends: the one that waits is next.
  second->socket.disconnectFromHost();
  ASSERT_TRUE(Printed("Disconnect: 127.0.0.1\nactive: 1 /tmp/first.php"));
  session->Feed(".breakpoints\n");
  ASSERT_TRUE(Got(*first, 2));
  EXPECT_EQ(first->commands[1], "breakpoint_list -i 14");
  // finished stays at -1 as long as the session has not ended; one engine leaving does not end it.
  EXPECT_EQ(finished, -1);
}

TEST_F(CliSessionTest, EnginesBeyondMaxConnectionsAreLetGoAndSkippedOnesRunOnUnlisted) {
  TCliOptions o;
  // One place, taken by the first engine below, so any later engine that counts is one too many.
  o.max_connections = 1;
  o.skip_paths = {"*/vendor/*"};
  Start(o);
  auto first = Engine("/tmp/first.php");
  // Skipped ones do not count against the limit, nor are they listed.
  FakeEngine skipped(session->Port());
  ASSERT_TRUE(skipped.Connected());
  skipped.SendInit("/srv/app/vendor/tool.php");
  ASSERT_TRUE(Got(skipped, 1));
  EXPECT_EQ(skipped.commands, (std::vector<std::string>{"run -i 1"}));
  // An engine that reports "stopping" still waits for a command before it ends, so the session has
  // to send a second run by itself.
  skipped.SendXml("<response command=\"run\" transaction_id=\"1\" status=\"stopping\"/>");
  ASSERT_TRUE(Got(skipped, 2));
  EXPECT_EQ(skipped.commands[1], "run -i 2") << "let go at its end without the user";
  FakeEngine beyond(session->Port());
  ASSERT_TRUE(beyond.Connected());
  beyond.SendInit("/tmp/beyond.php");
  ASSERT_TRUE(Got(beyond, 1));
  // Ids 1 and 2 went to the two questions about the request, so detach with id 3 shows that no
  // set-up command was sent in between.
  EXPECT_EQ(beyond.commands, (std::vector<std::string>{"detach -i 3"})) << "after the questions of its request";
  EXPECT_TRUE(Printed("detached: Let the engine of /tmp/beyond.php (127.0.0.1 KEY) run on without debugging: 1 "
                      "engine is connected already (max_connections 1)."))
      << out.str();
  // One engine listed of the three that connected: neither the skipped one nor the one let go has
  // taken a number.
  session->Feed(".engines\n");
  EXPECT_TRUE(Printed("engines: 1\n  * 1 /tmp/first.php")) << out.str();
  EXPECT_EQ(out.str().find("init: file=/srv/app/vendor"), std::string::npos) << "never shown";
  EXPECT_EQ(out.str().find("init: file=/tmp/beyond.php"), std::string::npos);
}

TEST_F(CliSessionTest, EndOfInputDetachesTheEnginesAndEnds) {
  Start();
  auto first = Engine("/tmp/first.php");
  auto second = Engine("/tmp/second.php");
  session->Feed(".run");  // the last line needs no line feed
  session->InputClosed();
  // Checked before the event loop turns again: the end is reported within InputClosed, while the
  // engines receive their detach afterwards.
  EXPECT_EQ(finished, 0) << "nobody is left to type for the engines";
  ASSERT_TRUE(Got(*first, 2));
  // The unfinished ".run" counts as a line once the input ends, and detach follows without waiting
  // for the answer to run.
  EXPECT_EQ(first->commands, (std::vector<std::string>{"run -i 13", "detach -i 14"}));
  ASSERT_TRUE(Got(*second, 1));
  EXPECT_EQ(second->commands, (std::vector<std::string>{"detach -i 13"}));
  // What was sent is still shown.
  EXPECT_NE(out.str().find("Send: run -i 13\nSend: detach -i 14\n"), std::string::npos) << out.str();
}

TEST_F(CliSessionTest, EndOfInputWithoutEnginesEnds) {
  Start();
  session->InputClosed();
  EXPECT_EQ(finished, 0);
}

TEST_F(CliSessionTest, QuitEndsAtOnceAndBadLinesOnlyComplain) {
  Start();
  session->Feed(".stack\n.bogus\n");
  // Complaints go to err and are written within Feed, so no wait is needed. The bad line does not
  // keep the next one from being read, and neither ends the session.
  EXPECT_NE(err.str().find("no engine is connected"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("unknown command .bogus"), std::string::npos) << err.str();
  EXPECT_EQ(finished, -1);
  session->Feed(".quit\n");
  EXPECT_EQ(finished, 0);
}

TEST_F(CliSessionTest, EngineErrorsArePrintedAsMessages) {
  Start();
  auto engine = Engine();
  // The error arrives as a normal "message:" record on out, since it comes from the engine and is
  // not a mistake in the typed line.
  engine->SendXml("<response command=\"property_get\" transaction_id=\"13\"><error code=\"300\"><message><![CDATA[can not get property]]></message></error></response>");
  EXPECT_TRUE(Printed("message: DBGP Error: Response type: response Command: property_get Error code: 300 "
                      "Error:  Error message: can not get property\n"))
      << out.str();
  // A packet that cannot be handled reaches the application error handler;
  // its log is shown all the same and the connection goes on.
  engine->SendXml("<response command=\"stack_get\" transaction_id=\"14\"><stack level=\"x\" lineno=\"1\"/></response>");
  EXPECT_TRUE(Printed("<stack level=\"x\" lineno=\"1\"/></response>\n----\nmessage: ")) << out.str();
  // The data is "Hi", a line feed and a backslash. The line feed is shown as \n and the backslash
  // doubled, so a record stays on one line and can still be read back without doubt.
  engine->SendXml("<stream type=\"stdout\" encoding=\"base64\"><![CDATA[SGkKXA==]]></stream>");
  EXPECT_TRUE(Printed("stream stdout: Hi\\n\\\\\n")) << out.str();
}

TEST(CliExitStatus, BadOptionGivesStatus2) {
  std::ostringstream out, err;
  std::string a0 = "vireo-dbgp", a1 = "--prot", a2 = "9000";
  // Built like the argv of main: writable strings, and a null pointer behind the last one that the
  // count of 3 leaves out.
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  EXPECT_EQ(RunVireoDbgp(3, argv, out, err), 2);
  // The message must open the text on err, with the usage right behind it, while out stays empty
  // for scripts that read it.
  EXPECT_EQ(err.str().rfind("vireo-dbgp: unknown option \"--prot\"\nusage: vireo-dbgp", 0), 0u) << err.str();
  EXPECT_EQ(out.str(), "");
}

TEST(CliExitStatus, PortInUseIsRefused) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is 0, so the system picks a free one; getsockname below reads back which. A
  // fixed number could be taken on the machine that runs the tests.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  TCliOptions o;
  o.bind = QHostAddress(QHostAddress::LocalHost);
  o.endpoints = {{{}, ntohs(addr.sin_port)}};
  std::ostringstream out, err;
  TCliSession session(o, out, err);
  std::string error;
  // Start reports the failure by its result and the text in error. Nothing may be on out, as a
  // "Listening" line would claim a port the session does not have.
  EXPECT_FALSE(session.Start(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(out.str(), "");
  ::close(fd);
}

// --- what users of other debuggers expect -------------------------------------

TEST_F(CliSessionTest, BreakpointsAreKeptForTheNextEngine) {
  Start();
  session->Feed(".break /tmp/a.php 3\n");
  EXPECT_TRUE(Printed("breakpoint: kept for the next engine: /tmp/a.php:3\n")) << out.str();
  auto first = Engine();
  ASSERT_TRUE(Got(*first, 2));
  // The kept breakpoint is set as soon as the set-up commands are out, and one list request
  // follows to learn the engine's id and line for it.
  EXPECT_EQ(first->commands, (std::vector<std::string>{"breakpoint_set -i 13 -t line -f file:///tmp/a.php -n 3",
                                                       "breakpoint_list -i 14"}));
  // The engine's list names the id, and the line the engine moved it to.
  first->SendXml(R"(<response command="breakpoint_list" transaction_id="14"><breakpoint type="line" )"
                 R"(filename="file:///tmp/a.php" lineno="4" state="enabled" hit_count="0" hit_value="0" )"
                 R"(id="7001"/></response>)");
  EXPECT_TRUE(Printed("breakpoint: 7001 /tmp/a.php:3 (the engine moved it to line 4)\n")) << out.str();
  // Typed while an engine is connected, so it goes out at once; it must be kept as well, which the
  // second engine shows.
  session->Feed(".break /tmp/b.php 9\n");
  ASSERT_TRUE(Got(*first, 4));
  first->socket.disconnectFromHost();
  ASSERT_TRUE(Printed("Disconnect: 127.0.0.1\n"));

  auto second = Engine();
  ASSERT_TRUE(Got(*second, 3));
  EXPECT_EQ(second->commands, (std::vector<std::string>{"breakpoint_set -i 13 -t line -f file:///tmp/a.php -n 3",
                                                        "breakpoint_set -i 14 -t line -f file:///tmp/b.php -n 9",
                                                        "breakpoint_list -i 15"}));
  // The new engine gives ids of its own, 8001 and 8002; the 7001 of the first engine means nothing
  // here.
  second->SendXml(R"(<response command="breakpoint_list" transaction_id="15">)"
                  R"(<breakpoint type="line" filename="file:///tmp/a.php" lineno="3" state="enabled" id="8001"/>)"
                  R"(<breakpoint type="line" filename="file:///tmp/b.php" lineno="9" state="enabled" id="8002"/>)"
                  R"(</response>)");
  EXPECT_TRUE(Printed("breakpoint: 8001 /tmp/a.php:3\nbreakpoint: 8002 /tmp/b.php:9\n")) << out.str();
}

TEST_F(CliSessionTest, BreakSaysWhereAndAStoppedEngineIsLetGo) {
  Start();
  auto engine = Engine();
  // Answered by the session itself: no stack_get appears in the list of commands checked at the
  // end.
  session->Feed(".stack\n");
  EXPECT_TRUE(Printed("stack: none, the script has not stopped yet (.run or .step_into first)\n")) << out.str();
  session->Feed(".run\n");
  ASSERT_TRUE(Got(*engine, 1));
  engine->SendXml(R"(<response xmlns:xdebug="https://xdebug.org/dbgp/xdebug" command="run" transaction_id="11" )"
                  R"(status="break"><xdebug:message filename="file:///tmp/my%20dir/a.php" lineno="12"/></response>)");
  // The engine names the file as a URI; the record shows the local path, with %20 turned back into
  // a blank.
  EXPECT_TRUE(Printed("break: stopped=0 state=dsBreak at /tmp/my dir/a.php:12\n")) << out.str();
  session->Feed(".stop\n");
  ASSERT_TRUE(Got(*engine, 2));
  engine->SendXml(R"(<response command="stop" transaction_id="12" status="stopped"/>)");
  EXPECT_TRUE(Printed("break: stopped=1 state=dsStopped\n")) << out.str();
  // The user typed one .run, so the third command is the session's own: the stopped engine needs
  // one more to let its process end.
  ASSERT_TRUE(Got(*engine, 3));
  EXPECT_EQ(engine->commands, (std::vector<std::string>{"run -i 13", "stop -i 14", "run -i 15"}));
}

// An engine that refuses notify_ok gets the logpoint as a plain breakpoint,
// set before a .run typed meanwhile goes out; a stop of run there prints
// the message only and runs on, as does a step over that meets it in a
// function it calls (and then steps out of it); a step that ends there is a
// stop with it.
TEST_F(CliSessionTest, ALogpointOnAnEngineWithoutNotificationsStopsUnseen) {
  Start();
  session->Feed(".log /tmp/hello.php 5 i is {$i}\n");
  auto engine = Engine();
  session->Feed(".run\n");
  // Asks the engine whether xdebug_notify() can be called, since a logpoint by notification relies
  // on that function. Until this and the notify_ok answers are in, both the logpoint and the typed
  // .run are held back.
  const std::string exists = "eval -i 13 -- " + Base64Encode("function_exists('xdebug_notify')");
  ASSERT_TRUE(Got(*engine, 1));
  // Ids 4 and 5 are the set-up commands that ask for notify_ok and turn it on. Both are refused
  // here, and that decides the matter although the eval says that the function exists.
  engine->SendXml(R"(<response command="feature_get" transaction_id="4" feature_name="notify_ok" supported="0"/>)");
  engine->SendXml(R"(<response command="feature_set" transaction_id="5"><error code="3"><message>no</message></error></response>)");
  engine->SendXml(R"(<response command="eval" transaction_id="13"><property type="bool"><![CDATA[1]]></property></response>)");
  ASSERT_TRUE(Got(*engine, 4));
  EXPECT_EQ(engine->commands, (std::vector<std::string>{exists, "breakpoint_set -i 14 -t line -f file:///tmp/hello.php -n 5 -s enabled -h 0",
                                                        "breakpoint_list -i 15", "run -i 16"}));
  engine->SendXml(R"(<response command="breakpoint_list" transaction_id="15"><breakpoint type="line" )"
                  R"(filename="file:///tmp/hello.php" lineno="5" state="enabled" id="9001"/></response>)");
  ASSERT_TRUE(Printed("breakpoint: 9001 /tmp/hello.php:5\n")) << out.str();
  // From here on indexes start at 0 again, while the ids continue with 17.
  engine->commands.clear();
  // Plays the engine's answer to a run or step: a break in hello.php at the given line. The id
  // must be that of the command being answered.
  const auto stop = [&](const char* command, int id, int line) {
    engine->SendXml(std::string(R"(<response xmlns:xdebug="https://xdebug.org/dbgp/xdebug" command=")") + command +
                    "\" transaction_id=\"" + std::to_string(id) +
                    R"(" status="break"><xdebug:message filename="file:///tmp/hello.php" lineno=")" + std::to_string(line) +
                    R"("/></response>)");
  };
  // The stack's answer of so many frames.
  const auto frames = [&](int id, int count) {
    // The number of frames is what counts: the session compares the depth at a stop with the depth
    // at which the step began.
    std::string xml = "<response command=\"stack_get\" transaction_id=\"" + std::to_string(id) + "\">";
    for (int level = 0; level < count; ++level)
      xml += "<stack where=\"f\" level=\"" + std::to_string(level) + R"(" type="file" filename="file:///tmp/hello.php" lineno="5"/>)";
    engine->SendXml(xml + "</response>");
  };
  // An expression in the message is evaluated through print_r with its second argument true, which
  // returns the text instead of printing it into the script's output.
  const std::string eval_i = Base64Encode("print_r(($i), true)");
  stop("run", 16, 5);
  ASSERT_TRUE(Got(*engine, 2));
  // The eval and the run that sends the script on go out together, without waiting for the value;
  // "Mw==" is "3", filled into the message when it arrives.
  EXPECT_EQ(engine->commands, (std::vector<std::string>{"eval -i 17 -- " + eval_i, "run -i 18"}));
  engine->SendXml(R"(<response command="eval" transaction_id="17"><property type="string" encoding="base64">)"
                  R"(<![CDATA[Mw==]]></property></response>)");
  ASSERT_TRUE(Printed("log: i is 3\n")) << out.str();
  EXPECT_EQ(out.str().find("break: stopped=0"), std::string::npos) << "the stop is not the user's";

  // A stop elsewhere is the user's; a step over from there is told its
  // depth first.
  stop("run", 18, 3);
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at /tmp/hello.php:3\n")) << out.str();
  session->Feed(".step_over\n");
  ASSERT_TRUE(Got(*engine, 4));
  // stack_get goes out ahead of the step, so the depth at the start is known: one frame, answered
  // below.
  EXPECT_EQ(engine->commands, (std::vector<std::string>{"eval -i 17 -- " + eval_i, "run -i 18", "stack_get -i 19", "step_over -i 20"}));
  frames(19, 1);
  // The step met the logpoint in a function it called: the line is written,
  // and the step goes on out of that function.
  stop("step_over", 20, 5);
  ASSERT_TRUE(Got(*engine, 5));
  EXPECT_EQ(engine->commands.back(), "stack_get -i 21");
  // Two frames against one at the start: the logpoint was met inside a called function, so the
  // stop is not where the step over ends.
  frames(21, 2);
  ASSERT_TRUE(Got(*engine, 7));
  EXPECT_EQ(engine->commands[5], "eval -i 22 -- " + eval_i);
  // step_out and not run: a run would not stop again in the calling code, and the user's step
  // would be lost.
  EXPECT_EQ(engine->commands[6], "step_out -i 23");
  engine->SendXml(R"(<response command="eval" transaction_id="22" status="break" reason="ok"><error code="206">)"
                  R"(<message><![CDATA[error evaluating code]]></message></error></response>)");
  // A failed evaluation does not lose the line; the error text takes the place of the value inside
  // the braces.
  ASSERT_TRUE(Printed("log: i is {$i: error evaluating code}\n")) << out.str();
  EXPECT_EQ(out.str().find("at /tmp/hello.php:5"), std::string::npos) << "the stop is not the user's";
  // Where the step ends, on the logpoint's line, it is the user's stop.
  stop("step_out", 23, 5);
  ASSERT_TRUE(Got(*engine, 8));
  EXPECT_EQ(engine->commands.back(), "stack_get -i 24");
  // One frame, the same depth as at the start, so the step has ended here and the stop is shown.
  frames(24, 1);
  ASSERT_TRUE(Printed("break: stopped=0 state=dsBreak at /tmp/hello.php:5\n")) << out.str();
  ASSERT_TRUE(Got(*engine, 9));
  // The logpoint's line is due at this stop as well, so its expression is evaluated, but no run or
  // step may follow.
  EXPECT_EQ(engine->commands.back(), "eval -i 25 -- " + eval_i) << "and nothing that sends it on";
  // The refused notify_ok and the failed eval are expected on this path, so neither may turn up as
  // an error message.
  EXPECT_EQ(out.str().find("message:"), std::string::npos) << out.str();
}

TEST_F(CliSessionTest, GetPageAndSetPrintCountsAndWhatIsMissing) {
  Start();
  auto engine = Engine();
  // Answers by the shape of the command. property_set is tested first because the command that
  // sets $n holds "-n $n" too and would otherwise be answered as a read.
  engine->answer = [&](const std::string& command) {
    std::string id = command.substr(command.find("-i ") + 3);
    id = id.substr(0, id.find(' '));
    const std::string head =
        "<response command=\"" + command.substr(0, command.find(' ')) + "\" transaction_id=\"" + id + "\"";
    if (command.rfind("property_set", 0) == 0) {
      engine->SendXml(head + " success=\"1\"/>");
    } else if (command.find("-n $n") != std::string::npos) {
      engine->SendXml(head + R"(><property name="$n" fullname="$n" type="int"><![CDATA[7]]></property></response>)");
    } else if (command.find("-p 2") != std::string::npos) {
      engine->SendXml(head + R"(><property name="$a" fullname="$a" type="array" children="1" numchildren="5" )"
                             R"(page="2" pagesize="2"><property name="4" fullname="$a[4]" type="int">5</property>)"
                             R"(</property></response>)");
    } else {
      // The first page: 2 of 5 children. The string says size 9 but brings 4 bytes (a, carriage
      // return, line feed, b), which makes it a cut value.
      engine->SendXml(head + R"(><property name="$a" fullname="$a" type="array" children="1" numchildren="5" )"
                             R"(page="0" pagesize="2"><property name="0" fullname="$a[0]" type="string" size="9" )"
                             R"(>a&#13;&#10;b</property><property name="1" fullname="$a[1]" type="int">2</property>)"
                             R"(</property></response>)");
    }
  };
  session->Feed(".get $a\n");
  // What is left is worked out from the counts: 5 children less the 2 shown leaves 3, and page 1
  // is the next to ask for, as pages count from 0.
  EXPECT_TRUE(Printed("get: $a = array (5): \n"
                      "  $a[0] [string] = a\\r\\nb\u2026 (cut, 9 bytes in all)\n"
                      "  $a[1] [int] = 2\n"
                      "  \u2026 3 more (page 1)\n"))
      << out.str();
  // With 2 children to a page, page 2 starts at index 4 and holds the last child alone.
  session->Feed(".page $a 2\n");
  EXPECT_TRUE(Printed("page 2 of $a: array (5)\n  $a[4] [int] = 5\n")) << out.str();
  session->Feed(".set $n 3 + 4\n");
  EXPECT_TRUE(Printed("set: $n = int: 7\n")) << out.str();
  // Page 0 is asked for without -p. The new value goes out as the expression "3 + 4" in base64
  // without padding, and -l 5 is its length before encoding. The property_get after it reads back
  // what the engine made of it, so 7 is printed and not the text typed.
  EXPECT_EQ(engine->commands, (std::vector<std::string>{"property_get -i 13 -n $a", "property_get -i 14 -n $a -p 2",
                                                        "property_set -i 15 -n $n -l 5 -- MyArIDQ",
                                                        "property_get -i 16 -n $n"}));
}

}  // namespace

// Qt's sockets, timers and event loop need the application object, so it is made before any test
// runs. InitGoogleTest takes its own flags out of argv.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// The transaction id of the last command the engine got that starts with prefix.
int LastIdOf(const FakeEngine& engine, const std::string& prefix) {
  // 0 means that no command matched. Later matches overwrite earlier ones, and the blank added to
  // the prefix keeps "step" from matching "step_over"; stoi stops at the blank behind the number.
  int id = 0;
  for (const std::string& c : engine.commands)
    if (c.rfind(prefix + " ", 0) == 0) id = std::stoi(c.substr(c.find("-i ") + 3));
  return id;
}

// Moves on by the length of part, so matches do not overlap. part must not be empty: the position
// would then never advance.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

}  // namespace

// An engine's run that ends without a stop at a breakpoint gets one
// "unhit:" record with the likely cause, once per cause in the program's run.
TEST_F(CliSessionTest, AnEngineEndWithoutAHitSaysWhyOnce) {
  // In the second row the engine's and the user's path share the tail "shop/src/Cart.php"; taking
  // it off both leaves "/var/www/" and "/home/me/", the two halves of the mapping proposed. The
  // last two rows expect silence: a breakpoint did stop the script, or the user ended it.
  const struct {
    const char* name;
    std::string breakpoint;  // FILE LINE
    std::string script;
    bool resolves;           // the engine has resolved_breakpoints
    const char* listed;      // the list's resolved attribute
    std::string stop;        // where it stops once: the file's URI and line, or none
    bool user_stops;
    std::string said;        // in the record; none when empty
  } cases[] = {
      {"unresolved in the script", "/srv/p/a.php 40", "/srv/p/a.php", true, "unresolved", "", false,
       "unhit: The engine ran the file of the breakpoint /srv/p/a.php:40 but left it unresolved"},
      {"files never named", "/home/me/shop/src/Cart.php 5", "/var/www/shop/src/Cart.php", true, "unresolved", "", false,
       "unhit: None of your breakpoints was placed or hit: the engine ran file:///var/www/shop/src/Cart.php and never "
       "named a file of theirs (in /home/me/shop/src/). If it runs its own copy of your files, the mapping does not send "
       "them as paths it knows: run vireo-dbgp with --map ';;file:///var/www/;/home/me/'.\n"},
      {"an engine that does not resolve", "/srv/p/a.php 40", "/srv/p/a.php", false, "", "", false,
       "unhit: No breakpoint stopped the engine, though it ran the file of the breakpoint /srv/p/a.php:40."},
      {"a hit", "/srv/p/a.php 3", "/srv/p/a.php", false, "", "file:///srv/p/a.php\" lineno=\"3", false, ""},
      {"the user's .stop", "/srv/p/a.php 40", "/srv/p/a.php", true, "unresolved", "", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // What has been told is remembered by the session, so each case needs a new one. The output is
    // emptied too, since Printed would otherwise find lines of the case before.
    session.reset();
    out.str("");
    Start();
    session->Feed(".break " + c.breakpoint + "\n");
    // Splits "FILE LINE" at the first blank: "/srv/p/a.php 40" gives the path and "40". A path
    // with a blank would not work in this table.
    const std::string file = c.breakpoint.substr(0, c.breakpoint.find(' '));
    const std::string line = c.breakpoint.substr(c.breakpoint.find(' ') + 1);
    auto engine = Engine(c.script);
    // Id 6 is the set-up question about resolved_breakpoints. The answer decides whether the
    // record may speak of unresolved breakpoints at all.
    engine->SendXml(c.resolves ? R"(<response command="feature_get" transaction_id="6" feature_name="resolved_breakpoints" supported="1">0</response>)"
                               : R"(<response command="feature_get" transaction_id="6"><error code="3"><message>no</message></error></response>)");
    ASSERT_TRUE(Got(*engine, 2));
    // Answers the breakpoint_list, id 14, which follows the breakpoint_set with id 13. The
    // resolved attribute is left out altogether when the case has none.
    engine->SendXml(R"(<response command="breakpoint_list" transaction_id="14"><breakpoint type="line" filename="file://)" +
                    file + "\" lineno=\"" + line + "\" state=\"enabled\" " +
                    (*c.listed ? std::string("resolved=\"") + c.listed + "\" " : std::string()) + R"(id="7001"/></response>)");
    ASSERT_TRUE(Printed("breakpoint: 7001 "));
    session->Feed(c.user_stops ? ".stop\n" : ".run\n");
    ASSERT_TRUE(Got(*engine, 3));
    if (!c.stop.empty()) {
      // stop is put between the quotes of the filename attribute, so its own text closes that one
      // and opens lineno: the row's value ends in 3 and the quote added here finishes it.
      engine->SendXml(R"(<response xmlns:xdebug="https://xdebug.org/dbgp/xdebug" command="run" transaction_id="15" )"
                      R"(status="break"><xdebug:message filename=")" + c.stop + R"("/></response>)");
      ASSERT_TRUE(Printed("break: stopped=0"));
      session->Feed(".run\n");
      ASSERT_TRUE(Got(*engine, 4));
    }
    const std::string last = c.user_stops ? "stop" : "run";
    // The id is looked up because it differs by case: where the script stopped once, the last run
    // is the second one.
    engine->SendXml("<response command=\"" + last + "\" transaction_id=\"" + std::to_string(LastIdOf(*engine, last)) +
                    "\" status=\"" + (c.user_stops ? "stopped" : "stopping") + "\"/>");
    ASSERT_TRUE(Printed("break: stopped=1"));
    engine->socket.disconnectFromHost();
    ASSERT_TRUE(Printed("Disconnect: 127.0.0.1\n"));
    // Taken after the disconnect was printed, so that a record written at the very end of the run
    // is seen too.
    const std::string printed = out.str();
    if (c.said.empty()) {
      EXPECT_EQ(printed.find("unhit:"), std::string::npos) << printed;
      continue;
    }
    EXPECT_EQ(Count(printed, "unhit:"), 1u) << printed;
    EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
    // Without resolved_breakpoints the engine never said whether it placed the breakpoint, so the
    // text must not claim that it was unresolved.
    if (!c.resolves) EXPECT_EQ(printed.find("unresolved"), std::string::npos) << printed;
  }
}

// The same cause from the next engine is not told again.
TEST_F(CliSessionTest, TheSameCauseIsToldOnceInAProgramRun) {
  Start();
  session->Feed(".break /home/me/shop/src/Cart.php 5\n");
  // One session serves all three engines. Each counts its ids from the start, so the fixed 14 and
  // 15 below fit every round.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    auto engine = Engine("/var/www/app/index.php");
    ASSERT_TRUE(Got(*engine, 2));
    engine->SendXml(R"(<response command="breakpoint_list" transaction_id="14"><breakpoint type="line" )"
                    R"(filename="file:///home/me/shop/src/Cart.php" lineno="5" state="enabled" id="7001"/></response>)");
    session->Feed(".run\n");
    ASSERT_TRUE(Got(*engine, 3));
    engine->SendXml(R"(<response command="run" transaction_id="15" status="stopping"/>)");
    ASSERT_TRUE(Printed("break: stopped=1"));
    // Earlier rounds have left the same line in out, so a search would succeed at once; the count
    // taken before the close shows when a new one is added.
    const size_t disconnects = Count(out.str(), "Disconnect: ");
    engine->socket.disconnectFromHost();
    ASSERT_TRUE(Until([&] { return Count(out.str(), "Disconnect: ") > disconnects; }));
    // Checked in every round: the first must print the record and the later two must not add to
    // it. The list has no resolved attribute here, so the text says "was hit" and not "was placed
    // or hit".
    EXPECT_EQ(Count(out.str(), "unhit: None of your breakpoints was hit: the engine ran file:///var/www/app/index.php"), 1u)
        << out.str();
  }
}
