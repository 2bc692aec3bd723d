/*
 * Answers questions about an engine's state and builds short texts, using nothing but the
 * arguments.
 */
#include "session/SessionTables.h"

#include "mapping/TextUtil.h"

TToolbarState ToolbarForState(TDbgpState state) {
  switch (state) {
    case TDbgpState::dsStarting:
    // An engine that is starting or stopping can be stepped, but eval needs a break.
    case TDbgpState::dsStopping: return {true, false, true};
    case TDbgpState::dsBreak: return {true, true, true};
    case TDbgpState::dsStopped:
    case TDbgpState::dsRunning: break;
  }
  // Stopped and running end here, with breakpoints still enabled.
  return {false, false, true};
}

TVireoMenuState MenuForState(TDbgpState state) {
  switch (state) {
    case TDbgpState::dsStarting:
    case TDbgpState::dsStopping:
    case TDbgpState::dsBreak: return TVireoMenuState::dmsConnected;
    case TDbgpState::dsStopped:
    case TDbgpState::dsRunning: break;
  }
  return TVireoMenuState::dmsDisconnected;
}

std::string ConnectionItemText(const TInit& init) {
  // For example "a.php (srv key)".
  return init.filename + " (" + init.server + " " + init.idekey + ")";
}

std::string ListenerCaption(bool listening) { return listening ? "Turn OFF" : "Turn ON"; }

bool EngineTakesCommands(TDbgpState state) {
  // Narrower than the toolbar: stopping enables the step buttons there but gives false here.
  return state == TDbgpState::dsStarting || state == TDbgpState::dsBreak;
}

bool SameFileNoCase(const std::string& a, const std::string& b) { return EqualsIgnoringAsciiCase(a, b); }
