#include "config/SessionFile.h"

#include <array>
#include <charconv>
#include <system_error>

#include "config/IniFile.h"

namespace {

constexpr const char* kWatches = "Watches";
constexpr std::array kTypes = {TBreakpointType::btLine,      TBreakpointType::btCall,
                               TBreakpointType::btReturn,    TBreakpointType::btException,
                               TBreakpointType::btConditional, TBreakpointType::btWatch};

std::string BreakpointSection(size_t i) { return "Breakpoint" + std::to_string(i); }

// Line breaks cannot stand in a line-based file: a condition written over
// several lines keeps them as "\n" and "\r", and a backslash is doubled.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char n = text[++i];
    out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

[[noreturn]] void Bad(const std::filesystem::path& file, const std::string& section, const std::string& what) {
  throw EConfigError("The file " + file.string() + " cannot be read: in [" + section + "], " + what + ".");
}

int Number(const TIniFile& ini, const std::string& section, const char* key, int low, int high) {
  const std::string text = ini.ReadString(section, key, "0");
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    Bad(ini.FileName(), section, std::string(key) + " \"" + text + "\" is not a number from " + std::to_string(low) +
                                     " to " + std::to_string(high));
  return value;
}

bool Flag(const TIniFile& ini, const std::string& section, const char* key) {
  return Number(ini, section, key, 0, 1) == 1;
}

TBreakpoint ReadBreakpoint(const TIniFile& ini, const std::string& section) {
  TBreakpoint bp;
  const std::string type = ini.ReadString(section, "type", "");
  bool known = false;
  for (TBreakpointType t : kTypes) {
    if (type == BreakpointTypeName(t)) {
      bp.breakpointtype = t;
      known = true;
    }
  }
  if (!known) Bad(ini.FileName(), section, "the type \"" + type + "\" is not a breakpoint type");
  bp.filename = Unescape(ini.ReadString(section, "file", ""));
  bp.lineno = Number(ini, section, "line", 0, 100'000'000);
  bp.enabled = Flag(ini, section, "enabled");
  bp.temporary = Flag(ini, section, "temporary");
  bp.functionname = Unescape(ini.ReadString(section, "function", ""));
  bp.classname = Unescape(ini.ReadString(section, "class", ""));
  bp.hit_value = Number(ini, section, "hit_value", 0, 1'000'000'000);
  // The hit condition goes to the engine as a command argument of its own;
  // only the three the protocol knows may pass.
  bp.hit_condition = ini.ReadString(section, "hit_condition", "");
  if (!bp.hit_condition.empty() && bp.hit_condition != ">=" && bp.hit_condition != "==" &&
      bp.hit_condition != "%")
    Bad(ini.FileName(), section, "the hit condition \"" + bp.hit_condition + "\" is not one of >=, == or %");
  bp.exception = Unescape(ini.ReadString(section, "exception", ""));
  bp.expression = Unescape(ini.ReadString(section, "expression", ""));
  return bp;
}

}  // namespace

std::filesystem::path SessionFileName(const std::filesystem::path& configDir) {
  return configDir / "vireo-session.ini";
}

TSavedSession ReadSessionFile(const std::filesystem::path& file) {
  const TIniFile ini(file);
  TSavedSession session;
  for (size_t i = 0; !ini.ReadSection(BreakpointSection(i)).empty(); ++i) {
    if (i == kMaxSessionEntries) Bad(file, BreakpointSection(i), "there are more breakpoints than can be kept");
    session.breakpoints.push_back(ReadBreakpoint(ini, BreakpointSection(i)));
  }
  const auto watches = ini.ReadSectionValues(kWatches);
  if (watches.size() > kMaxSessionEntries) Bad(file, kWatches, "there are more watches than can be kept");
  for (const auto& [key, value] : watches) {
    if (!value.empty()) session.watches.push_back(Unescape(value));
  }
  return session;
}

void WriteSessionFile(const std::filesystem::path& file, const TSavedSession& session) {
  TIniFile ini = TIniFile::Blank(file);
  for (size_t i = 0; i < session.breakpoints.size(); ++i) {
    const TBreakpoint& bp = session.breakpoints[i];
    ini.ReplaceSectionKeys(BreakpointSection(i),
                           {{"type", BreakpointTypeName(bp.breakpointtype)},
                            {"file", Escape(bp.filename)},
                            {"line", std::to_string(bp.lineno)},
                            {"enabled", bp.enabled ? "1" : "0"},
                            {"temporary", bp.temporary ? "1" : "0"},
                            {"function", Escape(bp.functionname)},
                            {"class", Escape(bp.classname)},
                            {"hit_value", std::to_string(bp.hit_value)},
                            {"hit_condition", bp.hit_condition},
                            {"exception", Escape(bp.exception)},
                            {"expression", Escape(bp.expression)}});
  }
  std::vector<std::pair<std::string, std::string>> watches;
  for (size_t i = 0; i < session.watches.size(); ++i)
    watches.emplace_back("Watch" + std::to_string(i), Escape(session.watches[i]));
  ini.ReplaceSectionKeys(kWatches, watches);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw EConfigError("The folder " + file.parent_path().string() + " cannot be made: " + ec.message() + ".");
  ini.Save();
}
