// A listener on several TCP ports and a Unix socket at once: each takes
// engines, one that cannot open is reported with the others kept, and the
// socket file is the user's alone.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QLocalSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include "transport/DbgpListener.h"
#include "transport/UnixSocketFile.h"
#include "transport/listener_fixture.h"

namespace {

namespace fs = std::filesystem;

class ListenEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The handlers are set before a test calls Listen(), so the first connection already finds
    // them in place.
    listener.OnConnectionMade([this](TDbgpConnection& s) {
      s.local_setup = true;
      s.OnDbgpInit([this](TDbgpConnection& c, const TInit& init) {
        idekeys.push_back(init.idekey + "@" + c.Transport().PeerAddress());
      });
    });
    // Bytes are parsed where this handler calls ReadDBGP(). Without the call an init packet would
    // stay unread and idekeys would stay empty.
    listener.OnDataArrived([](TDbgpConnection& s) { s.ReadDBGP(); });
  }

  std::string SocketPath(const char* name = "xdebug.sock") const { return dir.filePath(name).toStdString(); }

  // The port that the listener's n-th TCP listening socket has.
  quint16 PortOf(size_t n) const {
    const std::string where = listener.ListeningOn().at(n);
    return static_cast<quint16>(std::stoi(where.substr(where.rfind(':') + 1)));
  }

  QTemporaryDir dir;
  // Declared before the listener because the listener's initializer uses it. Members are destroyed
  // in reverse order, so the folder and the messages also outlive the listener.
  RecordingMessages messages;
  TDbgpListener listener{messages};
  std::vector<std::string> idekeys;
};

TEST_F(ListenEndpoints, EveryPortAndTheSocketTakeEnginesAtOnce) {
  std::vector<std::string> errors;
  // Port 0 lets the system pick a free port, so the first two endpoints get different ones. The
  // third has a path and is opened as a Unix socket.
  ASSERT_TRUE(listener.Listen(QHostAddress(QHostAddress::LocalHost), {{{}, 0}, {{}, 0}, {SocketPath(), 0}}, errors));
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::vector<std::string> on = listener.ListeningOn();
  ASSERT_EQ(on.size(), 3u);
  EXPECT_EQ(on[2], "unix:" + SocketPath());
  EXPECT_NE(PortOf(0), PortOf(1));
  // With several TCP ports open, Port() answers with the first of them.
  EXPECT_EQ(listener.Port(), PortOf(0));

  struct stat st {};
  ASSERT_EQ(::stat(SocketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The mask drops the file type bits from st_mode and leaves the permissions. 0600 lets the owner
  // read and write, and connecting to a Unix socket on Linux needs the write permission.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TestClient first(PortOf(0));
  TestClient second(PortOf(1));
  QLocalSocket local;
  local.connectToServer(QString::fromStdString(SocketPath()));
  // The kernel completes the connection from the listen backlog, so this wait can succeed before
  // the listener has accepted anything.
  ASSERT_TRUE(local.waitForConnected(5000)) << local.errorString().toStdString();
  ASSERT_TRUE(first.connected && second.connected);
  first.socket.write(QByteArray::fromStdString(InitPacket("FIRST")));
  second.socket.write(QByteArray::fromStdString(InitPacket("SECOND")));
  local.write(QByteArray::fromStdString(InitPacket("LOCAL")));
  ASSERT_TRUE(PumpUntil([&] { return idekeys.size() == 3; }, 10000)) << testing::PrintToString(idekeys);
  // The three packets come over separate sockets and may be handled in any order, so the texts are
  // sorted before they are compared.
  std::sort(idekeys.begin(), idekeys.end());
  // An engine on the socket is on this machine.
  EXPECT_EQ(idekeys, (std::vector<std::string>{"FIRST@127.0.0.1", "LOCAL@127.0.0.1", "SECOND@127.0.0.1"}));

  listener.Close();
  EXPECT_FALSE(listener.IsListening());
  // symlink_status looks at the path itself and does not follow a link, so anything left under
  // that name would be found.
  EXPECT_FALSE(fs::exists(fs::symlink_status(SocketPath()))) << "the socket file stays after the close";
}

TEST_F(ListenEndpoints, APortThatCannotOpenIsReportedAndTheOthersKept) {
  QTcpServer taken;
  // This server keeps its port for the whole test, so the listener is sure to find it in use.
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  std::vector<std::string> errors;
  // Listen() succeeds as soon as one endpoint opens. The errors come in the order of the
  // endpoints: the taken port first, then the path under /proc, where no socket file can be
  // created.
  ASSERT_TRUE(listener.Listen(QHostAddress(QHostAddress::LocalHost),
                              {{{}, taken.serverPort()}, {{}, 0}, {"/proc/vireo.sock", 0}}, errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("port " + std::to_string(taken.serverPort())), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("/proc/vireo.sock"), std::string::npos) << errors[1];
  ASSERT_EQ(listener.ListeningOn().size(), 1u);
  // The failed endpoints are not listed, so index 0 is here the second endpoint asked for, the one
  // with port 0.
  TestClient client(PortOf(0));
  ASSERT_TRUE(client.connected);
  client.socket.write(QByteArray::fromStdString(InitPacket("KEPT")));
  EXPECT_TRUE(PumpUntil([&] { return idekeys.size() == 1; }, 10000));
}

TEST_F(ListenEndpoints, NothingOpenIsAFailure) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  std::string error;
  EXPECT_FALSE(listener.Listen(QHostAddress(QHostAddress::LocalHost), taken.serverPort(), &error));
  EXPECT_NE(error.find("Cannot listen on 127.0.0.1 port " + std::to_string(taken.serverPort())), std::string::npos)
      << error;
  EXPECT_FALSE(listener.IsListening());
  EXPECT_EQ(listener.Port(), 0);
}

// What is at the socket's path, and what opening it there does.
struct SocketPlaceCase {
  const char* what;
  // Runs after the test has made the folder with mode 0700 and before the socket is opened, so it
  // can change the folder as well as the path.
  std::function<void(const std::string& folder, const std::string& path)> plant;
  bool opens;
  const char* says;
};

// Returns the open descriptor, or a negative number on failure, and drops the error text. Closing
// the descriptor leaves the socket's file behind, which is how the row of the ended program gets a
// file nobody listens on. The row of the listening program leaves it open.
int ListeningSocketAt(const std::string& path) {
  std::string error;
  return OpenUnixListenSocket(path, error);
}

const SocketPlaceCase kPlaces[] = {
    {"nothing", [](const std::string&, const std::string&) {}, true, ""},
    {"the socket of an ended program",
     [](const std::string&, const std::string& path) { ::close(ListeningSocketAt(path)); }, true, ""},
    {"a socket a program listens on",
     [](const std::string&, const std::string& path) { ListeningSocketAt(path); }, false, "another program listens"},
    {"a regular file",
     [](const std::string&, const std::string& path) { std::ofstream(path) << "mine"; }, false, "not a socket"},
    {"a folder others may write to",
     [](const std::string& folder, const std::string&) { ::chmod(folder.c_str(), 0777); }, false, "not yours alone"},
    {"a folder that is not there",
     [](const std::string& folder, const std::string&) { fs::remove_all(folder); }, false, "mkdir -m 700"},
};

class SocketPlace : public ::testing::TestWithParam<SocketPlaceCase> {};

TEST_P(SocketPlace, OpensOnlyWhereItIsTheUsersAlone) {
  QTemporaryDir dir;
  // A folder inside the temporary one, so that a row can change its mode or remove it while the
  // temporary folder stays.
  const std::string folder = dir.filePath("run").toStdString();
  // The mode that create_directory gives depends on the umask, for instance 0775 with a umask of
  // 002. The chmod after it makes it exactly 0700 for each row.
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  const std::string path = folder + "/x.sock";
  GetParam().plant(folder, path);
  std::string error;
  const int fd = OpenUnixListenSocket(path, error);
  EXPECT_EQ(fd >= 0, GetParam().opens) << GetParam().what << ": " << error;
  if (fd >= 0) ::close(fd);
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << GetParam().what << ": " << error;
  // A planted regular file is never removed.
  if (std::string(GetParam().what) == "a regular file") EXPECT_TRUE(fs::is_regular_file(path));
}

INSTANTIATE_TEST_SUITE_P(Places, SocketPlace, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<SocketPlaceCase>& info) {
                           std::string name;
                           // Test names in gtest may not hold spaces, so just letters and digits
                           // are kept: "a regular file" becomes "aregularfile". Two rows must
                           // still differ after that, because names within a suite have to be
                           // unique.
                           for (char c : std::string(info.param.what))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace
