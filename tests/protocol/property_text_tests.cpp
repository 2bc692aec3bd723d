// The text fields of property records: views into a tree's storage, values
// decoded when first read, copies that own their bytes, and trees that keep
// the bytes they point into for as long as their list lives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mapping/TextUtil.h"
#include "protocol/Base64.h"
#include "protocol/PropertyText.h"
#include "protocol_fixture.h"

namespace {

static_assert(sizeof(TPropertyText) == 8, "one word per field: a large answer has hundreds of thousands");

// The same text reached each way a field can hold it; every reader sees the
// same bytes, whatever holds them. A view keeps the very address it was
// given, also at the top of the heap and the stack, where an address has
// its highest bits in use.
TEST(PropertyText, EveryFormReadsAsItsText) {
  static const char kStatic[] = "plain";
  const std::string nul("a\0b", 3);
  // The last bytes of a block large enough to be mapped apart from the
  // small heap, and of this frame: the highest addresses this process gets.
  std::vector<char> heap(4 << 20, 'h');
  heap.back() = '\0';
  const char* high_heap = &heap[heap.size() - 6];
  char stack[] = "stack";
  const char* encoded_high = "YWJj";
  std::vector<char> heap_base64(heap.size(), '\0');
  std::memcpy(&heap_base64[heap_base64.size() - 5], encoded_high, 5);
  const struct {
    const char* what;
    TPropertyText text;
    std::string expected;
    const char* address;  // where a view must read from; null when it owns
    size_t sent = std::string::npos;  // the bytes the engine sent, when not the text's size
  } cases[] = {
      {"empty", TPropertyText(), "", nullptr},
      {"owned", TPropertyText(std::string("owned")), "owned", nullptr},
      {"owned empty", TPropertyText(std::string()), "", nullptr},
      {"owned with a NUL", TPropertyText(nul), nul, nullptr},
      {"borrowed", TPropertyText::Borrowed(kStatic), "plain", kStatic},
      {"borrowed empty", TPropertyText::Borrowed(kStatic + 5), "", kStatic + 5},
      {"borrowed at the top of the heap", TPropertyText::Borrowed(high_heap), "hhhhh", high_heap},
      {"borrowed on the stack", TPropertyText::Borrowed(stack), "stack", stack},
      {"Base64", TPropertyText::Base64("YWJj"), "abc", nullptr},
      {"Base64 at the top of the heap", TPropertyText::Base64(&heap_base64[heap_base64.size() - 5]), "abc", nullptr},
      {"Base64 of a NUL byte", TPropertyText::Base64("AA=="), std::string(1, '\0'), nullptr},
      {"Base64 of NUL bytes between text", TPropertyText::Base64("YQBiAAA="), std::string("a\0b\0\0", 5), nullptr},
      {"Base64 of bytes that are no UTF-8", TPropertyText::Base64("/w=="), "\xC3\xBF", nullptr, 1},
      {"Base64 of nothing", TPropertyText::Base64(""), "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t sent = c.sent == std::string::npos ? c.expected.size() : c.sent;
    EXPECT_EQ(c.text.SentAny(), sent > 0) << "before the text is read";
    EXPECT_EQ(c.text.SentBytes(), sent) << "before the text is read";
    if (c.address) {
      ASSERT_EQ(static_cast<const void*>(c.text.c_str()), c.address);
    }
    EXPECT_EQ(c.text.size(), c.expected.size());
    EXPECT_EQ(c.text.empty(), c.expected.empty());
    EXPECT_EQ(c.text.view(), c.expected);
    EXPECT_EQ(std::string(c.text), c.expected);
    EXPECT_EQ(c.text.c_str()[c.text.size()], '\0');
    EXPECT_TRUE(c.text == c.expected);
    EXPECT_EQ(TPropertyText(c.text).view(), c.expected) << "a copy";
    EXPECT_EQ(c.text.SentBytes(), sent) << "after the text is read";
    EXPECT_EQ(c.text.SentAny(), sent > 0) << "after the text is read";
    EXPECT_EQ(TPropertyText(c.text).SentBytes(), sent) << "a copy";
    std::ostringstream out;
    out << c.text;
    EXPECT_EQ(out.str(), c.expected);
  }
  // The heap block and the stack frame lie above 2^46, so they show a
  // tagging that takes more than the top bits.
  EXPECT_GE(reinterpret_cast<uintptr_t>(high_heap), uintptr_t{1} << 46);
  EXPECT_GE(reinterpret_cast<uintptr_t>(stack), uintptr_t{1} << 46);
}

// An address the word cannot hold must stop the process rather than turn
// into a field that reads other memory.
TEST(PropertyTextDeathTest, AnAddressAboveUserSpaceIsRefused) {
  const auto* above = reinterpret_cast<const char*>(uintptr_t{1} << 62);
  EXPECT_DEATH(TPropertyText::Borrowed(above), "above the user-space addresses");
  EXPECT_DEATH(TPropertyText::Base64(above), "above the user-space addresses");
}

// A count read from a view of the packet, where short runs of digits are
// read without measuring the text first, reads as ToInt reads the same text
// owned: the same numbers, and no number where ToInt finds none.
TEST(PropertyText, ReadsAnIntAsToIntDoesInEveryForm) {
  const char* texts[] = {"0",         "7",          "007",         "42",          "123456789",
                         "999999999", "1234567890", "2147483647",  "2147483648",  "99999999999",
                         "-5",        "-2147483648", "+5",         "",            " 1",
                         "1 ",        "12a",        "a12",         "1.5",         "0x10",
                         "-",         "--1",        "0000000000001"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    int expected = -77;
    const bool is_number = ToInt(text, expected);
    const TPropertyText forms[] = {TPropertyText::Borrowed(text), TPropertyText(std::string(text))};
    for (const TPropertyText& form : forms) {
      int value = -77;
      EXPECT_EQ(form.ToInt(value), is_number);
      if (is_number) EXPECT_EQ(value, expected);
    }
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

// A move hands the text itself over, whatever holds it, and leaves an empty
// text behind; an undecoded value decodes where it was moved to.
TEST(PropertyText, MovingHandsTheTextOver) {
  static const char kView[] = "view in a packet";
  const struct {
    const char* what;
    TPropertyText (*make)();
    std::string expected;
    bool undecoded;
  } cases[] = {
      {"owned", [] { return TPropertyText("owned text that is longer than a short string"); },
       "owned text that is longer than a short string", false},
      {"borrowed", [] { return TPropertyText::Borrowed(kView); }, kView, false},
      {"Base64", [] { return TPropertyText::Base64("YQBi"); }, std::string("a\0b", 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPropertyText a = c.make();
    const char* bytes = c.undecoded ? nullptr : a.c_str();
    TPropertyText b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a, "");
    EXPECT_EQ(b.view(), c.expected);
    if (bytes) {
      EXPECT_EQ(b.c_str(), bytes) << "moved, not copied";
    }
    TPropertyText assigned = c.make();
    TPropertyText target("text that goes when it is assigned over, longer than a short string");
    target = std::move(assigned);
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(target.view(), c.expected);
    TPropertyText& self = target;
    target = std::move(self);
    EXPECT_EQ(target.view(), c.expected);
    TPropertyText released = c.make();
    released.clear();
    EXPECT_TRUE(released.empty());
  }
}

// The size of a Base64 value without decoding it must be what the decoder
// gives, since a value cut by max_data is told by it.
TEST(Base64DecodedSize, IsTheSizeOfTheDecodedBytes) {
  for (const char* text : {"", "Y", "YW", "YWJ", "YWJj", "YWJjZA", "YWJjZA==", "YW=Jj", "YW Jj", "////",
                           "AAECAwQF", "a*b", "+/+/+", "=", "Y=", "=YWJj", " YWJj", "A", "AA", "AA=="}) {
    EXPECT_EQ(Base64DecodedSize(text), Base64Decode(text).size()) << text;
    EXPECT_EQ(Base64DecodesToAny(text), !Base64Decode(text).empty()) << text;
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
  EXPECT_TRUE(PropertyTruncated(children[0])) << "6 bytes said, 5 sent";
  EXPECT_EQ(children[1].name, "k\xC3\xA9y");
  EXPECT_EQ(children[1].fullname, "$big[\"k\xC3\xA9y\"]");
  EXPECT_EQ(children[1].data, "v\xC3\xA9");
  EXPECT_FALSE(PropertyTruncated(children[1]));
}

// A requested tree points into the packet it arrived in; the packets read
// after it, and the end of its handler, must not take those bytes away while
// the receiver holds the list.
TEST_F(PropertyStorageTest, ARequestedTreeOutlivesItsPacket) {
  TPropertyTree tree;
  AskInto("$big", tree.list);
  Feed(Response(R"(command="property_get" transaction_id="1")", kTree));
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
  sock->OnDbgpContext([&kept](TDbgpConnection&, int, int, const TPropertyItems& list) {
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

// A child list taken from one answer's tree into another list lives as long
// as the storage that list holds, also after the first tree is gone: the
// watches are shown from one list made of many answers this way.
TEST_F(PropertyStorageTest, AChildListTakenIntoAnotherListLivesWithTheStorageItHolds) {
  TPropertyTree shown;
  auto storages = std::make_shared<std::vector<std::shared_ptr<const void>>>();
  shown.list.storage = storages;
  for (int id = 1; id <= 2; ++id) {
    TPropertyTree answer;
    AskInto("$big", answer.list);
    Feed(Response("command=\"property_get\" transaction_id=\"" + std::to_string(id) + "\"", kTree));
    ASSERT_EQ(answer.list.size(), 1u);
    storages->push_back(answer.list.storage);
    shown.list.push_back(answer.list.front());
    answer.list.front().children = nullptr;
  }
  Feed(Response(R"(command="step_over" transaction_id="3" status="break")"));
  ASSERT_EQ(shown.list.size(), 2u);
  for (const TPropertyItem& item : shown.list) {
    TPropertyItems one;
    one.push_back(item);
    ExpectTree(one);
  }
}

}  // namespace
