/*
 * Translates a window message number and its two integer parameters into calls on the views,
 * docks, plugin menu and toolbar, and the outcome back into one integer. Answer is the entry
 * point: it casts the parameters to the pointer or number each message carries and leaves the
 * longer cases to the private methods. Texts go out through WriteWholeText and WriteCutText into
 * buffers that belong to the sender. The set of modeless dialogs is what stays here from one
 * message to the next.
 */
#include "hostapp/HostMessages.h"

#include <algorithm>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>

#include "host/NppMessages.h"
#include "host/NppRecords.h"
#include "hostapp/DockPanel.h"
#include "hostapp/EditorViews.h"
#include "hostapp/HostText.h"
#include "hostapp/PluginMenu.h"

namespace {
// lParam of NPPM_GETNBOPENFILES.
constexpr LPARAM AllOpenFiles = 0;

// A sender that passes 800 gets 800 units; one that passes 0 gets the fallback, 300 for the
// current path.
size_t Capacity(WPARAM announced, size_t fallback) { return announced != 0 ? announced : fallback; }
}  // namespace

LRESULT HostMessages::Answer(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* text = reinterpret_cast<char16_t*>(lParam);
  switch (msg) {
    case npp::NPPM_GETNBOPENFILES: return OpenFileCount(lParam);
    case npp::NPPM_MODELESSDIALOG: return ModelessDialog(wParam, reinterpret_cast<HWND>(lParam));
    case npp::NPPM_GETOPENFILENAMESPRIMARY:
      return OpenFileNames(views_.Primary(), reinterpret_cast<char16_t**>(wParam), lParam);
    case npp::NPPM_GETOPENFILENAMESSECOND:
      return OpenFileNames(views_.Second(), reinterpret_cast<char16_t**>(wParam), lParam);
    case npp::NPPM_GETCURRENTDOCINDEX:
      // Any other view number answers -1 rather than being taken for the primary view.
      if (lParam != npp::MAIN_VIEW && lParam != npp::SUB_VIEW) return -1;
      return (lParam == npp::SUB_VIEW ? views_.Second() : views_.Primary()).CurrentIndex();
    case npp::NPPM_DMMSHOW:
      if (HostDock* dock = docks_.Find(reinterpret_cast<HWND>(lParam))) {
        dock->show();
        dock->raise();
      }
      return 0;
    case npp::NPPM_DMMHIDE:
      if (HostDock* dock = docks_.Find(reinterpret_cast<HWND>(lParam))) dock->hide();
      return 0;
    case npp::NPPM_DMMREGASDCKDLG:
      // A null record is turned away before the dereference; otherwise the pointer from Register
      // becomes 1 or 0.
      return lParam != 0 && docks_.Register(*reinterpret_cast<const TToolbarData*>(lParam)) != nullptr;
    case npp::NPPM_ADDTOOLBARICON: return AddToolbarIcon(wParam, lParam);
    // wParam goes on as the capacity unchanged, without the fallback that the path and word
    // requests have.
    case npp::NPPM_GETPLUGINSCONFIGDIR: return WriteWholeText(text, wParam, settings_.ConfigDir);
    case npp::NPPM_GETNPPVERSION: return wParam != 0 ? settings_.Version.Padded() : settings_.Version.Plain();
    case npp::NPPM_OPENFILE: {
      // This request answers 0 for an opened file and 1 for a failure, a null path included.
      if (text == nullptr) return 1;
      QString error;
      const QString path = QString::fromUtf16(text);
      // With TOpener::Plugin, a file that is already open is activated but not marked as the
      // user's, and that mark decides what MainWindow::SaveSession writes.
      if (views_.Open(views_.Active(), path, error, TOpener::Plugin)) return 0;
      if (report_) report_(QStringLiteral("cannot open %1: %2").arg(path, error));
      return 1;
    }
    case npp::NPPM_GETCURRENTSCINTILLA:
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = &views_.Active() == &views_.Second() ? 1 : 0;
      return 1;
    case npp::NPPM_GETFULLCURRENTPATH:
      return WriteWholeText(text, Capacity(wParam, CurrentPathUnits), views_.Active().CurrentPath());
    case npp::NPPM_GETCURRENTWORD: return CurrentWord(Capacity(wParam, CurrentWordUnits), text);
    default: return 0;
  }
}

LRESULT HostMessages::OpenFileCount(LPARAM view) const {
  switch (view) {
    case AllOpenFiles: return views_.Primary().Count() + views_.Second().Count();
    case npp::PRIMARY_VIEW: return views_.Primary().Count();
    case npp::SECOND_VIEW: return views_.Second().Count();
    default: return 0;
  }
}

LRESULT HostMessages::ModelessDialog(WPARAM op, HWND window) {
  if (window == nullptr) return 0;
  if (op == npp::MODELESSDIALOGADD) {
    // A set holds a window once however often it is added, so one removal is enough; removing it
    // again answers 0.
    modeless_.insert(window);
    return reinterpret_cast<LRESULT>(window);
  }
  if (op == npp::MODELESSDIALOGREMOVE && modeless_.erase(window) != 0) return reinterpret_cast<LRESULT>(window);
  return 0;
}

LRESULT HostMessages::OpenFileNames(const EditorView& view, char16_t** buffers, LPARAM count) const {
  if (buffers == nullptr || count <= 0) return 0;
  // written is both the answer and the next free buffer, so a skipped name leaves no gap: of three
  // names with the second too long, buffers 0 and 1 get the first and third, and the answer is 2.
  LRESULT written = 0;
  // A name too long for its buffer is left out rather than cut.
  for (int i = 0; i < view.Count() && written < count; ++i)
    if (WriteWholeText(buffers[written], OpenFileNameUnits, view.PathAt(i))) ++written;
  return written;
}

LRESULT HostMessages::AddToolbarIcon(WPARAM cmdId, LPARAM icons) {
  QAction* action = menu_.Action(static_cast<int32_t>(cmdId));
  if (action == nullptr || icons == 0) return 0;
  const auto* record = reinterpret_cast<const TToolbarIcons*>(icons);
  // The icon is preferred to the bitmap. With neither, the action still joins the toolbar, its
  // icon unchanged.
  if (record->hToolbarIcon != nullptr)
    action->setIcon(*reinterpret_cast<const QIcon*>(record->hToolbarIcon));
  else if (record->hToolbarBmp != nullptr)
    action->setIcon(QIcon(*static_cast<const QPixmap*>(record->hToolbarBmp)));
  toolbar_.addAction(action);
  return 1;
}

LRESULT HostMessages::CurrentWord(size_t capacity, char16_t* buffer) const {
  if (buffer == nullptr || capacity == 0) return 0;
  QsciScintilla& editor = *views_.Active().Editor();
  // The selection when there is one, as a user selects "$total" or
  // "$cart->items" to evaluate it; otherwise the word at the caret.
  long start = editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  long end = editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  if (start == end) {
    const long pos = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // The 1 restricts the range to word characters: with none next to the caret, start and end
    // both stay at pos and the buffer gets empty text.
    start = editor.SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(pos), 1L);
    end = editor.SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, static_cast<unsigned long>(pos), 1L);
  }
  // No more bytes than the buffer can take in UTF-16 units: a selection of a
  // whole large document is not copied to be cut.
  end = std::min(end, start + static_cast<long>(capacity) * 3);
  // One byte more than the range, for the zero that Scintilla writes after the text; chop takes it
  // off again. A range of 5 bytes needs 6.
  QByteArray word(end - start + 1, '\0');
  editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, word.data());
  word.chop(1);
  WriteCutText(buffer, capacity, QString::fromUtf8(word));
  return 1;
}
