// The raw protocol console: shows the traffic of the connections and sends
// commands typed by the user to the active engine exactly as typed.
#pragma once

#include <string>
#include <vector>

#include "host/NppDockingForm.h"
#include "windows/DebugFormOwner.h"
#include "windows/RawLog.h"

class QAction;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QPushButton;

class TDebugRawForm : public TNppDockingForm {
  Q_OBJECT

 public:
  TDebugRawForm(TNppForm* AOwner, IDebugFormOwner& Owner);

  // Appends protocol log lines (UTF-8, each one or more text lines) to the
  // log, one after another, and to LogView while the console is shown
  // (otherwise when it is shown next). The main window hands over each
  // connection's debugdata here, and its own "Accept: ", "Disconnect: " and
  // "----" lines.
  void AddLines(const std::vector<std::string>& Lines);
  const TRawLog& Log() const { return log_; }

  // Send: the command line goes to the active engine as typed, followed by
  // one NUL, and is logged as "Raw: " + text; the history gets it in any case.
  void SendTyped();
  // Enter released in the command line sends, as the Send button does.
  void CommandKeyUp(int Key);
  void CopySelection();
  void ClearLog();

  QPlainTextEdit* LogView;
  QComboBox* CommandBox;
  QPushButton* SendButton;
  QMenu* PopupMenu;
  QAction* CopyAction;
  QAction* ClearAction;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowLogMenu(const QPoint& pos);
  // LogView takes the log's lines that came while it was hidden.
  void LayOutLog();

  IDebugFormOwner& owner_;
  // Set by an Enter pressed in the command line; only the release of that
  // same key sends. The release of an Enter pressed elsewhere (in a dialog
  // that closed on it and gave the focus back here) must not.
  bool enter_down_ = false;
  TRawLog log_;
  // Lines came while LogView was hidden: it does not show the log as it is.
  bool layout_behind_ = false;
};
