// The eval prompt: a modal dialog in which the user enters an expression to
// evaluate. It is kept for the main window's lifetime, so its history grows
// across evaluations.
#pragma once

#include "host/NppDockingForm.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QShowEvent;

class TDebugEvalForm1 : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugEvalForm1(TNppForm* AOwner);

  // OK: the expression joins the history and the dialog closes accepted.
  void Button1Click();

  // The expression; the main window fills it before exec() and reads it
  // after an accepted close.
  QComboBox* ComboBox1;
  // Read by the main window when the result arrives.
  QCheckBox* CheckBoxReuseResult;
  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  void showEvent(QShowEvent* event) override;
};
