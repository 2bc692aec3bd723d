// Plugin shortcuts name their key by its Windows virtual-key code.
#pragma once

#include <QKeySequence>

#include "host/NppRecords.h"

// The Qt key (with the keypad modifier for keypad keys) of a virtual-key
// code; Qt::Key_unknown for a code that has none here.
QKeyCombination QtKeyFromVirtualKey(uint8_t vk);

// The shortcut of a plugin command; empty when its key is unknown.
QKeySequence ShortcutFromKey(const TShortcutKey& key);
