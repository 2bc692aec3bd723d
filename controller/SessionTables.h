// The fixed answers of the session: what the toolbar and the plugin menu
// offer in each state, how an engine is named in the connections list, and
// what the listener button says.
#pragma once

#include <string>

#include "protocol/DbgpTypes.h"
#include "controller/DebuggerPlugin.h"
#include "controller/SessionPorts.h"

// The editor markers the session sets in the main view. The current line
// has a background over the text and an arrow in the margin; the editor
// paints a line's margin markers by rising number, so the arrow's, above the
// breakpoints', stays visible on a breakpoint's line.
inline constexpr int kLogpointMarker = 1;  // a logpoint, which never stops
inline constexpr int kUnresolvedBreakpointMarker = 2;  // the engine found no code there
inline constexpr int kCurrentLineBackgroundMarker = 3;
inline constexpr int kBreakpointMarker = 4;
inline constexpr int kDisabledBreakpointMarker = 5;
inline constexpr int kCurrentLineMarker = 6;
// The editor margin that shows them and takes the breakpoint clicks.
inline constexpr int kSymbolMargin = 1;
// Mouse-dwell delays: evaluation on once a stack was shown, off after detach.
inline constexpr int kDwellOnMs = 1000;
inline constexpr int kDwellOffMs = 10000000;
// The first item of the connections list, which stands for no engine.
inline constexpr const char* kDisconnectedItem = "Disconnected...";

TToolbarState ToolbarForState(TDbgpState state);
TVireoMenuState MenuForState(TDbgpState state);
// "FILE (SERVER IDEKEY)".
std::string ConnectionItemText(const TInit& init);
// The action the next click of the listener button performs.
std::string ListenerCaption(bool listening);
// How the local context names the frame it shows: "Frame 1: greet() at
// hello.php:7" ("{main}" as the engine names the script's own code).
std::string FrameLabel(const TStackItem& frame);
// The engine can take commands (a toggle goes to it, watches are evaluated).
bool EngineTakesCommands(TDbgpState state);
// File names as the editor's list of open files is matched: case does not
// count (ASCII letters).
bool SameFileNoCase(const std::string& a, const std::string& b);

// What the status line and the Output window say of a stop at an exception:
// "Stopped at RuntimeException (code 42): went wrong at /srv/a.php:9";
// empty text for any other stop.
std::string StopReasonLine(const TStopReason& stop);
