#include "config/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "mapping/TextUtil.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A name that would read back as something else, or as no name at all.
void CheckName(const std::string& name, const char* what, std::string_view forbidden,
               std::string_view forbiddenFirst) {
  if (name.empty() || Trim(name) != name || HasLineBreak(name) ||
      name.find_first_of(forbidden) != std::string::npos ||
      forbiddenFirst.find(name.front()) != std::string_view::npos) {
    throw std::invalid_argument(std::string("not a usable INI ") + what + " name: \"" + name + "\"");
  }
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

[[noreturn]] void SaveFailed(const fs::path& file, const std::string& reason) {
  throw EConfigError("Cannot save the settings file \"" + file.string() + "\": " + reason +
                     ". Make sure its folder exists and can be written and that the file is not "
                     "read-only, then save again.");
}

// Closes the stream when the scope is left early by an exception.
struct TFileCloser {
  std::FILE* f;
  ~TFileCloser() {
    if (f != nullptr) std::fclose(f);
  }
  int Close() {
    int rc = std::fclose(f);
    f = nullptr;
    return rc;
  }
};

// Opens a new file beside target that nobody else has opened, so that the
// finished document can replace target with one rename.
std::FILE* CreateTemporary(const fs::path& target, fs::path& temp) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
    temp = target.parent_path() / ("." + target.filename().string() + suffix);
    errno = 0;
    // "x": fails instead of opening a file that already exists.
    if (std::FILE* f = std::fopen(temp.c_str(), "wbx")) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

TIniFile::TIniFile(fs::path file, TNoLoad) : file_(std::move(file)) {}

TIniFile TIniFile::Blank(fs::path file) { return TIniFile(std::move(file), TNoLoad{}); }

TIniFile::TIniFile(fs::path file) : file_(std::move(file)) {
  auto cannotRead = [this](const std::string& reason) {
    return EConfigError("Cannot read the settings file \"" + file_.string() + "\": " + reason +
                        ". Make sure it is a readable file, or remove it to start again from the "
                        "default settings.");
  };
  // Without blocking: a FIFO at this name would otherwise wait for a writer
  // for ever. What is opened is then checked, not the name.
  const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    throw cannotRead(ErrnoText(errno));
  }
  struct TFdCloser {
    int fd;
    ~TFdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw cannotRead(ErrnoText(errno));
  if (S_ISDIR(st.st_mode)) throw cannotRead(ErrnoText(EISDIR));
  if (!S_ISREG(st.st_mode)) throw cannotRead("it is not a regular file");
  auto tooLarge = [&] {
    return cannotRead("it is larger than " + std::to_string(kMaxFileSize >> 20) +
                      " MiB, more than any settings file needs");
  };
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize) throw tooLarge();

  std::string content;
  content.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw cannotRead(ErrnoText(errno));
    if (n == 0) break;
    // The file may grow while it is read.
    if (content.size() + static_cast<size_t>(n) > kMaxFileSize) throw tooLarge();
    content.append(buffer, static_cast<size_t>(n));
  }
  // UTF-16 and UTF-32 text, as some editors save it, holds NUL bytes; read
  // as UTF-8 it would give no settings at all, silently.
  if (content.find('\0') != std::string::npos)
    throw cannotRead("it is not UTF-8 text (UTF-16, as some editors save, is not read); save it as UTF-8");
  Parse(content);
}

void TIniFile::Parse(const std::string& content) {
  std::string_view rest = content;
  if (rest.starts_with(kBom)) {
    bom_ = true;
    rest.remove_prefix(kBom.size());
  }
  bool first = true;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Every CR before the line end goes with it: one kept in the text would
    // be written back before the end and read as the end the next time, so
    // a value would change its meaning with a save.
    bool crlf = text.ends_with('\r');
    while (text.ends_with('\r')) text.remove_suffix(1);
    if (first && end != std::string_view::npos) eol_ = crlf ? "\r\n" : "\n";
    first = false;

    TLine line;
    line.text = std::string(text);
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '[') {
      size_t close = t.find(']');
      if (close != std::string_view::npos) {
        line.kind = TLineKind::Section;
        line.name = std::string(Trim(t.substr(1, close - 1)));
      }
    } else if (!t.empty() && t.front() != ';') {
      size_t eq = t.find('=');
      std::string_view name = eq == std::string_view::npos ? std::string_view() : Trim(t.substr(0, eq));
      if (!name.empty()) {
        line.kind = TLineKind::Key;
        line.name = std::string(name);
        line.value = std::string(Trim(t.substr(eq + 1)));
      }
    }
    lines_.push_back(std::move(line));
  }
}

size_t TIniFile::FindSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == TLineKind::Section && EqualsIgnoringAsciiCase(lines_[i].name, section)) return i;
  }
  return std::string::npos;
}

size_t TIniFile::SectionEnd(size_t start) const {
  size_t i = start + 1;
  while (i < lines_.size() && lines_[i].kind != TLineKind::Section) ++i;
  return i;
}

size_t TIniFile::FindKey(size_t sectionStart, const std::string& key) const {
  size_t end = SectionEnd(sectionStart);
  for (size_t i = sectionStart + 1; i < end; ++i) {
    if (lines_[i].kind == TLineKind::Key && EqualsIgnoringAsciiCase(lines_[i].name, key)) return i;
  }
  return std::string::npos;
}

namespace {

std::string LowerName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> names;
  for (auto& [name, value] : ReadSectionValues(section)) names.push_back(std::move(name));
  return names;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> keys;
  size_t start = FindSection(section);
  if (start == std::string::npos) return keys;
  size_t end = SectionEnd(start);
  // The first line of a name is the one that is read.
  std::unordered_set<std::string> seen;
  for (size_t i = start + 1; i < end; ++i) {
    const TLine& line = lines_[i];
    if (line.kind == TLineKind::Key && seen.insert(LowerName(line.name)).second)
      keys.emplace_back(line.name, line.value);
  }
  return keys;
}

std::vector<TIniFile::TSection> TIniFile::Sections() const {
  std::vector<TSection> sections;
  std::unordered_set<std::string> seenSections;
  std::unordered_set<std::string> seenKeys;
  // Lines of a section read as its first occurrence, or not at all.
  bool reading = false;
  for (const TLine& line : lines_) {
    if (line.kind == TLineKind::Section) {
      reading = seenSections.insert(LowerName(line.name)).second;
      if (reading) sections.push_back({line.name, {}});
      seenKeys.clear();
    } else if (line.kind == TLineKind::Key && reading && seenKeys.insert(LowerName(line.name)).second) {
      sections.back().keys.emplace_back(line.name, line.value);
    }
  }
  return sections;
}

TIniFile TIniFile::FromSections(fs::path file, const std::vector<TSection>& sections) {
  TIniFile ini(std::move(file), TNoLoad{});
  std::unordered_set<std::string> names;
  for (const TSection& section : sections) {
    CheckName(section.name, "section", "]", "");
    if (!names.insert(LowerName(section.name)).second)
      throw std::invalid_argument("the INI section \"" + section.name + "\" is given twice");
    ini.AppendSection(section.name);
    for (const auto& [key, value] : section.keys) ini.lines_.push_back(ini.KeyLine(key, value));
  }
  return ini;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  size_t start = FindSection(section);
  if (start == std::string::npos) return fallback;
  size_t at = FindKey(start, key);
  return at == std::string::npos ? fallback : lines_[at].value;
}

TIniFile::TLine TIniFile::KeyLine(const std::string& key, const std::string& value) const {
  CheckName(key, "key", "=", ";[");
  if (HasLineBreak(value)) {
    throw EConfigError("Cannot store the value of \"" + key + "\" in the settings file \"" +
                       file_.string() +
                       "\": it contains a line break. Remove the line break and save again.");
  }
  TLine line;
  line.kind = TLineKind::Key;
  line.name = key;
  line.value = std::string(Trim(value));
  line.text = key + "=" + value;
  return line;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  CheckName(section, "section", "]", "");
  TLine line = KeyLine(key, value);

  size_t start = FindSection(section);
  if (start == std::string::npos) {
    AppendSection(section);
    lines_.push_back(std::move(line));
    return;
  }
  size_t at = FindKey(start, key);
  if (at != std::string::npos) {
    // The key keeps the spelling it has in the file.
    line.name = lines_[at].name;
    line.text = line.name + "=" + value;
    lines_[at] = std::move(line);
    return;
  }
  size_t insert = start + 1;
  size_t end = SectionEnd(start);
  for (size_t i = start + 1; i < end; ++i) {
    if (lines_[i].kind == TLineKind::Key) insert = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), std::move(line));
}

void TIniFile::AppendSection(const std::string& section) {
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(TLine{});
  TLine head;
  head.kind = TLineKind::Section;
  head.name = section;
  head.text = "[" + section + "]";
  lines_.push_back(std::move(head));
}

void TIniFile::ReplaceSectionKeys(const std::string& section,
                                  const std::vector<std::pair<std::string, std::string>>& keys) {
  CheckName(section, "section", "]", "");
  std::vector<TLine> added;
  added.reserve(keys.size());
  for (const auto& [key, value] : keys) added.push_back(KeyLine(key, value));

  size_t start = FindSection(section);
  if (start == std::string::npos) {
    if (added.empty()) return;
    AppendSection(section);
    start = lines_.size() - 1;
  }
  const size_t end = SectionEnd(start);
  std::vector<TLine> rebuilt;
  rebuilt.reserve(lines_.size() + added.size());
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > start && i < end && lines_[i].kind == TLineKind::Key) continue;
    rebuilt.push_back(std::move(lines_[i]));
    if (i == start)
      for (TLine& line : added) rebuilt.push_back(std::move(line));
  }
  lines_ = std::move(rebuilt);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  size_t start = FindSection(section);
  if (start == std::string::npos) return;
  auto first = lines_.begin() + static_cast<std::ptrdiff_t>(start) + 1;
  auto last = lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(start));
  lines_.erase(std::remove_if(first, last,
                              [&](const TLine& line) {
                                return line.kind == TLineKind::Key && EqualsIgnoringAsciiCase(line.name, key);
                              }),
               last);
}

void TIniFile::Save() const {
  std::string content = bom_ ? std::string(kBom) : std::string();
  for (const TLine& line : lines_) content += line.text + eol_;
  // A file the reader would refuse is never written: the next start would
  // lose every setting in it.
  if (content.size() > kMaxFileSize)
    throw EConfigError("Cannot save the settings file \"" + file_.string() + "\": it would be larger than " +
                       std::to_string(kMaxFileSize >> 20) +
                       " MiB, more than the settings reader takes. Remove the lines it does not "
                       "need (settings files are small), then save again.");

  std::error_code ec;
  // Replacing a symbolic link would cut it off from the file it names, so
  // the file at the end of the links is replaced, also one not there yet.
  fs::path target = file_;
  for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
    fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  bool existed = fs::exists(target, ec);
  if (existed) {
    // The rename below would replace even a read-only file; "a" opens an
    // existing file for writing without changing it, so it fails where a
    // direct write would.
    errno = 0;
    std::FILE* probe = std::fopen(target.c_str(), "ab");
    if (probe == nullptr) SaveFailed(file_, ErrnoText(errno));
    std::fclose(probe);
  }

  fs::path temp;
  TFileCloser out{CreateTemporary(target, temp)};
  if (out.f == nullptr) SaveFailed(file_, ErrnoText(errno));
  auto discard = [&](int error) {
    if (out.f != nullptr) out.Close();
    std::error_code ignored;
    fs::remove(temp, ignored);
    SaveFailed(file_, ErrnoText(error));
  };
  errno = 0;
  // On the disk before the rename: after a crash the name then holds either
  // the old settings or the new ones, never an empty file.
  if (std::fwrite(content.data(), 1, content.size(), out.f) != content.size() ||
      std::fflush(out.f) != 0 || ::fsync(fileno(out.f)) != 0) {
    discard(errno != 0 ? errno : EIO);
  }
  errno = 0;
  if (out.Close() != 0) discard(errno != 0 ? errno : EIO);
  if (existed) fs::permissions(temp, fs::status(target, ec).permissions(), ec);
  fs::rename(temp, target, ec);
  if (ec) discard(ec.value());
  // And the rename itself. The new settings are in place already, so a
  // folder that cannot be synced is no failure of the save.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
