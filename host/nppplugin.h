// The plugin side of the host's plugin interface: the base class behind the
// six exported entry points, with the menu-command table the host reads and
// the helpers through which the plugin asks the host about its documents.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "host/NppMessages.h"
#include "host/NppPlatform.h"
#include "host/NppRecords.h"

class TNppPlugin {
 public:
  TNppPlugin();
  virtual ~TNppPlugin();
  TNppPlugin(const TNppPlugin&) = delete;
  TNppPlugin& operator=(const TNppPlugin&) = delete;

  void SetInfo(const TNppData& data);
  const char16_t* GetName() const { return reinterpret_cast<const char16_t*>(PluginName.utf16()); }
  _TFuncItem* GetFuncsArray(int32_t& FuncsCount);

  int AddFuncItem(const QString& name, PFuncPluginCmd proc);
  int AddFuncItem(const QString& name, PFuncPluginCmd proc, TShortcutKey* shortcut);
  static TShortcutKey* MakeShortcutKey(bool ctrl, bool alt, bool shift, uint8_t key);
  int32_t CmdIdFromDlgId(int DlgId) const;

  virtual void BeNotified(TSciNotification* sn);
  virtual void MessageProc(TMessage& msg);
  virtual void DoNppnToolbarModification() {}
  virtual void DoNppnShutdown() {}

  // The current document's path and the caret line (from 0) of the view
  // the user works in.
  void GetFileLine(QString& filename, int& Line) const;
  // The documents of both views: the primary view's, then the second's.
  void GetOpenFiles(QStringList& files) const;
  QString GetWord() const;
  // The file becomes the current document, in the view that holds it.
  bool DoOpen(const QString& filename) const;
  bool DoOpen(const QString& filename, int Line) const;
  QString GetPluginsConfigDir() const;
  // Major version in the high word, minor in the low word.
  uint32_t GetNppVersion() const;
  bool IsNppCompatible() const;
  bool NppHasTextRangeFull() const;

  // The editor of the view the user works in, the host's current view:
  // its document is the current one.
  HWND CurrentEditor() const;
  // npp::MAIN_VIEW or npp::SUB_VIEW for the editor of that view, -1 for any
  // other window.
  int ViewOf(HWND editor) const;
  // The path of the document the view shows; empty when it shows none.
  QString ShownPath(int view) const;

  LRESULT SendToNpp(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return VireoSendMessage(NppData.NppHandle, msg, wParam, lParam);
  }
  // To the current view's editor, which shows the current document.
  LRESULT SendToEditor(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return VireoSendMessage(CurrentEditor(), msg, wParam, lParam);
  }
  // To both views' editors: what belongs to a view (marker looks, the
  // dwell time) and not to the document it shows.
  void SendToEachEditor(UINT msg, WPARAM wParam, LPARAM lParam) const;

  QString PluginName;
  // Appended only in the derived class's constructor: the host keeps the
  // address it was given and writes each CmdID through it.
  std::vector<_TFuncItem> FuncArray;
  TNppData NppData;

 protected:
  // Asks the host for a text into a buffer of `units` UTF-16 units.
  QString HostText(UINT msg, WPARAM wParam, size_t units) const;
  // The paths of one view's documents, in its order.
  QStringList OpenFilesOf(int view) const;

 private:
  void ReleaseHostWindows();
};

// Answers for the version table: major in the high 16 bits.
bool NppVersionIsCompatible(uint32_t version);
bool NppVersionHasTextRangeFull(uint32_t version);
// Whether the host's zero-padded form (wParam 1) is the one to use.
bool NppVersionWantsPadded(uint32_t version);

// The one plugin object of a module; each plugin module defines it. The
// exported entry points forward to it.
TNppPlugin& NppPluginObject();
