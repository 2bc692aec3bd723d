// The plugin's master list of breakpoints, shown as a table with a state
// icon, the type, the type's data and the hit count. The user's additions,
// edits and removals change the list first and are then reported through
// callbacks; the main window forwards them to the engine and later replaces
// the whole list with the engine's own through SetBreakpoints.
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

  // The given list becomes the master list; entries whose id was already
  // listed keep that entry's editor marker handle.
  void SetBreakpoints(const TBreakpoints& bps);
  // Appends one entry; an empty id is replaced by a local one that no entry
  // of the list carries.
  void AddBreakpoint(const TBreakpoint& bp);
  // Removes every entry with bp's id.
  void RemoveBreakpoint(const TBreakpoint& bp);
  // Replaces the entry at Index (a position in breakpoints()) by bp, as it
  // is, marker handle included; false, and nothing changed, for an Index
  // past the end. The owner keeps markers and lines in step through it.
  bool ChangeBreakpoint(size_t Index, const TBreakpoint& bp);
  // The master list, in the order shown. It changes only through the
  // operations above and the user's commands.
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
  // After every change of the master list, whoever made it.
  const std::function<void()>& OnListChange() const { return FOnListChange; }
  void OnListChange(std::function<void()> cb) { FOnListChange = std::move(cb); }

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
  std::function<void()> FOnListChange;
  // Holds the master list itself; the view reads it from there.
  TRecordListModel<TBreakpoint>* model_ = nullptr;
};
