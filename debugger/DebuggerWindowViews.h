// The main window's side of the controller's ports: its controls and tool
// windows as the views, message boxes owned by the window, and the
// listening socket as the listener switch.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QMessageBox>
#include <QPointer>

#include "config/ListenEndpoints.h"
#include "protocol/DbgpPlatform.h"
#include "controller/SessionPorts.h"
#include "transport/ProxyRegistration.h"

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
  void AddOutputLine(const std::string& text) override;
  void ShowStopReason(const std::string& text) override;
  void SetStack(const TStackList& stack) override;
  void ClearStack() override;
  void ShowStackNote(const std::string& note) override;
  void SetContext(int context, int depth, const TPropertyItems& vars) override;
  void ShowContextState(int context, const TContextState& state) override;
  void ClearContexts() override;
  void ShowContextNames(const TContextNames& names) override;
  void ShowEval(const TPropertyItems& vars) override;
  bool HasWatches() override;
  void AnnounceWatches() override;
  void ShowWatches(const TPropertyItems& vars) override;
  void ShowBreakpoints(const TBreakpoints& list) override;
  bool AskEval(std::string& expression) override;
  void OfferAction(const std::string& text, const std::string& action,
                   std::function<void(bool accepted)> answer) override;

 private:
  TDebuggerWindow& form_;
};

// The main window's messages: one box at a time, shown without a nested
// event loop. Whatever an engine sends may give a message, and a box that
// waited in its own loop would handle the next packets inside it, each
// opening another box on top. A message that comes while the box is open
// goes to the Output window, and the box counts it.
//
// An offer (a message with a button for what it proposes) needs its box:
// one that comes while a box is open waits until it closes, and the user's
// answer is handed over after the box has gone, from the event loop.
class TDebuggerWindowMessages : public IUserMessages {
 public:
  explicit TDebuggerWindowMessages(TDebuggerWindow& form) : form_(form) {}
  void ShowMessage(const std::string& text) override;
  void Offer(const std::string& text, const std::string& action, std::function<void(bool accepted)> answer);

  // Offers beyond this many waiting go to the Output window as text, and
  // are answered as declined.
  static constexpr size_t kMaxWaitingOffers = 16;

 private:
  struct TOffer {
    std::string text;
    std::string action;
    std::function<void(bool)> answer;
  };
  bool BoxOpen() const { return box_ && box_->isVisible(); }
  // A new box of the text (the last one is gone).
  QMessageBox* OpenBox(const std::string& text, QMessageBox::Icon icon);
  // The box closed: the next waiting offer, if any, gets one.
  void BoxClosed();
  void ShowOffer(TOffer offer);
  void ShowCount();

  TDebuggerWindow& form_;
  QPointer<QMessageBox> box_;
  std::deque<TOffer> waiting_;
  // The messages that came while the box was open, and how many it says.
  int more_ = 0;
  int shown_more_ = 0;
};

// The listening sockets on the configured address (by default every IPv4
// address: engines connect from other machines) and ports, and the
// registration with a DBGp proxy while they are open.
class TDebuggerWindowListener : public IListenerSwitch {
 public:
  // shown: what is open and the proxy's state changed.
  TDebuggerWindowListener(TDbgpListener& listener, IUserMessages& messages, std::function<void()> shown);
  bool IsListening() const override;
  bool Open(std::string& error) override;
  void Close() override;
  // "Listening on 0.0.0.0:9003, unix:/run/user/1000/xdebug.sock; proxy
  // 10.0.0.5:9001: registered as ALICE", or "Not listening".
  std::string StateText() const;

  QHostAddress address = QHostAddress(QHostAddress::AnyIPv4);
  std::vector<TListenEndpoint> endpoints = {{{}, 9003}};
  TProxySettings proxy;
  TProxyRegistration registration;

 private:
  TDbgpListener& listener_;
  std::function<void()> shown_;
};
