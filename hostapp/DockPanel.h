// The host's docking manager: each registered plugin window lives in a dock
// widget of the main window, at the side its registration asks for.
#pragma once

#include <QDockWidget>
#include <QPointer>
#include <vector>

#include "host/NppRecords.h"

class QMainWindow;

// A dock widget that tells its client when the user closes it. A client
// window that is destroyed takes its dock with it: its handle names nothing
// from then on and may come back as the handle of another window.
class HostDock : public QDockWidget {
  Q_OBJECT

 public:
  HostDock(const QString& title, HWND client, QWidget* clientWidget, HWND host, QWidget* parent);
  ~HostDock() override;
  // Null once the client window is gone.
  HWND Client() const { return client_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ClientGone();

  HWND client_;
  QPointer<QWidget> clientWidget_;
  HWND host_;
};

class DockPanel {
 public:
  // host is the main window's handle, the sender of docking notifications.
  DockPanel(QMainWindow& window, HWND host) : window_(window), host_(host) {}

  // Docks the record's client window; null when the record names none.
  HostDock* Register(const TToolbarData& data);
  // The dock of a client window, or null.
  HostDock* Find(HWND client) const;
  const std::vector<QPointer<HostDock>>& Docks() const { return docks_; }
  // Removes every dock. A client window still inside is destroyed with it.
  void Clear();

 private:
  QMainWindow& window_;
  HWND host_;
  std::vector<QPointer<HostDock>> docks_;
};

// The dock area of a registration mask's default side (its high nibble).
Qt::DockWidgetArea DockAreaFromMask(uint32_t mask);
