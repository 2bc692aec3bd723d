// An event loop whose turns a test scripts, for synchronous requests that
// wait for an answer.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>

#include "protocol/DbgpPlatform.h"

// Each turn of the event loop runs the next scripted step. A wait that
// outlives its script is a fault: it is reported, and the connection is
// dropped so that a correct wait ends instead of spinning for ever.
class ScriptedPump : public IEventPump {
 public:
  void ProcessPendingEvents() override {
    ++turns;
    if (!steps.empty()) {
      auto step = std::move(steps.front());
      steps.pop_front();
      step();
      return;
    }
    ADD_FAILURE() << "the event loop was run after the scripted events were used up";
    if (onExhausted) onExhausted();
    if (++overruns > 100) throw std::logic_error("the wait does not end when the connection drops");
  }
  std::deque<std::function<void()>> steps;
  std::function<void()> onExhausted;
  int turns = 0;
  int overruns = 0;
};
