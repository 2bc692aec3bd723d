#include "hostapp/EditorView.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QMenu>
#include <QPixmap>
#include <QSaveFile>
#include <QTabBar>
#include <QVBoxLayout>
#include <cstring>
#include <unordered_set>

namespace {
// Scintilla takes an XPM either as one text in the XPM file format or as its
// array of lines.
QPixmap XpmPixmap(LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  if (std::strncmp(text, "/* XPM */", 9) == 0) {
    QPixmap pixmap;
    pixmap.loadFromData(QByteArray(text), "XPM");
    return pixmap;
  }
  return QPixmap(reinterpret_cast<const char* const*>(lParam));
}

// Scintilla documents that QScintilla keeps alive by a reference of its own
// while no editor shows them. It takes that reference each time a document
// goes off an editor but does not give it back when the document comes on
// again, so every round of switching away and back would leave one more and
// a closed document would never be freed. Shared by the views: a document
// may go off one view and come on in the other.
std::unordered_set<void*>& ParkedDocuments() {
  static std::unordered_set<void*> parked;
  return parked;
}

// The symbol margin where plugins put their markers and take clicks.
constexpr int SymbolMargin = 1;

constexpr unsigned SCI_GETTEXTRANGEFULL = 2039;

constexpr int SCMOD_SHIFT = 1;
constexpr int SCMOD_CTRL = 2;
constexpr int SCMOD_ALT = 4;

int ScintillaModifiers(Qt::KeyboardModifiers keys) {
  return (keys.testFlag(Qt::ShiftModifier) ? SCMOD_SHIFT : 0) | (keys.testFlag(Qt::ControlModifier) ? SCMOD_CTRL : 0) |
         (keys.testFlag(Qt::AltModifier) ? SCMOD_ALT : 0);
}

QFont EditorFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// The lexer's colours in the editor's fixed font; its bold and italic styles
// stay bold and italic.
void UseFixedFont(QsciLexer& lexer) {
  const QFont fixed = EditorFont();
  lexer.setDefaultFont(fixed);
  for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
    if (lexer.description(style).isEmpty()) continue;
    QFont font = fixed;
    font.setBold(lexer.defaultFont(style).bold());
    font.setItalic(lexer.defaultFont(style).italic());
    lexer.setFont(font, style);
  }
}
}  // namespace

TLexerKind LexerKindForPath(const QString& path) {
  static const QStringList php{QStringLiteral("php"),  QStringLiteral("php3"),  QStringLiteral("php4"),
                               QStringLiteral("php5"), QStringLiteral("php7"),  QStringLiteral("php8"),
                               QStringLiteral("phtml"), QStringLiteral("phps"), QStringLiteral("html"),
                               QStringLiteral("htm")};
  return php.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive) ? TLexerKind::Php : TLexerKind::Plain;
}

EditorView::EditorView(const QString& name, QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), editor_(new QsciScintilla(this)), phpLexer_(new QsciLexerHTML(editor_)) {
  setObjectName(name);
  tabs_->setObjectName(name + QStringLiteral("Tabs"));
  editor_->setObjectName(name + QStringLiteral("Editor"));
  tabs_->setTabsClosable(true);
  tabs_->setMovable(false);
  tabs_->setDocumentMode(true);
  tabs_->setExpanding(false);
  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(editor_, 1);

  UseFixedFont(*phpLexer_);
  editor_->setFont(EditorFont());
  editor_->setMarginsFont(EditorFont());
  editor_->setCaretLineVisible(true);
  editor_->setCaretLineBackgroundColor(QColor(0xe8, 0xe8, 0xff));
  editor_->setMarginLineNumbers(0, true);
  editor_->setMarginWidth(0, QStringLiteral("00000"));
  editor_->setMarginType(SymbolMargin, QsciScintilla::SymbolMargin);
  editor_->setMarginWidth(SymbolMargin, 16);
  editor_->setMarginSensitivity(SymbolMargin, true);
  // A horizontal scroll bar only for lines that need one.
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
  blankSci_ = Display(blank_);
  editor_->setUtf8(true);
  editor_->setReadOnly(true);

  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index != shown_) Show(index);
  });
  connect(tabs_, &QTabBar::tabCloseRequested, this, &EditorView::CloseRequested);
  connect(editor_, &QsciScintilla::modificationChanged, this, [this] {
    if (shown_ >= 0) UpdateTab(shown_);
  });
  connect(tabs_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
    const int index = tabs_->tabAt(at);
    if (index < 0) return;
    QMenu menu;
    menu.addAction(tr("Move to Other View"), this, [this, index] { emit MoveRequested(index); });
    menu.exec(tabs_->mapToGlobal(at));
  });
  // QScintilla reports Ctrl as Ctrl+Alt in a click's modifiers (Ctrl is its
  // rectangular-selection key) and Alt not at all; the press itself tells
  // which keys were held.
  editor_->viewport()->installEventFilter(this);
  connect(editor_, &QsciScintillaBase::SCN_MARGINCLICK, this, [this](int position, int, int margin) {
    emit MarginClick(position, ScintillaModifiers(pressModifiers_), margin);
  });
  handle_ = VireoCreateWindow(&EditorView::WndProc, this, editor_);
}

bool EditorView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
    pressModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
  return QWidget::eventFilter(watched, event);
}

EditorView::~EditorView() {
  VireoDestroyWindow(handle_);
  // Freed with this view; their addresses may come back for new documents.
  for (const TDocument& d : documents_) ParkedDocuments().erase(d.Sci);
  ParkedDocuments().erase(blankSci_);
}

void* EditorView::Display(QsciDocument& doc) {
  void* off = reinterpret_cast<void*>(editor_->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER));
  editor_->setDocument(doc);
  void* on = reinterpret_cast<void*>(editor_->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER));
  if (on == off) return on;
  // The editor's own first document (off while blankSci_ is still unset)
  // never comes back.
  if (off != nullptr && blankSci_ != nullptr) ParkedDocuments().insert(off);
  // The reference QScintilla took when this one went off is one too many now.
  if (ParkedDocuments().erase(on) > 0)
    editor_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, static_cast<long>(reinterpret_cast<intptr_t>(on)));
  return on;
}

LRESULT EditorView::WndProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* view = static_cast<EditorView*>(self);
  // The host's editor takes the 64-bit text-range request of the versions it
  // reports; this Scintilla predates it, and its own request carries the
  // same record here (positions are long, 64 bits).
  static_assert(sizeof(long) == 8);
  if (msg == SCI_GETTEXTRANGEFULL) msg = QsciScintillaBase::SCI_GETTEXTRANGE;
  if (msg == QsciScintillaBase::SCI_CALLTIPSHOW && lParam != 0)
    view->callTip_ = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
  // A plugin hands the marker's XPM (its text, or its lines as an array), as
  // the host's Scintilla takes it; QScintilla reads the pointer as a QPixmap
  // (and crashes on the XPM's lines).
  if (msg == QsciScintillaBase::SCI_MARKERDEFINEPIXMAP && lParam != 0)
    return view->editor_->SendScintilla(msg, static_cast<unsigned long>(wParam), XpmPixmap(lParam));
  return view->editor_->SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

QString EditorView::CallTipText() const {
  // Scintilla takes a tip away by itself too (a key, a click, scrolling).
  return editor_->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE) != 0 ? callTip_ : QString();
}

int EditorView::IndexOf(const QString& path) const {
  for (size_t i = 0; i < documents_.size(); ++i)
    if (documents_[i].Path == path) return static_cast<int>(i);
  return -1;
}

int EditorView::CurrentIndex() const { return shown_; }

QString EditorView::CurrentPath() const { return shown_ >= 0 ? documents_[shown_].Path : QString(); }

bool EditorView::IsModified(int index) const {
  if (index == shown_) return editor_->SendScintilla(QsciScintillaBase::SCI_GETMODIFY) != 0;
  return documents_.at(index).Modified;
}

bool EditorView::Open(const QString& path, QString& error, TOpener opener) {
  const QFileInfo info(path);
  QByteArray bytes;
  if (!ReadRegularFile(info.absoluteFilePath(), limits_, bytes, error)) return false;

  RememberPlace();
  // The editor shows the new document from here on.
  shown_ = -1;
  TDocument document{QDir::cleanPath(info.absoluteFilePath()), QsciDocument(), !info.isWritable(),
                     opener == TOpener::User};
  document.Lexer = LexerKindForPath(document.Path);
  document.Sci = Display(document.Doc);
  editor_->setUtf8(true);
  ApplyLexer(document.Lexer);
  // The file's bytes as they are, so that saving gives them back unchanged.
  editor_->setReadOnly(false);
  editor_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                         bytes.constData());
  editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
  document.EolMode = bytes.contains("\r\n") ? QsciScintilla::EolWindows : QsciScintilla::EolUnix;
  Adopt(std::move(document));
  return true;
}

void EditorView::Adopt(TDocument document) {
  documents_.push_back(std::move(document));
  const int index = Count() - 1;
  const QSignalBlocker block(tabs_);
  tabs_->addTab(QString());
  // A hidden tab bar does not tell the layout that it has grown a tab; the
  // second file opened before the window shows would leave it no height.
  tabs_->updateGeometry();
  UpdateTab(index);
  Show(index);
  emit DocumentsChanged();
}

void EditorView::RememberPlace() {
  if (shown_ < 0) return;
  TDocument& d = documents_[shown_];
  d.Caret = editor_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  d.FirstLine = editor_->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
  d.Modified = editor_->SendScintilla(QsciScintillaBase::SCI_GETMODIFY) != 0;
}

void EditorView::Show(int index) {
  const bool other = index != shown_;
  if (other) {
    RememberPlace();
    shown_ = -1;
    TDocument& d = documents_[index];
    d.Sci = Display(d.Doc);
    ApplyLexer(d.Lexer);
    // Switching documents carries the editor's line-end mode over; each
    // document keeps the one of its file.
    editor_->setEolMode(QsciScintilla::EolMode(d.EolMode));
    editor_->setReadOnly(d.ReadOnly);
    editor_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(d.Caret));
    editor_->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(d.FirstLine));
    shown_ = index;
  }
  {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
  }
  if (other) emit CurrentChanged();
}

void EditorView::ApplyLexer(TLexerKind kind) {
  // The lexer's state belongs to the document, so a document that comes
  // back into the editor is given its lexer again.
  editor_->setLexer(kind == TLexerKind::Php ? phpLexer_ : nullptr);
  if (kind == TLexerKind::Plain) editor_->setFont(EditorFont());
  // Setting a lexer restyles the line numbers too.
  editor_->setMarginsFont(EditorFont());
}

void EditorView::Activate(int index) {
  Show(index);
  editor_->setFocus();
}

void EditorView::UpdateTab(int index) {
  const TDocument& d = documents_[index];
  const bool modified = IsModified(index);
  tabs_->setTabText(index, QFileInfo(d.Path).fileName() + (modified ? QStringLiteral(" *") : QString()));
  tabs_->setTabToolTip(index, d.Path);
}

bool EditorView::WriteShown(const QString& path, QString& error) {
  const long length = editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  QByteArray bytes(length + 1, '\0');
  editor_->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1), bytes.data());
  bytes.chop(1);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
  return true;
}

bool EditorView::Save(int index, QString& error) {
  Show(index);
  if (!WriteShown(documents_[index].Path, error)) return false;
  documents_[index].Users = true;
  UpdateTab(index);
  return true;
}

bool EditorView::SaveAs(int index, const QString& path, QString& error) {
  Show(index);
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (!WriteShown(absolute, error)) return false;
  TDocument& d = documents_[index];
  d.Path = absolute;
  d.Users = true;
  // A read-only file saved under a writable name can be edited again.
  d.ReadOnly = false;
  editor_->setReadOnly(false);
  d.Lexer = LexerKindForPath(absolute);
  ApplyLexer(d.Lexer);
  UpdateTab(index);
  emit DocumentsChanged();
  return true;
}

void EditorView::Close(int index) {
  // Its last holder lets go below and QScintilla frees it.
  const bool moving = false;
  Drop(index, moving);
}

void EditorView::Drop(int index, bool moving) {
  if (index == shown_) {
    shown_ = -1;
    Display(blank_);
  } else if (index < shown_) {
    --shown_;
  }
  if (!moving) ParkedDocuments().erase(documents_[index].Sci);
  documents_.erase(documents_.begin() + index);
  {
    const QSignalBlocker block(tabs_);
    tabs_->removeTab(index);
  }
  if (shown_ < 0 && Count() > 0) Show(std::min(index, Count() - 1));
  else if (shown_ >= 0) Show(shown_);
  emit DocumentsChanged();
}

void EditorView::MoveTo(int index, EditorView& other) {
  if (&other == this) return;
  if (index == shown_) RememberPlace();
  TDocument document = documents_[index];
  Drop(index, true);
  other.Adopt(std::move(document));
}
