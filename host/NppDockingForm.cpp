#include "host/NppDockingForm.h"

#include <algorithm>
#include <cstring>

#include "host/nppplugin.h"

namespace {
constexpr int MaxTitleUnits = 259;
constexpr size_t MaxPathUnits = 260;

std::unique_ptr<char16_t[]> CopyText(const char16_t* text, size_t units) {
  auto buffer = std::make_unique<char16_t[]>(units + 1);
  std::copy_n(text, units, buffer.get());
  buffer[units] = 0;
  return buffer;
}
}  // namespace

TNppDockingForm::TNppDockingForm(TNppPlugin* NppParent) : TNppForm(NppParent) {}

TNppDockingForm::TNppDockingForm(TNppForm* AOwner) : TNppForm(AOwner) {}

// The text buffers go with the members; the host keeps their addresses only
// while the form lives.
TNppDockingForm::~TNppDockingForm() = default;

void TNppDockingForm::RegisterDockingForm(uint32_t MaskStyle) {
  if (Npp == nullptr) return;
  HWND handle = Handle();
  std::memset(&ToolbarData, 0, sizeof ToolbarData);
  if (!Icon.isNull()) {
    ToolbarData.IconTab = reinterpret_cast<HICON>(&Icon);
    ToolbarData.Mask = MaskStyle | npp::DWS_ICONTAB;
  }
  ToolbarData.ClientHandle = handle;
  ToolbarData.DlgId = DlgId;
  ToolbarData.Mask |= npp::DWS_ADDINFO | npp::DWS_USEOWNDARKMODE;

  // A caption too long for the host is not cut but left out.
  const QString caption = windowTitle();
  title_ = caption.size() <= MaxTitleUnits
               ? CopyText(reinterpret_cast<const char16_t*>(caption.utf16()), caption.size())
               : CopyText(u"", 0);
  additional_info_ = CopyText(u"", 0);
  char16_t path[MaxPathUnits + 1] = {};
  const size_t n = VireoModuleFileName(reinterpret_cast<const void*>(&TNppDockingForm::staticMetaObject),
                                       path, MaxPathUnits + 1);
  // Backslashes and colons are ordinary file-name characters here; only the
  // slash separates directories.
  const char16_t* name = path;
  for (size_t i = 0; i < n; ++i)
    if (path[i] == u'/') name = path + i + 1;
  module_name_ = CopyText(name, static_cast<size_t>(path + n - name));
  ToolbarData.Title = title_.get();
  ToolbarData.AdditionalInfo = additional_info_.get();
  ToolbarData.ModuleName = module_name_.get();

  Npp->SendToNpp(npp::NPPM_DMMREGASDCKDLG, 0, reinterpret_cast<LPARAM>(&ToolbarData));
  setVisible(true);
}

void TNppDockingForm::Show() {
  if (Npp == nullptr) return;
  Npp->SendToNpp(npp::NPPM_DMMSHOW, 0, reinterpret_cast<LPARAM>(Handle()));
  setVisible(true);
}

void TNppDockingForm::Hide() {
  if (Npp == nullptr) return;
  // The host hides the docked window itself.
  Npp->SendToNpp(npp::NPPM_DMMHIDE, 0, reinterpret_cast<LPARAM>(Handle()));
  if (FOnHide) FOnHide(*this);
}

LRESULT TNppDockingForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != npp::WM_NOTIFY || lParam == 0) return TNppForm::WndProc(msg, wParam, lParam);
  const auto* header = reinterpret_cast<const TNotifyHeader*>(lParam);
  // Any other sender goes the ordinary way. Qt's focus chain already runs
  // through every child widget of a form, so nothing has to mark the form as
  // a control parent first.
  if (Npp == nullptr || header->hwndFrom != Npp->NppData.NppHandle)
    return TNppForm::WndProc(msg, wParam, lParam);
  HostNotify(header->code);
  return 0;
}

void TNppDockingForm::HostNotify(uint32_t code) {
  if (code == npp::DMN_CLOSE && FOnHide) FOnHide(*this);
}
