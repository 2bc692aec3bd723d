// The arena of a parsed tree's child lists: the parser's lists are its, a
// copy of one is not, and everything the lists took comes back when it goes.
#include <gtest/gtest.h>

#include <string>

#include "counting_new.h"
#include "protocol/PropertyArena.h"
#include "protocol_fixture.h"

namespace {

// Lists of every length, grown record by record, with texts of their own:
// the arena must release each list and each text, the long lists' room on
// the heap and its own chunks.
TEST(PropertyArena, EverythingTheListsTookComesBackWhenItGoes) {
  const long before = live_blocks.load();
  {
    TPropertyArena arena;
    for (size_t i = 0; i < 400; ++i) {
      TPropertyItems* l = arena.NewList();
      for (size_t j = 0; j < i; ++j) l->emplace_back().name = TPropertyText("owned " + std::to_string(j));
    }
  }
  EXPECT_EQ(live_blocks.load(), before);
}

// A long list outgrows the blocks the arena keeps and takes its room from
// the heap, so growing it leaves no copies of its old room in the chunks.
TEST(PropertyArena, ALongListGrowsOnTheHeap) {
  TPropertyArena arena;
  TPropertyItems* l = arena.NewList();
  for (int j = 0; j < 20000; ++j) l->emplace_back();
  EXPECT_LT(arena.ChunkBytes(), 4 * TPropertyArena::kLargeBlock);
}

using PropertyArenaTreeTest = PropertyListTest;

// The parser's child lists are the arena's at every level; the top list is
// the caller's, and a copy of a child list is the heap's, so it stays valid
// when the tree goes.
TEST_F(PropertyArenaTreeTest, ChildListsAreTheArenasAndTheirCopiesAreNot) {
  Parse(R"(<property name="$a" fullname="$a" type="array" children="1" numchildren="1">)"
        R"(<property name="0" fullname="$a[0]" type="array" children="1" numchildren="1">)"
        R"(<property name="0" fullname="$a[0][0]" type="int">7</property></property></property>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(TPropertyArena::Made(list));
  const TPropertyItems& outer = *list[0].children;
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_TRUE(TPropertyArena::Made(outer));
  EXPECT_TRUE(TPropertyArena::Made(*outer[0].children));

  TPropertyItems copy = *outer[0].children;
  EXPECT_FALSE(TPropertyArena::Made(copy));
  FreePropertyChildren(list);
  list = TPropertyItems();
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0].fullname, "$a[0][0]");
  EXPECT_EQ(copy[0].data, "7");
}

}  // namespace
