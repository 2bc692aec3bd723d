// The variable tree's rules without a widget: the sort comparison, the shown
// value, the compare list, and trees deeper than any call stack.
#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <string>
#include <vector>

#include "var_fixture.h"
#include "windows/DebugVarTree.h"

namespace {

using vartest::Prop;

// The texts are literals: a node only views its texts.
TVarNode Node(std::string_view name, std::string_view data, std::string_view type) {
  TVarNode n;
  n.item.name = name;
  n.item.data = data;
  n.item.datatype = type;
  return n;
}

TEST(VarTreeCompare, NumbersByValueTextByUtf16CodeUnitsEqualNeverZero) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"9", "10", -1},
      {"10", "9", 1},
      {"10", "abc", -1},
      {"abc", "9", 1},
      {"x", "x", 1},
      {"5", "5", 1},
      {"-3", "2", -1},
      {"+7", "6", 1},
      {"-2147483648", "0", -1},
      {"2147483647", "9", 1},
      // Beyond 32 bits the texts compare as text.
      {"2147483648", "9", -1},
      {"-2147483649", "-1", 1},
      {"", "0", -1},
      {"B", "a", -1},
      {"a", "ab", -1},
      {" 5", "10", -1},
      // U+E000 follows U+1F600 in UTF-16 (its lead surrogate is D83D), though
      // not in UTF-8 byte order.
      {"\xEE\x80\x80", "\xF0\x9F\x98\x80", 1},
      {"\xF0\x9F\x98\x80", "\xEE\x80\x80", -1},
      {"\xC3\xA9", "\xE2\x82\xAC", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(column);
      TVarNode a = Node("other", "other", "other");
      TVarNode b = Node("other", "other", "other");
      std::string_view* fa[] = {&a.item.name, &a.item.data, &a.item.datatype};
      std::string_view* fb[] = {&b.item.name, &b.item.data, &b.item.datatype};
      *fa[column] = c.a;
      *fb[column] = c.b;
      EXPECT_EQ(TVarTree::CompareNodes(a, b, column), c.expected);
    }
  }
}

TEST(VarTreeCompare, ColumnZeroComparesNamesAndOtherColumnsCompareNothing) {
  TVarNode a = Node("2", "x", "x");
  TVarNode b = Node("10", "x", "x");
  a.item.fullname = "$z";
  b.item.fullname = "$a";
  EXPECT_EQ(TVarTree::CompareNodes(a, b, 0), -1);
  EXPECT_EQ(TVarTree::CompareNodes(b, a, 0), 1);
  EXPECT_EQ(TVarTree::CompareNodes(a, b, 3), 1);
  EXPECT_EQ(TVarTree::CompareNodes(b, a, 3), 1);
}

TEST(VarTreeShownValue, ObjectsShowTheirClassAndLineFeedsBecomeCrLf) {
  struct Case {
    TPropertyItem item;
    std::string shown;
  };
  const Case cases[] = {
      {Prop("o", "$o", "object", "ignored", "Point"), "Point"},
      {Prop("o", "$o", "object", "", ""), ""},
      {Prop("s", "$s", "string", "a\nb"), "a\r\nb"},
      {Prop("s", "$s", "string", "a\r\nb"), "a\r\r\nb"},
      {Prop("s", "$s", "string", "\n\n"), "\r\n\r\n"},
      {Prop("a", "$a", "array", "", "ignored"), ""},
      {Prop("i", "$i", "int", "5", "ignored"), "5"},
  };
  TVarTree tree;
  TPropertyItems list;
  for (const Case& c : cases) list.push_back(c.item);
  std::vector<TVarNode*> expand;
  tree.AddVars(tree.Root(), list, expand);
  ASSERT_EQ(tree.Root().children.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(tree.Root().children[i]->item.data, cases[i].shown) << cases[i].item.data;
}

TEST(VarTreeCompareList, PreOrderRecordsAndTheFirstOfEachFullName) {
  TVarTree tree;
  TPropertyItems inner{Prop("x", "$dup", "int", "1"), Prop("y", "$a->y", "int", "2")};
  TPropertyItem a = Prop("a", "$a", "object", "", "P");
  a.haschildren = true;
  a.numchildren = "2";
  a.children = &inner;
  const TPropertyItems list{a, Prop("dup", "$dup", "int", "3"), Prop("b", "$b", "int", "4")};
  std::vector<TVarNode*> expand;
  tree.AddVars(tree.Root(), list, expand);
  tree.SaveCompareData([](const TVarNode& n) { return n.item.fullname == "$a"; });

  std::vector<std::string> order;
  for (const auto& r : tree.cmplist()) order.push_back(std::string(r.FullName) + "=" + std::string(r.data));
  EXPECT_EQ(order, (std::vector<std::string>{"$a=P", "$dup=1", "$a->y=2", "$dup=3", "$b=4"}));
  EXPECT_EQ(tree.cmplist()[0].states, TNodeStates::Expanded);
  EXPECT_EQ(tree.cmplist()[1].states, TNodeStates::Empty);
  ASSERT_NE(tree.FindCompareData("$dup"), nullptr);
  EXPECT_EQ(tree.FindCompareData("$dup"), &tree.cmplist()[1]);
  EXPECT_EQ(tree.FindCompareData("$b")->data, "4");
  EXPECT_EQ(tree.FindCompareData("$B"), nullptr);
  EXPECT_EQ(tree.FindCompareData(""), nullptr);

  // The records outlive the nodes they were taken from, however often the
  // tree is emptied before the next refresh.
  tree.Clear();
  tree.Clear();
  EXPECT_EQ(tree.FindCompareData("$a->y")->data, "2");
  const TPropertyItems next{Prop("b", "$b", "int", "4"), Prop("dup", "$dup", "int", "3")};
  EXPECT_TRUE(tree.AddVars(tree.Root(), next, expand));
  EXPECT_FALSE(tree.Root().children[0]->changed);
  EXPECT_TRUE(tree.Root().children[1]->changed) << "compared with the first $dup, 1";
  tree.Clear();
  EXPECT_EQ(tree.cmplist().size(), 5u);
  EXPECT_EQ(tree.cmplist()[4].data, "4");
}

// The engine nests as deep as it likes; building, comparing, sorting and
// freeing such a tree must not recurse per level.
TEST(VarTreeDepth, ATreeDeeperThanTheCallStackIsBuiltComparedSortedAndFreed) {
  constexpr int kDepth = 100000;
  TPropertyItems list{Prop("0", "$d", "array")};
  TPropertyItem* at = &list[0];
  for (int i = 1; i < kDepth; ++i) {
    at->haschildren = true;
    at->numchildren = "1";
    at->children = new TPropertyItems{Prop(std::to_string(i), "$d" + std::to_string(i), "array")};
    at = &(*at->children)[0];
  }
  at->datatype = "int";
  at->data = "1";
  {
    TVarTree tree;
    std::vector<TVarNode*> expand;
    EXPECT_TRUE(tree.AddVars(tree.Root(), list, expand));
    tree.SaveCompareData([](const TVarNode&) { return true; });
    tree.Clear();
    // The deepest value changes: every level above it is marked.
    at->data = "2";
    EXPECT_TRUE(tree.AddVars(tree.Root(), list, expand));
    EXPECT_EQ(expand.size(), static_cast<size_t>(kDepth));
    tree.Sort(tree.Root(), 0, true);
    const TVarNode* n = tree.Root().children[0];
    int marked = 0;
    while (n != nullptr) {
      marked += n->changed;
      n = n->children.empty() ? nullptr : n->children[0];
    }
    EXPECT_EQ(marked, kDepth);
    EXPECT_EQ(tree.NodeCount(), static_cast<size_t>(kDepth));
  }
  FreePropertyChildren(list);
}

TEST(VarTreeSort, EqualValuesKeepTheirOrderInBothDirections) {
  TVarTree tree;
  const TPropertyItems list{Prop("b", "$b1", "int", "1"), Prop("a", "$a1", "int", "1"), Prop("b", "$b2", "int", "1"),
                            Prop("a", "$a2", "int", "1")};
  std::vector<TVarNode*> expand;
  tree.AddVars(tree.Root(), list, expand);
  auto shown = [&] {
    std::string s;
    for (const TVarNode* n : tree.Root().children) s += std::string(n->item.fullname) + " ";
    return s;
  };
  tree.Sort(tree.Root(), 0, false);
  EXPECT_EQ(shown(), "$a1 $a2 $b1 $b2 ");
  tree.Sort(tree.Root(), 0, true);
  EXPECT_EQ(shown(), "$b1 $b2 $a1 $a2 ");
  tree.Sort(tree.Root(), 1, false);  // all equal
  EXPECT_EQ(shown(), "$b1 $b2 $a1 $a2 ");
  for (size_t i = 0; i < tree.Root().children.size(); ++i) EXPECT_EQ(tree.Root().children[i]->row, static_cast<int>(i));
}

// Texts that agree in their first bytes and differ around where a sort
// stops looking at the first bytes alone: the order is that of their UTF-16
// code units, whichever of the two comes first, and equal texts give 1.
TEST(VarTreeCompare, LongTextsCompareByUtf16CodeUnitsWhereverTheyDiffer) {
  const std::string base = "abcdefghij";
  std::vector<std::string> texts;
  // Characters of one to four bytes, with the order of U+E000 and U+1F600
  // turned round in UTF-16.
  const char* const chars[] = {"a", "b", "\xC3\xA9", "\xC3\xA8", "\xE2\x82\xAC", "\xEE\x80\x80", "\xF0\x9F\x98\x80", ""};
  for (size_t at = 0; at <= base.size(); ++at)
    for (const char* c : chars) {
      texts.push_back(base.substr(0, at) + c);
      texts.push_back(base.substr(0, at) + c + "z");
      texts.push_back(base.substr(0, at) + c + base.substr(at));
    }
  for (const std::string& x : texts)
    for (const std::string& y : texts) {
      TVarNode a = Node(x, "", "");
      TVarNode b = Node(y, "", "");
      const QString qx = QString::fromUtf8(x.data(), static_cast<qsizetype>(x.size()));
      const QString qy = QString::fromUtf8(y.data(), static_cast<qsizetype>(y.size()));
      ASSERT_EQ(TVarTree::CompareNodes(a, b, 0), qx < qy ? -1 : 1) << x << " vs " << y;
    }
}

// Lists below the new nodes come sorted as soon as they are complete;
// the parent's own list keeps the order it was given in.
TEST(VarTreeSort, ListsBelowTheParentAreSortedWhileAddingTheParentsOwnIsNot) {
  struct Case {
    std::vector<std::string> names;
    bool descending;
    std::string expected;
  };
  const Case cases[] = {
      {{"1", "2", "3"}, false, "1 2 3 "},
      {{"1", "2", "3"}, true, "3 2 1 "},
      {{"3", "2", "1"}, false, "1 2 3 "},
      {{"3", "2", "1"}, true, "3 2 1 "},
      {{"2", "10", "9"}, false, "2 9 10 "},
      {{"-5", "-10", "7"}, true, "7 -5 -10 "},
      {{"10", "9", "abc"}, false, "9 10 abc "},
      {{"b", "a", "c"}, true, "c b a "},
  };
  for (const Case& c : cases) {
    TPropertyItems children;
    for (const std::string& n : c.names) children.push_back(Prop(n, "$p[" + n + "]", "int", n));
    TPropertyItems inner{Prop("z", "$q->z", "int", "1"), Prop("a", "$q->a", "int", "2")};
    TPropertyItem p = Prop("p", "$p", "array");
    p.haschildren = true;
    p.numchildren = std::to_string(children.size());
    p.children = &children;
    TPropertyItem q = Prop("q", "$q", "object", "", "Q");
    q.haschildren = true;
    q.numchildren = "2";
    q.children = &inner;
    const TPropertyItems list{q, p};

    TVarTree tree;
    std::vector<TVarNode*> expand;
    const TVarTree::TSortOrder order{0, c.descending};
    tree.AddVars(tree.Root(), list, expand, &order);
    ASSERT_EQ(tree.Root().children.size(), 2u);
    EXPECT_EQ(tree.Root().children[0]->item.name, "q") << "the parent's own list as given";
    std::string shown;
    const TVarNode& pn = *tree.Root().children[1];
    for (size_t i = 0; i < pn.children.size(); ++i) {
      shown += std::string(pn.children[i]->item.name) + " ";
      EXPECT_EQ(pn.children[i]->row, static_cast<int>(i));
    }
    EXPECT_EQ(shown, c.expected) << (c.descending ? "descending" : "ascending");
    EXPECT_EQ(tree.Root().children[0]->children[0]->item.name, c.descending ? "z" : "a");
  }
}

// The engine's order of an array's keys, which no column gives: texts
// that sort otherwise ("key10" before "key2"), over two pages added one
// after the other to the same node; a sort by a column and back.
TEST(VarTreeSort, TheEnginesOrderHoldsAcrossPagesAndComesBackAfterAColumnSort) {
  const std::vector<std::string> keys{"key0", "key1", "key2", "key10", "key3", "b", "key11", "a"};
  std::vector<TPropertyItems> pages(2);
  for (size_t i = 0; i < keys.size(); ++i)
    pages[i < 5 ? 0 : 1].push_back(Prop(keys[i], "$a[" + keys[i] + "]", "int", std::to_string(keys.size() - i)));
  TPropertyItem a = Prop("a", "$a", "array");
  a.haschildren = true;
  a.numchildren = std::to_string(keys.size());
  a.pagesize = "5";
  a.children = &pages[0];
  const TPropertyItems list{a};

  TVarTree tree;
  std::vector<TVarNode*> expand;
  const TVarTree::TSortOrder engine;
  ASSERT_EQ(engine.column, TVarTree::kEngineOrder) << "the order a window starts with";
  tree.AddVars(tree.Root(), list, expand, &engine);
  TVarNode& node = *tree.Root().children[0];
  ASSERT_TRUE(TVarTree::RemoveMoreRow(node));
  tree.AddVars(node, pages[1], expand, &engine);
  tree.SortChildren(node, engine.column, engine.descending);
  const auto shown = [&](int column) {
    std::string s;
    for (size_t i = 0; i < node.children.size(); ++i) {
      s += std::string(TVarTree::CellText(*node.children[i], false, column)) + " ";
      EXPECT_EQ(node.children[i]->row, static_cast<int>(i));
    }
    return s;
  };
  EXPECT_EQ(shown(0), "key0 key1 key2 key10 key3 b key11 a ");
  tree.Sort(tree.Root(), 0, false);
  EXPECT_EQ(shown(0), "a b key0 key1 key10 key11 key2 key3 ");
  tree.Sort(tree.Root(), 1, true);
  EXPECT_EQ(shown(1), "8 7 6 5 4 3 2 1 ");
  tree.Sort(tree.Root(), TVarTree::kEngineOrder, false);
  EXPECT_EQ(shown(0), "key0 key1 key2 key10 key3 b key11 a ");
}

TEST(VarTreeSort, AHeaderClickSortsAscendingThenDescendingThenGivesTheEnginesOrderBack) {
  using O = TVarTree::TSortOrder;
  const int engine = TVarTree::kEngineOrder;
  const struct {
    O now;
    int clicked;
    O next;
  } cases[] = {
      {{engine, false}, 1, {1, false}}, {{1, false}, 1, {1, true}}, {{1, true}, 1, {engine, false}},
      {{1, false}, 2, {2, false}},      {{1, true}, 0, {0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.now.column) + (c.now.descending ? " down" : " up") + ", click " +
                 std::to_string(c.clicked));
    const O next = TVarTree::OrderAfterHeaderClick(c.now, c.clicked);
    EXPECT_EQ(next.column, c.next.column);
    EXPECT_EQ(next.descending, c.next.descending);
  }
}

// A rebuilt node finds the record of its full name, which is the first
// record of that name, also where the node made at its place in the refresh
// before was a later one of the same name with another value.
TEST(VarTreeCompareList, ARebuiltNodeComparesWithTheFirstRecordOfItsName) {
  struct Case {
    TPropertyItems before;
    TPropertyItems after;
    std::vector<bool> changed;
  };
  const Case cases[] = {
      // Same place, same name, but the first $dup showed 1.
      {{Prop("a", "$dup", "int", "1"), Prop("b", "$dup", "int", "3")},
       {Prop("c", "$c", "int", "0"), Prop("b", "$dup", "int", "3")},
       {true, true}},
      {{Prop("a", "$dup", "int", "1"), Prop("b", "$dup", "int", "3")},
       {Prop("c", "$c", "int", "0"), Prop("b", "$dup", "int", "1")},
       {true, false}},
      // Names moved to other places.
      {{Prop("a", "$a", "int", "1"), Prop("b", "$b", "int", "2")},
       {Prop("b", "$b", "int", "2"), Prop("a", "$a", "int", "1"), Prop("n", "$n", "int", "1")},
       {false, false, true}},
      // The same list again.
      {{Prop("a", "$a", "int", "1"), Prop("b", "$b", "int", "2")},
       {Prop("a", "$a", "int", "1"), Prop("b", "$b", "int", "2")},
       {false, false}},
  };
  for (const Case& c : cases) {
    TVarTree tree;
    std::vector<TVarNode*> expand;
    tree.AddVars(tree.Root(), c.before, expand);
    tree.SaveCompareData([](const TVarNode&) { return false; });
    tree.Clear();
    tree.AddVars(tree.Root(), c.after, expand);
    ASSERT_EQ(tree.Root().children.size(), c.changed.size());
    for (size_t i = 0; i < c.changed.size(); ++i)
      EXPECT_EQ(tree.Root().children[i]->changed, c.changed[i]) << c.after[i].fullname << "=" << c.after[i].data;
  }
}

// The nodes' texts live in memory that the tree reuses from one refresh to
// the next; the compare list must still read the values of the refresh it
// was saved from. Values of every size, small ones by the thousand.
TEST(VarTreeCompareList, ValuesOfEverySizeCompareWithTheRefreshBeforeAcrossReusedMemory) {
  const size_t sizes[] = {0, 1, 15, 16383, 16384, 16385, 70000, 300000};
  auto list = [&](char fill) {
    TPropertyItems items;
    for (int i = 0; i < 3000; ++i) {
      const size_t size = sizes[static_cast<size_t>(i) % std::size(sizes)];
      std::string value(i < 200 || size < 1000 ? size : 1000, fill);
      if (!value.empty()) value.back() = static_cast<char>('0' + i % 10);
      items.push_back(Prop(std::to_string(i), "$v" + std::to_string(i), "string", value));
    }
    return items;
  };
  const TPropertyItems a = list('a');
  const TPropertyItems b = list('b');
  const TPropertyItems small{Prop("0", "$v0", "string", ""), Prop("1", "$v1", "string", "b")};
  // The lists in turn; a value is red where the list before had no such
  // full name or another value there.
  const TPropertyItems* steps[] = {&a, &a, &b, &b, &a, &small, &a, &a};
  const TPropertyItems none;
  const TPropertyItems* before = &none;
  TVarTree tree;
  for (size_t s = 0; s < std::size(steps); ++s) {
    tree.SaveCompareData([](const TVarNode&) { return false; });
    tree.Clear();
    std::vector<TVarNode*> expand;
    const TPropertyItems& items = *steps[s];
    tree.AddVars(tree.Root(), items, expand);
    ASSERT_EQ(tree.Root().children.size(), items.size());
    std::map<std::string, std::string> old;
    for (const TPropertyItem& i : *before) old.emplace(i.fullname, i.data);
    int red = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const TVarNode& n = *tree.Root().children[i];
      ASSERT_EQ(n.item.data, items[i].data) << "step " << s << ", " << items[i].fullname;
      const auto was = old.find(items[i].fullname);
      ASSERT_EQ(n.changed, was == old.end() || was->second != items[i].data) << "step " << s << ", " << items[i].fullname;
      red += n.changed;
    }
    EXPECT_EQ(red == 0, s == 1 || s == 3 || s == 7) << "step " << s;
    before = &items;
  }
}

}  // namespace
