/*
 * Turns session and protocol values into what the views show: enabled buttons, menu state, and the
 * texts for connections, frames and stops. The functions keep no state, so their results depend on
 * the arguments alone and they can be called in any order.
 */
#include "controller/SessionTables.h"

#include "mapping/TextUtil.h"

TToolbarState ToolbarForState(TDbgpState state) {
  switch (state) {
    case TDbgpState::dsStarting:
    // The values fill TToolbarState by position: step, eval, breakpoint. Reordering its fields
    // would silently change these rows.
    case TDbgpState::dsStopping: return {true, false, true};
    case TDbgpState::dsBreak: return {true, true, true};
    case TDbgpState::dsStopped:
    case TDbgpState::dsRunning: break;
  }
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
  // An engine started without an IDE key sends none; nor is a blank left
  // for it.
  std::string who = init.server;
  // Server "web" and key "me" give "FILE (web me)"; a key alone gives "FILE (me)".
  if (!init.idekey.empty()) who += (who.empty() ? "" : " ") + init.idekey;
  return who.empty() ? init.filename : init.filename + " (" + who + ")";
}

std::string ListenerCaption(bool listening) { return listening ? "Turn OFF" : "Turn ON"; }

std::string FrameLabel(const TStackItem& frame) {
  const std::string& where = frame.where;
  // A name in braces such as "{main}" is no function and gets no "()": "Frame 0: {main} at
  // a.php:3" for /srv/a.php.
  const bool function = !where.empty() && where.front() != '{';
  const size_t slash = frame.filename.find_last_of('/');
  const std::string file = slash == std::string::npos ? frame.filename : frame.filename.substr(slash + 1);
  return "Frame " + std::to_string(frame.level) + ": " + where + (function ? "()" : "") + " at " + file + ":" +
         std::to_string(frame.lineno);
}

bool EngineTakesCommands(TDbgpState state) {
  return state == TDbgpState::dsStarting || state == TDbgpState::dsBreak;
}

bool SameFileNoCase(const std::string& a, const std::string& b) { return EqualsIgnoringAsciiCase(a, b); }

std::string StopReasonLine(const TStopReason& stop) {
  const std::string exception = ExceptionText(stop);
  // An empty text makes ShowStopReason hide its line.
  if (exception.empty()) return {};
  return "Stopped at " + exception + PlaceText(stop.filename, stop.lineno);
}
