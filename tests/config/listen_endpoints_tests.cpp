// The text of listen_port as the ports and sockets the listener opens.
#include <gtest/gtest.h>

#include "config/ListenEndpoints.h"

namespace {

// An endpoint with an empty path is a TCP port; one with a path is a Unix socket, and its port
// stays 0.
struct EndpointCase {
  const char* text;
  std::vector<TListenEndpoint> expected;
};

// Blanks around items are dropped. Port 0 may be repeated, unlike any other port, because each 0
// asks the system for a free port of its own.
const EndpointCase kGood[] = {
    {"9003", {{"", 9003}}},
    {"9003,9000", {{"", 9003}, {"", 9000}}},
    {" 9003 , 9000 ", {{"", 9003}, {"", 9000}}},
    {"0", {{"", 0}}},
    {"0,0", {{"", 0}, {"", 0}}},
    {"65535", {{"", 65535}}},
    {"unix:/run/user/1000/xdebug.sock", {{"/run/user/1000/xdebug.sock", 0}}},
    // Xdebug's client_host form of the same path.
    {"unix:///run/user/1000/xdebug.sock", {{"/run/user/1000/xdebug.sock", 0}}},
    {"9003,unix:/tmp/a.sock,9000", {{"", 9003}, {"/tmp/a.sock", 0}, {"", 9000}}},
};

class GoodListenText : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(GoodListenText, GivesEachPortAndSocketInOrder) {
  std::vector<TListenEndpoint> endpoints;
  std::string error;
  ASSERT_TRUE(ParseListenEndpoints(GetParam().text, endpoints, error)) << error;
  EXPECT_EQ(endpoints, GetParam().expected);
  EXPECT_TRUE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, GoodListenText, ::testing::ValuesIn(kGood));

struct BadCase {
  const char* text;
  // A part of the message that tells the user what is wrong.
  const char* says;
};

// Duplicates are found after parsing, so the one-slash and three-slash forms of a socket path
// count as the same. The length limit matches Linux, where a socket address holds 108 bytes
// including the closing NUL.
const BadCase kBad[] = {
    {"", "no port"},
    {" , ", "\"\" is neither"},
    {"9003,,9000", "\"\" is neither"},
    {"65536", "\"65536\" is neither a TCP port (0 to 65535) nor unix:PATH"},
    {"-1", "\"-1\" is neither"},
    {"9003x", "\"9003x\" is neither"},
    {"0x2328,9000", "\"0x2328\" is neither"},
    {"unix:", "names no absolute path"},
    {"unix:run/x.sock", "names no absolute path"},
    {"9003,9003", "\"9003\" is given twice"},
    {"unix:/a.sock,unix:///a.sock", "is given twice"},
    {"unix:/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.sock",
     "longer than 107 bytes"},
};

class BadListenText : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadListenText, IsRefusedWithTheItemNamed) {
  // The list starts with a recognisable entry, so a parser that cleared it or stored the good 9003
  // of "9003,,9000" before failing would be noticed.
  std::vector<TListenEndpoint> endpoints = {{"", 1}};
  std::string error;
  EXPECT_FALSE(ParseListenEndpoints(GetParam().text, endpoints, error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  // What the caller had stays as it was.
  EXPECT_EQ(endpoints, (std::vector<TListenEndpoint>{{"", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Texts, BadListenText, ::testing::ValuesIn(kBad));

TEST(ListenEndpointText, IsWhatTheUserWrites) {
  EXPECT_EQ(EndpointText({"", 9000}), "9000");
  EXPECT_EQ(EndpointText({"/run/user/1000/x.sock", 0}), "unix:/run/user/1000/x.sock");
}

}  // namespace
