/*
 * Keeps the newest log lines within a line and a byte limit, using a running byte count instead of
 * adding up sizes.
 */
#include "windows/RawLog.h"

#include <algorithm>

namespace {

// Cut before a UTF-8 continuation byte would split a character.
void CutUtf8(std::string& text, size_t max) {
  if (text.size() <= max) return;
  // For "aé" (3 bytes) and max 2, text[2] is a continuation byte, so end steps back to 1 and "a"
  // is left.
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

}  // namespace

size_t TRawLog::Add(std::string line) {
  CutUtf8(line, max_bytes_);
  bytes_ += line.size();
  lines_.push_back(std::move(line));
  size_t dropped = 0;
  while (lines_.size() > max_lines_ || bytes_ > max_bytes_) {
    const std::string& oldest = lines_.front();
    dropped += 1 + static_cast<size_t>(std::count(oldest.begin(), oldest.end(), '\n'));
    bytes_ -= oldest.size();
    lines_.pop_front();
  }
  return dropped;
}

void TRawLog::Clear() {
  lines_.clear();
  bytes_ = 0;
}

std::string TRawLog::Text() const {
  std::string text;
  text.reserve(bytes_ + lines_.size());
  for (const std::string& line : lines_) {
    // The address is tested too: after an empty first line, text is still empty but the line feed
    // is due.
    if (!text.empty() || &line != &lines_.front()) text += '\n';
    text += line;
  }
  return text;
}
