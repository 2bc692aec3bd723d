// The script's output as the engine copies it to us (stream packets), text
// appended as it comes; cleared when the next engine announces itself.
#pragma once

#include <string>

#include "host/NppDockingForm.h"

class QPlainTextEdit;

class TDebugOutputForm : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugOutputForm(TNppForm* AOwner);

  // Appends text (UTF-8) at the end, as it came: the script's own line
  // breaks make the lines.
  void AddOutput(const std::string& text);
  void ClearOutput();

  QPlainTextEdit* OutputText = nullptr;
};
