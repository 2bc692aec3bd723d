// The text fields of property records: views into a tree's storage, values
// decoded when first read, copies that own their bytes, and trees that keep
// the bytes they point into for as long as their list lives.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/Base64.h"
#include "protocol/PropertyText.h"
#include "protocol_fixture.h"

namespace {

// The same text reached each way a field can hold it; every reader sees the
// same bytes, whatever holds them.
TEST(PropertyText, EveryFormReadsAsItsText) {
  static const char kStatic[] = "plain";
  const std::string nul("a\0b", 3);
  const struct {
    const char* what;
    TPropertyText text;
    std::string expected;
  } cases[] = {
      {"empty", TPropertyText(), ""},
      {"owned", TPropertyText(std::string("owned")), "owned"},
      {"owned with a NUL", TPropertyText(nul), nul},
      {"borrowed", TPropertyText::Borrowed(kStatic), "plain"},
      {"borrowed with its size", TPropertyText::Borrowed(nul.data(), nul.size()), nul},
      {"Base64", TPropertyText::Base64("YWJj"), "abc"},
      {"Base64 of a NUL byte", TPropertyText::Base64("AA=="), std::string(1, '\0')},
      {"Base64 of bytes that are no UTF-8", TPropertyText::Base64("/w=="), "\xC3\xBF"},
      {"Base64 of nothing", TPropertyText::Base64(""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.text.size(), c.expected.size());
    EXPECT_EQ(c.text.empty(), c.expected.empty());
    EXPECT_EQ(c.text.view(), c.expected);
    EXPECT_EQ(std::string(c.text), c.expected);
    EXPECT_EQ(c.text.c_str()[c.text.size()], '\0');
    EXPECT_TRUE(c.text == c.expected);
    EXPECT_EQ(TPropertyText(c.text).view(), c.expected) << "a copy";
    std::ostringstream out;
    out << c.text;
    EXPECT_EQ(out.str(), c.expected);
  }
}

TEST(PropertyText, ComparesAndJoinsLikeAString) {
  const TPropertyText a = TPropertyText::Borrowed("$a");
  EXPECT_TRUE(a == "$a");
  EXPECT_FALSE(a == "$ab");
  EXPECT_TRUE(a == std::string("$a"));
  EXPECT_TRUE(std::string("$a") == a);
  EXPECT_TRUE(a == TPropertyText("$a"));
  EXPECT_TRUE(a < TPropertyText("$b"));
  EXPECT_EQ(a + "[\"k\"]", "$a[\"k\"]");
  EXPECT_EQ("x=" + a, "x=$a");
  EXPECT_EQ(std::string("x=") + a + "!", "x=$a!");
  std::string s = "<";
  s += a;
  EXPECT_EQ(s, "<$a");
  TPropertyText cleared = a;
  cleared.clear();
  EXPECT_TRUE(cleared.empty());
}

// A copy or an assignment from a view must not point into the bytes it was
// copied from: under the address sanitizer, reading it after those bytes are
// gone fails.
TEST(PropertyText, ACopyOwnsItsBytes) {
  auto bytes = std::make_unique<std::string>("value in a packet");
  const TPropertyText view = TPropertyText::Borrowed(bytes->c_str());
  const TPropertyText copied(view);
  TPropertyText assigned;
  assigned = view;
  auto encoded = std::make_unique<std::string>("YWJj");
  TPropertyText undecoded = TPropertyText::Base64(encoded->c_str());
  const TPropertyText decoded_copy(undecoded);
  bytes.reset();
  encoded.reset();
  EXPECT_EQ(copied, "value in a packet");
  EXPECT_EQ(assigned, "value in a packet");
  EXPECT_EQ(decoded_copy, "abc");
  EXPECT_EQ(undecoded, "abc") << "decoding reads the text once and keeps the result";
}

TEST(PropertyText, MovingHandsTheTextOver) {
  TPropertyText a("owned text that is longer than a short string");
  TPropertyText b(std::move(a));
  EXPECT_EQ(b, "owned text that is longer than a short string");
  TPropertyText c;
  c = std::move(b);
  EXPECT_EQ(c, "owned text that is longer than a short string");
  c = std::move(c);
  EXPECT_EQ(c, "owned text that is longer than a short string");
}

// The size of a Base64 value without decoding it must be what the decoder
// gives, since a value cut by max_data is told by it.
TEST(Base64DecodedSize, IsTheSizeOfTheDecodedBytes) {
  for (const char* text : {"", "Y", "YW", "YWJ", "YWJj", "YWJjZA", "YWJjZA==", "YW=Jj", "YW Jj", "////",
                           "AAECAwQF", "a*b", "+/+/+"}) {
    EXPECT_EQ(Base64DecodedSize(text), Base64Decode(text).size()) << text;
  }
}

class PropertyStorageTest : public ProtocolTest {};

// A property_get answer parsed apart from any connection.
std::shared_ptr<pugi::xml_document> Answer(const std::string& inner) {
  return ParseXml(Xml(R"(<response command="property_get" transaction_id="1">)" + inner + "</response>"));
}

const std::string kTree =
    R"(<property name="$big" fullname="$big" type="array" children="1" numchildren="2">)"
    R"(<property name="0" fullname="$big[0]" type="string" size="6" encoding="base64"><![CDATA[aMOpbGw=]]></property>)"
    R"(<property type="string" size="3"><name encoding="base64"><![CDATA[a8OpeQ==]]></name>)"
    R"(<value encoding="base64"><![CDATA[dsOp]]></value></property>)"
    R"(</property>)";

void ExpectTree(const TPropertyItems& list) {
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "$big");
  EXPECT_EQ(list[0].datatype, "array");
  ASSERT_NE(list[0].children, nullptr);
  const TPropertyItems& children = *list[0].children;
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0].fullname, "$big[0]");
  EXPECT_EQ(children[0].data, "h\xC3\xA9ll");
  EXPECT_TRUE(children[0].truncated) << "6 bytes said, 5 sent";
  EXPECT_EQ(children[1].name, "k\xC3\xA9y");
  EXPECT_EQ(children[1].fullname, "$big[\"k\xC3\xA9y\"]");
  EXPECT_EQ(children[1].data, "v\xC3\xA9");
  EXPECT_FALSE(children[1].truncated);
}

// The synchronous request's tree points into the packet it arrived in; the
// packets read after it, and the end of the request, must not take those
// bytes away while the caller holds the list.
TEST_F(PropertyStorageTest, ARequestedTreeOutlivesItsPacket) {
  pump.steps.push_back([this] {
    t->Deliver(Response(R"(command="property_get" transaction_id="1")", kTree));
    sock->ReadDBGP();
  });
  TPropertyTree tree;
  ASSERT_EQ(sock->GetPropertyAsync("$big", tree.list), "");
  Feed(Response(R"(command="step_over" transaction_id="2" status="break")"));
  Feed(Response(R"(command="property_get" transaction_id="3")", kTree));
  ExpectTree(tree.list);
  // A copy of the list keeps the bytes too.
  TPropertyItems copy = tree.list;
  FreePropertyChildren(tree.list);
  tree.list.clear();
  tree.list.shrink_to_fit();
  copy[0].children = nullptr;
  EXPECT_EQ(copy[0].fullname, "$big");
}

// What a receiver keeps of a context is a copy; it must stay readable after
// the connection has released the packet and the tree.
TEST_F(PropertyStorageTest, ItemsCopiedOutOfACallbackStayValid) {
  std::vector<TPropertyItem> kept;
  sock->OnDbgpContext([&kept](TDbgpWinSocket&, int, const TPropertyItems& list) {
    for (const TPropertyItem& child : *list[0].children) kept.push_back(child);
  });
  Feed(Response(R"(command="context_get" transaction_id="1" context="0")", kTree));
  Feed(Response(R"(command="step_over" transaction_id="2" status="break")"));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].fullname, "$big[0]");
  EXPECT_EQ(kept[0].data, "h\xC3\xA9ll");
  EXPECT_EQ(kept[1].name, "k\xC3\xA9y");
  EXPECT_EQ(kept[1].data, "v\xC3\xA9");
}

// A document the connection does not hold: the tree must not point into it.
TEST_F(PropertyStorageTest, ATreeOfAnotherDocumentOwnsItsTexts) {
  TPropertyTree tree;
  {
    const auto doc = Answer(kTree);
    sock->ParseProperties(doc->document_element(), tree.list);
  }
  ExpectTree(tree.list);
}

// Given what keeps the document, the list holds it as long as it lives.
TEST_F(PropertyStorageTest, AListKeepsTheStorageItIsGiven) {
  TPropertyTree tree;
  {
    const auto doc = Answer(kTree);
    sock->ParseProperties(doc->document_element(), tree.list, doc);
  }
  ExpectTree(tree.list);
}

// A list parsed into again keeps the items of the first parse that the
// second does not overwrite, so it keeps their storage too.
TEST_F(PropertyStorageTest, AReusedListKeepsTheStorageOfItsOlderItems) {
  TPropertyTree tree;
  {
    const auto first = Answer(kTree);
    sock->ParseProperties(first->document_element(), tree.list, first);
    const auto second = Answer(ErrorElement("300", "none"));
    sock->ParseProperties(second->document_element(), tree.list, second);
  }
  ExpectTree(tree.list);
}

}  // namespace
