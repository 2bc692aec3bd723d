// The test plugin loaded into a host inside the test program: its menu,
// toolbar button and docked window, the editor notifications it gets, bad
// modules beside it, and the shutdown that unloads it.
#include <dlfcn.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBar>
#include <functional>

#include "HostFixture.h"
#include "host/NppMessages.h"
#include "hostapp/DockPanel.h"
#include "hostapp/EditorViews.h"
#include "hostapp/HostMessages.h"
#include "hostapp/PluginHost.h"
#include "hostapp/PluginMenu.h"

namespace {

class PluginInHost : public HostTest {
 protected:
  // Null unless exactly one plugin has a menu, so a test can use it both to reach the menu and to
  // see that it is gone. Menus nested deeper do not count. It reads host_, so StartHost comes
  // first.
  QMenu* Submenu() {
    const QList<QMenu*> menus = host_->PluginsMenu()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    return menus.size() == 1 ? menus.front() : nullptr;
  }
  // The index counts separators too, as the plugin's table does: 0 is Show Window, 1 the
  // separator, 2 Grey Target and 3 Target.
  QAction* Item(int index) {
    QMenu* menu = Submenu();
    return menu && index < menu->actions().size() ? menu->actions().at(index) : nullptr;
  }
  // A left click in the symbol margin of view's editor beside line.
  void ClickMargin(EditorView& view, int line, Qt::KeyboardModifiers modifiers) {
    QsciScintilla* editor = view.Editor();
    // Lines count from zero, and the line must be on screen for the click to land on it.
    const long pos = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // Four pixels into margin 1, past the whole of margin 0.
    const int x = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL)) + 4;
    // Scintilla gives the top of the line as it is scrolled now; half a line height more keeps the
    // click off the border with the line above.
    const int y = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) +
                  static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL)) / 2;
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, modifiers, QPoint(x, y));
  }
};

TEST_F(PluginInHost, StartsWithTheHostNotificationsInOrder) {
  StartHost();
  const QStringList log = Log();
  const qsizetype create = log.indexOf("message 1");
  const qsizetype toolbar = log.indexOf("notify 1002 from=main");
  const qsizetype ready = log.indexOf("notify 1001 from=main");
  // A missing entry has index -1. With the first one known to be there, the two comparisons below
  // also prove that the others were logged.
  ASSERT_GE(create, 0) << log.join('\n').toStdString();
  EXPECT_LT(create, toolbar);
  EXPECT_LT(toolbar, ready);
}

TEST_F(PluginInHost, MenuHasTheTableInOrderWithSeparatorAndShortcuts) {
  StartHost();
  QMenu* menu = Submenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "Vireo Test");
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 5);
  const struct {
    const char* Text;
    bool Separator;
    QKeySequence Shortcut;
  } expected[] = {
      {"&Show Window", false, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)},
      {"", true, QKeySequence()},
      {"&Grey Target", false, QKeySequence()},
      {"&Target", false, QKeySequence(Qt::CTRL | Qt::Key_7)},
      {"&Report Host", false, QKeySequence()},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]->text(), expected[i].Text);
    EXPECT_EQ(items[i]->isSeparator(), expected[i].Separator);
    EXPECT_EQ(items[i]->shortcut(), expected[i].Shortcut);
  }
  // The shortcut shows in the menu as the menu draws it: in the action's
  // shortcut text beside its name.
  EXPECT_EQ(items[0]->shortcut().toString(), "Ctrl+Shift+F5");
  // Command ids from 22000, one per item, in table order.
  EXPECT_EQ(host_->Menu().Action(PluginHost::FirstCmdId), items[0]);
  // The separator uses up an id as well, so the fifth row has 22000 + 4 and not 22000 + 3.
  EXPECT_EQ(host_->Menu().Action(PluginHost::FirstCmdId + 4), items[4]);
}

TEST_F(PluginInHost, ShortcutsRunCommandsButNotTheSeparator) {
  StartHost();
  host_->activateWindow();
  // Qt runs shortcuts only in the active window, so without this wait the keys could be lost.
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
  QTest::keyClick(host_.get(), Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(host_.get(), Qt::Key_7, Qt::ControlModifier);
  // Pressed last, after two keys that must work: its silence then cannot come from a window that
  // gets no keys at all.
  QTest::keyClick(host_.get(), Qt::Key_9, Qt::ControlModifier);
  EXPECT_TRUE(Logged("command show"));
  EXPECT_TRUE(Logged("command target"));
  EXPECT_FALSE(Logged("command separator"));
}

TEST_F(PluginInHost, CommandGreysAnotherByCommandId) {
  StartHost();
  QAction* target = Item(3);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->isEnabled());
  Item(2)->trigger();
  EXPECT_FALSE(target->isEnabled());
  // The second run reports previous=1, which shows that the host answers with the state before the
  // call, 0 for enabled and 1 for greyed, and that greying twice does not toggle.
  Item(2)->trigger();
  EXPECT_EQ(Log().filter("command grey").join(','), "command grey previous=0,command grey previous=1");
  // A greyed command does not run from its menu entry.
  target->trigger();
  EXPECT_FALSE(Logged("command target"));
}

TEST_F(PluginInHost, ToolbarButtonRunsTheCommand) {
  StartHost();
  EXPECT_TRUE(Logged("toolbar 1"));
  const QList<QAction*> buttons = host_->ToolBar()->actions();
  ASSERT_EQ(buttons.size(), 1);
  // The button is the menu's own action and not a copy, so greying the command or giving it an
  // icon acts on both.
  EXPECT_EQ(buttons[0], Item(0));
  EXPECT_FALSE(buttons[0]->icon().isNull());
}

TEST_F(PluginInHost, WindowDocksAtTheBottomWithTitleAndIcon) {
  StartHost();
  const auto& docks = host_->Docks().Docks();
  ASSERT_EQ(docks.size(), 1u);
  HostDock* dock = docks[0];
  EXPECT_EQ(host_->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
  EXPECT_EQ(dock->windowTitle(), "Test Window");
  EXPECT_FALSE(dock->windowIcon().isNull());
  ASSERT_NE(dock->widget(), nullptr);
  EXPECT_EQ(dock->widget()->objectName(), "TestWindow");
  // The plugin's window has become a child inside the dock; left as a window it would float on its
  // own.
  EXPECT_FALSE(dock->widget()->isWindow());
  EXPECT_TRUE(dock->widget()->isVisible());
  // The name holds the module's file name without its directory, so it stays the same wherever the
  // module is loaded from.
  EXPECT_EQ(dock->objectName(), "vireoTestPlugin.so/0");
  // The window registered itself as a modeless dialog when it was made.
  EXPECT_EQ(host_->Messages().ModelessDialogs().count(dock->Client()), 1u);
}

TEST_F(PluginInHost, ClosingTheDockTellsTheWindowAndShowBringsItBack) {
  StartHost();
  HostDock* dock = host_->Docks().Docks().at(0);
  dock->close();
  EXPECT_FALSE(dock->isVisible());
  // Closing the dock only hides it and tells the plugin. The window lives on, which is why the
  // command below can show the same dock again.
  EXPECT_TRUE(Logged("window hide"));
  Item(0)->trigger();
  EXPECT_TRUE(dock->isVisible());
  // Hidden by the plugin, not closed by the user: no second notification.
  const qsizetype hides = Log().count("window hide");
  // The message names the plugin's own window, not the dock around it; the host has to find the
  // dock from that handle.
  VireoSendMessage(host_->Handle(), npp::NPPM_DMMHIDE, 0, reinterpret_cast<LPARAM>(dock->Client()));
  EXPECT_FALSE(dock->isVisible());
  EXPECT_EQ(Log().count("window hide"), hides);
}

TEST_F(PluginInHost, MarginClicksOfThePrimaryViewReachThePlugin) {
  StartHost();
  EditorView& primary = host_->Views().Primary();
  // The plugin is to be given the start of the clicked line. In the sample that is 18: 6 bytes for
  // the first line and 12 for "$alpha = 1;" with its newline.
  const long line2 = primary.Editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 2UL);
  // Qt's modifiers beside the bits Scintilla reports for them: 1 for Shift, 2 for Ctrl, 4 for Alt.
  // The plugin must get the second kind.
  const struct {
    Qt::KeyboardModifiers Modifiers;
    int Scintilla;
  } cases[] = {{Qt::ControlModifier, 2}, {Qt::ShiftModifier, 1}, {Qt::AltModifier, 4}, {Qt::NoModifier, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Scintilla);
    ClickMargin(primary, 2, c.Modifiers);
    // value(0) is an empty string when nothing was logged, so a lost click fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(Log().filter("notify 2010").value(0).toStdString(),
              QStringLiteral("notify 2010 from=primary position=%1 modifiers=%2 margin=1")
                  .arg(line2)
                  .arg(c.Scintilla)
                  .toStdString());
    // Each case reads the first matching entry, so the log has to start empty for the next one.
    ASSERT_TRUE(QFile::remove(log_));
  }
}

TEST_F(PluginInHost, MarginClicksOfTheSecondViewComeFromItsHandle) {
  const QString other = dir_.filePath("other.php");
  WriteFile(other, "<?php\necho 1;\necho 2;\n");
  StartHost();
  QString error;
  EditorViews& views = host_->Views();
  ASSERT_TRUE(views.Open(views.Second(), other, error)) << error.toStdString();
  // The second view becomes visible with its first document; the event loop has to run before its
  // margins can be clicked.
  QTest::qWait(0);
  ASSERT_TRUE(views.Second().isVisible());
  const long line1 = views.Second().Editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL);
  ClickMargin(views.Second(), 1, Qt::ControlModifier);
  EXPECT_EQ(Log().filter("notify 2010").join('|').toStdString(),
            QStringLiteral("notify 2010 from=second position=%1 modifiers=2 margin=1").arg(line1).toStdString());
}

// The plugin hears of every change of the document the user works in (a
// file opened, a tab chosen, the other view clicked, a document moved), once
// per change, and asks the host which view that is.
TEST_F(PluginInHost, EachDocumentTheUserTurnsToIsAnnouncedOnce) {
  const QString other = dir_.filePath("other.php");
  const QString third = dir_.filePath("third.php");
  WriteFile(other, "<?php\necho 1;\n");
  WriteFile(third, "<?php\necho 3;\n");
  StartHost();
  // The keyboard focus follows clicks only in the active window.
  host_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
  EditorViews& views = host_->Views();
  const auto activations = [&] { return Log().filter("notify 1010").size(); };
  const auto currentView = [&] {
    // Starts at a value that is no view, so a message nobody answers is not taken for the primary
    // view, which is 0.
    int view = -1;
    Send(npp::NPPM_GETCURRENTSCINTILLA, 0, reinterpret_cast<LPARAM>(&view));
    return view;
  };
  EXPECT_EQ(currentView(), 0);
  // The start has announcements of its own; only those after this point are counted.
  qsizetype seen = activations();
  QString error;
  // One action of the user, how many new announcements it must cause, and which view must be
  // current afterwards: 0 for the primary, 1 for the second.
  struct TStep {
    const char* what;
    std::function<void()> act;
    int announced;
    int view;
  };
  // The order matters, as each step starts from what the last one left. The click into the primary
  // view counts as a change only because the step before it made the second view current. A failed
  // ASSERT inside a step leaves just that step, and the loop goes on to the checks.
  const std::vector<TStep> steps = {
      {"a file opened", [&] { ASSERT_TRUE(views.Open(views.Primary(), other, error)); }, 1, 0},
      {"the first tab clicked",
       [&] {
         QTabBar* tabs = views.Primary().Tabs();
         QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
       },
       1, 0},
      {"the same tab clicked again",
       [&] {
         QTabBar* tabs = views.Primary().Tabs();
         QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
       },
       0, 0},
      {"a click into the same editor", [&] { QTest::mouseClick(views.Primary().Editor()->viewport(), Qt::LeftButton); }, 0, 0},
      {"a file opened in the second view", [&] { ASSERT_TRUE(views.Open(views.Second(), third, error)); }, 1, 1},
      {"a click into the primary view", [&] { QTest::mouseClick(views.Primary().Editor()->viewport(), Qt::LeftButton); }, 1, 0},
      // The primary view shows its next document, then the second view
      // takes the moved one up.
      {"a document moved to the second view", [&] { views.MoveToOther(views.Primary(), 0); }, 2, 1},
  };
  for (const TStep& step : steps) {
    step.act();
    // Gives announcements that wait in the event loop time to arrive, and any surplus ones time to
    // be caught.
    QTest::qWait(20);
    EXPECT_EQ(activations() - seen, step.announced) << step.what;
    EXPECT_EQ(currentView(), step.view) << step.what;
    // The newest announcement. A step that expects none looks at the one before it again.
    EXPECT_EQ(Log().filter("notify 1010").value(activations() - 1), "notify 1010 from=main") << step.what;
    seen = activations();
  }
}

TEST_F(PluginInHost, DwellStartReachesThePluginFromTheViewItHappenedIn) {
  const QString other = dir_.filePath("other.php");
  WriteFile(other, "<?php\necho 1;\n");
  StartHost();
  QString error;
  ASSERT_TRUE(host_->Views().Open(host_->Views().Second(), other, error)) << error.toStdString();
  // The signal is emitted directly, so the test needs no resting mouse and no dwell time. All the
  // numbers differ, so a swapped position, x or y would show.
  emit host_->Views().Primary().Editor()->SCN_DWELLSTART(17, 40, 55);
  emit host_->Views().Second().Editor()->SCN_DWELLSTART(9, 12, 30);
  EXPECT_EQ(Log().filter("notify 2016").join('|'),
            "notify 2016 from=primary position=17 x=40 y=55|notify 2016 from=second position=9 x=12 y=30");
}

TEST_F(PluginInHost, PluginSeesTheHostThroughItsFramework) {
  StartHost();
  // For 8.6 the high word is 8 in both answers. The low word is 6 plain and 0x258, which is 600,
  // padded to three digits.
  EXPECT_TRUE(Logged("version plain=0x00080006 padded=0x00080258"));
  EXPECT_TRUE(Logged("configdir " + dir_.filePath("config")));
  EXPECT_TRUE(QDir(dir_.filePath("config")).exists());
  EXPECT_TRUE(Logged("files 1 " + sample_));
  EXPECT_TRUE(Logged("current " + sample_ + " line=0"));
}

TEST_F(PluginInHost, VersionAnswersForEachHostVersion) {
  const struct {
    const char* Version;
    LRESULT Plain;
    LRESULT Padded;
  } cases[] = {{"8.6", 0x00080006, 0x00080000 | 600}, {"8.5.1", 0x00080000 | 51, 0x00080000 | 510}};
  // The digits after the major version are joined: 8.5.1 gives 51 plain and 510 padded. Padding is
  // what makes versions comparable, since 6 is less than 51 but 600 is more than 510.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    THostOptions options = Options();
    options.Version = *ParseHostVersion(c.Version);
    StartHost(options);
    EXPECT_EQ(Send(npp::NPPM_GETNPPVERSION, 0, 0), c.Plain);
    EXPECT_EQ(Send(npp::NPPM_GETNPPVERSION, 1, 0), c.Padded);
    // Written as eight hex digits: the plain answer for 8.5.1 is 0x00080033, as 51 is 0x33.
    EXPECT_TRUE(Logged(QStringLiteral("version plain=0x%1 padded=0x%2")
                           .arg(c.Plain, 8, 16, QLatin1Char('0'))
                           .arg(c.Padded, 8, 16, QLatin1Char('0'))));
    // The host goes first, because its shutdown writes to the log too; the log is then removed so
    // that the next version cannot match this one's entries.
    host_->Shutdown();
    host_.reset();
    ASSERT_TRUE(QFile::remove(log_));
  }
}

TEST_F(PluginInHost, BadModulesAreNamedAndSkipped) {
  const QString plugins = dir_.filePath("plugins");
  ASSERT_TRUE(QDir().mkpath(plugins));
  WriteFile(plugins + "/x.so", "this is a text file, not a module\n");
  ASSERT_TRUE(QFile::copy(VIREO_NOENTRY_MODULE, plugins + "/noentry.so"));
  THostOptions options = Options();
  options.PluginsDirs = {plugins};
  // Given twice: the second is the same module.
  options.Plugins << QStringLiteral(VIREO_TEST_PLUGIN);
  // Capturing has to begin before the host starts, as modules are loaded and refused during the
  // start.
  testing::internal::CaptureStderr();
  StartHost(options);
  const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
  EXPECT_TRUE(errors.contains(QRegularExpression("plugin \\S*/x.so skipped: ")) ) << errors.toStdString();
  // One message names every entry point that is missing, rather than stopping at the first.
  EXPECT_TRUE(errors.contains(QRegularExpression("plugin \\S*/noentry.so skipped: no entry point setInfo, getName, "
                                                 "getFuncsArray, beNotified, messageProc, isUnicode")))
      << errors.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral(VIREO_TEST_PLUGIN) + " skipped: already loaded")) << errors.toStdString();
  ASSERT_EQ(host_->Plugins().Plugins().size(), 1u);
  EXPECT_EQ(host_->Plugins().Plugins()[0].Name, "Vireo Test");
  ASSERT_NE(Submenu(), nullptr);
  // The module given twice is also told only once that the host is ready.
  EXPECT_EQ(Log().count("notify 1001 from=main"), 1);
}

TEST_F(PluginInHost, ModuleInItsOwnDirectoryOfThePluginsDirectoryIsLoaded) {
  const QString plugins = dir_.filePath("plugins");
  ASSERT_TRUE(QDir().mkpath(plugins + "/vireoTestPlugin"));
  ASSERT_TRUE(QFile::copy(VIREO_TEST_PLUGIN, plugins + "/vireoTestPlugin/vireoTestPlugin.so"));
  THostOptions options = Options();
  // With no plugin named directly, only the scan of the directory can have loaded it.
  options.Plugins.clear();
  options.PluginsDirs = {plugins};
  StartHost(options);
  ASSERT_EQ(host_->Plugins().Plugins().size(), 1u);
  EXPECT_EQ(host_->Plugins().Plugins()[0].Module->Path(), plugins + "/vireoTestPlugin/vireoTestPlugin.so");
  EXPECT_TRUE(Logged("notify 1001 from=main"));
}

// The plugins beside the program come first; the prefix's copy of the same
// module is named and left out, and without the first the prefix's is loaded.
TEST_F(PluginInHost, PluginsDirectoriesAreScannedInOrderAndANameLoadsOnce) {
  const QString beside = dir_.filePath("bin/plugins");
  const QString prefix = dir_.filePath("lib/vireo-host/plugins");
  for (const QString& dir : {beside, prefix}) {
    ASSERT_TRUE(QDir().mkpath(dir + "/vireoTestPlugin"));
    ASSERT_TRUE(QFile::copy(VIREO_TEST_PLUGIN, dir + "/vireoTestPlugin/vireoTestPlugin.so"));
  }
  THostOptions options = Options();
  options.Plugins.clear();
  options.PluginsDirs = {beside, prefix};
  testing::internal::CaptureStderr();
  StartHost(options);
  const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
  // Both directories hold the same module, so the path is what shows which copy won.
  ASSERT_EQ(host_->Plugins().Plugins().size(), 1u);
  EXPECT_EQ(host_->Plugins().Plugins()[0].Module->Path(), beside + "/vireoTestPlugin/vireoTestPlugin.so");
  // The first place is the copy left out, the second the one that was loaded.
  EXPECT_TRUE(errors.contains(QStringLiteral("plugin %1/vireoTestPlugin/vireoTestPlugin.so left out: "
                                             "%2/vireoTestPlugin/vireoTestPlugin.so of the same name comes first")
                                  .arg(prefix, beside)))
      << errors.toStdString();
  host_->Shutdown();
  host_.reset();

  // The options still name this directory, so the second start also shows that one that does not
  // exist is passed over.
  ASSERT_TRUE(QDir(beside).removeRecursively());
  StartHost(options);
  ASSERT_EQ(host_->Plugins().Plugins().size(), 1u);
  EXPECT_EQ(host_->Plugins().Plugins()[0].Module->Path(), prefix + "/vireoTestPlugin/vireoTestPlugin.so");
}

TEST_F(PluginInHost, ShutdownNotifiesThenUnloadsAndTakesItAllAway) {
  StartHost();
  // A QPointer turns null when its widget is deleted, so it can be asked after the shutdown, when
  // a plain pointer would dangle.
  const QPointer<QWidget> window = host_->Docks().Docks().at(0)->widget();
  host_->Shutdown();
  const QStringList log = Log();
  const qsizetype shutdown = log.indexOf("notify 1009 from=main");
  ASSERT_GE(shutdown, 0) << log.join('\n').toStdString();
  // The plugin acts on the notification at once, with nothing logged in between.
  EXPECT_EQ(log.indexOf("shutdown"), shutdown + 1);
  EXPECT_GT(log.indexOf("unloading with window"), shutdown);
  // Nothing of the plugin may log after its module has gone, so this has to be the very last
  // entry.
  EXPECT_EQ(log.indexOf("unloaded"), log.size() - 1);
  // RTLD_NOLOAD never loads the module; it gives a handle only if the module is still in the
  // process. Null therefore means that no reference to it was left behind.
  EXPECT_EQ(dlopen(VIREO_TEST_PLUGIN, RTLD_LAZY | RTLD_NOLOAD), nullptr) << "the module is still loaded";
  EXPECT_TRUE(host_->Plugins().Plugins().empty());
  EXPECT_EQ(Submenu(), nullptr);
  EXPECT_TRUE(host_->ToolBar()->actions().isEmpty());
  EXPECT_TRUE(host_->Docks().Docks().empty());
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(host_->Messages().ModelessDialogs().empty());
  // Only once.
  host_->Shutdown();
  // The second call finds no plugin left to tell, so the count stays at one.
  EXPECT_EQ(Log().count("notify 1009 from=main"), 1);
}

}  // namespace
