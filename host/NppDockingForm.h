// A plugin window that can live in one of the host's dock panels: it hands
// the host a registration record and turns the host's docking notifications
// into events.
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

  // The host's dock and float notifications; unset, nothing happens.
  const TFormEvent& OnDock() const { return FOnDock; }
  void OnDock(TFormEvent cb) { FOnDock = std::move(cb); }
  const TFormEvent& OnFloat() const { return FOnFloat; }
  void OnFloat(TFormEvent cb) { FOnFloat = std::move(cb); }
  // The form's show and hide events.
  const TFormEvent& OnShow() const { return FOnShow; }
  void OnShow(TFormEvent cb) { FOnShow = std::move(cb); }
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

  TFormEvent FOnDock;
  TFormEvent FOnFloat;
  TFormEvent FOnShow;
  TFormEvent FOnHide;

  std::unique_ptr<char16_t[]> title_;
  std::unique_ptr<char16_t[]> additional_info_;
  std::unique_ptr<char16_t[]> module_name_;
};
