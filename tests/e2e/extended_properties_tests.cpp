// Names that are exact only as extended properties: keys with a quote, a NUL
// byte and non-ASCII text, read from a real engine and asked for again.
#include <gtest/gtest.h>

#include <string>

#include "e2e/engine_fixture.h"

namespace {

// Releases the tree of a property request when the test leaves.
struct TRequested {
  ~TRequested() { FreePropertyChildren(list); }
  TPropertyItems list;
};

const TPropertyItem* ChildNamed(const TPropertyItem& item, const std::string& name) {
  if (!item.children) return nullptr;
  for (const TPropertyItem& child : *item.children)
    if (child.name == name) return &child;
  return nullptr;
}

TEST_F(EngineTest, KeysWithQuoteNulAndNonAsciiAreFoundAgainByTheirFullNames) {
  const std::string script = CopyScript("keys.php");
  QProcess& php = StartEngine(script);
  EngineRecord* engine = WaitForInit(0);
  ASSERT_NE(engine, nullptr);
  EngineRecord& e = *engine;
  TDbgpConnection& s = *e.sock;
  s.EnableExtendedProperties();
  ASSERT_TRUE(RunToBreakpoint(e, script, 4));

  TRequested a;
  ASSERT_EQ(AnsweredProperty(s, "$a", a.list), "");
  ASSERT_EQ(a.list.size(), 1u);
  ASSERT_NE(a.list[0].children, nullptr);
  ASSERT_EQ(a.list[0].children->size(), 3u);

  const struct {
    std::string path;  // names from $a down to the item
    std::string type;
    std::string data;
  } cases[] = {
      {std::string("q\"u\0t\xC3\xA9", 7), "string", std::string("v\0\xC3\xA9\"", 5)},
      {"plain", "int", "1"},
      {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", "array", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const TPropertyItem* item = ChildNamed(a.list[0], c.path);
    ASSERT_NE(item, nullptr) << "no key of that name in $a";
    EXPECT_EQ(item->datatype, c.type);
    EXPECT_EQ(item->data, c.data);

    TRequested again;
    ASSERT_EQ(AnsweredProperty(s, item->fullname, again.list), "") << item->fullname;
    ASSERT_EQ(again.list.size(), 1u);
    EXPECT_EQ(again.list[0].fullname, item->fullname);
    EXPECT_EQ(again.list[0].datatype, c.type);
    EXPECT_EQ(again.list[0].data, c.data);
  }

  // One level further down, through a full name the engine gave for a
  // non-ASCII key: the NUL byte of the inner key survives as well.
  TRequested inner;
  const TPropertyItem* ru = ChildNamed(a.list[0], cases[2].path);
  ASSERT_NE(ru, nullptr);
  ASSERT_EQ(AnsweredProperty(s, ru->fullname, inner.list), "");
  ASSERT_EQ(inner.list.size(), 1u);
  const TPropertyItem* xy = ChildNamed(inner.list[0], std::string("x\0y", 3));
  ASSERT_NE(xy, nullptr);
  TRequested leaf;
  ASSERT_EQ(AnsweredProperty(s, xy->fullname, leaf.list), "") << xy->fullname;
  EXPECT_EQ(leaf.list.at(0).data, "2");

  EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
  Finish(e, php);
}

// Without extended properties the engine writes a key's tab as it is in the
// name attribute. Read as XML reads attributes, that tab is a space, and the
// full name asks for the key beside it.
TEST_F(EngineTest, KeysWithWhitespaceAreFoundAgainWithoutExtendedProperties) {
  const std::string script = CopyScript("whitespace_keys.php");
  QProcess& php = StartEngine(script);
  EngineRecord* engine = WaitForInit(0);
  ASSERT_NE(engine, nullptr);
  EngineRecord& e = *engine;
  TDbgpConnection& s = *e.sock;
  ASSERT_TRUE(RunToBreakpoint(e, script, 3));

  TRequested a;
  ASSERT_EQ(AnsweredProperty(s, "$a", a.list), "");
  ASSERT_EQ(a.list.size(), 1u);
  const struct {
    std::string name;
    std::string data;
  } cases[] = {{"t\tb", "1"}, {"t b", "2"}, {"n\nl", "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPropertyItem* item = ChildNamed(a.list[0], c.name);
    ASSERT_NE(item, nullptr) << "no key of that name in $a";
    EXPECT_EQ(item->data, c.data);
    TRequested again;
    ASSERT_EQ(AnsweredProperty(s, item->fullname, again.list), "") << item->fullname;
    ASSERT_EQ(again.list.size(), 1u);
    EXPECT_EQ(again.list[0].data, c.data);
  }
  EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
  Finish(e, php);
}

}  // namespace
