// Logpoints: a message with {expression} parts written each time a line
// runs, without a stop. Where the engine has xdebug_notify() (Xdebug 3.1 and
// newer, with notify_ok on), the breakpoint's condition hands the message to
// it and is false, so the engine sends one notification per hit and runs on;
// bench/README.md gives what that costs beside stopping.
#pragma once

#include <string>

#include "protocol/DbgpTypes.h"

// The condition of a logpoint of message: literal text as it is, each
// {expression} as PHP prints it (print_r), "{{" and "}}" a brace each; the
// notification carries a tag, so it is told from the script's own. With a
// condition of the user's, the message is written only when that is true.
std::string LogpointCondition(const std::string& message, const std::string& condition = {});
// The text of a notification that a logpoint condition sent; false for any
// other notification.
bool LogpointText(const TNotification& notification, std::string& text);
// What goes to the engine for a breakpoint the user set: a logpoint as the
// conditional breakpoint of its message (and of its condition), any other
// as it is.
TBreakpoint LogpointSent(const TBreakpoint& wanted);
