// The user's watch expressions: added and deleted from the tree's menu; the
// owner evaluates them on every change and shows the results here.
#pragma once

#include <functional>

#include "windows/DebugVarForms.h"

class TDebugWatchFrom;
using TChangeCB = std::function<void(TDebugWatchFrom& Sender, const TPropertyItems& watches)>;

class TDebugWatchFrom : public TDebugVarForm {
  Q_OBJECT

 public:
  TDebugWatchFrom(TNppForm* AOwner, IDebugFormOwner& Owner);

  const TChangeCB& OnChange() const { return FOnChange; }
  void OnChange(TChangeCB cb) { FOnChange = std::move(cb); }

  // One entry per watch, in the order of adding; only fullname is set.
  TPropertyItems watches;

  QAction* AddWatch1 = nullptr;
  QAction* DeleteWatch1 = nullptr;
  void AddWatch1Click();
  void DeleteWatch1Click();
  void PopupMenu1Popup() override;
  void DoChange();

 private:
  TChangeCB FOnChange;
};
