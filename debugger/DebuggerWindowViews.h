// The main window's side of the controller's ports: its controls and tool
// windows as the views, message boxes owned by the window, and the
// listening socket as the listener switch.
#pragma once

#include <cstdint>

#include "protocol/DbgpPlatform.h"
#include "controller/SessionPorts.h"

class TDbgpListener;
class TDebuggerWindow;

class TDebuggerWindowViews : public ISessionViews {
 public:
  explicit TDebuggerWindowViews(TDebuggerWindow& form) : form_(form) {}

  void ShowToolbar(const TToolbarState& toolbar) override;
  void ShowListenerCaption(const std::string& caption) override;
  void ShowConnections(const std::vector<std::string>& items, int selected) override;
  void DrawAttention() override;
  void AddLog(const std::vector<std::string>& lines) override;
  void AddOutput(const std::string& text) override;
  void ClearOutput() override;
  void SetStack(const TStackList& stack) override;
  void ClearStack() override;
  void SetContext(int context, int depth, const TPropertyItems& vars) override;
  void ShowContextState(int context, const TContextState& state) override;
  void ClearContexts() override;
  void ShowEval(const TPropertyItems& vars) override;
  bool HasWatches() override;
  void AnnounceWatches() override;
  void ShowWatches(const TPropertyItems& vars) override;
  void ShowBreakpoints(const TBreakpoints& list) override;
  bool AskEval(std::string& expression) override;

 private:
  TDebuggerWindow& form_;
};

// A modal message box owned by the main window.
class TDebuggerWindowMessages : public IUserMessages {
 public:
  explicit TDebuggerWindowMessages(TDebuggerWindow& form) : form_(form) {}
  void ShowMessage(const std::string& text) override;

 private:
  TDebuggerWindow& form_;
};

// The listening socket on all IPv4 addresses (engines connect from other
// machines) and the configured port.
class TDebuggerWindowListener : public IListenerSwitch {
 public:
  explicit TDebuggerWindowListener(TDbgpListener& listener) : listener_(listener) {}
  bool IsListening() const override;
  bool Open(std::string& error) override;
  void Close() override;
  uint16_t port = 9003;

 private:
  TDbgpListener& listener_;
};
