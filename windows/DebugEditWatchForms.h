// Asks for one watch expression.
#pragma once

#include "host/NppForms.h"

class QLineEdit;
class QPushButton;

class TDebugEditWatchForm : public TNppForm {
  Q_OBJECT

 public:
  explicit TDebugEditWatchForm(TNppForm* AOwner);

  // Created in the constructor as a child of the dialog, like both buttons, so all three are
  // destroyed with it.
  QLineEdit* Expression = nullptr;
  QPushButton* OkButton = nullptr;  // "Ok"
  QPushButton* CancelButton = nullptr;  // "Cancel"

 protected:
  void showEvent(QShowEvent* event) override;
};
