/*
 * Runs a queue of proxy commands beside a state that changes as soon as the caller asks. Register
 * and Unregister append to the queue, SendNext opens a socket for the front command when none is
 * in use, and Answered or Failed releases that socket and calls SendNext again. The outcome of an
 * init counts only while the state is Registering. Once registered, a repeating timer opens bare
 * probe connections, and a failed one moves the state to Lost. FlushNow leaves this event-driven
 * path and sends the remaining stops over blocking sockets.
 */
#include "transport/ProxyRegistration.h"

#include <QTcpSocket>

namespace {

// The bounded waits of the program's last proxystop.
constexpr int kLastWaitMs = 1000;

// DBGp separates a command's arguments by blanks, so a key with one inside would not arrive whole:
// "ALICE" passes, "ALICE B" and "" do not.
bool IsOneWord(const std::string& key) {
  return !key.empty() && key.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

TProxyRegistration::TProxyRegistration(int checkMs, int answerMs, QObject* parent)
    : QObject(parent), check_ms_(checkMs), answer_ms_(answerMs) {
  answer_timer_.setSingleShot(true);
  connect(&answer_timer_, &QTimer::timeout, this,
          [this] { Failed("it did not answer within " + std::to_string(answer_ms_ / 1000) + " s"); });
  // Not single-shot: once started it fires every check_ms_ until Unregister, ProxyGone or FlushNow
  // stops it.
  connect(&check_timer_, &QTimer::timeout, this, [this] { Check(); });
  // A member, not a single-shot of Qt's: a timer left at the program's end
  // would be freed after the plugin module that holds its code is gone.
  probe_timer_.setSingleShot(true);
  connect(&probe_timer_, &QTimer::timeout, this, [this] { ProxyGone("it accepts no connection"); });
}

TProxyRegistration::~TProxyRegistration() {
  // Cleared first, because FlushNow can change the state and would otherwise call back into an
  // owner that may be half destroyed.
  FOnChange = nullptr;
  FOnProblem = nullptr;
  FlushNow();
}

std::string TProxyRegistration::ProxyName() const {
  // A colon in the host marks an IPv6 address, which needs brackets to set the port apart: "::1"
  // with 9001 gives "[::1]:9001".
  const bool v6 = settings_.host.find(':') != std::string::npos;
  return (v6 ? "[" + settings_.host + "]" : settings_.host) + ":" + std::to_string(settings_.port);
}

std::string TProxyRegistration::StateText() const {
  if (!settings_.Given()) return {};
  const std::string proxy = "proxy " + ProxyName() + ": ";
  switch (state_) {
    case TProxyState::Off: return proxy + "not registered";
    case TProxyState::Registering: return proxy + "registering as " + settings_.idekey + "...";
    case TProxyState::Registered: return proxy + "registered as " + settings_.idekey;
    case TProxyState::Refused: return proxy + "refused " + settings_.idekey;
    case TProxyState::Unreachable: return proxy + "not reached";
    case TProxyState::Lost: return proxy + "gone (turn the listener off and on)";
  }
  return {};
}

void TProxyRegistration::Register(const TProxySettings& settings, uint16_t listenPort) {
  // Must come before settings_ is replaced, since the stop command is built from the old key.
  Unregister();
  settings_ = settings;
  listen_port_ = listenPort;
  if (!settings_.Given()) return;
  if (!IsOneWord(settings_.idekey)) {
    SetState(TProxyState::Refused);
    Problem("The debugger cannot register with the DBGp proxy at " + ProxyName() + ": its IDE key \"" +
            settings_.idekey +
            "\" is not one word. Set proxy_idekey in the Config dialog to the key your engines send "
            "(xdebug.idekey, or XDEBUG_SESSION=KEY), then turn the listener off and on.");
    return;
  }
  // Set before queueing: Answered and Failed ignore an init's outcome in any other state.
  SetState(TProxyState::Registering);
  Queue({ProxyInitCommand(listenPort, settings_.idekey), true});
}

void TProxyRegistration::Unregister() {
  check_timer_.stop();
  EndProbe();
  // A waiting init is always the last entry, because Register calls Unregister first and that
  // removes an earlier one. With one init on its way, a second Register leaves stop, init in the
  // queue; Unregister then takes off the init and the stop still goes out.
  const bool initQueued = !queue_.empty() && queue_.back().init;
  if (initQueued) {
    // Never sent: the proxy knows nothing of it.
    queue_.pop_back();
  } else if (state_ == TProxyState::Registered || state_ == TProxyState::Registering) {
    // A refused or lost key is not ours to stop: another debugger may hold it.
    Queue({ProxyStopCommand(settings_.idekey), false});
  }
  SetState(TProxyState::Off);
}

void TProxyRegistration::Queue(TCommand command) {
  queue_.push_back(std::move(command));
  SendNext();
}

void TProxyRegistration::SendNext() {
  if (socket_ || queue_.empty()) return;
  // Kept as a copy until the command ends, so that FlushNow can send it again if its bytes never
  // went out.
  current_ = queue_.front();
  queue_.pop_front();
  written_ = false;
  received_.clear();
  socket_ = std::make_unique<QTcpSocket>();
  QTcpSocket* s = socket_.get();
  connect(s, &QTcpSocket::connected, this, [this, s] {
    s->write(current_.bytes.data(), static_cast<qint64>(current_.bytes.size()));
    written_ = true;
  });
  connect(s, &QTcpSocket::readyRead, this, [this, s] {
    const QByteArray bytes = s->readAll();
    received_.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    TProxyAnswer answer;
    // The answer may arrive in pieces, so received_ grows and is parsed again on each read until
    // it is complete; until then the answer timer keeps running.
    if (ParseProxyAnswer(received_, answer) == TProxyAnswerState::Complete) Answered(answer);
  });
  connect(s, &QTcpSocket::disconnected, this, [this] { Failed("it closed the connection without an answer"); });
  // A close by the proxy also emits disconnected, whose handler reports it in clearer words, so
  // that error is passed over here.
  connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError error) {
    if (error != QAbstractSocket::RemoteHostClosedError) Failed(s->errorString().toStdString());
  });
  // Started before connecting, so the one limit covers the connection attempt and the answer
  // together.
  answer_timer_.start(answer_ms_);
  s->connectToHost(QString::fromStdString(settings_.host), settings_.port);
}

void TProxyRegistration::Answered(const TProxyAnswer& answer) {
  answer_timer_.stop();
  // Not freed inside its own signal.
  socket_->disconnect(this);
  // Releasing empties socket_, which is what lets SendNext below start another command.
  socket_.release()->deleteLater();
  const TCommand done = std::move(current_);
  std::string problem;
  // After an Unregister the state is Off, so a late answer to the init neither reports anything
  // nor starts the checks.
  if (done.init && state_ == TProxyState::Registering) {
    if (answer.success) {
      SetState(TProxyState::Registered);
      check_timer_.start(check_ms_);
    } else {
      SetState(TProxyState::Refused);
      problem = ("The DBGp proxy at " + ProxyName() + " refused to register this debugger for the IDE key " +
              settings_.idekey + ": " + answer.message +
              "\n\nEngines with this key do not reach this debugger. If another developer uses the key, choose "
              "one of your own (proxy_idekey in the Config dialog, and the same in xdebug.idekey or "
              "XDEBUG_SESSION=KEY), then turn the listener off and on.");
    }
  }
  // The message may run a modal loop: the next command is on its way first.
  SendNext();
  if (!problem.empty()) Problem(problem);
}

void TProxyRegistration::Failed(const std::string& reason) {
  // Does nothing when the command has already ended.
  if (!socket_) return;
  answer_timer_.stop();
  // Cut before the abort, which can emit disconnected and would enter this method again.
  socket_->disconnect(this);
  socket_->abort();
  socket_.release()->deleteLater();
  // A failed stop ends here without a message and is not tried again; only an init still being
  // waited for is reported.
  const TCommand done = std::move(current_);
  std::string problem;
  if (done.init && state_ == TProxyState::Registering) {
    SetState(TProxyState::Unreachable);
    problem = ("The DBGp proxy at " + ProxyName() + " cannot be reached: " + reason +
            ".\n\nThe debugger listens, but engines sent to the proxy do not reach it. Start the proxy, or "
            "correct proxy_host and proxy_port in the Config dialog, then turn the listener off and on.");
  }
  SendNext();
  if (!problem.empty()) Problem(problem);
}

void TProxyRegistration::Check() {
  // A probe still under way is left to finish, so at most one exists however short the check
  // period is.
  if (probe_ || state_ != TProxyState::Registered) return;
  probe_ = std::make_unique<QTcpSocket>();
  QTcpSocket* s = probe_.get();
  // Being accepted is proof enough: the probe closes without sending a command.
  connect(s, &QTcpSocket::connected, this, [this] { EndProbe(); });
  connect(s, &QTcpSocket::errorOccurred, this, [this, s] { ProxyGone(s->errorString().toStdString()); });
  probe_timer_.start(answer_ms_);
  s->connectToHost(QString::fromStdString(settings_.host), settings_.port);
}

bool TProxyRegistration::EndProbe() {
  probe_timer_.stop();
  if (!probe_) return false;
  probe_->disconnect(this);
  probe_->abort();
  // Not freed inside its own signal.
  probe_.release()->deleteLater();
  return true;
}

void TProxyRegistration::ProxyGone(const std::string& reason) {
  // The probe is ended whatever the state, but the loss is reported only for a registration that
  // still stands.
  if (!EndProbe() || state_ != TProxyState::Registered) return;
  check_timer_.stop();
  SetState(TProxyState::Lost);
  Problem("The DBGp proxy at " + ProxyName() + " has gone (" + reason +
          "), and a proxy forgets its registrations when it stops, so engines with the IDE key " + settings_.idekey +
          " no longer reach this debugger. Once the proxy runs again, turn the listener off and on to register "
          "again.");
}

void TProxyRegistration::FlushNow() {
  check_timer_.stop();
  probe_timer_.stop();
  probe_.reset();
  // Turns a live registration into a stop command. With no socket in use, SendNext starts it at
  // once on an event-driven socket, which cannot finish here; the step below picks it up as
  // unwritten and sends it again.
  if (state_ == TProxyState::Registered || state_ == TProxyState::Registering) Unregister();
  std::deque<TCommand> left;
  // A command whose bytes went out is done on the proxy's side; one still
  // connecting goes again.
  if (socket_ && !written_ && !current_.init) left.push_back(current_);
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
    socket_.reset();
  }
  answer_timer_.stop();
  // Inits are dropped, since a registration made now would outlive the listener it points to.
  for (TCommand& c : queue_)
    if (!c.init) left.push_back(std::move(c));
  queue_.clear();
  for (const TCommand& c : left) {
    QTcpSocket s;
    s.connectToHost(QString::fromStdString(settings_.host), settings_.port);
    // A proxy that does not accept in time costs this command only; the loop goes on to the next.
    if (!s.waitForConnected(kLastWaitMs)) continue;
    s.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
    s.waitForBytesWritten(kLastWaitMs);
    // The answer says it was done; the proxy acts on the command without it.
    s.waitForReadyRead(kLastWaitMs);
  }
}

void TProxyRegistration::SetState(TProxyState state) {
  // Setting the same state again is silent. Registering anew from Registered reports twice, for
  // Off and then Registering.
  if (state_ == state) return;
  state_ = state;
  if (FOnChange) FOnChange();
}

void TProxyRegistration::Problem(const std::string& text) {
  if (FOnProblem) FOnProblem(text);
}
