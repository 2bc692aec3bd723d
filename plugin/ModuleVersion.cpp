/*
 * Finds a loaded module's file and reads the version record from a named section of that ELF file.
 * ReadVersionInfo goes from the header to the section table, then to the section names, then to
 * the record, and a failed check on the way returns all zeros. FindModuleFile walks the loaded
 * modules and falls back to the running program.
 */
#include "plugin/ModuleVersion.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

// Reads count bytes at offset; false when the file is shorter.
bool ReadAt(std::ifstream& in, uint64_t offset, void* out, size_t count) {
  // An earlier read that hit the end leaves flags set that would make the next read fail.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
  return in.good() || (in.eof() && static_cast<size_t>(in.gcount()) == count);
}

// A section table larger than this is no module of ours.
constexpr uint64_t MaxSections = 1u << 16;
constexpr uint64_t MaxNamesSize = 1u << 24;

}  // namespace

TFileVersion ReadVersionInfo(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  Elf64_Ehdr header;
  if (!ReadAt(in, 0, &header, sizeof header)) return {};
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shnum == 0 || header.e_shnum > MaxSections || header.e_shstrndx >= header.e_shnum)
    return {};
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(in, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return {};
  const Elf64_Shdr& namesSection = sections[header.e_shstrndx];
  if (namesSection.sh_size == 0 || namesSection.sh_size > MaxNamesSize) return {};
  // The extra zero byte ends the last name, so strcmp stops inside the buffer.
  std::vector<char> names(namesSection.sh_size + 1, '\0');
  if (!ReadAt(in, namesSection.sh_offset, names.data(), namesSection.sh_size)) return {};
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_name >= namesSection.sh_size || std::strcmp(&names[s.sh_name], VersionSectionName) != 0) continue;
    if (s.sh_type == SHT_NOBITS || s.sh_size < sizeof(TVersionRecord)) return {};
    TVersionRecord record;
    if (!ReadAt(in, s.sh_offset, &record, sizeof record) || record.Signature != VersionSignature) return {};
    // An MS word of 0x00010004 gives major 1 and minor 4.
    return {record.FileVersionMS >> 16, record.FileVersionMS & 0xFFFFu, record.FileVersionLS >> 16,
            record.FileVersionLS & 0xFFFFu};
  }
  return {};
}

namespace {
struct TModuleSearch {
  const std::string* name;
  std::filesystem::path found;
};

int VisitModule(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<TModuleSearch*>(data);
  // The main program is listed with an empty name. Returning 0 goes on to the next module, 1 ends
  // the walk.
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
  const std::filesystem::path path(info->dlpi_name);
  if (path.filename() != *search->name) return 0;
  search->found = path;
  return 1;
}
}  // namespace

std::filesystem::path FindModuleFile(const std::string& name) {
  TModuleSearch search{&name, {}};
  dl_iterate_phdr(&VisitModule, &search);
  if (!search.found.empty()) return search.found;
  std::error_code ec;
  // On failure ec takes the error and the path is empty, which ReadVersionInfo answers with zeros.
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}
