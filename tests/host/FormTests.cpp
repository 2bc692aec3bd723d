// Plugin windows: registration with the host as modeless dialogs, and the
// close action.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <memory>
#include <optional>

#include "FakeHost.h"
#include "host/NppForms.h"
#include "host/nppplugin.h"

namespace {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { plugin.SetInfo(host.Data()); }

  std::vector<FakeMessage> Modeless() const { return host.Sent(npp::NPPM_MODELESSDIALOG); }

  // The host is declared before the plugin, so it is destroyed after it and its windows can still
  // take the messages sent while the plugin goes away.
  FakeHost host;
  TNppPlugin plugin;
};

TEST_F(FormTest, TopLevelFormRegistersAtConstructionAndUnregistersAtDestruction) {
  // Allocated with new because the test deletes it by hand and then looks at what its destructor
  // sent.
  auto* form = new TNppForm(&plugin);
  EXPECT_EQ(form->Npp, &plugin);
  EXPECT_EQ(form->DefaultCloseAction, TCloseAction::caNone);
  ASSERT_TRUE(form->HandleAllocated());
  // Kept in a variable because the form is gone by the time the second message is compared with
  // it.
  HWND handle = form->Handle();
  EXPECT_EQ(VireoWindowWidget(handle), form);
  // It belongs to the host window, yet is a window of its own.
  EXPECT_EQ(form->parentWidget(), &host.window);
  EXPECT_TRUE(form->isWindow());

  std::vector<FakeMessage> sent = Modeless();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, host.npp);
  EXPECT_EQ(sent[0].wParam, npp::MODELESSDIALOGADD);
  EXPECT_EQ(sent[0].lParam, reinterpret_cast<LPARAM>(handle));

  delete form;
  sent = Modeless();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].wParam, npp::MODELESSDIALOGREMOVE);
  EXPECT_EQ(sent[1].lParam, reinterpret_cast<LPARAM>(handle));
}

TEST_F(FormTest, OwnedFormIsNotRegisteredAndUnregistersOnlyWithAHandle) {
  TNppForm owner(&plugin);
  // The owner is a top-level form and registered itself when it was built. Clearing the log leaves
  // just the messages of the owned forms to be counted.
  host.log.clear();
  {
    // First case: no one asks for the handle, so none is created and the destructor has nothing to
    // take back.
    TNppForm owned(&owner);
    EXPECT_EQ(owned.Npp, &plugin);
    EXPECT_EQ(owned.parentWidget(), &owner);
    EXPECT_FALSE(owned.HandleAllocated());
  }
  EXPECT_TRUE(Modeless().empty());

  HWND handle = nullptr;
  {
    TNppForm owned(&owner);
    // Second case: asking for the handle creates it. That alone registers nothing, yet the
    // destructor now sends a removal, although no matching add was ever sent.
    handle = owned.Handle();
    EXPECT_TRUE(Modeless().empty());
  }
  const std::vector<FakeMessage> sent = Modeless();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wParam, npp::MODELESSDIALOGREMOVE);
  EXPECT_EQ(sent[0].lParam, reinterpret_cast<LPARAM>(handle));
}

TEST_F(FormTest, FormWithoutPluginSendsNothing) {
  {
    // The cast selects the constructor that takes a plugin; a bare nullptr would fit the one that
    // takes an owner form just as well.
    TNppForm form(static_cast<TNppPlugin*>(nullptr));
    EXPECT_EQ(form.parentWidget(), nullptr);
    // Forces a handle to exist, so that the silence is due to the missing plugin and not to a
    // missing handle.
    form.Handle();
  }
  EXPECT_TRUE(host.log.empty());
}

TEST_F(FormTest, PluginObjectGoingAwayTakesItsTopLevelFormsWithIt) {
  // A second plugin object on the same host, held by pointer so that the test can destroy it while
  // the fixture's own plugin lives on.
  auto other = std::make_unique<TNppPlugin>();
  other->SetInfo(host.Data());
  // QPointer turns null when its widget is destroyed, which lets the test see the deletion without
  // touching a dead object.
  QPointer<TNppForm> form = new TNppForm(other.get());
  QPointer<TNppForm> owned = new TNppForm(form.data());
  HWND formHandle = form->Handle();
  HWND ownedHandle = owned->Handle();
  TNppForm kept(&plugin);  // another plugin object's form stays
  host.log.clear();

  other.reset();

  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(owned.isNull());
  std::vector<LPARAM> removed;
  for (const FakeMessage& m : Modeless()) {
    EXPECT_EQ(m.wParam, npp::MODELESSDIALOGREMOVE);
    removed.push_back(m.lParam);
  }
  // Both lists are sorted because the order in which the two forms unregister is not part of what
  // is checked.
  std::sort(removed.begin(), removed.end());
  std::vector<LPARAM> expected{reinterpret_cast<LPARAM>(formHandle), reinterpret_cast<LPARAM>(ownedHandle)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  // Reads the surviving form, which would fail if the other plugin's cleanup had reached it.
  EXPECT_EQ(kept.parentWidget(), &host.window);
}

// --- closing ---

class ClosingForm : public TNppForm {
 public:
  using TNppForm::TNppForm;
  // What the handler was given, and what it should put in its place. An empty change leaves the
  // action alone; an empty seen means that the handler never ran.
  std::optional<TCloseAction> seen;
  std::optional<TCloseAction> change;

 protected:
  void FormClose(TCloseAction& Action) override {
    // Stored before the change is applied, so it holds the action as it stood on entry to the
    // handler.
    seen = Action;
    if (change) Action = *change;
  }
};

struct CloseCase {
  const char* what;
  TCloseAction defaultAction;
  std::optional<TCloseAction> change;  // what the form's close handler makes of it
  // The action the handler is given, which differs from defaultAction in the caNone rows, where it
  // is caHide.
  TCloseAction seen;
  bool visible;
  bool minimized;
  bool freed;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.what; }

class CloseActionTest : public FormTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseActionTest, DefaultCloseActionIsAppliedBeforeTheFormsHandler) {
  const CloseCase& c = GetParam();
  QPointer<ClosingForm> form = new ClosingForm(&plugin);
  // Both fields must be set before close(), which is when the default is read and the handler
  // runs.
  form->DefaultCloseAction = c.defaultAction;
  form->change = c.change;
  form->show();

  form->close();
  ASSERT_TRUE(form->seen.has_value());
  EXPECT_EQ(*form->seen, c.seen);
  // A deletion put off with deleteLater waits for an event loop, and none runs here. Delivering
  // the pending delete events by hand lets a freed form disappear before it is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Fatal on a mismatch, because the lines below use the form and must not run with a null
  // pointer.
  ASSERT_EQ(form.isNull(), c.freed);
  if (c.freed) return;
  EXPECT_EQ(form->isVisible(), c.visible);
  EXPECT_EQ(form->isMinimized(), c.minimized);
  delete form.data();
}

// Two rows start from caNone and differ just in the handler. In noneHides the handler sees caHide,
// leaves it, and the form is hidden; in defaultMadeNone it sees caHide too but sets caNone, and
// the form stays open. So caNone means hiding when it is the default, and staying open when the
// handler chooses it. The last word is the handler's: hideMadeFree ends up freed.
INSTANTIATE_TEST_SUITE_P(
    Actions, CloseActionTest,
    ::testing::Values(
        CloseCase{"noneHides", TCloseAction::caNone, {}, TCloseAction::caHide, false, false, false},
        CloseCase{"hide", TCloseAction::caHide, {}, TCloseAction::caHide, false, false, false},
        CloseCase{"free", TCloseAction::caFree, {}, TCloseAction::caFree, false, false, true},
        CloseCase{"minimize", TCloseAction::caMinimize, {}, TCloseAction::caMinimize, true, true, false},
        CloseCase{"freeKeptOpen", TCloseAction::caFree, TCloseAction::caNone, TCloseAction::caFree, true, false,
                  false},
        CloseCase{"hideMadeFree", TCloseAction::caHide, TCloseAction::caFree, TCloseAction::caHide, false, false,
                  true},
        CloseCase{"defaultMadeNone", TCloseAction::caNone, TCloseAction::caNone, TCloseAction::caHide, true, false,
                  false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FormTest, EscapeCancelsOnlyAModalForm) {
  const struct {
    bool modal;
    bool visibleAfter;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    TNppForm form(&plugin);
    // Set before show(), because Qt does not apply a change of modality to a window that is
    // already visible.
    form.setModal(c.modal);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.isVisible(), c.visibleAfter) << "modal " << c.modal;
  }
}

}  // namespace
