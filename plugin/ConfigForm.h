// The configuration dialog: the path-mapping rows in a grid, the six
// switches and the three limits of the settings file (everything but the
// listening port and address), how many engines are debugged at once and
// which are left alone, how "Debug Current File" starts PHP, and the DBGp
// proxy to register with. Ok writes the file; Cancel, Escape and the close box store nothing.
#pragma once

#include "config/VireoConfig.h"
#include "host/NppForms.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TBoundedSpinBox;
class TPluginSettings;

class TConfigForm : public TNppForm {
  Q_OBJECT

 public:
  // NppParent may be null (no host to register with); settings is the
  // plugin's, read and written through it.
  TConfigForm(TNppPlugin* NppParent, TPluginSettings& settings);

  void AddRow();
  void DeleteRow();
  void SaveSettings();

  // The grid counts its header as row 0, as the mapping rows' numbering does.
  int GridRowCount() const;

  QGroupBox* MappingGroup;
  QCheckBox* LocalSetupBox;
  QTableWidget* MapGrid;
  QPushButton* AddRowButton;
  QPushButton* DeleteRowButton;
  QGroupBox* MiscGroup;
  QCheckBox* RefreshLocalBox;
  QCheckBox* RefreshGlobalBox;
  QCheckBox* UseSourceBox;
  QCheckBox* StartClosedBox;
  QCheckBox* BreakFirstLineBox;
  QCheckBox* ReturnValueBox;
  QLabel* MaxDepthLabel;
  TBoundedSpinBox* MaxDepthBox;
  QLabel* MaxChildrenLabel;
  TBoundedSpinBox* MaxChildrenBox;
  QLabel* MaxDataLabel;
  TBoundedSpinBox* MaxDataBox;
  QGroupBox* RequestsGroup;
  TBoundedSpinBox* MaxConnectionsBox;
  QLineEdit* SkipPathsEdit;
  QGroupBox* DebugFileGroup;
  QLineEdit* PhpCommandEdit;
  QLineEdit* ArgumentsEdit;
  QLineEdit* DirectoryEdit;
  QGroupBox* ProxyGroup;
  QLineEdit* ProxyHostEdit;
  TBoundedSpinBox* ProxyPortBox;
  QLineEdit* ProxyKeyEdit;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 private:
  void ShowSettings();
  // The settings as the controls show them, the grid's rows included.
  TVireoNppPluginConfig ConfigFromControls();

  TPluginSettings& settings_;
};
