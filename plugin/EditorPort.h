// The editor of one view as the plugin reaches it: one synchronous message
// at a time, with Scintilla's message numbers.
#pragma once

#include <cstdint>
#include <functional>

using TEditorSend = std::function<intptr_t(uint32_t msg, uintptr_t wParam, intptr_t lParam)>;
