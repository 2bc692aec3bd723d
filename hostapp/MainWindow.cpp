#include "hostapp/MainWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <cstdio>

#include "host/NppMessages.h"
#include "hostapp/DockPanel.h"
#include "hostapp/EditorViews.h"
#include "hostapp/HostMessages.h"
#include "hostapp/PluginHost.h"
#include "hostapp/PluginMenu.h"

MainWindow::MainWindow(const THostOptions& options)
    : options_(options),
      views_(new EditorViews(this)),
      toolBar_(new QToolBar(tr("Plugins"), this)),
      handle_(VireoCreateWindow(&MainWindow::WndProc, this, this)) {
  views_->SetFileLimits(options_.Limits);
  setObjectName(QStringLiteral("VireoHost"));
  setWindowTitle(QStringLiteral("vireo-host"));
  setCentralWidget(views_);
  toolBar_->setObjectName(QStringLiteral("PluginToolBar"));
  addToolBar(toolBar_);
  // The bottom panel runs the whole width, under both views.
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
  statusBar();
  BuildMenus();
  menu_ = std::make_unique<PluginMenu>(*pluginsMenu_);
  VireoSetMenu(handle_, menu_->Handle());
  docks_ = std::make_unique<DockPanel>(*this, handle_);
  messages_ = std::make_unique<HostMessages>(*views_, *docks_, *menu_, *toolBar_,
                                             THostSettings{options.ConfigDir, options.Version});
  nppData_ = TNppData{handle_, views_->Primary().Handle(), views_->Second().Handle()};
  plugins_ = std::make_unique<PluginHost>(nppData_);

  connect(&views_->Primary(), &EditorView::MarginClick, this, [this](int position, int modifiers, int margin) {
    ForwardEditorNotification(npp::SCN_MARGINCLICK, position, modifiers, margin, 0, 0);
  });
  connect(views_->Primary().Editor(), &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
    ForwardEditorNotification(npp::SCN_DWELLSTART, position, 0, 0, x, y);
  });
  resize(1000, 700);
}

MainWindow::~MainWindow() {
  Shutdown();
  VireoSetMenu(handle_, nullptr);
  VireoDestroyWindow(handle_);
}

LRESULT MainWindow::WndProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam) {
  return static_cast<MainWindow*>(self)->messages_->Answer(msg, wParam, lParam);
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open..."), QKeySequence::Open, this, &MainWindow::OpenFiles);
  file->addAction(tr("&Save"), QKeySequence::Save, this, &MainWindow::SaveCurrent);
  file->addAction(tr("&Close"), QKeySequence::Close, this, &MainWindow::CloseCurrent);
  file->addSeparator();
  file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(tr("&Move to Other View"), this, [this] {
    EditorView& active = views_->Active();
    views_->MoveToOther(active, active.CurrentIndex());
  });

  pluginsMenu_ = menuBar()->addMenu(tr("&Plugins"));
  pluginsMenu_->setObjectName(QStringLiteral("PluginsMenu"));

  for (EditorView* v : {&views_->Primary(), &views_->Second()})
    connect(v, &EditorView::CloseRequested, this, [this, v](int index) { CloseDocument(*v, index); });
}

void MainWindow::Start() {
  QString error;
  for (const QString& path : options_.Files)
    if (!views_->Open(views_->Primary(), path, error)) Report(tr("cannot open %1: %2").arg(path, error));
  if (!QDir().mkpath(options_.ConfigDir))
    Report(tr("cannot make the plugin configuration directory %1").arg(options_.ConfigDir));
  for (const QString& path : PluginPaths()) LoadPlugin(path);
  plugins_->Notify(npp::NPPN_TBMODIFICATION);
  plugins_->Notify(npp::NPPN_READY);
}

QStringList MainWindow::PluginPaths() const {
  QStringList paths;
  const QDir dir(options_.PluginsDir);
  if (!options_.PluginsDir.isEmpty() && dir.exists()) {
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name))
      paths << f.filePath();
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      const QFileInfo f(dir.filePath(sub + u'/' + sub + QStringLiteral(".so")));
      if (f.isFile()) paths << f.filePath();
    }
  }
  return paths + options_.Plugins;
}

void MainWindow::LoadPlugin(const QString& path) {
  QString error;
  const TPlugin* plugin = plugins_->Load(path, error);
  if (plugin == nullptr) {
    Report(tr("plugin %1 skipped: %2").arg(path, error));
    return;
  }
  menu_->AddPlugin(plugin->Name, plugin->Items, plugin->Count);
  plugin->Module->MessageProc(npp::WM_CREATE, 0, 0);
}

void MainWindow::ForwardEditorNotification(uint32_t code, int position, int modifiers, int margin, int x, int y) {
  TSciNotification notification{};
  notification.nmhdr.hwndFrom = views_->Primary().Handle();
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
  if (shutDown_) return;
  shutDown_ = true;
  plugins_->Notify(npp::NPPN_SHUTDOWN);
  // Nothing may call into a module once it is gone.
  menu_->Clear();
  // A module destroys its own windows when it is unloaded; the docks still
  // hold them, so they go after the modules.
  plugins_->UnloadAll();
  docks_->Clear();
}

void MainWindow::Report(const QString& text) {
  std::fprintf(stderr, "vireo-host: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
  statusBar()->showMessage(text);
}

void MainWindow::OpenFiles() {
  QString error;
  for (const QString& path : QFileDialog::getOpenFileNames(this, tr("Open")))
    if (!views_->Open(views_->Active(), path, error))
      QMessageBox::warning(this, tr("Open"), tr("Cannot open %1: %2").arg(path, error));
}

bool MainWindow::SaveDocument(EditorView& view, int index) {
  QString error;
  if (view.Save(index, error)) return true;
  QMessageBox::warning(this, tr("Save"), tr("Cannot save %1: %2").arg(view.PathAt(index), error));
  return false;
}

void MainWindow::SaveCurrent() {
  EditorView& view = views_->Active();
  if (view.CurrentIndex() >= 0) SaveDocument(view, view.CurrentIndex());
}

void MainWindow::CloseCurrent() {
  EditorView& view = views_->Active();
  if (view.CurrentIndex() >= 0) CloseDocument(view, view.CurrentIndex());
}

bool MainWindow::KeepOrSave(EditorView& view, int index) {
  if (!view.IsModified(index)) return true;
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
  for (EditorView* view : {&views_->Primary(), &views_->Second()})
    for (int i = 0; i < view->Count(); ++i)
      if (!KeepOrSave(*view, i)) {
        event->ignore();
        return;
      }
  event->accept();
}
