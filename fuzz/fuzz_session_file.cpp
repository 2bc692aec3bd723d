// libFuzzer target: vireo-session.ini as a crash, a full disk, another
// program or a hand edit may leave it, read, then written and read again, as
// the debugger window restores and saves it.
//
// The input is the file's bytes. Promises checked: reading either refuses
// the file with EConfigError or gives at most the entries the file keeps;
// what was read is written without complaint (the writer never refuses what
// the reader took), and reads back the same, breakpoint for breakpoint and
// watch for watch; writing that again gives the same bytes.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/IniFile.h"
#include "config/SessionFile.h"

// Durability is no concern of the fuzzer's, and a real sync per input would
// make it a hundred times slower; the save's syncs are tested elsewhere.
extern "C" int fsync(int) { return 0; }

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_session_file: %s\n", what);
  std::abort();
}

// One private folder for the whole run, under TMPDIR.
const std::filesystem::path& Folder() {
  static const std::filesystem::path dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vireo-fuzz-session-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("no folder for the session file");
    return std::filesystem::path(pattern);
  }();
  return dir;
}

std::string Text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool SameBreakpoint(const TBreakpoint& a, const TBreakpoint& b) {
  return a.breakpointtype == b.breakpointtype && a.filename == b.filename && a.lineno == b.lineno &&
         a.enabled == b.enabled && a.temporary == b.temporary && a.functionname == b.functionname &&
         a.classname == b.classname && a.hit_value == b.hit_value && a.hit_condition == b.hit_condition &&
         a.exception == b.exception && a.expression == b.expression;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = SessionFileName(Folder());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TSavedSession read;
  try {
    read = ReadSessionFile(file);
  } catch (const EConfigError&) {
    return 0;
  }
  if (read.breakpoints.size() > kMaxSessionEntries || read.watches.size() > kMaxSessionEntries)
    Fail("more entries read than the file keeps");
  for (const std::string& watch : read.watches)
    if (watch.empty()) Fail("an empty watch was read");

  try {
    WriteSessionFile(file, read);
  } catch (const EConfigError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fail("what was read could not be written");
  }
  const std::string written = Text(file);
  TSavedSession again;
  try {
    again = ReadSessionFile(file);
  } catch (const EConfigError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fail("what was written was refused");
  }
  if (again.watches != read.watches) Fail("the watches read back differently");
  if (again.breakpoints.size() != read.breakpoints.size()) Fail("a breakpoint was lost");
  for (size_t i = 0; i < read.breakpoints.size(); ++i)
    if (!SameBreakpoint(read.breakpoints[i], again.breakpoints[i])) Fail("a breakpoint read back differently");
  WriteSessionFile(file, again);
  if (Text(file) != written) Fail("writing what was read back gave other bytes");
  return 0;
}
