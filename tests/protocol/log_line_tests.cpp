// The protocol log of large packets: a line holds at most 64 KiB of the
// engine's text and then says how large the whole was, while the handlers
// and a waiting request still get the whole packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace {

using Strings = std::vector<std::string>;

constexpr size_t kBound = 65536;

std::string CutNote(size_t size) { return "\u2026 (cut, " + std::to_string(size) + " bytes in all)"; }

// A break response whose XML text is exactly size bytes long, with the
// character ch starting at byte at (ch empty: all padding is ASCII).
std::string BreakXmlOfSize(size_t size, const std::string& ch = {}, size_t at = 0) {
  const std::string open = Xml(R"(<response command="run" transaction_id="1" status="break"><!--)");
  const std::string close = "--></response>";
  std::string xml = open + std::string(size - open.size() - close.size(), 'x') + close;
  EXPECT_TRUE(ch.empty() || (at >= open.size() && at + ch.size() <= size - close.size()))
      << "the character must replace padding";
  if (!ch.empty()) xml.replace(at, ch.size(), ch);
  EXPECT_EQ(xml.size(), size);
  return xml;
}

// n string variables $v0 .. $v(n-1), each with the value "value N".
std::string Variables(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    const std::string name = "$v" + std::to_string(i);
    out += R"(<property name=")" + name + R"(" fullname=")" + name + R"(" type="string"><![CDATA[value )" +
           std::to_string(i) + "]]></property>";
  }
  return out;
}

class LogLineTest : public ProtocolTest {
 protected:
  LogLineTest() { RecordCallbacks(); }
};

TEST_F(LogLineTest, RecvLineHoldsTheWholeTextUpToTheBoundAndItsHeadBeyond) {
  const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
  const struct {
    const char* what;
    std::string xml;
    size_t head;  // bytes of the XML the line holds; the size for all of it
  } cases[] = {
      {"exactly the bound", BreakXmlOfSize(kBound), kBound},
      {"exactly the bound, not all ASCII", BreakXmlOfSize(kBound, smile, kBound - 100), kBound},
      {"one byte over", BreakXmlOfSize(kBound + 1), kBound},
      {"far over", BreakXmlOfSize(10 * kBound), kBound},
      {"a character ending at the cut", BreakXmlOfSize(kBound + 100, e_acute, kBound - 2), kBound},
      {"a character starting at the cut", BreakXmlOfSize(kBound + 100, euro, kBound), kBound},
      {"two bytes split 1+1", BreakXmlOfSize(kBound + 100, e_acute, kBound - 1), kBound - 1},
      {"three bytes split 1+2", BreakXmlOfSize(kBound + 100, euro, kBound - 1), kBound - 1},
      {"three bytes split 2+1", BreakXmlOfSize(kBound + 100, euro, kBound - 2), kBound - 2},
      {"four bytes split 3+1", BreakXmlOfSize(kBound + 100, smile, kBound - 3), kBound - 3},
      {"four bytes split 1+3", BreakXmlOfSize(kBound + 100, smile, kBound - 1), kBound - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sock->debugdata.clear();
    events.clear();
    Feed(Packet(c.xml));
    const std::string want = c.head == c.xml.size() ? "Recv: " + c.xml
                                                    : "Recv: " + c.xml.substr(0, c.head) + CutNote(c.xml.size());
    ASSERT_EQ(sock->debugdata.size(), 1u);
    // Compared by parts first: a failure then shows where, not 64 KiB.
    const std::string& line = sock->debugdata[0];
    EXPECT_EQ(line.size(), want.size());
    EXPECT_EQ(line.substr(line.size() - std::min<size_t>(line.size(), 60)),
              want.substr(want.size() - std::min<size_t>(want.size(), 60)));
    EXPECT_TRUE(line == want);
    EXPECT_EQ(events, Strings{"break paused in dsBreak"});
  }
}

// A length field that promises more than the engine sent leaves the data
// waiting, and every read logs what waits: that must not be all of it.
TEST_F(LogLineTest, ErrorInLenOfALargeIncompletePacketIsBounded) {
  const std::string xml = BreakXmlOfSize(3 * kBound);
  const std::string declared = std::to_string(xml.size() + 100);
  const std::string pending = declared + '\0' + xml + '\0';
  Feed(pending);
  const std::string prefix =
      "Error in len: " + std::to_string(pending.size()) + "<" + declared + ": ";
  ASSERT_EQ(sock->debugdata.size(), 1u);
  EXPECT_TRUE(sock->debugdata[0] == prefix + pending.substr(0, kBound) + CutNote(pending.size()))
      << sock->debugdata[0].substr(0, 80) << " ... " << sock->debugdata[0].size() << " bytes";
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(sock->Buffered(), pending);
}

TEST_F(LogLineTest, HandlersGetTheWholeTreeOfAPacketWhoseLogIsCut) {
  constexpr int kVariables = 5000;
  size_t count = 0;
  std::string last;
  sock->OnDbgpContext([&](TDbgpConnection&, int, int, const TPropertyItems& list) {
    count = list.size();
    if (!list.empty()) last = list.back().fullname + "=" + list.back().data;
  });
  const std::string xml = XmlOfPacket(
      Response(R"(command="context_get" transaction_id="1" context="0")", Variables(kVariables)));
  ASSERT_GT(xml.size(), kBound);
  Feed(Packet(xml));
  EXPECT_EQ(count, static_cast<size_t>(kVariables));
  EXPECT_EQ(last, "$v4999=value 4999");
  ASSERT_EQ(sock->debugdata.size(), 1u);
  EXPECT_TRUE(sock->debugdata[0] == "Recv: " + xml.substr(0, kBound) + CutNote(xml.size()));
}

TEST_F(LogLineTest, ALargeCapturedAnswerKeepsTheLogsHeadAndGivesTheWholeTree) {
  constexpr int kChildren = 5000;
  std::string children;
  for (int i = 0; i < kChildren; ++i)
    children += R"(<property name=")" + std::to_string(i) + R"(" fullname="$big[)" + std::to_string(i) +
                R"(]" type="int"><![CDATA[)" + std::to_string(i * 7) + "]]></property>";
  const std::string packet =
      Response(R"(command="property_get" transaction_id="1")",
               R"(<property name="$big" fullname="$big" type="array" children="1" numchildren="5000">)" +
                   children + "</property>");
  const std::string xml = XmlOfPacket(packet);
  ASSERT_GT(xml.size(), kBound);
  TPropertyTree tree;
  std::string error = "not answered";
  AskInto("$big", tree.list, &error);
  Feed(packet);
  EXPECT_EQ(error, "");
  const std::string bounded = xml.substr(0, kBound) + CutNote(xml.size());
  EXPECT_EQ(Log("Recv: "), Strings{"Recv: " + bounded});
  ASSERT_EQ(tree.list.size(), 1u);
  ASSERT_NE(tree.list[0].children, nullptr);
  ASSERT_EQ(tree.list[0].children->size(), static_cast<size_t>(kChildren));
  EXPECT_EQ(tree.list[0].children->back().fullname, "$big[4999]");
  EXPECT_EQ(tree.list[0].children->back().data, "34993");
  EXPECT_TRUE(events.empty()) << "the captured response must not be dispatched";
}

}  // namespace
