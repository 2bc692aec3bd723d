// The call stack of the engine's last break, one row per frame. The user goes
// to a frame's source line by double-clicking it and asks for the variables
// of a frame from the popup menu; both reach the main window as callbacks.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "host/NppDockingForm.h"
#include "protocol/DbgpTypes.h"

class QAction;
class QMenu;
class QModelIndex;
class QTreeView;
template <typename Record>
class TRecordListModel;

class TDebugStackForm1;

using TGetContextCB = std::function<void(TDebugStackForm1& Sender, int Depth)>;
using TStackSelectCB = std::function<void(TDebugStackForm1& Sender, const std::string& filename,
                                          int lineno, int Depth)>;

class TDebugStackForm1 : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugStackForm1(TNppForm* AOwner);
  ~TDebugStackForm1() override;

  void SetStack(const TStackList& Stack);
  void ClearStack();

  // The text of one cell of a frame's row.
  static QString VirtualStringTree1GetText(const TStackItem& item, int Column);

  const TGetContextCB& OnGetContext() const { return FOnGetContext; }
  void OnGetContext(TGetContextCB cb) { FOnGetContext = std::move(cb); }
  const TStackSelectCB& OnStackSelect() const { return FOnStackSelect; }
  void OnStackSelect(TStackSelectCB cb) { FOnStackSelect = std::move(cb); }

  QTreeView* VirtualStringTree1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* GetContext1 = nullptr;

 private:
  void VirtualStringTree1DblClick(const QModelIndex& index);
  void GetContext1Click();
  void PopupMenu1Popup();

  TGetContextCB FOnGetContext;
  TStackSelectCB FOnStackSelect;
  TRecordListModel<TStackItem>* model_ = nullptr;
};
