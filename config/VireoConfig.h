// The plugin's settings record and the file "vireo.ini" that keeps it in the
// plugin configuration directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mapping/MapRows.h"

// The values a number setting takes. The settings reader gives the default
// for a value outside them, and the Config dialog's field spans them, so
// that opening the dialog and pressing OK keeps every value read.
struct TSettingRange {
  int least;
  int most;
  bool operator==(const TSettingRange&) const = default;
};
// An engine returns children only for a depth and a count above 0; a
// max_data of 0 is the whole value. No upper bound: a list may be shown by
// the 100,000.
inline constexpr TSettingRange kMaxDepthRange{0, 2147483647};
inline constexpr TSettingRange kMaxChildrenRange{0, 2147483647};
inline constexpr TSettingRange kMaxDataRange{0, 2147483647};
inline constexpr TSettingRange kProxyPortRange{1, 65535};
// 0: no limit; a negative count is read as 0.
inline constexpr TSettingRange kMaxConnectionsRange{0, 2147483647};

struct TVireoNppPluginConfig {
  TMaps maps;
  // On, so that a break shows its local variables without asking; a file
  // that sets it keeps its value.
  bool refresh_local = true;
  bool refresh_global = false;
  bool use_source = false;
  bool local_setup = true;
  bool start_closed = false;
  bool break_first_line = false;
  // After a step out, the value the function returned as the first row of
  // the local context, where the engine can (breakpoint_include_return_value).
  bool return_value = false;
  int max_depth = 3;
  int max_children = 15;
  // Where engines connect: one TCP port, several ("9003,9000") or a Unix
  // socket ("unix:/run/user/1000/xdebug.sock"), as ParseListenEndpoints
  // reads it. Like listen_address, read but never written, so what is set
  // by hand stays.
  std::string listen_port = "9003";
  // The address the TCP ports are bound to; empty: every IPv4 address.
  std::string listen_address;
  int max_data = 512;
  // Ask each engine for a copy of the script's output (stdout, stderr) after
  // init. Read from [Misc] like listen_port and never written, so the value
  // set by hand survives a save of the other settings.
  bool copy_output = true;
  // Limits against an engine that sends without end, in MiB: the largest
  // packet taken, and the total of one connection's source copies; and the
  // number of those copies. Like listen_port, read but never written, so a
  // value set by hand stays.
  int max_packet_mb = 256;
  int source_copies_mb = 64;
  int source_copies_max = 1000;
  // "Debug Current File": the PHP program (with any options of its own),
  // the script's arguments as one command-line text, and the folder it runs
  // in (empty: the script's own folder).
  std::string php_command = "php";
  std::string run_arguments;
  std::string run_directory;
  // A DBGp proxy the listener registers with under the IDE key (empty
  // host: none).
  std::string proxy_host;
  int proxy_port = 9001;
  std::string proxy_idekey;
  // How many engines are debugged at once (0: no limit); one beyond them is
  // let go with "detach".
  int max_connections = 0;
  // Engines whose first file or request URI matches one of these patterns
  // ("*/favicon.ico", "*/vendor/*") run on at once and are never listed.
  std::vector<std::string> skip_paths;
};

// The settings file inside the configuration directory.
std::filesystem::path ConfigFileName(const std::filesystem::path& configDir);

// Replaces maps with the rows of section "Mapping" (one per key, whatever its
// name, in file order) and reads every other setting into config; fields
// without a usable value take their defaults. config.maps is left alone
// unless it is maps itself. A missing file gives the defaults; so does one
// that cannot be used (see TIniFile), and the result then says why, for the
// user (empty text otherwise). Such a file is never replaced by WriteSettings.
std::string ReadSettings(const std::filesystem::path& configDir, TMaps& maps, TVireoNppPluginConfig& config);

// Writes conf to the file (creating the directory and its parents when
// missing), rewriting section "Mapping" as keys Map0, Map1, ... by row
// position and skipping rows whose texts are all empty; listen_port is never
// written, so a port set by hand stays. Then re-reads the file into config
// (ReadSettings with config.maps). Throws EConfigError, naming the file, when the
// file cannot be read or written; the file and config are then unchanged.
void WriteSettings(const std::filesystem::path& configDir, const TVireoNppPluginConfig& conf,
               TVireoNppPluginConfig& config);

// One mapping row as the value of a "Mapping" key: the texts separated by
// ";"; a text with a double quote, ";", space or control character
// (U+0001..U+001F) is written in double quotes with each inner quote doubled.
std::string EncodeMapRow(const TMapRow& row);

// The texts of a "Mapping" value. Reads what EncodeMapRow writes back to the
// same texts, and hand-written values leniently: blanks around texts are
// skipped, an unquoted text ends at ";", a space or a control character (so
// "a b" gives two texts), a quote without its closing quote runs to the end,
// a ";" that ends the value adds one empty text, and an empty value gives no
// texts.
TMapRow DecodeMapRow(const std::string& value);

// A setting's text as a 32-bit integer: decimal with an optional sign, or
// hexadecimal after "$" or (in a text longer than two characters) "0x"/"0X".
// Anything else, or a number out of the 32-bit range, gives fallback.
int ConfigIntValue(const std::string& text, int fallback);
