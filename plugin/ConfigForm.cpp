#include "plugin/ConfigForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "config/IniFile.h"
#include "plugin/BoundedSpinBox.h"
#include "plugin/PluginSettings.h"

namespace {
constexpr int MapColumns = 4;

template <class W, class... A>
W* Named(const char* name, A&&... args) {
  auto* w = new W(std::forward<A>(args)...);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QString CellText(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text() : QString();
}
}  // namespace

TConfigForm1::TConfigForm1(TNppPlugin* NppParent, TPluginSettings& settings)
    : TNppForm(NppParent), settings_(settings) {
  setObjectName(QStringLiteral("ConfigForm1"));
  setWindowTitle(QStringLiteral("Vireo configuration"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  GroupBox1 = Named<QGroupBox>("GroupBox1", QStringLiteral("File Mapping"), this);
  CheckBox6 = Named<QCheckBox>("CheckBox6", QStringLiteral("Bypass all mapping (local setup)"), GroupBox1);
  StringGrid1 = Named<QTableWidget>("StringGrid1", 0, MapColumns, GroupBox1);
  Button1 = Named<QPushButton>("Button1", QStringLiteral("Add"), GroupBox1);
  DeleteButton = Named<QPushButton>("DeleteButton", QStringLiteral("Delete"), GroupBox1);
  GroupBox2 = Named<QGroupBox>("GroupBox2", QStringLiteral("Misc"), this);
  CheckBox1 = Named<QCheckBox>("CheckBox1", QStringLiteral("Refresh local context on every step"), GroupBox2);
  CheckBox2 = Named<QCheckBox>("CheckBox2", QStringLiteral("Refresh global context on every step"), GroupBox2);
  CheckBox3 = Named<QCheckBox>("CheckBox3", QStringLiteral("Use SOURCE command for all files and bypass maps"), GroupBox2);
  CheckBox4 = Named<QCheckBox>("CheckBox4", QStringLiteral("Start with closed socket (firewall conflicts work around)"), GroupBox2);
  CheckBox5 = Named<QCheckBox>("CheckBox5", QStringLiteral("Break at first line when debugging starts"), GroupBox2);
  Label1 = Named<QLabel>("Label1", QStringLiteral("Maximum depth of elements:"), GroupBox2);
  SpinEdit1 = Named<TBoundedSpinBox>("SpinEdit1", 0, 1000, GroupBox2);
  Label2 = Named<QLabel>("Label2", QStringLiteral("Maximum child elements:"), GroupBox2);
  SpinEdit2 = Named<TBoundedSpinBox>("SpinEdit2", 0, 1000, GroupBox2);
  Label3 = Named<QLabel>("Label3", QStringLiteral("Maximum variable data:"), GroupBox2);
  SpinEdit3 = Named<TBoundedSpinBox>("SpinEdit3", 0, 1000000, GroupBox2);
  GroupBox3 = Named<QGroupBox>("GroupBox3", QStringLiteral("Debug Current File"), this);
  PhpCommandEdit = Named<QLineEdit>("PhpCommandEdit", GroupBox3);
  ArgumentsEdit = Named<QLineEdit>("ArgumentsEdit", GroupBox3);
  DirectoryEdit = Named<QLineEdit>("DirectoryEdit", GroupBox3);
  Button3 = Named<QPushButton>("Button3", QStringLiteral("Ok"), this);
  CancelButton = Named<QPushButton>("CancelButton", QStringLiteral("Cancel"), this);

  StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->verticalHeader()->setVisible(false);
  StringGrid1->verticalHeader()->setDefaultSectionSize(20);
  StringGrid1->horizontalHeader()->setDefaultSectionSize(110);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid1->horizontalHeader()->setStretchLastSection(true);
  StringGrid1->setMinimumSize(465, 161);
  Button3->setDefault(true);
  Button3->setAutoDefault(true);

  auto* mapping = new QGridLayout(GroupBox1);
  mapping->addWidget(CheckBox6, 0, 0, 1, 3);
  mapping->addWidget(StringGrid1, 1, 0, 1, 3);
  mapping->addWidget(Button1, 2, 0);
  mapping->addWidget(DeleteButton, 2, 1);
  mapping->setColumnStretch(2, 1);

  auto* misc = new QGridLayout(GroupBox2);
  int row = 0;
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5}) misc->addWidget(box, row++, 0, 1, 3);
  for (auto [label, spin] : {std::pair{Label1, SpinEdit1}, {Label2, SpinEdit2}, {Label3, SpinEdit3}}) {
    misc->addWidget(label, row, 0);
    misc->addWidget(spin, row++, 1);
  }
  misc->setColumnStretch(2, 1);

  PhpCommandEdit->setPlaceholderText(QStringLiteral("php"));
  PhpCommandEdit->setToolTip(QStringLiteral("The PHP program, with options of its own (php -n ...)"));
  ArgumentsEdit->setToolTip(QStringLiteral("The script's arguments, quoted as in a shell"));
  DirectoryEdit->setPlaceholderText(QStringLiteral("the script's folder"));
  auto* run = new QFormLayout(GroupBox3);
  run->addRow(QStringLiteral("PHP command:"), PhpCommandEdit);
  run->addRow(QStringLiteral("Script arguments:"), ArgumentsEdit);
  run->addRow(QStringLiteral("Working directory:"), DirectoryEdit);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button3);
  buttons->addWidget(CancelButton);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  layout->addWidget(GroupBox3);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, &TConfigForm1::Button1Click);
  connect(DeleteButton, &QPushButton::clicked, this, &TConfigForm1::DeleteButtonClick);
  connect(Button3, &QPushButton::clicked, this, &TConfigForm1::Button3Click);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

int TConfigForm1::GridRowCount() const { return StringGrid1->rowCount() + 1; }

void TConfigForm1::FormCreate() {
  StringGrid1->setHorizontalHeaderLabels(
      {QStringLiteral("Remote Server IP"), QStringLiteral("IDE KEY"), QStringLiteral("Remote Path"),
       QStringLiteral("Local Path")});
  TMaps maps;
  settings_.ReadMaps(maps);
  // One row more than the mappings: an empty one, ready for a new mapping.
  StringGrid1->setRowCount(static_cast<int>(maps.size()) + 1);
  for (size_t k = 0; k < maps.size(); ++k)
    for (size_t c = 0; c < maps[k].size() && c < MapColumns; ++c)
      StringGrid1->setItem(static_cast<int>(k), static_cast<int>(c),
                           new QTableWidgetItem(QString::fromStdString(maps[k][c])));
  const TVireoNppPluginConfig& config = settings_.config;
  CheckBox1->setChecked(config.refresh_local);
  CheckBox2->setChecked(config.refresh_global);
  CheckBox3->setChecked(config.use_source);
  CheckBox4->setChecked(config.start_closed);
  CheckBox5->setChecked(config.break_first_line);
  CheckBox6->setChecked(config.local_setup);
  SpinEdit1->setValue(config.max_depth);
  SpinEdit2->setValue(config.max_children);
  SpinEdit3->setValue(config.max_data);
  PhpCommandEdit->setText(QString::fromStdString(config.php_command));
  ArgumentsEdit->setText(QString::fromStdString(config.run_arguments));
  DirectoryEdit->setText(QString::fromStdString(config.run_directory));
  DefaultCloseAction = TCloseAction::caFree;
}

void TConfigForm1::Button1Click() { StringGrid1->setRowCount(StringGrid1->rowCount() + 1); }

void TConfigForm1::DeleteButtonClick() {
  // One editable row always remains.
  if (StringGrid1->rowCount() <= 1) return;
  // Without a focused cell the grid's current row is its first one.
  StringGrid1->removeRow(std::max(StringGrid1->currentRow(), 0));
}

TVireoNppPluginConfig TConfigForm1::ConfigFromControls() {
  // A cell still being edited holds the text the user sees: leaving the
  // current cell commits it.
  const QModelIndex current = StringGrid1->currentIndex();
  StringGrid1->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  StringGrid1->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  // Settings without a control here keep what the file gave them.
  TVireoNppPluginConfig conf = settings_.config;
  conf.maps.clear();
  for (int r = 0; r < StringGrid1->rowCount(); ++r) {
    TMapRow row;
    for (int c = 0; c < MapColumns; ++c) row.push_back(CellText(*StringGrid1, r, c).toStdString());
    conf.maps.push_back(row);
  }
  for (TBoundedSpinBox* spin : {SpinEdit1, SpinEdit2, SpinEdit3}) spin->interpretText();
  conf.refresh_local = CheckBox1->isChecked();
  conf.refresh_global = CheckBox2->isChecked();
  conf.use_source = CheckBox3->isChecked();
  conf.start_closed = CheckBox4->isChecked();
  conf.break_first_line = CheckBox5->isChecked();
  conf.local_setup = CheckBox6->isChecked();
  conf.max_depth = SpinEdit1->value();
  conf.max_children = SpinEdit2->value();
  conf.max_data = SpinEdit3->value();
  // Left empty, the command is PHP's own name, as the placeholder says.
  conf.php_command = PhpCommandEdit->text().trimmed().isEmpty() ? "php" : PhpCommandEdit->text().toStdString();
  conf.run_arguments = ArgumentsEdit->text().toStdString();
  conf.run_directory = DirectoryEdit->text().toStdString();
  return conf;
}

void TConfigForm1::Button3Click() {
  try {
    settings_.WriteMaps(ConfigFromControls());
  } catch (const EConfigError& e) {
    // The dialog stays open with what the user typed, so nothing is lost.
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
    return;
  }
  accept();
}
