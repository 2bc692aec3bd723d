// The event pump of synchronous requests on Qt's event loop.
#pragma once

#include "protocol/DbgpPlatform.h"

class TQtEventPump final : public IEventPump {
 public:
  // Runs one turn of the calling thread's event loop, waiting until at least
  // one event (a socket read or close, a timer, a posted event) is handled.
  void ProcessPendingEvents() override;
};
