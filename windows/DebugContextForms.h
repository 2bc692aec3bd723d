// The variables of one DBGp context (local or global), with a menu item
// that asks the owner for a fresh copy.
#pragma once

#include <functional>
#include <string>

#include "windows/DebugVarForms.h"

class QLabel;
class TDebugContextForm;
using TRefreshCB = std::function<void(TDebugContextForm& Sender)>;

class TDebugContextForm : public TDebugVarForm {
  Q_OBJECT

 public:
  TDebugContextForm(TNppForm* AOwner, IDebugFormOwner& Owner);

  const TRefreshCB& OnRefresh() const { return FOnRefresh; }
  void OnRefresh(TRefreshCB cb) { FOnRefresh = std::move(cb); }

  // The line above the tree: the frame the variables are of (empty for
  // none) and, with values greyed, that they are older than the engine's
  // last step.
  void ShowState(const std::string& frame, bool stale);
  QLabel* ScopeLine = nullptr;

  QAction* RefreshAction = nullptr;
  void RequestRefresh();
  void UpdateMenu() override;

 private:
  TRefreshCB FOnRefresh;
};
