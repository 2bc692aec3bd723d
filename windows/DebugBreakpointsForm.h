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

class TDebugBreakpointsForm;

using TBreakpointEditCB = std::function<void(TDebugBreakpointsForm& Sender, const TBreakpoint& bp)>;

class TDebugBreakpointsForm : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugBreakpointsForm(TNppForm* AOwner);
  ~TDebugBreakpointsForm() override;

  // The list to show; each entry's id names it in the callbacks.
  void ShowBreakpoints(const TBreakpoints& bps);
  // The list shown, in its order.
  const TBreakpoints& breakpoints() const;

  void AddNewBreakpoint();
  void EditFocusedBreakpoint();
  void RemoveFocusedBreakpoint();
  void RemoveAllBreakpoints();
  void UpdateMenu();

  // The text and the icon (an index into StateIcons, or -1) of one cell.
  static QString CellText(const TBreakpoint& bp, int Column);
  static int CellImageIndex(const TBreakpoint& bp, int Column);
  // The tooltip of one cell beyond its text, or none.
  static QVariant CellToolTip(const TBreakpoint& bp, int Column);

  const TBreakpointEditCB& OnBreakpointAdd() const { return FOnBreakpointAdd; }
  void OnBreakpointAdd(TBreakpointEditCB cb) { FOnBreakpointAdd = std::move(cb); }
  const TBreakpointEditCB& OnBreakpointEdit() const { return FOnBreakpointEdit; }
  void OnBreakpointEdit(TBreakpointEditCB cb) { FOnBreakpointEdit = std::move(cb); }
  const TBreakpointEditCB& OnBreakpointDelete() const { return FOnBreakpointDelete; }
  void OnBreakpointDelete(TBreakpointEditCB cb) { FOnBreakpointDelete = std::move(cb); }

  // Enabled, disabled, temporary enabled, temporary disabled; 9 by 9 pixels.
  QList<QIcon> StateIcons;

  QTreeView* TreeView = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* AddAction = nullptr;
  QAction* EditAction = nullptr;
  QAction* RemoveAction = nullptr;
  QAction* RemoveAllAction = nullptr;

 private:
  // The row that has the focus, or -1.
  int FocusedRow() const;

  TBreakpointEditCB FOnBreakpointAdd;
  TBreakpointEditCB FOnBreakpointEdit;
  TBreakpointEditCB FOnBreakpointDelete;
  // Holds the list shown; the view reads it from there.
  TRecordListModel<TBreakpoint>* model_ = nullptr;
};
