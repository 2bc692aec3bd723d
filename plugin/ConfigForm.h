// The configuration dialog: the path-mapping rows in a grid, the six
// switches and the three limits of the settings file (everything but the
// listening port), and how "Debug Current File" starts PHP. Ok writes the
// file; Cancel, Escape and the close box store nothing.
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

class TConfigForm1 : public TNppForm {
  Q_OBJECT

 public:
  // NppParent may be null (no host to register with); settings is the
  // plugin's, read and written through it.
  TConfigForm1(TNppPlugin* NppParent, TPluginSettings& settings);

  void Button1Click();
  void DeleteButtonClick();
  void Button3Click();

  // The grid counts its header as row 0, as the mapping rows' numbering does.
  int GridRowCount() const;

  QGroupBox* GroupBox1;
  QCheckBox* CheckBox6;
  QTableWidget* StringGrid1;
  QPushButton* Button1;
  QPushButton* DeleteButton;
  QGroupBox* GroupBox2;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox5;
  QLabel* Label1;
  TBoundedSpinBox* SpinEdit1;
  QLabel* Label2;
  TBoundedSpinBox* SpinEdit2;
  QLabel* Label3;
  TBoundedSpinBox* SpinEdit3;
  QGroupBox* GroupBox3;
  QLineEdit* PhpCommandEdit;
  QLineEdit* ArgumentsEdit;
  QLineEdit* DirectoryEdit;
  QPushButton* Button3;
  QPushButton* CancelButton;

 private:
  void FormCreate();
  // The settings as the controls show them, the grid's rows included.
  TVireoNppPluginConfig ConfigFromControls();

  TPluginSettings& settings_;
};
