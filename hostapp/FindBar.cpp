/*
 * Turns button clicks and keys into searches and replacements in whichever editor is active, and
 * shows the outcome as text. Each action asks editor_ anew, so the bar follows a change of view
 * and must cope with a null answer. The searching itself is done by FindText, ReplaceText and
 * ReplaceAllText; the bar passes them its fields and the case option. Their result goes to
 * status_, which Status reads back.
 */
#include "hostapp/FindBar.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>


namespace {
// Returns the widget it was given, with its type, so that it can wrap a new expression in the
// initializer list.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}
}  // namespace

FindBar::FindBar(std::function<QsciScintilla*()> editor, QWidget* parent)
    : QWidget(parent),
      editor_(std::move(editor)),
      findText_(Named(new QLineEdit(this), "FindText")),
      previous_(Named(new QPushButton(tr("&Previous"), this), "FindPrevious")),
      next_(Named(new QPushButton(tr("&Next"), this), "FindNext")),
      matchCase_(Named(new QCheckBox(tr("Match &case"), this), "MatchCase")),
      replaceLabel_(new QLabel(tr("Replace with:"), this)),
      replaceText_(Named(new QLineEdit(this), "ReplaceText")),
      replace_(Named(new QPushButton(tr("&Replace"), this), "Replace")),
      replaceAll_(Named(new QPushButton(tr("Replace &All"), this), "ReplaceAll")),
      status_(Named(new QLabel(this), "FindStatus")) {
  setObjectName(QStringLiteral("FindBar"));
  auto* close = Named(new QToolButton(this), "FindClose");
  close->setText(QStringLiteral("\u00d7"));
  close->setToolTip(tr("Close (Escape)"));
  close->setAutoRaise(true);
  findText_->setPlaceholderText(tr("Find"));
  findText_->setClearButtonEnabled(true);
  findText_->setMinimumWidth(200);
  replaceText_->setMinimumWidth(160);
  // Enter is handled in keyPressEvent; an auto-default button could claim it inside a dialog.
  for (QPushButton* b : {previous_, next_, replace_, replaceAll_}) b->setAutoDefault(false);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 3, 6, 3);
  layout->addWidget(new QLabel(tr("Find:"), this));
  layout->addWidget(findText_);
  layout->addWidget(previous_);
  layout->addWidget(next_);
  layout->addWidget(matchCase_);
  layout->addSpacing(12);
  layout->addWidget(replaceLabel_);
  layout->addWidget(replaceText_);
  layout->addWidget(replace_);
  layout->addWidget(replaceAll_);
  layout->addWidget(status_, 1);
  layout->addWidget(close);

  connect(previous_, &QPushButton::clicked, this, &FindBar::FindPrevious);
  connect(next_, &QPushButton::clicked, this, &FindBar::FindNext);
  connect(replace_, &QPushButton::clicked, this, &FindBar::Replace);
  connect(replaceAll_, &QPushButton::clicked, this, &FindBar::ReplaceAll);
  connect(close, &QToolButton::clicked, this, &FindBar::Close);
  // textEdited comes from the user's typing alone, not from the setText in Open, which clears the
  // status itself.
  connect(findText_, &QLineEdit::textEdited, status_, &QLabel::clear);
  // Hidden explicitly, so the bar stays away when its parent is shown, and isHidden in Find is
  // true until the first Open.
  hide();
}

// Serves both forms of the bar: the replacement widgets are shown or hidden on each call, so
// opening Find after Replace takes them away again. A selection that spans lines, or none, keeps
// the previous search text.
void FindBar::Open(bool replace) {
  for (QWidget* w : std::initializer_list<QWidget*>{replaceLabel_, replaceText_, replace_, replaceAll_})
    w->setVisible(replace);
  if (QsciScintilla* editor = editor_()) {
    const QString selected = editor->selectedText();
    if (!selected.isEmpty() && !selected.contains(u'\n') && !selected.contains(u'\r')) findText_->setText(selected);
  }
  status_->clear();
  show();
  findText_->setFocus();
  findText_->selectAll();
}

void FindBar::OpenFind() { Open(false); }
void FindBar::OpenReplace() { Open(true); }

void FindBar::Close() {
  hide();
  if (QsciScintilla* editor = editor_()) editor->setFocus();
}

void FindBar::FindNext() { Find(false); }
void FindBar::FindPrevious() { Find(true); }

// Works with the bar closed as well, since the last text stays in its field. Without a text or an
// editor it opens the bar if that is hidden, and otherwise does nothing.
void FindBar::Find(bool backward) {
  QsciScintilla* editor = editor_();
  if (findText_->text().isEmpty() || editor == nullptr) {
    if (isHidden()) OpenFind();
    return;
  }
  ShowOutcome(FindText(*editor, findText_->text(), {matchCase_->isChecked(), backward}));
}

void FindBar::Replace() {
  QsciScintilla* editor = editor_();
  if (editor == nullptr || findText_->text().isEmpty()) return;
  ShowOutcome(ReplaceText(*editor, findText_->text(), replaceText_->text(), {matchCase_->isChecked(), false}));
}

void FindBar::ReplaceAll() {
  QsciScintilla* editor = editor_();
  if (editor == nullptr || findText_->text().isEmpty()) return;
  // Checked before replacing, so that the user gets the reason rather than a count.
  if (editor->isReadOnly()) {
    status_->setText(tr("The file is read-only"));
    return;
  }
  const int count = ReplaceAllText(*editor, findText_->text(), replaceText_->text(), matchCase_->isChecked());
  status_->setText(count == 1 ? tr("1 replaced") : tr("%1 replaced").arg(count));
}

void FindBar::ShowOutcome(TFindOutcome outcome) {
  switch (outcome) {
    case TFindOutcome::NotFound: status_->setText(tr("Not found: %1").arg(findText_->text())); break;
    case TFindOutcome::Found: status_->clear(); break;
    case TFindOutcome::Wrapped: status_->setText(tr("Search wrapped around the file")); break;
  }
}

QString FindBar::Status() const { return status_->text(); }

// Gets the keys that the focused child did not accept. Enter in the replacement field replaces,
// with or without Shift; elsewhere Shift chooses the direction. Returning without the base class
// keeps the key from going on to the parent widget.
void FindBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape: Close(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (replaceText_->hasFocus()) Replace();
      else Find(event->modifiers().testFlag(Qt::ShiftModifier));
      return;
    default: QWidget::keyPressEvent(event);
  }
}
