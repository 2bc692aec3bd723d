// Docking plugin windows: the registration record, showing and hiding
// through the host, and the host's docking notifications.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <memory>

#include "FakeHost.h"
#include "host/NppDockingForm.h"
#include "host/nppplugin.h"

namespace {

// Checks which messages a docking window sends to its host and how it reacts to the host's
// notifications, with a fake host that logs what it receives. The fixture gives the plugin the
// fake host's data, builds a form on that plugin and writes each hide callback into events as
// text. Tests act on the form and then read the log. A log entry keeps the state at the moment of
// arrival, such as the texts and whether the window was visible, which lets a test tell the order
// of two steps. The parameterised tests run the same steps over tables of masks, captions and
// notification codes.
class DockingFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin.SetInfo(host.Data());
    form = std::make_unique<TNppDockingForm>(&plugin);
    form->OnHide([this](TNppDockingForm& f) { events.push_back(Event("hide", f)); });
    // Drops whatever was sent during setup; the tests that expect an empty log depend on it.
    host.log.clear();
  }

  // The event, and whether its sender was this test's form and visible.
  std::string Event(const char* name, TNppDockingForm& sender) const {
    std::string e = name;
    if (&sender != form.get()) e += " (other sender)";
    if (sender.isVisible()) e += " visible";
    return e;
  }

  // EXPECT is used because ASSERT cannot leave a function that returns a value. If nothing was
  // sent, an empty message comes back and the callers' check for a toolbar record stops the test.
  FakeMessage Registration() const {
    const std::vector<FakeMessage> sent = host.Sent(npp::NPPM_DMMREGASDCKDLG);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? FakeMessage{} : sent[0];
  }

  // Filling the pixmap makes the icon non-null. Its colour does not matter, as the tests look at
  // the icon's address and at the mask.
  static QIcon SomeIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
  }

  // Members are destroyed in reverse order, so the form goes before the plugin it points to, and
  // the plugin before the host.
  FakeHost host;
  TNppPlugin plugin;
  std::unique_ptr<TNppDockingForm> form;
  std::vector<std::string> events;
};

TEST_F(DockingFormTest, RegistrationRecordDescribesTheForm) {
  form->DlgId = 7;
  form->Icon = SomeIcon();
  form->setWindowTitle("Vireo");
  // Whatever the record held before is cleared.
  form->ToolbarData.FloatRect = {1, 2, 3, 4};
  form->ToolbarData.PrevContainer = 9;

  form->RegisterDockingForm(npp::DWS_DF_CONT_BOTTOM);

  const FakeMessage m = Registration();
  EXPECT_EQ(m.to, host.npp);
  EXPECT_EQ(m.wParam, 0u);
  // The host is handed the address of the form's own record and not of a temporary one.
  EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&form->ToolbarData));
  ASSERT_TRUE(m.toolbar.has_value());
  // This is the host's copy, taken on arrival, so it can be compared with the form's record as it
  // stands afterwards.
  const TToolbarData& data = *m.toolbar;
  EXPECT_EQ(data.ClientHandle, form->Handle());
  EXPECT_EQ(data.DlgId, 7);
  // The icon handle is simply the address of the form's Icon member.
  EXPECT_EQ(data.IconTab, reinterpret_cast<HICON>(&form->Icon));
  EXPECT_EQ(data.FloatRect.Left, 0);
  EXPECT_EQ(data.FloatRect.Top, 0);
  EXPECT_EQ(data.FloatRect.Right, 0);
  EXPECT_EQ(data.FloatRect.Bottom, 0);
  EXPECT_EQ(data.PrevContainer, 0u);
  EXPECT_EQ(m.title, u"Vireo");
  // The pointer must be set even though the text behind it is empty.
  ASSERT_NE(data.AdditionalInfo, nullptr);
  EXPECT_EQ(m.additionalInfo, u"");
  // The module name is the file name of the running program, which here is the test binary, so it
  // is asked for and not written out.
  EXPECT_EQ(QString::fromStdU16String(m.moduleName), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  // Visible only after the host has taken it.
  EXPECT_FALSE(m.windowVisible);
  EXPECT_TRUE(form->isVisible());
  // The texts stay where the host was told they are.
  EXPECT_EQ(form->ToolbarData.Title, data.Title);
  EXPECT_EQ(std::u16string(form->ToolbarData.ModuleName), m.moduleName);
}

// maskStyle is what the test passes in, mask what the record must then contain; what names the
// case.
struct MaskCase {
  const char* what;
  bool icon;
  uint32_t maskStyle;
  uint32_t mask;
};
// googletest finds this overload by the argument's type and prints the name of the case in place
// of the raw bytes of the struct.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.what; }

class DockingMaskTest : public DockingFormTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(DockingMaskTest, MaskStyleCountsOnlyWithAnIcon) {
  const MaskCase& c = GetParam();
  if (c.icon) form->Icon = SomeIcon();
  form->RegisterDockingForm(c.maskStyle);
  const FakeMessage m = Registration();
  ASSERT_TRUE(m.toolbar.has_value());
  EXPECT_EQ(m.toolbar->Mask, c.mask);
  EXPECT_EQ(m.toolbar->IconTab, c.icon ? reinterpret_cast<HICON>(&form->Icon) : nullptr);
}

// Without an icon each style ends as 0xC. With one, the style is combined with 0xD, so 0x30000000
// gives 0x3000000D. The names of the cases become parts of test names and must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Masks, DockingMaskTest,
                         ::testing::Values(MaskCase{"noIconBottom", false, 0x30000000, 0xC},
                                           MaskCase{"noIconNoStyle", false, 0, 0xC},
                                           MaskCase{"noIconRight", false, 0x10000000, 0xC},
                                           MaskCase{"iconBottom", true, 0x30000000, 0x3000000D},
                                           MaskCase{"iconNoStyle", true, 0, 0xD},
                                           MaskCase{"iconTop", true, 0x20000000, 0x2000000D}),
                         [](const auto& info) { return std::string(info.param.what); });

// caption is set as the window title; title is the text the host must find in the record.
struct CaptionCase {
  const char* what;
  std::u16string caption;
  std::u16string title;
};
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.what; }

class DockingCaptionTest : public DockingFormTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(DockingCaptionTest, CaptionTooLongForTheHostIsLeftOutNotCut) {
  const CaptionCase& c = GetParam();
  form->setWindowTitle(QString::fromStdU16String(c.caption));
  form->RegisterDockingForm(0);
  const FakeMessage m = Registration();
  ASSERT_TRUE(m.toolbar.has_value());
  // A caption that is left out still has to give a valid pointer to an empty text.
  ASSERT_NE(m.toolbar->Title, nullptr);
  EXPECT_EQ(m.title, c.title);
}

// The character lies outside the basic plane and takes two UTF-16 units, so n of them have a
// length of 2n.
std::u16string Pairs(int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += u"\U0001F41B";
  return out;
}

// The limit counts UTF-16 units, not characters: 259 units pass and 260 give an empty title. 129
// pairs and one letter make 259 and are kept whole, while 130 pairs make 260 and are dropped.
INSTANTIATE_TEST_SUITE_P(
    Captions, DockingCaptionTest,
    ::testing::Values(CaptionCase{"empty", u"", u""},
                      CaptionCase{"units259", std::u16string(259, u'c'), std::u16string(259, u'c')},
                      CaptionCase{"units260", std::u16string(260, u'c'), u""},
                      CaptionCase{"long", std::u16string(1000, u'c'), u""},
                      CaptionCase{"pairs259", Pairs(129) + u"x", Pairs(129) + u"x"},
                      CaptionCase{"pairs260", Pairs(130), u""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DockingFormTest, ShowGoesThroughTheHostThenShows) {
  form->Show();
  const std::vector<FakeMessage> shown = host.Sent(npp::NPPM_DMMSHOW);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].to, host.npp);
  EXPECT_EQ(shown[0].wParam, 0u);
  EXPECT_EQ(shown[0].lParam, reinterpret_cast<LPARAM>(form->Handle()));
  // Not visible when the message arrives but visible after the call: the host is told first and
  // the window shown second.
  EXPECT_FALSE(shown[0].windowVisible);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(events.empty());
}

TEST_F(DockingFormTest, HideGoesThroughTheHostAndLeavesHidingToIt) {
  form->Show();
  // Show has left its own message in the log, so both records are emptied to leave just what Hide
  // causes.
  host.log.clear();
  events.clear();
  form->Hide();
  const std::vector<FakeMessage> hidden = host.Sent(npp::NPPM_DMMHIDE);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].to, host.npp);
  EXPECT_EQ(hidden[0].wParam, 0u);
  EXPECT_EQ(hidden[0].lParam, reinterpret_cast<LPARAM>(form->Handle()));
  // The callback runs while the form is still on screen.
  EXPECT_EQ(events, (std::vector<std::string>{"hide visible"}));
  // The fake host does not act on the message, so a form that is still visible proves that Hide
  // did not close it by itself.
  EXPECT_TRUE(form->isVisible());
}

TEST_F(DockingFormTest, WithoutPluginObjectNothingHappens) {
  // The cast gives the null pointer its type and so selects the constructor that takes a plugin.
  TNppDockingForm alone(static_cast<TNppPlugin*>(nullptr));
  int fired = 0;
  alone.OnHide([&](TNppDockingForm&) { ++fired; });
  alone.Icon = SomeIcon();
  alone.RegisterDockingForm(npp::DWS_DF_CONT_BOTTOM);
  alone.Show();
  alone.Hide();
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(alone.isVisible());
  // The record stays untouched, although the icon set above would otherwise have put bits into the
  // mask.
  EXPECT_EQ(alone.ToolbarData.Mask, 0u);
}

// fromNpp chooses between the host's main window and its editor as the sender; events lists the
// callbacks expected.
struct NotifyCase {
  const char* what;
  bool fromNpp;
  uint32_t code;
  std::vector<std::string> events;
};
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.what; }

class DockingNotifyTest : public DockingFormTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(DockingNotifyTest, OnlyTheHostsCloseOfItsPanelHidesTheForm) {
  const NotifyCase& c = GetParam();
  TNotifyHeader header = Notification(c.fromNpp ? host.npp : host.mainEditor, c.code);
  // Sent to the window handle as the host would do it, so the way from the message to the callback
  // is tested too. The call returns a result, so the header on the stack outlives its use.
  const LRESULT result = VireoSendMessage(form->Handle(), npp::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(events, c.events);
  // A notification is no request to the host.
  EXPECT_TRUE(host.log.empty());
}

// The form was not shown, so a close is recorded as plain hide. The whole code counts: 0x00010000
// | 1051 is 66587, which has 1051 in its low 16 bits and still must not hide the form.
INSTANTIATE_TEST_SUITE_P(
    Codes, DockingNotifyTest,
    ::testing::Values(NotifyCase{"close", true, 1051, {"hide"}},
                      NotifyCase{"closeHighBits", true, 0x00010000 | 1051, {}},
                      NotifyCase{"dock", true, 1052, {}},
                      NotifyCase{"float", true, 1053, {}},
                      NotifyCase{"otherCode", true, 1054, {}},
                      NotifyCase{"toolbarCode", true, 1002, {}},
                      NotifyCase{"closeFromElsewhere", false, 1051, {}},
                      NotifyCase{"dockFromElsewhere", false, 1052, {}},
                      NotifyCase{"floatFromElsewhere", false, 1053, {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DockingFormTest, UnsetHideCallbackIsSkipped) {
  // Replaces the recorder set up by the fixture, so the close code 1051 finds no callback and must
  // still return 0.
  form->OnHide(nullptr);
  for (uint32_t code : {1051u, 1052u, 1053u}) {
    TNotifyHeader header = Notification(host.npp, code);
    EXPECT_EQ(VireoSendMessage(form->Handle(), npp::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)), 0);
  }
  EXPECT_TRUE(events.empty());
}

}  // namespace
