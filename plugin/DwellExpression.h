// The expression under a resting mouse pointer: a variable with the member
// chain before the pointer ("$obj->foo" inside "foo"), ending with the word
// under the pointer ("$obj" inside "obj").
#pragma once

#include <optional>
#include <string>

#include "plugin/EditorPort.h"

// The words' first characters: a chain of variables and members.
inline constexpr const char* DwellStartChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$->";
// Their last characters: the name under the pointer ends at its end.
inline constexpr const char* DwellEndChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
// A longer range is no expression: a file may hold any text.
inline constexpr intptr_t MaxDwellExpression = 4096;

// The text between the start of the word at position (start set) and its
// end (end set), as the editor holds it (UTF-8); none when there is no such
// range. textRangeFull chooses the 64-bit text-range message. The editor's
// word characters are back to its defaults afterwards in every case.
std::optional<std::string> DwellExpression(const TEditorSend& editor, intptr_t position, bool textRangeFull);
