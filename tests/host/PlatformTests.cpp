// The platform layer: menu requests by command id, message sending to
// missing windows, the module's file name, and the modal message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "host/NppPlatform.h"

namespace {

// A menu that records what reaches it.
struct RecordingMenu {
  // The enabled value is kept as the raw int that arrived; the tests compare it as zero or
  // nonzero.
  std::vector<std::pair<UINT, int>> enables;
  std::vector<UINT> separators;
  // The table is filled by position: first the enable callback, then the one that makes a
  // separator. Neither can capture, so each reaches its record through self, and the record must
  // live at least as long as the menu created with it.
  VireoMenuOps ops{
      [](void* self, UINT cmdId, int enabled) {
        static_cast<RecordingMenu*>(self)->enables.emplace_back(cmdId, enabled);
        return 0;
      },
      [](void* self, UINT cmdId) {
        static_cast<RecordingMenu*>(self)->separators.push_back(cmdId);
        return 1;
      }};
};

struct EnableCase {
  const char* what;
  UINT flags;
  int enabled;
};
void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.what; }

class MenuEnable : public ::testing::TestWithParam<EnableCase> {};

// Each row expects a single enable call that carries the command id unchanged, and no separator,
// whatever the flags.
TEST_P(MenuEnable, FlagsGreyOrEnableTheItemOfTheCommandId) {
  RecordingMenu recording;
  HMENU menu = VireoCreateMenu(&recording.ops, &recording);
  VireoEnableMenuItem(menu, 22005, GetParam().flags);
  VireoDestroyMenu(menu);
  ASSERT_EQ(recording.enables.size(), 1u);
  EXPECT_EQ(recording.enables[0].first, 22005u);
  // Compared by truth and not by value, since any nonzero number counts as enabled.
  EXPECT_EQ(recording.enables[0].second != 0, GetParam().enabled != 0);
  EXPECT_TRUE(recording.separators.empty());
}

// Either of the grey and disable flags is enough to turn the item off, and both together still
// lead to one call with 0.
INSTANTIATE_TEST_SUITE_P(Flags, MenuEnable,
                         ::testing::Values(EnableCase{"enabled", MF_BYCOMMAND | MF_ENABLED, 1},
                                           EnableCase{"grayed", MF_BYCOMMAND | MF_GRAYED, 0},
                                           EnableCase{"disabled", MF_BYCOMMAND | MF_DISABLED, 0},
                                           EnableCase{"both", MF_BYCOMMAND | MF_GRAYED | MF_DISABLED, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Menu, OnlyTheSeparatorFlagMakesASeparator) {
  RecordingMenu recording;
  HMENU menu = VireoCreateMenu(&recording.ops, &recording);
  // Without the separator flag the request answers 0 and never reaches the menu; with it, the
  // callback's own 1 comes back. Ids 7 and 8 differ so that the record shows which request got
  // through.
  EXPECT_EQ(VireoModifyMenu(menu, 7, MF_BYCOMMAND), 0);
  EXPECT_EQ(VireoModifyMenu(menu, 8, MF_BYCOMMAND | MF_SEPARATOR), 1);
  VireoDestroyMenu(menu);
  EXPECT_EQ(recording.separators, std::vector<UINT>{8});
  EXPECT_TRUE(recording.enables.empty());
}

TEST(Menu, WindowCarriesTheMenuItWasGiven) {
  RecordingMenu recording;
  HMENU menu = VireoCreateMenu(&recording.ops, &recording);
  // A window may be created with no procedure, no self pointer and no widget; here it serves
  // merely to carry a menu.
  HWND window = VireoCreateWindow(nullptr, nullptr, nullptr);
  EXPECT_EQ(VireoGetMenu(window), nullptr);
  VireoSetMenu(window, menu);
  EXPECT_EQ(VireoGetMenu(window), menu);
  // The window goes first, so it never holds a menu that has already been destroyed.
  VireoDestroyWindow(window);
  VireoDestroyMenu(menu);
}

TEST(Menu, MissingMenuOrWindowAnswersNothing) {
  // The answer for a missing handle depends on the call: -1 for enabling, 0 for modifying or
  // sending, and null for a lookup. Callers can therefore pass on a null handle without checking
  // it first.
  EXPECT_EQ(VireoEnableMenuItem(nullptr, 1, MF_GRAYED), -1);
  EXPECT_EQ(VireoModifyMenu(nullptr, 1, MF_SEPARATOR), 0);
  EXPECT_EQ(VireoGetMenu(nullptr), nullptr);
  EXPECT_EQ(VireoSendMessage(nullptr, 2074, 0, 0), 0);
  EXPECT_EQ(VireoWindowWidget(nullptr), nullptr);
}

TEST(Window, MessagesReachTheProcedureSynchronouslyWithTheirArguments) {
  // Filled by the window procedure through self. It is read straight after the send with no event
  // loop in between, so a message that was merely queued would leave the zeros in place.
  struct Seen {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  } seen;
  HWND window = VireoCreateWindow(
      [](void* self, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        *static_cast<Seen*>(self) = {msg, wParam, lParam};
        return 42;
      },
      &seen, nullptr);
  // The answer 42 must come back as the result of the send, and the negative lParam shows that the
  // sign survives the trip.
  EXPECT_EQ(VireoSendMessage(window, 2057, 3, -5), 42);
  EXPECT_EQ(seen.msg, 2057u);
  EXPECT_EQ(seen.wParam, 3u);
  EXPECT_EQ(seen.lParam, -5);
  VireoDestroyWindow(window);
}

TEST(ModuleFileName, FullPathCutToTheCapacity) {
  char16_t full[4096] = {};
  // The address selects the module: the file reported is the one that contains this function. The
  // returned length leaves out the closing zero, as the comparison with path.size() shows.
  const size_t n = VireoModuleFileName(reinterpret_cast<const void*>(&VireoModuleFileName), full, 4096);
  const QString path = QString::fromUtf16(full);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(static_cast<qsizetype>(n), path.size());
  // This code is linked into the test program itself, whose name the
  // system gives as it was started.
  EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

  char16_t cut[6];
  // Filled with a visible character so that a missing closing zero would show up in the text read
  // back.
  std::fill_n(cut, 6, u'#');
  // The capacity counts the closing zero: 6 units hold the first 5 of the path and the zero, and
  // the result is the 5 actually copied, not the full length.
  EXPECT_EQ(VireoModuleFileName(reinterpret_cast<const void*>(&VireoModuleFileName), cut, 6), 5u);
  EXPECT_EQ(QString::fromUtf16(cut), path.left(5));

  // With room for one unit the zero alone is written: length 0, and the filler is overwritten.
  char16_t none[1] = {u'#'};
  EXPECT_EQ(VireoModuleFileName(reinterpret_cast<const void*>(&VireoModuleFileName), none, 1), 0u);
  EXPECT_EQ(none[0], 0);
}

struct BoxCase {
  const char* what;
  UINT type;
  // The exact set of buttons expected, so an extra button fails the test as much as a missing one.
  QMessageBox::StandardButtons buttons;
  QMessageBox::Icon icon;
  QMessageBox::StandardButton press;  // NoButton: Escape
  int result;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.what; }

class MessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBox, ButtonsIconAndTheAnswerOfThePressedButton) {
  const BoxCase& c = GetParam();
  QWidget owner;
  HWND handle = VireoCreateWindow(nullptr, nullptr, &owner);
  // Copies of what the box showed, taken while it is open, because the box cannot be asked any
  // more once the call has returned.
  struct Shown {
    bool found = false;
    QString text, title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
  } shown;
  // Answers the box from inside its own event loop.
  QTimer::singleShot(0, [&] {
    // VireoMessageBox blocks until it is answered, so the timer is set up beforehand and fires
    // inside the box's loop. At that point the box is the active modal widget.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown = {true, box->text(), box->windowTitle(), box->standardButtons(), box->icon(), box->parentWidget()};
    if (c.press == QMessageBox::NoButton)
      QTest::keyClick(box, Qt::Key_Escape);
    else
      box->button(c.press)->click();
  });
  const int result = VireoMessageBox(handle, u"Unable to map remote: file:///x", u"Vireo", c.type);
  VireoDestroyWindow(handle);
  // Tells a wrong result from a callback that found no box at all, in which case the fields below
  // would hold just their defaults.
  ASSERT_TRUE(shown.found);
  EXPECT_EQ(shown.text, "Unable to map remote: file:///x");
  EXPECT_EQ(shown.title, "Vireo");
  EXPECT_EQ(shown.buttons, c.buttons);
  EXPECT_EQ(shown.icon, c.icon);
  // The handle is turned back into its widget, which becomes the parent of the box.
  EXPECT_EQ(shown.parent, &owner);
  EXPECT_EQ(result, c.result);
}

// Escape gives the result of the button that stands for leaving: IDCANCEL where there is a Cancel
// button, but IDOK in a box that has nothing but OK. A type without an icon flag shows no icon.
// The Yes and No rows press their buttons and do not use Escape.
INSTANTIATE_TEST_SUITE_P(
    Types, MessageBox,
    ::testing::Values(
        BoxCase{"ok", MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, IDOK},
        BoxCase{"okEscape", MB_OK | MB_ICONERROR, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::NoButton, IDOK},
        BoxCase{"okCancelOk", MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Warning, QMessageBox::Ok, IDOK},
        BoxCase{"okCancelCancel", MB_OKCANCEL, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoIcon,
                QMessageBox::Cancel, IDCANCEL},
        BoxCase{"okCancelEscape", MB_OKCANCEL, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoIcon,
                QMessageBox::NoButton, IDCANCEL},
        BoxCase{"yes", MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                QMessageBox::Yes, IDYES},
        BoxCase{"no", MB_YESNO | MB_ICONINFORMATION, QMessageBox::Yes | QMessageBox::No, QMessageBox::Information,
                QMessageBox::No, IDNO}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
