// The modal dialog in which the user writes one breakpoint: one field per
// attribute, enabled according to the breakpoint's type. The breakpoints
// window creates it for one command and reads `breakpoint` after Ok.
#pragma once

#include "host/NppDockingForm.h"
#include "protocol/DbgpTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TDebugBreakpointEditForm1 : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugBreakpointEditForm1(TNppForm* AOwner);
  ~TDebugBreakpointEditForm1() override;

  // Loads a breakpoint into the dialog.
  void SetBreakpoint(const TBreakpoint& bp);
  // Enables the fields that the chosen type uses.
  void ComboBox1Change();
  // Stores the controls into `breakpoint`; Ok runs it before the dialog closes.
  void Button1Click();

  TBreakpoint breakpoint;

  QLabel* LabelId = nullptr;  // the value of "ID:"
  QComboBox* ComboBox1 = nullptr;  // Type
  QComboBox* ComboBox2 = nullptr;  // State
  QLineEdit* Edit1 = nullptr;      // Filename
  QLineEdit* Edit2 = nullptr;      // Line number
  QLineEdit* Edit3 = nullptr;      // Function
  QLineEdit* Edit6 = nullptr;      // Class
  QCheckBox* CheckBox1 = nullptr;  // Temporary
  QLineEdit* Edit4 = nullptr;      // Exception
  QLineEdit* Edit5 = nullptr;      // Hit value
  QComboBox* ComboBox3 = nullptr;  // Hit condition
  QLineEdit* Edit7 = nullptr;      // Expression
  QPushButton* Button1 = nullptr;  // Ok
  QPushButton* Button2 = nullptr;  // Cancel
};
