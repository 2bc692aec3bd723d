// The records shared with the host. Their layout is a binary contract with
// the host's plugin interface (x64, natural alignment): every size and offset
// is checked below. Host text is UTF-16 (char16_t; wchar_t is 32-bit here).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/NppPlatform.h"

struct TNppData {
  HWND NppHandle = nullptr;
  HWND ScintillaMainHandle = nullptr;
  HWND ScintillaSecondHandle = nullptr;
};

struct TShortcutKey {
  bool IsCtrl = false;
  bool IsAlt = false;
  bool IsShift = false;
  uint8_t Key = 0;  // virtual-key code, e.g. 118 for F7
};

using PFuncPluginCmd = void (*)();

inline constexpr int FuncItemNameLength = 64;  // UTF-16 units, terminator included

struct _TFuncItem {
  char16_t ItemName[FuncItemNameLength];
  PFuncPluginCmd Func;
  int32_t CmdID;
  int32_t Checked;  // a 32-bit boolean
  TShortcutKey* ShortcutKey;
};

struct TNotifyHeader {
  HWND hwndFrom;
  uint64_t idFrom;
  uint32_t code;
};

// The editor's notification record.
struct TSciNotification {
  TNotifyHeader nmhdr;
  intptr_t position;
  int32_t ch;
  int32_t modifiers;
  int32_t modificationType;
  const char* text;
  intptr_t length;
  intptr_t linesAdded;
  int32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  intptr_t line;
  int32_t foldLevelNow;
  int32_t foldLevelPrev;
  int32_t margin;
  int32_t listType;
  int32_t x;
  int32_t y;
  int32_t token;
  intptr_t annotationLinesAdded;
  int32_t updated;
  int32_t listCompletionMethod;
  int32_t characterSource;
};

struct TRect {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
};

// The docking registration record.
struct TToolbarData {
  HWND ClientHandle;
  const char16_t* Title;
  int32_t DlgId;
  uint32_t Mask;
  HICON IconTab;
  const char16_t* AdditionalInfo;
  TRect FloatRect;
  uint32_t PrevContainer;
  const char16_t* ModuleName;
};

// The pictures of a toolbar button (lParam of NPPM_ADDTOOLBARICON). On this
// platform hToolbarBmp points to a QPixmap and hToolbarIcon to a QIcon, both
// owned by the plugin; the host copies them and prefers the icon.
struct TToolbarIcons {
  void* hToolbarBmp;
  HICON hToolbarIcon;
};

// A window message as the plugin's message procedure receives it.
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

static_assert(sizeof(TNppData) == 24);
static_assert(offsetof(TNppData, ScintillaMainHandle) == 8);
static_assert(offsetof(TNppData, ScintillaSecondHandle) == 16);

static_assert(sizeof(TShortcutKey) == 4);
static_assert(offsetof(TShortcutKey, IsAlt) == 1);
static_assert(offsetof(TShortcutKey, IsShift) == 2);
static_assert(offsetof(TShortcutKey, Key) == 3);

static_assert(sizeof(_TFuncItem) == 152);
static_assert(offsetof(_TFuncItem, Func) == 128);
static_assert(offsetof(_TFuncItem, CmdID) == 136);
static_assert(offsetof(_TFuncItem, Checked) == 140);
static_assert(offsetof(_TFuncItem, ShortcutKey) == 144);

static_assert(sizeof(TNotifyHeader) == 24);
static_assert(offsetof(TNotifyHeader, idFrom) == 8);
static_assert(offsetof(TNotifyHeader, code) == 16);

static_assert(sizeof(TSciNotification) == 160);
static_assert(offsetof(TSciNotification, position) == 24);
static_assert(offsetof(TSciNotification, ch) == 32);
static_assert(offsetof(TSciNotification, modifiers) == 36);
static_assert(offsetof(TSciNotification, modificationType) == 40);
static_assert(offsetof(TSciNotification, text) == 48);
static_assert(offsetof(TSciNotification, length) == 56);
static_assert(offsetof(TSciNotification, linesAdded) == 64);
static_assert(offsetof(TSciNotification, message) == 72);
static_assert(offsetof(TSciNotification, wParam) == 80);
static_assert(offsetof(TSciNotification, lParam) == 88);
static_assert(offsetof(TSciNotification, line) == 96);
static_assert(offsetof(TSciNotification, foldLevelNow) == 104);
static_assert(offsetof(TSciNotification, foldLevelPrev) == 108);
static_assert(offsetof(TSciNotification, margin) == 112);
static_assert(offsetof(TSciNotification, listType) == 116);
static_assert(offsetof(TSciNotification, x) == 120);
static_assert(offsetof(TSciNotification, y) == 124);
static_assert(offsetof(TSciNotification, token) == 128);
static_assert(offsetof(TSciNotification, annotationLinesAdded) == 136);
static_assert(offsetof(TSciNotification, updated) == 144);
static_assert(offsetof(TSciNotification, listCompletionMethod) == 148);
static_assert(offsetof(TSciNotification, characterSource) == 152);

static_assert(sizeof(TToolbarIcons) == 16);
static_assert(offsetof(TToolbarIcons, hToolbarIcon) == 8);

static_assert(sizeof(TToolbarData) == 72);
static_assert(offsetof(TToolbarData, Title) == 8);
static_assert(offsetof(TToolbarData, DlgId) == 16);
static_assert(offsetof(TToolbarData, Mask) == 20);
static_assert(offsetof(TToolbarData, IconTab) == 24);
static_assert(offsetof(TToolbarData, AdditionalInfo) == 32);
static_assert(offsetof(TToolbarData, FloatRect) == 40);
static_assert(offsetof(TToolbarData, PrevContainer) == 56);
static_assert(offsetof(TToolbarData, ModuleName) == 64);
