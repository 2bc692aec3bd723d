// The session's breakpoints, shown as a table with a state icon, the type,
// the type's data and the hit count. The list belongs to the session
// controller: the user's additions, edits and removals are only reported
// through callbacks, and the controller shows the changed list again.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "host/NppDockingForm.h"
#include "protocol/DbgpTypes.h"

class QAction;
class QMenu;
class QTreeView;
template <typename Record>
class TRecordListModel;

class TDebugBreakpointsForm1;

using TBreakpointEditCB = std::function<void(TDebugBreakpointsForm1& Sender, const TBreakpoint& bp)>;

class TDebugBreakpointsForm1 : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugBreakpointsForm1(TNppForm* AOwner);
  ~TDebugBreakpointsForm1() override;

  // The list to show; each entry's id names it in the callbacks.
  void ShowBreakpoints(const TBreakpoints& bps);
  // The list shown, in its order.
  const TBreakpoints& breakpoints() const;

  void Addbreakpoint1Click();
  void Editbreakpoint1Click();
  void Removebreakpoint1Click();
  void Removeallbreakpoints1Click();
  void PopupMenu1Popup();

  // The text and the icon (an index into ImageList1, or -1) of one cell.
  static QString VirtualStringTree1GetText(const TBreakpoint& bp, int Column);
  static int VirtualStringTree1GetImageIndex(const TBreakpoint& bp, int Column);
  // The tooltip of one cell beyond its text, or none.
  static QVariant CellToolTip(const TBreakpoint& bp, int Column);

  const TBreakpointEditCB& OnBreakpointAdd() const { return FOnBreakpointAdd; }
  void OnBreakpointAdd(TBreakpointEditCB cb) { FOnBreakpointAdd = std::move(cb); }
  const TBreakpointEditCB& OnBreakpointEdit() const { return FOnBreakpointEdit; }
  void OnBreakpointEdit(TBreakpointEditCB cb) { FOnBreakpointEdit = std::move(cb); }
  const TBreakpointEditCB& OnBreakpointDelete() const { return FOnBreakpointDelete; }
  void OnBreakpointDelete(TBreakpointEditCB cb) { FOnBreakpointDelete = std::move(cb); }

  // Enabled, disabled, temporary enabled, temporary disabled; 9 by 9 pixels.
  QList<QIcon> ImageList1;

  QTreeView* VirtualStringTree1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Addbreakpoint1 = nullptr;
  QAction* Editbreakpoint1 = nullptr;
  QAction* Removebreakpoint1 = nullptr;
  QAction* Removeallbreakpoints1 = nullptr;

 private:
  // The row that has the focus, or -1.
  int FocusedRow() const;

  TBreakpointEditCB FOnBreakpointAdd;
  TBreakpointEditCB FOnBreakpointEdit;
  TBreakpointEditCB FOnBreakpointDelete;
  // Holds the list shown; the view reads it from there.
  TRecordListModel<TBreakpoint>* model_ = nullptr;
};
