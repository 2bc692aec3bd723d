// What the session controller needs of the editor, of the tool windows and
// of the listener. The main window supplies them over the host's editor
// handle, its tool windows and its listening socket; tests supply fakes.
// Plain C++ only, so the controller is tested without widgets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/DbgpTypes.h"

// The editor's main view. Lines count from 1 here; the implementation does
// the conversion to the editor's lines from 0, in one place.
class IEditorPort {
 public:
  virtual ~IEditorPort() = default;
  // Full path of the current document and the caret's line.
  virtual void GetFileLine(std::string& filename, int& line) = 0;
  virtual std::vector<std::string> GetOpenFiles() = 0;
  // The word at the caret.
  virtual std::string GetWord() = 0;
  // Opens the file or switches to it, in whichever view holds it; false
  // when the editor cannot.
  virtual bool DoOpen(const std::string& filename) = 0;
  // The same, then moves the caret to the line.
  virtual bool DoOpen(const std::string& filename, int line) = 0;
  // Markers of the current document, in the view that shows it. MarkerAdd
  // returns the marker's handle, which the editor keeps on its line while
  // the text is edited.
  virtual int MarkerAdd(int line, int marker) = 0;
  virtual void MarkerDelete(int line, int marker) = 0;
  // The current line's markers (arrow and background) go from the
  // documents of both views: there is one current line, wherever it was
  // drawn.
  virtual void MarkerDeleteAll(int marker) = 0;
  virtual void MarkerDeleteHandle(int handle) = 0;
  // The line that carries the marker, or 0 when the editor does not know it.
  virtual int MarkerLineFromHandle(int handle) = 0;
  virtual void SetMouseDwellTime(int milliseconds) = 0;
  virtual void CallTipCancel() = 0;
};

// What a context window says about its variables besides them: the stack
// frame they are of (the local context; empty for none) and whether the
// engine has moved on since they came.
struct TContextState {
  std::string frame;
  bool stale = false;
  bool operator==(const TContextState&) const = default;
};

// Which toolbar buttons are enabled.
struct TToolbarState {
  bool step = false;  // step into, over, out, run to, run, stop
  bool eval = false;
  bool breakpoint = false;
};

// The main window's own controls and its tool windows.
class ISessionViews {
 public:
  virtual ~ISessionViews() = default;
  virtual void ShowToolbar(const TToolbarState& toolbar) = 0;
  // The listener button's caption: the action its next click performs.
  virtual void ShowListenerCaption(const std::string& caption) = 0;
  // The connections list: every item's text and the selected index. The
  // list's hint is the selected item's text.
  virtual void ShowConnections(const std::vector<std::string>& items, int selected) = 0;
  // An engine connected: flash the host window and show the main window.
  virtual void DrawAttention() = 0;
  // Lines for the raw console (dropped when it does not exist).
  virtual void AddLog(const std::vector<std::string>& lines) = 0;
  // The script's output, as the engine copies it; cleared for each engine
  // that announces itself.
  virtual void AddOutput(const std::string& text) = 0;
  virtual void ClearOutput() = 0;
  // A line of its own among the script's output: what the engine says
  // besides it (a warning, an xdebug_notify() value, an exception stop).
  virtual void AddOutputLine(const std::string& text) = 0;
  // The line above the tool windows that says why the active engine
  // stopped (an exception's class, code and message); empty text hides it.
  virtual void ShowStopReason(const std::string& text) = 0;

  virtual void SetStack(const TStackList& stack) = 0;
  virtual void ClearStack() = 0;
  // A line beside the stack that says why the editor does not show the
  // frame's place; empty text takes it away.
  virtual void ShowStackNote(const std::string& note) = 0;
  // Context 0 is the local window, 1 the global one; depth is the stack
  // depth the variables were asked for (-1: the engine's default, the top
  // frame), where more of them is asked for too.
  virtual void SetContext(int context, int depth, const TPropertyItems& vars) = 0;
  virtual void ShowContextState(int context, const TContextState& state) = 0;
  // The contexts the active engine has (empty: none, or no engine): each
  // beyond the local and global ones gets a window of its own, named as the
  // engine names it, which tells ContextShown when the user shows it.
  virtual void ShowContextNames(const TContextNames& names) = 0;
  virtual void ClearContexts() = 0;
  // An eval result; reuses the last result window when the prompt says so.
  virtual void ShowEval(const TPropertyItems& vars) = 0;

  // The watches window: whether it exists, asking it to announce its list
  // again (which comes back through WatchesChange) and showing values.
  virtual bool HasWatches() = 0;
  virtual void AnnounceWatches() = 0;
  virtual void ShowWatches(const TPropertyItems& vars) = 0;

  // The breakpoints window shows the list (which the controller owns), and
  // the session file keeps it.
  virtual void ShowBreakpoints(const TBreakpoints& list) = 0;

  // The eval prompt, filled with text; true with the text to evaluate when
  // the user confirmed it.
  virtual bool AskEval(std::string& expression) = 0;

  // A message that proposes something the user may do at once: a button
  // named action, and one to decline. The call returns at once; answer runs
  // later, once, with true when the user chose the action and false when
  // they declined or closed the message.
  virtual void OfferAction(const std::string& text, const std::string& action,
                           std::function<void(bool accepted)> answer) = 0;
};

// The listening socket.
class IListenerSwitch {
 public:
  virtual ~IListenerSwitch() = default;
  virtual bool IsListening() const = 0;
  // Opens every port and socket it is given. Returns false when none
  // opened; error then names, for each that did not open, the address, the
  // port and the system's reason (also when others did open).
  virtual bool Open(std::string& error) = 0;
  virtual void Close() = 0;
};
