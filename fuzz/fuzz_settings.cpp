// libFuzzer target: vireo.ini as a user or another program may leave it,
// read and then saved and read again, the way the configuration dialog does.
//
// The input is the file's bytes. Promises checked: reading never throws and
// gives either the file's settings or the defaults with a reason; a save of
// what was read either fails with EConfigError or writes a file that reads
// back to the same settings (rows whose texts are all empty dropped), and
// keeps what the program does not write (the port, the limits).

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/IniFile.h"
#include "config/VireoConfig.h"

// Durability is no concern of the fuzzer's, and a real sync per input would
// make it a hundred times slower; the save's syncs are tested elsewhere.
extern "C" int fsync(int) { return 0; }

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_settings: %s\n", what);
  std::abort();
}

// One private folder for the whole run, under TMPDIR.
const std::filesystem::path& Folder() {
  static const std::filesystem::path dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vireo-fuzz-settings-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("no folder for the settings file");
    return std::filesystem::path(pattern);
  }();
  return dir;
}

bool AllEmpty(const TMapRow& row) {
  for (const std::string& text : row)
    if (!text.empty()) return false;
  return true;
}

bool SameWrittenSettings(const TVireoNppPluginConfig& a, const TVireoNppPluginConfig& b) {
  return a.refresh_local == b.refresh_local && a.refresh_global == b.refresh_global &&
         a.use_source == b.use_source && a.local_setup == b.local_setup &&
         a.start_closed == b.start_closed && a.break_first_line == b.break_first_line &&
         a.max_depth == b.max_depth && a.max_children == b.max_children && a.max_data == b.max_data &&
         a.proxy_host == b.proxy_host && a.proxy_port == b.proxy_port && a.proxy_idekey == b.proxy_idekey;
}

bool SameUnwrittenSettings(const TVireoNppPluginConfig& a, const TVireoNppPluginConfig& b) {
  return a.listen_port == b.listen_port && a.listen_address == b.listen_address &&
         a.max_packet_mb == b.max_packet_mb &&
         a.source_copies_mb == b.source_copies_mb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = ConfigFileName(Folder());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TVireoNppPluginConfig read;
  const std::string problem = ReadSettings(Folder(), read.maps, read);
  if (!problem.empty()) {
    // Such a file is never replaced.
    TVireoNppPluginConfig after;
    try {
      WriteSettings(Folder(), read, after);
      Fail("a file that could not be read was replaced");
    } catch (const EConfigError&) {
    }
    return 0;
  }

  TVireoNppPluginConfig again;
  try {
    WriteSettings(Folder(), read, again);
  } catch (const EConfigError&) {
    // A text with a line break cannot be kept in a line-based file.
    return 0;
  }
  TMaps expected;
  for (const TMapRow& row : read.maps)
    if (!AllEmpty(row)) expected.push_back(row);
  if (again.maps != expected) Fail("saved rows read back differently");
  if (!SameWrittenSettings(read, again)) Fail("saved settings read back differently");
  if (!SameUnwrittenSettings(read, again)) Fail("a save changed a setting it does not write");
  return 0;
}
