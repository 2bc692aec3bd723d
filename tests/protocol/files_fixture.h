// Helpers for tests whose connections write source copies to disk.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "mapping/mapping_fixture.h"
#include "protocol/Base64.h"

namespace vireo_files_test {

// The bytes of a file, or nothing when it does not exist.
inline std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's permission bits, or -1 when it does not exist.
inline int FileMode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

inline bool HasWriteBits(const std::string& path) {
  return (FileMode(path) & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The number of entries in a directory.
inline size_t CountEntries(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// A "source" response as Xdebug writes it: Base64 text in CDATA.
inline std::string SourceResponse(const std::string& transaction_id, const std::string& bytes) {
  return "<response xmlns=\"urn:debugger_protocol_v1\" "
         "xmlns:xdebug=\"https://xdebug.org/dbgp/xdebug\" command=\"source\" transaction_id=\"" +
         transaction_id + "\" encoding=\"base64\"><![CDATA[" + Base64Encode(bytes) +
         "]]></response>";
}

// A captured packet of the data folder, in its wire form.
inline std::string CapturedPacket(const std::string& name) {
  const std::string path = std::string(VIREO_XDEBUG_DATA) + "/" + name;
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) throw std::runtime_error("missing capture " + path);
  return *bytes;
}

}  // namespace vireo_files_test
