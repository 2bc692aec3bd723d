/*
 * Copies text into plugin buffers whose capacity counts the terminating zero: with capacity 5,
 * four units fit. A longer text is either refused, leaving an empty string, or cut.
 */
#include "hostapp/HostText.h"

#include <algorithm>

namespace {
void Write(char16_t* buffer, const QString& text, size_t units) {
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), units, buffer);
  buffer[units] = 0;
}
}  // namespace

bool WriteWholeText(char16_t* buffer, size_t capacity, const QString& text) {
  if (buffer == nullptr || capacity == 0) return false;
  if (static_cast<size_t>(text.size()) >= capacity) {
    buffer[0] = 0;
    return false;
  }
  Write(buffer, text, static_cast<size_t>(text.size()));
  return true;
}

void WriteCutText(char16_t* buffer, size_t capacity, const QString& text) {
  if (buffer == nullptr || capacity == 0) return;
  size_t units = std::min(static_cast<size_t>(text.size()), capacity - 1);
  // A cut between the halves of a surrogate pair would leave an invalid unit, so the first half
  // goes too.
  if (units < static_cast<size_t>(text.size()) && units > 0 && text[units - 1].isHighSurrogate()) --units;
  Write(buffer, text, units);
}
