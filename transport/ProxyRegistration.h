// The listener's registration with a DBGp proxy: while the listener is
// open the proxy passes each engine with the IDE key on to it. Each
// command goes on a connection of its own, one after the other, and its
// answer comes back through the event loop; nothing waits for it, except
// the last proxystop when the program ends (see the destructor).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QTimer>

#include "protocol/ProxyCommands.h"

class QTcpSocket;

struct TProxySettings {
  std::string host;
  uint16_t port = 9001;
  std::string idekey;
  // A proxy is used.
  bool Given() const { return !host.empty(); }
};

enum class TProxyState {
  Off,          // not registered, and nothing asked
  Registering,  // proxyinit sent
  Registered,   // the proxy passes engines of the key on
  Refused,      // the proxy said no (the key taken, for one)
  Unreachable,  // no answer from the proxy
  Lost,         // registered, then the proxy went away (and forgot the key)
};

class TProxyRegistration : public QObject {
 public:
  // How often a registered listener looks whether its proxy is still there,
  // and how long a command may take.
  explicit TProxyRegistration(int checkMs = 5000, int answerMs = 5000, QObject* parent = nullptr);
  // Sends what is still to send with a bounded wait (the event loop may not
  // run again): a registration must not outlive the program.
  ~TProxyRegistration() override;

  // Registers listenPort under the key; an earlier registration is stopped
  // first.
  void Register(const TProxySettings& settings, uint16_t listenPort);
  // proxystop for a registration that is or may be there; Off at once.
  void Unregister();
  // Sends the commands still queued now, waiting at most about a second
  // for each; for the end of the program.
  void FlushNow();

  TProxyState State() const { return state_; }
  // "proxy 127.0.0.1:9001: registered as ALICE" and the like; empty
  // without a proxy.
  std::string StateText() const;

  // The state changed.
  void OnChange(std::function<void()> cb) { FOnChange = std::move(cb); }
  // Something the user must know: a refusal, a proxy that cannot be
  // reached or went away; the text names the proxy and says what to do.
  void OnProblem(std::function<void(const std::string&)> cb) { FOnProblem = std::move(cb); }

 private:
  struct TCommand {
    std::string bytes;
    bool init = false;
  };
  void Queue(TCommand command);
  void SendNext();
  void Answered(const TProxyAnswer& answer);
  void Failed(const std::string& reason);
  // Looks whether the proxy still takes connections.
  void Check();
  // Ends the probe on its way; false when none was.
  bool EndProbe();
  void ProxyGone(const std::string& reason);
  void SetState(TProxyState state);
  void Problem(const std::string& text);
  std::string ProxyName() const;

  const int check_ms_;
  const int answer_ms_;
  TProxySettings settings_;
  uint16_t listen_port_ = 0;
  TProxyState state_ = TProxyState::Off;
  std::deque<TCommand> queue_;
  // The command on its way: its connection and what came back so far.
  std::unique_ptr<QTcpSocket> socket_;
  TCommand current_;
  bool written_ = false;
  std::string received_;
  QTimer answer_timer_;
  QTimer check_timer_;
  QTimer probe_timer_;
  std::unique_ptr<QTcpSocket> probe_;
  std::function<void()> FOnChange;
  std::function<void(const std::string&)> FOnProblem;
};
