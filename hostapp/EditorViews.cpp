#include "hostapp/EditorViews.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {
QString AbsolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }
}  // namespace

EditorViews::EditorViews(QWidget* parent)
    : QSplitter(Qt::Horizontal, parent),
      primary_(new EditorView(QStringLiteral("PrimaryView"), this)),
      second_(new EditorView(QStringLiteral("SecondView"), this)),
      active_(primary_),
      noFile_(new QLabel(tr("No file is open. File > Open (Ctrl+O) opens one."), this)) {
  setChildrenCollapsible(false);
  noFile_->setObjectName(QStringLiteral("NoFileOpen"));
  noFile_->setAlignment(Qt::AlignCenter);
  primary_->hide();
  second_->hide();
  for (EditorView* view : {primary_, second_}) {
    connect(view, &EditorView::MoveRequested, this, [this, view](int index) { MoveToOther(*view, index); });
    connect(view, &EditorView::DocumentsChanged, this, [this, view] { DocumentsChanged(*view); });
    connect(view, &EditorView::CurrentChanged, this, [this, view] {
      if (view == active_) NotifyIfActivated();
    });
  }
  focusLink_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (EditorView* view : {primary_, second_})
      if (now != nullptr && view->isAncestorOf(now)) SetActive(*view);
  });
}

// The focus moves while the views are destroyed, after this object has
// become a plain QWidget, which Qt's own disconnect comes too late for.
EditorViews::~EditorViews() { disconnect(focusLink_); }

void EditorViews::SetActive(EditorView& view) {
  active_ = &view;
  NotifyIfActivated();
}

void EditorViews::NotifyIfActivated() {
  const QString path = active_->CurrentPath();
  if (active_ == announcedView_ && path == announcedPath_) return;
  announcedView_ = active_;
  announcedPath_ = path;
  if (!path.isEmpty()) emit DocumentActivated();
}

void EditorViews::SetFileLimits(const TFileLimits& limits) {
  for (EditorView* view : {primary_, second_}) view->SetFileLimits(limits);
}

void EditorViews::DocumentsChanged(EditorView& view) {
  for (EditorView* v : {primary_, second_}) v->setVisible(v->Count() > 0);
  noFile_->setVisible(primary_->Count() == 0 && second_->Count() == 0);
  if (view.Count() == 0 && active_ == &view) SetActive(Other(view).Count() > 0 ? Other(view) : *primary_);
}

bool EditorViews::Open(EditorView& view, const QString& path, QString& error, TOpener opener) {
  // A file is open in one view at most: two documents of one file would
  // overwrite each other's changes when saved.
  for (EditorView* where : {&view, &Other(view)}) {
    const int index = where->IndexOf(AbsolutePath(path));
    if (index < 0) continue;
    if (opener == TOpener::User) where->MarkUsers(index);
    where->Activate(index);
    SetActive(*where);
    return true;
  }
  if (!view.Open(path, error, opener)) return false;
  // The keyboard goes with it, as for a document switched to: the active
  // view is the one with the focus, and a click back into the other view
  // must be a change of focus.
  view.Editor()->setFocus();
  SetActive(view);
  return true;
}

void EditorViews::MoveToOther(EditorView& view, int index) {
  if (index < 0 || index >= view.Count()) return;
  EditorView& other = Other(view);
  view.MoveTo(index, other);
  other.Activate(other.Count() - 1);
  SetActive(other);
}
