/*
 * Plays the editor host by routing messages through two window procedures, one for the main window
 * and one shared by both editor views. A procedure packs the arguments into a FakeMessage, lets
 * the matching Answer method work out the reply from the public answer fields, and then appends
 * the message to the shared log. Answering may also fill the caller's buffers, copy what the
 * message points at into the record, or change the current path and view, so a later request sees
 * the effect of an earlier one.
 */
#include "FakeHost.h"

#include <QWidget>
#include <algorithm>

#include "host/NppMessages.h"

namespace {

std::u16string TextAt(const char16_t* p) { return p ? std::u16string(p) : std::u16string(); }

// The buffer's size is unknown here, so the caller must provide room for all units of the text,
// plus one when `terminate` is set.
void Write(const FakeText& answer, char16_t* buffer) {
  std::copy(answer.text.begin(), answer.text.end(), buffer);
  if (answer.terminate) buffer[answer.text.size()] = 0;
}

bool WindowVisible(LPARAM lParam) {
  auto* w = static_cast<QWidget*>(VireoWindowWidget(reinterpret_cast<HWND>(lParam)));
  return w != nullptr && w->isVisible();
}

}  // namespace

TNotifyHeader Notification(HWND from, uint32_t code) { return TNotifyHeader{from, 0, code}; }

FakeHost::FakeHost() {
  npp = VireoCreateWindow(&FakeHost::NppProc, this, &window);
  // Both views share one procedure; the Editor record passed as self tells it which view was
  // addressed and leads back to the host.
  mainEditor = VireoCreateWindow(&FakeHost::EditorProc, &mainSelf_, nullptr);
  secondEditor = VireoCreateWindow(&FakeHost::EditorProc, &secondSelf_, nullptr);
  menuOps_.enable = [](void* self, UINT cmdId, int enabled) {
    static_cast<FakeHost*>(self)->enables.emplace_back(cmdId, enabled != 0);
    return 0;
  };
  menuOps_.make_separator = [](void* self, UINT cmdId) {
    static_cast<FakeHost*>(self)->separators.push_back(cmdId);
    return 1;
  };
  menu_ = VireoCreateMenu(&menuOps_, this);
  VireoSetMenu(npp, menu_);
}

FakeHost::~FakeHost() {
  VireoDestroyMenu(menu_);
  VireoDestroyWindow(secondEditor);
  VireoDestroyWindow(mainEditor);
  VireoDestroyWindow(npp);
}

std::vector<FakeMessage> FakeHost::Sent(UINT msg) const {
  std::vector<FakeMessage> out;
  for (const FakeMessage& m : log)
    if (m.msg == msg) out.push_back(m);
  return out;
}

LRESULT FakeHost::NppProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* host = static_cast<FakeHost*>(self);
  FakeMessage m;
  m.to = host->npp;
  m.msg = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  const LRESULT result = host->AnswerNpp(m);
  // Logged only after answering, because AnswerNpp fills in the texts, toolbar record and
  // visibility that the log entry must keep.
  host->log.push_back(m);
  return result;
}

LRESULT FakeHost::EditorProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* editor = static_cast<Editor*>(self);
  FakeHost* host = editor->host;
  FakeMessage m;
  m.to = editor->main ? host->mainEditor : host->secondEditor;
  m.msg = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  const LRESULT result = host->AnswerEditor(m, editor->main);
  host->log.push_back(m);
  return result;
}

LRESULT FakeHost::AnswerNpp(FakeMessage& m) {
  auto* buffer = reinterpret_cast<char16_t*>(m.lParam);
  switch (m.msg) {
    case npp::NPPM_GETFULLCURRENTPATH:
      Write(currentPath, buffer);
      return 1;
    case npp::NPPM_GETCURRENTWORD:
      Write(currentWord, buffer);
      return 1;
    case npp::NPPM_GETPLUGINSCONFIGDIR:
      Write(configDir, buffer);
      return 1;
    case npp::NPPM_GETNPPVERSION:
      return m.wParam == 1 ? paddedVersion : version;
    case npp::NPPM_GETNBOPENFILES: {
      // The override also enters the total: with primaryCount 2 and one second-view file, lParam 0
      // yields 3.
      const auto primary = primaryCount.value_or(static_cast<LRESULT>(primaryFiles.size()));
      const auto second = static_cast<LRESULT>(secondFiles.size());
      switch (m.lParam) {
        case 0: return primary + second;
        case 1: return primary;
        case 2: return second;
        default: return 0;
      }
    }
    case npp::NPPM_GETOPENFILENAMESPRIMARY:
    case npp::NPPM_GETOPENFILENAMESSECOND: {
      const std::vector<FakeText>& files = m.msg == npp::NPPM_GETOPENFILENAMESSECOND ? secondFiles : primaryFiles;
      auto** names = reinterpret_cast<char16_t**>(m.wParam);
      // With three files and an lParam of 2, two names are written, so the caller's array needs no
      // more than lParam entries.
      const size_t n = std::min(files.size(), static_cast<size_t>(m.lParam));
      for (size_t i = 0; i < n; ++i) Write(files[i], names[i]);
      return namesWritten.value_or(static_cast<LRESULT>(n));
    }
    case npp::NPPM_GETCURRENTSCINTILLA:
      *reinterpret_cast<int*>(m.lParam) = currentView;
      return 1;
    case npp::NPPM_GETCURRENTDOCINDEX:
      return m.lParam == 1 ? secondShown : m.lParam == 0 ? primaryShown : -1;
    case npp::NPPM_OPENFILE:
      m.text = TextAt(reinterpret_cast<const char16_t*>(m.lParam));
      // A failed open leaves path and view as they were; only 0 makes the new file current.
      if (openResult == 0) {
        currentPath = {m.text};
        currentView = std::any_of(secondFiles.begin(), secondFiles.end(), [&](const FakeText& f) { return f.text == m.text; }) ? 1 : 0;
      }
      return openResult;
    case npp::NPPM_MODELESSDIALOG:
    case npp::NPPM_DMMSHOW:
    case npp::NPPM_DMMHIDE:
      m.windowVisible = WindowVisible(m.lParam);
      return 0;
    case npp::NPPM_DMMREGASDCKDLG: {
      const auto* data = reinterpret_cast<const TToolbarData*>(m.lParam);
      m.toolbar = *data;
      // The record holds pointers, so the texts are copied now; the caller's strings need not
      // outlive the request.
      m.title = TextAt(data->Title);
      m.additionalInfo = TextAt(data->AdditionalInfo);
      m.moduleName = TextAt(data->ModuleName);
      m.windowVisible = WindowVisible(reinterpret_cast<LPARAM>(data->ClientHandle));
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT FakeHost::AnswerEditor(FakeMessage& m, bool main) {
  switch (m.msg) {
    case npp::SCI_GETCURRENTPOS:
      return main ? mainCaret : secondCaret;
    case npp::SCI_LINEFROMPOSITION: {
      if (!main) return secondLine;
      const auto line = mainLines.find(static_cast<LRESULT>(m.wParam));
      // A position missing from the map gives -1, so asking about the wrong caret shows up as a
      // wrong line.
      return line == mainLines.end() ? -1 : line->second;
    }
    default:
      return 0;
  }
}
