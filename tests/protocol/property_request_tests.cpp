// Property requests with a receiver each: what goes out, and what the
// receiver gets from the engine's answer (the tree, the tip's text, or what
// failed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Its name is $a on purpose: the tip test asks for $s and expects "$s = int: 5", so the label
// comes from the request, not from the answer.
const std::string kInt5 = R"(<property name="$a" fullname="$a" type="int"><![CDATA[5]]></property>)";
// The command is part of the text and the gap after "Error:" stays, so this fits only a failed
// property_get; the property_set case below spells out its own.
const std::string kErrorText =
    "DBGP Error: Response type: response Command: property_get Error code: 300 Error:  Error message: "
    "can not get property";

// A request is made with Into(got) as its receiver, Answer feeds the engine's reply, and the test
// then reads got. The recorded events and message texts show whether an answer also went somewhere
// else.
class PropertyRequestTest : public ProtocolTest {
 protected:
  PropertyRequestTest() { RecordCallbacks(); }

  // What the receiver got: its error and a copy of its list's first item
  // with the names and values of that item's children.
  struct TGot {
    // Tells an empty answer from none at all: both leave error empty and items at 0.
    bool came = false;
    std::string error;
    size_t items = 0;
    TPropertyItem first;
    Strings children;
  };
  // The receiver holds a reference to got, so got must outlive the request's answer.
  TPropertyDone Into(TGot& got) {
    return [&got](const std::string& error, TPropertyItems& list) {
      got.came = true;
      got.error = error;
      got.items = list.size();
      // An empty list has no first item to read; first and children then keep their defaults.
      if (list.empty()) return;
      got.first = list[0];
      // Each text is rebuilt from a string so that it owns its bytes and can be checked after the
      // list and its packet are gone.
      got.first.name = TPropertyText(std::string(list[0].name));
      got.first.fullname = TPropertyText(std::string(list[0].fullname));
      got.first.datatype = TPropertyText(std::string(list[0].datatype));
      got.first.classname = TPropertyText(std::string(list[0].classname));
      got.first.data = TPropertyText(std::string(list[0].data));
      // The child list belongs to the answer's tree, so got must not keep pointing at it; what the
      // tests need of it is saved below as "fullname=value" strings.
      got.first.children = nullptr;
      if (list[0].children)
        for (const auto& c : *list[0].children) got.children.push_back(c.fullname.str() + "=" + c.data.str());
    };
  }
  // The id must be that of the waiting request. A connection numbers its commands from 1, so the
  // first request is answered with 1 and the next with 2.
  void Answer(int id, const std::string& inner, const std::string& command = "property_get",
              const std::string& attrs = {}) {
    Feed(Response("command=\"" + command + "\" transaction_id=\"" + std::to_string(id) + "\"" +
                      (attrs.empty() ? "" : " " + attrs),
                  inner));
  }
  // A failure reaches the receiver twice: as the error string, and as a single item of type
  // "Error" that carries the asked expression and the same text, so a tree can show it in place of
  // the value.
  static void ExpectFailure(const TGot& got, const std::string& expression, const std::string& data) {
    EXPECT_TRUE(got.came);
    EXPECT_EQ(got.error, data);
    ASSERT_EQ(got.items, 1u);
    EXPECT_EQ(got.first.fullname, expression);
    EXPECT_EQ(got.first.datatype, "Error");
    EXPECT_EQ(got.first.data, data);
  }
};

// The tip's one line says what it holds of the value, as the variable trees
// do.
TEST_F(PropertyRequestTest, TheTipTextNamesTypeValueCountAndCut) {
  // A text is cut at 120 bytes or where the engine stopped sending. With 119 x's and a two-byte é
  // the limit would fall inside the é, so it is dropped whole and 119 bytes remain. The total is
  // the size attribute, or the text's own length where there is none, as with the 130 digits.
  const struct {
    std::string property;
    std::string shown;
  } cases[] = {
      {kInt5, "$s = int: 5"},
      {R"(<property name="$s" fullname="$s" type="string" size="3"><![CDATA[abc]]></property>)",
       "$s = string: abc"},
      {R"(<property name="$s" fullname="$s" type="string" size="1200"><![CDATA[abc]]></property>)",
       "$s = string: abc\u2026 (cut, 1200 bytes in all)"},
      {R"(<property name="$s" fullname="$s" type="array" children="1" numchildren="42" page="0" pagesize="32">)"
       R"(<property name="0" fullname="$s[0]" type="int"><![CDATA[1]]></property></property>)",
       "$s = array (42): "},
      {R"(<property name="$s" fullname="$s" type="object" classname="Cart" children="0" numchildren="0">)"
       R"(</property>)",
       "$s = Cart: "},
      // Longer than a tip shows: the start, never half a character.
      {R"(<property name="$s" fullname="$s" type="string" size="300"><![CDATA[)" + std::string(300, 'x') +
           "]]></property>",
       "$s = string: " + std::string(120, 'x') + "\u2026 (cut, 300 bytes in all)"},
      {R"(<property name="$s" fullname="$s" type="string" size="1200"><![CDATA[)" + std::string(119, 'x') +
           "\u00e9\u00e9]]></property>",
       "$s = string: " + std::string(119, 'x') + "\u2026 (cut, 1200 bytes in all)"},
      {R"(<property name="$s" fullname="$s" type="int"><![CDATA[)" + std::string(130, '9') + "]]></property>",
       "$s = int: " + std::string(120, '9') + "\u2026 (cut, 130 bytes in all)"},
      {ErrorElement("300", "can not get property"), "$s = " + kErrorText},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // Each case is answered as transaction 1, which needs a connection that has sent nothing yet.
    NewConnection();
    Strings tips;
    EXPECT_EQ(sock->GetPropertyText("$s", [&](const std::string& text) { tips.push_back(text); }), 1);
    Answer(1, c.property);
    // Comparing the whole list also proves a single call, even for the empty answer, whose tip is
    // one empty string.
    EXPECT_EQ(tips, Strings{c.shown});
    EXPECT_TRUE(messages.texts.empty());
  }
}

// The answer is parsed where it arrived, which rewrites those bytes (the
// entities, the ends of names); the tree the receiver gets is decoded and
// the log keeps the engine's text.
TEST_F(PropertyRequestTest, TheReceiverGetsTheDecodedTree) {
  // Entities are decoded in the attributes but not in CDATA, so the value keeps its "&amp;" as it
  // stands.
  const std::string inner = R"(<property name="a&quot;b" fullname="$x[&quot;a\&quot;b&quot;]" type="string">)"
                            R"(<![CDATA[v&amp;]]></property>)";
  const std::string packet = Response(R"(command="property_get" transaction_id="1")", inner);
  TGot got;
  sock->GetProperty({"$x"}, Into(got));
  Feed(packet);
  EXPECT_EQ(got.error, "");
  ASSERT_EQ(got.items, 1u);
  EXPECT_EQ(got.first.name, "a\"b");
  EXPECT_EQ(got.first.fullname, "$x[\"a\\\"b\"]");
  EXPECT_EQ(got.first.data, "v&amp;");
  EXPECT_EQ(Log("Recv: "), Strings{"Recv: " + XmlOfPacket(packet)});

  TGot object;
  sock->GetProperty({"$o"}, Into(object));
  // The child comes without a fullname; the expected "$o->name" is built from its parent's
  // fullname and its own name.
  Answer(2, R"(<property name="$o" fullname="$o" type="object" classname="P" children="1">)"
            R"(<property name="name" type="string" encoding="base64"><![CDATA[aMOpbGxv]]></property>)"
            R"(</property>)");
  EXPECT_EQ(object.first.classname, "P");
  EXPECT_EQ(object.children, Strings{"$o->name=h\xC3\xA9llo"});

  TGot empty;
  sock->GetProperty({"$a"}, Into(empty));
  // No property and no error is a success with an empty list, and the receiver must still be
  // called.
  Answer(3, "");
  EXPECT_TRUE(empty.came);
  EXPECT_EQ(empty.error, "");
  EXPECT_EQ(empty.items, 0u);
  EXPECT_TRUE(events.empty()) << "an answer with a receiver reaches no callback";
}

TEST_F(PropertyRequestTest, TheEnginesErrorGoesToTheReceiverWithoutAMessageBox) {
  TGot got;
  sock->GetProperty({"$nope"}, Into(got));
  Answer(1, ErrorElement("300", "can not get property"));
  ExpectFailure(got, "$nope", kErrorText);
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(PropertyRequestTest, RequestAsksForThePageTheDepthTheContextAndTheWholeValue) {
  const struct {
    // In order: expression, page, depth, context and whether the whole value is wanted. Page 0 and
    // a depth or context of -1 are left out of the command, while depth 0 and context 0 are sent;
    // the whole value is asked for with -m 0. A name with quotes or spaces goes out quoted and
    // escaped.
    TPropertyRequest request;
    std::string line;
  } cases[] = {
      {{"$a", 0, -1, -1, false}, "property_get -i 1 -n $a"},
      {{"$a", 2, 0, 0, false}, "property_get -i 1 -n $a -d 0 -c 0 -p 2"},
      {{"$g", 1, 3, 1, false}, "property_get -i 1 -n $g -d 3 -c 1 -p 1"},
      {{"$s", 0, 1, 0, true}, "property_get -i 1 -n $s -d 1 -c 0 -m 0"},
      {{"$a[\"my key\"]", 1, -1, -1, false}, R"(property_get -i 1 -n "$a[\"my key\"]" -p 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    NewConnection();
    TGot got;
    sock->GetProperty(c.request, Into(got));
    EXPECT_EQ(Sent(), Strings{c.line});
    Answer(1, kInt5);
    EXPECT_EQ(got.first.data, "5");
  }
}

class SetPropertyTest : public PropertyRequestTest {
 protected:
  // Depth 1 and context 0 must show up in both the set and the read back, so that the value is
  // read where it was written.
  TPropertyRequest where{"$a[\"k\"]", 0, 1, 0, false};
};

TEST_F(SetPropertyTest, ValueGoesOutEncodedAndTheAnswerIsReadBack) {
  TGot got;
  sock->SetProperty(where, "\"héllo\"", Into(got));
  Answer(1, "", "property_set", R"(success="1")");
  // The engine's success only triggers the property_get, sent as transaction 2; the receiver waits
  // for that answer.
  EXPECT_FALSE(got.came);
  Answer(2, R"(<property name="$a[&quot;k&quot;]" fullname="$a[&quot;k&quot;]" type="string" )"
            R"(encoding="base64"><![CDATA[aMOpbGxv]]></property>)");
  // The length counts the bytes before encoding: two quotes and six bytes of héllo, as é takes
  // two, make 8. The Base64 text goes out without its padding.
  EXPECT_EQ(Sent(), (Strings{R"(property_set -i 1 -n "$a[\"k\"]" -d 1 -c 0 -l 8 -- ImjDqWxsbyI)",
                             R"(property_get -i 2 -n "$a[\"k\"]" -d 1 -c 0)"}));
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.first.datatype, "string");
  EXPECT_EQ(got.first.data, "h\xC3\xA9llo");
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(SetPropertyTest, RefusalOrErrorIsReportedAndNothingIsReadBack) {
  // The engine can fail a set in two ways: success="0" without an error element, where the message
  // is made from the expression and the value, or an error element, whose text is passed on.
  const struct {
    std::string attrs;
    std::string inner;
    std::string value;
    std::string result;
  } cases[] = {
      {R"(success="0")", "", "1 +", "The engine did not set $a[\"k\"] to 1 +; the value must be an expression the "
                                    "engine can evaluate there"},
      {R"(status="break")", ErrorElement("300", "can not get property"), "1",
       "DBGP Error: Response type: response Command: property_set Error code: 300 Error:  Error message: can not "
       "get property"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    NewConnection();
    // The new connection needs its callbacks recorded again, or the check for no events would
    // prove nothing.
    RecordCallbacks();
    events.clear();
    // Set beforehand so that the last check can show a failed set leaves the state alone.
    sock->state = TDbgpState::dsBreak;
    TGot got;
    sock->SetProperty(where, c.value, Into(got));
    Answer(1, c.inner, "property_set", c.attrs);
    ExpectFailure(got, where.fullname, c.result);
    EXPECT_EQ(Sent().size(), 1u) << "nothing is read back after a failed set";
    EXPECT_TRUE(messages.texts.empty()) << "the receiver shows the error";
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sock->state, TDbgpState::dsBreak);
  }
}

TEST_F(SetPropertyTest, EmptyValueIsNotSent) {
  TGot got;
  // The receiver is told before the call returns, without any answer from the engine, and -1
  // stands in for a transaction id.
  EXPECT_EQ(sock->SetProperty(where, "", Into(got)), -1);
  ExpectFailure(got, where.fullname, "No value given for $a[\"k\"]: type an expression such as 42 or \"text\"");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(PropertyRequestTest, OutputStreamsAreCopied) {
  sock->CopyOutputStreams();
  // Each stream takes a command and a transaction id of its own, so the two answers below are
  // matched separately though they arrive together.
  EXPECT_EQ(Sent(), (Strings{"stdout -i 1 -c 1", "stderr -i 2 -c 1"}));
  // The engine's refusal of stderr is no error and changes nothing.
  Feed(Response(R"(command="stdout" transaction_id="1" success="1")") +
       Response(R"(command="stderr" transaction_id="2" success="0")"));
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(events.empty());
}

}  // namespace
