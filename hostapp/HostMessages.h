// The host's answers to the messages plugins send to the main window.
#pragma once

#include <QString>
#include <functional>
#include <set>

#include "host/NppPlatform.h"
#include "hostapp/HostVersion.h"

class DockPanel;
class EditorView;
class EditorViews;
class PluginMenu;
class QToolBar;

struct THostSettings {
  QString ConfigDir;
  THostVersion Version;
};

// Buffer sizes for the text requests that announce no capacity (wParam 0):
// the smallest buffer the plugin framework passes for each.
inline constexpr size_t CurrentPathUnits = 300;
inline constexpr size_t CurrentWordUnits = 800;
inline constexpr size_t OpenFileNameUnits = 500;

class HostMessages {
 public:
  HostMessages(EditorViews& views, DockPanel& docks, PluginMenu& menu, QToolBar& toolbar, THostSettings settings)
      : views_(views), docks_(docks), menu_(menu), toolbar_(toolbar), settings_(std::move(settings)) {}

  // 0 for a message the host does not know.
  LRESULT Answer(UINT msg, WPARAM wParam, LPARAM lParam);
  const std::set<HWND>& ModelessDialogs() const { return modeless_; }
  // Where the host says what a plugin's request could not do (a file it
  // asked to open that cannot be).
  void OnReport(std::function<void(const QString&)> report) { report_ = std::move(report); }

 private:
  LRESULT OpenFileCount(LPARAM view) const;
  LRESULT ModelessDialog(WPARAM op, HWND window);
  LRESULT OpenFileNames(const EditorView& view, char16_t** buffers, LPARAM count) const;
  LRESULT AddToolbarIcon(WPARAM cmdId, LPARAM icons);
  LRESULT CurrentWord(size_t capacity, char16_t* buffer) const;

  EditorViews& views_;
  DockPanel& docks_;
  PluginMenu& menu_;
  QToolBar& toolbar_;
  const THostSettings settings_;
  std::function<void(const QString&)> report_;
  // The plugin windows registered as modeless dialogs.
  std::set<HWND> modeless_;
};
