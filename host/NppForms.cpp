#include "host/NppForms.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "host/nppplugin.h"

namespace {
QWidget* HostWindow(TNppPlugin* npp) {
  return npp ? static_cast<QWidget*>(VireoWindowWidget(npp->NppData.NppHandle)) : nullptr;
}
}  // namespace

TNppForm::TNppForm(TNppPlugin* NppParent) : QDialog(HostWindow(NppParent)), Npp(NppParent) {
  // A child of the host window that is still a window of its own: it stays
  // above the host and goes away with it, as an owned window does.
  setWindowFlags(windowFlags() | Qt::Window);
  RegisterForm();
}

TNppForm::TNppForm(TNppForm* AOwner) : QDialog(AOwner), Npp(AOwner ? AOwner->Npp : nullptr) {}

TNppForm::~TNppForm() {
  if (handle_ != nullptr) {
    UnregisterForm();
    VireoDestroyWindow(handle_);
  }
}

HWND TNppForm::Handle() {
  if (handle_ == nullptr) handle_ = VireoCreateWindow(&TNppForm::StaticWndProc, this, this);
  return handle_;
}

void TNppForm::RegisterForm() {
  if (Npp == nullptr) return;
  Npp->SendToNpp(npp::NPPM_MODELESSDIALOG, npp::MODELESSDIALOGADD, reinterpret_cast<LPARAM>(Handle()));
}

void TNppForm::UnregisterForm() {
  if (Npp == nullptr) return;
  Npp->SendToNpp(npp::NPPM_MODELESSDIALOG, npp::MODELESSDIALOGREMOVE, reinterpret_cast<LPARAM>(handle_));
}

LRESULT TNppForm::StaticWndProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam) {
  return static_cast<TNppForm*>(self)->WndProc(msg, wParam, lParam);
}

LRESULT TNppForm::WndProc(UINT, WPARAM, LPARAM) { return 0; }

void TNppForm::FormClose(TCloseAction&) {}

void TNppForm::closeEvent(QCloseEvent* event) {
  TCloseAction action = TCloseAction::caHide;  // a dialog's own default
  if (DefaultCloseAction != TCloseAction::caNone) action = DefaultCloseAction;
  FormClose(action);
  switch (action) {
    case TCloseAction::caNone:
      event->ignore();
      return;
    case TCloseAction::caMinimize:
      event->ignore();
      showMinimized();
      return;
    case TCloseAction::caFree:
      event->accept();
      deleteLater();
      return;
    case TCloseAction::caHide:
      QDialog::closeEvent(event);
      return;
  }
}

void TNppForm::keyPressEvent(QKeyEvent* event) {
  // Escape rejects a dialog, which hides it without a close event. A
  // modeless plugin window has nothing to cancel, and hidden that way a
  // window docked in the host would leave an empty panel behind the host's
  // back.
  if (!isModal() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}
