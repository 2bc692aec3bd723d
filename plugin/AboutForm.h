// The About dialog: the plugin's version as its module file records it, the
// host version it is built for, the main menu commands and a link to the
// project's source code.
#pragma once

#include "host/NppDockingForm.h"

class QLabel;
class QPushButton;

class TAboutForm1 : public TNppDockingForm {
  Q_OBJECT

 public:
  // The module whose version the dialog shows is found by this file name.
  static constexpr const char* ModuleName = "vireoPlugin.so";

  explicit TAboutForm1(TNppPlugin* NppParent, const QString& moduleName = QString::fromLatin1(ModuleName));

  void lblRepoURLClick();

  QLabel* Label7;
  QLabel* lblRepoURL;
  QPushButton* Button1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate(const QString& moduleName);
};
