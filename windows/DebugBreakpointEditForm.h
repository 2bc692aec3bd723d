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

class TDebugBreakpointEditForm : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugBreakpointEditForm(TNppForm* AOwner);
  ~TDebugBreakpointEditForm() override;

  // Loads a breakpoint into the dialog.
  void SetBreakpoint(const TBreakpoint& bp);
  // Enables the fields that the chosen type uses.
  void EnableFieldsForType();
  // Stores the controls into `breakpoint`; Ok runs it before the dialog closes.
  void StoreControls();

  TBreakpoint breakpoint;

  QLabel* IdLabel = nullptr;  // the value of "ID:"
  QComboBox* TypeBox = nullptr;  // Type
  QComboBox* StateBox = nullptr;  // State
  QLineEdit* FilenameEdit = nullptr;      // Filename
  QLineEdit* LineNumberEdit = nullptr;      // Line number
  QLineEdit* FunctionEdit = nullptr;      // Function
  QLineEdit* ClassEdit = nullptr;      // Class
  QCheckBox* TemporaryBox = nullptr;  // Temporary
  QComboBox* ExceptionEdit = nullptr;      // Exception: a class, or a PHP error kind offered
  QLineEdit* HitValueEdit = nullptr;      // Hit value
  QComboBox* HitConditionBox = nullptr;  // Hit condition
  QLineEdit* ExpressionEdit = nullptr;      // Expression: a line breakpoint's condition
  QLineEdit* LogMessageEdit = nullptr;      // Log message: a line breakpoint that writes it instead of stopping
  QPushButton* OkButton = nullptr;  // Ok
  QPushButton* CancelButton = nullptr;  // Cancel
};
