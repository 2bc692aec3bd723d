// The base of every plugin window: a dialog tied to the plugin object. A
// top-level plugin window registers with the host as a modeless dialog so
// that the host routes its keys; a window owned by another plugin window does
// not.
#pragma once

#include <QDialog>

#include "host/NppPlatform.h"

class TNppPlugin;
class QCloseEvent;
class QKeyEvent;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TNppForm : public QDialog {
  Q_OBJECT

 public:
  // A top-level window of the plugin; it belongs to the host's main window.
  explicit TNppForm(TNppPlugin* NppParent);
  // A window owned by another plugin window.
  explicit TNppForm(TNppForm* AOwner);
  ~TNppForm() override;

  // The window handle through which the host reaches this form; created on
  // first use.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }

  TNppPlugin* Npp = nullptr;
  TCloseAction DefaultCloseAction = TCloseAction::caNone;

 protected:
  // The form's message procedure, called synchronously through Handle().
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The form's own close handler; may change the action.
  virtual void FormClose(TCloseAction& Action);
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static LRESULT StaticWndProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam);
  void RegisterForm();
  void UnregisterForm();

  HWND handle_ = nullptr;
};
