// The plugin base class: its function table, notification and message
// dispatch, and the questions it asks the host.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FakeHost.h"
#include "host/nppplugin.h"

namespace {

// Counts handler calls, so a test can tell a notification that was dispatched once from one that
// was ignored or sent to the other handler.
class TestPlugin : public TNppPlugin {
 public:
  void DoNppnToolbarModification() override { ++toolbarModifications; }
  void DoNppnShutdown() override { ++shutdowns; }
  int toolbarModifications = 0;
  int shutdowns = 0;
};

// Does nothing when run; the tests need only a non-null procedure whose address they can compare.
void Command() {}

class PluginTest : public ::testing::Test {
 protected:
  // Hands the plugin the three window handles before each test body, since its questions to the
  // host are sent to them.
  void SetUp() override { plugin.SetInfo(host.Data()); }
  // Declared before the plugin, so it is destroyed after it and its windows still exist while the
  // plugin's destructor runs.
  FakeHost host;
  TestPlugin plugin;
};

// Reads up to the first zero unit, so a name field without a terminator would not compare
// correctly here.
std::u16string Units(const char16_t* text) { return std::u16string(text); }
std::u16string Repeat(const std::u16string& part, int times) {
  std::u16string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// --- the function table ---

struct NameCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  const char* what;
  std::u16string name;
  std::u16string stored;
};
// GoogleTest finds this overload by argument type and prints the case's label on failure instead
// of a dump of its bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class FuncItemNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FuncItemNameTest, NameIsCutToSixtyThreeUnitsAndTerminated) {
  TNppPlugin plugin;
  const NameCase& c = GetParam();
  // The returned index is the item's position in FuncArray, which the next line relies on.
  const int index = plugin.AddFuncItem(QString::fromStdU16String(c.name), &Command);
  const _TFuncItem& item = plugin.FuncArray[index];
  EXPECT_EQ(Units(item.ItemName), c.stored);
  // The rest of the name field stays zero.
  for (size_t i = c.stored.size(); i < FuncItemNameLength; ++i) EXPECT_EQ(item.ItemName[i], 0) << i;
}

// Lies outside the Basic Multilingual Plane, so cutting between its units would leave half a
// surrogate pair.
const std::u16string Bug = u"\U0001F41B";  // two UTF-16 units

// The limit counts UTF-16 units, not characters, and a pair is kept whole or dropped. In
// pairsCounted, 30 pairs take 60 units and leave room for three of the four letters. In
// pairAcrossCut, 62 letters and a pair make 64 units; cutting at 63 would split the pair, so 62
// units stay. In allPairs, 31 pairs fill 62 units and the 32nd no longer fits.
INSTANTIATE_TEST_SUITE_P(
    Names, FuncItemNameTest,
    ::testing::Values(
        NameCase{"short", u"&Debugger", u"&Debugger"},
        NameCase{"empty", u"", u""},
        NameCase{"exactly63", std::u16string(63, u'a'), std::u16string(63, u'a')},
        NameCase{"64", std::u16string(64, u'a'), std::u16string(63, u'a')},
        NameCase{"long", std::u16string(200, u'b'), std::u16string(63, u'b')},
        NameCase{"pairsFit", Repeat(Bug, 31) + u"x", Repeat(Bug, 31) + u"x"},
        NameCase{"pairsCounted", Repeat(Bug, 30) + u"wxyz", Repeat(Bug, 30) + u"wxy"},
        NameCase{"pairEndsAt63", std::u16string(61, u'a') + Bug + u"z", std::u16string(61, u'a') + Bug},
        NameCase{"pairAcrossCut", std::u16string(62, u'a') + Bug, std::u16string(62, u'a')},
        NameCase{"allPairs", Repeat(Bug, 40), Repeat(Bug, 31)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PluginTest, ItemsAreAppendedInOrderWithProcedureAndShortcut) {
  // Made before the items but handed over with the third one; from then on the plugin owns it, so
  // the test must not delete it.
  TShortcutKey* f7 = TNppPlugin::MakeShortcutKey(true, false, true, 118);
  EXPECT_EQ(plugin.AddFuncItem("&Debugger", &Command), 0);
  EXPECT_EQ(plugin.AddFuncItem("-", nullptr), 1);
  EXPECT_EQ(plugin.AddFuncItem("Step &into", &Command, f7), 2);
  // A shortcut must be stored even when the item has no procedure; the two fields are independent.
  TShortcutKey* alone = TNppPlugin::MakeShortcutKey(false, true, false, 0x41);
  EXPECT_EQ(plugin.AddFuncItem("Separator with key", nullptr, alone), 3);

  ASSERT_EQ(plugin.FuncArray.size(), 4u);
  EXPECT_EQ(plugin.FuncArray[0].Func, &Command);
  EXPECT_EQ(plugin.FuncArray[0].ShortcutKey, nullptr);
  EXPECT_EQ(plugin.FuncArray[1].Func, nullptr);
  EXPECT_EQ(plugin.FuncArray[2].ShortcutKey, f7);
  EXPECT_EQ(plugin.FuncArray[3].ShortcutKey, alone);
  for (const _TFuncItem& item : plugin.FuncArray) {
    // The id stays zero until the host assigns one through the table.
    EXPECT_EQ(item.CmdID, 0);
    EXPECT_EQ(item.Checked, 0);
  }
  // The records are the plugin's now; its destructor frees them (checked
  // when the tests run under a leak checker).
}

// The host reads this record as raw memory, so the order and the one-byte size of the fields
// matter, not just their values. Each of the first three cases sets a single flag, which would
// expose two swapped fields.
TEST(ShortcutKey, FourBytesInOrderCtrlAltShiftKey) {
  const struct {
    bool ctrl, alt, shift;
    uint8_t key;
  } cases[] = {{true, false, false, 118}, {false, true, false, 119}, {false, false, true, 120}, {true, true, true, 0xFF}};
  for (const auto& c : cases) {
    TShortcutKey* key = TNppPlugin::MakeShortcutKey(c.ctrl, c.alt, c.shift, c.key);
    unsigned char bytes[4];
    // Copying the bytes out checks the layout itself; reading the fields by name would pass in
    // whatever order they were declared.
    std::memcpy(bytes, key, sizeof bytes);
    EXPECT_EQ(bytes[0], c.ctrl ? 1 : 0);
    EXPECT_EQ(bytes[1], c.alt ? 1 : 0);
    EXPECT_EQ(bytes[2], c.shift ? 1 : 0);
    EXPECT_EQ(bytes[3], c.key);
    // No item took this record over, so the test frees it itself.
    delete key;
  }
}

TEST_F(PluginTest, EmptyTableGivesCountZeroAndNull) {
  // Starts at -1 so that the zero below proves GetFuncsArray wrote the count.
  int32_t count = -1;
  EXPECT_EQ(plugin.GetFuncsArray(count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(PluginTest, HostWritesCommandIdsThroughTheTableItReceived) {
  for (const char* name : {"&Debugger", "-", "Step &over"}) plugin.AddFuncItem(name, &Command);
  int32_t count = 0;
  _TFuncItem* items = plugin.GetFuncsArray(count);
  ASSERT_EQ(count, 3);
  // The host must get the plugin's own storage and not a copy, or the ids it writes would never
  // reach CmdIdFromDlgId.
  EXPECT_EQ(items, plugin.FuncArray.data());
  // Gives 22000, 22007 and 22014. The gaps make sure an id is looked up in the item and not
  // computed as the first id plus the index.
  for (int i = 0; i < count; ++i) items[i].CmdID = 22000 + 7 * i;
  EXPECT_EQ(plugin.CmdIdFromDlgId(0), 22000);
  EXPECT_EQ(plugin.CmdIdFromDlgId(2), 22014);
}

// Only the first character decides. A hyphen further in, as in "Step-Over", or after a space does
// not count, while a longer name or a procedure does not prevent the change.
TEST_F(PluginTest, WmCreateTurnsItemsBeginningWithHyphenIntoSeparators) {
  plugin.AddFuncItem("&Debugger", &Command);
  plugin.AddFuncItem("-", nullptr);
  plugin.AddFuncItem("-Named, with a procedure", &Command);
  plugin.AddFuncItem("Step-Over", &Command);
  plugin.AddFuncItem(" -", nullptr);
  plugin.AddFuncItem("--", &Command);
  // The ids run from 100 to 105 in item order, so the hyphen items at indexes 1, 2 and 5 are
  // expected as 101, 102 and 105.
  for (size_t i = 0; i < plugin.FuncArray.size(); ++i) plugin.FuncArray[i].CmdID = static_cast<int32_t>(100 + i);

  // Sent first, while no separator exists yet, to show that another message leaves the menu alone.
  TMessage other{npp::WM_NOTIFY, 0, 0, 0};
  plugin.MessageProc(other);
  EXPECT_TRUE(host.separators.empty());
  EXPECT_EQ(other.Result, 0);

  TMessage create{npp::WM_CREATE, 0, 0, 0};
  plugin.MessageProc(create);
  EXPECT_EQ(host.separators, (std::vector<UINT>{101, 102, 105}));
  EXPECT_EQ(create.Result, 0);
  EXPECT_TRUE(host.enables.empty());
}

// --- notifications ---

struct NotifyCase {
  const char* what;
  bool fromNpp;
  uint32_t code;
  int toolbar;
  int shutdown;
};
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.what; }

// Joins the host and plugin fixture with a parameter, so each case starts with fresh counters and
// an empty log.
class BeNotifiedTest : public PluginTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(BeNotifiedTest, OnlyHostToolbarAndShutdownReachTheHandlers) {
  const NotifyCase& c = GetParam();
  TSciNotification sn{};
  // The sender is part of the test: an editor view may send the same code as the main window, but
  // it must not reach the handlers.
  sn.nmhdr = Notification(c.fromNpp ? host.npp : host.mainEditor, c.code);
  plugin.BeNotified(&sn);
  EXPECT_EQ(plugin.toolbarModifications, c.toolbar);
  EXPECT_EQ(plugin.shutdowns, c.shutdown);
}

// The toolbarHighBits code is 0x10000 + 1002 = 66538. Its lower 16 bits equal the toolbar code, so
// a comparison that dropped the upper half would wrongly call the handler.
INSTANTIATE_TEST_SUITE_P(Codes, BeNotifiedTest,
                         ::testing::Values(NotifyCase{"toolbar", true, 1002, 1, 0},
                                           NotifyCase{"shutdown", true, 1009, 0, 1},
                                           NotifyCase{"ready", true, 1001, 0, 0},
                                           NotifyCase{"marginClick", true, 2010, 0, 0},
                                           NotifyCase{"toolbarHighBits", true, 0x10000 | 1002, 0, 0},
                                           NotifyCase{"toolbarFromEditor", false, 1002, 0, 0},
                                           NotifyCase{"shutdownFromEditor", false, 1009, 0, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

// --- the host version ---

constexpr uint32_t V(uint32_t major, uint32_t minor) { return major << 16 | minor; }

struct VersionCase {
  const char* what;
  uint32_t answer;        // wParam 0
  uint32_t paddedAnswer;  // wParam 1
  // Whether GetNppVersion is expected to send a second request with wParam 1; if so, that second
  // answer is the version it returns.
  bool askedAgain;
  bool compatible;
  bool textRangeFull;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.what; }

class VersionTest : public PluginTest, public ::testing::WithParamInterface<VersionCase> {};

// Sets both answers beforehand, so the plugin's choice between them shows in the returned value as
// well as in the requests it sent.
TEST_P(VersionTest, VersionCompatibilityAndTextRange) {
  const VersionCase& c = GetParam();
  host.version = c.answer;
  host.paddedVersion = c.paddedAnswer;

  EXPECT_EQ(plugin.GetNppVersion(), c.askedAgain ? c.paddedAnswer : c.answer);
  // Sent returns a copy taken before the two checks at the end, so requests those may send do not
  // disturb the count.
  const std::vector<FakeMessage> asked = host.Sent(npp::NPPM_GETNPPVERSION);
  ASSERT_EQ(asked.size(), c.askedAgain ? 2u : 1u);
  EXPECT_EQ(asked[0].wParam, 0u);
  EXPECT_EQ(asked[0].lParam, 0);
  if (c.askedAgain) {
    EXPECT_EQ(asked[1].wParam, 1u);
  }
  for (const FakeMessage& m : asked) EXPECT_EQ(m.to, host.npp);

  EXPECT_EQ(plugin.IsNppCompatible(), c.compatible);
  EXPECT_EQ(plugin.NppHasTextRangeFull(), c.textRangeFull);
}

// The cases sit on both sides of each change. The second question is expected for minors 5, 9, 41
// to 190 and 194 of major 8, and for 9.0, and in each of these rows full text range support is
// expected too. Versions 8.3, 8.4, 8.22 and 8.40 are compatible on the first answer alone, while
// 8.10, 8.21 and 8.191 to 8.193 are not. An answer of 0 counts as incompatible and is not asked
// about again.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionTest,
    ::testing::Values(VersionCase{"v8_3", V(8, 3), V(8, 30), false, true, false},
                      VersionCase{"v8_4", V(8, 4), V(8, 40), false, true, false},
                      // From 8.5 the padded answer counts: 8.50 is compatible, 8.5 would not be.
                      VersionCase{"v8_5", V(8, 5), V(8, 50), true, true, true},
                      VersionCase{"v8_9", V(8, 9), V(8, 90), true, true, true},
                      VersionCase{"v8_10", V(8, 10), V(8, 100), false, false, false},
                      VersionCase{"v8_21", V(8, 21), V(8, 210), false, false, false},
                      VersionCase{"v8_22", V(8, 22), V(8, 220), false, true, false},
                      VersionCase{"v8_40", V(8, 40), V(8, 400), false, true, false},
                      VersionCase{"v8_41", V(8, 41), V(8, 410), true, true, true},
                      VersionCase{"v8_43", V(8, 43), V(8, 430), true, true, true},
                      VersionCase{"v8_190", V(8, 190), V(8, 1900), true, true, true},
                      VersionCase{"v8_191", V(8, 191), V(8, 1910), false, false, false},
                      VersionCase{"v8_192", V(8, 192), V(8, 1920), false, false, false},
                      VersionCase{"v8_193", V(8, 193), V(8, 1930), false, false, false},
                      VersionCase{"v8_194", V(8, 194), V(8, 1940), true, true, true},
                      VersionCase{"v8_2", V(8, 2), V(8, 20), false, false, false},
                      VersionCase{"v9_0", V(9, 0), V(9, 1), true, true, true},
                      VersionCase{"v7_9", V(7, 9), V(7, 90), false, false, false},
                      VersionCase{"v7_99", V(7, 99), V(7, 990), false, false, false},
                      VersionCase{"noAnswer", 0, 0, false, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

// --- opening files ---

struct OpenCase {
  const char* what;
  FakeText current;
  std::u16string filename;
  int line;  // -1: the form without a line
  LRESULT openResult;
  // What DoOpen returns: true also when the file was already current and nothing had to be opened.
  bool result;
  // Whether the host should receive an open request at all; a request that fails still counts as
  // sent.
  bool openSent;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.what; }

class DoOpenTest : public PluginTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DoOpenTest, OpensOnlyAnotherPathAndMovesTheCaretOnlyAfterSuccess) {
  const OpenCase& c = GetParam();
  host.currentPath = c.current;
  host.openResult = c.openResult;
  const QString filename = QString::fromStdU16String(c.filename);

  EXPECT_EQ(c.line < 0 ? plugin.DoOpen(filename) : plugin.DoOpen(filename, c.line), c.result);

  const std::vector<FakeMessage> opens = host.Sent(npp::NPPM_OPENFILE);
  const std::vector<FakeMessage> gotos = host.Sent(npp::SCI_GOTOLINE);
  ASSERT_EQ(host.Count(npp::NPPM_GETFULLCURRENTPATH), 1u);
  // The current path has to be known before anything else is sent, since it decides whether an
  // open request is needed.
  EXPECT_EQ(host.log.front().msg, npp::NPPM_GETFULLCURRENTPATH);
  ASSERT_EQ(opens.size(), c.openSent ? 1u : 0u);
  if (c.openSent) {
    EXPECT_EQ(opens[0].to, host.npp);
    EXPECT_EQ(opens[0].wParam, 0u);
    EXPECT_EQ(opens[0].text, c.filename);
  }
  // A file that is already current still gets its caret moved; only a failed open or a missing
  // line prevents it.
  const bool moved = c.line >= 0 && c.result;
  ASSERT_EQ(gotos.size(), moved ? 1u : 0u);
  if (moved) {
    EXPECT_EQ(gotos[0].to, host.mainEditor);
    EXPECT_EQ(gotos[0].wParam, static_cast<WPARAM>(c.line));
    EXPECT_EQ(host.log.back().msg, npp::SCI_GOTOLINE);
  }
  // The caret's view asked for once, just before the caret moves.
  EXPECT_EQ(host.Count(npp::NPPM_GETCURRENTSCINTILLA), moved ? 1u : 0u);
  // Accounts for the whole log, so an unexpected extra message fails the test. The path question
  // is one entry, an open request adds one, and a caret move adds two, the view question and the
  // move: otherPathWithLine gives 1 + 1 + 2 = 4.
  EXPECT_EQ(host.log.size(), 1u + opens.size() + 2 * gotos.size());
}

// The caret moves in the view that holds the file, whichever view the user
// worked in before.
TEST_F(PluginTest, DoOpenMovesTheCaretInTheViewThatHoldsTheFile) {
  host.primaryFiles = {{u"/var/www/a.php"}};
  host.secondFiles = {{u"/var/www/b.php"}};
  const struct {
    int viewBefore;
    const char16_t* file;
    // A pointer to member, so the table names the handle to compare and the value is read from
    // this test's own host.
    HWND FakeHost::*caretIn;
  } cases[] = {{0, u"/var/www/b.php", &FakeHost::secondEditor},
               {1, u"/var/www/a.php", &FakeHost::mainEditor},
               {1, u"/var/www/b.php", &FakeHost::secondEditor}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.viewBefore << " to " << QString::fromUtf16(c.file).toStdString());
    host.log.clear();
    host.currentView = c.viewBefore;
    // Differs from both files, so DoOpen has to send the open request. That request is what makes
    // the fake host switch views: opening b.php from view 0 sets view 1, and the caret must then
    // move in the second editor.
    host.currentPath = {u"/elsewhere.php"};
    ASSERT_TRUE(plugin.DoOpen(QString::fromUtf16(c.file), 12));
    const std::vector<FakeMessage> gotos = host.Sent(npp::SCI_GOTOLINE);
    ASSERT_EQ(gotos.size(), 1u);
    EXPECT_EQ(gotos[0].to, host.*c.caretIn);
    EXPECT_EQ(gotos[0].wParam, 12u);
  }
}

const std::u16string Long500(500, u'p');

// Paths are compared exactly, so a difference in case alone leads to an open request. Both 1 and
// -1 as answers mean failure. In the last case the host's path equals the requested one, but only
// 499 of its 500 units are read back, so the two differ and the file is opened again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoOpenTest,
    ::testing::Values(
        OpenCase{"samePath", {u"/var/www/a.php"}, u"/var/www/a.php", -1, 0, true, false},
        OpenCase{"samePathWithLine", {u"/var/www/a.php"}, u"/var/www/a.php", 12, 0, true, false},
        OpenCase{"otherCase", {u"/var/www/a.php"}, u"/var/www/A.php", -1, 0, true, true},
        OpenCase{"otherPath", {u"/var/www/a.php"}, u"/var/www/b\u00FC.php", -1, 0, true, true},
        OpenCase{"otherPathWithLine", {u"/var/www/a.php"}, u"/var/www/b.php", 41, 0, true, true},
        OpenCase{"firstLine", {u""}, u"/var/www/b.php", 0, 0, true, true},
        OpenCase{"openFails", {u"/var/www/a.php"}, u"/nowhere.php", -1, 1, false, true},
        OpenCase{"openFailsWithLine", {u"/var/www/a.php"}, u"/nowhere.php", 7, -1, false, true},
        // A current path that fills the 500-unit buffer reads as its first 499 units.
        OpenCase{"currentFillsBuffer", {Long500, false}, Long500.substr(0, 499), 3, 0, true, false},
        OpenCase{"currentFillsBufferWhole", {Long500, false}, Long500, -1, 0, true, true}),
    [](const auto& info) { return std::string(info.param.what); });

// --- open files, current line, word, configuration directory ---

// A breakpoint's document may be open in either view.
TEST_F(PluginTest, OpenFilesListsBothViewsThePrimaryFirstInHostOrder) {
  host.primaryFiles = {{u"/b.php"}, {u"/a.php"}, {u"/\u00E9t\u00E9.php"}};
  host.secondFiles = {{u"/only-second.php"}, {u"/z.php"}};
  // Filled beforehand to show that GetOpenFiles replaces the list and does not append to it.
  QStringList files{"stale"};
  plugin.GetOpenFiles(files);
  EXPECT_EQ(files, (QStringList{"/b.php", "/a.php", QString::fromUtf16(u"/\u00E9t\u00E9.php"), "/only-second.php", "/z.php"}));

  const std::vector<FakeMessage> count = host.Sent(npp::NPPM_GETNBOPENFILES);
  ASSERT_EQ(count.size(), 2u);
  for (const FakeMessage& m : count) {
    EXPECT_EQ(m.to, host.npp);
    EXPECT_EQ(m.wParam, 0u);
  }
  // The lParam selects the view: 1 asks for the primary count, 2 for the second one.
  EXPECT_EQ(count[0].lParam, 1);
  EXPECT_EQ(count[1].lParam, 2);
  const std::vector<FakeMessage> primary = host.Sent(npp::NPPM_GETOPENFILENAMESPRIMARY);
  ASSERT_EQ(primary.size(), 1u);
  // The number of name buffers offered, which matches the three files counted before.
  EXPECT_EQ(primary[0].lParam, 3);
  const std::vector<FakeMessage> second = host.Sent(npp::NPPM_GETOPENFILENAMESSECOND);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].lParam, 2);
}

// What a view shows: the name at the index the host gives among that
// view's files; nothing for an index outside them or a view the host does
// not know.
TEST_F(PluginTest, ShownPathIsTheViewsFileAtItsCurrentIndex) {
  host.primaryFiles = {{u"/a.php"}, {u"/b.php"}};
  host.secondFiles = {{u"/c.php"}};
  // An index equal to the file count is already outside: with two primary files, index 1 gives
  // "/b.php" and index 2 gives an empty path. In the third case the primary index 1 must be
  // ignored, because view 1 goes by its own index 0. For view 2 the fake host answers -1.
  const struct {
    int view;
    LRESULT primaryShown, secondShown;
    const char* path;
  } cases[] = {{0, 1, 0, "/b.php"}, {0, 0, 0, "/a.php"}, {1, 1, 0, "/c.php"}, {1, 0, -1, ""},
               {0, 2, 0, ""},       {1, 0, 1, ""},       {2, 0, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view << " " << c.primaryShown << " " << c.secondShown);
    host.primaryShown = c.primaryShown;
    host.secondShown = c.secondShown;
    EXPECT_EQ(plugin.ShownPath(c.view), c.path);
  }
}

TEST_F(PluginTest, EditorsAreTheViewsTheHostNames) {
  for (int view : {0, 1}) {
    host.currentView = view;
    EXPECT_EQ(plugin.CurrentEditor(), view == 0 ? host.mainEditor : host.secondEditor);
  }
  EXPECT_EQ(plugin.ViewOf(host.mainEditor), npp::MAIN_VIEW);
  EXPECT_EQ(plugin.ViewOf(host.secondEditor), npp::SUB_VIEW);
  // The main window is a valid handle but not an editor view, so it gets the same -1 as a null
  // handle.
  EXPECT_EQ(plugin.ViewOf(host.npp), -1);
  EXPECT_EQ(plugin.ViewOf(nullptr), -1);
  host.log.clear();
  plugin.SendToEachEditor(npp::SCI_SETMOUSEDWELLTIME, 1000, 0);
  const std::vector<FakeMessage> sent = host.Sent(npp::SCI_SETMOUSEDWELLTIME);
  // Both views must be reached whichever is current; the loop above left the second one current.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].to, host.mainEditor);
  EXPECT_EQ(sent[1].to, host.secondEditor);
}

struct OpenFilesCase {
  const char* what;
  std::optional<LRESULT> count;    // what NPPM_GETNBOPENFILES answers
  std::optional<LRESULT> written;  // what NPPM_GETOPENFILENAMESPRIMARY answers
  QStringList expected;
};
void PrintTo(const OpenFilesCase& c, std::ostream* os) { *os << c.what; }

class OpenFilesCountTest : public PluginTest, public ::testing::WithParamInterface<OpenFilesCase> {};

// Neither number from the host can be relied on alone: the first decides how many buffers are
// offered, and the second how many of them are read, up to the number offered.
TEST_P(OpenFilesCountTest, NamesWrittenCountIsCappedAtTheBuffersGiven) {
  const OpenFilesCase& c = GetParam();
  host.primaryFiles = {{u"/1"}, {u"/2"}, {u"/3"}};
  // An empty optional leaves the host's true count of three in place, so a case overrides only
  // what it names.
  host.primaryCount = c.count;
  host.namesWritten = c.written;
  QStringList files{"stale"};
  plugin.GetOpenFiles(files);
  EXPECT_EQ(files, c.expected);
}

// With fewerBuffers the host reports 2 files, gets 2 buffers and writes only "/1" and "/2"
// although it has three. With claimsMore it reports 9 names written for 3 buffers, and reading
// stops at 3. Negative numbers are treated as none. The second view is empty throughout, so it
// adds nothing.
INSTANTIATE_TEST_SUITE_P(Counts, OpenFilesCountTest,
                         ::testing::Values(OpenFilesCase{"asReported", {}, {}, {"/1", "/2", "/3"}},
                                           OpenFilesCase{"fewerBuffers", 2, {}, {"/1", "/2"}},
                                           OpenFilesCase{"claimsMore", {}, 9, {"/1", "/2", "/3"}},
                                           OpenFilesCase{"claimsFewer", {}, 1, {"/1"}},
                                           OpenFilesCase{"claimsNegative", {}, -4, {}},
                                           OpenFilesCase{"noFiles", 0, {}, {}},
                                           OpenFilesCase{"negativeCount", -1, {}, {}}),
                         [](const auto& info) { return std::string(info.param.what); });

// The caret of the view the user works in, the one that shows the current
// document.
TEST_F(PluginTest, FileLineIsTheCurrentPathAndTheCurrentViewsCaretLine) {
  const struct {
    int view;
    LRESULT caret;
    LRESULT line;
  } cases[] = {{0, 0, 0}, {0, 250, 3}, {0, 9000, 120}, {1, 7, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " caret " << c.caret);
    host.log.clear();
    host.currentView = c.view;
    host.currentPath = {u"/home/me/www/index.php"};
    // The second view answers caret 7, line 99; the main view differently.
    host.mainCaret = c.view == 0 ? c.caret : 3;
    // Holds a single position, so a line request for any other one would be answered with -1.
    host.mainLines = {{host.mainCaret, c.view == 0 ? c.line : 1}};
    QString filename;
    int line = -1;
    plugin.GetFileLine(filename, line);
    EXPECT_EQ(filename, "/home/me/www/index.php");
    EXPECT_EQ(line, c.line);
    const std::vector<FakeMessage> asked = host.Sent(npp::SCI_LINEFROMPOSITION);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].wParam, static_cast<WPARAM>(c.caret));
    HWND other = c.view == 0 ? host.secondEditor : host.mainEditor;
    // Asking the other view would be wrong even if its answer went unused.
    for (const FakeMessage& m : host.log) EXPECT_NE(m.to, other);
  }
}

TEST_F(PluginTest, WordIsTheHostsAnswer) {
  host.currentWord = {u"$caf\u00E9"};
  EXPECT_EQ(plugin.GetWord(), QString::fromUtf16(u"$caf\u00E9"));
  // An empty answer must come back as an empty word and not as the previous one.
  host.currentWord = {u""};
  EXPECT_EQ(plugin.GetWord(), "");
}

// Each text request hands the host a buffer of fixed size and reads it up to
// its first zero unit, never past its end.
struct BufferCase {
  const char* what;
  UINT msg;
  // Selects which of the host's answers this request returns, so one test body can cover several
  // requests.
  FakeText FakeHost::*answer;
  // The buffer's full size including the terminator, so the longest text that can come back is one
  // unit shorter.
  size_t units;
  WPARAM wParam;
  std::function<QString(TNppPlugin&)> ask;
};
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.what; }

class HostTextBufferTest : public PluginTest, public ::testing::WithParamInterface<BufferCase> {};

// Three rounds per request. For the word, with 800 units, a text of 799 units plus its zero fits
// exactly, and 800 units without a zero are cut to the same 799. The short text at the end shows
// that nothing of the longer answers remains.
TEST_P(HostTextBufferTest, AnswerFillingTheBufferIsCutBeforeItsEnd) {
  const BufferCase& c = GetParam();
  const std::u16string full(c.units, u'd');

  host.*c.answer = {full.substr(0, c.units - 1)};
  EXPECT_EQ(c.ask(plugin).toStdU16String(), full.substr(0, c.units - 1));
  host.*c.answer = {full, false};
  EXPECT_EQ(c.ask(plugin).toStdU16String(), full.substr(0, c.units - 1));
  host.*c.answer = {u"/opt/np/plugins/Config"};
  EXPECT_EQ(c.ask(plugin), "/opt/np/plugins/Config");

  const std::vector<FakeMessage> asked = host.Sent(c.msg);
  // One request for each round: an answer that fills the buffer must not cause a second attempt.
  ASSERT_EQ(asked.size(), 3u);
  for (const FakeMessage& m : asked) {
    EXPECT_EQ(m.to, host.npp);
    EXPECT_EQ(m.wParam, c.wParam);
  }
}

// The wParam is 0 for the path and the word; the configuration directory request passes 1000, one
// less than the 1001 units of its buffer.
INSTANTIATE_TEST_SUITE_P(
    Requests, HostTextBufferTest,
    ::testing::Values(BufferCase{"fileLine", npp::NPPM_GETFULLCURRENTPATH, &FakeHost::currentPath, 300, 0,
                                 [](TNppPlugin& p) {
                                   QString name;
                                   int line = 0;
                                   p.GetFileLine(name, line);
                                   return name;
                                 }},
                      BufferCase{"word", npp::NPPM_GETCURRENTWORD, &FakeHost::currentWord, 800, 0,
                                 [](TNppPlugin& p) { return p.GetWord(); }},
                      BufferCase{"configDir", npp::NPPM_GETPLUGINSCONFIGDIR, &FakeHost::configDir, 1001, 1000,
                                 [](TNppPlugin& p) { return p.GetPluginsConfigDir(); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PluginTest, OpenFileNameFillingItsBufferIsCut) {
  // The first name fills its 500 units without a zero, so the end of its own buffer has to stop
  // the reading; the second name shows that it did not run over into the next one.
  host.primaryFiles = {{std::u16string(500, u'n'), false}, {u"/short"}};
  QStringList files;
  plugin.GetOpenFiles(files);
  ASSERT_EQ(files.size(), 2);
  EXPECT_EQ(files[0], QString(499, 'n'));
  EXPECT_EQ(files[1], "/short");
}

// The trailing slash stays, so code that appends a file name must cope with a directory given
// either way.
TEST_F(PluginTest, ConfigDirIsGivenAsTheHostGivesIt) {
  host.configDir = {u"/home/me/.config/vireo-host/plugins/config/"};
  EXPECT_EQ(plugin.GetPluginsConfigDir(), "/home/me/.config/vireo-host/plugins/config/");
}

}  // namespace
