// The tool windows of the main window: created, wired to the controller
// and docked in two tab groups along the bottom of the docking area.
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QTreeView>

#include "host/nppplugin.h"
#include "controller/DebugSession.h"
#include "debugger/DebuggerWindow.h"
#include "debugger/SessionStore.h"
#include "windows/CellTexts.h"
#include "windows/DebugBreakpointsForm.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugOutputForm.h"
#include "windows/DebugRawForm.h"
#include "windows/DebugStackForm.h"
#include "windows/DebugWatchForms.h"

namespace {
constexpr int kToolbarRow = 30;
constexpr int kSmallestDockedHeight = 60;
// The line that says why the engine stopped, between the toolbar and the
// tool windows while it has something to say.
constexpr int kStopReasonRow = 20;
// A layout written by another version may not fit the windows of this one.
constexpr int kLayoutVersion = 1;

// The host's dock that holds the window, and the host's window around it.
QDockWidget* HostDock(QWidget& form) {
  for (QWidget* w = form.parentWidget(); w != nullptr; w = w->parentWidget())
    if (auto* dock = qobject_cast<QDockWidget*>(w)) return dock;
  return nullptr;
}
// Widths as the layout file keeps them: "100 150 40".
QString WidthsText(const QList<int>& widths) {
  QStringList words;
  for (int w : widths) words << QString::number(w);
  return words.join(u' ');
}

QList<int> WidthsOf(const QString& text) {
  QList<int> widths;
  for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int w = word.toInt(&ok);
    // A word that is no width ends the list: the sections after it keep
    // what the file says.
    if (!ok) break;
    widths.push_back(w);
  }
  return widths;
}
}  // namespace

void TDebuggerWindow::SaveLayout() {
  if (!DockArea) return;
  QSettings file(plugin_.Host().GetPluginsConfigDir() + QStringLiteral("/vireo-window.ini"), QSettings::IniFormat);
  file.setValue(QStringLiteral("version"), kLayoutVersion);
  file.setValue(QStringLiteral("groups"), DockArea->saveState(kLayoutVersion));
  if (QDockWidget* dock = HostDock(*this)) file.setValue(QStringLiteral("height"), dock->height());
  for (QDockWidget* dock : DockArea->findChildren<QDockWidget*>())
    if (auto* tree = dock->findChild<QTreeView*>()) {
      file.setValue(QStringLiteral("columns/") + dock->objectName(), tree->header()->saveState());
      const auto starts = columnStarts_.find(dock->objectName());
      if (starts != columnStarts_.end())
        file.setValue(QStringLiteral("column_starts/") + dock->objectName(), WidthsText(starts->second));
    }
  file.sync();
}

void TDebuggerWindow::RestoreLayout() {
  if (!DockArea) return;
  QSettings file(plugin_.Host().GetPluginsConfigDir() + QStringLiteral("/vireo-window.ini"), QSettings::IniFormat);
  if (file.value(QStringLiteral("version")).toInt() != kLayoutVersion) return;
  DockArea->restoreState(file.value(QStringLiteral("groups")).toByteArray(), kLayoutVersion);
  for (QDockWidget* dock : DockArea->findChildren<QDockWidget*>())
    if (auto* tree = dock->findChild<QTreeView*>()) {
      const QByteArray columns = file.value(QStringLiteral("columns/") + dock->objectName()).toByteArray();
      const QString starts = file.value(QStringLiteral("column_starts/") + dock->objectName()).toString();
      if (!columns.isEmpty()) RestoreColumns(*tree->header(), columns, WidthsOf(starts));
    }
  const int height = file.value(QStringLiteral("height")).toInt();
  QDockWidget* dock = HostDock(*this);
  auto* host = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
  if (host && height >= kSmallestDockedHeight) host->resizeDocks({dock}, {height}, Qt::Vertical);
}

void TDebuggerWindow::CreateToolWindows() {
  DockArea = new QMainWindow(this);
  DockArea->setObjectName("DockArea");
  DockArea->setWindowFlags(Qt::Widget);
  DockArea->setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
  DockArea->setDocumentMode(true);
  DockArea->setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::North);
  PlaceDockArea();

  Open(TDebugChildType::dctStack, false);
  Open(TDebugChildType::dctLocalContext, false);
  Open(TDebugChildType::dctGlobalContext, false);
  QDockWidget* contexts = TabDockPair(DockArea, LocalContextForm, GlobalContextForm);
  RawForm = new TDebugRawForm(this, *this);
  RawForm->setObjectName("rawConsole");
  RawForm->setWindowFlags(Qt::Tool);
  Open(TDebugChildType::dctBreakpoints, false);
  QDockWidget* stack = TabDockPair(DockArea, StackForm, BreakpointsForm);
  Open(TDebugChildType::dctWatches, false);
  DockArea->tabifyDockWidget(contexts, DockOf(WatchForm));
  DockOf(WatchForm)->show();
  // The script's output, beside the stack and the breakpoints.
  OutputForm = new TDebugOutputForm(this);
  DockArea->tabifyDockWidget(stack, DockOf(OutputForm));
  DockOf(OutputForm)->show();
  contexts->raise();
  stack->raise();
  // Half the width each: the stack's file, line and function and the
  // breakpoints' paths need it more than the variables' three columns.
  DockArea->resizeDocks({contexts, stack}, {1, 1}, Qt::Horizontal);
  RestoreSession();
}

void TDebuggerWindow::RestoreSession() {
  const TSavedSession saved = store_->Restore();
  restoring_ = true;
  session_->RestoreBreakpoints(saved.breakpoints);
  for (const std::string& expression : saved.watches) {
    TPropertyItem watch;
    watch.fullname = expression;
    WatchForm->watches.push_back(std::move(watch));
  }
  restoring_ = false;
  // The document on screen now gets its markers; the others when shown.
  session_->DocumentShown();
  if (!saved.watches.empty()) WatchForm->DoChange();
}

void TDebuggerWindow::SaveSession() {
  if (restoring_ || !BreakpointsForm || !WatchForm) return;
  std::vector<std::string> watches;
  for (const TPropertyItem& w : WatchForm->watches) watches.push_back(w.fullname);
  store_->Save(session_->Breakpoints().Saved(), watches);
}

void TDebuggerWindow::Open(TDebugChildType kind, bool show) {
  TNppDockingForm* form = nullptr;
  switch (kind) {
    case TDebugChildType::dctWatches:
      if (!WatchForm) WatchForm = new TDebugWatchForm(this, *this);
      WatchForm->OnChange([this](TDebugWatchForm&, const TPropertyItems& w) { session_->WatchesChange(w); SaveSession(); });
      form = WatchForm;
      break;
    case TDebugChildType::dctGlobalContext:
      if (!GlobalContextForm) GlobalContextForm = new TDebugContextForm(this, *this);
      GlobalContextForm->OnRefresh([this](TDebugContextForm&) { session_->ContextRefresh(1); });
      GlobalContextForm->setWindowTitle("Global context");
      form = GlobalContextForm;
      break;
    case TDebugChildType::dctLocalContext:
      if (!LocalContextForm) LocalContextForm = new TDebugContextForm(this, *this);
      LocalContextForm->OnRefresh([this](TDebugContextForm&) { session_->ContextRefresh(0); });
      LocalContextForm->setWindowTitle("Local context");
      form = LocalContextForm;
      break;
    case TDebugChildType::dctBreakpoints:
      if (!BreakpointsForm) BreakpointsForm = new TDebugBreakpointsForm(this);
      BreakpointsForm->OnBreakpointAdd([this](auto&, const TBreakpoint& bp) { session_->BreakpointAdd(bp); });
      BreakpointsForm->OnBreakpointEdit([this](auto&, const TBreakpoint& bp) { session_->BreakpointEdit(bp); });
      BreakpointsForm->OnBreakpointDelete([this](auto&, const TBreakpoint& bp) { session_->BreakpointDelete(bp); });
      form = BreakpointsForm;
      break;
    case TDebugChildType::dctStack:
      if (!StackForm) StackForm = new TDebugStackForm(this);
      StackForm->OnGetContext([this](TDebugStackForm&, int depth) { session_->StackGetContext(depth); });
      StackForm->OnStackSelect(
          [this](TDebugStackForm&, const std::string& f, int line, int depth) { session_->StackSelect(f, line, depth); });
      form = StackForm;
      break;
  }
  QDockWidget* dock = DockOf(form);
  dock->setWindowTitle(form->windowTitle());
  if (!show) return;
  dock->show();
  dock->raise();
  form->setFocus();
}

QDockWidget* TDebuggerWindow::DockOf(TNppDockingForm* form) {
  if (auto* dock = qobject_cast<QDockWidget*>(form->parentWidget())) return dock;
  auto* dock = new QDockWidget(form->windowTitle(), DockArea);
  // Unique, as the layout kept across restarts names each dock: the two
  // contexts are of one class.
  dock->setObjectName(QString::fromLatin1(form->metaObject()->className()) + u'/' + form->windowTitle());
  // Bottom only, and no close box on the tabs: the windows come back
  // through the plugin's menu, not from a closed state.
  dock->setAllowedAreas(Qt::BottomDockWidgetArea);
  dock->setFeatures(QDockWidget::DockWidgetMovable);
  form->setWindowFlags(Qt::Widget);
  dock->setWidget(form);
  // A saved layout tells the widths the user set from those the window
  // gave by these.
  if (auto* tree = form->findChild<QTreeView*>()) columnStarts_[dock->objectName()] = SectionWidths(*tree->header());
  form->show();
  return dock;
}

QDockWidget* TDebuggerWindow::TabDockPair(QMainWindow* area, TNppDockingForm* A, TNppDockingForm* B) {
  QDockWidget* a = DockOf(A);
  QDockWidget* b = DockOf(B);
  for (QDockWidget* d : {a, b}) {
    d->hide();
    if (d->isFloating()) d->setFloating(false);
  }
  // Beside the groups already there, so each pair is a group of its own.
  area->addDockWidget(Qt::BottomDockWidgetArea, a, Qt::Horizontal);
  area->tabifyDockWidget(a, b);
  a->show();
  b->show();
  return a;
}

TDebugContextForm* TDebuggerWindow::ContextForm(int context) const {
  if (context == 0) return LocalContextForm;
  if (context == 1) return GlobalContextForm;
  auto it = MoreContextForms.find(context);
  return it == MoreContextForms.end() ? nullptr : it->second;
}

void TDebuggerWindow::ShowContextNames(const TContextNames& names) {
  for (const TContextName& context : names) {
    if (context.id < 2 || !DockArea) continue;
    const QString title = QString::fromStdString(context.name.empty() ? "Context " + std::to_string(context.id) : context.name);
    TDebugContextForm*& form = MoreContextForms[context.id];
    if (form) {
      // Another engine may name the same context otherwise.
      form->setWindowTitle(title);
      DockOf(form)->setWindowTitle(title);
      continue;
    }
    form = new TDebugContextForm(this, *this);
    form->setObjectName(QStringLiteral("context%1").arg(context.id));
    form->setWindowTitle(title);
    const int id = context.id;
    form->OnRefresh([this, id](TDebugContextForm&) { session_->ContextRefresh(id); });
    QDockWidget* dock = DockOf(form);
    // A tab beside the local and global contexts; its values are asked for
    // while it is the tab shown.
    DockArea->tabifyDockWidget(DockOf(GlobalContextForm), dock);
    connect(dock, &QDockWidget::visibilityChanged, form, [this, id](bool shown) { session_->ContextShown(id, shown); });
    dock->show();
    DockOf(LocalContextForm)->raise();
  }
}

void TDebuggerWindow::FitDockArea() {
  if (!DockArea || height() <= kSmallestDockedHeight) return;
  PlaceDockArea();
}

void TDebuggerWindow::PlaceDockArea() {
  if (StopReason) StopReason->setGeometry(4, kToolbarRow, width() - 8, kStopReasonRow);
  const int top = kToolbarRow + (StopReason && !StopReason->isHidden() ? kStopReasonRow : 0);
  DockArea->setGeometry(0, top, width(), height() - top);
}

void TDebuggerWindow::ShowStopReason(const std::string& text) {
  if (!StopReason) return;
  const QString shown = QString::fromStdString(text);
  if (shown == StopReason->text() && StopReason->isHidden() == shown.isEmpty()) return;
  StopReason->setText(shown);
  StopReason->setToolTip(shown);
  StopReason->setHidden(shown.isEmpty());
  FitDockArea();
}
