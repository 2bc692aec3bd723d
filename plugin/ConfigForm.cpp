/*
 * Shows the plugin's settings in a dialog and writes them back when the user confirms. The
 * constructor builds the controls, lays them out, connects the buttons and finally calls
 * ShowSettings, which reads the settings and fills every control. From then on the controls alone
 * hold the user's changes; adding or deleting a mapping row touches only the grid. Ok runs
 * SaveSettings, which collects a whole new configuration through ConfigFromControls and hands it
 * to WriteSettings, while Cancel drops everything by simply closing.
 */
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
// The width of the mapping grid and of each row read back from it. It must agree with the header
// labels in ShowSettings, whose order (server, IDE key, remote path, local path) is also the order
// of the cells in a TMapRow.
constexpr int MapColumns = 4;

// Makes a widget from the given constructor arguments and names it in one step. Callers pass the
// parent last, and that parent owns the widget, so the returned pointer need not be deleted.
template <class W, class... A>
W* Named(const char* name, A&&... args) {
  auto* w = new W(std::forward<A>(args)...);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The skip patterns as the field shows them: separated by ";", each as
// typed (a space inside one belongs to it).
QString PatternsText(const std::vector<std::string>& patterns) {
  // An empty list gives empty text, which lets the field's placeholder show.
  QStringList texts;
  for (const std::string& p : patterns) texts << QString::fromStdString(p);
  return texts.join(QStringLiteral(";"));
}

std::vector<std::string> PatternsOf(const QString& text) {
  std::vector<std::string> patterns;
  for (const QString& p : text.split(QLatin1Char(';')))
    if (!p.trimmed().isEmpty()) patterns.push_back(p.trimmed().toStdString());
  return patterns;
}

// A cell that was never filled or edited has no item at all, as in a row just added; it reads as
// empty text.
QString CellText(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text() : QString();
}
}  // namespace

// Keeps a reference to settings, not a copy, so the settings object must outlive the dialog.
TConfigForm::TConfigForm(TNppPlugin* NppParent, TPluginSettings& settings)
    : TNppForm(NppParent), settings_(settings) {
  setObjectName(QStringLiteral("config"));
  setWindowTitle(QStringLiteral("Vireo configuration"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  // Each group box is made before the controls inside it, because they take it as their parent.
  MappingGroup = Named<QGroupBox>("mapping", QStringLiteral("File Mapping"), this);
  LocalSetupBox = Named<QCheckBox>("localSetup", QStringLiteral("Bypass all mapping (local setup)"), MappingGroup);
  MapGrid = Named<QTableWidget>("mapGrid", 0, MapColumns, MappingGroup);
  AddRowButton = Named<QPushButton>("addRow", QStringLiteral("Add"), MappingGroup);
  DeleteRowButton = Named<QPushButton>("deleteRow", QStringLiteral("Delete"), MappingGroup);
  MiscGroup = Named<QGroupBox>("misc", QStringLiteral("Misc"), this);
  RefreshLocalBox = Named<QCheckBox>("refreshLocal", QStringLiteral("Refresh local context on every step"), MiscGroup);
  RefreshGlobalBox = Named<QCheckBox>("refreshGlobal", QStringLiteral("Refresh global context on every step"), MiscGroup);
  UseSourceBox = Named<QCheckBox>("useSource", QStringLiteral("Use SOURCE command for all files and bypass maps"), MiscGroup);
  StartClosedBox = Named<QCheckBox>("startClosed", QStringLiteral("Start with closed socket (firewall conflicts work around)"), MiscGroup);
  BreakFirstLineBox = Named<QCheckBox>("breakFirstLine", QStringLiteral("Break at first line when debugging starts"), MiscGroup);
  ReturnValueBox = Named<QCheckBox>("returnValue", QStringLiteral("Show the value a function returns after a step out"), MiscGroup);
  MaxDepthLabel = Named<QLabel>("maxDepthLabel", QStringLiteral("Maximum depth of elements:"), MiscGroup);
  // The spin boxes take their bounds from the shared range constants, so what the dialog lets
  // through follows those constants without a change here.
  MaxDepthBox = Named<TBoundedSpinBox>("maxDepth", kMaxDepthRange.least, kMaxDepthRange.most, MiscGroup);
  MaxChildrenLabel = Named<QLabel>("maxChildrenLabel", QStringLiteral("Maximum child elements:"), MiscGroup);
  MaxChildrenBox = Named<TBoundedSpinBox>("maxChildren", kMaxChildrenRange.least, kMaxChildrenRange.most, MiscGroup);
  MaxDataLabel = Named<QLabel>("maxDataLabel", QStringLiteral("Maximum variable data:"), MiscGroup);
  MaxDataBox = Named<TBoundedSpinBox>("maxData", kMaxDataRange.least, kMaxDataRange.most, MiscGroup);
  RequestsGroup = Named<QGroupBox>("requests", QStringLiteral("Requests"), this);
  MaxConnectionsBox = Named<TBoundedSpinBox>("maxConnections", kMaxConnectionsRange.least, kMaxConnectionsRange.most,
                                                    RequestsGroup);
  SkipPathsEdit = Named<QLineEdit>("skipPaths", RequestsGroup);
  DebugFileGroup = Named<QGroupBox>("debugCurrentFile", QStringLiteral("Debug Current File"), this);
  PhpCommandEdit = Named<QLineEdit>("PhpCommandEdit", DebugFileGroup);
  ArgumentsEdit = Named<QLineEdit>("ArgumentsEdit", DebugFileGroup);
  DirectoryEdit = Named<QLineEdit>("DirectoryEdit", DebugFileGroup);
  ProxyGroup = Named<QGroupBox>("proxy", QStringLiteral("DBGp Proxy"), this);
  ProxyHostEdit = Named<QLineEdit>("proxyHost", ProxyGroup);
  ProxyPortBox = Named<TBoundedSpinBox>("proxyPort", kProxyPortRange.least, kProxyPortRange.most, ProxyGroup);
  ProxyKeyEdit = Named<QLineEdit>("proxyIdekey", ProxyGroup);
  OkButton = Named<QPushButton>("ok", QStringLiteral("Ok"), this);
  CancelButton = Named<QPushButton>("CancelButton", QStringLiteral("Cancel"), this);

  // Editing starts on any trigger, even when a cell merely becomes current. A cell is therefore
  // often still open when Ok is pressed, which ConfigFromControls has to allow for.
  MapGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  MapGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  MapGrid->verticalHeader()->setVisible(false);
  MapGrid->verticalHeader()->setDefaultSectionSize(20);
  MapGrid->horizontalHeader()->setDefaultSectionSize(110);
  MapGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  MapGrid->horizontalHeader()->setStretchLastSection(true);
  MapGrid->setMinimumSize(465, 161);
  OkButton->setDefault(true);
  OkButton->setAutoDefault(true);

  auto* mapping = new QGridLayout(MappingGroup);
  mapping->addWidget(LocalSetupBox, 0, 0, 1, 3);
  mapping->addWidget(MapGrid, 1, 0, 1, 3);
  mapping->addWidget(AddRowButton, 2, 0);
  mapping->addWidget(DeleteRowButton, 2, 1);
  // The empty third column takes the spare width, so the two buttons keep their natural size at
  // the left while the grid spans all three columns.
  mapping->setColumnStretch(2, 1);

  auto* misc = new QGridLayout(MiscGroup);
  // The counter runs on through both loops: the six check boxes take rows 0 to 5, the three
  // labelled numbers rows 6 to 8.
  int row = 0;
  for (QCheckBox* box : {RefreshLocalBox, RefreshGlobalBox, UseSourceBox, StartClosedBox, BreakFirstLineBox, ReturnValueBox}) misc->addWidget(box, row++, 0, 1, 3);
  // Only the first entry spells out std::pair. It fixes the element type of the list, and the
  // braced entries after it are converted to that type.
  for (auto [label, spin] : {std::pair{MaxDepthLabel, MaxDepthBox}, {MaxChildrenLabel, MaxChildrenBox}, {MaxDataLabel, MaxDataBox}}) {
    misc->addWidget(label, row, 0);
    misc->addWidget(spin, row++, 1);
  }
  misc->setColumnStretch(2, 1);

  // Qt shows this text in place of the lowest value of the range, so it is right only while
  // kMaxConnectionsRange.least is the value that means no limit, 0.
  MaxConnectionsBox->setSpecialValueText(QStringLiteral("no limit"));
  MaxConnectionsBox->setToolTip(QStringLiteral("An engine beyond these runs on without debugging (0: no limit)"));
  SkipPathsEdit->setPlaceholderText(QStringLiteral("*/favicon.ico;*/vendor/*"));
  SkipPathsEdit->setToolTip(QStringLiteral(
      "Engines whose first file or request path matches one of these patterns (separated by ;) run on unlisted; "
      "* stands for any characters, ? for one"));
  auto* requests = new QFormLayout(RequestsGroup);
  requests->addRow(QStringLiteral("Debug at most (engines at once):"), MaxConnectionsBox);
  requests->addRow(QStringLiteral("Skip paths:"), SkipPathsEdit);

  PhpCommandEdit->setPlaceholderText(QStringLiteral("php"));
  PhpCommandEdit->setToolTip(QStringLiteral("The PHP program, with options of its own (php -n ...)"));
  ArgumentsEdit->setToolTip(QStringLiteral("The script's arguments, quoted as in a shell"));
  DirectoryEdit->setPlaceholderText(QStringLiteral("the script's folder"));
  auto* run = new QFormLayout(DebugFileGroup);
  run->addRow(QStringLiteral("PHP command:"), PhpCommandEdit);
  run->addRow(QStringLiteral("Script arguments:"), ArgumentsEdit);
  run->addRow(QStringLiteral("Working directory:"), DirectoryEdit);

  ProxyHostEdit->setPlaceholderText(QStringLiteral("none"));
  ProxyHostEdit->setToolTip(QStringLiteral("The machine the team's DBGp proxy runs on; empty: no proxy"));
  ProxyPortBox->setToolTip(QStringLiteral("The proxy's port for debuggers (its IDE port, 9001 unless set)"));
  ProxyKeyEdit->setToolTip(QStringLiteral("Your IDE key: the proxy passes engines with this key "
                                          "(xdebug.idekey, XDEBUG_SESSION=KEY) on to this debugger"));
  auto* proxy = new QFormLayout(ProxyGroup);
  proxy->addRow(QStringLiteral("Proxy host:"), ProxyHostEdit);
  proxy->addRow(QStringLiteral("Proxy port:"), ProxyPortBox);
  proxy->addRow(QStringLiteral("IDE key:"), ProxyKeyEdit);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MappingGroup);
  layout->addWidget(MiscGroup);
  layout->addWidget(RequestsGroup);
  layout->addWidget(DebugFileGroup);
  layout->addWidget(ProxyGroup);
  layout->addLayout(buttons);

  // Ok is connected to SaveSettings and not straight to accept, so that a failed write can keep
  // the dialog open.
  connect(AddRowButton, &QPushButton::clicked, this, &TConfigForm::AddRow);
  connect(DeleteRowButton, &QPushButton::clicked, this, &TConfigForm::DeleteRow);
  connect(OkButton, &QPushButton::clicked, this, &TConfigForm::SaveSettings);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Has to come last, since it sets a value in every control made above.
  ShowSettings();
}

// The table's own rowCount leaves out the header line. With two mappings and the empty row the
// table counts 3, and this gives 4.
int TConfigForm::GridRowCount() const { return MapGrid->rowCount() + 1; }

void TConfigForm::ShowSettings() {
  MapGrid->setHorizontalHeaderLabels(
      {QStringLiteral("Remote Server IP"), QStringLiteral("IDE KEY"), QStringLiteral("Remote Path"),
       QStringLiteral("Local Path")});
  // The configuration is looked at only after ReadSettings has run; the mapping rows come back
  // separately in maps.
  TMaps maps;
  settings_.ReadSettings(maps);
  // One row more than the mappings: an empty one, ready for a new mapping.
  MapGrid->setRowCount(static_cast<int>(maps.size()) + 1);
  // A row with fewer than four cells leaves the rest without items, and cells past the fourth are
  // not shown. The last grid row gets no items, which is what makes it empty.
  for (size_t k = 0; k < maps.size(); ++k)
    for (size_t c = 0; c < maps[k].size() && c < MapColumns; ++c)
      MapGrid->setItem(static_cast<int>(k), static_cast<int>(c),
                           new QTableWidgetItem(QString::fromStdString(maps[k][c])));
  const TVireoNppPluginConfig& config = settings_.config;
  RefreshLocalBox->setChecked(config.refresh_local);
  RefreshGlobalBox->setChecked(config.refresh_global);
  UseSourceBox->setChecked(config.use_source);
  StartClosedBox->setChecked(config.start_closed);
  BreakFirstLineBox->setChecked(config.break_first_line);
  ReturnValueBox->setChecked(config.return_value);
  LocalSetupBox->setChecked(config.local_setup);
  // setValue brings a number outside the box's range to the nearer bound, so the dialog may show,
  // and on Ok save, a different number from the one in the settings.
  MaxDepthBox->setValue(config.max_depth);
  MaxChildrenBox->setValue(config.max_children);
  MaxDataBox->setValue(config.max_data);
  MaxConnectionsBox->setValue(config.max_connections);
  SkipPathsEdit->setText(PatternsText(config.skip_paths));
  PhpCommandEdit->setText(QString::fromStdString(config.php_command));
  ArgumentsEdit->setText(QString::fromStdString(config.run_arguments));
  DirectoryEdit->setText(QString::fromStdString(config.run_directory));
  ProxyHostEdit->setText(QString::fromStdString(config.proxy_host));
  ProxyPortBox->setValue(config.proxy_port);
  ProxyKeyEdit->setText(QString::fromStdString(config.proxy_idekey));
  DefaultCloseAction = TCloseAction::caFree;
}

// The row is added at the end and its cells have no items until the user types in them. The
// current cell stays where it is.
void TConfigForm::AddRow() { MapGrid->setRowCount(MapGrid->rowCount() + 1); }

void TConfigForm::DeleteRow() {
  // One editable row always remains.
  if (MapGrid->rowCount() <= 1) return;
  // Without a focused cell the grid's current row is its first one.
  MapGrid->removeRow(std::max(MapGrid->currentRow(), 0));
}

// Builds the configuration from what is on screen, without changing settings_. Pending edits in
// the grid and the number fields are committed before they are read. An otherwise blank PHP
// command becomes "php", but any other is kept exactly as typed, blanks included.
TVireoNppPluginConfig TConfigForm::ConfigFromControls() {
  // A cell still being edited holds the text the user sees: leaving the
  // current cell commits it.
  const QModelIndex current = MapGrid->currentIndex();
  // Having no current cell for a moment closes the open editor. The old cell is then made current
  // again, so the user keeps their place if saving fails; NoUpdate leaves the selection alone both
  // times.
  MapGrid->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  MapGrid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  // Settings without a control here keep what the file gave them.
  TVireoNppPluginConfig conf = settings_.config;
  // The copy still holds the earlier mappings; without this the grid's rows would be added after
  // them.
  conf.maps.clear();
  // Every grid row is passed on with exactly four cells, an empty one as four empty texts. No row
  // is filtered out here.
  for (int r = 0; r < MapGrid->rowCount(); ++r) {
    TMapRow row;
    for (int c = 0; c < MapColumns; ++c) row.push_back(CellText(*MapGrid, r, c).toStdString());
    conf.maps.push_back(row);
  }
  // A number typed but not yet committed, as when Enter presses Ok from inside the field, is
  // turned into the box's value first. Otherwise value() could still return the earlier number.
  for (TBoundedSpinBox* spin : {MaxDepthBox, MaxChildrenBox, MaxDataBox, MaxConnectionsBox, ProxyPortBox})
    spin->interpretText();
  conf.refresh_local = RefreshLocalBox->isChecked();
  conf.refresh_global = RefreshGlobalBox->isChecked();
  conf.use_source = UseSourceBox->isChecked();
  conf.start_closed = StartClosedBox->isChecked();
  conf.break_first_line = BreakFirstLineBox->isChecked();
  conf.return_value = ReturnValueBox->isChecked();
  conf.local_setup = LocalSetupBox->isChecked();
  conf.max_depth = MaxDepthBox->value();
  conf.max_children = MaxChildrenBox->value();
  conf.max_data = MaxDataBox->value();
  conf.max_connections = MaxConnectionsBox->value();
  conf.skip_paths = PatternsOf(SkipPathsEdit->text());
  // Left empty, the command is PHP's own name, as the placeholder says.
  conf.php_command = PhpCommandEdit->text().trimmed().isEmpty() ? "php" : PhpCommandEdit->text().toStdString();
  // Arguments and folder are stored untrimmed, since blanks and quotes in them may matter.
  conf.run_arguments = ArgumentsEdit->text().toStdString();
  conf.run_directory = DirectoryEdit->text().toStdString();
  // The proxy splits its commands at blanks, so blanks around are no part
  // of a host or key.
  conf.proxy_host = ProxyHostEdit->text().trimmed().toStdString();
  conf.proxy_port = ProxyPortBox->value();
  conf.proxy_idekey = ProxyKeyEdit->text().trimmed().toStdString();
  return conf;
}

// Closes the dialog only after WriteSettings has returned. An EConfigError is shown to the user;
// any other exception passes through to the caller.
void TConfigForm::SaveSettings() {
  try {
    settings_.WriteSettings(ConfigFromControls());
  } catch (const EConfigError& e) {
    // The dialog stays open with what the user typed, so nothing is lost.
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
    return;
  }
  // Ends the dialog with the Accepted result, which Cancel's reject does not give.
  accept();
}
