// Host answers that are texts written into a plugin's UTF-16 buffer.
#pragma once

#include <QString>
#include <cstddef>

// Writes text and its terminating zero when both fit in capacity units and
// returns true. A text that does not fit is not cut (a cut path names another
// file): the buffer gets empty text and the answer is false.
bool WriteWholeText(char16_t* buffer, size_t capacity, const QString& text);

// Writes as much of text as fits before the terminating zero, never half of
// a surrogate pair.
void WriteCutText(char16_t* buffer, size_t capacity, const QString& text);
