#include "transport/ListenerConnection.h"

#include <QCoreApplication>
#include <QIODevice>

#include "protocol/DbgpConnection.h"

namespace {

// How soon a connection that was still busy is looked at again. The modal
// message it waits in keeps pumping events, so a short period is cheap; a
// zero one would keep that loop from ever sleeping.
constexpr int kBusyRetryMs = 20;

}  // namespace

TListenerConnection::TListenerConnection(std::unique_ptr<QIODevice> socket_,
                                         std::unique_ptr<TDbgpConnection> dbgp_)
    : socket(std::move(socket_)), dbgp(std::move(dbgp_)) {}

TListenerConnection::~TListenerConnection() {
  Unlink();
  dbgp.reset();
  socket.reset();
}

void TListenerConnection::Unlink() {
  for (const QMetaObject::Connection& link : links) QObject::disconnect(link);
  links.clear();
}

bool TListenerConnection::Busy() const { return slot_depth > 0 || dbgp->InUse(); }

TConnectionReaper::TConnectionReaper(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Sweep(); });
}

TConnectionReaper::~TConnectionReaper() = default;

void TConnectionReaper::Add(std::unique_ptr<TListenerConnection> connection) {
  ended_.push_back(std::move(connection));
  if (!timer_.isActive()) timer_.start(0);
}

void TConnectionReaper::FreeIdle() {
  // Moved out first: freeing a connection object runs its destructor, which
  // must not find the list half changed.
  std::vector<std::unique_ptr<TListenerConnection>> idle;
  for (auto& c : ended_) {
    if (!c->Busy()) idle.push_back(std::move(c));
  }
  std::erase(ended_, nullptr);
  idle.clear();
}

void TConnectionReaper::Orphan() {
  FreeIdle();
  if (ended_.empty()) {
    delete this;
    return;
  }
  orphaned_ = true;
  setParent(QCoreApplication::instance());
}

void TConnectionReaper::Sweep() {
  FreeIdle();
  if (!ended_.empty())
    timer_.start(kBusyRetryMs);
  else if (orphaned_)
    deleteLater();
}
