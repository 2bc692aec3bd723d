/*
 * Lets a waiting request sleep between events instead of spinning.
 */
#include "session/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

void TQtEventPump::ProcessPendingEvents() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
