#include "cli/CliCommand.h"

#include <algorithm>
#include <utility>

#include "mapping/TextUtil.h"

namespace {

constexpr const char* kBlanks = " \t";

// Splits off the first word; rest is what follows it, trimmed.
std::pair<std::string, std::string> FirstWord(const std::string& s) {
  // Callers pass trimmed text; a leading blank would give an empty first word.
  size_t blank = s.find_first_of(kBlanks);
  if (blank == std::string::npos) return {s, {}};
  return {s.substr(0, blank), std::string(Trim(std::string_view(s).substr(blank)))};
}

// Splits "EXPR VALUE" at the first blank outside quotes and brackets, so
// that $a["my key"] stays one expression.
std::pair<std::string, std::string> SplitExpression(const std::string& s) {
  // For $a["my key"] 5 the bracket raises depth to 1, the quote hides the blank in the key, and
  // the closing bracket brings depth back to 0, so the split falls before 5. An unclosed quote or
  // bracket never splits, which leaves the value empty.
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[' || c == '(') {
      ++depth;
    } else if ((c == ']' || c == ')') && depth > 0) {
      --depth;
    } else if (depth == 0 && (c == ' ' || c == '\t')) {
      return {s.substr(0, i), std::string(Trim(std::string_view(s).substr(i)))};
    }
  }
  return {s, {}};
}

// A file in double quotes at the start of args ("my dir/a.php", a quote in
// it written twice, as vireo.ini writes one) goes to file, what follows it,
// trimmed, to after. quoted is false for args that begin without a quote;
// false is returned for a quote not closed, or closed before other text.
bool TakeQuotedFile(std::string_view args, bool& quoted, std::string& file, std::string_view& after) {
  quoted = !args.empty() && args[0] == '"';
  if (!quoted) return true;
  file.clear();
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != '"') {
      file += args[i];
    } else if (i + 1 < args.size() && args[i + 1] == '"') {
      file += '"';
      ++i;
    } else {
      after = args.substr(i + 1);
      if (!after.empty() && after.find_first_of(kBlanks) != 0) return false;
      after = Trim(after);
      return !file.empty();
    }
  }
  return false;
}

struct TPlainCommand {
  const char* name;
  TCliCommandKind kind;
};

constexpr TPlainCommand kPlainCommands[] = {
    {".run", TCliCommandKind::Run},
    {".step_into", TCliCommandKind::StepInto},
    {".step_over", TCliCommandKind::StepOver},
    {".step_out", TCliCommandKind::StepOut},
    {".stop", TCliCommandKind::Stop},
    {".stack", TCliCommandKind::Stack},
    {".breakpoints", TCliCommandKind::Breakpoints},
    {".contexts", TCliCommandKind::Contexts},
    {".engines", TCliCommandKind::Engines},
    {".quit", TCliCommandKind::Quit},
};

struct TTextCommand {
  const char* name;
  TCliCommandKind kind;
  const char* argument;
};

constexpr TTextCommand kTextCommands[] = {
    {".eval", TCliCommandKind::Eval, "EXPR"},
    {".get", TCliCommandKind::Get, "EXPR"},
    {".catch", TCliCommandKind::Catch, "NAME"},
};

}  // namespace

bool ParseCliCommand(const std::string& line, TCliCommand& command, std::string& error) {
  command = TCliCommand{};
  if (line.empty() || line[0] != '.') {
    command.text = line;
    return true;
  }
  auto [name, rest] = FirstWord(std::string(Trim(line)));

  for (const auto& c : kPlainCommands) {
    if (name != c.name) continue;
    if (!rest.empty()) {
      error = name + " takes no arguments";
      return false;
    }
    command.kind = c.kind;
    return true;
  }
  for (const auto& c : kTextCommands) {
    if (name != c.name) continue;
    if (rest.empty()) {
      error = "usage: " + name + " " + c.argument;
      return false;
    }
    command.kind = c.kind;
    command.text = rest;
    return true;
  }
  if (name == ".source") {
    // A URI as typed, or in quotes as a file of .break and .log.
    bool quoted = false;
    std::string_view after;
    if (rest.empty() || !TakeQuotedFile(rest, quoted, command.text, after) || !after.empty()) {
      error = "usage: .source URI";
      return false;
    }
    command.kind = TCliCommandKind::Source;
    if (!quoted) command.text = rest;
    return true;
  }
  if (name == ".context") {
    auto [context, depth] = FirstWord(rest);
    command.kind = TCliCommandKind::Context;
    if (!ToInt(context, command.number) ||
        (!depth.empty() && (!ToInt(depth, command.depth) || command.depth < 0))) {
      error = "usage: .context N [DEPTH]";
      return false;
    }
    return true;
  }
  // The number is the last word, so that a file or an expression before it
  // may contain spaces.
  struct TTextAndNumber {
    const char* name;
    TCliCommandKind kind;
    int least;
    const char* usage;
  };
  static constexpr TTextAndNumber kTextAndNumber[] = {
      {".break", TCliCommandKind::Break, 1, "usage: .break FILE LINE"},
      {".page", TCliCommandKind::Page, 0, "usage: .page EXPR N"},
  };
  for (const auto& c : kTextAndNumber) {
    if (name != c.name) continue;
    // A quoted file of .break is taken as it is quoted.
    bool quoted = false;
    std::string quotedText;
    std::string_view after;
    const bool fileOk = c.kind != TCliCommandKind::Break || TakeQuotedFile(rest, quoted, quotedText, after);
    size_t blank = rest.find_last_of(kBlanks);
    if (!fileOk || blank == std::string::npos || !ToInt(rest.substr(blank + 1), command.number) ||
        command.number < c.least || (quoted && after != rest.substr(blank + 1))) {
      error = c.usage;
      return false;
    }
    command.kind = c.kind;
    command.text = quoted ? quotedText : std::string(Trim(std::string_view(rest).substr(0, blank)));
    return true;
  }
  if (name == ".log") {
    // .log FILE LINE MESSAGE: the file is one word or in quotes, the message
    // the rest.
    std::string_view args = Trim(rest);
    bool quoted = false;
    std::string file;
    std::string_view after;
    const bool fileOk = TakeQuotedFile(args, quoted, file, after);
    if (fileOk && !quoted) {
      const size_t file_end = std::min(args.find_first_of(kBlanks), args.size());
      file = std::string(args.substr(0, file_end));
      after = Trim(args.substr(file_end));
    }
    const size_t line_end = after.find_first_of(kBlanks);
    if (!fileOk || line_end == std::string_view::npos || !ToInt(after.substr(0, line_end), command.number) ||
        command.number < 1 || Trim(after.substr(line_end)).empty()) {
      error = "usage: .log FILE LINE MESSAGE";
      return false;
    }
    command.kind = TCliCommandKind::Log;
    command.text = file;
    command.value = Trim(after.substr(line_end));
    return true;
  }
  if (name == ".switch") {
    if (!ToInt(rest, command.number) || command.number < 1) {
      error = "usage: .switch N (an engine's number in .engines)";
      return false;
    }
    command.kind = TCliCommandKind::Switch;
    return true;
  }
  if (name == ".set") {
    auto [expression, value] = SplitExpression(rest);
    if (value.empty()) {
      error = "usage: .set EXPR VALUE";
      return false;
    }
    command.kind = TCliCommandKind::Set;
    command.text = expression;
    command.value = value;
    return true;
  }
  if (name == ".feature") {
    auto [feature, value] = FirstWord(rest);
    if (value.empty()) {
      error = "usage: .feature NAME VALUE";
      return false;
    }
    command.kind = TCliCommandKind::Feature;
    command.text = feature;
    command.value = value;
    return true;
  }
  error = "unknown command " + name;
  return false;
}
