/*
 * Moves the plugin's settings between the ini file and the record the rest of the program uses.
 * Reading turns each text into a usable value or its default, so a damaged or hand-edited entry
 * costs one setting and not the whole load. Writing loads the existing file first, changes keys in
 * that copy, saves it, and then reads the file back into the live record. Mapping rows and path
 * patterns share one quoted, semicolon-separated text form, whose encoder and decoder have to be
 * changed together.
 */
#include "config/VireoConfig.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

#include "config/IniFile.h"

namespace fs = std::filesystem;

namespace {

const std::string kMapping = "Mapping";
const std::string kMisc = "Misc";
const std::string kFeatures = "Features";

// NUL and bytes from 0x80 up are not matched whether char is signed or not, so UTF-8 text passes
// through unsplit and unquoted.
bool IsSpaceOrControl(char c) { return c == ' ' || (c >= '\x01' && c <= '\x1F'); }

// Covers every character at which the decoder would end or split an unquoted text. An empty text
// needs no quotes: it is written as nothing between two separators.
bool NeedsQuotes(const std::string& text) {
  for (char c : text) {
    if (c == '"' || c == ';' || IsSpaceOrControl(c)) return true;
  }
  return false;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The whole of digits as a number of that base in the 32-bit range.
bool ParseWhole(std::string_view digits, int base, std::int64_t& value) {
  // from_chars stops at the first character that is no digit of the base, so the end check is what
  // refuses "90a". The 64-bit value lets a number such as FFFFFFFF be parsed and then refused by
  // range instead of wrapping to -1.
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
  return ec == std::errc() && ptr == end && value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

bool ReadBool(const TIniFile& ini, const std::string& section, const std::string& key,
              bool fallback) {
  // Only the exact text "1" is true; "true" or "yes" reads as false, not as the fallback.
  return ini.ReadString(section, key, fallback ? "1" : "0") == "1";
}

int ReadInt(const TIniFile& ini, const std::string& section, const std::string& key,
            int fallback) {
  return ConfigIntValue(ini.ReadString(section, key, ""), fallback);
}

int ReadInRange(const TIniFile& ini, const std::string& section, const std::string& key, TSettingRange range,
                int fallback) {
  const int value = ReadInt(ini, section, key, fallback);
  // A value outside the range is not clamped to the nearest bound: a max_depth of -1 gives the
  // default 3, not 0.
  return value >= range.least && value <= range.most ? value : fallback;
}

// A size limit in MiB; one that is not positive, or above 2047 (which would
// pass the reader's 32-bit length field), gives the default.
int ReadLimit(const TIniFile& ini, const std::string& key, int fallback) {
  const int value = ReadInt(ini, kMisc, key, fallback);
  // 2047 MiB is 2146435072 bytes, which a signed 32-bit length still holds; 2048 MiB is
  // 2147483648, one too many.
  return value > 0 && value < 2048 ? value : fallback;
}

// A single port reads as it always did, hexadecimal included ("$2328" is
// 9000) and the default for what is no number; a list of ports or a socket
// is kept as written, to be checked where the listener opens.
std::string ReadListenPort(const TIniFile& ini, const std::string& fallback) {
  const std::string text = ini.ReadString(kMisc, "listen_port", "");
  if (text.find(',') != std::string::npos || text.find("unix:") != std::string::npos) return text;
  // The fallback is converted even when the text is a good number, and std::stoi throws on text
  // that does not begin with one, so the default port has to stay numeric. Only the 32-bit range
  // is checked here: "70000" passes on as it is.
  return std::to_string(ConfigIntValue(text, std::stoi(fallback)));
}

void WriteBool(TIniFile& ini, const std::string& section, const std::string& key, bool value) {
  ini.WriteString(section, key, value ? "1" : "0");
}

void WriteInt(TIniFile& ini, const std::string& section, const std::string& key, int value) {
  ini.WriteString(section, key, std::to_string(value));
}

bool AllEmpty(const TMapRow& row) {
  for (const std::string& text : row) {
    if (!text.empty()) return false;
  }
  return true;
}

// The Windows profile functions read an unreadable file as empty; so do the
// settings, and say why. WriteSettings opens the file strictly instead, so that
// a file it could not read is never replaced.
TIniFile OpenForReading(const fs::path& file, std::string& problem) {
  try {
    return TIniFile(file);
  } catch (const EConfigError& e) {
    // Set only on failure; the caller passes in an empty text, and one that is still empty means
    // the file was usable.
    problem = e.what();
    return TIniFile::Blank(file);
  }
}

}  // namespace

fs::path ConfigFileName(const fs::path& configDir) { return configDir / "vireo.ini"; }

// The texts a b, c"d and an empty one become "a b";"c""d"; where the last separator stands for the
// empty third text.
std::string EncodeMapRow(const TMapRow& row) {
  std::string value;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) value += ';';
    const std::string& text = row[i];
    if (!NeedsQuotes(text)) {
      value += text;
      continue;
    }
    value += '"';
    for (char c : text) {
      if (c == '"') value += '"';
      value += c;
    }
    value += '"';
  }
  return value;
}

TMapRow DecodeMapRow(const std::string& value) {
  TMapRow row;
  size_t i = 0;
  const size_t n = value.size();
  auto skipBlanks = [&] {
    while (i < n && IsSpaceOrControl(value[i])) ++i;
  };
  skipBlanks();
  // Each pass starts on a character that is not blank and takes one text and at most one
  // separator, so it always moves forward. A separator at the start of a pass gives an empty text:
  // ;;x reads as two empty texts and x.
  while (i < n) {
    std::string text;
    if (value[i] == '"') {
      ++i;
      while (i < n) {
        if (value[i] == '"') {
          // A doubled quote is one quote inside the text; a single one closes it. The look-ahead
          // has to come first, or "c""d" would end after c.
          if (i + 1 < n && value[i + 1] == '"') {
            text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += value[i++];
      }
    } else {
      size_t start = i;
      while (i < n && value[i] != ';' && !IsSpaceOrControl(value[i])) ++i;
      text = value.substr(start, i - start);
    }
    row.push_back(std::move(text));
    skipBlanks();
    if (i < n && value[i] == ';') {
      // The loop ends with the value, so the empty text after a final separator has to be added
      // here. Without this, "a;" would read back as one text instead of two.
      if (i + 1 == n) row.emplace_back();
      ++i;
      skipBlanks();
    }
  }
  return row;
}

int ConfigIntValue(const std::string& text, int fallback) {
  std::string_view s = text;
  std::int64_t value = 0;
  bool ok;
  if (s.starts_with('$')) {
    s.remove_prefix(1);
    // from_chars takes a minus sign in any base, so without the check of the first digit "$-1"
    // would read as -1.
    ok = !s.empty() && IsHexDigit(s.front()) && ParseWhole(s, 16, value);
  } else if (s.size() > 2 && (s.starts_with("0x") || s.starts_with("0X"))) {
    s.remove_prefix(2);
    ok = IsHexDigit(s.front()) && ParseWhole(s, 16, value);
  } else {
    std::string_view digits = s;
    // The sign is set aside to make sure a digit follows it, which refuses "+-5" and "--5".
    // from_chars does not accept a plus, so the text without its sign is parsed, except for a
    // minus, which has to stay to give a negative value.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    ok = !digits.empty() && digits.front() >= '0' && digits.front() <= '9' &&
         ParseWhole(s.front() == '-' ? s : digits, 10, value);
  }
  return ok ? static_cast<int>(value) : fallback;
}

std::string ReadSettings(const fs::path& configDir, TMaps& maps, TVireoNppPluginConfig& config) {
  std::string problem;
  const TIniFile ini = OpenForReading(ConfigFileName(configDir), problem);

  const auto keys = ini.ReadSectionValues(kMapping);
  TMaps rows;
  rows.reserve(keys.size());
  for (const auto& [key, value] : keys) rows.push_back(DecodeMapRow(value));
  maps = std::move(rows);

  // Fallbacks come from a fresh record, not from what config held before, so a key deleted from
  // the file returns to its default on the next read.
  const TVireoNppPluginConfig defaults;
  config.refresh_local = ReadBool(ini, kMisc, "refresh_local", defaults.refresh_local);
  config.refresh_global = ReadBool(ini, kMisc, "refresh_global", defaults.refresh_global);
  config.use_source = ReadBool(ini, kMisc, "use_source", defaults.use_source);
  config.start_closed = ReadBool(ini, kMisc, "start_closed", defaults.start_closed);
  config.break_first_line = ReadBool(ini, kMisc, "break_first_line", defaults.break_first_line);
  config.return_value = ReadBool(ini, kMisc, "return_value", defaults.return_value);
  config.listen_port = ReadListenPort(ini, defaults.listen_port);
  config.listen_address = ini.ReadString(kMisc, "listen_address", defaults.listen_address);
  config.max_depth = ReadInRange(ini, kFeatures, "max_depth", kMaxDepthRange, defaults.max_depth);
  config.max_children = ReadInRange(ini, kFeatures, "max_children", kMaxChildrenRange, defaults.max_children);
  config.local_setup = ReadBool(ini, kMisc, "local_setup", defaults.local_setup);
  config.max_data = ReadInRange(ini, kFeatures, "max_data", kMaxDataRange, defaults.max_data);
  config.copy_output = ReadBool(ini, kMisc, "copy_output", defaults.copy_output);
  config.max_packet_mb = ReadLimit(ini, "max_packet_mb", defaults.max_packet_mb);
  config.source_copies_mb = ReadLimit(ini, "source_copies_mb", defaults.source_copies_mb);
  const int copies = ReadInt(ini, kMisc, "source_copies_max", defaults.source_copies_max);
  // A count and not a size, so the 2047 bound of the MiB limits does not apply.
  config.source_copies_max = copies > 0 ? copies : defaults.source_copies_max;
  // An empty command could start nothing; the default stands in for it.
  config.php_command = ini.ReadString(kMisc, "php_command", "");
  if (config.php_command.empty()) config.php_command = defaults.php_command;
  config.run_arguments = ini.ReadString(kMisc, "run_arguments", defaults.run_arguments);
  config.run_directory = ini.ReadString(kMisc, "run_directory", defaults.run_directory);
  config.proxy_host = ini.ReadString(kMisc, "proxy_host", defaults.proxy_host);
  config.proxy_port = ReadInRange(ini, kMisc, "proxy_port", kProxyPortRange, defaults.proxy_port);
  config.proxy_idekey = ini.ReadString(kMisc, "proxy_idekey", defaults.proxy_idekey);
  // A negative limit means none, as 0 does.
  config.max_connections = std::max(ReadInt(ini, kMisc, "max_connections", defaults.max_connections), 0);
  // config may still hold the patterns of an earlier read, as it does after a save; without
  // clearing, each read would add them again.
  config.skip_paths.clear();
  // All patterns stand in one value in the form of a mapping row, so a pattern with a space or
  // semicolon needs quotes. Empty texts are dropped.
  for (std::string& pattern : DecodeMapRow(ini.ReadString(kMisc, "skip_paths", "")))
    if (!pattern.empty()) config.skip_paths.push_back(std::move(pattern));
  return problem;
}

void WriteSettings(const fs::path& configDir, const TVireoNppPluginConfig& conf,
               TVireoNppPluginConfig& config) {
  const fs::path file = ConfigFileName(configDir);
  std::error_code ec;
  if (!configDir.empty() && !fs::exists(configDir, ec)) {
    fs::create_directories(configDir, ec);
    if (ec) {
      throw EConfigError("Cannot create the folder \"" + configDir.string() +
                         "\" for the settings file \"" + file.string() + "\": " + ec.message() +
                         ". Create the folder or make its parent writable, then save again.");
    }
  }

  // Opened before any key is set, and without the fallback to a blank file that reading has: an
  // unreadable file throws here. Keys that are not set below, such as listen_address, copy_output
  // and the packet and source copy limits, are carried over from this copy.
  TIniFile ini(file);
  std::vector<std::pair<std::string, std::string>> rows;
  for (size_t i = 0; i < conf.maps.size(); ++i) {
    if (AllEmpty(conf.maps[i])) continue;
    // The number is the row's position, so skipped rows leave gaps: with row 1 empty, the keys are
    // Map0 and Map2. Reading goes by order alone and gives two adjacent rows.
    rows.emplace_back("Map" + std::to_string(i), EncodeMapRow(conf.maps[i]));
  }
  ini.ReplaceSectionKeys(kMapping, rows);

  WriteBool(ini, kMisc, "refresh_local", conf.refresh_local);
  WriteBool(ini, kMisc, "refresh_global", conf.refresh_global);
  WriteBool(ini, kMisc, "use_source", conf.use_source);
  WriteBool(ini, kMisc, "start_closed", conf.start_closed);
  WriteBool(ini, kMisc, "break_first_line", conf.break_first_line);
  WriteBool(ini, kMisc, "return_value", conf.return_value);
  WriteBool(ini, kMisc, "local_setup", conf.local_setup);
  ini.WriteString(kMisc, "php_command", conf.php_command);
  ini.WriteString(kMisc, "run_arguments", conf.run_arguments);
  ini.WriteString(kMisc, "run_directory", conf.run_directory);
  ini.WriteString(kMisc, "proxy_host", conf.proxy_host);
  // Numbers are written unchecked and judged when read back: a port of 0 goes into the file as 0,
  // and config then receives 9001.
  WriteInt(ini, kMisc, "proxy_port", conf.proxy_port);
  ini.WriteString(kMisc, "proxy_idekey", conf.proxy_idekey);
  WriteInt(ini, kMisc, "max_connections", conf.max_connections);
  ini.WriteString(kMisc, "skip_paths", EncodeMapRow(conf.skip_paths));

  WriteInt(ini, kFeatures, "max_depth", conf.max_depth);
  WriteInt(ini, kFeatures, "max_children", conf.max_children);
  WriteInt(ini, kFeatures, "max_data", conf.max_data);

  ini.Save();
  // Comes after the save so that config holds what the next start would read, including the
  // hand-set keys, which are taken from the file and not from conf.
  ReadSettings(configDir, config.maps, config);
}
