// One editor view: a tab bar of documents over one Scintilla editor, which
// shows the chosen tab's document. As in the host it stands in for, the
// editor (its margins, markers' looks, dwell time) belongs to the view and
// the text, undo history and marker lines to each document, so what a plugin
// sets up on a view's editor holds for every document shown in it.
#pragma once

#include <Qsci/qscidocument.h>

#include <QString>
#include <QWidget>
#include <vector>

#include "host/NppPlatform.h"
#include "hostapp/FileRead.h"

class QsciLexerHTML;
class QsciScintilla;
class QTabBar;

// How a document's text is coloured, chosen by its file's extension.
enum class TLexerKind { Plain, Php };

// Who asks for a file to be opened: the user (the command line, File >
// Open, the last session) or a plugin through the host's open message.
enum class TOpener { User, Plugin };
// PHP and HTML files (whose PHP sits inside <?php ... ?>) get the HTML
// lexer, which colours both; every other file is plain text.
TLexerKind LexerKindForPath(const QString& path);

class EditorView : public QWidget {
  Q_OBJECT

 public:
  explicit EditorView(const QString& name, QWidget* parent = nullptr);
  ~EditorView() override;

  // The view's window handle: every message goes to the editor as it stands.
  HWND Handle() const { return handle_; }
  QsciScintilla* Editor() const { return editor_; }
  // The text of the call tip the editor shows; empty while none is shown.
  QString CallTipText() const;
  QTabBar* Tabs() const { return tabs_; }

  int Count() const { return static_cast<int>(documents_.size()); }
  QString PathAt(int index) const { return documents_.at(index).Path; }
  int IndexOf(const QString& path) const;
  // -1 when the view has no document.
  int CurrentIndex() const;
  // Empty when the view has no document.
  QString CurrentPath() const;
  bool IsModified(int index) const;

  // Whether the user opened the document (or saved it): such documents are
  // remembered for the next start. One that a plugin opened, such as the
  // file an engine stopped in, is not.
  bool IsUsers(int index) const { return documents_.at(index).Users; }
  void MarkUsers(int index) { documents_.at(index).Users = true; }

  // Reads the file into a new document and shows it; false with a reason
  // when it cannot be read or is no regular file of at most the limit.
  bool Open(const QString& path, QString& error, TOpener opener = TOpener::User);
  void SetFileLimits(const TFileLimits& limits) { limits_ = limits; }
  void Activate(int index);
  // Writes the document to its file; false with a reason when it cannot.
  bool Save(int index, QString& error);
  // Writes the document to path, which becomes its file from then on.
  bool SaveAs(int index, const QString& path, QString& error);
  // Drops the document, whatever its state; the caller asks about changes.
  void Close(int index);
  // Hands the document, with its undo history and markers, to other.
  void MoveTo(int index, EditorView& other);

 signals:
  void DocumentsChanged();
  // Another document is shown.
  void CurrentChanged();
  // The user asks, from the tab bar, to move or close a document.
  void MoveRequested(int index);
  void CloseRequested(int index);
  // The editor's margin click, modifiers as SCMOD_ bits of the keys held.
  void MarginClick(int position, int modifiers, int margin);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TDocument {
    QString Path;
    QsciDocument Doc;
    bool ReadOnly = false;
    bool Users = true;
    int EolMode = 0;
    TLexerKind Lexer = TLexerKind::Plain;
    // Kept for a document while it is not shown.
    bool Modified = false;
    long Caret = 0;
    long FirstLine = 0;
    // The Scintilla document, once it has been on an editor.
    void* Sci = nullptr;
  };

  static LRESULT WndProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam);
  // Puts doc on the editor, keeping QScintilla's references of documents
  // not shown even; returns the Scintilla document now on the editor.
  void* Display(QsciDocument& doc);
  // Close, or, when moving, the half of a move that leaves this view.
  void Drop(int index, bool moving);
  void Adopt(TDocument document);
  void Show(int index);
  // Colours the shown document; the editor keeps the lexer of the last one.
  void ApplyLexer(TLexerKind kind);
  bool WriteShown(const QString& path, QString& error);
  void RememberPlace();
  void UpdateTab(int index);

  QTabBar* tabs_;
  QsciScintilla* editor_;
  QsciLexerHTML* phpLexer_;
  std::vector<TDocument> documents_;
  // Shown, read-only, when the view has no document: typing into it would be lost.
  QsciDocument blank_;
  void* blankSci_ = nullptr;
  int shown_ = -1;
  // The keys held at the last mouse press in the editor.
  Qt::KeyboardModifiers pressModifiers_;
  // The text of the last call tip a plugin asked for.
  QString callTip_;
  HWND handle_;
  TFileLimits limits_;
};
