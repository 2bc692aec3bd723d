/*
 * Keeps the plugin's menu-command table and answers its questions about the host's documents by
 * sending window messages. SetInfo must store the host's handles first, since each query goes
 * through them. Commands are appended to the table, the host fills in their ids, and
 * CmdIdFromDlgId and MessageProc read those ids afterwards. Text answers come back through
 * zero-filled UTF-16 buffers. The version functions at the end are pure tests on a packed number,
 * which GetNppVersion fetches in the form they expect.
 */
#include "host/nppplugin.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "host/NppForms.h"

TNppPlugin::TNppPlugin() : NppData{} {}

// The table owns its shortcut keys, so each must come from new, as in MakeShortcutKey, and belong
// to one entry only. Entries without a key hold null, which delete ignores.
TNppPlugin::~TNppPlugin() {
  ReleaseHostWindows();
  for (_TFuncItem& item : FuncArray) delete item.ShortcutKey;
}

void TNppPlugin::SetInfo(const TNppData& data) {
  // Top-level plugin windows become children of the host window when they
  // are created (TNppForm), which is what owning them by the host window
  // means here.
  NppData = data;
}

void TNppPlugin::ReleaseHostWindows() {
  // A top-level plugin window still hanging on the host window would be
  // destroyed by the host later, after this object (and perhaps the module's
  // code) is gone. Destroy it now, while its unregistration can still reach
  // the host. Owned windows go with their owner, hence the guarded pointers.
  // The application object is the host's; it is not ours to end.
  auto* host = static_cast<QWidget*>(VireoWindowWidget(NppData.NppHandle));
  if (host == nullptr) return;
  QList<QPointer<TNppForm>> left;
  // The search also reaches forms nested deeper in the host window; the Npp test spares those of
  // other plugin objects.
  for (TNppForm* form : host->findChildren<TNppForm*>())
    if (form->Npp == this) left.append(form);
  for (const QPointer<TNppForm>& form : left) delete form.data();
}

_TFuncItem* TNppPlugin::GetFuncsArray(int32_t& FuncsCount) {
  FuncsCount = static_cast<int32_t>(FuncArray.size());
  return FuncArray.empty() ? nullptr : FuncArray.data();
}

int TNppPlugin::AddFuncItem(const QString& name, PFuncPluginCmd proc) {
  _TFuncItem item;
  std::memset(&item, 0, sizeof item);
  // One unit is kept for the terminator, so a name of exactly FuncItemNameLength units loses its
  // last one.
  qsizetype n = std::min<qsizetype>(name.size(), FuncItemNameLength - 1);
  // Never leave half of a surrogate pair at the cut.
  if (n < name.size() && name[n - 1].isHighSurrogate()) --n;
  std::copy_n(reinterpret_cast<const char16_t*>(name.utf16()), n, item.ItemName);
  item.ItemName[n] = 0;
  item.Func = proc;
  item.ShortcutKey = nullptr;
  FuncArray.push_back(item);
  return static_cast<int>(FuncArray.size()) - 1;
}

int TNppPlugin::AddFuncItem(const QString& name, PFuncPluginCmd proc, TShortcutKey* shortcut) {
  const int index = AddFuncItem(name, proc);
  FuncArray[index].ShortcutKey = shortcut;
  return index;
}

TShortcutKey* TNppPlugin::MakeShortcutKey(bool ctrl, bool alt, bool shift, uint8_t key) {
  return new TShortcutKey{ctrl, alt, shift, key};
}

// DlgId is the index AddFuncItem returned; at() throws for one outside the table. The id is 0
// until the host has written it.
int32_t TNppPlugin::CmdIdFromDlgId(int DlgId) const { return FuncArray.at(DlgId).CmdID; }

void TNppPlugin::BeNotified(TSciNotification* sn) {
  // Notifications from the editors carry another sender and stop here; a derived class that wants
  // them must override this method.
  if (sn == nullptr || sn->nmhdr.hwndFrom != NppData.NppHandle) return;
  if (sn->nmhdr.code == npp::NPPN_TBMODIFICATION)
    DoNppnToolbarModification();
  else if (sn->nmhdr.code == npp::NPPN_SHUTDOWN)
    DoNppnShutdown();
}

// Entries are found in the menu by CmdID, so the host must have assigned the ids before this
// message arrives.
void TNppPlugin::MessageProc(TMessage& msg) {
  if (msg.Msg != npp::WM_CREATE) return;
  HMENU menu = VireoGetMenu(NppData.NppHandle);
  for (const _TFuncItem& item : FuncArray)
    if (item.ItemName[0] == u'-')
      VireoModifyMenu(menu, static_cast<UINT>(item.CmdID), MF_BYCOMMAND | MF_SEPARATOR);
}

// units must be at least 1, because back() needs an element. The text ends at the first zero, so
// an unanswered message gives an empty string.
QString TNppPlugin::HostText(UINT msg, WPARAM wParam, size_t units) const {
  std::vector<char16_t> buffer(units, 0);
  SendToNpp(msg, wParam, reinterpret_cast<LPARAM>(buffer.data()));
  buffer.back() = 0;  // an answer that filled the buffer still ends here
  return QString::fromUtf16(buffer.data());
}

void TNppPlugin::GetFileLine(QString& filename, int& Line) const {
  filename = HostText(npp::NPPM_GETFULLCURRENTPATH, 0, 300);
  // Both requests use this one handle, so the position and the line refer to the same editor.
  HWND editor = CurrentEditor();
  const LRESULT pos = VireoSendMessage(editor, npp::SCI_GETCURRENTPOS, 0, 0);
  Line = static_cast<int>(VireoSendMessage(editor, npp::SCI_LINEFROMPOSITION, static_cast<WPARAM>(pos), 0));
}

void TNppPlugin::GetOpenFiles(QStringList& files) const {
  files = OpenFilesOf(npp::MAIN_VIEW);
  files += OpenFilesOf(npp::SUB_VIEW);
}

QStringList TNppPlugin::OpenFilesOf(int view) const {
  QStringList files;
  const bool second = view == npp::SUB_VIEW;
  const LRESULT n = SendToNpp(npp::NPPM_GETNBOPENFILES, 0, second ? npp::SECOND_VIEW : npp::PRIMARY_VIEW);
  if (n <= 0) return files;
  constexpr size_t units = 500;
  // The outer vector never grows after this, which keeps the collected pointers valid during the
  // call.
  std::vector<std::vector<char16_t>> buffers(static_cast<size_t>(n), std::vector<char16_t>(units, 0));
  std::vector<char16_t*> pointers;
  pointers.reserve(buffers.size());
  for (auto& b : buffers) pointers.push_back(b.data());
  const LRESULT m = SendToNpp(second ? npp::NPPM_GETOPENFILENAMESSECOND : npp::NPPM_GETOPENFILENAMESPRIMARY,
                              reinterpret_cast<WPARAM>(pointers.data()), n);
  // With n = 3, an answer of 5 is read as 3 and one of -1 as 0, so the loop stays inside the
  // buffers.
  const LRESULT count = std::clamp<LRESULT>(m, 0, n);
  for (LRESULT i = 0; i < count; ++i) {
    buffers[i].back() = 0;
    files.append(QString::fromUtf16(buffers[i].data()));
  }
  return files;
}

QString TNppPlugin::GetWord() const { return HostText(npp::NPPM_GETCURRENTWORD, 0, 800); }

bool TNppPlugin::DoOpen(const QString& filename) const {
  if (HostText(npp::NPPM_GETFULLCURRENTPATH, 0, 500) == filename) return true;
  const std::u16string path = filename.toStdU16String();
  return SendToNpp(npp::NPPM_OPENFILE, 0, reinterpret_cast<LPARAM>(path.c_str())) == 0;
}

bool TNppPlugin::DoOpen(const QString& filename, int Line) const {
  if (!DoOpen(filename)) return false;
  // The editor is looked up after the file has opened, since opening may change the current view.
  // Line counts from 0.
  SendToEditor(npp::SCI_GOTOLINE, static_cast<WPARAM>(Line), 0);
  return true;
}

HWND TNppPlugin::CurrentEditor() const {
  // Preset so that an unanswered request falls back to the main editor.
  int view = npp::MAIN_VIEW;
  SendToNpp(npp::NPPM_GETCURRENTSCINTILLA, 0, reinterpret_cast<LPARAM>(&view));
  return view == npp::SUB_VIEW ? NppData.ScintillaSecondHandle : NppData.ScintillaMainHandle;
}

int TNppPlugin::ViewOf(HWND editor) const {
  // Without this test, null would match a handle that has not been set yet.
  if (editor == nullptr) return -1;
  if (editor == NppData.ScintillaMainHandle) return npp::MAIN_VIEW;
  if (editor == NppData.ScintillaSecondHandle) return npp::SUB_VIEW;
  return -1;
}

QString TNppPlugin::ShownPath(int view) const {
  const LRESULT index = SendToNpp(npp::NPPM_GETCURRENTDOCINDEX, 0, view);
  const QStringList files = OpenFilesOf(view);
  return index >= 0 && index < files.size() ? files[static_cast<qsizetype>(index)] : QString();
}

void TNppPlugin::SendToEachEditor(UINT msg, WPARAM wParam, LPARAM lParam) const {
  for (HWND editor : {NppData.ScintillaMainHandle, NppData.ScintillaSecondHandle})
    if (editor != nullptr) VireoSendMessage(editor, msg, wParam, lParam);
}

QString TNppPlugin::GetPluginsConfigDir() const {
  // The host is told 1000 units; the extra one leaves room for the terminator.
  return HostText(npp::NPPM_GETPLUGINSCONFIGDIR, 1000, 1001);
}

namespace {
uint32_t Major(uint32_t v) { return v >> 16; }
uint32_t Minor(uint32_t v) { return v & 0xFFFFu; }
// These minors are numerically high but count as old, so the "at least" tests below must exclude
// them.
bool InOldPaddedRange(uint32_t minor) { return minor >= 191 && minor <= 193; }
}  // namespace

// For major 8, minors 6 and 41 give true, 21 and 191 false. Unpadded, minor 5 would fail
// NppVersionIsCompatible, being at most 21.
bool NppVersionWantsPadded(uint32_t v) {
  const uint32_t major = Major(v), minor = Minor(v);
  if (major > 8) return true;
  if (major < 8) return false;
  return (minor >= 5 && minor <= 9) || (minor >= 41 && !InOldPaddedRange(minor));
}

// For major 8, minors 3, 4 and 22 pass, while 2, 5, 21 and 192 fail.
bool NppVersionIsCompatible(uint32_t v) {
  const uint32_t major = Major(v), minor = Minor(v);
  if (major != 8) return major > 8;
  if (minor == 3 || minor == 4) return true;
  if (minor <= 21) return false;
  return !InOldPaddedRange(minor);
}

bool NppVersionHasTextRangeFull(uint32_t v) {
  const uint32_t major = Major(v), minor = Minor(v);
  if (major != 8) return major > 8;
  return minor >= 43 && !InOldPaddedRange(minor);
}

// The first answer only decides which form to use; nothing is cached, so each call asks the host
// again.
uint32_t TNppPlugin::GetNppVersion() const {
  const auto v = static_cast<uint32_t>(SendToNpp(npp::NPPM_GETNPPVERSION, 0, 0));
  if (!NppVersionWantsPadded(v)) return v;
  return static_cast<uint32_t>(SendToNpp(npp::NPPM_GETNPPVERSION, 1, 0));
}

bool TNppPlugin::IsNppCompatible() const { return NppVersionIsCompatible(GetNppVersion()); }

bool TNppPlugin::NppHasTextRangeFull() const { return NppVersionHasTextRangeFull(GetNppVersion()); }
