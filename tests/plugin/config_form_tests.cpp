// The configuration dialog through its widgets: what it shows of a settings
// file, the grid's Add and Delete, the number fields' bounds, and what Ok
// and the close box leave in the file.
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "config/VireoConfig.h"
#include "plugin/BoundedSpinBox.h"
#include "plugin/ConfigForm.h"
#include "plugin/PluginSettings.h"
#include "ui_fixture.h"

namespace {

// The tests put a settings file, where they need one, into a temporary folder, open the dialog on
// it, work its widgets with real clicks and keys, and then compare the file's bytes and the
// settings object the dialog was given. The folder, the settings and the dialog belong to the
// fixture, so one test can open several dialogs in turn over the same settings. The file has to be
// written before Open, so that the widgets can show it. Grid rows are counted with the header as
// row 0 throughout, so the first mapping row is row 1 here and row 0 in the table's model.
class ConfigFormTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
  // folder.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QString IniPath() const { return dir.filePath(QStringLiteral("vireo.ini")); }
  void WriteIni(const QByteArray& text) { WriteBytes(IniPath(), text); }

  // The dialog, shown and active, as FuncConfig makes it (without the modal loop).
  TConfigForm& Open(bool modal = false) {
    // On a second Open the new dialog is built before the assignment deletes the previous one. A
    // reference from an earlier Open is dangling after this line.
    form = std::make_unique<TConfigForm>(nullptr, settings);
    // Modality must be set before show: Qt does not apply a change to a window that is already
    // visible.
    form->setModal(modal);
    form->show();
    form->activateWindow();
    // The keyboard focus that the typing helpers rely on needs an active window. This is an EXPECT
    // because the ASSERT macros return without a value and cannot stand in a function that returns
    // a reference.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return *form;
  }

  QStringList GridRow(int gridRow) const {
    QStringList texts;
    for (int c = 0; c < 4; ++c) {
      const QTableWidgetItem* item = form->MapGrid->item(gridRow - 1, c);
      // A cell that was never given an item is a null pointer here and reads as empty text, the
      // same as a cell holding an empty string.
      texts << (item ? item->text() : QString());
    }
    return texts;
  }

  // Clicks the cell (grid row counted with the header as 0) and types text.
  void TypeInto(int gridRow, int column, const QString& text) {
    QTableWidget& grid = *form->MapGrid;
    const QRect cell = grid.visualRect(grid.model()->index(gridRow - 1, column));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The focus is looked up after the click, so the keys reach the grid or a cell's editor,
    // whichever holds it by then. No Enter follows: the next click or button has to end the edit
    // for the text to count.
    QTest::keyClicks(QApplication::focusWidget(), text);
  }

  void TypeNumber(TBoundedSpinBox* spin, const QString& text) {
    spin->setFocus();
    // With the old number selected, the typed text replaces it; otherwise typing 42 would add
    // digits to the number already there.
    spin->selectAll();
    QTest::keyClicks(spin, text);
  }

  // The order of these members matters. They are destroyed from last to first, so the dialog goes
  // before the settings it was given, and the settings go before the folder that their function
  // names.
  QTemporaryDir dir;
  TPluginSettings settings{[this] { return std::filesystem::path(dir.path().toStdString()); }};
  std::unique_ptr<TConfigForm> form;
};

TEST_F(ConfigFormTest, ControlsCarryTheirCaptionsAndTheGridItsHeaders) {
  TConfigForm& f = Open();
  EXPECT_EQ(f.windowTitle(), "Vireo configuration");
  const std::pair<QCheckBox*, const char*> boxes[] = {
      {f.RefreshLocalBox, "Refresh local context on every step"},
      {f.RefreshGlobalBox, "Refresh global context on every step"},
      {f.UseSourceBox, "Use SOURCE command for all files and bypass maps"},
      {f.StartClosedBox, "Start with closed socket (firewall conflicts work around)"},
      {f.BreakFirstLineBox, "Break at first line when debugging starts"},
      {f.LocalSetupBox, "Bypass all mapping (local setup)"},
  };
  for (auto [box, caption] : boxes) EXPECT_EQ(box->text(), caption);
  EXPECT_EQ(f.MaxDepthLabel->text(), "Maximum depth of elements:");
  EXPECT_EQ(f.MaxChildrenLabel->text(), "Maximum child elements:");
  EXPECT_EQ(f.MaxDataLabel->text(), "Maximum variable data:");
  EXPECT_EQ(f.AddRowButton->text(), "Add");
  EXPECT_EQ(f.DeleteRowButton->text(), "Delete");
  EXPECT_EQ(f.OkButton->text(), "Ok");
  EXPECT_TRUE(f.OkButton->isDefault());
  EXPECT_EQ(f.CancelButton->text(), "Cancel");
  // Enter presses a dialog's default button, so Cancel must not hold that role alongside Ok.
  EXPECT_FALSE(f.CancelButton->isDefault());
  EXPECT_EQ(f.DebugFileGroup->title(), "Debug Current File");
  const QStringList headers = {"Remote Server IP", "IDE KEY", "Remote Path", "Local Path"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(f.MapGrid->horizontalHeaderItem(c)->text(), headers[c]);
  // The counts and sizes run from 0 to the largest signed 32-bit number; a port starts at 1 and
  // ends at 65535, the largest 16-bit number.
  const std::tuple<TBoundedSpinBox*, int, int> ranges[] = {{f.MaxDepthBox, 0, 2147483647},
                                                           {f.MaxChildrenBox, 0, 2147483647},
                                                           {f.MaxDataBox, 0, 2147483647},
                                                           {f.MaxConnectionsBox, 0, 2147483647},
                                                           {f.ProxyPortBox, 1, 65535}};
  for (auto [spin, lo, hi] : ranges) {
    EXPECT_EQ(spin->minimum(), lo) << spin->objectName().toStdString();
    EXPECT_EQ(spin->maximum(), hi) << spin->objectName().toStdString();
  }
}

struct GridCase {
  const char* what;
  QByteArray ini;
  std::vector<QStringList> rows;  // grid rows 1.. (the last one empty)
};
// GoogleTest finds this by the type's namespace and prints the case's name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.what; }

// ConfigFormTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ConfigFormGrid : public ConfigFormTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(ConfigFormGrid, ShowsTheFilesRowsAndOneEmptyRow) {
  WriteIni(GetParam().ini);
  TConfigForm& f = Open();
  const auto& rows = GetParam().rows;
  // GridRow gives four empty texts for a row that does not exist, so only this count can show that
  // the empty last row is really there. With two mappings, rows holds 3 entries and the grid must
  // count 4, header included.
  ASSERT_EQ(f.GridRowCount(), static_cast<int>(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(GridRow(static_cast<int>(r) + 1), rows[r]) << r;
}

const QStringList Empty = {"", "", "", ""};

// In the last case the keys Map0 and Path both give a row, in file order. Semicolons separate the
// four columns, an empty column stays empty, and the quotes around a path with a space are not
// part of the text shown.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFormGrid,
    ::testing::Values(
        GridCase{"no file", "", {Empty}},
        GridCase{"no mapping rows", "[Misc]\nuse_source=1\n", {Empty}},
        GridCase{"two rows",
                 "[Mapping]\nMap0=;;file:///var/www/;/home/me/www/\n"
                 "Path=10.0.0.5;key;\"file:///srv/my app/\";\"/home/me/my app/\"\n",
                 {{"", "", "file:///var/www/", "/home/me/www/"},
                  {"10.0.0.5", "key", "file:///srv/my app/", "/home/me/my app/"},
                  Empty}}));

TEST_F(ConfigFormTest, SwitchesAndLimitsComeFromTheFile) {
  // Each switch set against its default.
  WriteIni("[Misc]\nrefresh_local=0\nrefresh_global=1\nuse_source=1\nstart_closed=1\nbreak_first_line=0\n"
           "local_setup=0\n[Features]\nmax_depth=7\nmax_children=0x20\nmax_data=4096\n");
  TConfigForm& f = Open();
  EXPECT_FALSE(f.RefreshLocalBox->isChecked());
  EXPECT_TRUE(f.RefreshGlobalBox->isChecked());
  EXPECT_TRUE(f.UseSourceBox->isChecked());
  EXPECT_TRUE(f.StartClosedBox->isChecked());
  EXPECT_FALSE(f.BreakFirstLineBox->isChecked());
  EXPECT_FALSE(f.LocalSetupBox->isChecked());
  EXPECT_EQ(f.MaxDepthBox->value(), 7);
  // The file says 0x20, which is read as hexadecimal: 2 * 16 = 32.
  EXPECT_EQ(f.MaxChildrenBox->value(), 32);
  EXPECT_EQ(f.MaxDataBox->value(), 4096);
}

struct DeleteCase {
  const char* what;
  int rows;        // mapping rows in the file
  int currentRow;  // grid row clicked before Delete (header is 0)
  std::vector<QString> remaining;  // first text of each grid row after
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.what; }

class ConfigFormDelete : public ConfigFormTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ConfigFormDelete, RemovesTheCurrentRowButNeverTheLast) {
  const DeleteCase& c = GetParam();
  QByteArray ini = "[Mapping]\n";
  // With two rows this writes Map0=r1;k;u;p and Map1=r2;k;u;p, so the first column tells after the
  // deletion which of the original rows are left.
  for (int i = 0; i < c.rows; ++i) ini += "Map" + QByteArray::number(i) + "=r" + QByteArray::number(i + 1) + ";k;u;p\n";
  WriteIni(ini);
  TConfigForm& f = Open();
  // The file's rows and the empty one; a single row must hold texts here.
  if (c.rows == 0) TypeInto(1, 0, "typed");
  QTableWidget& grid = *f.MapGrid;
  // The click makes the row current for Delete. It lands in the second column, so where a text was
  // just typed into the first one, moving to another cell ends that edit.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                    grid.visualRect(grid.model()->index(c.currentRow - 1, 1)).center());
  Click(f.DeleteRowButton);
  ASSERT_EQ(f.GridRowCount(), static_cast<int>(c.remaining.size()) + 1);
  for (size_t r = 0; r < c.remaining.size(); ++r) EXPECT_EQ(GridRow(static_cast<int>(r) + 1)[0], c.remaining[r]) << r;
}

// Two mappings make three rows with the empty one. Deleting row 1 leaves r2 and the empty row, a
// count of 3 with the header. Deleting the empty row leaves r1 and r2, and no new empty row takes
// its place. A single row stays, and so does its text.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConfigFormDelete,
    ::testing::Values(DeleteCase{"header and one row with texts: nothing", 0, 1, {"typed"}},
                      DeleteCase{"row 1 of three: rows 2 and 3 move up", 2, 1, {"r2", ""}},
                      DeleteCase{"row 2 of three", 2, 2, {"r1", ""}},
                      DeleteCase{"the empty last row", 2, 3, {"r1", "r2"}}));

TEST_F(ConfigFormTest, AddTwiceAndTypeIntoTheLastRowStoresThatRowByItsPosition) {
  TConfigForm& f = Open();
  Click(f.AddRowButton);
  Click(f.AddRowButton);
  // The header, the one empty row of a dialog without a file, and the two added rows.
  ASSERT_EQ(f.GridRowCount(), 4);
  TypeInto(3, 0, "10.0.0.5");
  TypeInto(3, 2, "file:///srv/app/");
  TypeInto(3, 3, "/home/me/my app/");
  Click(f.OkButton);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  const QByteArray ini = ReadBytes(IniPath());
  // The number in the key is the row's position from zero, so grid row 3 becomes Map2 even though
  // the rows above it are blank and are not written. The empty IDE key keeps its place between two
  // semicolons, and only the path with a space gets quotes.
  EXPECT_TRUE(ini.contains("Map2=10.0.0.5;;file:///srv/app/;\"/home/me/my app/\"\n")) << ini.toStdString();
  EXPECT_FALSE(ini.contains("Map0=")) << ini.toStdString();
  EXPECT_FALSE(ini.contains("Map1=")) << ini.toStdString();
  // In memory the blank rows leave no gap: the row stored as Map2 is entry 0, and its path carries
  // no quotes.
  ASSERT_EQ(settings.config.maps.size(), 1u);
  EXPECT_EQ(settings.config.maps[0][3], "/home/me/my app/");
}

struct NumberCase {
  const char* what;
  int field;  // 1..5
  QString typed;
  const char* stored;  // the line in the file
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.what; }

class ConfigFormNumbers : public ConfigFormTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ConfigFormNumbers, TypedValueIsStoredWithinItsRange) {
  const NumberCase& c = GetParam();
  TConfigForm& f = Open();
  // The order here is what NumberCase::field counts, starting at 1: field 5 is the proxy port.
  TBoundedSpinBox* spins[] = {f.MaxDepthBox, f.MaxChildrenBox, f.MaxDataBox, f.MaxConnectionsBox, f.ProxyPortBox};
  TypeNumber(spins[c.field - 1], c.typed);
  Click(f.OkButton);
  const QByteArray ini = ReadBytes(IniPath());
  // The line end belongs to the comparison: without it max_depth=42 would also match
  // max_depth=420.
  EXPECT_TRUE(ini.contains(QByteArray(c.stored) + "\n")) << ini.toStdString();
}

// Numbers past a bound are stored as that bound: 70000 becomes 65535, and -4 becomes 0 rather than
// 4, so the minus sign is not simply dropped. Large numbers within range are written as plain
// digits, without group separators.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ConfigFormNumbers,
    ::testing::Values(NumberCase{"depth above the largest number", 1, "99999999999", "max_depth=2147483647"},
                      NumberCase{"depth within range", 1, "42", "max_depth=42"},
                      NumberCase{"children by the 100,000", 2, "100000", "max_children=100000"},
                      NumberCase{"children below 0", 2, "-4", "max_children=0"},
                      NumberCase{"data by the million", 3, "2000000", "max_data=2000000"},
                      NumberCase{"text that is no number", 1, "abc", "max_depth=0"},
                      NumberCase{"engines at once by the thousand", 4, "5000", "max_connections=5000"},
                      NumberCase{"engines at once", 4, "3", "max_connections=3"},
                      NumberCase{"a port above the largest", 5, "70000", "proxy_port=65535"}));

// Opening the dialog and pressing OK changes no number the file holds, from
// the least to the most each setting takes.
TEST_F(ConfigFormTest, OkWithoutChangesKeepsEveryNumberTheFileHolds) {
  const struct {
    const char* section;
    const char* key;
    const char* values[3];
  } numbers[] = {
      {"Features", "max_depth", {"0", "2000", "2147483647"}},
      {"Features", "max_children", {"0", "100000", "2147483647"}},
      {"Features", "max_data", {"0", "10000000", "2147483647"}},
      {"Misc", "max_connections", {"0", "5000", "2147483647"}},
      {"Misc", "proxy_port", {"1", "9001", "65535"}},
  };
  // Round i takes the i-th value of every setting, so one file holds all the least values, the
  // next the middle ones and the last the largest.
  for (int i = 0; i < 3; ++i) {
    QByteArray ini;
    // The outer loop writes each section header once and gathers its keys below it, whatever the
    // order of the table.
    for (const char* section : {"Misc", "Features"}) {
      ini += QByteArray("[") + section + "]\n";
      for (const auto& setting : numbers)
        if (QByteArray(setting.section) == section) ini += QByteArray(setting.key) + "=" + setting.values[i] + "\n";
    }
    WriteIni(ini);
    // The settings object still holds the numbers of the round before, so this passes only if the
    // dialog takes its values from the new file.
    TConfigForm& f = Open();
    Click(f.OkButton);
    const QByteArray written = ReadBytes(IniPath());
    for (const auto& setting : numbers) {
      const QByteArray line = QByteArray(setting.key) + "=" + setting.values[i] + "\n";
      EXPECT_TRUE(written.contains(line)) << line.toStdString() << " in\n" << written.toStdString();
    }
  }
}

TEST_F(ConfigFormTest, OkWithoutChangesKeepsTheFilesSettingsAndAHandSetPort) {
  WriteIni("[Mapping]\nMap0=;;file:///var/www/;/home/me/www/\n[Misc]\nlisten_port=9000\nuse_source=1\n"
           "[Features]\nmax_depth=5\n");
  TConfigForm& f = Open();
  Click(f.OkButton);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_FALSE(f.isVisible());
  const QByteArray ini = ReadBytes(IniPath());
  // Ok writes more than the file held: local_setup, max_children and max_data were absent and
  // appear with their defaults, beside the values that were kept.
  for (const char* line : {"Map0=;;file:///var/www/;/home/me/www/\n", "listen_port=9000\n", "use_source=1\n",
                           "local_setup=1\n", "max_depth=5\n", "max_children=15\n", "max_data=512\n"})
    EXPECT_TRUE(ini.contains(line)) << line << " in\n" << ini.toStdString();
  EXPECT_EQ(settings.config.listen_port, "9000");
  EXPECT_TRUE(settings.config.use_source);
}

TEST_F(ConfigFormTest, AFileThatCannotBeWrittenKeepsTheDialogOpenWithTheMessage) {
  // A directory where the file should be: it can be neither read nor replaced.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vireo.ini")));
  TConfigForm& f = Open();
  f.RefreshLocalBox->click();
  TBoxSeen box;
  // The answer is arranged before the click, because a modal box that opens during the click would
  // hold up the test until someone answers it.
  AnswerNextBox(box);
  Click(f.OkButton);
  ASSERT_TRUE(WaitFor([&] { return box.seen; })) << "no message box came";
  EXPECT_TRUE(box.text.contains(IniPath())) << box.text.toStdString();
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_TRUE(f.isVisible());
  EXPECT_NE(f.result(), QDialog::Accepted);
  // The switch is on by default, so the click turned it off. After the failed write the dialog
  // still shows the user's change, while the settings in memory keep the old value.
  EXPECT_FALSE(f.RefreshLocalBox->isChecked());
  EXPECT_TRUE(settings.config.refresh_local);
}

// The close box, Cancel and Escape all leave the file and the settings as
// they were. Closed, the dialog frees itself; Cancel and Escape end the
// modal showing, after which FuncConfig frees it.
TEST_F(ConfigFormTest, TheCloseBoxCancelAndEscapeStoreNothing) {
  const struct {
    const char* how;
    std::function<void(TConfigForm&)> leave;
  } cases[] = {
      {"close box", [](TConfigForm& f) { f.close(); }},
      {"Cancel", [](TConfigForm& f) { Click(f.CancelButton); }},
      {"Escape", [](TConfigForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    // The file is written afresh for each way out, so one that did store something cannot spoil
    // the next case.
    WriteIni("[Misc]\nuse_source=1\n");
    const bool closeBox = std::string(c.how) == "close box";
    TConfigForm& f = Open(!closeBox);
    // One change of each kind, a switch, a number and a text, so that there is something to lose
    // when the dialog is left.
    f.UseSourceBox->click();
    TypeNumber(f.MaxDepthBox, "9");
    f.PhpCommandEdit->setFocus();
    QTest::keyClicks(f.PhpCommandEdit, "8");
    // QPointer turns null when the dialog is destroyed, so it can be asked about the dialog after
    // f has become invalid.
    QPointer<TConfigForm> alive(&f);
    c.leave(f);
    // The checks on f come before the event loop runs again, because the dialog left by its close
    // box is freed there.
    EXPECT_FALSE(f.isVisible()) << c.how;
    EXPECT_NE(f.result(), QDialog::Accepted) << c.how;
    // The whole file is compared, so defaults added to it would show up as well as changed values.
    EXPECT_EQ(ReadBytes(IniPath()), "[Misc]\nuse_source=1\n") << c.how;
    EXPECT_TRUE(settings.config.use_source) << c.how;
    EXPECT_EQ(settings.config.php_command, "php") << c.how;
    if (!closeBox) continue;
    // The dialog deletes itself after the close box, so the fixture must give up its ownership
    // first, or the next Open would delete it a second time. After Cancel and Escape the fixture
    // remains the owner.
    form.release();
    EXPECT_TRUE(WaitFor([&] { return alive.isNull(); })) << "the closed dialog was not freed";
  }
}

// How "Debug Current File" starts PHP: shown from the file, typed, and
// written by Ok; an emptied command is PHP's own name.
TEST_F(ConfigFormTest, ThePhpCommandArgumentsAndFolderComeFromTheFileAndOkStoresThem) {
  WriteIni("[Misc]\nphp_command=php8.2 -n\nrun_arguments=--user \"Ann B\"\nrun_directory=/srv/app\n");
  TConfigForm& f = Open();
  EXPECT_EQ(f.PhpCommandEdit->text(), "php8.2 -n");
  // The arguments are one text to the dialog: the quotes stay as the file has them, unlike those
  // around a mapping's path.
  EXPECT_EQ(f.ArgumentsEdit->text(), "--user \"Ann B\"");
  EXPECT_EQ(f.DirectoryEdit->text(), "/srv/app");
  const std::pair<QLineEdit*, const char*> typed[] = {
      {f.PhpCommandEdit, ""}, {f.ArgumentsEdit, "one 'two three'"}, {f.DirectoryEdit, "/home/me/my app"}};
  for (auto [edit, text] : typed) {
    edit->setFocus();
    edit->selectAll();
    // Typing an empty text sends no keys and would leave the selected old command in place, so the
    // field is emptied with Delete first.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  Click(f.OkButton);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  const QByteArray ini = ReadBytes(IniPath());
  // The folder is written without quotes in spite of its space; only the emptied command is
  // replaced by another value.
  for (const char* line : {"php_command=php\n", "run_arguments=one 'two three'\n", "run_directory=/home/me/my app\n"})
    EXPECT_TRUE(ini.contains(line)) << line << " in\n" << ini.toStdString();
  EXPECT_EQ(settings.config.run_arguments, "one 'two three'");
}

TEST_F(ConfigFormTest, HowManyEnginesAndWhichAreSkippedComeFromTheFileAndOkStoresThem) {
  WriteIni("[Misc]\nmax_connections=3\nskip_paths=*/favicon.ico;\"*/my dir/*\"\n");
  TConfigForm& f = Open();
  EXPECT_EQ(f.MaxConnectionsBox->value(), 3);
  EXPECT_EQ(f.SkipPathsEdit->text(), "*/favicon.ico;*/my dir/*");
  f.SkipPathsEdit->setFocus();
  f.SkipPathsEdit->selectAll();
  QTest::keyClick(f.SkipPathsEdit, Qt::Key_Delete);
  // Split at the semicolons this gives four entries, two of them empty. Those are dropped and the
  // spaces around the others trimmed, while the space inside the second pattern stays and earns it
  // quotes in the file.
  QTest::keyClicks(f.SkipPathsEdit, " */vendor/* ;; */a b/*;");
  TypeNumber(f.MaxConnectionsBox, "0");
  Click(f.OkButton);
  EXPECT_EQ(f.result(), QDialog::Accepted);
  const QByteArray ini = ReadBytes(IniPath());
  for (const char* line : {"max_connections=0\n", "skip_paths=*/vendor/*;\"*/a b/*\"\n"})
    EXPECT_TRUE(ini.contains(line)) << line << " in\n" << ini.toStdString();
  // The list in memory holds the bare patterns; the quotes exist only in the file.
  EXPECT_EQ(settings.config.skip_paths, (std::vector<std::string>{"*/vendor/*", "*/a b/*"}));
  EXPECT_EQ(settings.config.max_connections, 0);
}

}  // namespace
