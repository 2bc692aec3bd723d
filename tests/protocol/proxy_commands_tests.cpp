// What a debugger sends to a DBGp proxy and how it reads the answers, with
// the answers as Xdebug's dbgpProxy writes them.
#include <gtest/gtest.h>

#include <string>

#include "protocol/ProxyCommands.h"

namespace {

// The length counts the XML bytes only, neither NUL: a 17-byte element becomes "17", a NUL, the
// element and a NUL, 21 bytes in all. Each NUL is built as a one-character string because
// appending a "\0" literal would add nothing.
std::string Framed(const std::string& xml) { return std::to_string(xml.size()) + std::string(1, '\0') + xml + std::string(1, '\0'); }

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kInitOk = kHeader +
    "<proxyinit xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" success=\"1\" "
    "idekey=\"ALICE\" address=\"127.0.0.1\" port=\"9100\" ssl=\"false\"></proxyinit>";
// A refusal carries its reason in a nested message element; the table below looks for that text,
// not for the error id.
const std::string kInitTaken = kHeader +
    "<proxyinit xmlns=\"urn:debugger_protocol_v1\" success=\"0\" idekey=\"ALICE\" address=\"127.0.0.1\" "
    "port=\"9100\" ssl=\"false\"><error id=\"PROXY-ERR-01\"><message>A client for 'ALICE' is already "
    "connected</message></error></proxyinit>";
const std::string kStopUnknown = kHeader +
    "<proxystop xmlns=\"urn:debugger_protocol_v1\" success=\"0\" idekey=\"BOB\"><error id=\"PROXY-ERR-02\">"
    "<message>A client for 'BOB' has not been previously registered</message></error></proxystop>";

TEST(ProxyCommands, AreTheProxysWordsEndedByNul) {
  // The explicit size keeps the final NUL in the expected text: 31 visible characters and the NUL
  // make 32. Without it the literal would end before the NUL and the comparison would ask for an
  // unterminated command.
  EXPECT_EQ(ProxyInitCommand(9100, "ALICE"), std::string("proxyinit -p 9100 -k ALICE -m 1\0", 32));
  EXPECT_EQ(ProxyStopCommand("ALICE"), std::string("proxystop -k ALICE\0", 19));
}

// For a Complete row, message is a part that the parsed text must contain; for an Incomplete row,
// success and message are not compared.
struct AnswerCase {
  const char* what;
  std::string bytes;
  TProxyAnswerState state;
  bool success;
  const char* message;
};

// Complete means that waiting for more bytes is pointless, so malformed and oversized answers are
// Complete with success false. The 40-byte cut keeps three length digits, the NUL and 36 bytes of
// XML. The strings used here must stay defined above the table, since initialization follows their
// order in the file.
const AnswerCase kAnswers[] = {
    {"registered", Framed(kInitOk), TProxyAnswerState::Complete, true, ""},
    {"key taken", Framed(kInitTaken), TProxyAnswerState::Complete, false, "A client for 'ALICE' is already connected"},
    {"stop of an unknown key", Framed(kStopUnknown), TProxyAnswerState::Complete, false,
     "A client for 'BOB' has not been previously registered"},
    {"nothing yet", "", TProxyAnswerState::Incomplete, false, ""},
    {"only the length", std::to_string(kInitOk.size()), TProxyAnswerState::Incomplete, false, ""},
    {"cut in the XML", Framed(kInitOk).substr(0, 40), TProxyAnswerState::Incomplete, false, ""},
    {"without its last NUL", Framed(kInitOk).substr(0, Framed(kInitOk).size() - 1), TProxyAnswerState::Incomplete,
     false, ""},
    {"no length", std::string("\0<proxyinit success=\"1\"/>\0", 27), TProxyAnswerState::Complete, false,
     "no length"},
    {"a length too short", "5" + std::string(1, '\0') + kInitOk + std::string(1, '\0'), TProxyAnswerState::Complete,
     false, "not as long as it says"},
    {"an engine's packet", Framed("<init appid=\"1\"/>"), TProxyAnswerState::Complete, false,
     "no proxyinit or proxystop"},
    {"broken XML", Framed("<proxyinit success=\"1\""), TProxyAnswerState::Complete, false, "no proxyinit"},
    {"refused without a reason", Framed("<proxyinit success=\"0\"/>"), TProxyAnswerState::Complete, false,
     "gave no reason"},
    {"endless length", "99999999" + std::string(1, '\0') + "<", TProxyAnswerState::Complete, false, "longer"},
    {"endless bytes", std::string(kMaxProxyAnswer + 1, '7'), TProxyAnswerState::Complete, false, "longer"},
};

class ProxyAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ProxyAnswer, ReadsAs) {
  const AnswerCase& c = GetParam();
  // Starts with values no row expects together, so a parser that leaves the answer untouched fails
  // every Complete row.
  TProxyAnswer answer{true, "before"};
  const TProxyAnswerState state = ParseProxyAnswer(c.bytes, answer);
  EXPECT_EQ(state, c.state) << c.what;
  if (state == TProxyAnswerState::Incomplete) return;
  EXPECT_EQ(answer.success, c.success) << c.what;
  EXPECT_NE(answer.message.find(c.message), std::string::npos) << c.what << ": " << answer.message;
  // An empty expected part is found in any text, so the search above cannot show that a success
  // cleared the message.
  if (c.success) EXPECT_TRUE(answer.message.empty()) << c.what;
}

// Each row runs as its own test, named by its index, which is why the checks print what.
INSTANTIATE_TEST_SUITE_P(Answers, ProxyAnswer, ::testing::ValuesIn(kAnswers));

}  // namespace
