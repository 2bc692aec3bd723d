// Translation between engine URIs and local paths on a live connection:
// rows, switches, the fallback to source copies and the messages the user
// sees when a file cannot be translated.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mapping/mapping_fixture.h"

namespace {

using namespace vireo_files_test;

// Runs the path mapper in both directions, mostly on a real connection over a fake transport, and
// compares the mapped name, the messages shown and the commands sent. A test first announces an
// engine, which fixes the address and IDE key that rows are filtered by, then sets rows or
// switches, then maps. A file that ends as a source copy also leaves one "source" command and one
// entry in source_files, and the copy's name maps back to its URI. The fields of a row are engine
// address, IDE key, remote prefix and local prefix, where an empty address or key fits any engine.
const TMapRow kWwwRow = {"", "", "file:///var/www/", "/home/me/www/"};

using PathMapping = ConnectionFixture;

// --- remote to local with the single www row, both switches off ----------

struct RemoteCase {
  // As the engine sends it, so it may still be percent-encoded.
  const char* uri;
  const char* local;
};
void PrintTo(const RemoteCase& c, std::ostream* os) { *os << c.uri; }

const RemoteCase kWwwRowCases[] = {
    {"file:///var/www/app/index.php", "/home/me/www/app/index.php"},
    // The prefix is compared without ASCII case; the rest keeps its case.
    {"FILE:///VAR/WWW/app/x.php", "/home/me/www/app/x.php"},
    {"file:///Var/Www/App/X.PHP", "/home/me/www/App/X.PHP"},
    // Decoded before matching and kept decoded.
    {"file:///var/www/my%20file.php", "/home/me/www/my file.php"},
    {"file:///var/www/a+b.php", "/home/me/www/a b.php"},
    {"file:///var/www/%C3%A9t%C3%A9.php", "/home/me/www/\xC3\xA9t\xC3\xA9.php"},
    {"file%3A%2F%2F%2Fvar%2Fwww%2Fenc.php", "/home/me/www/enc.php"},
    {"file:///var/www/", "/home/me/www/"},
};

class WwwRowRemote : public ConnectionFixture, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(WwwRowRemote, MapsWithoutMessageOrRequest) {
  Announce("K");
  // The rows are set after the init packet; Announce maps the script's own URI under local_setup,
  // so rows would not have affected it.
  sock->maps = {kWwwRow};
  EXPECT_EQ(sock->MapRemoteFile(GetParam().uri), GetParam().local);
  EXPECT_TRUE(messages.texts.empty());
  // Also shows that the announcement itself sent no command, which is why later tests can expect
  // transaction id 1.
  EXPECT_TRUE(transport->Lines().empty());
  EXPECT_TRUE(sock->source_files.empty());
}

INSTANTIATE_TEST_SUITE_P(Mapping, WwwRowRemote, ::testing::ValuesIn(kWwwRowCases));

// --- local to remote with the single www row ------------------------------

struct LocalCase {
  const char* local;
  const char* uri;
};
void PrintTo(const LocalCase& c, std::ostream* os) { *os << c.local; }

// The local prefix folds ASCII case as well: /HOME/ME/WWW/ is matched and replaced as a whole, so
// its capitals do not reach the URI.
const LocalCase kWwwRowLocalCases[] = {
    {"/home/me/www/app/index.php", "file:///var/www/app/index.php"},
    {"/HOME/ME/WWW/app/index.php", "file:///var/www/app/index.php"},
    // A row-built URI is not URL-encoded.
    {"/home/me/www/my file.php", "file:///var/www/my file.php"},
    {"/home/me/www/\xC3\xA9.php", "file:///var/www/\xC3\xA9.php"},
};

class WwwRowLocal : public ConnectionFixture, public ::testing::WithParamInterface<LocalCase> {};

TEST_P(WwwRowLocal, MapsBack) {
  Announce("K");
  sock->maps = {kWwwRow};
  EXPECT_EQ(sock->MapLocalFile(GetParam().local), GetParam().uri);
  EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Mapping, WwwRowLocal, ::testing::ValuesIn(kWwwRowLocalCases));

// --- which row wins ------------------------------------------------------

struct RowsCase {
  // Also becomes part of the GoogleTest test name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Tried from first to last; each row is address, IDE key, remote prefix, local prefix.
  TMaps rows;
  const char* server;  // proxied address of the engine
  const char* idekey;
  const char* uri;
  const char* local;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

// Every table ends in a catch-all row, so a row wrongly skipped or wrongly
// taken shows as a different local path.
const RowsCase kRowsCases[] = {
    {"NoTrailingSeparator",
     {{"", "", "file:///var/www", "/home/me/www"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/home/me/www/a.php"},
    {"EmptyRemotePathMatchesAll",
     {{"", "", "", "/mirror/"}},
     "10.0.0.6", "K", "file:///srv/a.php", "/mirror/file:///srv/a.php"},
    {"OtherIpSkipped",
     {{"10.0.0.5", "", "file:///var/www/", "/five/"}, {"", "", "file:///var/www/", "/any/"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/any/a.php"},
    {"SameIpApplies",
     {{"10.0.0.6", "", "file:///var/www/", "/six/"}, {"", "", "file:///var/www/", "/any/"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/six/a.php"},
    {"IdeKeyApplies",
     {{"10.0.0.5", "", "file:///var/www/", "/five/"},
      {"", "K", "file:///var/www/", "/key/"},
      {"", "", "file:///var/www/", "/any/"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/key/a.php"},
    {"OtherIdeKeySkipped",
     {{"", "OTHER", "file:///var/www/", "/other/"}, {"", "", "file:///var/www/", "/any/"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/any/a.php"},
    {"IdeKeyCaseSensitive",
     {{"", "k", "file:///var/www/", "/lower/"}, {"", "", "file:///var/www/", "/any/"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/any/a.php"},
    {"IpAndKeyBothNeeded",
     {{"10.0.0.6", "OTHER", "file:///var/www/", "/both/"}, {"", "", "file:///var/www/", "/any/"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/any/a.php"},
    // A team on one server: each developer's IDE key picks their own folder.
    {"TeamRowOfTheFirstKey",
     {{"10.0.0.6", "ann", "file:///var/www/app/", "/home/ann/app/"},
      {"10.0.0.6", "bob", "file:///var/www/app/", "/home/bob/app/"},
      {"", "", "file:///var/www/app/", "/any/"}},
     "10.0.0.6", "ann", "file:///var/www/app/a.php", "/home/ann/app/a.php"},
    {"TeamRowOfTheSecondKey",
     {{"10.0.0.6", "ann", "file:///var/www/app/", "/home/ann/app/"},
      {"10.0.0.6", "bob", "file:///var/www/app/", "/home/bob/app/"},
      {"", "", "file:///var/www/app/", "/any/"}},
     "10.0.0.6", "bob", "file:///var/www/app/a.php", "/home/bob/app/a.php"},
    {"FirstApplyingRowWins",
     {{"", "", "file:///var/", "/var-row/"}, {"", "", "file:///var/www/", "/www-row/"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/var-row/www/a.php"},
    {"NonMatchingPrefixFallsThrough",
     {{"", "", "file:///srv/", "/srv-row/"}, {"", "", "file:///var/", "/var-row/"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "/var-row/www/a.php"},
    {"ShortUriDoesNotMatch",
     {{"", "", "file:///var/www/long/", "/long/"}, {"", "", "file:///var/", "/var-row/"}},
     "10.0.0.6", "K", "file:///var/www/", "/var-row/www/"},
    // Only A to Z fold; é and É are different prefixes.
    {"NonAsciiCaseNotFolded",
     {{"", "", "file:///srv/\xC3\x89/", "/upper/"}, {"", "", "file:///srv/", "/srv-row/"}},
     "10.0.0.6", "K", "file:///srv/\xC3\xA9/a.php", "/srv-row/\xC3\xA9/a.php"},
    // Only the exact marker means a source copy.
    {"LowerCaseMarkerIsAPath",
     {{"", "", "file:///var/www/", "dbgp:"}},
     "10.0.0.6", "K", "file:///var/www/a.php", "dbgp:a.php"},
};

class RowSelection : public ConnectionFixture, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(RowSelection, PicksTheFirstApplyingMatchingRow) {
  Announce(GetParam().idekey, GetParam().server);
  // If the proxied address had not become the engine's address, the rows with an address would be
  // filtered against the wrong one and the result below would mean little.
  ASSERT_EQ(sock->Init().server, GetParam().server);
  sock->maps = GetParam().rows;
  EXPECT_EQ(sock->MapRemoteFile(GetParam().uri), GetParam().local);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(transport->Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Mapping, RowSelection, ::testing::ValuesIn(kRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The mapper on its own, told nothing but the engine's address and IDE key,
// chooses as the connection does.
class BareMapper : public TPathMapper {
 public:
  BareMapper(std::string server, std::string idekey)
      : server_(std::move(server)), idekey_(std::move(idekey)) {}
  // Filled by the two overrides below in place of a message window and a "source" command.
  std::vector<std::string> messages, requests;

 protected:
  // Returned by reference, so it refers to a member and is valid only as long as the mapper lives.
  const std::string& MappingServer() const override { return server_; }
  const std::string& MappingIdeKey() const override { return idekey_; }
  void ShowMappingMessage(const std::string& text) override { messages.push_back(text); }
  // Only records the URI; nothing is fetched, so a test can see that a copy was asked for without
  // having a transport.
  void RequestSource(const std::string& uri) override { requests.push_back(uri); }

 private:
  std::string server_, idekey_;
};

// Shares its table with RowSelection but not the connection fixture, so there is no transport and
// no temporary directory here. A new entry in the table must therefore pass in both suites.
class BareRowSelection : public ::testing::TestWithParam<RowsCase> {};

TEST_P(BareRowSelection, PicksTheSameRowWithoutAConnection) {
  BareMapper mapper(GetParam().server, GetParam().idekey);
  mapper.maps = GetParam().rows;
  EXPECT_EQ(mapper.MapRemoteFile(GetParam().uri), GetParam().local);
  EXPECT_TRUE(mapper.messages.empty());
  // Each expected path comes from a row, so a request here would mean that the mapper had fallen
  // back to a source copy.
  EXPECT_TRUE(mapper.requests.empty());
}

INSTANTIATE_TEST_SUITE_P(Mapping, BareRowSelection, ::testing::ValuesIn(kRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BareMapperMessages, NameTheAddressAndKeyTheMapperWasGiven) {
  BareMapper mapper("10.0.0.6", "K");
  mapper.maps = {{"10.0.0.5", "", "file:///var/www/", "/five/"}};
  EXPECT_EQ(mapper.MapLocalFile("/five/a.php"), "");
  EXPECT_EQ(mapper.messages,
            std::vector<std::string>{"Unable to map filename: /five/a.php (ip: 10.0.0.6 idekey: K) unix: True"});
}

// The reverse direction filters rows by the same rules and knows no marker.
TEST_F(PathMapping, ReverseMappingSkipsRowsOfOtherEngines) {
  // The four rows have the same local prefix, so only the filter can tell them apart: the first
  // fails on the address, the second on the key, and the third applies before the catch-all is
  // reached.
  Announce("K", "10.0.0.6");
  sock->maps = {{"10.0.0.5", "", "file:///five/", "/home/me/www/"},
                {"", "OTHER", "file:///other/", "/home/me/www/"},
                {"", "K", "file:///key/", "/home/me/www/"},
                {"", "", "file:///any/", "/home/me/www/"}};
  EXPECT_EQ(sock->MapLocalFile("/home/me/www/a.php"), "file:///key/a.php");
}

TEST_F(PathMapping, ReverseMappingFirstRowWins) {
  Announce("K");
  sock->maps = {{"", "", "file:///one/", "/home/"}, {"", "", "file:///two/", "/home/me/"}};
  EXPECT_EQ(sock->MapLocalFile("/home/me/a.php"), "file:///one/me/a.php");
}

// --- source copies ---------------------------------------------------------

TEST_F(PathMapping, CopyNameIsTheEncodedUriInAPrivateFolder) {
  const std::string dir = CopyDir();
  ASSERT_FALSE(dir.empty());
  // The folder's path ends in a separator, so the first parent_path only drops that and the second
  // one steps up to the temporary directory.
  EXPECT_EQ(std::filesystem::path(dir).parent_path().parent_path(), tmp.path);
  EXPECT_EQ(sock->GetSourceCopyName("file:///var/www/index.php"),
            dir + "dbgp_file%3A%2F%2F%2Fvar%2Fwww%2Findex.php");
  // A URI that is no file is named the same way: the colon becomes %3A and each slash %2F, which
  // keeps the whole URI in a single file name.
  EXPECT_EQ(sock->GetSourceCopyName("dbgp://3"), dir + "dbgp_dbgp%3A%2F%2F3");
}

TEST_F(PathMapping, MarkerRowGivesACopyThatMapsBack) {
  Announce("K");
  // The marker row comes first and its prefix does not overlap the www row. A marker in place of a
  // local prefix asks for a copy on purpose, so no warning is shown.
  sock->maps = {{"", "", "file:///var/gen/", "DBGP:"}, kWwwRow};
  const std::string uri = "file:///var/gen/cache.php";
  const std::string copy = sock->MapRemoteFile(uri);
  EXPECT_EQ(copy, CopyName(uri));
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(transport->Lines(), std::vector<std::string>{"source -i 1 -f " + uri});
  EXPECT_EQ(sock->source_files, std::vector<std::string>{uri});
  EXPECT_EQ(sock->FindSourceUri(copy), uri);
  // The copy is found by its name among the registered sources; neither row has a local prefix
  // that would fit it.
  EXPECT_EQ(sock->MapLocalFile(copy), uri);
  EXPECT_TRUE(messages.texts.empty());
  // Still the one command from the first mapping: mapping back asks the engine for nothing.
  EXPECT_EQ(transport->Lines().size(), 1u);
}

// A copy maps back to its URI whatever the switches and rows say.
TEST_F(PathMapping, CopyMapsBackBeforeSwitchesAndRows) {
  Announce("K", "10.0.0.6");
  // The copy has to be made before the switch and the row are set; mapping back relies on the URI
  // registered here.
  const std::string copy = sock->MapRemoteFile("dbgp://7");
  sock->local_setup = true;
  sock->maps = {{"", "", "file:///elsewhere/", tmp.path + "/"}};
  EXPECT_EQ(sock->MapLocalFile(copy), "dbgp://7");
  // The name has to match in full: one extra character, or the scheme in capitals as on the next
  // line, finds nothing.
  EXPECT_EQ(sock->FindSourceUri(copy + "x"), "");
  EXPECT_EQ(sock->FindSourceUri(CopyDir() + "dbgp_DBGP%3A%2F%2F7"), "");
}

TEST_F(PathMapping, SameUriTwiceSendsOneSourceCommand) {
  Announce("K");
  const std::string first = sock->MapRemoteFile("dbgp://5");
  // The URI is already registered, so the second call only returns the name.
  const std::string second = sock->MapRemoteFile("dbgp://5");
  EXPECT_EQ(first, second);
  // Asking for the name directly gives the same path and, as the single command below shows, sends
  // nothing.
  EXPECT_EQ(sock->GetSourceCopyName("dbgp://5"), first);
  EXPECT_EQ(transport->Lines(), std::vector<std::string>{"source -i 1 -f dbgp://5"});
  EXPECT_EQ(sock->source_files, std::vector<std::string>{"dbgp://5"});
  EXPECT_TRUE(messages.texts.empty());
}

// The request and the copy's name carry the decoded URI.
TEST_F(PathMapping, CopyOfAnEncodedUriUsesTheDecodedUri) {
  Announce("K");
  // Forces a copy without a warning, which leaves the request and the name as the only things to
  // compare.
  sock->use_source = true;
  const std::string copy = sock->MapRemoteFile("file:///var/%C3%A9.php");
  // The name is encoded afresh from the decoded URI, so %C3%A9 appears here again, while the
  // request below carries the two raw bytes.
  EXPECT_EQ(copy, CopyDir() + "dbgp_file%3A%2F%2F%2Fvar%2F%C3%A9.php");
  EXPECT_EQ(transport->Lines(), std::vector<std::string>{"source -i 1 -f file:///var/\xC3\xA9.php"});
}

// A decoded URI with a space goes out in DBGp's quoted form.
TEST_F(PathMapping, SourceRequestForUriWithSpaceIsQuoted) {
  Announce("K");
  sock->use_source = true;
  sock->MapRemoteFile("file:///var/my%20x.php");
  EXPECT_EQ(transport->Lines(), std::vector<std::string>{"source -i 1 -f \"file:///var/my x.php\""});
  // The quotes belong to the command line only; the list keeps the bare URI, since copies are
  // looked up by it.
  EXPECT_EQ(sock->source_files, std::vector<std::string>{"file:///var/my x.php"});
}

// --- switches -------------------------------------------------------------

struct SwitchCase {
  const char* name;
  bool use_source;
  bool local_setup;
  const char* uri;
  const char* local;  // empty: the source copy of the decoded URI
  const char* message;  // empty: no message
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// With local_setup on, a file URI with a plain Unix path gives that path, even if use_source is on
// too. With only use_source on, the result is a quiet copy. With both off and no rows, the URI's
// own path is taken if such a file exists. What cannot be placed becomes a copy with a warning,
// except that dbgp URIs are fetched silently, as they name no file.
const SwitchCase kSwitchCases[] = {
    {"UseSourceFileUri", true, false, "file:///var/www/a.php", "", ""},
    {"UseSourceDbgpUri", true, false, "dbgp://1", "", ""},
    {"LocalSetupBeatsUseSource", true, true, "file:///var/www/a.php", "/var/www/a.php", ""},
    {"LocalSetupUnixUri", false, true, "file:///var/x.php", "/var/x.php", ""},
    {"LocalSetupDecodes", false, true, "file:///var/my%20x.php", "/var/my x.php", ""},
    {"LocalSetupDbgpUri", false, true, "dbgp://2", "", ""},
    {"LocalSetupDriveLetter", false, true, "file:///C:/x.php", "",
     "Unable to map remote: file:///C:/x.php (ip: 127.0.0.1 idekey: K local_setup) fallback to "
     "source"},
    {"LocalSetupOtherScheme", false, true, "http://host/x.php", "",
     "Unable to map remote: http://host/x.php (ip: 127.0.0.1 idekey: K local_setup) fallback to "
     "source"},
    {"BothOnDbgpUri", true, true, "dbgp://3", "", ""},
    {"NoRowsDbgpUri", false, false, "dbgp://4", "", ""},
    {"NoRowsMissingFile", false, false, "file:///nonexistent/vireo/x.php", "",
     "Unable to map remote: file:///nonexistent/vireo/x.php (ip: 127.0.0.1 idekey: K) fallback to "
     "source"},
    {"NoRowsDriveLetter", false, false, "file:///C:/x.php", "",
     "Unable to map remote: file:///C:/x.php (ip: 127.0.0.1 idekey: K) fallback to source"},
    // The message shows the decoded URI.
    {"NoRowsMessageDecoded", false, false, "file:///nonexistent/%C3%A9.php", "",
     "Unable to map remote: file:///nonexistent/\xC3\xA9.php (ip: 127.0.0.1 idekey: K) fallback "
     "to source"},
};

class Switches : public ConnectionFixture, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, MapRemoteFile) {
  const SwitchCase& c = GetParam();
  Announce("K");
  sock->use_source = c.use_source;
  sock->local_setup = c.local_setup;
  // The connection decodes before it does anything else, so the copy's name, the request and the
  // list are compared with the decoded form.
  const std::string decoded = UrlDecode(c.uri);
  const std::string result = sock->MapRemoteFile(c.uri);
  // Tests the first character, so an empty string selects the branch for a source copy.
  if (*c.local) {
    EXPECT_EQ(result, c.local);
    EXPECT_TRUE(transport->Lines().empty());
    EXPECT_TRUE(sock->source_files.empty());
  } else {
    EXPECT_EQ(result, CopyName(decoded));
    // The expected command has no quotes, which holds only while no entry that ends as a copy
    // decodes to a URI with a space.
    EXPECT_EQ(transport->Lines(), std::vector<std::string>{"source -i 1 -f " + decoded});
    EXPECT_EQ(sock->source_files, std::vector<std::string>{decoded});
  }
  if (*c.message) {
    EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
  } else {
    EXPECT_TRUE(messages.texts.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Mapping, Switches, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// local_setup wins over the rows too: its result does not depend on them.
TEST_F(PathMapping, LocalSetupIgnoresRows) {
  Announce("K");
  sock->maps = {kWwwRow};
  sock->local_setup = true;
  // The row would have given /home/me/www/a.php; local_setup takes the URI's own path.
  EXPECT_EQ(sock->MapRemoteFile("file:///var/www/a.php"), "/var/www/a.php");
}

TEST_F(PathMapping, NoRowsExistingFileGivesItsPath) {
  Announce("K");
  const std::string path = tmp.path + "/exists here.php";
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // mapping looks for it.
  std::ofstream(path) << "<?php\n";
  // The escaped space shows that the disk is searched for the decoded path, not for the text of
  // the URI.
  const std::string uri = "file://" + tmp.path + "/exists%20here.php";
  EXPECT_EQ(sock->MapRemoteFile(uri), path);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(transport->Lines().empty());
}

// A directory exists but is no script: it is fetched like a missing file.
TEST_F(PathMapping, NoRowsDirectoryIsNotAnExistingFile) {
  Announce("K");
  // The first element is spelled as a std::string because both elements of the list must have one
  // type for the loop to deduce it.
  for (const std::string& uri : {std::string("file:///"), "file://" + tmp.path}) {
    messages.texts.clear();
    EXPECT_EQ(sock->MapRemoteFile(uri), CopyName(uri)) << uri;
    EXPECT_EQ(messages.texts.size(), 1u) << uri;
  }
}

// The address in the message is the proxied one from the init packet, not that of the transport's
// peer.
TEST_F(PathMapping, MessageNamesTheEngine) {
  Announce("sess-1", "10.0.0.6");
  sock->MapRemoteFile("file:///nonexistent/vireo/x.php");
  EXPECT_EQ(messages.texts,
            std::vector<std::string>{"Unable to map remote: file:///nonexistent/vireo/x.php (ip: "
                                     "10.0.0.6 idekey: sess-1) fallback to source"});
}

// Every frame that needs a copy tells the user again, but asks only once.
TEST_F(PathMapping, RepeatedUnmappableFileWarnsEachTimeRequestsOnce) {
  Announce("K");
  sock->MapRemoteFile("file:///nonexistent/vireo/x.php");
  sock->MapRemoteFile("file:///nonexistent/vireo/x.php");
  EXPECT_EQ(messages.texts.size(), 2u);
  EXPECT_EQ(transport->Lines().size(), 1u);
}

// --- UriToPath and remote_unix --------------------------------------------

TEST(UriToPath, PosixPathsOnly) {
  struct {
    const char* uri;
    const char* path;
  } const cases[] = {
      {"file:///var/x.php", "/var/x.php"},
      {"file:///var/my x.php", "/var/my x.php"},  // no decoding here
      {"file:///var/my%20x.php", "/var/my%20x.php"},
      {"file:///", "/"},
      {"file:///C:/x.php", ""},
      {"file:///c:/x.php", ""},
      {"file:///C:", ""},
      {"FILE:///var/x.php", ""},
      {"file://host/x.php", ""},
      {"dbgp://3", ""},
      {"/var/x.php", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TPathMapper::UriToPath(c.uri), c.path) << c.uri;
  }
}

TEST_F(PathMapping, RemoteUnixFollowsTheUriTranslatedLast) {
  struct {
    const char* uri;
    bool unix_uri;
  } const cases[] = {
      {"file:///C:/x.php", false},  {"file:///var/x.php", true},  {"file:///c:/x.php", false},
      {"dbgp://1", true},           {"file:///C%3A/x.php", false}, {"file:///C", true},
      {"file:///C:", false},        {"file:///Cx/x.php", true},    {"http://C:/x", true},
  };
  Announce("K");
  // Turns each URI into a copy without a warning; the flag is updated all the same.
  sock->use_source = true;
  for (const auto& c : cases) {
    sock->MapRemoteFile(c.uri);
    EXPECT_EQ(sock->remote_unix, c.unix_uri) << c.uri;
  }
}

// --- local to remote without rows ------------------------------------------

TEST_F(PathMapping, LocalSetupWritesTheEngineUriForm) {
  Announce("K");
  sock->local_setup = true;
  // Here the path is percent-encoded but its slashes stay, unlike in a copy's name, where they are
  // escaped too.
  EXPECT_EQ(sock->MapLocalFile("/home/me/my dir/\xC3\xA9.php"),
            "file:///home/me/my%20dir/%C3%A9.php");
  sock->SetBreakpoint("/home/me/my dir/\xC3\xA9.php", 3);
  // With the space encoded, the argument needs no quotes. The id is 1 because MapLocalFile above
  // sent nothing.
  EXPECT_EQ(transport->Lines(),
            std::vector<std::string>{
                "breakpoint_set -i 1 -t line -f file:///home/me/my%20dir/%C3%A9.php -n 3"});
  EXPECT_TRUE(messages.texts.empty());
}

// local_setup comes before the rows in this direction.
TEST_F(PathMapping, LocalSetupBeatsRowsWhenMappingBack) {
  Announce("K");
  sock->maps = {kWwwRow};
  sock->local_setup = true;
  EXPECT_EQ(sock->MapLocalFile("/home/me/www/a b.php"), "file:///home/me/www/a%20b.php");
}

struct LocalHostCase {
  const char* name;
  // Address the fake transport reports; it becomes the engine's address because these cases
  // announce no proxied one.
  const char* peer;
  // Whether a URI with a drive letter is translated first, which leaves remote_unix false.
  bool after_drive_letter_uri;
  const char* uri;      // empty: not mapped
  const char* message;  // empty: no message
};

void PrintTo(const LocalHostCase& c, std::ostream* os) { *os << c.name; }

// Without rows a local path becomes a file URI only if the engine is on this host and its last URI
// had the Unix form. The other three entries break one condition or both, and the message shows
// which through its address and its unix flag.
const LocalHostCase kLocalHostCases[] = {
    {"UnixEngineOnThisHost", "127.0.0.1", false, "file:///home/me/www/a%20b.php", ""},
    {"EngineElsewhere", "10.0.0.6", false, "",
     "Unable to map filename: /home/me/www/a b.php (ip: 10.0.0.6 idekey: K) unix: True"},
    {"WindowsEngineOnThisHost", "127.0.0.1", true, "",
     "Unable to map filename: /home/me/www/a b.php (ip: 127.0.0.1 idekey: K) unix: False"},
    {"WindowsEngineElsewhere", "10.0.0.6", true, "",
     "Unable to map filename: /home/me/www/a b.php (ip: 10.0.0.6 idekey: K) unix: False"},
};

class LocalHostRule : public ConnectionFixture,
                      public ::testing::WithParamInterface<LocalHostCase> {};

TEST_P(LocalHostRule, MapLocalFileWithoutRows) {
  const LocalHostCase& c = GetParam();
  // Set before the init packet is read, since the engine's address is checked straight after it.
  transport->peer = c.peer;
  Announce("K");
  ASSERT_EQ(sock->Init().server, c.peer);
  sock->use_source = true;  // translate the drive-letter URI quietly
  if (c.after_drive_letter_uri) sock->MapRemoteFile("file:///C:/x.php");
  sock->use_source = false;
  // 0, or 1 when the drive-letter URI above asked for its source; the counts and the transaction
  // id below are relative to it.
  const size_t sent_before = transport->Lines().size();

  EXPECT_EQ(sock->MapLocalFile("/home/me/www/a b.php"), c.uri);
  if (*c.message) {
    EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
  } else {
    EXPECT_TRUE(messages.texts.empty());
  }

  // A breakpoint on a file that cannot be mapped is not sent.
  messages.texts.clear();
  // Maps the path again by itself, so a file that cannot be mapped gives its message a second
  // time; the list was cleared so that this one can be counted alone.
  sock->SetBreakpoint("/home/me/www/a b.php", 9);
  const auto lines = transport->Lines();
  if (*c.uri) {
    ASSERT_EQ(lines.size(), sent_before + 1);
    // Transaction ids start at 1 and rise by one with each command, so after sent_before commands
    // the next id is sent_before + 1.
    EXPECT_EQ(lines.back(), "breakpoint_set -i " + std::to_string(sent_before + 1) +
                                " -t line -f " + c.uri + " -n 9");
  } else {
    EXPECT_EQ(lines.size(), sent_before);
    EXPECT_EQ(messages.texts.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Mapping, LocalHostRule, ::testing::ValuesIn(kLocalHostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A row-built URI keeps its spaces and quotes, so -f goes out in DBGp's
// quoted form.
TEST_F(PathMapping, RowBuiltUriIsQuotedInBreakpointSet) {
  // An argument with a space is put in double quotes, and inside them a quote or backslash gets a
  // backslash in front: a\b c.php is sent as a\\b c.php. The plain name goes out without quotes.
  struct {
    const char* local;
    const char* arg;
  } const cases[] = {
      {"/home/me/www/my file.php", "\"file:///var/www/my file.php\""},
      {"/home/me/www/say \"hi\".php", "\"file:///var/www/say \\\"hi\\\".php\""},
      {"/home/me/www/a\\b c.php", "\"file:///var/www/a\\\\b c.php\""},
      {"/home/me/www/plain.php", "file:///var/www/plain.php"},
  };
  Announce("K");
  sock->maps = {kWwwRow};
  // Each pass sends exactly one command, so this counter keeps step with the connection's
  // transaction ids.
  int id = 1;
  for (const auto& c : cases) {
    sock->SetBreakpoint(c.local, 4);
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(transport->Lines().empty());
    EXPECT_EQ(transport->Lines().back(), "breakpoint_set -i " + std::to_string(id++) +
                                             " -t line -f " + c.arg + " -n 4");
  }
}

}  // namespace

namespace {

// Whether the mapping puts an engine's file at an existing local one, asked
// without fetching a copy or telling the user.
TEST_F(PathMapping, PlacedLocalFileNamesOnlyAnExistingFileAndAsksNothing) {
  // PlacedLocalFile follows the same rows and switches as MapRemoteFile but returns an empty
  // string where that would fall back to a copy.
  Announce("K");
  std::filesystem::create_directories(tmp.path + "/shop/src");
  const std::string cart = tmp.path + "/shop/src/Cart.php";
  std::ofstream(cart) << "<?php\n";
  // The first row leads into the temporary shop folder, where only src/Cart.php exists; the second
  // marks its files as source copies, so they have no local place.
  sock->maps = {{"", "", "file:///var/www/app/", tmp.path + "/shop/"}, {"", "", "file:///srv/", "DBGP:"}};
  // Order.php maps to a missing file and src to a directory, so neither is placed. A URI that fits
  // no row is placed by its own path if that file exists. With use_source the existing Cart.php is
  // not placed either, and with local_setup the row is ignored, so /var/www/app/src/Cart.php
  // itself would have to exist.
  struct {
    bool local_setup;
    bool use_source;
    // Held as std::string because some entries are built from the temporary path at run time; a
    // plain pointer into such a temporary would dangle.
    std::string uri;
    std::string placed;
  } const cases[] = {
      {false, false, "file:///var/www/app/src/Cart.php", cart},
      {false, false, "file:///var/www/app/src/Order.php", ""},
      {false, false, "file:///var/www/app/src", ""},
      {false, false, "file://" + cart, cart},
      {false, false, "file:///srv/src/Cart.php", ""},
      {false, false, "dbgp://1", ""},
      {false, false, "file:///var/www/app/src/Cart%2.php", ""},
      {false, true, "file:///var/www/app/src/Cart.php", ""},
      {true, false, "file:///var/www/app/src/Cart.php", ""},
      {true, false, "file://" + cart, cart},
  };
  for (const auto& c : cases) {
    // Both switches are set for each case, so none inherits a setting from the one before.
    sock->local_setup = c.local_setup;
    sock->use_source = c.use_source;
    EXPECT_EQ(sock->PlacedLocalFile(c.uri), c.placed) << c.uri << " local_setup " << c.local_setup;
  }
  // Checked once after the loop, which is enough: messages and commands accumulate, so one from
  // any case would still be there.
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(transport->Lines().empty());
}

}  // namespace
