// Shows one string value in full, in a scrollable read-only text box.
#pragma once

#include <QString>

#include "host/NppDockingForm.h"

class QCheckBox;
class QPlainTextEdit;

class TDebugInspectorForm : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugInspectorForm(TNppForm* AOwner);

  // Shows x (and keeps it for a later change of "Hex").
  void SetData(const QString& x);
  void ToggleHex();

  QCheckBox* HexBox = nullptr;
  QPlainTextEdit* ValueText = nullptr;
  QString data;  // the text last given
};
