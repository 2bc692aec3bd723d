// The main debugger window: a toolbar row (stepping, breakpoint, eval, the
// listener switch, the raw console), the list of connected engines, and the
// tool windows docked below it. It owns the listener and every tool window;
// what it does with an engine's packets lives in the session controller,
// which this window only wires to its controls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <vector>

#include <QHostAddress>
#include <QList>
#include <QString>

#include "config/ListenEndpoints.h"
#include "host/NppDockingForm.h"
#include "protocol/DbgpTypes.h"
#include "transport/ProxyRegistration.h"
#include "controller/DebuggerPlugin.h"
#include "windows/DebugFormOwner.h"

class QComboBox;
class QLabel;
class QMainWindow;
class QToolButton;
class QPushButton;
class TDbgpListener;
class TDbgpConnection;
class TDebugBreakpointsForm;
class TDebugContextForm;
class TDebugEvalForm;
class TDebugRawForm;
class TDebugOutputForm;
class TDebugStackForm;
class TDebugVarForm;
class TDebugWatchForm;
class TDebugSession;
class TDebuggerWindowViews;
class TDebuggerWindowListener;
class TDebuggerWindowMessages;
class TSessionStore;
class TNppEditorPort;
class QDockWidget;
class QResizeEvent;

// The property of an eval result window that names the engine its values
// are of.
inline constexpr char kEngineOfValues[] = "vireoEngineOfValues";

// The kinds of tool window that Open shows.
enum class TDebugChildType { dctWatches, dctGlobalContext, dctLocalContext, dctBreakpoints, dctStack };

class TDebuggerWindow : public TNppDockingForm, public IDebugFormOwner {
  Q_OBJECT

 public:
  // The window starts with the listener closed ("Turn ON"); the owner sets
  // the port (SetListenPort) and switches it on with ToggleListener.
  // Closing the window frees it.
  TDebuggerWindow(TNppPlugin* NppParent, IDebuggerPlugin& plugin);
  // Closes every listed connection, then the listener.
  ~TDebuggerWindow() override;

  // --- commands of the plugin's menu and of the toolbar ---
  void DoResume(TRun run);
  void StepInto();
  void StepOver();
  void StepOut();
  void Run();
  void Stop();
  // Run to the caret line with a temporary breakpoint.
  void RunToCaret();
  // Toggle a breakpoint at the caret line.
  void ToggleBreakpointAtCaret();
  // Set or remove a line breakpoint; line counts from 1.
  void ToggleBreakpoint(const std::string& filename, int line);
  void SetLogpoint(const std::string& filename, int line, const std::string& message);
  // The editor shows another document: it gets its breakpoints' markers.
  void DocumentShown();
  // The eval prompt, filled with the word at the caret.
  void DoEval();
  // Sends an eval of the expression to the active engine.
  void DoEval(const std::string& expression);
  // Makes sure the tool window exists and is wired; shows and focuses it
  // when show is set.
  void Open(TDebugChildType kind, bool show);
  // Passes the settings to the active engine.
  void UpdateConfig();
  // The listener switch: closes the active engine, then opens or closes
  // the listener; the caption names the next action.
  void ToggleListener();
  void EvalWordAtCaret();
  void ShowRawConsole();

  // --- the window's layout, kept in the plugin's settings directory ---
  // The sizes of the dock in the host, of the tool windows' groups and of
  // their columns, written to vireo-window.ini; RestoreLayout puts back
  // what the file holds (nothing when there is none).
  void SaveLayout();
  void RestoreLayout();

  // --- the listener ---
  // The port the listener opens on; 0 lets the system choose one.
  void SetListenPort(uint16_t port);
  // The address and the TCP ports and Unix sockets to open at once.
  void SetListenEndpoints(const QHostAddress& address, const std::vector<TListenEndpoint>& endpoints);
  // The DBGp proxy registered with while listening (none when not given).
  void SetProxy(const TProxySettings& proxy);
  TProxyState ProxyState() const;
  // The first TCP port set, or while listening the first one bound (0:
  // none).
  uint16_t ListenPort() const;
  // The label beside the engine list: what is open, and the proxy's state.
  void ShowListenerState();
  // Shows text on the line above the tool windows; empty text hides it.
  void ShowStopReason(const std::string& text);
  bool IsListening() const;

  // The value tip through the session (TDebugSession::ShowValueTip).
  void ShowValueTip(const std::string& expression, std::function<void(const std::string&)> show);
  void EndValueTip();

  // --- session state ---
  // The active connection, or null.
  TDbgpConnection* sock() const;
  TDbgpState state() const;
  TDbgpConnection* ActiveConnection() override { return sock(); }
  // The settings' max_children.
  int ChildrenShown() override;

  // --- controls ---
  QToolButton* StepIntoButton = nullptr;
  QToolButton* StepOverButton = nullptr;
  QToolButton* StepOutButton = nullptr;
  QToolButton* RunToCaretButton = nullptr;
  QToolButton* RunButton = nullptr;
  QToolButton* StopButton = nullptr;
  QToolButton* BreakpointButton = nullptr;
  QToolButton* EvalButton = nullptr;
  QPushButton* ListenerButton = nullptr;
  QPushButton* RawConsoleButton = nullptr;
  QComboBox* EngineList = nullptr;
  QLabel* ListenerState = nullptr;
  // Why the active engine stopped, when at an exception; hidden otherwise.
  QLabel* StopReason = nullptr;
  TDbgpListener* Listener = nullptr;

  // --- tool windows, owned by this window ---
  TDebugStackForm* StackForm = nullptr;
  TDebugContextForm* LocalContextForm = nullptr;
  TDebugContextForm* GlobalContextForm = nullptr;
  // The windows of the other contexts engines have named, by context id, in
  // the contexts' group; made when an engine first names one.
  std::map<int, TDebugContextForm*> MoreContextForms;
  // The window of a context: local, global or one of those; null for none.
  TDebugContextForm* ContextForm(int context) const;
  TDebugEvalForm* EvalForm = nullptr;
  TDebugRawForm* RawForm = nullptr;
  TDebugOutputForm* OutputForm = nullptr;
  TDebugBreakpointsForm* BreakpointsForm = nullptr;
  TDebugVarForm* EvalVarForm = nullptr;
  TDebugWatchForm* WatchForm = nullptr;

 protected:
  // The designed client area; the controls sit at fixed places, so no
  // layout gives the host a size to start from.
  QSize sizeHint() const override;
  void FormClose(TCloseAction& Action) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The engine list and the listener's state along the toolbar's row.
  void PlaceEngineRow();
  friend class TDebuggerWindowViews;
  void CreateControls();
  void WireListener();
  // Creates, docks and wires the tool windows.
  void CreateToolWindows();
  void FitDockArea();
  // A window for each context beyond the local and global ones.
  void ShowContextNames(const TContextNames& names);
  // The tool windows below the toolbar and the stop reason's line.
  void PlaceDockArea();
  // Docks A and B as one tabbed group along the bottom of the docking
  // area; returns the group's first dock.
  QDockWidget* TabDockPair(QMainWindow* area, TNppDockingForm* A, TNppDockingForm* B);
  // The dock that holds a tool window, made on first use.
  QDockWidget* DockOf(TNppDockingForm* form);
  // Puts the breakpoints and watches of the last session back into their
  // windows, and writes them to the session file on every later change.
  void RestoreSession();
  void SaveSession();
  // The engine has gone: the eval results and inspectors of its values say
  // so, and the raw console when no engine is left to send to.
  void MarkEndedEngine(const TDbgpConnection& s);

  IDebuggerPlugin& plugin_;
  // The docking area below the toolbar row.
  QMainWindow* DockArea = nullptr;
  std::unique_ptr<TDebuggerWindowMessages> messages_;
  std::unique_ptr<TNppEditorPort> editor_;
  std::unique_ptr<TDebuggerWindowViews> views_;
  std::unique_ptr<TDebuggerWindowListener> listener_;
  std::unique_ptr<TDebugSession> session_;
  std::unique_ptr<TSessionStore> store_;
  // Set while RestoreSession fills the windows: the file is not rewritten
  // with a part of what it holds.
  bool restoring_ = false;
  // The column widths each tool window's tree started with, by the name of
  // its dock; kept in the layout beside the widths at shutdown.
  std::map<QString, QList<int>> columnStarts_;
};
