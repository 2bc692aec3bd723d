// The plugin module in vireo-host: its menu and shortcuts, the version
// gate, the menu states, the markers, the dialogs and the debugger window.
// The module keeps its own copies of its classes, so its windows are found
// by their names and watched from outside: the listener by connecting to it.
#include <QMainWindow>
#include <QHeaderView>
#include <QTreeView>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTabBar>
#include <QTcpSocket>
#include <QToolBar>

#include "host_fixture.h"
#include "plugin/MarkerImages.h"
#include "controller/SessionTables.h"

namespace {

// A port that nothing listens on at the moment.
uint16_t FreePort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  return probe.serverPort();
}

bool Accepts(uint16_t port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  const bool connected = socket.waitForConnected(2000);
  socket.abort();
  return connected;
}

QByteArray PortIni(uint16_t port, const QByteArray& more = {}) {
  return "[Misc]\nlisten_port=" + QByteArray::number(port) + "\n" + more;
}

struct EntryCase {
  int index;
  const char* caption;  // empty for a separator
  QKeySequence shortcut;
};

TEST_F(VireoInHost, MenuHoldsItsEntriesWithTheirShortcuts) {
  Start();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->title(), "Vireo");
  const EntryCase entries[] = {
      {0, "&Debugger", {}},
      {1, "", {}},
      {2, "Step &Into", QKeySequence(Qt::Key_F7)},
      {3, "Step &Over", QKeySequence(Qt::Key_F8)},
      {4, "Step O&ut", QKeySequence(Qt::SHIFT | Qt::Key_F8)},
      {5, "Run &to", {}},
      {6, "&Run", QKeySequence(Qt::SHIFT | Qt::Key_F9)},
      {7, "&Stop", {}},
      {8, "&Eval", QKeySequence(Qt::CTRL | Qt::Key_F7)},
      {9, "Toggle &Breakpoint", QKeySequence(Qt::CTRL | Qt::Key_F9)},
      {10, "", {}},
      {11, "&Local Context", {}},
      {12, "&Global Context", {}},
      {13, "Stac&k", {}},
      {14, "Break&points", {}},
      {15, "&Watches", {}},
      {16, "", {}},
      {17, "&Config", {}},
      {18, "", {}},
      {19, "&About...", {}},
      {20, "", {}},
      {21, "Debug Current &File", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)},
  };
  const QList<QAction*> actions = Entries();
  ASSERT_EQ(actions.size(), 22);
  for (const EntryCase& e : entries) {
    QAction* a = actions[e.index];
    EXPECT_EQ(a->isSeparator(), QString(e.caption).isEmpty()) << e.index;
    EXPECT_EQ(a->text(), e.caption) << e.index;
    EXPECT_EQ(a->shortcut(), e.shortcut) << e.index;
  }
}

TEST_F(VireoInHost, ToolbarButtonIsTheDebuggerEntry) {
  Start();
  const QList<QAction*> buttons = host->ToolBar()->actions();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0], Entries()[0]);
  EXPECT_FALSE(buttons[0]->icon().isNull());
}

TEST_F(VireoInHost, OnceTheHostIsReadyOnlyDebuggerConfigAndAboutAreEnabled) {
  Start();
  EXPECT_EQ(MenuStates(), MenuStatesFor(false, false));
}

TEST_F(VireoInHost, EveryDebuggerCommandDoesNothingBeforeTheDebuggerIsOpened) {
  Start();
  const int docks = Docks();
  for (QKeyCombination key : {QKeyCombination(Qt::Key_F7), QKeyCombination(Qt::Key_F8),
                              QKeyCombination(Qt::SHIFT | Qt::Key_F8), QKeyCombination(Qt::SHIFT | Qt::Key_F9),
                              QKeyCombination(Qt::CTRL | Qt::Key_F7), QKeyCombination(Qt::CTRL | Qt::Key_F9)})
    Press(key);
  // A greyed entry still runs when the host calls its procedure some other
  // way; none of them may reach a window that is not there.
  const int commands[] = {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};
  for (int i : commands) Entries()[i]->setEnabled(true);
  for (int i : commands) Choose(i);
  EXPECT_EQ(Docks(), docks);
  EXPECT_EQ(DebuggerWindow(), nullptr);
}

TEST_F(VireoInHost, DebuggerDocksTheWindowListeningAndChosenAgainOnlyShowsIt) {
  const uint16_t port = FreePort();
  WriteIni(PortIni(port));
  Start();
  Choose(0);
  QWidget* form = DebuggerWindow();
  ASSERT_NE(form, nullptr);
  QDockWidget* dock = DockOf(form);
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(host->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(Accepts(port));
  EXPECT_EQ(MenuStates(), MenuStatesFor(false, true));
  dock->close();
  EXPECT_FALSE(dock->isVisible());
  // The file now names another port; the second choice re-reads it but
  // leaves the listener as it is.
  const uint16_t other = FreePort();
  WriteIni(PortIni(other));
  Choose(0);
  EXPECT_EQ(DebuggerWindow(), form);
  EXPECT_TRUE(dock->isVisible());
  EXPECT_TRUE(Accepts(port));
  EXPECT_FALSE(Accepts(other));
}

TEST_F(VireoInHost, StartClosedLeavesTheListenerOff) {
  const uint16_t port = FreePort();
  WriteIni(PortIni(port, "start_closed=1\n"));
  Start();
  Choose(0);
  ASSERT_NE(DebuggerWindow(), nullptr);
  EXPECT_FALSE(Accepts(port));
}

// Two ports at once on the address set, both shown beside the engine list;
// a third that is taken is named in a message while the others stay open.
TEST_F(VireoInHost, EveryPortListedIsOpenAndShownAndATakenOneReported) {
  const uint16_t first = FreePort();
  const uint16_t second = FreePort();
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  WriteIni("[Misc]\nlisten_address=127.0.0.1\nlisten_port=" + QByteArray::number(first) + "," +
           QByteArray::number(taken.serverPort()) + ", " + QByteArray::number(second) + "\n");
  Start();
  TBoxSeen box;
  AnswerNextBox(box);
  Choose(0);
  ASSERT_TRUE(WaitFor([&] { return box.seen; })) << "no message box came";
  EXPECT_TRUE(box.text.contains("port " + QString::number(taken.serverPort()))) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("listens on the others")) << box.text.toStdString();
  EXPECT_TRUE(Accepts(first));
  EXPECT_TRUE(Accepts(second));
  auto* state = DebuggerWindow()->findChild<QLabel*>("listenerState");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->text().toStdString(), "Listening on 127.0.0.1:" + std::to_string(first) + ", 127.0.0.1:" +
                                             std::to_string(second));
  // The address restricts: the ports are not open on another one of this
  // machine's loopback addresses.
  QTcpSocket other;
  other.connectToHost(QHostAddress("127.0.0.2"), first);
  EXPECT_FALSE(other.waitForConnected(2000));
}

TEST_F(VireoInHost, AnAddressThatIsNoAddressIsRefusedWithAMessage) {
  const uint16_t port = FreePort();
  WriteIni(PortIni(port, "listen_address=my-laptop\n"));
  Start();
  TBoxSeen box;
  AnswerNextBox(box);
  Choose(0);
  ASSERT_TRUE(WaitFor([&] { return box.seen; })) << "no message box came";
  EXPECT_TRUE(box.text.contains("\"my-laptop\"")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("listen_address")) << box.text.toStdString();
  EXPECT_FALSE(Accepts(port));
}

TEST_F(VireoInHost, APortThatIsNoPortIsRefusedWithAMessage) {
  WriteIni("[Misc]\nlisten_port=70000\n");
  Start();
  TBoxSeen box;
  AnswerNextBox(box);
  Choose(0);
  ASSERT_TRUE(WaitFor([&] { return box.seen; })) << "no message box came";
  EXPECT_TRUE(box.text.contains("70000")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("listen_port")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(configDir + "/vireo.ini")) << box.text.toStdString();
  // 70000 cut to 16 bits.
  EXPECT_FALSE(Accepts(70000 & 0xFFFF));
}

TEST_F(VireoInHost, AnOldHostWarnsOnceAndKeepsEveryCommandButAboutOff) {
  TBoxSeen box;
  AnswerNextBox(box);
  Start(QStringLiteral("8.2"));
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.caption, "Vireo plugin (64-bit)");
  EXPECT_EQ(box.text,
            "This version of Vireo requires vireo-host 8.3 or newer.\r\n"
            "Plugin commands have been disabled to prevent a crash.");
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  // No markers, and the menu as the host built it.
  EXPECT_NE(Editor()->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 3UL), 4);
  EXPECT_NE(Editor()->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 4UL), QsciScintillaBase::SC_MARK_PIXMAP);
  EXPECT_EQ(MenuStates(), std::vector<bool>(22, true));
  TBoxSeen again;
  AnswerNextBox(again);
  for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 21}) Choose(i);
  QTest::qWait(100);
  EXPECT_FALSE(again.seen);
  EXPECT_EQ(DebuggerWindow(), nullptr);
  // About opens all the same.
  bool aboutShown = false;
  WhenModal(QStringLiteral("about"), [&](QWidget& about) {
    aboutShown = true;
    Child<QPushButton>(about, "ok")->click();
  });
  Choose(19);
  EXPECT_TRUE(aboutShown);
}

TEST_F(VireoInHost, ReadyHostGetsTheMarkersInTheSymbolMarginAndTheCurrentLineBackground) {
  // The margin's mask before any plugin is there.
  const long before = EditorView(QStringLiteral("Fresh")).Editor()->SendScintilla(QsciScintillaBase::SCI_GETMARGINMASKN, 1UL);
  Start();
  // In both views: either may show a document with breakpoints. The arrow
  // and both breakpoint pictures in the margin; the current line's
  // background over the text.
  for (EditorView* view : {&host->Views().Primary(), &host->Views().Second()}) {
    SCOPED_TRACE(view->objectName().toStdString());
    QsciScintilla* e = view->Editor();
    // The arrow's number is above the breakpoints', so it is painted over them.
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_GETMARGINMASKN, 1UL), before | 0x70);
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 3UL), QsciScintillaBase::SC_MARK_BACKGROUND);
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 4UL), QsciScintillaBase::SC_MARK_PIXMAP);
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 5UL), QsciScintillaBase::SC_MARK_PIXMAP);
    EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 6UL), 4);
  }
  // The pictures: a red disc outlined in black, a grey ring; outside them
  // nothing.
  for (const char* const* xpm : {BreakpointMarkerXpm, DisabledBreakpointMarkerXpm}) {
    EXPECT_STREQ(xpm[0], "14 14 3 1");
    EXPECT_STREQ(xpm[1], " \tc None");
  }
  EXPECT_STREQ(BreakpointMarkerXpm[2], ".\tc #000000");
  EXPECT_STREQ(BreakpointMarkerXpm[3], "x\tc #FF0000");
  EXPECT_STRNE(DisabledBreakpointMarkerXpm[3], BreakpointMarkerXpm[3]);
  const char* rows[14] = {"              ", "              ", "    ......    ", "   .xxxxxx.   ",
                          "  .xxxxxxxx.  ", "  .xxxxxxxx.  ", "  .xxxxxxxx.  ", "  .xxxxxxxx.  ",
                          "  .xxxxxxxx.  ", "  .xxxxxxxx.  ", "   .xxxxxx.   ", "    ......    ",
                          "              ", "              "};
  for (int i = 0; i < 14; ++i) EXPECT_STREQ(BreakpointMarkerXpm[4 + i], rows[i]) << i;
}

TEST_F(VireoInHost, AboutOpensANewDialogEachTimeWithTheModulesVersion) {
  Start();
  std::vector<QPointer<QWidget>> seen;
  for (int i = 0; i < 2; ++i) {
    WhenModal(QStringLiteral("about"), [&](QWidget& about) {
      seen.emplace_back(&about);
      EXPECT_EQ(Child<QLabel>(about, "version")->text(),
                QStringLiteral("Vireo Plugin v%1 (64-bit) for vireo-host v8.3+").arg(VIREO_VERSION));
      Child<QPushButton>(about, "ok")->click();
    });
    Choose(19);
    ASSERT_EQ(seen.size(), static_cast<size_t>(i + 1));
    // Each is gone once closed.
    ASSERT_TRUE(WaitFor([&] { return seen.back().isNull(); })) << "the closed dialog was not freed";
  }
}

TEST_F(VireoInHost, ConfigReReadsTheFileAndOkWritesIt) {
  Start();
  WriteIni("[Misc]\nlisten_port=9000\nrefresh_global=1\n");
  bool shown = false;
  QPointer<QWidget> dialog;
  WhenModal(QStringLiteral("config"), [&](QWidget& f) {
    shown = true;
    dialog = &f;
    EXPECT_TRUE(Child<QCheckBox>(f, "refreshGlobal")->isChecked());
    // The file does not name it: the local refresh is on by default.
    EXPECT_TRUE(Child<QCheckBox>(f, "refreshLocal")->isChecked());
    Child<QCheckBox>(f, "refreshLocal")->click();
    Child<QPushButton>(f, "ok")->click();
  });
  Choose(17);
  ASSERT_TRUE(shown);
  const QByteArray ini = ReadBytes(configDir + "/vireo.ini");
  EXPECT_TRUE(ini.contains("refresh_local=0\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("listen_port=9000\n")) << ini.toStdString();
  EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); })) << "the closed dialog was not freed";
}

}  // namespace

TEST_F(VireoInHost, ASettingsFileThatCannotBeUsedIsNamedWithTheReason) {
  WriteIni(QByteArray("[Misc]\nlisten_port=1\0\n", 22));
  Start();
  TBoxSeen box;
  AnswerNextBox(box);
  Choose(0);
  ASSERT_TRUE(WaitFor([&] { return box.seen; })) << "no message box came";
  EXPECT_TRUE(box.text.contains(configDir + "/vireo.ini")) << box.text.toStdString();
  EXPECT_EQ(box.icon, QMessageBox::Warning);
}

// The pointer moves on while the engine has not answered the value under
// it: the tip goes at once, the answer that comes later is not shown, the
// engine stays.
TEST_F(VireoInHost, PointerMovingOnDropsTheValueStillToCome) {
  const uint16_t port = FreePort();
  WriteIni(PortIni(port));
  Start();
  Choose(0);
  QTcpSocket engine;
  engine.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(engine.waitForConnected(5000));
  // The engine announces itself and answers what it is asked of its
  // request (it serves none); then, the only one, it is the active one.
  const auto send = [&engine](const QByteArray& xml) {
    engine.write(QByteArray::number(xml.size()) + '\0' + xml + '\0');
    engine.flush();
  };
  send("<?xml version=\"1.0\"?><init xmlns=\"urn:debugger_protocol_v1\" fileuri=\"file:///tmp/a.php\" "
       "language=\"PHP\" protocol_version=\"1.0\" appid=\"7\" idekey=\"K\"/>");
  QByteArray before;
  for (const char* key : {"REQUEST_METHOD", "REQUEST_URI"}) {
    const QByteArray question = QByteArray("$_SERVER['") + key + "']";
    ASSERT_TRUE(WaitFor([&] {
      before += engine.readAll();
      return before.contains(question);
    })) << before.toStdString();
    const int at = before.lastIndexOf("property_get -i ", before.indexOf(question)) + 16;
    send("<?xml version=\"1.0\"?><response command=\"property_get\" transaction_id=\"" +
         before.mid(at, before.indexOf(' ', at) - at) +
         "\"><error code=\"300\"><message><![CDATA[can not get property]]></message></error></response>");
  }
  ASSERT_TRUE(WaitFor([&] {
    before += engine.readAll();
    return before.contains(QByteArray("\0run -i ", 8));
  })) << before.toStdString();

  emit Editor()->SCN_DWELLSTART(8, 0, 0);  // inside "$alpha" of line 2
  EXPECT_EQ(host->Views().Primary().CallTipText(), QStringLiteral("$alpha = Getting..."));
  QByteArray asked;
  ASSERT_TRUE(WaitFor([&] {
    asked += engine.readAll();
    return asked.contains("property_get");
  })) << asked.toStdString();
  emit Editor()->SCN_DWELLEND(8, 0, 0);
  EXPECT_TRUE(host->Views().Primary().CallTipText().isEmpty()) << host->Views().Primary().CallTipText().toStdString();
  // The answer comes after all.
  const int at = asked.indexOf("property_get -i ") + 16;
  const QByteArray id = asked.mid(at, asked.indexOf(' ', at) - at);
  const QByteArray xml = "<?xml version=\"1.0\"?><response command=\"property_get\" transaction_id=\"" + id +
                         "\"><property name=\"$alpha\" fullname=\"$alpha\" type=\"int\"><![CDATA[1]]></property></response>";
  engine.write(QByteArray::number(xml.size()) + '\0' + xml + '\0');
  engine.flush();
  QTest::qWait(300);
  EXPECT_TRUE(host->Views().Primary().CallTipText().isEmpty()) << host->Views().Primary().CallTipText().toStdString();
  EXPECT_EQ(engine.state(), QAbstractSocket::ConnectedState);
}

// What the user set up comes back after the host is quit and started again:
// the breakpoint and the watch.
TEST_F(VireoInHost, BreakpointsAndWatchesComeBackAfterARestart) {
  WriteIni(PortIni(FreePort()));
  Start();
  Choose(0);
  Editor()->setCursorPosition(2, 0);  // line 3
  Press(QKeyCombination(Qt::CTRL, Qt::Key_F9));
  QWidget* watchForm = ToolWindow(DebuggerWindow(), "TDebugWatchForm");
  ASSERT_NE(watchForm, nullptr);
  bool asked = false;
  WhenModalWhere([](QWidget& w) { return w.findChild<QLineEdit*>(QStringLiteral("Expression")) != nullptr; },
                 [&](QWidget& d) {
                   asked = true;
                   QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("Expression")), "$beta * 2");
                   d.findChild<QPushButton*>(QStringLiteral("ok"))->click();
                 });
  watchForm->findChild<QAction*>(QStringLiteral("addWatch"))->trigger();
  ASSERT_TRUE(asked);
  const QStringList before = ColumnTexts(ToolWindow(DebuggerWindow(), "TDebugBreakpointsForm"), 2);
  ASSERT_EQ(before.size(), 1);
  ASSERT_TRUE(QFile::exists(configDir + "/vireo-session.ini"));

  host->Shutdown();
  host.reset();
  WriteIni(PortIni(FreePort()));
  Start();
  Choose(0);
  EXPECT_EQ(ColumnTexts(ToolWindow(DebuggerWindow(), "TDebugBreakpointsForm"), 2), before);
  EXPECT_EQ(ColumnTexts(ToolWindow(DebuggerWindow(), "TDebugWatchForm"), 0), QStringList{"$beta * 2"});
}

// The dock right around a tool window: its group in the debugger window.
QDockWidget* GroupOf(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p != nullptr; p = p->parentWidget())
    if (auto* dock = qobject_cast<QDockWidget*>(p)) return dock;
  return nullptr;
}

// Where the user put the border between the contexts' and the stack's
// groups comes back after a restart of vireo-host.
TEST_F(VireoInHost, TheSplitBetweenTheToolWindowGroupsComesBackAfterARestart) {
  WriteIni(PortIni(FreePort()));
  Start();
  host->resize(1000, 800);
  Choose(0);
  const auto groups = [&] {
    return std::pair{GroupOf(ToolWindow(DebuggerWindow(), "TDebugContextForm", QStringLiteral("Local context"))),
                     GroupOf(ToolWindow(DebuggerWindow(), "TDebugStackForm"))};
  };
  auto [contexts, stack] = groups();
  ASSERT_NE(contexts, nullptr);
  ASSERT_NE(stack, nullptr);
  auto* area = qobject_cast<QMainWindow*>(contexts->parentWidget());
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(WaitFor([&] { return contexts->width() > 0 && stack->width() > 0; }));
  // The user drags the border between the groups well off the middle.
  area->resizeDocks({contexts, stack}, {280, 700}, Qt::Horizontal);
  ASSERT_TRUE(WaitFor([&] { return contexts->width() < stack->width() - 200; }))
      << contexts->width() << " beside " << stack->width();
  const int contextsWidth = contexts->width();
  const int stackWidth = stack->width();

  host->Shutdown();
  host.reset();
  Start();
  host->resize(1000, 800);
  Choose(0);
  std::tie(contexts, stack) = groups();
  ASSERT_NE(contexts, nullptr);
  ASSERT_NE(stack, nullptr);
  EXPECT_TRUE(WaitFor([&] { return contexts->width() == contextsWidth && stack->width() == stackWidth; }))
      << "the groups are " << contexts->width() << " and " << stack->width() << " wide, were " << contextsWidth
      << " and " << stackWidth;
}

// The debugger's dock height in the host and the tool windows' column
// widths come back after a restart of vireo-host.
TEST_F(VireoInHost, TheWindowsSizesAndColumnsComeBackAfterARestart) {
  WriteIni(PortIni(FreePort()));
  Start();
  host->resize(1000, 800);
  Choose(0);
  QDockWidget* dock = DockOf(DebuggerWindow());
  ASSERT_NE(dock, nullptr);
  QWidget* stack = ToolWindow(DebuggerWindow(), "TDebugStackForm");
  QWidget* local = ToolWindow(DebuggerWindow(), "TDebugContextForm", QStringLiteral("Local context"));
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(local, nullptr);
  const auto header = [](QWidget* w) { return w->findChild<QTreeView*>()->header(); };
  // The user drags the dock's edge and two column borders.
  host->resizeDocks({dock}, {420}, Qt::Vertical);
  header(stack)->resizeSection(0, 77);
  header(local)->resizeSection(1, 133);
  ASSERT_TRUE(WaitFor([&] { return dock->height() == 420; })) << dock->height();

  host->Shutdown();
  host.reset();
  Start();
  host->resize(1000, 800);
  Choose(0);
  dock = DockOf(DebuggerWindow());
  stack = ToolWindow(DebuggerWindow(), "TDebugStackForm");
  local = ToolWindow(DebuggerWindow(), "TDebugContextForm", QStringLiteral("Local context"));
  EXPECT_TRUE(WaitFor([&] { return dock->height() == 420; })) << "dock height " << dock->height();
  EXPECT_EQ(header(stack)->sectionSize(0), 77);
  EXPECT_EQ(header(local)->sectionSize(1), 133);
}

// A layout saved by a version that started the Name column narrower: the
// width nobody dragged takes today's start after a restart, the one the
// user dragged stays.
TEST_F(VireoInHost, AColumnNobodyResizedTakesTheWindowsStartAfterARestart) {
  WriteIni(PortIni(FreePort()));
  Start();
  host->resize(1000, 800);
  Choose(0);
  const auto header = [this](const QString& title) {
    return ToolWindow(DebuggerWindow(), "TDebugContextForm", title)->findChild<QTreeView*>()->header();
  };
  const int startsAt = header(QStringLiteral("Local context"))->sectionSize(0);
  ASSERT_GT(startsAt, 90);
  header(QStringLiteral("Global context"))->resizeSection(0, 90);
  host->Shutdown();
  host.reset();

  // The local context's Name column as the older version left it: at 90,
  // the width that version gave it.
  QSettings file(configDir + "/vireo-window.ini", QSettings::IniFormat);
  const QString local = QStringLiteral("TDebugContextForm/Local context");
  ASSERT_TRUE(file.contains("column_starts/" + local)) << "the starts are kept beside the widths";
  QStandardItemModel columns(0, 3);
  QTreeView older;
  older.setModel(&columns);
  ASSERT_TRUE(older.header()->restoreState(file.value("columns/" + local).toByteArray()));
  older.header()->resizeSection(0, 90);
  file.setValue("columns/" + local, older.header()->saveState());
  file.setValue("column_starts/" + local, QStringLiteral("90 150 40"));
  file.sync();

  Start();
  host->resize(1000, 800);
  Choose(0);
  EXPECT_EQ(header(QStringLiteral("Local context"))->sectionSize(0), startsAt);
  EXPECT_EQ(header(QStringLiteral("Global context"))->sectionSize(0), 90) << "dragged by the user";
}

// At first start the stack's columns up to "Where" are in view: the stack's
// group is not squeezed beside the contexts'.
TEST_F(VireoInHost, TheStacksWhereColumnIsInViewAtFirstStart) {
  WriteIni(PortIni(FreePort()));
  Start();
  host->resize(1000, 700);
  Choose(0);
  QWidget* stack = ToolWindow(DebuggerWindow(), "TDebugStackForm");
  ASSERT_NE(stack, nullptr);
  auto* view = stack->findChild<QTreeView*>();
  ASSERT_TRUE(WaitFor([&] {
    const QHeaderView* h = view->header();
    return h->sectionViewportPosition(3) + h->sectionSize(3) <= view->viewport()->width();
  })) << "Where ends at " << view->header()->sectionViewportPosition(3) + view->header()->sectionSize(3)
      << ", the view is " << view->viewport()->width() << " wide";
}

// At first start a breakpoint's path is shown whole where the view has room
// for it, and the hits after it stay in view.
TEST_F(VireoInHost, TheBreakpointsPathIsWholeAtFirstStart) {
  WriteIni(PortIni(FreePort()));
  Start();
  host->resize(1000, 700);
  Choose(0);
  Editor()->setCursorPosition(2, 0);  // line 3
  Press(QKeyCombination(Qt::CTRL, Qt::Key_F9));
  Choose(14);  // Breakpoints, brought to the front of its group
  QWidget* breakpoints = ToolWindow(DebuggerWindow(), "TDebugBreakpointsForm");
  ASSERT_NE(breakpoints, nullptr);
  const QStringList paths = ColumnTexts(breakpoints, 2);
  ASSERT_EQ(paths.size(), 1);
  auto* view = breakpoints->findChild<QTreeView*>(QStringLiteral("tree"));
  ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
  // The text and the room the style keeps on either side of it.
  const int needs = view->fontMetrics().horizontalAdvance(paths[0]) + 16;
  const QHeaderView* h = view->header();
  ASSERT_LT(needs + h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(3), view->viewport()->width())
      << "the test's path does not fit a view " << view->viewport()->width() << " wide";
  EXPECT_TRUE(WaitFor([&] {
    return h->sectionSize(2) >= needs &&
           h->sectionViewportPosition(3) + h->sectionSize(3) <= view->viewport()->width();
  })) << paths[0].toStdString() << " needs " << needs << ", its column is " << h->sectionSize(2)
      << "; Hits ends at " << h->sectionViewportPosition(3) + h->sectionSize(3) << " in a view "
      << view->viewport()->width() << " wide";
}

// A damaged file is named to the user and kept aside, never overwritten by
// the next save.
TEST_F(VireoInHost, ASessionFileThatCannotBeReadIsReportedAndKeptAside) {
  WriteIni(PortIni(FreePort()));
  const QByteArray damaged = SavedLineBreakpoint(0, sample, 12, "line=twelve\n");
  WriteBytes(configDir + "/vireo-session.ini", damaged);
  Start();
  TBoxSeen box;
  AnswerNextBox(box);
  Choose(0);
  ASSERT_TRUE(WaitFor([&] { return box.seen; })) << "no message box came";
  EXPECT_TRUE(box.text.contains(configDir + "/vireo-session.ini")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("twelve")) << box.text.toStdString();
  EXPECT_EQ(ReadBytes(configDir + "/vireo-session.ini.bad"), damaged);
  EXPECT_TRUE(ColumnTexts(ToolWindow(DebuggerWindow(), "TDebugBreakpointsForm"), 2).isEmpty());
}

namespace {


// The 1-based lines of the primary view's current document that carry the
// breakpoint marker.
std::vector<int> BreakpointLines(QsciScintilla* editor) {
  std::vector<int> lines;
  const long n = editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
  for (long l = 0; l < n; ++l)
    if (editor->SendScintilla(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(l)) & (1 << kBreakpointMarker))
      lines.push_back(static_cast<int>(l) + 1);
  return lines;
}

// Where a user clicks in the editor's symbol margin beside the 1-based line.
QPoint SymbolMarginAt(QsciScintilla* editor, int line) {
  const long pos = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
  const int x = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL) +
                                 editor->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1UL) / 2);
  const int y = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos) +
                                 editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL) / 2);
  return QPoint(x, y);
}

}  // namespace

// Breakpoints of the last session, before any engine: the document on
// screen shows its markers once the debugger is open, a file opened later
// shows its own, switching tabs adds none twice, and a restored breakpoint
// goes by Ctrl+F9 on its line or a Ctrl+click in the margin, leaving no
// marker and no entry behind.
TEST_F(VireoInHost, RestoredBreakpointsAreMarkedWhereTheirDocumentsAreShown) {
  const QString other = dir.filePath(QStringLiteral("other.php"));
  WriteBytes(other, "<?php\n$gamma = 3;\necho $gamma;\n");
  QByteArray session;
  int section = 0;
  for (const auto& [file, line] : std::vector<std::pair<QString, int>>{{sample, 3}, {other, 2}, {sample, 4}})
    session += SavedLineBreakpoint(section++, file, line);
  WriteBytes(configDir + "/vireo-session.ini", session);
  WriteIni(PortIni(FreePort()));
  Start();
  EXPECT_TRUE(BreakpointLines(Editor()).empty()) << "no markers before the debugger is opened";
  Choose(0);
  QWidget* breakpoints = ToolWindow(DebuggerWindow(), "TDebugBreakpointsForm");
  ASSERT_EQ(ColumnTexts(breakpoints, 2).size(), 3);
  EXPECT_EQ(BreakpointLines(Editor()), (std::vector<int>{3, 4}));

  // File > Open: the dialog in the file's folder, as the user picks it from
  // the side bar, then its name typed. A whole path typed at once races the
  // dialog's own reading of folders, which a slow run loses.
  bool opened = false;
  WhenModalWhere([](QWidget& w) { return w.inherits("QFileDialog"); }, [&](QWidget& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    const QFileInfo target(other);
    files->setDirectory(target.absoluteDir());
    QTest::keyClicks(name, target.fileName());
    QTest::keyClick(name, Qt::Key_Return);
    opened = QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000);
    // A dialog left open would hold the test until its time runs out.
    if (!opened) files->reject();
  });
  Press(QKeyCombination(Qt::CTRL, Qt::Key_O));
  ASSERT_TRUE(opened);
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->Views().Primary().CurrentPath() == other; }, 5000));
  EXPECT_EQ(BreakpointLines(Editor()), std::vector<int>{2});

  QTabBar* tabs = host->Views().Primary().Tabs();
  for (int round = 0; round < 2; ++round) {
    for (const auto& [index, lines] : std::vector<std::pair<int, std::vector<int>>>{{0, {3, 4}}, {1, {2}}}) {
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
      EXPECT_EQ(BreakpointLines(Editor()), lines) << "tab " << index << ", round " << round;
    }
  }

  // Ctrl+F9 on line 2 of other.php, the tab shown now.
  Editor()->setCursorPosition(1, 0);
  Press(QKeyCombination(Qt::CTRL, Qt::Key_F9));
  EXPECT_TRUE(BreakpointLines(Editor()).empty());
  EXPECT_EQ(ColumnTexts(breakpoints, 2).size(), 2);

  // A Ctrl+click beside line 3 of sample.php.
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
  QsciScintilla* editor = Editor();
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, SymbolMarginAt(editor, 3));
  EXPECT_EQ(BreakpointLines(Editor()), std::vector<int>{4});
  EXPECT_EQ(ColumnTexts(breakpoints, 2).size(), 1);
  // And again: a new breakpoint, one marker.
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, SymbolMarginAt(editor, 3));
  EXPECT_EQ(BreakpointLines(Editor()), (std::vector<int>{3, 4}));
  EXPECT_EQ(ColumnTexts(breakpoints, 2).size(), 2);
}

// Without an engine, in both views: a restored breakpoint is marked in the
// view that shows its document, Ctrl+F9 takes the caret line of the view
// the user works in, and a Ctrl+click in the second view's margin toggles a
// breakpoint of its own document.
TEST_F(VireoInHost, BreakpointsWithoutAnEngineAreMarkedInTheViewThatShowsTheirDocument) {
  const QString other = dir.filePath(QStringLiteral("other.php"));
  WriteBytes(other, "<?php\n$gamma = 3;\necho $gamma;\n");
  QByteArray session;
  int section = 0;
  for (const auto& [file, line] : std::vector<std::pair<QString, int>>{{sample, 3}, {other, 2}})
    session += SavedLineBreakpoint(section++, file, line);
  WriteBytes(configDir + "/vireo-session.ini", session);
  WriteIni(PortIni(FreePort()));
  Start();
  ASSERT_NO_FATAL_FAILURE(MoveToSecondView(other));
  EditorViews& views = host->Views();
  QsciScintilla* second = views.Second().Editor();
  Choose(0);
  QWidget* breakpoints = ToolWindow(DebuggerWindow(), "TDebugBreakpointsForm");
  EXPECT_EQ(BreakpointLines(second), std::vector<int>{2});
  // The primary view's document once the user turns to it.
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton);
  EXPECT_EQ(BreakpointLines(Editor()), std::vector<int>{3});
  EXPECT_EQ(BreakpointLines(second), std::vector<int>{2});

  // Ctrl+F9 with the caret on line 3 of the second view.
  second->setCursorPosition(2, 0);
  second->setFocus();
  QTest::keyClick(second, Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(BreakpointLines(second), (std::vector<int>{2, 3}));
  EXPECT_EQ(BreakpointLines(Editor()), std::vector<int>{3});
  EXPECT_EQ(ColumnTexts(breakpoints, 2).size(), 3);

  // A Ctrl+click beside line 2 of the second view, from the primary view.
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton);
  QTest::mouseClick(second->viewport(), Qt::LeftButton, Qt::ControlModifier, SymbolMarginAt(second, 2));
  EXPECT_EQ(BreakpointLines(second), std::vector<int>{3});
  EXPECT_EQ(BreakpointLines(Editor()), std::vector<int>{3});
  const QStringList listed = ColumnTexts(breakpoints, 2);
  EXPECT_EQ(listed.size(), 2);
  EXPECT_TRUE(listed.filter(QStringLiteral("other.php:2")).isEmpty()) << listed.join(", ").toStdString();
}

// A margin click that reaches the plugin from the second view while the
// primary view is still the current one, as when a click activates the
// host's window and the focus follows later: the breakpoint is the clicked
// view's, at its line, and its document becomes the current one.
TEST_F(VireoInHost, AMarginClickFromAViewThatIsNotCurrentIsThatViewsOwn) {
  const QString other = dir.filePath(QStringLiteral("other.php"));
  WriteBytes(other, "<?php\n$gamma = 3;\necho $gamma;\n");
  WriteIni(PortIni(FreePort()));
  Start();
  ASSERT_NO_FATAL_FAILURE(MoveToSecondView(other));
  EditorViews& views = host->Views();
  Choose(0);
  QsciScintilla* second = views.Second().Editor();
  // The keys held at the second view's last press are what its margin click
  // reports.
  QTest::mousePress(second->viewport(), Qt::LeftButton, Qt::ControlModifier, SymbolMarginAt(second, 3));
  QTest::mouseRelease(second->viewport(), Qt::LeftButton, Qt::ControlModifier, SymbolMarginAt(second, 3));
  ASSERT_EQ(BreakpointLines(second), std::vector<int>{3});
  QTest::mouseClick(Editor()->viewport(), Qt::LeftButton);
  ASSERT_EQ(&views.Active(), &views.Primary());

  const long line2 = second->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL);
  emit second->SCN_MARGINCLICK(static_cast<int>(line2), 0, 1);
  EXPECT_EQ(BreakpointLines(second), (std::vector<int>{2, 3}));
  EXPECT_TRUE(BreakpointLines(Editor()).empty());
  EXPECT_EQ(&views.Active(), &views.Second());
  const QStringList listed = ColumnTexts(ToolWindow(DebuggerWindow(), "TDebugBreakpointsForm"), 2);
  EXPECT_EQ(listed.filter(QStringLiteral("other.php:")).size(), 2) << listed.join(", ").toStdString();
}
