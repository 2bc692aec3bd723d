// The primary and the second editor view side by side, and which of them the
// user works in. A view shows only while it holds a document; with none in
// either, a line says how to open one.
#pragma once

#include <QSplitter>

class QLabel;

#include "hostapp/EditorView.h"

class EditorViews : public QSplitter {
  Q_OBJECT

 public:
  explicit EditorViews(QWidget* parent = nullptr);
  ~EditorViews() override;

  EditorView& Primary() const { return *primary_; }
  EditorView& Second() const { return *second_; }
  // The view that last had the keyboard focus; the primary view at first,
  // and whenever both are empty. A view that is emptied hands it over.
  EditorView& Active() const { return *active_; }
  EditorView& Other(const EditorView& view) const { return &view == primary_ ? *second_ : *primary_; }

  // Opens path in view, or switches to it in the view where it is open (the
  // user's from then on when the user opens it).
  bool Open(EditorView& view, const QString& path, QString& error, TOpener opener = TOpener::User);
  void MoveToOther(EditorView& view, int index);
  // What is not opened.
  void SetFileLimits(const TFileLimits& limits);

 signals:
  // The document the user works in is another one: a tab chosen, the other
  // view taken, a file opened or closed.
  void DocumentActivated();

 private:
  void SetActive(EditorView& view);
  void DocumentsChanged(EditorView& view);
  void NotifyIfActivated();

  EditorView* primary_;
  EditorView* second_;
  EditorView* active_;
  QLabel* noFile_;
  QMetaObject::Connection focusLink_;
  // The view and document last announced, so a focus change inside the
  // same document announces nothing.
  const EditorView* announcedView_ = nullptr;
  QString announcedPath_;
};
