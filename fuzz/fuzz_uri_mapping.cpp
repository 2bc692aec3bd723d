// libFuzzer target: an engine's file URI through the URL codec and the path
// mapping, as the init, stack and breakpoint handlers hand it over.
//
// Input layout: one control byte, then the URI.
//   bit 0   use_source
//   bit 1   local_setup
//   bit 2-3 which mapping rows apply (kMapSets)
//   bit 4   the engine is at 10.0.0.6 instead of 127.0.0.1
// Only EConvertError (a malformed percent escape) may leave the mapping.
// Promises checked: decoding what was encoded gives the text back; a source
// copy is named inside the private folder with no separator of its own and
// maps back to its URI (the empty one, of an init without fileuri, to none); a URI is asked for at most once; every file name
// maps back to a URI or to nothing without throwing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "mapping/DbgpErrors.h"
#include "mapping/PathMapping.h"
#include "mapping/SourceCopyDir.h"
#include "mapping/UrlCodec.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_uri_mapping: %s\n", what);
  std::abort();
}

const TMaps kMapSets[] = {
    {},
    {{"", "", "file:///var/www/", "/home/me/www/"}, {"", "", "dbgp:", "DBGP:"}},
    {{"10.0.0.6", "", "file:///srv/", "/home/me/srv/"}, {"", "KEY", "file:///", "DBGP:"}},
    {{"", "", "", "/home/me/"}, {""}, {}, {"", "", "file:///%", "/x/"}},
};

class TMapper : public TPathMapper {
 public:
  std::string server = "127.0.0.1";
  std::string idekey = "KEY";
  std::set<std::string> requested;

 protected:
  const std::string& MappingServer() const override { return server; }
  const std::string& MappingIdeKey() const override { return idekey; }
  void ShowMappingMessage(const std::string&) override {}
  void RequestSource(const std::string& uri) override {
    if (!requested.insert(uri).second) Fail("a URI was asked for twice");
  }
};

void CheckCodec(std::string_view text) {
  if (UrlDecode(UrlEncode(text)) != text) Fail("decoding an encoded text does not give it back");
  const std::string uri = PathToFileUri(text);
  if (uri.rfind("file://", 0) != 0) Fail("a path's URI does not begin with file://");
  if (UrlDecode(std::string_view(uri).substr(7)) != text) Fail("a path's URI does not decode to the path");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::string uri(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckCodec(uri);

  TMapper m;
  m.use_source = control & 1;
  m.local_setup = control & 2;
  m.maps = kMapSets[(control >> 2) & 3];
  if (control & 16) m.server = "10.0.0.6";

  std::string local;
  try {
    local = m.MapRemoteFile(uri);
  } catch (const EConvertError&) {
    return 0;
  }
  // Once more: the same answer and no second request.
  if (m.MapRemoteFile(uri) != local) Fail("the same URI mapped twice gives two names");

  const std::string dir = SourceCopyDir::Path();
  for (const std::string& requested : m.source_files) {
    const std::string copy = m.GetSourceCopyName(requested);
    if (copy.rfind(dir, 0) != 0 || copy.find('/', dir.size()) != std::string::npos)
      Fail("a source copy is named outside the private folder");
    if (m.FindSourceUri(copy) != requested) Fail("a source copy does not map back to its URI");
    // The empty URI (an init without fileuri) maps back as "none".
    if (!requested.empty() && m.MapLocalFile(copy) != requested)
      Fail("a source copy's file does not map back to its URI");
  }
  m.MapLocalFile(local);
  m.MapLocalFile(uri);
  return 0;
}
