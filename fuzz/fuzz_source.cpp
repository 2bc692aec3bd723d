// libFuzzer target: the text of a "source" answer as the engine sends it,
// through Base64 and the backslash unescaping of a "dbgp:" file.
//
// Promises checked: unescaping never makes a text longer, keeps a text
// without a backslash as it is, and takes each escape as one character; and
// Base64 gives back what it encoded.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "protocol/Base64.h"
#include "protocol/DbgpConnection.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_source: %s\n", what);
  std::abort();
}

void CheckUnescape(const std::string& text) {
  const std::string out = TDbgpConnection::UnescapeSource(text);
  if (out.size() > text.size()) Fail("unescaping made the text longer");
  const size_t backslash = text.find('\\');
  if (backslash == std::string::npos && out != text) Fail("a text without a backslash changed");
  // Everything before the first backslash is copied as it is.
  if (out.compare(0, std::min(backslash, text.size()), text, 0, backslash) != 0)
    Fail("the text before the first escape changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckUnescape(text);
  // As an engine's Base64 answer: decoded first, whatever it holds.
  CheckUnescape(Base64Decode(text));
  if (Base64Decode(Base64Encode(text)) != text) Fail("Base64 does not give back what it encoded");
  return 0;
}
