#include "hostapp/QuitOnSignal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

namespace {
int pipeFds[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT};

void OnSignal(int) {
  const char byte = 1;
  // Nothing to do when the pipe is full: a byte is already waiting.
  [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
}
}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipeFds) != 0) {
    std::perror("vireo-host: no signal pipe");
    return;
  }
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::Drain);
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : Signals) sigaction(s, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
  if (notifier_ == nullptr) return;
  for (int s : Signals) std::signal(s, SIG_DFL);
  close(pipeFds[0]);
  close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void QuitOnSignal::Drain() {
  char bytes[16];
  while (read(pipeFds[0], bytes, sizeof bytes) > 0) {
  }
  received_ = true;
  QCoreApplication::quit();
}
