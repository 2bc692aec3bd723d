/*
 * Implements window and menu handles as small heap records, so that sending a message is a direct
 * call through a stored function pointer, finished before the sender goes on. A window record ties
 * a procedure and its object to a Qt widget and at most one menu; a menu record holds only an
 * operations table and the object it works on. Message boxes and flashing find their widget
 * through the window handle. A null handle gets a neutral answer.
 */
#include "host/NppPlatform.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

struct VireoWindow {
  VireoWindowProc proc;
  void* self;
  // Turns null when Qt destroys the widget, so a handle that outlives its widget yields null and
  // not a dangling pointer.
  QPointer<QWidget> widget;
  // Not owned: deleting the window leaves the menu to VireoDestroyMenu.
  HMENU menu;
};

struct VireoMenu {
  const VireoMenuOps* ops;
  void* self;
};

extern "C" {

HWND VireoCreateWindow(VireoWindowProc proc, void* self, void* widget) {
  return new VireoWindow{proc, self, static_cast<QWidget*>(widget), nullptr};
}

void VireoDestroyWindow(HWND window) { delete window; }

LRESULT VireoSendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr || window->proc == nullptr) return 0;
  return window->proc(window->self, msg, wParam, lParam);
}

void* VireoWindowWidget(HWND window) { return window ? window->widget.data() : nullptr; }

HMENU VireoCreateMenu(const VireoMenuOps* ops, void* self) { return new VireoMenu{ops, self}; }

void VireoDestroyMenu(HMENU menu) { delete menu; }

void VireoSetMenu(HWND window, HMENU menu) {
  if (window) window->menu = menu;
}

HMENU VireoGetMenu(HWND window) { return window ? window->menu : nullptr; }

int VireoEnableMenuItem(HMENU menu, UINT cmdId, UINT flags) {
  if (menu == nullptr || menu->ops == nullptr || menu->ops->enable == nullptr) return -1;
  // Either bit disables: flags 0x0002 pass enabled as 0, while MF_ENABLED, being 0 itself, passes
  // 1.
  return menu->ops->enable(menu->self, cmdId, (flags & (MF_GRAYED | MF_DISABLED)) == 0);
}

int VireoModifyMenu(HMENU menu, UINT cmdId, UINT flags) {
  if (menu == nullptr || menu->ops == nullptr || menu->ops->make_separator == nullptr) return 0;
  if ((flags & MF_SEPARATOR) == 0) return 0;
  return menu->ops->make_separator(menu->self, cmdId);
}

int VireoMessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  QMessageBox box(static_cast<QWidget*>(VireoWindowWidget(owner)));
  box.setText(QString::fromUtf16(text ? text : u""));
  box.setWindowTitle(QString::fromUtf16(caption ? caption : u""));
  // The icon sits in the second-lowest hex digit and the buttons in the lowest: 0x0024 is a
  // question icon (0x20) with Yes and No (0x04).
  switch (type & 0xF0u) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (type & 0x0Fu) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
  }
}

void VireoFlashWindow(HWND window) {
  if (QWidget* w = static_cast<QWidget*>(VireoWindowWidget(window))) QApplication::alert(w);
}

size_t VireoModuleFileName(const void* address, char16_t* buffer, size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  buffer[0] = 0;
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return 0;
  const std::u16string path = QString::fromLocal8Bit(info.dli_fname).toStdU16String();
  // One unit is kept for the terminator: a capacity of 261 takes at most 260 units of path.
  const size_t n = std::min(path.size(), capacity - 1);
  std::copy_n(path.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

}  // extern "C"
