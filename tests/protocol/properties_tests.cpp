// The property tree parser and the release of its child lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace {

using PropertiesTest = PropertyListTest;

// Reaches a child by index and throws when the list is null or too short, so a tree of the wrong
// shape ends the test with a message instead of an invalid read. The reference points into the
// parent's child list and is good only until that list is freed or changed.
const TPropertyItem& Child(const TPropertyItem& item, size_t i) {
  if (item.children == nullptr || item.children->size() <= i) throw std::out_of_range("no child " + item.name);
  return (*item.children)[i];
}

// A full name sent by the engine is kept, and a missing one is built from the parent's full name
// and type. A parent of type array gives parent["name"] and one of type object gives parent->name.
// The type is matched exactly: "hash" and "Array" build nothing.
TEST_F(PropertiesTest, FullNamesAreDerivedFromTheParent) {
  Parse(R"(<property name="$arr" fullname="$arr" type="array" children="1">)"
        R"(<property name="0" type="int">1</property><property name="k" type="string">v</property></property>)"
        R"(<property name="$o" fullname="$o" type="object" children="1">)"
        R"(<property name="a" type="array" children="1"><property name="1" type="int">2</property></property>)"
        R"(<property type="int">3</property>)"
        R"(<property name="b" fullname="$o-&gt;b" type="object" children="1"><property name="c" type="null"/></property>)"
        R"(</property>)"
        R"(<property name="$h" fullname="$h" type="hash" children="1"><property name="x" type="int">4</property></property>)"
        R"(<property name="$s" fullname="$s" type="Array" children="1"><property name="x" type="int">5</property></property>)");
  ASSERT_EQ(list.size(), 4u);
  const auto& arr = list[0];
  // Derived keys are quoted even when they are numeric, so name 0 under $arr becomes $arr["0"] and
  // not $arr[0].
  EXPECT_EQ(Child(arr, 0).fullname, "$arr[\"0\"]");
  EXPECT_EQ(Child(arr, 1).fullname, "$arr[\"k\"]");
  const auto& o = list[1];
  EXPECT_EQ(Child(o, 0).fullname, "$o->a");
  // A derived name serves as the parent for the next level: $o gives $o->a, and as that item is an
  // array its child 1 becomes $o->a["1"].
  EXPECT_EQ(Child(Child(o, 0), 0).fullname, "$o->a[\"1\"]");
  // A property without a name is called "?", and that placeholder also goes into the derived full
  // name.
  EXPECT_EQ(Child(o, 1).name, "?");
  EXPECT_EQ(Child(o, 1).fullname, "$o->?");
  EXPECT_EQ(Child(o, 2).fullname, "$o->b");
  EXPECT_EQ(Child(Child(o, 2), 0).fullname, "$o->b->c");
  // The parents do have full names here. The child's stays empty because neither "hash" nor
  // "Array" is a type with a known way to reach a member.
  EXPECT_EQ(Child(list[2], 0).fullname, "");
  EXPECT_EQ(Child(list[3], 0).fullname, "");
}

// The last argument of ParseProperties is the expression that was evaluated. It becomes the full
// name of the top property when the answer carries none and the expression is a variable such as
// $x. An expression like 1+2 or an empty one leaves the full name empty, and an attribute present
// but empty counts as missing.
TEST_F(PropertiesTest, TopLevelNameComesFromADollarEvalExpression) {
  const struct {
    std::string asked;
    std::string attrs;
    std::string name;
    std::string fullname;
  } cases[] = {
      {"$x", R"(type="int")", "?", "$x"},
      {"1+2", R"(type="int")", "?", ""},
      {"", R"(type="int")", "?", ""},
      {"$x", R"(name="$y" fullname="$y" type="int")", "$y", "$y"},
      {"$x", R"(name="" fullname="" type="int")", "?", "$x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked + " " + c.attrs);
    // Each case needs its own list because ParseProperties writes into items that are already
    // there, and leftovers of the case before could hide a field that was not set.
    TPropertyItems fresh;
    doc = ParseXml(Xml("<response command=\"property_get\"><property " + c.attrs + ">5</property></response>"));
    sock->ParseProperties(doc->document_element(), fresh, nullptr, {}, c.asked);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].name, c.name);
    EXPECT_EQ(fresh[0].fullname, c.fullname);
  }
}

// A value is decoded when encoding is exactly "base64". The same text YWJj gives abc for $c, but
// stays YWJj for $p, which has no encoding, and for $q, whose encoding is spelled "Base64".
TEST_F(PropertiesTest, AttributesAndValues) {
  Parse(R"(<property name="$c" fullname="$c" type="string" size="5" encoding="base64"><![CDATA[YWJj]]></property>)"
        R"(<property name="$u" fullname="$u" type="string" encoding="base64"><![CDATA[aMOpbGxv]]></property>)"
        R"(<property name="$b" fullname="$b" type="string" encoding="base64">6Q==</property>)"
        R"(<property name="$p" fullname="$p" type="string">YWJj</property>)"
        R"(<property name="$q" fullname="$q" type="string" encoding="Base64">YWJj</property>)"
        R"(<property name="K" fullname="K" type="int" constant="1" classname="C" page="2" pagesize="32" )"
        R"(address="140" key="k1" numchildren="9" children="0">7</property>)"
        R"(<property name="$n" fullname="$n" type="int" constant="0">8</property>)");
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0].data, "abc");
  EXPECT_EQ(list[0].size, "5");
  EXPECT_EQ(list[1].data, "h\xC3\xA9llo");
  // 6Q== is the single byte E9, which is not valid UTF-8 on its own. It is taken as the character
  // of that code and stored as the two bytes C3 A9.
  EXPECT_EQ(list[2].data, "\xC3\xA9");
  EXPECT_EQ(list[3].data, "YWJj");
  EXPECT_EQ(list[4].data, "YWJj");
  const auto& k = list[5];
  EXPECT_TRUE(k.constant);
  EXPECT_EQ(k.datatype, "int");
  EXPECT_EQ(k.classname, "C");
  EXPECT_EQ(k.page, "2");
  EXPECT_EQ(k.pagesize, "32");
  EXPECT_EQ(k.address, "140");
  EXPECT_EQ(k.key, "k1");
  // The count is kept as the text the engine sent and is not checked against the children
  // attribute: 9 stays here although children="0" means that no list is made.
  EXPECT_EQ(k.numchildren, "9");
  EXPECT_EQ(k.data, "7");
  EXPECT_FALSE(k.haschildren);
  EXPECT_EQ(k.children, nullptr);
  // A constant attribute of "0" means the same as none at all, as with list[0] below.
  EXPECT_FALSE(list[6].constant);
  EXPECT_FALSE(list[0].constant);
}

// Attribute names are told apart whole, also where the reader compares them
// a word at a time inside the packet: a name that only begins like one the
// parser knows, or is one with more after it, changes nothing, and the known
// ones around it are still read. Each case runs through the reader (the
// packet's own bytes) and on a document of the test's own.
TEST_F(PropertiesTest, NamesLikeKnownAttributesChangeNothing) {
  // The value of a decoy is chosen so that a wrong match shows up: "1" differs from the name, type
  // and counts of the real property and would turn on its two zero flags, "static" would set a
  // facet, and "base64" would make the parser decode the value.
  const struct {
    const char* attribute;
    const char* value;
  } decoys[] = {
      {"nam", "1"},          {"names", "1"},       {"Name", "1"},          {"fullnam", "1"},
      {"fullnames", "1"},    {"typ", "1"},         {"types", "1"},         {"classnam", "1"},
      {"classnames", "1"},   {"siz", "1"},         {"sizes", "1"},         {"pag", "1"},
      {"pages", "1"},        {"pagesiz", "1"},     {"pagesizes", "1"},     {"addres", "1"},
      {"addresss", "1"},     {"ke", "1"},          {"keys", "1"},          {"numchildre", "1"},
      {"numchildrens", "1"}, {"childre", "1"},     {"childrens", "1"},     {"constan", "1"},
      {"constants", "1"},    {"facets", "static"}, {"face", "static"},     {"encodings", "base64"},
      {"encodin", "base64"}, {"n", "1"},           {"fullnamefullname", "1"}, {"numchildrennumchildren", "1"},
      // The same first letters and length as a known name, another byte
      // further on: in the first eight bytes and past them.
      {"nane", "1"},         {"fullnamx", "1"},    {"tyqe", "1"},          {"classnamx", "1"},
      {"sizf", "1"},         {"pagf", "1"},        {"pagesizx", "1"},      {"addrest", "1"},
      {"kez", "1"},          {"numchildrex", "1"}, {"childrex", "1"},      {"constanx", "1"},
      {"facex", "static"},   {"encodinx", "base64"},
  };
  // The expected fields are those of the property without its decoy. The data stays YWJj and does
  // not become abc, which shows that no decoy was taken for encoding, and the default facets show
  // the same for facet.
  const auto check = [](const TPropertyItem& item) {
    EXPECT_EQ(item.name, "n1");
    EXPECT_EQ(item.fullname, "$f");
    EXPECT_EQ(item.datatype, "int");
    EXPECT_EQ(item.classname, "C");
    EXPECT_EQ(item.size, "3");
    EXPECT_EQ(item.page, "2");
    EXPECT_EQ(item.pagesize, "32");
    EXPECT_EQ(item.address, "140");
    EXPECT_EQ(item.key, "k1");
    EXPECT_EQ(item.numchildren, "0");
    EXPECT_EQ(item.data, "YWJj");
    EXPECT_FALSE(item.haschildren);
    EXPECT_FALSE(item.constant);
    EXPECT_EQ(item.facets, TFacets());
  };
  for (const auto& d : decoys) {
    SCOPED_TRACE(d.attribute);
    const std::string decoy = std::string(" ") + d.attribute + "=\"" + d.value + "\"";
    // The decoy stands behind the known attributes, so a parser that matched it by prefix would
    // overwrite a value already read: names="1" would turn the name n1 into 1.
    const std::string property = R"(<property name="n1" fullname="$f" type="int" classname="C")"
                                 R"( size="3" page="2" pagesize="32" address="140" key="k1" numchildren="0")"
                                 R"( children="0" constant="0")" +
                                 decoy + R"(><![CDATA[YWJj]]></property>)";
    // The count proves that the callback ran. Without it a packet that was dropped would pass,
    // because the checks inside the lambda would just not happen, and a failed ASSERT there leaves
    // only the lambda.
    int seen = 0;
    sock->OnDbgpContext([&](TDbgpConnection&, int, int, const TPropertyItems& vars) {
      ++seen;
      ASSERT_EQ(vars.size(), 1u);
      check(vars[0]);
    });
    Feed(Response(R"(command="context_get" transaction_id="2" context="0")", property));
    EXPECT_EQ(seen, 1);

    // The child lists are plain pointers that clear() does not release, so they are freed first.
    // The list is then emptied because the parser reuses items it finds there, and a field it
    // failed to set would still hold the value of the previous decoy.
    FreePropertyChildren(list);
    list.clear();
    Parse(property);
    ASSERT_EQ(list.size(), 1u);
    check(list[0]);
  }
}

// A present empty list differs from a null one: children="1" creates the list even when no child
// element follows, while numchildren still tells how many the engine has.
TEST_F(PropertiesTest, ChildrenFlagWithoutChildElementsGivesAPresentEmptyList) {
  Parse(R"(<property name="$e" fullname="$e" type="array" children="1" numchildren="40"></property>)"
        R"(<property name="$t" fullname="$t" type="array" children="1">text</property>)");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].haschildren);
  ASSERT_NE(list[0].children, nullptr);
  EXPECT_TRUE(list[0].children->empty());
  EXPECT_EQ(list[0].numchildren, "40");
  // The value text comes first, so the child level stops at once: one empty item.
  EXPECT_EQ(list[1].data, "text");
  ASSERT_NE(list[1].children, nullptr);
  ASSERT_EQ(list[1].children->size(), 1u);
  // The item made for the text node has an empty name, not "?", because the placeholder is given
  // to property elements that lack a name.
  EXPECT_EQ(Child(list[1], 0).name, "");
  EXPECT_EQ(Child(list[1], 0).children, nullptr);
}

// Items are matched to nodes by position. The element that is no property takes up index 1 but
// writes nothing, so what the caller had there survives, and the property after it still lands at
// index 2.
TEST_F(PropertiesTest, ANodeThatIsNoPropertyKeepsItsItemAndTheWalkGoesOn) {
  TPropertyItem old;
  old.name = "old";
  old.data = "kept";
  // Four items for three nodes: the surplus one must be dropped, so the size goes from 4 to 3.
  list = {old, old, old, old};
  Parse(R"(<property name="a" fullname="a" type="int">1</property><other name="x"/>)"
        R"(<property name="b" fullname="b" type="int">2</property>)");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "a");
  EXPECT_EQ(list[0].data, "1");
  EXPECT_EQ(list[1].name, "old");
  EXPECT_EQ(list[1].data, "kept");
  EXPECT_EQ(list[2].name, "b");
  EXPECT_EQ(list[2].data, "2");
}

// With extended properties the engine moves a name, full name or value that
// is not plain text into child elements of the property.
TEST_F(PropertiesTest, ExtendedFieldsComeFromChildElements) {
  // Strings with a NUL byte are built with an explicit length, as the constructor would otherwise
  // stop at the NUL: q, quote, u, NUL, t and the two bytes of é make 7. When a field element is
  // repeated the last one wins, also when it decodes to nothing: n followed by an empty name gives
  // "?", the reverse order gives n.
  const struct {
    std::string inner;
    std::string name;
    std::string fullname;
    std::string data;
  } cases[] = {
      // q"u NUL té, as Xdebug sends the key of $a; the value v NUL é".
      {R"(<name encoding="base64"><![CDATA[cSJ1AHTDqQ==]]></name>)"
       R"(<fullname encoding="base64"><![CDATA[JGFbInFcInVcMHTDqSJd]]></fullname>)"
       R"(<value encoding="base64"><![CDATA[dgDDqSI=]]></value>)",
       std::string("q\"u\0t\xC3\xA9", 7), "$a[\"q\\\"u\\0t\xC3\xA9\"]", std::string("v\0\xC3\xA9\"", 5)},
      {R"(<name>plain</name><value><![CDATA[as is]]></value>)", "plain", "", "as is"},
      // A value element that is empty or holds an element gives empty text.
      {R"(<name encoding="base64">YQ==</name><value encoding="base64"></value>)", "a", "", ""},
      {R"(<name>n</name><value><x>1</x></value>)", "n", "", ""},
      // Only the field elements; a value text in front of them still counts.
      {R"(text<fullname>$f</fullname>)", "?", "$f", "text"},
      // A byte that is no UTF-8 shows as the character of its code.
      {R"(<value encoding="base64">/w==</value>)", "?", "", "\xC3\xBF"},
      // Base64 text that decodes to no byte is no name.
      {R"(<name encoding="base64">Y</name><fullname encoding="base64">=</fullname>)", "?", "", ""},
      {R"(<name encoding="base64"></name><value>v</value>)", "?", "", "v"},
      {R"(<name>n</name><name encoding="base64">Y</name>)", "?", "", ""},
      {R"(<name encoding="base64">Y</name><name>n</name>)", "n", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    FreePropertyChildren(list);
    list.clear();
    // The property has no name or fullname attribute, so whatever the item holds comes from the
    // child elements or from the "?" placeholder. It has no parent either, so a missing full name
    // stays empty.
    Parse(R"(<property type="string">)" + c.inner + "</property>");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, c.name);
    EXPECT_EQ(list[0].fullname, c.fullname);
    EXPECT_EQ(list[0].data, c.data);
    EXPECT_EQ(list[0].children, nullptr);
  }
}

// The name and fullname elements describe the property they stand in, so they must not count as
// children: four child elements give two items here, which agrees with numchildren="2".
TEST_F(PropertiesTest, FieldElementsAreNoItemsOfTheLevelBelow) {
  Parse(R"(<property type="array" children="1" numchildren="2">)"
        R"(<name encoding="base64">0LrQu9GO0Yc=</name><fullname encoding="base64">JGFbItC60LvRjtGHIl0=</fullname>)"
        R"(<property name="0" type="int">1</property>)"
        R"(<property type="int"><name encoding="base64">eAA=</name><value>2</value></property>)"
        R"(</property>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87");
  EXPECT_EQ(list[0].fullname, "$a[\"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\"]");
  // The text inside the field elements is not mistaken for the value of the property, which has
  // none.
  EXPECT_EQ(list[0].data, "");
  ASSERT_NE(list[0].children, nullptr);
  ASSERT_EQ(list[0].children->size(), 2u);
  EXPECT_EQ(Child(list[0], 0).fullname, "$a[\"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\"][\"0\"]");
  // The full name derived from a decoded name keeps its NUL byte.
  EXPECT_EQ(Child(list[0], 1).name, std::string("x\0", 2));
  // The length 6 counts the bracket, quote, x, NUL, quote and bracket. The derived name holds the
  // raw byte, whereas a full name written by the engine spells it as a backslash and a zero.
  EXPECT_EQ(Child(list[0], 1).fullname, list[0].fullname + std::string("[\"x\0\"]", 6));
  EXPECT_EQ(Child(list[0], 1).data, "2");
}

// Fields are skipped by the level below, but a node of another kind in front
// of them is one of its items, as anywhere else in a level.
TEST_F(PropertiesTest, ANodeInFrontOfTheFieldsIsAnItemOfTheLevelBelow) {
  Parse(R"(<property type="array" children="1" numchildren="1">text<name>n</name><fullname>$n</fullname>)"
        R"(<property name="0" type="int">1</property></property>)");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "n");
  ASSERT_NE(list[0].children, nullptr);
  // The text node and the property make two items, and the two field elements between them make
  // none.
  ASSERT_EQ(list[0].children->size(), 2u);
  // The text node gets an empty item in front, so the first real child is at index 1. Code that
  // walks children must expect such blank items.
  EXPECT_EQ(Child(list[0], 0).name, "");
  EXPECT_EQ(Child(list[0], 1).name, "0");
  EXPECT_EQ(Child(list[0], 1).fullname, "$n[\"0\"]");
}

// The same field elements as in the handwritten cases, here in a recorded answer, with one nested
// array to show that they are also read a level down.
TEST_F(PropertiesTest, RealXdebugExtendedContextIsParsedFieldByField) {
  doc = ParseXml(XmlOfPacket(Capture("ext_context_get_small.dbgp")));
  sock->ParseProperties(doc->document_element(), list);
  ASSERT_EQ(list.size(), 2u);
  const auto& a = list[0];
  EXPECT_EQ(a.name, "$a");
  EXPECT_EQ(a.numchildren, "3");
  ASSERT_NE(a.children, nullptr);
  ASSERT_EQ(a.children->size(), 3u);
  const std::string ru = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";
  const struct {
    std::string name;
    std::string fullname;
    std::string type;
    std::string data;
  } items[] = {
      {std::string("q\"u\0t\xC3\xA9", 7), "$a[\"q\\\"u\\0t\xC3\xA9\"]", "string", std::string("v\0\xC3\xA9\"", 5)},
      {"plain", "$a[\"plain\"]", "int", "1"},
      {ru, "$a[\"" + ru + "\"]", "array", ""},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Child(a, i).name, items[i].name);
    EXPECT_EQ(Child(a, i).fullname, items[i].fullname);
    EXPECT_EQ(Child(a, i).datatype, items[i].type);
    EXPECT_EQ(Child(a, i).data, items[i].data);
  }
  const auto& nested = Child(a, 2);
  ASSERT_NE(nested.children, nullptr);
  ASSERT_EQ(nested.children->size(), 1u);
  EXPECT_EQ(Child(nested, 0).name, std::string("x\0", 2));
  // The NUL in the name appears as the two characters \0 in this full name, which shows that the
  // engine's own fullname element was used and not one derived from the decoded name.
  EXPECT_EQ(Child(nested, 0).fullname, "$a[\"" + ru + "\"][\"x\\0\"]");
  EXPECT_EQ(Child(nested, 0).data, "2");
  EXPECT_EQ(list[1].name, "$b");
  EXPECT_EQ(list[1].fullname, "$b");
  // The literal is split before the e because a hex escape takes in as many hex digits as follow,
  // and \x9Fe would be read as one number.
  EXPECT_EQ(list[1].data, "Gr\xC3\xBC\xC3\x9F" "e");
}

// An error element is no property, so it follows the rule for foreign nodes: it takes up one
// position and writes nothing. An empty list grows by one blank item, while an item the caller put
// there beforehand is left as it was.
TEST_F(PropertiesTest, ErrorResponseGivesOneEmptyItemOrKeepsTheCallersItem) {
  Parse(ErrorElement("300", "M"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "");
  EXPECT_EQ(list[0].fullname, "");

  // The caller fills in what it wants to show for a failed request before parsing, here the full
  // name and the type "Error", and both must still be there afterwards.
  TPropertyItem mine;
  mine.fullname = "$a";
  mine.datatype = "Error";
  TPropertyItems held = {mine};
  sock->ParseProperties(doc->document_element(), held);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].fullname, "$a");
  EXPECT_EQ(held[0].datatype, "Error");
}

TEST_F(PropertiesTest, RealXdebugContextIsParsedFieldByField) {
  doc = ParseXml(XmlOfPacket(Capture("rt_context_get_small.dbgp")));
  sock->ParseProperties(doc->document_element(), list);
  ASSERT_EQ(list.size(), 10u);
  // The size is in bytes, not characters: $g has 7 characters, four of which take two bytes in
  // UTF-8, so its size is 11.
  const struct {
    const char* name;
    const char* type;
    const char* data;
    const char* size;
  } flat[] = {
      {"$a", "int", "1", ""},           {"$b", "float", "2.5", ""},
      {"$c", "string", "hello", "5"},   {"$d", "array", "", ""},
      {"$e", "null", "", ""},           {"$f", "bool", "1", ""},
      {"$g", "string", "\xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9", "11"},
      {"$h", "object", "", ""},         {"$i", "int", "0", ""},
      {"$j", "int", "0", ""},
  };
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(flat[i].name);
    EXPECT_EQ(list[i].name, flat[i].name);
    EXPECT_EQ(list[i].fullname, flat[i].name);
    EXPECT_EQ(list[i].datatype, flat[i].type);
    EXPECT_EQ(list[i].data, flat[i].data);
    EXPECT_EQ(list[i].size, flat[i].size);
    EXPECT_FALSE(list[i].constant);
    // Index 3 is $d, the one variable here with children. The object $h is empty, so it has a
    // class name and a count of 0 but no list.
    EXPECT_EQ(list[i].haschildren, i == 3);
  }
  const auto& d = list[3];
  EXPECT_EQ(d.numchildren, "3");
  EXPECT_EQ(d.page, "0");
  EXPECT_EQ(d.pagesize, "100");
  ASSERT_NE(d.children, nullptr);
  ASSERT_EQ(d.children->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Child(d, i).name, std::to_string(i));
    // This form has no quotes around the number, unlike a derived name, so it also shows that a
    // full name that was sent is not replaced.
    EXPECT_EQ(Child(d, i).fullname, "$d[" + std::to_string(i) + "]");  // the engine's own
    EXPECT_EQ(Child(d, i).data, std::to_string(i + 1));
    EXPECT_EQ(Child(d, i).children, nullptr);
  }
  const auto& h = list[7];
  EXPECT_EQ(h.classname, "stdClass");
  EXPECT_EQ(h.numchildren, "0");
  EXPECT_EQ(h.children, nullptr);
}

// Sends the same recorded packet through the whole reader instead of calling the parser on a
// document, and checks that the tree with its children is complete when the callback gets it.
TEST_F(PropertiesTest, RealXdebugContextReachesTheContextCallback) {
  std::vector<std::string> seen;
  sock->OnDbgpContext([&](TDbgpConnection&, int context, int, const TPropertyItems& vars) {
    seen.push_back(std::to_string(context) + " " + std::to_string(vars.size()) + " " +
                   vars.at(3).fullname + " " + Child(vars.at(3), 2).data + " " + vars.at(6).data);
  });
  Feed(Capture("rt_context_get_small.dbgp"));
  // Comparing the whole vector also checks that the callback ran exactly once. The parts are
  // context 0, 10 variables, the full name $d, the data of its third child and the data of $g.
  EXPECT_EQ(seen, std::vector<std::string>{"0 10 $d 3 \xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9"});
}

// Xdebug writes the tab of an array key as it is inside the attribute and
// escapes the line breaks (its own bytes, from php 8.2 with Xdebug 3.2). XML
// would read that tab as a space, a key the array does not have.
TEST_F(PropertiesTest, KeysWithWhitespaceKeepItAsTheEngineSentIt) {
  // The names are copied into strings of the test's own, so the comparison after Feed does not
  // depend on the item list outliving the callback.
  std::vector<std::string> names, fullnames;
  sock->OnDbgpContext([&](TDbgpConnection&, int, int, const TPropertyItems& vars) {
    for (const TPropertyItem& item : *vars.at(0).children) {
      names.push_back(item.name);
      fullnames.push_back(item.fullname);
    }
  });
  // The \t in these literals is a real tab byte in the packet, while the line breaks are character
  // references. The key with two spaces checks that runs of blanks are not merged.
  Feed(Response(R"(command="context_get" transaction_id="2" context="0")",
                "<property name=\"$a\" fullname=\"$a\" type=\"array\" children=\"1\" numchildren=\"4\">"
                "<property name=\"tab\there\" fullname=\"$a[&quot;tab\there&quot;]\" type=\"int\"><![CDATA[1]]></property>"
                "<property name=\"nl&#10;here\" fullname=\"$a[&quot;nl&#10;here&quot;]\" type=\"int\"><![CDATA[2]]></property>"
                "<property name=\"cr&#13;here\" fullname=\"$a[&quot;cr&#13;here&quot;]\" type=\"int\"><![CDATA[3]]></property>"
                "<property name=\"sp  two\" fullname=\"$a[&quot;sp  two&quot;]\" type=\"int\"><![CDATA[4]]></property>"
                "</property>"));
  EXPECT_EQ(names, (std::vector<std::string>{"tab\there", "nl\nhere", "cr\rhere", "sp  two"}));
  EXPECT_EQ(fullnames, (std::vector<std::string>{"$a[\"tab\there\"]", "$a[\"nl\nhere\"]", "$a[\"cr\rhere\"]",
                                                 "$a[\"sp  two\"]"}));
}

// Releasing goes through the whole tree, sets the top pointers to null and leaves the items and
// their other fields alone.
TEST_F(PropertiesTest, FreeReleasesEveryLevelAndKeepsTheItems) {
  Parse(R"(<property name="$o" fullname="$o" type="object" children="1">)"
        R"(<property name="a" type="array" children="1"><property name="0" type="array" children="1">)"
        R"(<property name="x" type="int">1</property></property></property>)"
        R"(<property name="b" type="int">2</property></property>)"
        R"(<property name="$i" fullname="$i" type="int">3</property>)");
  ASSERT_EQ(list.size(), 2u);
  // Makes sure that the third level exists, as a shallow tree would make the release below prove
  // nothing about nested lists.
  ASSERT_NE(Child(Child(list[0], 0), 0).children, nullptr);
  FreePropertyChildren(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].children, nullptr);
  EXPECT_EQ(list[0].fullname, "$o");
  // The flag records what the engine said and is not reset, so after a release haschildren can be
  // true while children is null. Test the pointer, not the flag, before following it.
  EXPECT_TRUE(list[0].haschildren);
  EXPECT_EQ(list[1].data, "3");
  // A second call is harmless because the first one set the pointers to null. If they were left in
  // place, the lists would be freed twice.
  FreePropertyChildren(list);  // nothing left to release
  EXPECT_EQ(list[0].children, nullptr);
}

TEST_F(PropertiesTest, FreeOfFlatAndEmptyListsDoesNothing) {
  TPropertyItems empty;
  FreePropertyChildren(empty);
  EXPECT_TRUE(empty.empty());
  Parse(R"(<property name="$i" fullname="$i" type="int">3</property>)");
  FreePropertyChildren(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].data, "3");
  EXPECT_EQ(list[0].children, nullptr);
}

// An engine that sends a deeply nested value must not overflow the stack of
// the parser or of the release.
std::string Nested(size_t depth) {
  std::string xml;
  xml.reserve(depth * 60);
  for (size_t i = 0; i < depth; ++i) xml += "<property name=\"n\" fullname=\"$n\" type=\"array\" children=\"1\">";
  xml += "<property name=\"leaf\" fullname=\"$leaf\" type=\"int\">1</property>";
  for (size_t i = 0; i < depth; ++i) xml += "</property>";
  return xml;
}

// Counts how many child lists lie below one another, following the first item of each level:
// Nested(2) gives 2 and a flat list gives 0. It is a loop and not a recursion, so the deep trees
// built here cannot exhaust the stack of the test itself.
size_t Depth(const TPropertyItems& top) {
  size_t depth = 0;
  const TPropertyItems* level = &top;
  while (!level->empty() && level->front().children != nullptr) {
    level = level->front().children;
    ++depth;
  }
  return depth;
}

// Far past the depth that is kept, and enough levels that a parser using a stack frame for each
// would be likely to run out of stack.
constexpr size_t kDeep = 100000;

// A tree is kept down to kMaxPropertyDepth levels; the property whose
// children would go deeper says that they were not read.
TEST_F(PropertiesTest, ATreeIsKeptToItsBoundedDepthAndMarkedWhereItWasCut) {
  constexpr size_t kMax = kMaxPropertyDepth;
  // The top list counts as a level, so kMax levels of items have kMax - 1 levels of children
  // between them. With kMax - 1 nested arrays the leaf just fits on the last level. One more array
  // pushes the leaf out, and the array above it becomes the last item and gets the mark.
  const struct {
    size_t nested;  // levels above the leaf
    size_t kept;    // levels with children kept
    bool cut;
  } cases[] = {
      {10, 10, false},
      {kMax - 1, kMax - 1, false},
      {kMax, kMax - 1, true},
      {kDeep, kMax - 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nested);
    FreePropertyChildren(list);
    list.clear();
    Parse(Nested(c.nested));
    EXPECT_EQ(Depth(list), c.kept);
    const TPropertyItems* level = &list;
    size_t marks = 0;
    // Walks down to the deepest item and adds up the marks on the way, so that a mark on a level
    // that was not cut would be noticed too. Calling front() relies on no list here being empty,
    // which holds because each level has one property.
    while (true) {
      marks += level->front().deeper_cut;
      if (level->front().children == nullptr) break;
      level = level->front().children;
    }
    // When the tree was cut the walk ends on an array whose children are missing, otherwise on the
    // leaf.
    EXPECT_EQ(level->front().fullname, c.cut ? "$n" : "$leaf");
    EXPECT_EQ(level->front().deeper_cut, c.cut);
    EXPECT_EQ(marks, c.cut ? 1u : 0u);
  }
  FreePropertyChildren(list);
  EXPECT_EQ(list.at(0).children, nullptr);
}

// The same depth has to pass through the packet reader, where the input is handled before the tree
// is built, and the bound must hold there as well.
TEST_F(PropertiesTest, HundredThousandNestedPropertiesThroughTheReader) {
  size_t depth = 0;
  sock->OnDbgpContext([&](TDbgpConnection&, int, int, const TPropertyItems& vars) { depth = Depth(vars); });
  Feed(Response(R"(command="context_get" transaction_id="1" context="0")", Nested(kDeep)));
  EXPECT_EQ(depth, static_cast<size_t>(kMaxPropertyDepth - 1));
  // A property_get answer does not go to the context callback, so the check is just that both
  // packets were received and logged.
  Feed(Response(R"(command="property_get" transaction_id="2")", Nested(kDeep)));
  EXPECT_EQ(Log("Recv: ").size(), 2u);
}

// The depth the engine was asked for bounds what is kept of its answers,
// with a margin: an engine told max_depth=3 that nests 30,000 levels gets
// five, the last marked.
TEST_F(PropertiesTest, TheAskedMaxDepthBoundsTheTreeWithAMargin) {
  // With a usable value n, n + 1 levels keep their children, which makes n + 2 levels of items: 3
  // gives 4 and 1 gives 2. No value, zero, a negative number, a word or a value above the general
  // limit all fall back to kMaxPropertyDepth.
  const struct {
    const char* max_depth;  // the value sent; null: none
    size_t kept;            // levels with children kept
  } cases[] = {
      {nullptr, kMaxPropertyDepth - 1},
      {"3", 4},
      {"1", 2},
      {"0", kMaxPropertyDepth - 1},
      {"-4", kMaxPropertyDepth - 1},
      {"many", kMaxPropertyDepth - 1},
      {"100000", kMaxPropertyDepth - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_depth ? c.max_depth : "none");
    // A new connection for each case, so that the max_depth sent in one does not carry over to the
    // next. The first case relies on none having been sent.
    NewConnection();
    // The test feeds no answer to this request before the context arrives, so the bound follows
    // from the value sent.
    if (c.max_depth) sock->SetFeature("max_depth", c.max_depth);
    size_t depth = 0;
    // Starts as false so that the test fails if the callback does not run or the deepest item has
    // no mark.
    bool marked = false;
    sock->OnDbgpContext([&](TDbgpConnection&, int, int, const TPropertyItems& vars) {
      depth = Depth(vars);
      const TPropertyItems* level = &vars;
      while (level->front().children) level = level->front().children;
      marked = level->front().deeper_cut;
    });
    Feed(Response(R"(command="context_get" transaction_id="1" context="0")", Nested(30000)));
    EXPECT_EQ(depth, c.kept);
    EXPECT_TRUE(marked) << "the cut is not marked";
  }
}

}  // namespace

namespace {

// Adds nothing to the fixture. It gives these tests a suite name of their own, by which they can
// be selected.
class DerivedNamesTest : public PropertiesTest {};

// Eval answers carry no full names; the names derived for their children are
// sent back to the engine, so each must be one the engine can look up.
TEST_F(DerivedNamesTest, ChildrenOfAnEvalResultGetNamesTheEngineCanLookUp) {
  // A static member is joined with :: and another member with ->. In an array key the double
  // quote, the single quote and the backslash get a backslash in front, while a dollar sign is
  // left as it is. An assignment, a call, a sum or a closure is no path to a variable, so the top
  // full name is empty and the child's is too.
  const struct {
    std::string asked;
    std::string parent;  // attributes of the top property
    std::string child;   // attributes of its one child
    std::string top_fullname;
    std::string child_fullname;
  } cases[] = {
      {"$o", R"(type="object" classname="Foo")", R"(name="count" facet="static public" type="int")", "$o",
       "$o::count"},
      {"$this", R"(type="object" classname="Foo")", R"(name="hidden" facet="static private" type="int")",
       "$this", "$this::hidden"},
      {"$o", R"(type="object" classname="Foo")", R"(name="inst" facet="public" type="int")", "$o", "$o->inst"},
      {"$x", R"(type="array")", R"(name="a&quot;b" type="int")", "$x", R"($x["a\"b"])"},
      {"$x", R"(type="array")", R"(name="c\d" type="int")", "$x", R"($x["c\\d"])"},
      {"$x", R"(type="array")", R"(name="s&#39;q" type="int")", "$x", R"($x["s\'q"])"},
      {"$x", R"(type="array")", R"(name="e$f" type="int")", "$x", R"($x["e$f"])"},
      {"$x[\"k\"]->a", R"(type="array")", R"(name="0" type="int")", "$x[\"k\"]->a", "$x[\"k\"]->a[\"0\"]"},
      {"$x = [1, 2]", R"(type="array")", R"(name="0" type="int")", "", ""},
      {"function () { return 1; }", R"(type="object" classname="Closure")", R"(name="this" type="null")", "",
       ""},
      {"$f()", R"(type="array")", R"(name="0" type="int")", "", ""},
      {"$a + 1", R"(type="int")", R"(name="0" type="int")", "", ""},
      {"1+2", R"(type="array")", R"(name="0" type="int")", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked + " / " + c.child);
    // The cases share one list, so the children of the previous case are freed and its items
    // dropped before the parser fills it again.
    FreePropertyChildren(list);
    list.clear();
    Load("<property " + c.parent + R"( children="1"><property )" + c.child + "/></property>");
    sock->ParseProperties(doc->document_element(), list, nullptr, {}, c.asked);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].fullname, c.top_fullname);
    // An empty parent name gives an empty child name and not a fragment such as ["0"], which would
    // stand for nothing on its own.
    EXPECT_EQ(Child(list[0], 0).fullname, c.child_fullname);
  }
}

// A path is a dollar sign and a name, followed by any number of steps: ->name, ::name or an index
// in brackets. An index is a quoted string, where an escaped quote does not end the key, or an
// integer that may be negative. The whole text has to match, so a trailing space, an extra
// bracket, a call or a variable as index is refused.
TEST_F(DerivedNamesTest, VariablePaths) {
  const struct {
    std::string expression;
    bool path;
  } cases[] = {
      {"$x", true},          {"$_SERVER", true},       {"$été", true},
      {"$o->a", true},       {"$o::count", true},      {"$x[\"a\\\"b\"]", true},
      {"$x['k']", true},     {"$x[0]", true},          {"$x[-1]->b[\"c\"]", true},
      {"", false},           {"$", false},             {"$1x", false},
      {"x", false},          {"$x = 1", false},        {"$x->", false},
      {"$x[", false},        {"$x[\"a]", false},       {"$x[$i]", false},
      {"$f()", false},       {"$a + $b", false},       {"$x->a()", false},
      {"$x ", false},        {"$x[0]]", false},        {"$o::", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(IsVariablePath(c.expression), c.path);
  }
}

// A value counts as cut when the size sent is a number larger than the bytes that arrived: $a
// announces 1200 and brings 3. No size, as for $e, or one that is no number, as for $i, gives no
// mark.
TEST_F(PropertiesTest, ValueCutByTheEngineIsMarked) {
  Parse(R"(<property name="$a" fullname="$a" type="string" size="1200" encoding="base64"><![CDATA[YWJj]]></property>)"
        R"(<property name="$b" fullname="$b" type="string" size="3" encoding="base64"><![CDATA[YWJj]]></property>)"
        R"(<property name="$c" fullname="$c" type="string" size="4">abcd</property>)"
        R"(<property name="$d" fullname="$d" type="string" size="5">abcd</property>)"
        R"(<property name="$e" fullname="$e" type="int">5</property>)"
        R"(<property name="$f" fullname="$f" type="string" size="2" encoding="base64"><![CDATA[w6k=]]></property>)"
        R"(<property name="$g" fullname="$g" type="string" size="2" encoding="base64"><![CDATA[6ek=]]></property>)"
        R"(<property name="$h" fullname="$h" type="string" size="3" encoding="base64"><![CDATA[6ek=]]></property>)"
        R"(<property name="$i" fullname="$i" type="string" size="x">abcd</property>)");
  // $h shows why the decoded text cannot be measured: 6ek= is 2 bytes against a size of 3, so it
  // is cut, but as text it takes 4 bytes and would seem complete. $g has the same bytes with size
  // 2 and is whole.
  const bool expected[] = {true, false, false, true, false, false, false, true, false};
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list[i].name);
    // Two bytes that are not UTF-8 become four bytes of text; the size still
    // counts the engine's bytes, before the value is decoded, after it and
    // in a copy.
    EXPECT_EQ(PropertyTruncated(list[i]), expected[i]) << "before the value is read";
    // Reading the value has to stay between the two checks, as the first one is meant to see the
    // item before its value is decoded.
    EXPECT_FALSE(list[i].data.view().empty());
    EXPECT_EQ(PropertyTruncated(list[i]), expected[i]) << "after the value is read";
    const TPropertyItem copy = list[i];
    EXPECT_EQ(PropertyTruncated(copy), expected[i]) << "in a copy";
  }
}

// Pages count from 0, so the next one is loaded / pagesize: 30 children in pages of 15 ask for
// page 2. The answer is -1 when everything is loaded, when there is no page size or it is 0, and
// when the loaded count is no whole number of pages, as with 20. Without a usable numchildren the
// total is the number loaded.
TEST(PropertyPagesTest, NextPageOfChildren) {
  const struct {
    std::string numchildren;
    std::string pagesize;
    int loaded;
    int total;
    int next;
  } cases[] = {
      {"42", "15", 15, 42, 1}, {"42", "15", 30, 42, 2}, {"42", "15", 42, 42, -1},
      {"42", "", 15, 42, -1},  {"42", "0", 15, 42, -1}, {"", "15", 3, 3, -1},
      {"42", "15", 20, 42, -1}, {"20000", "32", 32, 20000, 1}, {"x", "15", 2, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numchildren + "/" + c.pagesize + " loaded " + std::to_string(c.loaded));
    TPropertyItem item;
    item.numchildren = c.numchildren;
    item.pagesize = c.pagesize;
    TPropertyItems children(static_cast<size_t>(c.loaded));
    // The list belongs to the test and the item just points to it, so FreePropertyChildren must
    // not be called on this item.
    item.children = &children;
    EXPECT_EQ(PropertyChildTotal(item), c.total);
    EXPECT_EQ(PropertyNextPage(item, c.loaded), c.next);
  }
}

}  // namespace

namespace {

// The members of an object of class Child, which extends Base, as Xdebug 3.2
// lists them: static ones first, inherited private ones as *Base*name.
constexpr const char* kChildObject =
    R"(<property name="$o" fullname="$o" type="object" classname="Child" children="1" numchildren="6">)"
    R"(<property name="count" fullname="$o::count" facet="static public" type="int"><![CDATA[2]]></property>)"
    R"(<property name="*Base*hidden" fullname="$o::*Base*hidden" facet="static private" type="int"><![CDATA[5]]></property>)"
    R"(<property name="*Base*secret" fullname="$o-&gt;*Base*secret" facet="private" type="string" size="1" encoding="base64"><![CDATA[cw==]]></property>)"
    R"(<property name="prot" fullname="$o-&gt;prot" facet="protected" type="string" size="1" encoding="base64"><![CDATA[cA==]]></property>)"
    R"(<property name="pub" fullname="$o-&gt;pub" facet="public" type="bool"><![CDATA[1]]></property>)"
    R"(<property name="own" facet="private" type="bool"><![CDATA[0]]></property>)"
    R"(</property>)"
    R"(<property name="$__RETURN_VALUE" fullname="$__RETURN_VALUE" type="int" facet="readonly return_value virtual"><![CDATA[42]]></property>)"
    R"(<property name="GREETING" fullname="GREETING" type="string" facet="constant">hello</property>)";

TEST_F(PropertiesTest, FacetsTellVisibilityAndKindApart) {
  // Three properties at the top, the first with six members. The last member, own, is sent without
  // a full name so that the parser has to derive it.
  Parse(kChildObject);
  ASSERT_EQ(list.size(), 3u);
  using V = TVisibility;
  // The words come out in a fixed order with the visibility first, whatever order the engine used:
  // "static public" is shown as "public static".
  const struct {
    size_t child;
    V visibility;
    bool is_static;
    const char* words;
  } members[] = {
      {0, V::Public, true, "public static"},     {1, V::Private, true, "private static"},
      {2, V::Private, false, "private"},        {3, V::Protected, false, "protected"},
      {4, V::Public, false, "public"},          {5, V::Private, false, "private"},
  };
  for (const auto& m : members) {
    const TPropertyItem& item = Child(list[0], m.child);
    SCOPED_TRACE(item.name.str());
    EXPECT_EQ(item.facets.visibility, m.visibility);
    EXPECT_EQ(item.facets.is_static, m.is_static);
    EXPECT_EQ(PropertyFacetText(item.facets), m.words);
  }
  // A member without a full name is looked up by the operator of its kind.
  EXPECT_EQ(Child(list[0], 5).fullname, "$o->own");
  // The object itself was sent without a facet attribute, which must leave the default facets.
  EXPECT_EQ(list[0].facets, TFacets());
  EXPECT_TRUE(list[1].facets.return_value);
  // The other two words of this facet, readonly and virtual, do not appear in the text.
  EXPECT_EQ(PropertyFacetText(list[1].facets), "return value");
  EXPECT_TRUE(list[2].facets.constant);
  // A constant names no visibility, and none is assumed for it, so public has to be stated to be
  // shown.
  EXPECT_EQ(list[2].facets.visibility, V::None);
}

// These functions change what is displayed and not the item. An inherited private name is
// rewritten when it starts with an asterisk, has a class name up to a second asterisk and a member
// name after it. If either part is empty or the first asterisk is not at the start, the name is
// shown as it is.
TEST(PropertyShownTextTest, InheritedPrivateNamesAndBooleans) {
  const struct {
    const char* name;
    const char* shown;
  } names[] = {
      {"*Base*secret", "secret (Base)"},
      {"*App\\Model\\Base*id", "id (App\\Model\\Base)"},
      {"secret", "secret"},
      {"$x", "$x"},
      // Nothing that only looks like it in part.
      {"*", "*"},
      {"**x", "**x"},
      {"*Base*", "*Base*"},
      {"*Base", "*Base"},
      {"a*Base*b", "a*Base*b"},
  };
  for (const auto& n : names) EXPECT_EQ(PropertyShownName(n.name), n.shown) << n.name;

  // Only a bool with exactly 1 or 0 becomes a word. An empty or unexpected bool value is shown
  // unchanged, and so is a 1 or 0 of another type.
  const struct {
    const char* type;
    const char* data;
    const char* shown;
  } values[] = {
      {"bool", "1", "true"}, {"bool", "0", "false"}, {"bool", "", ""},
      {"int", "1", "1"},     {"string", "0", "0"},   {"bool", "yes", "yes"},
  };
  for (const auto& v : values) {
    TPropertyItem item;
    item.datatype = v.type;
    item.data = v.data;
    EXPECT_EQ(PropertyShownData(item), v.shown) << v.type << " " << v.data;
  }
}

// The attribute is split at blanks and compared word by word, so "publicity" does not count as
// public and extra spaces do no harm. Of several visibilities the narrowest wins regardless of
// order: private before protected before public.
TEST(PropertyShownTextTest, FacetWordsAreReadWholeInAnyOrder) {
  const struct {
    const char* facet;
    const char* words;
  } cases[] = {
      {"", ""},
      {"public static", "public static"},
      {"static protected", "protected static"},
      {"readonly return_value virtual", "return value"},
      {"constant", "constant"},
      // Words are whole: no visibility inside another word.
      {"publicity staticky", ""},
      {"  private  ", "private"},
      // The narrowest visibility named is the member's, wherever it stands.
      {"public private", "private"},
      {"protected public static", "protected static"},
  };
  // Goes through both steps, from the attribute text to the facets and back to words, so words
  // that are not recognised vanish and the order is evened out on the way.
  for (const auto& c : cases) EXPECT_EQ(PropertyFacetText(PropertyFacets(c.facet)), c.words) << c.facet;
}

}  // namespace
