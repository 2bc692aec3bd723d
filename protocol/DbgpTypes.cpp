#include "protocol/DbgpTypes.h"

const char* DbgpStateName(TDbgpState s) {
  switch (s) {
    case TDbgpState::dsStarting: return "dsStarting";
    case TDbgpState::dsStopping: return "dsStopping";
    case TDbgpState::dsStopped: return "dsStopped";
    case TDbgpState::dsRunning: return "dsRunning";
    case TDbgpState::dsBreak: return "dsBreak";
  }
  return "";
}

const char* BreakpointTypeName(TBreakpointType t) {
  switch (t) {
    case TBreakpointType::btLine: return "line";
    case TBreakpointType::btCall: return "call";
    case TBreakpointType::btReturn: return "return";
    case TBreakpointType::btException: return "exception";
    case TBreakpointType::btConditional: return "conditional";
    case TBreakpointType::btWatch: return "watch";
  }
  return "";
}
