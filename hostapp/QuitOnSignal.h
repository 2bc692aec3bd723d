// Ends the event loop cleanly on SIGTERM and SIGINT, so that the host still
// tells its plugins it shuts down and unloads them. The handler only writes
// a byte into a pipe; the event loop reads it.
#pragma once

#include <QObject>

class QSocketNotifier;

class QuitOnSignal : public QObject {
  Q_OBJECT

 public:
  // Call first in main, before any thread starts: SIGTERM and SIGINT wait
  // until a QuitOnSignal exists instead of killing the host during start-up.
  static void HoldSignals();

  explicit QuitOnSignal(QObject* parent = nullptr);
  ~QuitOnSignal() override;

  // A signal came; it may have come before the event loop ran.
  bool Received() const { return received_; }

 private:
  void Drain();

  QSocketNotifier* notifier_ = nullptr;
  bool received_ = false;
};
