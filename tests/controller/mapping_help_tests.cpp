// The session tells the user once which mapping row would place the engine's
// file at a local copy among the open documents and the breakpoints' files.
#include <algorithm>

#include "controller/controller_fixture.h"

namespace {

class MappingHelpTest : public ControllerTest {
 protected:
  size_t Proposals() const {
    return static_cast<size_t>(std::count_if(messages.shown.begin(), messages.shown.end(), [](const std::string& m) {
      return m.find("No mapping row places") != std::string::npos;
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
  const std::string& said = messages.shown.back();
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
  EXPECT_NE(messages.shown.back().find("remote file:///srv/vireo-none/ local /home/me/"), std::string::npos)
      << messages.shown.back();
}

TEST_F(MappingHelpTest, NoCopyNoProposal) {
  editor.open = {"/home/me/other/index.php"};
  FakeEngine& e = Connect();
  e.Send(InitXml("/srv/vireo-none/shop/src/A.php"));
  StopAt(e, "/srv/vireo-none/shop/src/A.php", 3);
  EXPECT_EQ(Proposals(), 0u);
}

}  // namespace
