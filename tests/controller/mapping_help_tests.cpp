// The session tells the user once which mapping row would place the engine's
// file at a local copy among the open documents and the breakpoints' files.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "controller/controller_fixture.h"
#include "controller/SessionTables.h"

namespace {

using Cmds = std::vector<std::string>;
bool Has(const Cmds& sent, const std::string& command) {
  return std::find(sent.begin(), sent.end(), command) != sent.end();
}

class MappingHelpTest : public ControllerTest {
 protected:
  size_t Proposals() const {
    return static_cast<size_t>(std::count_if(views.offers.begin(), views.offers.end(), [](const FakeViews::Offer& o) {
      return o.text.find("No mapping row places") != std::string::npos;
    }));
  }
  static void StopAt(FakeEngine& e, const std::string& file, int line) {
    const int id = std::max({LastId(e, "run"), LastId(e, "step_into")});
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" "
           "command=\"run\" transaction_id=\"" + std::to_string(id) + "\" status=\"break\" reason=\"ok\">"
           "<xdebug:message filename=\"file://" + file + "\" lineno=\"" + std::to_string(line) +
           "\"></xdebug:message></response>");
  }
};

TEST_F(MappingHelpTest, AnOpenCopyIsProposedOncePerRemotePrefix) {
  editor.open = {"/home/me/shop/src/A.php"};
  FakeEngine& e = Connect();
  e.Send(InitXml("/srv/vireo-none/shop/src/A.php"));
  ASSERT_EQ(Proposals(), 1u);
  const std::string& said = views.offers.back().text;
  EXPECT_NE(said.find("remote file:///srv/vireo-none/ local /home/me/"), std::string::npos) << said;
  // Stops under the same remote prefix say nothing new.
  StopAt(e, "/srv/vireo-none/shop/src/A.php", 3);
  EXPECT_EQ(Proposals(), 1u);
}

TEST_F(MappingHelpTest, AStopInAnotherFileIsConsideredToo) {
  FakeEngine& e = Connect();
  e.Send(InitXml("/srv/vireo-none/site/index.php"));
  EXPECT_EQ(Proposals(), 0u);
  editor.open = {"/home/me/site/lib/B.php"};
  StopAt(e, "/srv/vireo-none/site/lib/B.php", 4);
  ASSERT_EQ(Proposals(), 1u);
  EXPECT_NE(views.offers.back().text.find("remote file:///srv/vireo-none/ local /home/me/"), std::string::npos)
      << views.offers.back().text;
}

TEST_F(MappingHelpTest, NoCopyNoProposal) {
  editor.open = {"/home/me/other/index.php"};
  FakeEngine& e = Connect();
  e.Send(InitXml("/srv/vireo-none/shop/src/A.php"));
  StopAt(e, "/srv/vireo-none/shop/src/A.php", 3);
  EXPECT_EQ(Proposals(), 0u);
}

// A local copy of a file the engine runs elsewhere: the proposal's button
// adds the row, saves it once and the engine's names go through it.
class MappingOfferTest : public MappingHelpTest {
 protected:
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vireo_offer_" + std::to_string(::getpid()));
  const std::string local = (dir / "shop/src/A.php").string();
  const std::string remote = "/srv/vireo-none/shop/src/A.php";
  const TMapRow row{"127.0.0.1", "KEY", "file:///srv/vireo-none/", dir.string() + "/"};

  void SetUp() override {
    std::filesystem::create_directories(dir / "shop/src");
    std::ofstream(local) << "<?php\n$a = 1;\n$b = 2;\n";
    editor.open = {local};
    editor.current = local;
    session.ToggleBreakpoint(local, 3);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The engine after its init, its breakpoint set (named 7 unless the
  // answer is held back) and its other commands taken.
  FakeEngine& Started(bool answer_set = true, const std::string& key = "KEY") {
    FakeEngine& e = Connect();
    e.Send(InitXml(remote, key));
    set_id = LastId(e, "breakpoint_set");
    run_ids[&e] = LastId(e, "run");
    const Cmds sent = e.Take();
    EXPECT_TRUE(Has(sent, "breakpoint_set -t line -f file://" + local + " -n 3 -s enabled -h 0 -o >="));
    if (answer_set) AnswerSet(e, set_id, "7");
    return e;
  }
  static void AnswerSet(FakeEngine& e, int id, const std::string& name) {
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_set\" transaction_id=\"" +
           std::to_string(id) + "\" id=\"" + name + "\"/>");
  }
  // The engine stops at the line of the remote file; the stack says so.
  void StopsAt(FakeEngine& e, int line) {
    Break(e, line);
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
           std::to_string(LastId(e, "stack_get")) + "\"><stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"file://" +
           remote + "\" lineno=\"" + std::to_string(line) + "\"/></response>");
  }
  static std::vector<std::string> BreakpointCommands(const Cmds& sent) {
    std::vector<std::string> out;
    for (const std::string& c : sent)
      if (c.rfind("breakpoint_set", 0) == 0 || c.rfind("breakpoint_remove", 0) == 0) out.push_back(c);
    return out;
  }
  // The transaction id of the last Started's breakpoint_set, and of each
  // engine's run at its init.
  int set_id = 0;
  std::map<const FakeEngine*, int> run_ids;
  // The engine stops at the line of the remote file, answering its last
  // run (the one of its init when that was taken).
  void Break(FakeEngine& e, int line) {
    const int run = LastId(e, "run");
    e.Send("<response xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" "
           "command=\"run\" transaction_id=\"" + std::to_string(run ? run : run_ids[&e]) +
           "\" status=\"break\" reason=\"ok\"><xdebug:message filename=\"file://" + remote + "\" lineno=\"" +
           std::to_string(line) + "\"></xdebug:message></response>");
  }
  const std::string mapped_set = "breakpoint_set -t line -f file:///srv/vireo-none/shop/src/A.php -n 3 -s enabled -h 0 -o >=";
};

TEST_F(MappingOfferTest, TheProposalComesWithTheButtonAndNamesTheEngine) {
  Started();
  ASSERT_EQ(views.offers.size(), 1u);
  EXPECT_EQ(views.offers[0].action, "Add mapping");
  const std::string& text = views.offers[0].text;
  for (const std::string& part : {"remote file:///srv/vireo-none/ local " + dir.string() + "/", std::string("127.0.0.1"),
                                  std::string("(IDE key KEY)"), std::string("Bypass all mapping")})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
  EXPECT_TRUE(messages.shown.empty()) << "the proposal is the offer alone";
}

// Accepted while the engine stops: one row for this engine's server and
// key, saved once; the breakpoint is set again under the engine's name of
// the file, and the stop (now and later) opens the local file.
TEST_F(MappingOfferTest, AcceptingAddsOneRowSavesOnceAndTheEngineUsesIt) {
  FakeEngine& e = Started();
  Break(e, 2);
  e.Take();
  views.offers.at(0).answer(true);
  EXPECT_EQ(plugin.config.maps, (TMaps{row}));
  EXPECT_FALSE(plugin.config.local_setup) << "no row applies in the local setup";
  ASSERT_EQ(plugin.saved.size(), 1u);
  EXPECT_EQ(plugin.saved[0].maps, (TMaps{row}));
  EXPECT_FALSE(plugin.saved[0].local_setup);
  const Cmds sent = e.Take();
  EXPECT_EQ(BreakpointCommands(sent), (Cmds{"breakpoint_remove -d 7", mapped_set}));
  EXPECT_TRUE(Has(sent, "stack_get")) << "the place it stands at is shown again";
  e.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"" +
         std::to_string(LastId(e, "stack_get")) + "\"><stack where=\"{main}\" level=\"0\" type=\"file\" filename=\"file://" +
         remote + "\" lineno=\"2\"/></response>");
  EXPECT_EQ(editor.current, local);
  EXPECT_EQ(editor.Lines(local, kCurrentLineMarker), (std::vector<int>{2}));

  session.DoResume(TRun::Run);
  StopsAt(e, 3);
  EXPECT_EQ(editor.current, local);
  EXPECT_EQ(editor.Lines(local, kCurrentLineMarker), (std::vector<int>{3}));
  EXPECT_EQ(plugin.config.maps.size(), 1u);
  EXPECT_EQ(plugin.saved.size(), 1u);
  EXPECT_EQ(views.offers.size(), 1u) << "the prefix is not proposed again";
}

// Accepted before the engine named the breakpoint: once it has, and takes
// commands, the breakpoint goes and comes back under the mapped name.
TEST_F(MappingOfferTest, ABreakpointWhoseSetIsOnTheWayIsSetAgainOnceNamed) {
  FakeEngine& e = Started(false);
  views.offers.at(0).answer(true);
  EXPECT_TRUE(BreakpointCommands(e.Take()).empty()) << "nothing to remove before the engine names it";
  AnswerSet(e, set_id, "9");
  Break(e, 2);
  EXPECT_EQ(BreakpointCommands(e.Take()), (Cmds{"breakpoint_remove -d 9", mapped_set}));
}

TEST_F(MappingOfferTest, DecliningChangesNothingAndTheProposalDoesNotComeBack) {
  FakeEngine& e = Started();
  const TVireoNppPluginConfig before = plugin.config;
  views.offers.at(0).answer(false);
  EXPECT_TRUE(plugin.config.maps.empty());
  EXPECT_EQ(plugin.config.local_setup, before.local_setup);
  EXPECT_TRUE(plugin.saved.empty());
  EXPECT_TRUE(e.Take().empty());
  StopsAt(e, 3);
  EXPECT_EQ(views.offers.size(), 1u);
  EXPECT_TRUE(editor.Lines(local, kCurrentLineMarker).empty()) << "the stop is not mapped";
}

// The settings file cannot be written: the user is told what failed and
// what to do, and the row holds for the session, also after the settings
// are read again from the file that lacks it.
TEST_F(MappingOfferTest, AFailedSaveIsSaidAndTheRowStillApplies) {
  plugin.save_fault = "cannot write /ro/vireo.ini: Permission denied";
  FakeEngine& e = Started();
  views.offers.at(0).answer(true);
  ASSERT_EQ(messages.shown.size(), 1u);
  const std::string& said = messages.shown[0];
  for (const char* part : {"could not be saved", "Permission denied", "Config dialog"})
    EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
  plugin.config = {};  // read again: the file has no such row
  session.UpdateConfig();
  StopsAt(e, 3);
  EXPECT_EQ(editor.current, local);
  EXPECT_EQ(editor.Lines(local, kCurrentLineMarker), (std::vector<int>{3}));
}

// The row is for the engine that prompted it: another developer's engine
// (another IDE key) keeps its breakpoints as they were sent.
TEST_F(MappingOfferTest, TheRowLeavesEnginesOfOtherKeysAlone) {
  FakeEngine& ann = Started(true, "ann");
  FakeEngine& bob = Started(true, "bob");
  ASSERT_EQ(views.offers.size(), 1u);
  views.offers[0].answer(true);
  EXPECT_EQ(plugin.config.maps, (TMaps{{"127.0.0.1", "ann", "file:///srv/vireo-none/", dir.string() + "/"}}));
  Break(ann, 2);
  Break(bob, 2);
  EXPECT_EQ(BreakpointCommands(ann.Take()), (Cmds{"breakpoint_remove -d 7", mapped_set}));
  EXPECT_TRUE(BreakpointCommands(bob.Take()).empty());
}

}  // namespace
