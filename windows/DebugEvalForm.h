// The eval prompt: a modal dialog in which the user enters an expression to
// evaluate. It is kept for the main window's lifetime, so its history grows
// across evaluations.
#pragma once

#include "host/NppDockingForm.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QShowEvent;

class TDebugEvalForm : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugEvalForm(TNppForm* AOwner);

  // OK: the expression joins the history and the dialog closes accepted.
  void Confirm();

  // The expression; the main window fills it before exec() and reads it
  // after an accepted close.
  QComboBox* ExpressionBox;
  // Read by the main window when the result arrives.
  QCheckBox* ReuseResultBox;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* event) override;
};
