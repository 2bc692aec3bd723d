// The host's answers to messages sent to its main window, and its editor
// views behind their handles.
#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStatusBar>
#include <sys/stat.h>
#include <array>
#include <vector>

#include "HostFixture.h"
#include "host/NppMessages.h"
#include "hostapp/DockPanel.h"
#include "hostapp/EditorViews.h"
#include "hostapp/HostMessages.h"
#include "hostapp/HostSession.h"

namespace {

// Sends the host the messages a plugin would send, but with no plugin loaded, and checks the
// answers, the caller's buffers and the state of the views. A test usually starts with three
// documents in the primary view, sample_, b.php and c.php at indexes 0 to 2, with c.php current.
// Many then move one to the second view, which becomes the active one. Text buffers are filled
// with '#' beforehand, so a unit the host should not have written shows at once.
class HostMessagesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    for (const char* name : {"b.php", "c.php"}) {
      const QString path = dir_.filePath(name);
      WriteFile(path, "<?php\n$gamma = 3;\n");
      files_ << path;
    }
  }
  // The order of the files matters: the tests address documents by index, and the last file is the
  // current one after the start.
  THostOptions OptionsWithoutPlugin() const {
    THostOptions options = Options();
    options.Plugins.clear();
    options.Files << files_;
    return options;
  }
  // The buffer travels in lParam; for the messages that take a capacity, wParam holds it in UTF-16
  // units.
  LRESULT SendText(UINT msg, WPARAM wParam, char16_t* buffer) {
    return Send(msg, wParam, reinterpret_cast<LPARAM>(buffer));
  }
  QStringList files_;
};

TEST_F(HostMessagesTest, OpenFileCountsPerView) {
  StartHost(OptionsWithoutPlugin());
  EditorViews& views = host_->Views();
  views.MoveToOther(views.Primary(), 1);
  // 0 asks for both views together, 1 for the primary and 2 for the second; another value gets 0.
  // Moving one of three documents leaves 2 + 1 = 3.
  const struct {
    LPARAM View;
    LRESULT Count;
  } cases[] = {{0, 3}, {1, 2}, {2, 1}, {3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.View);
    EXPECT_EQ(Send(npp::NPPM_GETNBOPENFILES, 0, c.View), c.Count);
  }
}

TEST_F(HostMessagesTest, OpenFileNamesOfThePrimaryViewOnly) {
  StartHost(OptionsWithoutPlugin());
  host_->Views().MoveToOther(host_->Views().Primary(), 1);
  // One buffer more than there are files in the primary view, to show that the spare one stays
  // untouched. The vector has its final size here, so the pointers taken below stay valid.
  std::vector<std::array<char16_t, OpenFileNameUnits>> buffers(3);
  std::vector<char16_t*> pointers;
  for (auto& b : buffers) {
    b.fill(u'#');
    pointers.push_back(b.data());
  }
  // wParam points to the array of buffers and lParam says how many there are; the answer is the
  // number of names written. b.php has moved away, so c.php comes second.
  EXPECT_EQ(Send(npp::NPPM_GETOPENFILENAMESPRIMARY, reinterpret_cast<WPARAM>(pointers.data()), 3), 2);
  EXPECT_EQ(QString::fromUtf16(buffers[0].data()), sample_);
  EXPECT_EQ(QString::fromUtf16(buffers[1].data()), files_[1]);
  EXPECT_EQ(buffers[2][0], u'#');
  // Fewer buffers than files: no more names than buffers.
  buffers[1].fill(u'#');
  EXPECT_EQ(Send(npp::NPPM_GETOPENFILENAMESPRIMARY, reinterpret_cast<WPARAM>(pointers.data()), 1), 1);
  EXPECT_EQ(buffers[1][0], u'#');
}

TEST_F(HostMessagesTest, CurrentPathFollowsTheActiveView) {
  StartHost(OptionsWithoutPlugin());
  std::array<char16_t, CurrentPathUnits> buffer{};
  EXPECT_EQ(SendText(npp::NPPM_GETFULLCURRENTPATH, 0, buffer.data()), 1);
  EXPECT_EQ(QString::fromUtf16(buffer.data()), files_[1]);
  // Moving sample_ makes the second view active, so the same message now answers from there.
  host_->Views().MoveToOther(host_->Views().Primary(), 0);
  SendText(npp::NPPM_GETFULLCURRENTPATH, 0, buffer.data());
  EXPECT_EQ(QString::fromUtf16(buffer.data()), sample_);
}

TEST_F(HostMessagesTest, CurrentPathTooLongForTheBufferIsNotCut) {
  QString deep = dir_.path();
  while (deep.size() < static_cast<qsizetype>(CurrentPathUnits)) deep += "/a-rather-long-directory-name";
  // The directory name alone is at least as long as the default buffer, so the path cannot fit. It
  // is built from parts of 28 characters, as file systems limit the length of a single name.
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString path = deep + "/x.php";
  WriteFile(path, "<?php\n");
  THostOptions options = OptionsWithoutPlugin();
  options.Files = {path};
  StartHost(options);
  // Larger than the host may assume when wParam is 0, so writing too far would show as a lost '#'
  // and not damage memory. The path is at most 34 units longer than CurrentPathUnits, so the whole
  // of it fits in the extra 200.
  std::vector<char16_t> buffer(CurrentPathUnits + 200, u'#');
  EXPECT_EQ(SendText(npp::NPPM_GETFULLCURRENTPATH, 0, buffer.data()), 0);
  // A failure leaves an empty string, not a cut path that could name another file.
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(buffer[1], u'#');
  // A plugin that announces a larger buffer gets the whole path.
  EXPECT_EQ(SendText(npp::NPPM_GETFULLCURRENTPATH, buffer.size(), buffer.data()), 1);
  EXPECT_EQ(QString::fromUtf16(buffer.data()), path);
}

TEST_F(HostMessagesTest, ConfigDirNeverPastCapacity) {
  StartHost(OptionsWithoutPlugin());
  const QString dir = dir_.filePath("config");
  std::vector<char16_t> buffer(dir.size() + 10, u'#');
  // The capacity includes the terminator, so the length plus 1 is the smallest that works. One
  // unit less, below, gives 0 and an empty string.
  EXPECT_EQ(SendText(npp::NPPM_GETPLUGINSCONFIGDIR, dir.size() + 1, buffer.data()), 1);
  EXPECT_EQ(QString::fromUtf16(buffer.data()), dir);
  // The first unit after the terminator is still the filler.
  EXPECT_EQ(buffer[dir.size() + 1], u'#');
  buffer.assign(buffer.size(), u'#');
  EXPECT_EQ(SendText(npp::NPPM_GETPLUGINSCONFIGDIR, dir.size(), buffer.data()), 0);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(buffer[1], u'#');
}

// The selection when there is one, otherwise the word at the caret.
TEST_F(HostMessagesTest, WordAtTheCaretOfTheCurrentEditor) {
  StartHost(OptionsWithoutPlugin());
  QsciScintilla* editor = host_->Views().Active().Editor();
  // The caret finds the word at its start (7), inside (8) and at its end (12), without the '$'. A
  // selection from 6 to 12 is taken as it stands, '$' included, from either end. An anchor equal
  // to the caret selects nothing, so the word counts again.
  const struct {
    long Position;
    long Anchor;  // the other end of the selection; -1 for none
    const char* Word;
  } cases[] = {{8, -1, "gamma"}, {7, -1, "gamma"}, {12, -1, "gamma"}, {0, -1, ""},
               {2, -1, "php"},   {6, 12, "$gamma"}, {12, 6, "$gamma"}, {9, 9, "gamma"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Position);
    // Moves caret and anchor together and so drops the previous case's selection; the anchor must
    // be set after it.
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(c.Position));
    if (c.Anchor >= 0) editor->SendScintilla(QsciScintillaBase::SCI_SETANCHOR, static_cast<unsigned long>(c.Anchor));
    std::array<char16_t, CurrentWordUnits> buffer;
    buffer.fill(u'#');
    // The answer is 1 even at position 0, where there is no word and the buffer gets an empty
    // string.
    EXPECT_EQ(SendText(npp::NPPM_GETCURRENTWORD, 0, buffer.data()), 1);
    EXPECT_EQ(QString::fromUtf16(buffer.data()), c.Word);
  }
}

// A file open in either view is switched to there, and that view becomes
// the current one; another file opens in the current view. Nothing moves
// between the views.
TEST_F(HostMessagesTest, OpenFileSwitchesInTheViewThatHoldsItOrOpensInTheCurrentView) {
  const QString fresh = dir_.filePath("fresh.php");
  const QString later = dir_.filePath("later.php");
  WriteFile(fresh, "<?php\n");
  WriteFile(later, "<?php\n");
  StartHost(OptionsWithoutPlugin());
  EditorViews& views = host_->Views();
  views.MoveToOther(views.Primary(), 1);  // b.php to the second view, which is current now
  const struct {
    QString Path;
    LRESULT Answer;
    int View;  // the current view afterwards
    int PrimaryCount, SecondCount;
  } cases[] = {
      {files_[0], 0, 1, 2, 1},                    // in the second view, current already
      {sample_, 0, 0, 2, 1},                      // in the primary view: switched there
      {fresh, 0, 0, 3, 1},                        // opened in the current view
      {files_[0], 0, 1, 3, 1},                    // back to the second view
      {later, 0, 1, 3, 2},                        // opened there
      {dir_.filePath("missing.php"), 1, 1, 3, 2}, // cannot be opened
      {dir_.path(), 1, 1, 3, 2},                  // a directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    const std::u16string path = c.Path.toStdU16String();
    EXPECT_EQ(Send(npp::NPPM_OPENFILE, 0, reinterpret_cast<LPARAM>(path.c_str())), c.Answer);
    int view = -1;
    EXPECT_EQ(Send(npp::NPPM_GETCURRENTSCINTILLA, 0, reinterpret_cast<LPARAM>(&view)), 1);
    EXPECT_EQ(view, c.View);
    EXPECT_EQ(views.Primary().Count(), c.PrimaryCount);
    EXPECT_EQ(views.Second().Count(), c.SecondCount);
    if (c.Answer == 0) {
      const EditorView& shown = c.View == 1 ? views.Second() : views.Primary();
      EXPECT_EQ(shown.CurrentPath(), c.Path);
      EXPECT_EQ(Send(npp::NPPM_GETCURRENTDOCINDEX, 0, c.View), shown.IndexOf(c.Path));
    }
  }
  EXPECT_EQ(Send(npp::NPPM_OPENFILE, 0, 0), 1);
}

// What each view holds and shows, as a plugin finds the document of the
// view a notification came from.
TEST_F(HostMessagesTest, EachViewsFileNamesAndTheIndexOfTheOneItShows) {
  StartHost(OptionsWithoutPlugin());
  EditorViews& views = host_->Views();
  views.MoveToOther(views.Primary(), 2);  // c.php to the second view
  views.MoveToOther(views.Primary(), 0);  // then sample.php
  views.Second().Activate(0);
  const struct {
    UINT Names;
    int View;
    QStringList Files;
    LRESULT Shown;
  } cases[] = {{npp::NPPM_GETOPENFILENAMESPRIMARY, 0, {files_[0]}, 0},
               {npp::NPPM_GETOPENFILENAMESSECOND, 1, {files_[1], sample_}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.View);
    std::vector<std::array<char16_t, OpenFileNameUnits>> buffers(3);
    std::vector<char16_t*> pointers;
    for (auto& b : buffers) pointers.push_back(b.data());
    ASSERT_EQ(Send(c.Names, reinterpret_cast<WPARAM>(pointers.data()), 3), c.Files.size());
    for (qsizetype i = 0; i < c.Files.size(); ++i) EXPECT_EQ(QString::fromUtf16(buffers[i].data()), c.Files[i]);
    EXPECT_EQ(Send(npp::NPPM_GETCURRENTDOCINDEX, 0, c.View), c.Shown);
  }
  views.Second().Activate(1);
  EXPECT_EQ(Send(npp::NPPM_GETCURRENTDOCINDEX, 0, 1), 1);
  // A view that holds nothing shows nothing; a view the host has not, too.
  views.Second().Close(1);
  views.Second().Close(0);
  EXPECT_EQ(Send(npp::NPPM_GETCURRENTDOCINDEX, 0, 1), -1);
  EXPECT_EQ(Send(npp::NPPM_GETCURRENTDOCINDEX, 0, 2), -1);
}

TEST_F(HostMessagesTest, ModelessDialogsAddedAndRemoved) {
  StartHost(OptionsWithoutPlugin());
  HWND window = VireoCreateWindow(nullptr, nullptr, nullptr);
  const auto lp = reinterpret_cast<LPARAM>(window);
  // Success is answered with the handle itself. Removing a handle that is no longer registered, as
  // the last message does, is answered with 0.
  EXPECT_EQ(Send(npp::NPPM_MODELESSDIALOG, npp::MODELESSDIALOGADD, lp), lp);
  EXPECT_EQ(host_->Messages().ModelessDialogs().count(window), 1u);
  EXPECT_EQ(Send(npp::NPPM_MODELESSDIALOG, npp::MODELESSDIALOGREMOVE, lp), lp);
  EXPECT_EQ(host_->Messages().ModelessDialogs().count(window), 0u);
  EXPECT_EQ(Send(npp::NPPM_MODELESSDIALOG, npp::MODELESSDIALOGREMOVE, lp), 0);
  VireoDestroyWindow(window);
}

// A window handle names its window only while the window lives; the host
// must not keep a dock, or send a docking notification, under the handle of
// a window that is gone, since the next window may get the same handle.
TEST_F(HostMessagesTest, DockOfADestroyedWindowIsDroppedAndItsHandleFree) {
  StartHost(OptionsWithoutPlugin());
  std::vector<UINT> received;
  // A window procedure is a plain function without captures, so it reaches the vector through the
  // self pointer given to VireoCreateWindow.
  const VireoWindowProc record = [](void* self, UINT msg, WPARAM, LPARAM) -> LRESULT {
    static_cast<std::vector<UINT>*>(self)->push_back(msg);
    return 0;
  };
  auto dockClient = [&](HWND handle, const char16_t* title) {
    TToolbarData data{};
    data.ClientHandle = handle;
    data.Title = title;
    data.Mask = npp::DWS_DF_CONT_BOTTOM | npp::DWS_ADDINFO | npp::DWS_USEOWNDARKMODE;
    return Send(npp::NPPM_DMMREGASDCKDLG, 0, reinterpret_cast<LPARAM>(&data));
  };

  // The handle outlives its window here, so that what the host sends to it
  // shows.
  auto* first = new QWidget;
  HWND handle = VireoCreateWindow(record, &received, first);
  ASSERT_EQ(dockClient(handle, u"First"), 1);
  // Held in a QPointer, since the dock itself is expected to be deleted later in the test.
  const QPointer<HostDock> firstDock = host_->Docks().Find(handle);
  ASSERT_FALSE(firstDock.isNull());
  // Only the widget goes; the handle still has its procedure and would record whatever the host
  // sent to it.
  delete first;
  // The lookup must fail at once, before the dock object itself has been deleted.
  EXPECT_EQ(host_->Docks().Find(handle), nullptr);
  Send(npp::NPPM_DMMSHOW, 0, reinterpret_cast<LPARAM>(handle));
  // An object released with deleteLater goes only when this event is handled. No event loop runs
  // here, so the events are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(firstDock.isNull());
  EXPECT_TRUE(received.empty());
  VireoDestroyWindow(handle);

  // The next window, perhaps under the same handle, gets a dock of its own.
  auto* second = new QWidget;
  handle = VireoCreateWindow(record, &received, second);
  ASSERT_EQ(dockClient(handle, u"Second"), 1);
  HostDock* dock = host_->Docks().Find(handle);
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->widget(), second);
  EXPECT_EQ(dock->windowTitle(), "Second");
  dock->close();
  // Both windows record into the same vector, so this one entry also shows that the first window
  // got nothing up to here.
  EXPECT_EQ(received, std::vector<UINT>{npp::WM_NOTIFY});
  // The docks go before the handle is destroyed, so that none is left under a dead handle.
  host_->Docks().Clear();
  VireoDestroyWindow(handle);
}

TEST_F(HostMessagesTest, EditorHandlesReachScintilla) {
  StartHost(OptionsWithoutPlugin());
  HWND primary = host_->Views().Primary().Handle();
  VireoSendMessage(primary, npp::SCI_GOTOLINE, 1, 0);
  const LRESULT pos = VireoSendMessage(primary, npp::SCI_GETCURRENTPOS, 0, 0);
  EXPECT_EQ(VireoSendMessage(primary, npp::SCI_LINEFROMPOSITION, static_cast<WPARAM>(pos), 0), 1);
  const LRESULT marker = VireoSendMessage(primary, npp::SCI_MARKERADD, 1, 4);
  EXPECT_GE(marker, 0);
  EXPECT_EQ(VireoSendMessage(primary, npp::SCI_MARKERLINEFROMHANDLE, static_cast<WPARAM>(marker), 0), 1);
  // Markers belong to the document: another document shown, none there.
  host_->Views().Primary().Activate(0);
  EXPECT_EQ(VireoSendMessage(primary, npp::SCI_MARKERLINEFROMHANDLE, static_cast<WPARAM>(marker), 0), -1);
  host_->Views().Primary().Activate(2);
  // Index 2 is c.php again. Its marker must have survived while another document was shown.
  EXPECT_EQ(VireoSendMessage(primary, npp::SCI_MARKERLINEFROMHANDLE, static_cast<WPARAM>(marker), 0), 1);
}

// A marker's picture as plugins hand it: XPM lines, or one XPM text.
TEST_F(HostMessagesTest, MarkerPixmapFromXpmInBothForms) {
  StartHost(OptionsWithoutPlugin());
  HWND primary = host_->Views().Primary().Handle();
  // Two by two pixels, two colours and one character per pixel; "None" makes a pixel transparent.
  static const char* const lines[] = {"2 2 2 1", "a c #FF0000", "b c None", "ab", "ba"};
  // The same message carries either form as a bare pointer, so the two can be told apart only by
  // what it points to.
  static const char text[] = "/* XPM */\nstatic const char *x[] = {\n\"2 2 1 1\",\n\"a c #00FF00\",\n\"aa\",\n\"aa\"};\n";
  constexpr LRESULT SC_MARK_PIXMAP = 25;
  VireoSendMessage(primary, npp::SCI_MARKERDEFINEPIXMAP, 4, reinterpret_cast<LPARAM>(lines));
  EXPECT_EQ(VireoSendMessage(primary, QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 4, 0), SC_MARK_PIXMAP);
  VireoSendMessage(primary, npp::SCI_MARKERDEFINEPIXMAP, 5, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(VireoSendMessage(primary, QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 5, 0), SC_MARK_PIXMAP);
  // And it paints.
  VireoSendMessage(primary, npp::SCI_MARKERADD, 0, 4);
  host_->Views().Primary().Editor()->repaint();
}

TEST_F(HostMessagesTest, SavingGivesBackTheFilesBytes) {
  // CRLF line ends and a byte that is no UTF-8.
  const QByteArray original("<?php\r\necho \"caf\xe9\";\r\n");
  // Written before the start, because the host reads the file when it opens it.
  WriteFile(sample_, original);
  StartHost(OptionsWithoutPlugin());
  EditorView& primary = host_->Views().Primary();
  primary.Activate(0);
  primary.Editor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
  // The length is given in bytes, and the text goes in at the caret, which is at position 0.
  primary.Editor()->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 2UL, "X\n");
  // A document that is not shown keeps its unsaved state.
  primary.Activate(1);
  EXPECT_TRUE(primary.IsModified(0));
  EXPECT_FALSE(primary.IsModified(1));
  QString error;
  // Document 0 is not the one shown, so saving has to work on a document in the background.
  ASSERT_TRUE(primary.Save(0, error)) << error.toStdString();
  EXPECT_FALSE(primary.IsModified(0));
  QFile file(sample_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The CRLF line ends and the single byte E9 come back unchanged, and the inserted line keeps its
  // plain LF, so saving neither converts line ends nor recodes the text.
  EXPECT_EQ(file.readAll(), "X\n" + original);
}

}  // namespace

// Files a plugin opened (an engine's stops: its own files, source copies in
// a folder that goes at exit, whatever path it names) are not remembered for
// the next start as the user's; one the user opens or saves too is.
TEST_F(HostMessagesTest, FilesAPluginOpenedAreRememberedOnlyOnceTheUserOpensOrSavesThem) {
  StartHost(OptionsWithoutPlugin());
  const auto pluginOpens = [this](const QString& path) {
    const std::u16string text = path.toStdU16String();
    return Send(npp::NPPM_OPENFILE, 0, reinterpret_cast<LPARAM>(text.c_str()));
  };
  QStringList engines;
  for (int i = 0; i < 40; ++i) {
    engines << dir_.filePath(QStringLiteral("engine%1.php").arg(i));
    WriteFile(engines.back(), "<?php\n");
    ASSERT_EQ(pluginOpens(engines.back()), 0);
  }
  EditorViews& views = host_->Views();
  QString error;
  // The user opens one of them, and saves another.
  ASSERT_TRUE(views.Open(views.Primary(), engines[3], error));
  ASSERT_TRUE(views.Primary().Save(views.Primary().IndexOf(engines[7]), error)) << error.toStdString();
  // And the plugin opens one the user has open.
  ASSERT_EQ(pluginOpens(files_[1]), 0);
  host_->Shutdown();

  QStringList remembered;
  for (const TSessionFile& file : LoadHostSession(Options().SettingsFile).Files) remembered << file.Path;
  EXPECT_EQ(remembered, (QStringList{sample_, files_[0], files_[1], engines[3], engines[7]}));
}

// A file that cannot be opened is named, with the reason, where the host
// reports, and the plugin is answered with a failure.
TEST_F(HostMessagesTest, AFileAPluginCannotOpenIsReportedWithTheReason) {
  const QString fifo = dir_.filePath("fifo");
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  StartHost(OptionsWithoutPlugin());
  const struct {
    QString path;
    const char* reason;
  } cases[] = {
      {fifo, "FIFO"},
      {dir_.path(), "directory"},
      {dir_.filePath("missing.php"), "No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const std::u16string text = c.path.toStdU16String();
    ASSERT_EQ(Send(npp::NPPM_OPENFILE, 0, reinterpret_cast<LPARAM>(text.c_str())), 1);
    const QString said = host_->statusBar()->currentMessage();
    EXPECT_TRUE(said.contains(c.path) && said.contains(QLatin1String(c.reason))) << said.toStdString();
  }
}
