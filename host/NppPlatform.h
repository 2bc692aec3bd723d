/* The platform layer that stands in for the desktop's window system: window
 * handles that receive messages synchronously, the host window's menu by
 * command id, a modal message box and window flashing.
 *
 * A plain C interface over opaque handles, so that a plugin module built on
 * its own and the host that loads it agree on nothing but this header. Both
 * link their own copy of the implementation; a handle carries everything
 * needed to serve it, so the two copies interoperate. */
#ifndef VIREO_HOST_NPPPLATFORM_H
#define VIREO_HOST_NPPPLATFORM_H

#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VireoWindow* HWND;
typedef struct VireoMenu* HMENU;
/* An icon handle points to a QIcon owned by whoever hands it out. */
typedef struct VireoIcon* HICON;

typedef uint32_t UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

/* The message procedure of a window: self is the object given at creation. */
typedef LRESULT (*VireoWindowProc)(void* self, UINT msg, WPARAM wParam, LPARAM lParam);

/* A window handle for an object; widget is its QWidget (or null) so that the
 * host can dock it and message boxes can be owned by it. */
HWND VireoCreateWindow(VireoWindowProc proc, void* self, void* widget);
void VireoDestroyWindow(HWND window);
/* Calls the window's procedure at once; 0 for a null handle. */
LRESULT VireoSendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
/* The QWidget behind a handle, or null. */
void* VireoWindowWidget(HWND window);

/* A menu whose items are found by command id. */
typedef struct VireoMenuOps {
  /* Returns the previous state (0 enabled, MF_GRAYED), or -1 for an unknown id. */
  int (*enable)(void* self, UINT cmdId, int enabled);
  /* Turns the item into a separator; 0 for an unknown id. */
  int (*make_separator)(void* self, UINT cmdId);
} VireoMenuOps;

HMENU VireoCreateMenu(const VireoMenuOps* ops, void* self);
void VireoDestroyMenu(HMENU menu);
void VireoSetMenu(HWND window, HMENU menu);
HMENU VireoGetMenu(HWND window);

#define MF_BYCOMMAND 0x0000u
#define MF_ENABLED 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_SEPARATOR 0x0800u

/* flags: MF_BYCOMMAND with MF_ENABLED, MF_GRAYED or MF_DISABLED. */
int VireoEnableMenuItem(HMENU menu, UINT cmdId, UINT flags);
/* flags must hold MF_SEPARATOR (MF_BYCOMMAND); no other change is offered. */
int VireoModifyMenu(HMENU menu, UINT cmdId, UINT flags);

#define MB_OK 0x0000u
#define MB_OKCANCEL 0x0001u
#define MB_YESNO 0x0004u
#define MB_ICONERROR 0x0010u
#define MB_ICONQUESTION 0x0020u
#define MB_ICONWARNING 0x0030u
#define MB_ICONINFORMATION 0x0040u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

/* A modal message box (its nested event loop keeps sockets served). */
int VireoMessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
/* Draws the user's attention to the window once. */
void VireoFlashWindow(HWND window);

/* The full path of the module file that holds address, zero-terminated and
 * cut to capacity-1 units; returns the units written (0 when unknown). */
size_t VireoModuleFileName(const void* address, char16_t* buffer, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif
