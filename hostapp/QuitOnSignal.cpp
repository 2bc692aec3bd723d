/*
 * Turns SIGTERM and SIGINT into a normal end of the Qt event loop. HoldSignals blocks both, the
 * constructor makes a socket pair, installs the handler and unblocks them, and from then on a
 * signal travels as a byte from OnSignal to Drain, which Qt calls on the event loop. The
 * descriptors belong to the file, because a signal handler is given no object, so only one
 * instance may exist at a time.
 */
#include "hostapp/QuitOnSignal.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

namespace {
int pipeFds[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT};

sigset_t QuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : Signals) sigaddset(&set, s);
  return set;
}

void OnSignal(int) {
  const char byte = 1;
  // Nothing to do when the pipe is full: a byte is already waiting.
  [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
}
}  // namespace

void QuitOnSignal::HoldSignals() {
  const sigset_t set = QuitSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipeFds) != 0) {
    std::perror("vireo-host: no signal pipe");
    // No handler is installed on this path, so unblocking leaves both signals with the action they
    // had before, and a held one takes effect here.
    const sigset_t set = QuitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::Drain);
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : Signals) sigaction(s, &action, nullptr);
  // A signal held since start-up arrives now, into the pipe.
  const sigset_t set = QuitSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
  if (notifier_ == nullptr) return;
  // The handler goes first: once the descriptors are closed, OnSignal would write to a closed or
  // reused one.
  for (int s : Signals) std::signal(s, SIG_DFL);
  close(pipeFds[0]);
  close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void QuitOnSignal::Drain() {
  char bytes[16];
  // The pair is non-blocking, so the read fails once it is empty and several waiting bytes lead to
  // one quit.
  while (read(pipeFds[0], bytes, sizeof bytes) > 0) {
  }
  received_ = true;
  QCoreApplication::quit();
}
