// The room the parser reserves for child lists: what the engine says it sends
// is reserved at once, and an engine whose counts lie costs a bounded amount
// of memory, however deep or long the tree it sends.
#include <gtest/gtest.h>

#include <string>

#include "counting_new.h"
#include "protocol/PropertyArena.h"
#include "protocol_fixture.h"

namespace {

using ChildListRoomTest = PropertyListTest;

std::string Children(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "<property name=\"" + std::to_string(i) + "\" type=\"int\">1</property>";
  return out;
}

TEST_F(ChildListRoomTest, ListHoldsWhatTheAnswerSendsInOneAllocation) {
  const struct {
    const char* attrs;
    int sent;
    size_t capacity;
  } cases[] = {
      // Counts that are no power of two: a list grown one by one would have
      // more room than it holds.
      {R"(numchildren="3")", 3, 3},
      {R"(numchildren="100" page="1" pagesize="25")", 25, 25},
      {R"(numchildren="70" page="2" pagesize="32")", 6, 6},
      {R"(numchildren="100" pagesize="25")", 25, 25},  // no page: the first
      {R"(numchildren="10" page="5" pagesize="4")", 0, 0},
      // Counts that lie or say nothing: the list holds what came, with no
      // more spare room than growing it would leave.
      {R"(numchildren="2000000000")", 2, 2},
      {R"(numchildren="2000000000" page="3" pagesize="2000000000")", 3, 3},
      {R"(numchildren="2" page="-1" pagesize="1")", 2, 2},
      {R"(numchildren="-5")", 3, 4},
      {R"(numchildren="many")", 3, 4},
      {"", 3, 4},
      {R"(numchildren="2")", 5, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    Parse(std::string(R"(<property name="$a" fullname="$a" type="array" children="1" )") + c.attrs + ">" +
          Children(c.sent) + "</property>");
    ASSERT_EQ(list.size(), 1u);
    ASSERT_NE(list[0].children, nullptr);
    const TPropertyItems& children = *list[0].children;
    ASSERT_EQ(children.size(), static_cast<size_t>(c.sent));
    for (int i = 0; i < c.sent; ++i) EXPECT_EQ(children[i].fullname, "$a[\"" + std::to_string(i) + "\"]");
    EXPECT_LE(children.capacity(), c.capacity);
    FreePropertyChildren(list);
    list.clear();
  }
}

// A list longer than the room reserved at once frees its share as it fills:
// the lists below its elements get the room they say they need, not only
// those read after the long list's room is full. Grown one by one instead,
// each would leave copies of its room in the arena.
TEST_F(ChildListRoomTest, ListsBelowALongListGetTheirRoom) {
  constexpr int kLong = 5000;
  std::string inner = R"(<property name="$big" fullname="$big" type="array" children="1" numchildren=")" +
                      std::to_string(kLong) + "\">";
  for (int i = 0; i < kLong; ++i)
    inner += R"(<property name="a" type="array" children="1" numchildren="3">)" + Children(3) + "</property>";
  Parse(inner + "</property>");
  ASSERT_EQ(list.size(), 1u);
  const TPropertyItems& elements = *list[0].children;
  ASSERT_EQ(elements.size(), static_cast<size_t>(kLong));
  size_t grown = 0;
  for (const TPropertyItem& element : elements) {
    ASSERT_EQ(element.children->size(), 3u);
    grown += element.children->capacity() != 3;
  }
  // The first few come while the long list holds nearly all the room.
  EXPECT_LE(grown, 8u);
}

// Read from the connection, the packet's size bounds the room instead: a
// list longer than the room reserved at once in a small answer gets all its
// room in one allocation, not copies as it grows.
TEST_F(ChildListRoomTest, ALongListOfAPacketGetsItsRoomAtOnce) {
  constexpr int kLong = 6000;
  std::string elements;
  for (int i = 0; i < kLong; ++i) {
    const std::string n = std::to_string(i);
    elements += R"(<property name=")" + n + R"(" fullname="$big[)" + n + R"(]" type="int"><![CDATA[)" + n +
                "]]></property>";
  }
  size_t size = 0;
  size_t capacity = 0;
  sock->OnDbgpContext([&](TDbgpConnection&, int, int, const TPropertyItems& l) {
    size = l.at(0).children->size();
    capacity = l[0].children->capacity();
  });
  Feed(Response(R"(command="context_get" transaction_id="1" context="0")",
                R"(<property name="$big" fullname="$big" type="array" children="1" numchildren=")" +
                    std::to_string(kLong) + "\">" + elements + "</property>"));
  EXPECT_EQ(size, static_cast<size_t>(kLong));
  EXPECT_EQ(capacity, static_cast<size_t>(kLong));
}

// Each of many levels claims a billion children and sends one: reserving what
// each claims (or a fixed share of it per list) would ask for gigabytes.
TEST_F(ChildListRoomTest, DeepTreeOfLyingCountsCostsBoundedMemory) {
  // As deep as a tree is kept, every level's list open at once.
  constexpr int kDepth = kMaxPropertyDepth - 1;
  std::string inner;
  for (int i = 0; i < kDepth; ++i) inner += R"(<property name="a" type="array" children="1" numchildren="1000000000">)";
  for (int i = 0; i < kDepth; ++i) inner += "</property>";
  Load(inner);

  counted = 0;
  counting = true;
  sock->ParseProperties(doc->document_element(), list);
  counting = false;

  size_t depth = 0;
  for (const TPropertyItems* l = &list; !l->empty(); l = (*l)[0].children) {
    ASSERT_EQ(l->size(), 1u);
    ASSERT_NE((*l)[0].children, nullptr);
    ++depth;
  }
  EXPECT_EQ(depth, static_cast<size_t>(kDepth));
  // The spare room of all open levels together is bounded by 4,096 records.
  EXPECT_LT(counted.load(), (size_t{1} << 13) * sizeof(TPropertyItem));
}

// Many lists one after the other, each claiming a billion children and
// sending one: none keeps the room it was promised.
TEST_F(ChildListRoomTest, ListsOfLyingCountsGiveTheirRoomBack) {
  std::string inner;
  for (int i = 0; i < 300; ++i)
    inner += R"(<property name="a" type="array" children="1" numchildren="1000000000">)" + Children(1) +
             "</property>";
  Parse(inner);
  ASSERT_EQ(list.size(), 300u);
  for (const TPropertyItem& item : list) {
    ASSERT_NE(item.children, nullptr);
    EXPECT_EQ(item.children->size(), 1u);
    EXPECT_LE(item.children->capacity(), 2u);
  }
}

// Many small lists, each claiming as many children as fit in a block the
// arena keeps and sending one: the room a list leaves unused cannot go back
// to the heap before the tree goes, so what all of them leave is bounded.
TEST_F(ChildListRoomTest, SmallListsOfLyingCountsCostBoundedMemory) {
  constexpr size_t kLists = 3000;
  const size_t claim = TPropertyArena::kLargeBlock / sizeof(TPropertyItem);
  std::string inner;
  for (size_t i = 0; i < kLists; ++i)
    inner += R"(<property name="a" type="array" children="1" numchildren=")" + std::to_string(claim) + "\">" +
             Children(1) + "</property>";
  Load(inner);

  counted = 0;
  counting = true;
  sock->ParseProperties(doc->document_element(), list);
  counting = false;

  ASSERT_EQ(list.size(), kLists);
  for (const TPropertyItem& item : list) ASSERT_EQ(item.children->size(), 1u);
  // Reserving every claim would take kLists blocks of 16 KiB, 48 MiB.
  EXPECT_LT(counted.load(), size_t{4} << 20);
}

}  // namespace
