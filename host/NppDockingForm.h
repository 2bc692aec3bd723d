// A plugin window that can live in one of the host's dock panels: it hands
// the host a registration record and tells its owner when it is hidden, also
// by the host closing its panel.
#pragma once

#include <QIcon>
#include <functional>
#include <memory>

#include "host/NppForms.h"
#include "host/NppRecords.h"

class TNppDockingForm : public TNppForm {
  Q_OBJECT

 public:
  using TFormEvent = std::function<void(TNppDockingForm& Sender)>;

  explicit TNppDockingForm(TNppPlugin* NppParent);
  explicit TNppDockingForm(TNppForm* AOwner);
  ~TNppDockingForm() override;

  // Registers the form with the host's docking manager and makes it visible.
  // Call once, after DlgId and Icon are set.
  void RegisterDockingForm(uint32_t MaskStyle);
  // Through the host when the form belongs to one; otherwise nothing.
  void Show();
  void Hide();

  // The form is hidden: by Hide, or by the host closing its dock panel.
  // Unset, nothing happens.
  const TFormEvent& OnHide() const { return FOnHide; }
  void OnHide(TFormEvent cb) { FOnHide = std::move(cb); }

  TToolbarData ToolbarData{};
  uint32_t NppDefaultDockingMask = 0;
  int CmdId = 0;
  int DlgId = 0;
  // The tab icon handed to the host; none when null.
  QIcon Icon;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void HostNotify(uint32_t code);

  TFormEvent FOnHide;

  std::unique_ptr<char16_t[]> title_;
  std::unique_ptr<char16_t[]> additional_info_;
  std::unique_ptr<char16_t[]> module_name_;
};
