// The script's output as the engine copies it to us (stream packets), text
// appended as it comes, with the engine's own lines (warnings, notices,
// xdebug_notify() values, exception stops) between it in the order they
// came; cleared when the next engine announces itself.
#pragma once

#include <string>

#include <QTimer>

#include "host/NppDockingForm.h"

class QPlainTextEdit;

class TDebugOutputForm : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugOutputForm(TNppForm* AOwner);

  // Appends text (UTF-8) at the end, as it came: the script's own line
  // breaks make the lines. The text is shown on the next turn of the event
  // loop, with whatever else came meanwhile: laid out piece by piece,
  // thousands of small pieces froze the window. Of what comes between two showings only the
  // newest kMaxPendingBytes are kept, with a line that says how much was
  // left out.
  void AddOutput(const std::string& text);
  // Appends text as a line of its own: after a line break when the output
  // so far ends inside a line.
  void AddOutputLine(const std::string& text);
  void ClearOutput();
  static constexpr size_t kMaxPendingBytes = size_t{1} << 20;

  QPlainTextEdit* OutputText = nullptr;

 private:
  void ShowPending();

  std::string pending_;
  size_t left_out_ = 0;
  QTimer show_pending_;
};
