/*
 * Builds Xdebug-style answers as text, so that benchmarks have large input that is the same on
 * every run. LargeContextGetXml appends the response head, then passes one Writer through
 * WriteElement for each array element; the element number alone decides the shape and the values.
 * Objects go through WritePoint, and every piece lands in the same output string. Nesting is up to
 * the callers: a container is opened, its children are written, then it is closed, and nothing
 * checks this order. FramePacket comes last, on finished XML, because the length it puts in front
 * must be final.
 */
#include "XdebugPackets.h"

#include <cstdio>
#include <utility>

#include "protocol/Base64.h"

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
constexpr std::string_view kResponseOpen =
    "<response xmlns=\"urn:debugger_protocol_v1\" xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" ";
constexpr size_t kMaxData = 1024;
constexpr std::string_view kPageAttrs = " page=\"0\" pagesize=\"100000\"";

// Xdebug writes padded Base64; ours leaves the padding off.
std::string PaddedBase64(std::string_view bytes) {
  // One leftover byte encodes to two characters and gains two signs, two leftover bytes encode to
  // three and gain one. Empty input stays empty.
  std::string out = Base64Encode(bytes);
  while (out.size() % 4 != 0) out += '=';
  return out;
}

// PHP prints floats with precision 14.
std::string PhpFloat(double v) {
  // Room enough for the longest result, such as -1.2345678901234E+308. The G format drops trailing
  // zeros, so 1.5 stays "1.5" while 4/3 becomes "1.3333333333333".
  char text[32];
  std::snprintf(text, sizeof text, "%.14G", v);
  return text;
}

// A literal followed by a number, such as "k5".
std::string Numbered(std::string_view prefix, long n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  // n must not be negative, since the cast would turn it into a huge size.
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Full names as Xdebug writes them inside an attribute.
std::string Index(std::string_view parent, long i) { return std::string(parent) + "[" + std::to_string(i) + "]"; }
// The quotes are written as entities because Writer puts full names into attributes without
// escaping them.
std::string Key(std::string_view parent, std::string_view key) {
  return std::string(parent) + "[&quot;" + std::string(key) + "&quot;]";
}
std::string Member(std::string_view parent, std::string_view name) {
  return std::string(parent) + "-&gt;" + std::string(name);
}

// Whether Xdebug sends a text as it is: printable ASCII only.
bool Plain(std::string_view text) {
  // Each byte of a multi-byte UTF-8 character is 0x80 or above, so one accented letter is enough
  // to fail the test. Empty text passes.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A full name as it is, from the form written inside an attribute.
std::string Unescaped(std::string_view attribute) {
  std::string out;
  for (size_t i = 0; i < attribute.size(); ++i) {
    // Only the two entities that Key and Member produce are undone. The skip is one less than the
    // entity's length because the loop's own step adds the last one.
    if (attribute.compare(i, 6, "&quot;") == 0) {
      out += '"';
      i += 5;
    } else if (attribute.compare(i, 4, "&gt;") == 0) {
      out += '>';
      i += 3;
    } else {
      out += attribute[i];
    }
  }
  return out;
}

// Appends property elements to a string it only refers to, so that string must outlive it. Nothing
// is escaped here: names must arrive fit for an attribute. Each Container needs its own Close
// after its children.
class Writer {
 public:
  Writer(std::string& out, TPropertyForm form) : out_(out), extended_(form == TPropertyForm::Extended) {}

  // Stops before the end of the start tag, so that callers can still add attributes such as size
  // or classname.
  void Open(std::string_view name, std::string_view fullname, std::string_view facet, std::string_view type) {
    out_ += "<property name=\"";
    out_ += name;
    out_ += "\" fullname=\"";
    out_ += fullname;
    out_ += '"';
    if (!facet.empty()) {
      out_ += " facet=\"";
      out_ += facet;
      out_ += '"';
    }
    out_ += " type=\"";
    out_ += type;
    out_ += '"';
  }

  void Int(std::string_view name, std::string_view fullname, long v, std::string_view facet = {}) {
    Scalar(name, fullname, facet, "int", std::to_string(v));
  }
  void Float(std::string_view name, std::string_view fullname, double v, std::string_view facet = {}) {
    Scalar(name, fullname, facet, "float", PhpFloat(v));
  }
  void Bool(std::string_view name, std::string_view fullname, bool v) {
    Scalar(name, fullname, {}, "bool", v ? "1" : "0");
  }
  void Null(std::string_view name, std::string_view fullname) {
    Open(name, fullname, {}, "null");
    out_ += "></property>";
  }
  void Uninitialized(std::string_view name) {
    Open(name, name, {}, "uninitialized");
    out_ += "></property>";
  }
  // size is the whole string's; the value is cut to max_data bytes, which
  // may split a multi-byte character.
  void String(std::string_view name, std::string_view fullname, std::string_view v, std::string_view facet = {}) {
    // The cut comes before the Plain test, so a long text whose first 1024 bytes are plain keeps
    // the standard form. The size attribute still reports all of v.
    const std::string_view sent = v.substr(0, kMaxData);
    if (extended_ && (!Plain(name) || !Plain(sent))) {
      out_ += "<property";
      if (!facet.empty()) {
        out_ += " facet=\"";
        out_ += facet;
        out_ += '"';
      }
      out_ += " type=\"string\" size=\"";
      out_ += std::to_string(v.size());
      out_ += "\">";
      Field("name", name);
      // Entities are not decoded inside Base64, so the attribute form has to be turned back first,
      // or they would become part of the name.
      Field("fullname", Unescaped(fullname));
      Field("value", sent);
      out_ += "</property>";
      return;
    }
    Open(name, fullname, facet, "string");
    out_ += " size=\"";
    out_ += std::to_string(v.size());
    out_ += "\" encoding=\"base64\"><![CDATA[";
    out_ += PaddedBase64(sent);
    out_ += "]]></property>";
  }
  // An array or object whose children are listed; Close() ends it.
  void Container(std::string_view name, std::string_view fullname, std::string_view type, int numchildren,
                 std::string_view classname = {}, std::string_view facet = {}) {
    Open(name, fullname, facet, type);
    if (!classname.empty()) {
      out_ += " classname=\"";
      out_ += classname;
      out_ += '"';
    }
    // The count is the caller's promise; it is not compared with the children that follow.
    out_ += " children=\"1\" numchildren=\"";
    out_ += std::to_string(numchildren);
    out_ += '"';
    out_ += kPageAttrs;
    out_ += '>';
  }
  // An array below max_depth: announced, not listed.
  void Unlisted(std::string_view name, std::string_view fullname, int numchildren) {
    Open(name, fullname, {}, "array");
    out_ += " children=\"1\" numchildren=\"";
    out_ += std::to_string(numchildren);
    out_ += "\"></property>";
  }
  void Close() { out_ += "</property>"; }

 private:
  void Field(std::string_view element, std::string_view text) {
    out_ += '<';
    out_ += element;
    out_ += " encoding=\"base64\"><![CDATA[";
    out_ += PaddedBase64(text);
    out_ += "]]></";
    out_ += element;
    out_ += '>';
  }

  void Scalar(std::string_view name, std::string_view fullname, std::string_view facet, std::string_view type,
              const std::string& value) {
    Open(name, fullname, facet, type);
    out_ += "><![CDATA[";
    out_ += value;
    out_ += "]]></property>";
  }

  std::string& out_;
  bool extended_;
};

// For i = 11 this gives x 11, y 5.5 and the tags "t4" and "ß2". The count of 4 covers x, y, label
// and tags; the two entries of tags belong to the inner array, which has its own Close.
void WritePoint(Writer& w, std::string_view name, const std::string& fullname, int i) {
  w.Container(name, fullname, "object", 4, "Point");
  w.Int("x", Member(fullname, "x"), i, "public");
  w.Float("y", Member(fullname, "y"), i * 0.5, "public");
  w.String("label", Member(fullname, "label"), Numbered("Punkt №", i) + " – ünïcödé", "protected");
  const std::string tags = Member(fullname, "tags");
  w.Container("tags", tags, "array", 2, {}, "private");
  w.String("0", Index(tags, 0), Numbered("t", i % 7));
  w.String("1", Index(tags, 1), Numbered("ß", i % 3));
  w.Close();
  w.Close();
}

// One element of $big, by the script's rule for element i; next_index is
// the array's next integer key.
void WriteElement(Writer& w, int i, long& next_index) {
  // Elements with string keys (cases 1 and 5) leave next_index alone, as PHP does when it appends.
  // The key therefore falls behind i by two in every eight elements: element 8 gets key 6.
  auto appended = [&] { return std::to_string(next_index); };
  const std::string big = "$big";
  // Eight elements in a row write 1+1+4+7+1+1+1+6 = 22 properties. So 20,000 elements make 55,000,
  // and $big itself with the four variables after it brings the total to 55,005.
  switch (i % 8) {
    case 0:
      w.Int(appended(), Index(big, next_index), static_cast<long>(i) * 7);
      ++next_index;
      break;
    case 1: {
      const std::string key = Numbered("ключ_", i);
      w.String(key, Key(big, key), Numbered("Grüße, мир, 日本語 #", i) + " " + Repeat("é", i % 40));
      break;
    }
    case 2: {
      const std::string self = Index(big, next_index);
      w.Container(appended(), self, "array", 2);
      const std::string l1 = Key(self, "l1");
      w.Container("l1", l1, "array", 1);
      // The depth limit is reached here: the two children are counted in the attribute but not
      // written.
      w.Unlisted("l2", Key(l1, "l2"), 2);
      w.Close();
      w.Int("n", Key(self, "n"), i);
      w.Close();
      ++next_index;
      break;
    }
    case 3:
      WritePoint(w, appended(), Index(big, next_index), i);
      ++next_index;
      break;
    // Element 12 gives the int 4, element 20 the float 6.6666666666667.
    case 4:
      // PHP's division gives an int when it divides evenly.
      if (i % 3 == 0)
        w.Int(appended(), Index(big, next_index), i / 3);
      else
        w.Float(appended(), Index(big, next_index), i / 3.0);
      ++next_index;
      break;
    case 5: {
      const std::string key = Numbered("k", i);
      // Element 5 gets the long text, element 13 "short 13". The long one has 700 times 5 bytes,
      // 3500 in all. The cut at 1024 keeps 204 whole pairs (1020 bytes), one more Ω and two of the
      // three bytes of €.
      w.String(key, Key(big, key), i % 16 == 5 ? Repeat("Ω€", 700) : Numbered("short ", i));
      break;
    }
    case 6:
      // Element 6 is null, 14 is true (bit 8 is set) and 22 is false.
      if (i % 3 == 0)
        w.Null(appended(), Index(big, next_index));
      else
        w.Bool(appended(), Index(big, next_index), (i & 8) != 0);
      ++next_index;
      break;
    case 7: {
      const std::string self = Index(big, next_index);
      w.Container(appended(), self, "array", 3);
      w.Int("a", Key(self, "a"), i);
      w.String("b", Key(self, "b"), Numbered("x", i));
      const std::string c = Key(self, "c");
      w.Container("c", c, "array", 2);
      w.Int("0", Index(c, 0), i);
      w.Int("1", Index(c, 1), i + 1);
      w.Close();
      w.Close();
      ++next_index;
      break;
    }
  }
}

}  // namespace

std::string LargeContextGetXml(int elements, int transaction_id, TPropertyForm form) {
  std::string out;
  // Room for the whole answer and its framing, so that framing in place
  // never needs a second buffer.
  out.reserve(static_cast<size_t>(elements) * 490 + 4096);
  out += kDeclaration;
  out += kResponseOpen;
  out += "command=\"context_get\" transaction_id=\"" + std::to_string(transaction_id) + "\" context=\"0\">";
  Writer w(out, form);
  w.Container("$big", "$big", "array", elements);
  long next_index = 0;
  for (int i = 0; i < elements; ++i) WriteElement(w, i, next_index);
  // Ends $big, so the variables below are its siblings at the top level, not further elements.
  w.Close();
  w.Int("$count", "$count", elements);
  w.Uninitialized("$done");
  w.Int("$i", "$i", elements);
  w.Int("$n", "$n", elements);
  out += "</response>";
  return out;
}

std::string StepOverResponseXml(int transaction_id) {
  std::string out(kDeclaration);
  out += kResponseOpen;
  out += "command=\"step_over\" transaction_id=\"" + std::to_string(transaction_id) +
         "\" status=\"break\" reason=\"ok\"><xdebug:message filename=\"file:///var/www/bench/loop.php\" "
         "lineno=\"16\"></xdebug:message></response>";
  return out;
}

// The length is taken before anything is inserted, so it counts the XML alone. For "abc", two NULs
// go in front, "3" overwrites the first, and the second stays as the separator.
std::string FramePacket(std::string&& xml) {
  const std::string length = std::to_string(xml.size());
  xml.insert(0, length.size() + 1, '\0');
  xml.replace(0, length.size(), length);
  xml += '\0';
  // xml is a named reference; the move hands its buffer to the result rather than copying it.
  return std::move(xml);
}

// Leaves its input untouched, at the price of a second copy.
std::string FramePacket(std::string_view xml) {
  std::string out = std::to_string(xml.size());
  out += '\0';
  out += xml;
  out += '\0';
  return out;
}
