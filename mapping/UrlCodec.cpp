#include "mapping/UrlCodec.h"

#include "mapping/DbgpErrors.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendEscape(std::string& out, unsigned char c) {
  out += '%';
  // The unsigned type keeps both indexes within 0 to 15, also for bytes above 0x7F.
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  // "+" and "%" are missing here on purpose: written as %2B and %25, they cannot be mistaken for a
  // space or an escape.
  static constexpr std::string_view kKept = "!$'()*-._@";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c) || kKept.find(ch) != std::string_view::npos) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      AppendEscape(out, c);
    }
  }
  return out;
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c != '%') {
      out += c;
    } else if (i + 1 < text.size() && text[i + 1] == '%') {
      // Both signs are used up, so "%%41" gives the text "%41" and not "A".
      out += '%';
      ++i;
    } else {
      // An escape cut off by the end of the text counts as malformed, so "%4" throws as "%4G"
      // does.
      const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0)
        throw EConvertError("Malformed percent escape at position " + std::to_string(i) +
                            " of the URI \"" + std::string(text) + "\"");
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
  }
  return out;
}

std::string PathToFileUri(std::string_view path) {
  // The slash stays, so the path keeps its parts, while UrlEncode turns it into %2F.
  static constexpr std::string_view kKept = "-._~/";
  std::string out = "file://";
  out.reserve(out.size() + path.size() * 3);
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c) || kKept.find(ch) != std::string_view::npos)
      out += ch;
    else
      AppendEscape(out, c);
  }
  return out;
}
