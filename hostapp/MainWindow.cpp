/*
 * Assembles the editor window and carries the plugins through their life in it. The constructor
 * builds the views, menus, docks and message handling; Start then opens files and loads the
 * modules; Shutdown saves the session and unloads them. Requests from plugins arrive at WndProc
 * and are answered by HostMessages, while editor events and document switches go out through
 * PluginHost. Closing a tab or the whole window first passes KeepOrSave, which can stop it.
 */
#include "hostapp/MainWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>

#include "host/NppMessages.h"
#include "hostapp/DockPanel.h"
#include "hostapp/EditorViews.h"
#include "hostapp/FindBar.h"
#include "hostapp/HostMessages.h"
#include "hostapp/HostSession.h"
#include "hostapp/PluginHost.h"
#include "hostapp/PluginMenu.h"

namespace {
// Every action of a menu and of its submenus.
QList<QAction*> MenuActions(const QMenu& menu) {
  // Depth first: the action that opens a submenu comes just before that submenu's own actions.
  QList<QAction*> all;
  for (QAction* action : menu.actions()) {
    all << action;
    if (action->menu() != nullptr) all << MenuActions(*action->menu());
  }
  return all;
}

// The keys are spelled out rather than taken from the platform's standard
// keys, which differ between desktops and leave some commands without any.
template <class Receiver, class Slot>
QAction* AddCommand(QMenu* menu, const QString& text, const QList<QKeySequence>& keys, const Receiver* receiver,
                    Slot slot) {
  QAction* action = menu->addAction(text, receiver, slot);
  action->setShortcuts(keys);
  return action;
}

QKeySequence Key(QKeyCombination combination) { return QKeySequence(combination); }
}  // namespace

// The window handle is created in the initializer list, long before messages_ is set, and WndProc
// goes straight through messages_. Nothing in between may send a message to handle_.
MainWindow::MainWindow(const THostOptions& options)
    : options_(options),
      views_(new EditorViews),
      findBar_(new FindBar([this] { return views_->Active().Editor(); })),
      toolBar_(new QToolBar(tr("Plugins"), this)),
      handle_(VireoCreateWindow(&MainWindow::WndProc, this, this)) {
  // Set before Start or a menu command can open a file, so the limits hold from the first one on.
  views_->SetFileLimits(options_.Limits);
  setObjectName(QStringLiteral("VireoHost"));
  setWindowTitle(QStringLiteral("vireo-host"));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch of 1 gives the views the spare height; the find bar keeps its own.
  layout->addWidget(views_, 1);
  layout->addWidget(findBar_);
  setCentralWidget(central);
  toolBar_->setObjectName(QStringLiteral("PluginToolBar"));
  addToolBar(toolBar_);
  // The bottom panel runs the whole width, under both views.
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
  statusBar();
  // The order counts: BuildMenus creates pluginsMenu_, which PluginMenu is built on, and the
  // host's shortcuts are reserved before LoadPlugin adds the first plugin's commands.
  BuildMenus();
  menu_ = std::make_unique<PluginMenu>(*pluginsMenu_);
  ReserveHostShortcuts();
  VireoSetMenu(handle_, menu_->Handle());
  docks_ = std::make_unique<DockPanel>(*this, handle_);
  // HostMessages keeps references to the docks and the menu, so both exist before it, and Shutdown
  // clears them rather than deleting them.
  messages_ = std::make_unique<HostMessages>(*views_, *docks_, *menu_, *toolBar_,
                                             THostSettings{options.ConfigDir, options.Version});
  messages_->OnReport([this](const QString& text) { Report(text); });
  nppData_ = TNppData{handle_, views_->Primary().Handle(), views_->Second().Handle()};
  plugins_ = std::make_unique<PluginHost>(nppData_);

  ConnectNotifications(views_->Primary());
  ConnectNotifications(views_->Second());
  // The connection is kept so that Shutdown can cut it. It is made after plugins_ is set, because
  // the slot uses that pointer.
  activation_ = connect(views_, &EditorViews::DocumentActivated, this,
                        [this] { plugins_->Notify(npp::NPPN_BUFFERACTIVATED); });
  resize(1000, 700);
}

// Each event goes out with the view it came from, and fields it does not have are sent as 0: a
// margin click has no x and y, a dwell no modifiers or margin.
void MainWindow::ConnectNotifications(EditorView& view) {
  connect(&view, &EditorView::MarginClick, this, [this, &view](int position, int modifiers, int margin) {
    ForwardEditorNotification(view, npp::SCN_MARGINCLICK, position, modifiers, margin, 0, 0);
  });
  connect(view.Editor(), &QsciScintillaBase::SCN_DWELLSTART, this, [this, &view](int position, int x, int y) {
    ForwardEditorNotification(view, npp::SCN_DWELLSTART, position, 0, 0, x, y);
  });
  connect(view.Editor(), &QsciScintillaBase::SCN_DWELLEND, this, [this, &view](int position, int x, int y) {
    ForwardEditorNotification(view, npp::SCN_DWELLEND, position, 0, 0, x, y);
  });
}

// Shutdown returns at once if it has already run. The handle goes last, after the modules that
// were given it in nppData_ and after its menu is detached.
MainWindow::~MainWindow() {
  Shutdown();
  VireoSetMenu(handle_, nullptr);
  VireoDestroyWindow(handle_);
}

// self is the MainWindow that the constructor passed to VireoCreateWindow along with this
// function.
LRESULT MainWindow::WndProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam) {
  return static_cast<MainWindow*>(self)->messages_->Answer(msg, wParam, lParam);
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  AddCommand(file, tr("&Open..."), {Key(Qt::CTRL | Qt::Key_O)}, this, &MainWindow::OpenFiles);
  AddCommand(file, tr("&Save"), {Key(Qt::CTRL | Qt::Key_S)}, this, &MainWindow::SaveCurrent);
  AddCommand(file, tr("Save &As..."), {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, this, &MainWindow::SaveCurrentAs);
  AddCommand(file, tr("&Close"), {Key(Qt::CTRL | Qt::Key_W), Key(Qt::CTRL | Qt::Key_F4)}, this,
             &MainWindow::CloseCurrent);
  file->addSeparator();
  // Exit goes through close() and so through closeEvent, which asks about unsaved documents.
  AddCommand(file, tr("E&xit"), {Key(Qt::CTRL | Qt::Key_Q)}, this, &QWidget::close);

  BuildEditMenu();

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(tr("&Move to Other View"), this, [this] {
    // An empty view has a negative current index, which MoveToOther turns away.
    EditorView& active = views_->Active();
    views_->MoveToOther(active, active.CurrentIndex());
  });

  pluginsMenu_ = menuBar()->addMenu(tr("&Plugins"));
  pluginsMenu_->setObjectName(QStringLiteral("PluginsMenu"));

  // The view passes on the request without closing the tab itself, so CloseDocument can ask about
  // changes first. v is captured by value because the loop variable ends with each round.
  for (EditorView* v : {&views_->Primary(), &views_->Second()})
    connect(v, &EditorView::CloseRequested, this, [this, v](int index) { CloseDocument(*v, index); });
}

// The keys F7, F8, Shift+F8, Shift+F9, Ctrl+F7 and Ctrl+F9 stay free: the
// debugger plugin steps and runs with them.
void MainWindow::BuildEditMenu() {
  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  // The active view is looked up each time a command runs, not when the menu is built. The slots
  // hold copies of this lambda, so they do not depend on the local variable.
  const auto editor = [this] { return views_->Active().Editor(); };
  AddCommand(edit, tr("&Undo"), {Key(Qt::CTRL | Qt::Key_Z)}, this, [editor] { editor()->undo(); });
  AddCommand(edit, tr("&Redo"), {Key(Qt::CTRL | Qt::Key_Y), Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, this,
             [editor] { editor()->redo(); });
  edit->addSeparator();
  AddCommand(edit, tr("Cu&t"), {Key(Qt::CTRL | Qt::Key_X)}, this, [editor] { editor()->cut(); });
  AddCommand(edit, tr("&Copy"), {Key(Qt::CTRL | Qt::Key_C)}, this, [editor] { editor()->copy(); });
  AddCommand(edit, tr("&Paste"), {Key(Qt::CTRL | Qt::Key_V)}, this, [editor] { editor()->paste(); });
  AddCommand(edit, tr("Select &All"), {Key(Qt::CTRL | Qt::Key_A)}, this, [editor] { editor()->selectAll(); });
  edit->addSeparator();
  AddCommand(edit, tr("&Find..."), {Key(Qt::CTRL | Qt::Key_F)}, findBar_, &FindBar::OpenFind);
  AddCommand(edit, tr("Find &Next"), {Key(Qt::Key_F3)}, findBar_, &FindBar::FindNext);
  AddCommand(edit, tr("Find Pre&vious"), {Key(Qt::SHIFT | Qt::Key_F3)}, findBar_, &FindBar::FindPrevious);
  AddCommand(edit, tr("R&eplace..."), {Key(Qt::CTRL | Qt::Key_H)}, findBar_, &FindBar::OpenReplace);
  edit->addSeparator();
  AddCommand(edit, tr("&Go to Line..."), {Key(Qt::CTRL | Qt::Key_G)}, this, &MainWindow::GoToLine);
}

// Hands each shortcut of the host's own menus to PluginMenu with the command's name, so it has to
// run after BuildMenus has filled them.
void MainWindow::ReserveHostShortcuts() {
  for (QAction* top : menuBar()->actions()) {
    // The Plugins menu is passed over: its shortcuts are the plugins' own, not the host's.
    if (top->menu() == nullptr || top->menu() == pluginsMenu_) continue;
    for (QAction* action : MenuActions(*top->menu()))
      for (const QKeySequence& key : action->shortcuts())
        menu_->ReserveHostShortcut(key, QString(action->text()).remove(u'&'));
  }
}

// Files come first, so a module finds them open when it loads, and the configuration directory is
// made before a module can ask for it. The toolbar notification and then the ready one follow when
// the last module is in.
void MainWindow::Start() {
  // Files on the command line replace the session as a whole: the remembered window geometry is
  // not restored either.
  if (options_.Files.isEmpty()) {
    RestoreSession();
  } else {
    QString error;
    for (const QString& path : options_.Files)
      if (!views_->Open(views_->Primary(), path, error)) Report(tr("cannot open %1: %2").arg(path, error));
  }
  if (!QDir().mkpath(options_.ConfigDir))
    Report(tr("cannot make the plugin configuration directory %1").arg(options_.ConfigDir));
  for (const QString& path : PluginPaths()) LoadPlugin(path);
  plugins_->Notify(npp::NPPN_TBMODIFICATION);
  plugins_->Notify(npp::NPPN_READY);
}

// Lists the modules in loading order, sorted by name within each scan. The file name alone decides
// what is a duplicate: with x.so in the first directory, x/x.so there or in the second is reported
// and left out.
QStringList MainWindow::PluginPaths() {
  QStringList paths;
  QHash<QString, QString> byName;
  const auto add = [&](const QFileInfo& f) {
    const auto earlier = byName.constFind(f.fileName());
    if (earlier != byName.cend()) {
      Report(tr("plugin %1 left out: %2 of the same name comes first").arg(f.filePath(), *earlier));
      return;
    }
    byName.insert(f.fileName(), f.filePath());
    paths << f.filePath();
  };
  for (const QString& path : options_.PluginsDirs) {
    const QDir dir(path);
    // An empty path has to be skipped by hand, because QDir takes it for the current directory.
    if (path.isEmpty() || !dir.exists()) continue;
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) add(f);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      // A subdirectory counts for the module named after it: foo gives foo/foo.so, and other
      // modules in it are ignored.
      const QFileInfo f(dir.filePath(sub + u'/' + sub + QStringLiteral(".so")));
      if (f.isFile()) add(f);
    }
  }
  // Modules named with --plugin come last and bypass the check for duplicate names.
  return paths + options_.Plugins;
}

// A module that fails to load is reported and the next one still gets its turn. Shortcut clashes
// are reported too, but the plugin stays loaded.
void MainWindow::LoadPlugin(const QString& path) {
  QString error;
  const TPlugin* plugin = plugins_->Load(path, error);
  if (plugin == nullptr) {
    Report(tr("plugin %1 skipped: %2").arg(path, error));
    return;
  }
  QStringList clashes;
  menu_->AddPlugin(plugin->Name, plugin->Items, plugin->Count, clashes);
  for (const QString& clash : clashes) Report(clash);
  // Sent after AddPlugin, so the plugin's commands are already in the menu when it handles the
  // message.
  plugin->Module->MessageProc(npp::WM_CREATE, 0, 0);
}

void MainWindow::ForwardEditorNotification(const EditorView& from, uint32_t code, int position, int modifiers,
                                           int margin, int x, int y) {
  // The braces zero the fields that are not set below. hwndFrom tells the plugin which of the two
  // editors the event comes from.
  TSciNotification notification{};
  notification.nmhdr.hwndFrom = from.Handle();
  notification.nmhdr.idFrom = 0;
  notification.nmhdr.code = code;
  notification.position = position;
  notification.modifiers = modifiers;
  notification.margin = margin;
  notification.x = x;
  notification.y = y;
  plugins_->Notify(notification);
}

void MainWindow::Shutdown() {
  // The destructor calls this again, and the modules must not be told or unloaded twice.
  if (shutDown_) return;
  shutDown_ = true;
  // The views close their documents after the modules are gone.
  disconnect(activation_);
  // Saved while the documents are still open and before the modules hear of the shutdown, so
  // nothing they do in response changes what is remembered.
  SaveSession();
  plugins_->Notify(npp::NPPN_SHUTDOWN);
  // Nothing may call into a module once it is gone.
  menu_->Clear();
  // A module destroys its own windows when it is unloaded; the docks still
  // hold them, so they go after the modules.
  plugins_->UnloadAll();
  docks_->Clear();
}

void MainWindow::RestoreSession() {
  const THostSession session = LoadHostSession(options_.SettingsFile);
  if (!session.Geometry.isEmpty()) restoreGeometry(session.Geometry);
  QString error;
  // Index 0 is for the primary view, 1 for the second. Each opened file becomes the active one in
  // turn, so the tabs to show are noted here and activated after the loop.
  QString current[2];
  for (const TSessionFile& file : session.Files) {
    EditorView& view = file.Second ? views_->Second() : views_->Primary();
    if (!views_->Open(view, file.Path, error)) {
      Report(tr("cannot open %1 again: %2").arg(file.Path, error));
      continue;
    }
    if (file.Current) current[file.Second ? 1 : 0] = file.Path;
  }
  for (EditorView* view : {&views_->Primary(), &views_->Second()}) {
    // Looked up by path, since a file that could not be opened shifts the tabs after it: if the
    // first of three fails, the third is at index 1, not 2.
    const int index = view->IndexOf(current[view == &views_->Second() ? 1 : 0]);
    if (index >= 0) view->Activate(index);
  }
  // Work goes on in the primary view, as after opening files.
  if (views_->Primary().Count() > 0) views_->Open(views_->Primary(), views_->Primary().CurrentPath(), error);
}

void MainWindow::SaveSession() {
  if (options_.SettingsFile.isEmpty()) return;
  THostSession session{saveGeometry(), {}};
  // Walks the primary view first, each in tab order, as THostSession::Files requires. Documents
  // not marked as the user's are left out; if one of them is showing, no file of its view is
  // stored as current.
  for (EditorView* view : {&views_->Primary(), &views_->Second()})
    for (int i = 0; i < view->Count(); ++i)
      if (view->IsUsers(i))
        session.Files.push_back({view->PathAt(i), view == &views_->Second(), i == view->CurrentIndex()});
  QString error;
  if (!SaveHostSession(options_.SettingsFile, session, error)) Report(tr("the open files are not remembered: %1").arg(error));
}

// The status bar shows just the latest message, so several in a row can be read in full on stderr.
void MainWindow::Report(const QString& text) {
  std::fprintf(stderr, "vireo-host: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
  statusBar()->showMessage(text);
}

void MainWindow::OpenFiles() {
  QString error;
  // A cancelled dialog gives an empty list. The active view is asked for anew with each file: if
  // one is already open in the other view, that view becomes active and the files after it open
  // there.
  for (const QString& path : QFileDialog::getOpenFileNames(this, tr("Open")))
    if (!views_->Open(views_->Active(), path, error))
      QMessageBox::warning(this, tr("Open"), tr("Cannot open %1: %2").arg(path, error));
}

// True means the document was saved. KeepOrSave relies on this to keep a document open when its
// save failed.
bool MainWindow::SaveDocument(EditorView& view, int index) {
  QString error;
  if (view.Save(index, error)) return true;
  QMessageBox::warning(this, tr("Save"), tr("Cannot save %1: %2").arg(view.PathAt(index), error));
  return false;
}

void MainWindow::SaveCurrent() {
  EditorView& view = views_->Active();
  // The index is negative when the view holds no document.
  if (view.CurrentIndex() >= 0) SaveDocument(view, view.CurrentIndex());
}

void MainWindow::SaveCurrentAs() {
  EditorView& view = views_->Active();
  const int index = view.CurrentIndex();
  if (index < 0) return;
  QFileDialog dialog(this, tr("Save As"), view.PathAt(index));
  dialog.setObjectName(QStringLiteral("SaveAsDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Put in the same form as the paths EditorViews::Open looks up, or the search below would miss
  // an open file: /a/b/../c.txt becomes /a/c.txt.
  const QString path = QDir::cleanPath(QFileInfo(dialog.selectedFiles().front()).absoluteFilePath());
  // Two documents of one file would overwrite each other's changes.
  for (EditorView* other : {&views_->Primary(), &views_->Second()}) {
    const int open = other->IndexOf(path);
    // Saving a document under its own name is let through; a match at another index or in the
    // other view is refused.
    if (open >= 0 && !(other == &view && open == index)) {
      QMessageBox::warning(this, tr("Save As"), tr("%1 is open in another tab; close it there first.").arg(path));
      return;
    }
  }
  QString error;
  if (!view.SaveAs(index, path, error))
    QMessageBox::warning(this, tr("Save As"), tr("Cannot save %1: %2").arg(path, error));
}

void MainWindow::GoToLine() {
  EditorView& view = views_->Active();
  if (view.CurrentIndex() < 0) return;
  QsciScintilla& editor = *view.Editor();
  int line = 0;
  int column = 0;
  editor.getCursorPosition(&line, &column);
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("GoToLineDialog"));
  dialog.setWindowTitle(tr("Go to Line"));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(1, editor.lines());
  dialog.setIntValue(line + 1);
  dialog.setLabelText(tr("Line (1 - %1):").arg(editor.lines()));
  if (dialog.exec() != QDialog::Accepted) return;
  const long target = dialog.intValue() - 1;
  // Going to a line does not unfold it, so folded text around the target is opened first.
  editor.SendScintilla(QsciScintillaBase::SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(target));
  editor.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, static_cast<unsigned long>(target));
  editor.setFocus();
}

void MainWindow::CloseCurrent() {
  EditorView& view = views_->Active();
  if (view.CurrentIndex() >= 0) CloseDocument(view, view.CurrentIndex());
}

// Answers whether the document may go, and closes nothing itself. An unmodified document passes
// without a question; Cancel or a failed save gives false, and after Discard the changes are still
// in the editor until the caller closes it.
bool MainWindow::KeepOrSave(EditorView& view, int index) {
  if (!view.IsModified(index)) return true;
  // Brings the document to the front, so the user sees what the question is about.
  view.Activate(index);
  const auto answer = QMessageBox::question(this, tr("Close"), tr("Save the changes to %1?").arg(view.PathAt(index)),
                                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return false;
  return answer == QMessageBox::Discard || SaveDocument(view, index);
}

void MainWindow::CloseDocument(EditorView& view, int index) {
  if (KeepOrSave(view, index)) view.Close(index);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Asks about both views without closing a document, so the indexes hold during the loop and a
  // Cancel at the last one leaves every tab open, though files saved on the way stay saved. The
  // documents are then still there for SaveSession to record.
  for (EditorView* view : {&views_->Primary(), &views_->Second()})
    for (int i = 0; i < view->Count(); ++i)
      if (!KeepOrSave(*view, i)) {
        event->ignore();
        return;
      }
  event->accept();
}
