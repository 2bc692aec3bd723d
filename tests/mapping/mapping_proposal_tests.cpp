// The row proposed for an engine's file that no row places, from local files
// with the same path tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapping/MappingProposal.h"

namespace {

// Checks how a mapping row is guessed, first without state and then with it. Each table entry
// gives ProposeMapping an engine URI and some local candidates, and expects a pair of prefixes or
// nothing. TMappingHelp is then called several times on one object, because a proposal it has made
// silences later ones for the same remote prefix until Forget, so the order of those calls
// matters.
struct ProposalCase {
  const char* name;
  const char* uri;
  std::vector<std::string> candidates;
  // Empty remote: no proposal.
  const char* remote;
  const char* local;
};
// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const ProposalCase& c, std::ostream* os) { *os << c.name; }

const ProposalCase kCases[] = {
    {"no candidates", "file:///var/www/app/src/Cart.php", {}, "", ""},
    {"no file shares the tail", "file:///var/www/app/src/Cart.php",
     {"/home/me/shop/src/Order.php", "/home/me/shop/lib/Cart.php.bak"}, "", ""},
    {"one match", "file:///var/www/app/src/Cart.php", {"/home/me/shop/src/Cart.php"}, "file:///var/www/app/",
     "/home/me/shop/"},
    {"the longest tail wins", "file:///var/www/app/src/Model/Cart.php",
     {"/home/me/other/Model/Cart.php", "/home/me/shop/src/Model/Cart.php", "/home/me/x/Cart.php"},
     "file:///var/www/app/", "/home/me/shop/"},
    {"two rows with the same tail are ambiguous", "file:///var/www/app/src/Cart.php",
     {"/home/me/shop/src/Cart.php", "/home/me/shop-old/src/Cart.php"}, "", ""},
    {"a longer tail settles a tie below it", "file:///var/www/app/src/Cart.php",
     {"/home/me/a/src/Cart.php", "/home/me/b/src/Cart.php", "/home/me/app/src/Cart.php"}, "file:///var/www/",
     "/home/me/"},
    {"the same file twice is one row", "file:///var/www/app/src/Cart.php",
     {"/home/me/shop/src/Cart.php", "/home/me/shop/src/Cart.php"}, "file:///var/www/app/", "/home/me/shop/"},
    {"the file name alone is not enough", "file:///var/www/app/index.php", {"/home/me/site/index.php"}, "", ""},
    {"a name alone never outweighs nothing", "file:///var/www/index.php",
     {"/home/me/site/index.php", "/home/me/site/src/index.php"}, "", ""},
    {"the same path on both sides is no mapping", "file:///home/me/shop/src/Cart.php",
     {"/home/me/shop/src/Cart.php"}, "", ""},
    {"parts compare whole, not as text", "file:///var/www/app/xsrc/Cart.php", {"/home/me/shop/src/Cart.php"}, "",
     ""},
    {"case differs on a unix engine", "file:///var/www/app/Src/Cart.php", {"/home/me/shop/src/Cart.php"}, "", ""},
    {"a windows engine ignores case", "file:///C:/inetpub/App/Src/Cart.php", {"/home/me/shop/src/cart.php"},
     "file:///C:/inetpub/App/", "/home/me/shop/"},
    {"a drive letter is no shared folder", "file:///C:/src/Cart.php", {"/home/me/C:/src/Cart.php"}, "", ""},
    {"an escaped space is decoded", "file:///var/www/my%20app/src/My%20Cart.php",
     {"/home/me/my shop/src/My Cart.php"}, "file:///var/www/my app/", "/home/me/my shop/"},
    {"the whole remote path is the tail", "file:///src/Cart.php", {"/home/me/shop/src/Cart.php"}, "file:///",
     "/home/me/shop/"},
    {"doubled slashes are one separator", "file:///var/www//app/src//Cart.php", {"/home/me/shop/src/Cart.php"},
     "file:///var/www//app/", "/home/me/shop/"},
    {"a malformed escape", "file:///var/www/app/src/Cart%2.php", {"/home/me/shop/src/Cart%2.php"}, "", ""},
    {"not a file URI", "dbgp://var/www/app/src/Cart.php", {"/home/me/shop/src/Cart.php"}, "", ""},
};

class MappingProposal : public testing::TestWithParam<ProposalCase> {};

TEST_P(MappingProposal, ProposesTheRowOfTheLongestUnambiguousTail) {
  const ProposalCase& c = GetParam();
  const auto proposal = ProposeMapping(c.uri, c.candidates);
  if (std::string(c.remote).empty()) {
    // The streamed text is evaluated only when the check fails, that is when there is a proposal
    // to dereference.
    EXPECT_FALSE(proposal.has_value()) << proposal->remote << " -> " << proposal->local;
    return;
  }
  // Must be an ASSERT: the lines below dereference the optional.
  ASSERT_TRUE(proposal.has_value());
  EXPECT_EQ(proposal->remote, c.remote);
  EXPECT_EQ(proposal->local, c.local);
}

// Without a name generator the cases are numbered by position, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, MappingProposal, testing::ValuesIn(kCases));

}  // namespace

namespace {

const std::string kUri = "file:///var/www/app/src/Cart.php";
const std::vector<std::string> kShopFile = {"/home/me/shop/src/Cart.php"};

TEST(MappingHelp, ProposesEachRemotePrefixOncePerSession) {
  TMappingHelp help;
  const auto first = help.Consider(kUri, "", kShopFile, {});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->remote, "file:///var/www/app/");
  // Another file under the same prefix, at the next stop.
  EXPECT_FALSE(help.Consider("file:///var/www/app/src/Order.php", "", {"/home/me/shop/src/Order.php"}, {}));
  // The same file now comes in as a breakpoint instead of an open document; the prefix stays
  // silenced whichever list the match comes from.
  EXPECT_FALSE(help.Consider(kUri, "", {}, kShopFile));
  // Forget starts a new session, so the call that was refused just above now gives a proposal.
  help.Forget();
  EXPECT_TRUE(help.Consider(kUri, "", {}, kShopFile));
}

TEST(MappingHelp, APlacedFileIsMatchedAgainstBreakpointsElsewhereOnly) {
  TMappingHelp help;
  const std::string copy = "/tmp/copy/src/Cart.php";
  const std::string copy_uri = "file:///tmp/copy/src/Cart.php";
  // An open document with the same tail is the user reading another copy.
  EXPECT_FALSE(help.Consider(copy_uri, copy, kShopFile, {}));
  // A breakpoint in the very file the engine runs will hit.
  EXPECT_FALSE(help.Consider(copy_uri, copy, {}, {copy, kShopFile[0]}));
  // The only breakpoint lies in another file with the tail src/Cart.php, so it would not hit in
  // the copy; cutting that tail gives the two prefixes below.
  const auto proposal = help.Consider(copy_uri, copy, {}, kShopFile);
  ASSERT_TRUE(proposal.has_value());
  EXPECT_EQ(proposal->remote, "file:///tmp/copy/");
  EXPECT_EQ(proposal->local, "/home/me/shop/");
}

}  // namespace
