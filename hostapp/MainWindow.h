// vireo-host's main window: two editor views with the Find bar under them,
// the File, Edit, View and Plugins menus, the plugins' toolbar buttons and
// their docked windows. Its window handle is the one plugins send their host
// messages to.
#pragma once

#include <QMainWindow>
#include <memory>

#include "host/NppRecords.h"
#include "hostapp/HostOptions.h"

class DockPanel;
class EditorView;
class EditorViews;
class FindBar;
class HostMessages;
class PluginHost;
class PluginMenu;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(const THostOptions& options);
  ~MainWindow() override;

  // Opens the files (without any, those of the last run), loads the plugins
  // and tells them the host is ready.
  void Start();
  // Remembers the window and the open files, tells the plugins the host
  // shuts down, takes their menus, buttons and windows away and unloads
  // them. Runs once; the destructor runs it too.
  void Shutdown();

  HWND Handle() const { return handle_; }
  EditorViews& Views() const { return *views_; }
  DockPanel& Docks() const { return *docks_; }
  PluginMenu& Menu() const { return *menu_; }
  QMenu* PluginsMenu() const { return pluginsMenu_; }
  QToolBar* ToolBar() const { return toolBar_; }
  FindBar& Find() const { return *findBar_; }
  const PluginHost& Plugins() const { return *plugins_; }
  const HostMessages& Messages() const { return *messages_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  static LRESULT WndProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam);
  void BuildMenus();
  void BuildEditMenu();
  // Plugins may not take the keys of the host's menus.
  void ReserveHostShortcuts();
  QStringList PluginPaths();
  void LoadPlugin(const QString& path);
  void ConnectNotifications(EditorView& view);
  void ForwardEditorNotification(const EditorView& from, uint32_t code, int position, int modifiers, int margin, int x,
                                 int y);
  void RestoreSession();
  void SaveSession();
  // On standard error and in the status bar.
  void Report(const QString& text);

  void OpenFiles();
  void SaveCurrent();
  void SaveCurrentAs();
  void GoToLine();
  void CloseCurrent();
  // Asks about unsaved changes; false when the user cancels or saving fails.
  bool KeepOrSave(EditorView& view, int index);
  void CloseDocument(EditorView& view, int index);
  bool SaveDocument(EditorView& view, int index);

  const THostOptions options_;
  EditorViews* views_;
  FindBar* findBar_;
  QMenu* pluginsMenu_ = nullptr;
  QToolBar* toolBar_;
  HWND handle_;
  std::unique_ptr<PluginMenu> menu_;
  std::unique_ptr<DockPanel> docks_;
  std::unique_ptr<HostMessages> messages_;
  TNppData nppData_{};
  std::unique_ptr<PluginHost> plugins_;
  bool shutDown_ = false;
  QMetaObject::Connection activation_;
};
