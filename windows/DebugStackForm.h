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

class QLabel;
class TDebugStackForm;

using TGetContextCB = std::function<void(TDebugStackForm& Sender, int Depth)>;
using TStackSelectCB = std::function<void(TDebugStackForm& Sender, const std::string& filename,
                                          int lineno, int Depth)>;

class TDebugStackForm : public TNppDockingForm {
  Q_OBJECT

 public:
  explicit TDebugStackForm(TNppForm* AOwner);
  ~TDebugStackForm() override;

  void SetStack(const TStackList& Stack);
  void ClearStack();
  // A line above the frames that says why the editor does not show the
  // place of one; empty text hides it.
  void ShowNote(const QString& note);

  // The text of one cell of a frame's row.
  static QString CellText(const TStackItem& item, int Column);

  const TGetContextCB& OnGetContext() const { return FOnGetContext; }
  void OnGetContext(TGetContextCB cb) { FOnGetContext = std::move(cb); }
  const TStackSelectCB& OnStackSelect() const { return FOnStackSelect; }
  void OnStackSelect(TStackSelectCB cb) { FOnStackSelect = std::move(cb); }

  QTreeView* TreeView = nullptr;
  QLabel* NoteLabel = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* GetContextAction = nullptr;

 private:
  void GoToFrame(const QModelIndex& index);
  void RequestFrameContext();
  void UpdateMenu();

  TGetContextCB FOnGetContext;
  TStackSelectCB FOnStackSelect;
  TRecordListModel<TStackItem>* model_ = nullptr;
};
