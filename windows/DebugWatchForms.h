// The user's watch expressions: added and deleted from the tree's menu; the
// owner evaluates them on every change and shows the results here.
#pragma once

#include <functional>

#include "windows/DebugVarForms.h"

class TDebugWatchForm;
using TChangeCB = std::function<void(TDebugWatchForm& Sender, const TPropertyItems& watches)>;

class TDebugWatchForm : public TDebugVarForm {
  Q_OBJECT

 public:
  TDebugWatchForm(TNppForm* AOwner, IDebugFormOwner& Owner);

  const TChangeCB& OnChange() const { return FOnChange; }
  void OnChange(TChangeCB cb) { FOnChange = std::move(cb); }

  // One entry per watch, in the order of adding; only fullname is set.
  TPropertyItems watches;

  QAction* AddWatchAction = nullptr;
  QAction* DeleteWatchAction = nullptr;
  void AddWatch();
  void DeleteFocusedWatch();
  void UpdateMenu() override;
  void DoChange();

 private:
  TChangeCB FOnChange;
};
