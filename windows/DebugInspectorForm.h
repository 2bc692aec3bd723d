// Shows one string value in full, in a scrollable read-only text box.
#pragma once

#include <QString>

#include "host/NppDockingForm.h"

class QCheckBox;
class QPlainTextEdit;

class TDebugInspectorForm1 : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugInspectorForm1(TNppForm* AOwner);

  // Shows x (and keeps it for a later change of "Hex").
  void SetData(const QString& x);
  void CheckBox1Click();

  QCheckBox* CheckBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QString data;  // the text last given
};
