// The raw console's protocol log, bounded in lines and in bytes: a session
// logs every packet for as long as it runs, and a large context adds up to
// 64 KiB a line, so a cap on lines alone would let it take gigabytes.
// Plain text, free of widgets: the console lays out what it holds only
// while it is shown.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

class TRawLog {
 public:
  TRawLog(size_t max_lines, size_t max_bytes) : max_lines_(max_lines), max_bytes_(max_bytes) {}

  // Appends a line (it may hold line breaks), cut to max_bytes, and drops
  // the oldest lines until both bounds hold. Returns how many text lines
  // (blocks of the console's document) were dropped.
  size_t Add(std::string line);
  void Clear();

  const std::deque<std::string>& Lines() const { return lines_; }
  size_t Bytes() const { return bytes_; }
  // The whole log as one text, lines joined by line feeds.
  std::string Text() const;

 private:
  size_t max_lines_;
  size_t max_bytes_;
  std::deque<std::string> lines_;
  size_t bytes_ = 0;
};
