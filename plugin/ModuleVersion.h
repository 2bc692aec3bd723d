// The version information a module file carries: a fixed record in a
// section of its own, written at build time from the project's version and
// read back from the file, as the About dialog shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The section that holds the record, and the record's layout.
inline constexpr const char* VersionSectionName = ".vireo_version";
inline constexpr uint32_t VersionSignature = 0xFEEF04BDu;

struct TVersionRecord {
  uint32_t Signature;
  uint32_t FileVersionMS;  // major in the high 16 bits, minor in the low
  uint32_t FileVersionLS;  // release in the high 16 bits, build in the low
};

struct TFileVersion {
  unsigned Major = 0;
  unsigned Minor = 0;
  unsigned Release = 0;
  unsigned Build = 0;
};

// The record of an ELF file; all zero when the file cannot be read, is no
// 64-bit ELF file or has no valid record.
TFileVersion ReadVersionInfo(const std::filesystem::path& file);

// The full path of the loaded module whose file is called `name` (without
// directory); the program's own file when no loaded module has that name.
std::filesystem::path FindModuleFile(const std::string& name);
