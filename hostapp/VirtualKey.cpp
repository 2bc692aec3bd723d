/*
 * Converts virtual-key codes to Qt keys in two stages. QtKeyFromVirtualKey calculates the codes
 * that lie in unbroken runs and looks up the others in two tables; ShortcutFromKey then adds the
 * Ctrl, Alt and Shift flags to the result.
 */
#include "hostapp/VirtualKey.h"

namespace {
struct TKeyName {
  uint8_t Vk;
  Qt::Key Key;
};

// Keys whose code is not a letter, digit, keypad digit or function key.
constexpr TKeyName NamedKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},       {0x0D, Qt::Key_Return},   {0x13, Qt::Key_Pause},
    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp},   {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},     {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert},   {0x2E, Qt::Key_Delete},
    {0xBA, Qt::Key_Semicolon}, {0xBB, Qt::Key_Equal},     {0xBC, Qt::Key_Comma},    {0xBD, Qt::Key_Minus},
    {0xBE, Qt::Key_Period},    {0xBF, Qt::Key_Slash},     {0xC0, Qt::Key_QuoteLeft}, {0xDB, Qt::Key_BracketLeft},
    {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
};

// Qt gives these the same key values as their twins on the main block, so the modifier added at
// lookup tells them apart: 0x6D and 0xBD both give Key_Minus.
constexpr TKeyName KeypadKeys[] = {
    {0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus},  {0x6D, Qt::Key_Minus},
    {0x6E, Qt::Key_Period},   {0x6F, Qt::Key_Slash},
};
}  // namespace

QKeyCombination QtKeyFromVirtualKey(uint8_t vk) {
  // Digit and letter codes equal their ASCII characters, capitals for letters, and Qt numbers its
  // keys in the same order: 0x43 is two past 'A' and gives Key_C.
  if (vk >= '0' && vk <= '9') return Qt::Key(Qt::Key_0 + (vk - '0'));
  if (vk >= 'A' && vk <= 'Z') return Qt::Key(Qt::Key_A + (vk - 'A'));
  if (vk >= 0x60 && vk <= 0x69) return Qt::KeypadModifier | Qt::Key(Qt::Key_0 + (vk - 0x60));
  // The run covers F1 to F24; 0x7B is 11 past its start and gives Key_F12.
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key(Qt::Key_F1 + (vk - 0x70));
  for (const TKeyName& k : NamedKeys)
    if (k.Vk == vk) return k.Key;
  for (const TKeyName& k : KeypadKeys)
    if (k.Vk == vk) return Qt::KeypadModifier | k.Key;
  return Qt::Key_unknown;
}

QKeySequence ShortcutFromKey(const TShortcutKey& key) {
  const QKeyCombination base = QtKeyFromVirtualKey(key.Key);
  if (base.key() == Qt::Key_unknown) return {};
  // Starting from the key's own modifiers keeps the keypad one, so Ctrl with 0x61 becomes Ctrl and
  // keypad 1.
  Qt::KeyboardModifiers modifiers = base.keyboardModifiers();
  if (key.IsCtrl) modifiers |= Qt::ControlModifier;
  if (key.IsAlt) modifiers |= Qt::AltModifier;
  if (key.IsShift) modifiers |= Qt::ShiftModifier;
  return QKeySequence(QKeyCombination(modifiers, base.key()));
}
