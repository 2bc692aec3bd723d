/*
 * Wraps plugin windows in dock widgets of the main window and reports their closing back to them.
 * Registration resolves the client handle to a widget, then either refreshes the dock that already
 * holds it or builds one and tabs it with a neighbour on the same side. The list holds guarded
 * pointers, so a dock that deletes itself leaves a null entry that lookups skip until the list is
 * cleared.
 */
#include "hostapp/DockPanel.h"

#include <QCloseEvent>
#include <QMainWindow>

#include "host/NppMessages.h"

HostDock::HostDock(const QString& title, HWND client, QWidget* clientWidget, HWND host, QWidget* parent)
    : QDockWidget(title, parent), client_(client), clientWidget_(clientWidget), host_(host) {
  connect(clientWidget, &QObject::destroyed, this, &HostDock::ClientGone);
}

HostDock::~HostDock() {
  // The client still inside goes with the dock's children, after this part
  // of the dock is gone.
  if (clientWidget_) disconnect(clientWidget_, nullptr, this, nullptr);
}

void HostDock::ClientGone() {
  // Cleared at once because the deletion waits for the event loop; until then lookups must not
  // match the old handle.
  client_ = nullptr;
  deleteLater();
}

void HostDock::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  if (!event->isAccepted() || client_ == nullptr) return;
  TNotifyHeader header{host_, 0, npp::DMN_CLOSE};
  VireoSendMessage(client_, npp::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

Qt::DockWidgetArea DockAreaFromMask(uint32_t mask) {
  // Values without a case, bottom included, dock at the bottom.
  switch (mask & npp::DWS_DF_MASK) {
    case npp::DWS_DF_CONT_LEFT: return Qt::LeftDockWidgetArea;
    case npp::DWS_DF_CONT_RIGHT: return Qt::RightDockWidgetArea;
    case npp::DWS_DF_CONT_TOP: return Qt::TopDockWidgetArea;
    default: return Qt::BottomDockWidgetArea;
  }
}

HostDock* DockPanel::Register(const TToolbarData& data) {
  auto* client = static_cast<QWidget*>(VireoWindowWidget(data.ClientHandle));
  if (client == nullptr) return nullptr;
  const QString title = data.Title ? QString::fromUtf16(data.Title) : QString();
  // IconTab is read as a QIcon pointer, and only when the mask flags it.
  const QIcon* icon = (data.Mask & npp::DWS_ICONTAB) != 0 ? reinterpret_cast<const QIcon*>(data.IconTab) : nullptr;
  // A window registered again keeps its dock and takes the new title and icon.
  if (HostDock* known = Find(data.ClientHandle)) {
    known->setWindowTitle(title);
    known->setWindowIcon(icon ? *icon : QIcon());
    known->show();
    return known;
  }
  auto* dock = new HostDock(title, data.ClientHandle, client, host_, &window_);
  const QString module = data.ModuleName ? QString::fromUtf16(data.ModuleName) : QString();
  // Module "a.dll" with DlgId 3 gives "a.dll/3"; QMainWindow identifies docks by object name when
  // saving and restoring its layout.
  dock->setObjectName(QStringLiteral("%1/%2").arg(module).arg(data.DlgId));
  if (icon != nullptr) dock->setWindowIcon(*icon);
  dock->setWidget(client);
  const Qt::DockWidgetArea area = DockAreaFromMask(data.Mask);
  // Windows that share a side share it as tabs, as in the host's panels.
  HostDock* neighbour = nullptr;
  // The last match wins, so the new dock is tabbed with the latest registered one on that side;
  // floating docks are passed over.
  for (const QPointer<HostDock>& d : docks_)
    if (d && d->Client() != nullptr && !d->isFloating() && window_.dockWidgetArea(d) == area) neighbour = d;
  window_.addDockWidget(area, dock);
  if (neighbour != nullptr) window_.tabifyDockWidget(neighbour, dock);
  dock->show();
  docks_.emplace_back(dock);
  return dock;
}

HostDock* DockPanel::Find(HWND client) const {
  if (client == nullptr) return nullptr;
  for (const QPointer<HostDock>& d : docks_)
    if (d && d->Client() == client) return d;
  return nullptr;
}

void DockPanel::Clear() {
  for (const QPointer<HostDock>& d : docks_) delete d.data();
  docks_.clear();
}
