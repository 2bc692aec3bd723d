/*
 * Finds the expression at a position by asking the editor for word edges under two different sets
 * of word characters, then copies the text between them.
 */
#include "plugin/DwellExpression.h"

#include <vector>

#include "host/NppMessages.h"

namespace {
// The text-range record of both messages: two 64-bit positions here.
struct TTextRangeFull {
  intptr_t cpMin;
  intptr_t cpMax;
  char* lpstrText;
};

intptr_t WordEdge(const TEditorSend& editor, uint32_t msg, const char* chars, intptr_t position) {
  editor(npp::SCI_SETWORDCHARS, 0, reinterpret_cast<intptr_t>(chars));
  // Not only word characters: a range may begin with blanks or punctuation.
  return editor(msg, static_cast<uintptr_t>(position), 0);
}
}  // namespace

std::optional<std::string> DwellExpression(const TEditorSend& editor, intptr_t position, bool textRangeFull) {
  // In "$obj->foo" with position 7 the start is 0 and the end 9; with position 2 the end is 4,
  // giving "$obj".
  const intptr_t start = WordEdge(editor, npp::SCI_WORDSTARTPOSITION, DwellStartChars, position);
  const intptr_t end = WordEdge(editor, npp::SCI_WORDENDPOSITION, DwellEndChars, position);
  std::optional<std::string> expression;
  if (start != -1 && end > start && end - start <= MaxDwellExpression) {
    // The spare zero bytes leave room for the terminator the editor writes after the text.
    std::vector<char> buffer(static_cast<size_t>(end - start + 10), '\0');
    TTextRangeFull range{start, end, buffer.data()};
    editor(textRangeFull ? npp::SCI_GETTEXTRANGEFULL : npp::SCI_GETTEXTRANGE, 0, reinterpret_cast<intptr_t>(&range));
    buffer.back() = '\0';
    expression = std::string(buffer.data());
  }
  editor(npp::SCI_SETCHARSDEFAULT, 0, 0);
  return expression;
}
