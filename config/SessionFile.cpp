#include "config/SessionFile.h"

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "config/IniFile.h"
#include "mapping/TextUtil.h"

namespace {

using TKeys = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kWatches = "Watches";
// The writer's first section, how many entries of each kind it wrote, and
// its last, which has no keys: a file cut off anywhere would otherwise read
// as a shorter list or a shorter last value. A file without the first is of
// the version before them and is read without both.
constexpr const char* kCounts = "Session";
constexpr const char* kEnd = "End";
constexpr const char* kBreakpointCount = "breakpoints";
constexpr const char* kWatchCount = "watches";
constexpr std::string_view kBreakpointPrefix = "Breakpoint";
constexpr std::array kTypes = {TBreakpointType::btLine,      TBreakpointType::btCall,
                               TBreakpointType::btReturn,    TBreakpointType::btException,
                               TBreakpointType::btConditional, TBreakpointType::btWatch};
constexpr const char* kLogMessage = "log_message";
constexpr int kMaxLine = 100'000'000;
constexpr int kMaxHitValue = 1'000'000'000;

std::string BreakpointSection(size_t i) { return std::string(kBreakpointPrefix) + std::to_string(i); }

std::string LowerName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Line breaks cannot stand in a line-based file, and the reader drops the
// blanks around a value and refuses NUL bytes: a line break is kept as "\n"
// or "\r", a tab as "\t", a NUL as "\0", a space at either end as "\s", and
// a backslash is doubled.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '\0') out += "\\0";
    else if (c == ' ' && (i == 0 || i + 1 == text.size())) out += "\\s";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (const char n = text[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case 's': out += ' '; break;
      default: out += n;
    }
  }
  return out;
}

[[noreturn]] void Bad(const std::filesystem::path& file, const std::string& section, const std::string& what) {
  throw EConfigError("The file " + file.string() + " cannot be read: in [" + section + "], " + what + ".");
}

// The value of the key; nullptr when the section has none.
const std::string* Find(const TKeys& keys, std::string_view key) {
  for (const auto& [name, value] : keys)
    if (EqualsIgnoringAsciiCase(name, key)) return &value;
  return nullptr;
}

// Every key the writer writes is read: one that is missing would read as a
// default (a breakpoint disabled, a line 0), which the next save would make
// permanent.
const std::string& Required(const std::filesystem::path& file, const std::string& section, const TKeys& keys,
                            const char* key) {
  const std::string* value = Find(keys, key);
  if (value == nullptr)
    Bad(file, section, std::string("the key \"") + key + "\" is missing (the file may have been cut off)");
  return *value;
}

std::string RangeText(const char* key, const std::string& text, long long low, long long high) {
  return std::string(key) + " \"" + text + "\" is not a number from " + std::to_string(low) + " to " +
         std::to_string(high);
}

bool ParseNumber(const std::string& text, long long low, long long high, long long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

int Number(const std::filesystem::path& file, const std::string& section, const TKeys& keys, const char* key, int low,
           int high) {
  const std::string& text = Required(file, section, keys, key);
  long long value = 0;
  if (!ParseNumber(text, low, high, value)) Bad(file, section, RangeText(key, text, low, high));
  return static_cast<int>(value);
}

bool Flag(const std::filesystem::path& file, const std::string& section, const TKeys& keys, const char* key) {
  return Number(file, section, keys, key, 0, 1) == 1;
}

TBreakpoint ReadBreakpoint(const std::filesystem::path& file, const std::string& section, const TKeys& keys) {
  TBreakpoint bp;
  const std::string& type = Required(file, section, keys, "type");
  bool known = false;
  for (TBreakpointType t : kTypes) {
    if (type == BreakpointTypeName(t)) {
      bp.breakpointtype = t;
      known = true;
    }
  }
  if (!known) Bad(file, section, "the type \"" + type + "\" is not a breakpoint type");
  bp.filename = Unescape(Required(file, section, keys, "file"));
  bp.lineno = Number(file, section, keys, "line", 0, kMaxLine);
  bp.enabled = Flag(file, section, keys, "enabled");
  bp.temporary = Flag(file, section, keys, "temporary");
  bp.functionname = Unescape(Required(file, section, keys, "function"));
  bp.classname = Unescape(Required(file, section, keys, "class"));
  bp.hit_value = Number(file, section, keys, "hit_value", 0, kMaxHitValue);
  bp.hit_condition = Required(file, section, keys, "hit_condition");
  bp.exception = Unescape(Required(file, section, keys, "exception"));
  bp.expression = Unescape(Required(file, section, keys, "expression"));
  // Written for logpoints only: files from before logpoints, and every
  // breakpoint that stops, have none.
  if (const std::string* message = Find(keys, kLogMessage)) bp.log_message = Unescape(*message);
  if (std::string fault = BreakpointKeepFault(bp); !fault.empty()) Bad(file, section, fault);
  return bp;
}

// A section named "Breakpoint" and a number: one of the list, which must
// have no gap (the reader would stop at it and lose the rest).
bool IsBreakpointSection(const std::string& lowerName) {
  const std::string prefix = LowerName(kBreakpointPrefix);
  if (lowerName.size() <= prefix.size() || lowerName.compare(0, prefix.size(), prefix) != 0) return false;
  return lowerName.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// The count the writer noted for the kind, or -1 for a file without counts
// (as written before they were).
long long NotedCount(const std::filesystem::path& file, const TKeys* counts, const char* key) {
  if (counts == nullptr) return -1;
  const std::string& text = Required(file, kCounts, *counts, key);
  long long value = 0;
  if (!ParseNumber(text, 0, static_cast<long long>(kMaxSessionEntries), value))
    Bad(file, kCounts, RangeText(key, text, 0, static_cast<long long>(kMaxSessionEntries)));
  return value;
}

}  // namespace

std::filesystem::path SessionFileName(const std::filesystem::path& configDir) {
  return configDir / "vireo-session.ini";
}

std::string BreakpointKeepFault(const TBreakpoint& bp) {
  if (bp.lineno < 0 || bp.lineno > kMaxLine)
    return RangeText("line", std::to_string(bp.lineno), 0, kMaxLine);
  if (bp.hit_value < 0 || bp.hit_value > kMaxHitValue)
    return RangeText("hit_value", std::to_string(bp.hit_value), 0, kMaxHitValue);
  // The hit condition goes to the engine as a command argument of its own;
  // only the three the protocol knows may pass.
  if (!bp.hit_condition.empty() && bp.hit_condition != ">=" && bp.hit_condition != "==" && bp.hit_condition != "%")
    return "the hit condition \"" + bp.hit_condition + "\" is not one of >=, == or %";
  // A message is logged where a line runs; another kind has no line.
  if (!bp.log_message.empty() && bp.breakpointtype != TBreakpointType::btLine)
    return std::string("a log message is kept with a line breakpoint only, not a ") +
           BreakpointTypeName(bp.breakpointtype) + " one";
  return {};
}

TSavedSession ReadSessionFile(const std::filesystem::path& file) {
  const std::vector<TIniFile::TSection> sections = TIniFile(file).Sections();
  std::unordered_map<std::string, const TKeys*> byName;
  size_t numbered = 0;
  for (const TIniFile::TSection& section : sections) {
    std::string name = LowerName(section.name);
    if (IsBreakpointSection(name)) ++numbered;
    byName.emplace(std::move(name), &section.keys);
  }
  auto keysOf = [&](const std::string& section) -> const TKeys* {
    const auto it = byName.find(LowerName(section));
    return it == byName.end() ? nullptr : it->second;
  };
  const TKeys* counts = keysOf(kCounts);
  if (counts != nullptr && (sections.empty() || !EqualsIgnoringAsciiCase(sections.back().name, kEnd)))
    Bad(file, kEnd, "the section is not the last one (the file may have been cut off)");
  const long long breakpointCount = NotedCount(file, counts, kBreakpointCount);
  const long long watchCount = NotedCount(file, counts, kWatchCount);

  TSavedSession session;
  for (size_t i = 0;; ++i) {
    const std::string section = BreakpointSection(i);
    const TKeys* keys = keysOf(section);
    if (keys == nullptr) break;
    if (i == kMaxSessionEntries) Bad(file, section, "there are more breakpoints than can be kept");
    session.breakpoints.push_back(ReadBreakpoint(file, section, *keys));
  }
  const size_t read = session.breakpoints.size();
  if (numbered != read)
    Bad(file, BreakpointSection(read), "the section is missing, but later breakpoint sections follow");
  if (breakpointCount >= 0 && static_cast<size_t>(breakpointCount) != read)
    Bad(file, kCounts, "the file holds " + std::to_string(read) + " breakpoints, not the " +
                           std::to_string(breakpointCount) + " it was written with (it may have been cut off)");

  const TKeys* watches = keysOf(kWatches);
  if (watches != nullptr) {
    if (watches->size() > kMaxSessionEntries) Bad(file, kWatches, "there are more watches than can be kept");
    for (const auto& [key, value] : *watches)
      if (!value.empty()) session.watches.push_back(Unescape(value));
  }
  if (watchCount >= 0 && static_cast<size_t>(watchCount) != session.watches.size())
    Bad(file, kCounts, "the file holds " + std::to_string(session.watches.size()) + " watches, not the " +
                           std::to_string(watchCount) + " it was written with (it may have been cut off)");
  return session;
}

void WriteSessionFile(const std::filesystem::path& file, const TSavedSession& session) {
  auto refused = [&](const std::string& what) {
    return EConfigError("The breakpoints and watches cannot be saved in " + file.string() + ": " + what + ".");
  };
  if (session.breakpoints.size() > kMaxSessionEntries)
    throw refused("there are " + std::to_string(session.breakpoints.size()) + " breakpoints, more than the " +
                  std::to_string(kMaxSessionEntries) + " the file keeps");
  std::vector<TIniFile::TSection> sections;
  sections.reserve(session.breakpoints.size() + 3);
  sections.push_back({kCounts, {}});
  for (size_t i = 0; i < session.breakpoints.size(); ++i) {
    const TBreakpoint& bp = session.breakpoints[i];
    if (std::string fault = BreakpointKeepFault(bp); !fault.empty())
      throw refused("in breakpoint " + std::to_string(i + 1) + ", " + fault);
    TIniFile::TSection section{BreakpointSection(i),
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
                         {"expression", Escape(bp.expression)}}};
    if (!bp.log_message.empty()) section.keys.emplace_back(kLogMessage, Escape(bp.log_message));
    sections.push_back(std::move(section));
  }
  TIniFile::TSection watches{kWatches, {}};
  for (const std::string& watch : session.watches)
    if (!watch.empty()) watches.keys.emplace_back("Watch" + std::to_string(watches.keys.size()), Escape(watch));
  if (watches.keys.size() > kMaxSessionEntries)
    throw refused("there are " + std::to_string(watches.keys.size()) + " watches, more than the " +
                  std::to_string(kMaxSessionEntries) + " the file keeps");
  sections.front().keys = {{kBreakpointCount, std::to_string(session.breakpoints.size())},
                           {kWatchCount, std::to_string(watches.keys.size())}};
  sections.push_back(std::move(watches));
  sections.push_back({kEnd, {}});

  const TIniFile ini = TIniFile::FromSections(file, sections);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw EConfigError("The folder " + file.parent_path().string() + " cannot be made: " + ec.message() + ".");
  ini.Save();
}
