// The init packet (who the engine is, which script it runs) and the source
// copies written from "source" replies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/files_fixture.h"

namespace {

using namespace vireo_files_test;

// Checks what a connection does with two kinds of packet: the init packet, from which it fills the
// TInit record and maps the script's URI to a local name, and source replies, whose text it writes
// to read-only copies. Init tests set maps or local_setup before feeding the packet, because the
// mapping happens while it is read. Most source tests follow one order: Request() makes the
// connection ask for a URI and returns the transaction id, a SourceResponse() with that id is fed,
// and the file at CopyName() is read back.
std::string InitPacket(const std::string& attrs) {
  return "<init xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" "
         "language=\"PHP\" protocol_version=\"1.0\" appid=\"4242\" " +
         attrs + "><engine version=\"3.2.0\"><![CDATA[Xdebug]]></engine></init>";
}

std::string Describe(const TInit& i) {
  return "file=" + i.filename + " lang=" + i.language + " app=" + i.appid + " key=" + i.idekey +
         " server=" + i.server;
}

class InitTest : public ConnectionFixture {
 protected:
  void Watch() {
    sock->OnDbgpInit([this](TDbgpConnection& sender, const TInit& init) {
      reported.push_back(Describe(init));
      held_at_call.push_back(Describe(sender.Init()));
      state_at_call.push_back(sender.state);
    });
  }
  std::vector<std::string> reported;
  std::vector<std::string> held_at_call;
  std::vector<TDbgpState> state_at_call;
};

// Rows are selected by the proxied address, not by the peer's.
TEST_F(InitTest, ProxiedAddressIsTheServer) {
  transport->peer = "127.0.0.1";
  sock->maps = {{"127.0.0.1", "", "file:///var/www/", "/peer/"},
                {"10.0.0.7", "OTHER", "file:///var/www/", "/other-key/"},
                {"10.0.0.7", "K", "file:///var/www/", "/proxied/"}};
  Feed(InitPacket("fileuri=\"file:///var/www/index.php\" idekey=\"K\" proxied=\"10.0.0.7\""));
  EXPECT_EQ(Describe(sock->Init()),
            "file=/proxied/index.php lang=PHP app=4242 key=K server=10.0.0.7");
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(InitTest, WithoutProxiedThePeerIsTheServer) {
  transport->peer = "10.1.2.3";
  sock->maps = {{"10.0.0.7", "", "file:///var/www/", "/proxied/"},
                {"10.1.2.3", "", "file:///var/www/", "/peer/"}};
  Feed(InitPacket("fileuri=\"file:///var/www/index.php\" idekey=\"K\""));
  EXPECT_EQ(Describe(sock->Init()), "file=/peer/index.php lang=PHP app=4242 key=K server=10.1.2.3");
}

TEST_F(InitTest, LocalSetupUnixScript) {
  sock->local_setup = true;
  // Set to the opposite of the expected value, so the check below proves that reading the init
  // packet set the flag.
  sock->remote_unix = false;
  Feed(InitPacket("fileuri=\"file:///var/www/index.php\" idekey=\"K\""));
  EXPECT_EQ(sock->Init().filename, "/var/www/index.php");
  EXPECT_TRUE(sock->remote_unix);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(transport->Lines().empty());
}

// A drive-letter script names no file here: the copy's name is the script's
// name at once, though the copy arrives only with the source reply.
TEST_F(InitTest, LocalSetupDriveLetterScript) {
  sock->local_setup = true;
  Feed(InitPacket("fileuri=\"file:///C:/www/index.php\" idekey=\"K\""));
  EXPECT_FALSE(sock->remote_unix);
  EXPECT_EQ(sock->Init().filename, CopyName("file:///C:/www/index.php"));
  EXPECT_FALSE(ReadFileBytes(sock->Init().filename).has_value());
  EXPECT_EQ(messages.texts,
            std::vector<std::string>{"Unable to map remote: file:///C:/www/index.php (ip: "
                                     "127.0.0.1 idekey: K local_setup) fallback to source"});
  EXPECT_EQ(transport->Lines(), std::vector<std::string>{"source -i 1 -f file:///C:/www/index.php"});
}

TEST_F(InitTest, CallbackSeesTheCompleteRecordAndStartingState) {
  Watch();
  sock->state = TDbgpState::dsBreak;
  sock->local_setup = true;
  Feed(InitPacket("fileuri=\"file:///var/www/index.php\" idekey=\"K\" proxied=\"10.0.0.7\""));
  const std::string expected = "file=/var/www/index.php lang=PHP app=4242 key=K server=10.0.0.7";
  EXPECT_EQ(reported, std::vector<std::string>{expected});
  EXPECT_EQ(held_at_call, std::vector<std::string>{expected});
  EXPECT_EQ(state_at_call, std::vector<TDbgpState>{TDbgpState::dsStarting});
}

TEST_F(InitTest, WithoutCallbackOnlyFieldsChange) {
  sock->state = TDbgpState::dsBreak;
  sock->local_setup = true;
  Feed(InitPacket("fileuri=\"file:///var/www/index.php\" idekey=\"K\""));
  EXPECT_EQ(sock->state, TDbgpState::dsStarting);
  EXPECT_EQ(Describe(sock->Init()),
            "file=/var/www/index.php lang=PHP app=4242 key=K server=127.0.0.1");
  EXPECT_TRUE(transport->Lines().empty());
}

// One connection is one session: an init after the first is refused, and
// the first stays what the connection is.
TEST_F(InitTest, ASecondInitIsRefusedWithAMessageAndChangesNothing) {
  Watch();
  sock->local_setup = true;
  Feed(InitPacket("fileuri=\"file:///var/www/index.php\" idekey=\"K\""));
  sock->state = TDbgpState::dsBreak;
  transport->Deliver(Packet(Xml(InitPacket("fileuri=\"file:///var/www/other.php\" idekey=\"AGAIN\""))));
  try {
    sock->ReadDBGP();
    ADD_FAILURE() << "the second init was taken";
  } catch (const EDbgpError& e) {
    EXPECT_NE(std::string(e.what()).find("second init"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
  }
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(Describe(sock->Init()), "file=/var/www/index.php lang=PHP app=4242 key=K server=127.0.0.1");
  EXPECT_EQ(sock->state, TDbgpState::dsBreak);
}

// Xdebug 3.2's own init: no idekey, no proxied.
TEST_F(InitTest, CapturedXdebugInit) {
  Watch();
  sock->maps = {{"", "", "file:///tmp/perfanchor/", "/home/me/perfanchor/"}};
  transport->Deliver(CapturedPacket("std_init.dbgp"));
  sock->ReadDBGP();
  EXPECT_EQ(reported, std::vector<std::string>{"file=/home/me/perfanchor/big.php lang=PHP "
                                               "app=14870 key= server=127.0.0.1"});
  EXPECT_EQ(sock->state, TDbgpState::dsStarting);
  EXPECT_TRUE(messages.texts.empty());
}

// --- source copies ----------------------------------------------------------

class SourceTest : public ConnectionFixture {
 protected:
  SourceTest() { Announce("K"); }

  // Makes the connection ask for the copy of uri; returns the request's
  // transaction id.
  std::string Request(TDbgpConnection& conn, FakeTransport& t, const std::string& uri) {
    const bool saved = conn.use_source;
    conn.use_source = true;
    conn.MapRemoteFile(uri);
    conn.use_source = saved;
    for (const std::string& line : t.Lines()) {
      if (line.size() > uri.size() && line.compare(line.size() - uri.size(), uri.size(), uri) == 0 &&
          line.rfind("source -i ", 0) == 0) {
        return line.substr(10, line.find(' ', 10) - 10);
      }
    }
    ADD_FAILURE() << "no source request for " << uri;
    return {};
  }
  std::string Request(const std::string& uri) { return Request(*sock, *transport, uri); }
};

struct CopyCase {
  const char* name;
  const char* uri;
  std::string sent;      // the text the engine holds, before Base64
  std::string expected;  // the copy's bytes
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

const CopyCase kCopyCases[] = {
    {"DbgpBackslashN", "dbgp://3", "a\\nb", "a\nb"},
    {"FileBackslashNUnchanged", "file:///srv/x.php", "a\\nb", "a\\nb"},
    {"DbgpEscapes", "dbgp://4", "x\\\\y\\r\\n\\tz\\", "x\\y\r\n\\z"},
    {"Utf8ByteForByte", "file:///srv/u.php",
     "<?php\r\necho \"h\xC3\xA9llo \xE2\x82\xAC\";\n", "<?php\r\necho \"h\xC3\xA9llo \xE2\x82\xAC\";\n"},
    {"NotUtf8ByteForByte", "file:///srv/bin.php", "\xFF\xFE\x80" "abc", "\xFF\xFE\x80" "abc"},
    {"NoLineBreakAdded", "file:///srv/noeol.php", "last line", "last line"},
    {"EmptyFile", "file:///srv/empty.php", "", ""},
};

class SourceCopies : public SourceTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(SourceCopies, WrittenAsSentAndReadOnly) {
  const CopyCase& c = GetParam();
  const std::string id = Request(c.uri);
  Feed(SourceResponse(id, c.sent));
  const std::string copy = CopyName(c.uri);
  const auto bytes = ReadFileBytes(copy);
  ASSERT_TRUE(bytes.has_value()) << copy;
  EXPECT_EQ(*bytes, c.expected);
  EXPECT_FALSE(HasWriteBits(copy)) << std::oct << FileMode(copy);
  EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Source, SourceCopies, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An engine may send the text without Base64.
TEST_F(SourceTest, PlainTextReply) {
  const std::string id = Request("file:///srv/plain.php");
  Feed("<response xmlns=\"urn:debugger_protocol_v1\" command=\"source\" transaction_id=\"" + id +
       "\"><![CDATA[<?php echo 1; // \\n stays]]></response>");
  EXPECT_EQ(ReadFileBytes(CopyName("file:///srv/plain.php")), "<?php echo 1; // \\n stays");
}

TEST_F(SourceTest, ReplyWithoutRequestWritesNothing) {
  Feed(SourceResponse("1", "stray"));
  EXPECT_EQ(CountEntries(CopyDir()), 0u);
}

// A copy asked for directly (the console's .source, not the mapping) is
// written once, maps back to its URI, and is not asked for a second time.
TEST_F(SourceTest, DirectRequestIsWrittenOnceAndMapsBack) {
  const std::string uri = "file:///srv/direct.php";
  sock->GetSource(uri);
  const size_t sent = transport->Lines().size();
  // TransID is the next free id, so the request just made has the one before it.
  Feed(SourceResponse(std::to_string(sock->TransID - 1), "<?php direct"));
  EXPECT_EQ(ReadFileBytes(CopyName(uri)), "<?php direct");
  EXPECT_EQ(transport->Lines().size(), sent);
  EXPECT_EQ(sock->MapLocalFile(CopyName(uri)), uri);
}

// Replies are paired with requests by transaction id: one that answers no
// outstanding request, or one already answered, is dropped.
TEST_F(SourceTest, ReplyIsPairedWithItsRequest) {
  const std::string id = Request("dbgp://1");
  const std::string copy = CopyName("dbgp://1");
  Feed(SourceResponse(std::to_string(std::stoi(id) + 5), "wrong"));
  EXPECT_FALSE(ReadFileBytes(copy).has_value());
  Feed(SourceResponse(id, "right"));
  EXPECT_EQ(ReadFileBytes(copy), "right");
  Feed(SourceResponse(id, "again"));
  EXPECT_EQ(ReadFileBytes(copy), "right");
  EXPECT_EQ(CountEntries(CopyDir()), 1u);
}

// One stack with two unmappable frames has two requests outstanding at
// once; each copy gets its own reply, in whichever order they come.
class TwoOutstanding : public SourceTest, public ::testing::WithParamInterface<bool> {};

// The stack reply makes the connection ask for the source of both frames, as neither can be
// mapped, so two requests are open before either is answered. Both replies are delivered before a
// single ReadDBGP(), which has to handle them in the given order. Swapped texts would mean pairing
// by arrival and not by id.
TEST_P(TwoOutstanding, EachCopyGetsItsOwnReply) {
  Feed("<response xmlns=\"urn:debugger_protocol_v1\" command=\"stack_get\" transaction_id=\"9\">"
       "<stack where=\"f\" level=\"0\" type=\"file\" filename=\"file:///srv/none/a.php\" "
       "lineno=\"3\"></stack><stack where=\"{main}\" level=\"1\" type=\"file\" "
       "filename=\"file:///srv/none/b.php\" lineno=\"7\"></stack></response>");
  std::string id_a, id_b;
  for (const auto& [id, uri] : SourceRequests()) {
    if (uri == "file:///srv/none/a.php") id_a = id;
    if (uri == "file:///srv/none/b.php") id_b = id;
  }
  ASSERT_FALSE(id_a.empty());
  ASSERT_FALSE(id_b.empty());
  ASSERT_NE(id_a, id_b);

  const bool reverse = GetParam();
  if (reverse) {
    transport->Deliver(Packet(Xml(SourceResponse(id_b, "text of b"))));
    transport->Deliver(Packet(Xml(SourceResponse(id_a, "text of a"))));
  } else {
    transport->Deliver(Packet(Xml(SourceResponse(id_a, "text of a"))));
    transport->Deliver(Packet(Xml(SourceResponse(id_b, "text of b"))));
  }
  sock->ReadDBGP();
  EXPECT_EQ(ReadFileBytes(CopyName("file:///srv/none/a.php")), "text of a");
  EXPECT_EQ(ReadFileBytes(CopyName("file:///srv/none/b.php")), "text of b");
}

INSTANTIATE_TEST_SUITE_P(Source, TwoOutstanding, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Reverse" : "InOrder"; });

// The first connection's copy is still read-only when the second one needs
// the same URI.
TEST_F(SourceTest, SecondConnectionOverwritesReadOnlyCopy) {
  const std::string uri = "file:///srv/shared.php";
  Feed(SourceResponse(Request(uri), "first engine"));
  // HasWriteBits() is also true for an absent file, since FileMode() then gives -1 with its bits
  // all set. This check therefore confirms both that the first copy exists and that it is
  // read-only.
  ASSERT_FALSE(HasWriteBits(CopyName(uri)));

  FakeTransport* t2 = nullptr;
  auto second = Connect(t2);
  const std::string id2 = Request(*second, *t2, uri);
  t2->Deliver(Packet(Xml(SourceResponse(id2, "second engine"))));
  second->ReadDBGP();
  EXPECT_EQ(ReadFileBytes(CopyName(uri)), "second engine");
  EXPECT_FALSE(HasWriteBits(CopyName(uri)));
}

// The editor may still show a copy after its engine has gone.
TEST_F(SourceTest, DestructionKeepsCopiesAsTheyAre) {
  Feed(SourceResponse(Request("dbgp://1"), "one"));
  Feed(SourceResponse(Request("file:///srv/two.php"), "two"));
  Request("dbgp://never-answered");
  // Destroys the connection while one request is still open. The written copies keep their text,
  // and the unanswered request leaves no file.
  sock.reset();
  EXPECT_EQ(ReadFileBytes(CopyName("dbgp://1")), "one");
  EXPECT_EQ(ReadFileBytes(CopyName("file:///srv/two.php")), "two");
  EXPECT_EQ(FileMode(CopyName("dbgp://1")), 0400);
  EXPECT_FALSE(ReadFileBytes(CopyName("dbgp://never-answered")).has_value());
}

// The engine cannot read the file: no copy, the engine's error is shown,
// and the connection goes on reading.
TEST_F(SourceTest, ErrorReplyWritesNothing) {
  const std::string id = Request("dbgp://1");
  transport->Deliver(Packet(Xml(
      "<response xmlns=\"urn:debugger_protocol_v1\" command=\"source\" transaction_id=\"" + id +
      "\"><error code=\"100\"><message><![CDATA[can not get file]]></message></error></response>")));
  transport->Deliver(Packet(Xml(SourceResponse(Request("dbgp://2"), "next"))));
  // Either way of handling the error reply is accepted: if ReadDBGP() throws, the second call
  // reads the packet still waiting behind it.
  try {
    sock->ReadDBGP();
  } catch (const EDbgpError&) {
    sock->ReadDBGP();
  }
  EXPECT_FALSE(ReadFileBytes(CopyName("dbgp://1")).has_value());
  EXPECT_EQ(messages.texts,
            std::vector<std::string>{"DBGP Error: Response type: response Command: source Error "
                                     "code: 100 Error:  Error message: can not get file"});
  EXPECT_EQ(ReadFileBytes(CopyName("dbgp://2")), "next");
}

// --- copies that nobody else can redirect --------------------------------

// What another local user could plant at the name a copy would have in the
// shared temporary directory, and which must never receive the copy.
enum class TPlanted { Symlink, Fifo };

class PlantedAtSharedName : public SourceTest, public ::testing::WithParamInterface<TPlanted> {};

TEST_P(PlantedAtSharedName, NeverReceivesTheCopy) {
  const std::string uri = "dbgp://x";
  const std::string shared = tmp.path + "/dbgp_" + UrlEncode(uri);
  const std::string victim = tmp.path + "/authorized_keys";
  std::ofstream(victim) << "ssh-ed25519 mine";
  int fifo = -1;
  // A write that followed the link would replace the text of victim, and a write into the FIFO
  // would leave no regular file. The real copy must therefore have another path than shared.
  if (GetParam() == TPlanted::Symlink) {
    ASSERT_EQ(symlink(victim.c_str(), shared.c_str()), 0);
  } else {
    ASSERT_EQ(mkfifo(shared.c_str(), 0666), 0);
    // Held open for reading, so that a write into it would not block.
    fifo = open(shared.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
  }
  Feed(SourceResponse(Request(uri), "ssh-ed25519 attacker"));
  if (fifo >= 0) close(fifo);

  EXPECT_EQ(ReadFileBytes(victim), "ssh-ed25519 mine");
  const std::string copy = CopyName(uri);
  EXPECT_NE(copy, shared);
  struct stat st {};
  // lstat() looks at the name itself. stat() would follow a link and report on its target, so a
  // link to a regular file would pass the check below.
  ASSERT_EQ(lstat(copy.c_str(), &st), 0) << copy;
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0400u);
  EXPECT_EQ(ReadFileBytes(copy), "ssh-ed25519 attacker");
  EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Source, PlantedAtSharedName, ::testing::Values(TPlanted::Symlink, TPlanted::Fifo),
                         [](const auto& info) { return info.param == TPlanted::Symlink ? "Symlink" : "Fifo"; });

TEST_F(SourceTest, CopiesLiveInAFolderOnlyTheUserCanEnter) {
  Feed(SourceResponse(Request("dbgp://1"), "one"));
  const std::string dir = CopyDir();
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0) << dir;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  // If the string ends in a slash, the first parent_path() just drops it and the second moves up
  // one level. The rfind below searches at position 0 alone, which makes it a test for the prefix.
  EXPECT_EQ(std::filesystem::path(dir).parent_path().parent_path(), tmp.path);
  EXPECT_EQ(std::filesystem::path(dir).parent_path().filename().string().rfind("vireo-copies-", 0), 0u)
      << dir;
}

// A link already at a copy's own name (a stale one, say) is replaced, not
// followed.
TEST_F(SourceTest, LinkAtTheCopysNameIsReplacedNotFollowed) {
  const std::string uri = "dbgp://2";
  const std::string id = Request(uri);
  const std::string victim = tmp.path + "/victim";
  std::ofstream(victim) << "kept";
  // The link is placed after the request and before the reply, because the file is written when
  // the reply is read. Unchanged text in victim and a regular file at the copy's name show that
  // the link itself was replaced.
  ASSERT_EQ(symlink(victim.c_str(), CopyName(uri).c_str()), 0);
  Feed(SourceResponse(id, "copy"));
  EXPECT_EQ(ReadFileBytes(victim), "kept");
  struct stat st {};
  ASSERT_EQ(lstat(CopyName(uri).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFileBytes(CopyName(uri)), "copy");
}

TEST_F(SourceTest, RuntimeDirectoryComesFirst) {
  // Gives up the current folder first, so that the next CopyDir() has to choose a place again and
  // sees XDG_RUNTIME_DIR, which wins over the temporary directory.
  SourceCopyDir::RemoveAll();
  const std::string runtime = tmp.path + "/run";
  ASSERT_TRUE(std::filesystem::create_directory(runtime));
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_EQ(std::filesystem::path(CopyDir()).parent_path().parent_path(), runtime);
}

// The 300 letters alone exceed the 255 bytes that common Linux file systems allow for one name.
// The write has to fail with a single message that gives both the URI and the cause.
TEST_F(SourceTest, NameTooLongForTheFileSystemIsReported) {
  const std::string uri = "dbgp://" + std::string(300, 'n');
  Feed(SourceResponse(Request(uri), "text"));
  EXPECT_FALSE(ReadFileBytes(CopyName(uri)).has_value());
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_NE(messages.texts[0].find(uri), std::string::npos) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("more than the file system allows"), std::string::npos)
      << messages.texts[0];
}

// At the connection's limit the user is told once and nothing more is
// written, not even a copy that would still fit, nor asked for; another
// connection has its own allowance.
TEST_F(SourceTest, TotalSizeOfCopiesIsLimitedPerConnection) {
  sock->source_copy_limit = 10;
  Feed(SourceResponse(Request("dbgp://a"), "12345678"));
  Feed(SourceResponse(Request("dbgp://b"), "12345"));
  const size_t sent = transport->Lines().size();
  sock->use_source = true;
  sock->MapRemoteFile("dbgp://c");
  sock->MapRemoteFile("dbgp://d");
  EXPECT_EQ(transport->Lines().size(), sent) << "a copy was asked for past the limit";
  EXPECT_EQ(ReadFileBytes(CopyName("dbgp://a")), "12345678");
  EXPECT_FALSE(ReadFileBytes(CopyName("dbgp://b")).has_value());
  EXPECT_FALSE(ReadFileBytes(CopyName("dbgp://c")).has_value());
  EXPECT_FALSE(ReadFileBytes(CopyName("dbgp://d")).has_value());
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_NE(messages.texts[0].find("dbgp://b"), std::string::npos) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("source_copies_mb"), std::string::npos) << messages.texts[0];

  FakeTransport* t2 = nullptr;
  auto second = Connect(t2);
  second->source_copy_limit = 10;
  const std::string id = Request(*second, *t2, "dbgp://e");
  t2->Deliver(Packet(Xml(SourceResponse(id, "123456789"))));
  second->ReadDBGP();
  EXPECT_EQ(ReadFileBytes(CopyName("dbgp://e")), "123456789");
}

// The number of copies is bounded too (each takes an inode of a file system
// every program of the user shares): past it the user is told once, and
// the engine is asked for no more.
TEST_F(SourceTest, NumberOfCopiesIsLimitedPerConnection) {
  sock->source_copy_count_limit = 3;
  for (const char* uri : {"dbgp://1", "dbgp://2", "dbgp://3"}) Feed(SourceResponse(Request(uri), "x"));
  for (const char* uri : {"dbgp://1", "dbgp://2", "dbgp://3"}) EXPECT_EQ(ReadFileBytes(CopyName(uri)), "x") << uri;
  EXPECT_TRUE(messages.texts.empty());

  // The files a stack names past the limit are not asked for.
  const size_t sent = transport->Lines().size();
  sock->use_source = true;
  for (const char* uri : {"dbgp://4", "dbgp://5"}) EXPECT_EQ(sock->MapRemoteFile(uri), CopyName(uri));
  EXPECT_EQ(transport->Lines().size(), sent);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_NE(messages.texts[0].find("dbgp://4"), std::string::npos) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("3 files"), std::string::npos) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("source_copies_max"), std::string::npos) << messages.texts[0];

  // Nor is a copy asked for directly (as vireo-dbgp's .source does) written.
  TDbgpConnection& s = *sock;
  s.GetSource("dbgp://7");
  const std::string line = transport->Lines().back();
  Feed(SourceResponse(line.substr(10, line.find(' ', 10) - 10), "x"));
  EXPECT_FALSE(ReadFileBytes(CopyName("dbgp://7")).has_value());
  EXPECT_EQ(messages.texts.size(), 1u);
}

// The folder and the copies go when the program ends normally.
TEST_F(SourceTest, RemovedWhenTheProcessExits) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    SourceCopyDir::RemoveAll();
    std::string error;
    const std::string name = SourceCopyDir::Path() + "dbgp_x";
    const bool ok = SourceCopyDir::WriteReadOnly(name, "text", error);
    const std::string report = (ok ? name : "failed: " + error) + "\n";
    [[maybe_unused]] ssize_t n = write(fds[1], report.data(), report.size());
    close(fds[1]);
    std::exit(0);  // a normal exit, with static destructors
  }
  // The parent has to close its own write end, or the read loop would not finish: end of file
  // comes when the last write end is closed.
  close(fds[1]);
  std::string report;
  char chunk[512];
  ssize_t n;
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0) report.append(chunk, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // A failed write is reported with the prefix failed:, so a leading slash means that the child
  // did create the copy. Otherwise the checks below would pass for a file that was not there in
  // the first place.
  ASSERT_EQ(report.rfind('/', 0), 0u) << report;
  const std::string name = report.substr(0, report.size() - 1);
  EXPECT_FALSE(std::filesystem::exists(name)) << name;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(name).parent_path())) << name;
}

TEST(UnescapeSource, Table) {
  struct {
    const char* in;
    const char* out;
  } const cases[] = {
      {"a\\nb\\\\c\\t", "a\nb\\c\\"},
      {"\\r\\n", "\r\n"},
      {"trailing\\", "trailing"},
      {"\\\\n", "\\n"},
      {"\\q\\\"", "\\\\"},
      {"\xC3\xA9\\n\xC3\xA9", "\xC3\xA9\n\xC3\xA9"},
      {"plain", "plain"},
      {"", ""},
      {"\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TDbgpConnection::UnescapeSource(c.in), c.out) << c.in;
  }
}

}  // namespace
