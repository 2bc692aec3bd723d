// A small INI (profile) file reader and writer that behaves like the Windows
// profile functions where the settings depend on it, and keeps everything
// else of a hand-edited file as it was.
//
// Reading:
// - A line whose first non-blank character is "[" and that has a "]" starts
//   a section; its name is the text between them, without surrounding blanks.
// - A line with a "=" whose first non-blank character is not ";" is a key
//   line: the key is the text before the first "=", the value the text after
//   it, each without surrounding spaces and tabs. The value is otherwise kept
//   byte for byte (UTF-8 passes through); unlike the Windows functions, a
//   value in quotes keeps its quotes, because a mapping row may begin and end
//   with a quoted text.
// - Every other line (comments beginning with ";", blank lines, lines without
//   "=", key lines before the first section) is kept as it is and never read.
// - Section and key names compare without regard to ASCII letter case. When
//   a name occurs twice, the first occurrence is the one that is read and
//   written.
// - A UTF-8 byte order mark is skipped and written back; the line ending of
//   the first line ("\r\n" or "\n") is used for every line on saving.
//
// Writing changes only the copy in memory; Save() replaces the file at once
// through a temporary file in the same directory, so a failed save leaves
// the previous file whole.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A settings file that cannot be read, a value that cannot be stored, or a
// file or directory that cannot be written. The message names the file and
// says what the user can do about it.
class EConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // Reads the file. A missing file reads as empty; one that exists but
  // cannot be used (a directory, a FIFO or device, no permission, larger
  // than kMaxFileSize, text with NUL bytes such as UTF-16) throws
  // EConfigError, so that saving never replaces contents it has not seen.
  explicit TIniFile(std::filesystem::path file);
  static constexpr size_t kMaxFileSize = size_t{16} << 20;

  // An empty document that Save() writes to file, without reading it.
  static TIniFile Blank(std::filesystem::path file);

  const std::filesystem::path& FileName() const { return file_; }

  // The key names of the section in file order, each name once; empty when
  // the section is missing.
  std::vector<std::string> ReadSection(const std::string& section) const;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;

  // The keys of the section in file order, each name once, with the value
  // ReadString gives for it; in one pass, however many keys there are.
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;

  // Replaces the value of the key where it stands, or appends the key after
  // the last key of the section, or appends the section to the end of the
  // document. A value with a line break cannot be kept in a line-based file
  // and throws EConfigError, leaving the document unchanged; spaces and tabs
  // around the value are written but, as with Windows, not read back. Section and key
  // names must be non-empty, without surrounding blanks or line breaks, a key
  // without "=" and not beginning with ";" or "[", a section without "]"
  // (std::invalid_argument otherwise).
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

  // Removes every line of the key in the section; nothing when it is missing.
  void DeleteKey(const std::string& section, const std::string& key);

  // Replaces every key of the section by keys, in their order, right after
  // the section line (the section's other lines stay); as WriteString for a
  // section that is missing. In one pass, however many keys there are. The
  // names and values are checked as by WriteString before anything changes.
  void ReplaceSectionKeys(const std::string& section,
                          const std::vector<std::pair<std::string, std::string>>& keys);

  // A whole document of many sections, read or made in one pass however many
  // there are: each section's name with its keys in file order. A name that
  // occurs twice is given once, as its first occurrence reads; so is a key.
  struct TSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  std::vector<TSection> Sections() const;
  // A document of these sections in their order, which Save() writes to
  // file without reading it. Names and values are checked as by
  // WriteString; a section name given twice throws std::invalid_argument.
  static TIniFile FromSections(std::filesystem::path file, const std::vector<TSection>& sections);

  // Writes the document to the file (created when missing; its directory
  // must exist). Throws EConfigError when the file cannot be written; the
  // file is then as it was before.
  void Save() const;

 private:
  enum class TLineKind { Other, Section, Key };
  struct TLine {
    TLineKind kind = TLineKind::Other;
    std::string text;  // the whole line as read or written, without line end
    std::string name;  // section or key name
    std::string value;
  };

  // A key line as WriteString makes it; throws as WriteString does.
  TLine KeyLine(const std::string& key, const std::string& value) const;
  // A new section line at the end of the document, after a blank line.
  void AppendSection(const std::string& section);

  struct TNoLoad {};
  TIniFile(std::filesystem::path file, TNoLoad);

  void Parse(const std::string& content);
  // Index of the section line, or npos.
  size_t FindSection(const std::string& section) const;
  // One past the last line of the section that starts at index start.
  size_t SectionEnd(size_t start) const;
  size_t FindKey(size_t sectionStart, const std::string& key) const;

  std::filesystem::path file_;
  std::vector<TLine> lines_;
  std::string eol_ = "\n";
  bool bom_ = false;
};
