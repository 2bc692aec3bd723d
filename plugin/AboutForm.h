// The About dialog: the plugin's version as its module file records it, the
// host version it is built for, the main menu commands and a link to the
// README installed with the module.
#pragma once

#include "host/NppDockingForm.h"

#include <QUrl>

class QLabel;
class QPushButton;

// The README that goes with the module file: where the install puts it
// relative to the module's folder, else a README.md beside the module (the
// build tree's link to the source tree's). Empty when neither exists.
QUrl ModuleReadme(const QString& moduleFile);

class TAboutForm : public TNppDockingForm {
  Q_OBJECT

 public:
  // The module whose version the dialog shows is found by this file name.
  static constexpr const char* ModuleName = "vireoPlugin.so";

  explicit TAboutForm(TNppPlugin* NppParent, const QString& moduleName = QString::fromLatin1(ModuleName));

  void OpenRepoLink();

  QLabel* VersionLabel;
  QLabel* RepoLink;
  QPushButton* OkButton;
  // Where the link leads; empty when no README is found.
  QUrl Readme;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowModuleVersion(const QString& moduleName);
};
