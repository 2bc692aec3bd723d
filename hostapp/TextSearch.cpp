/*
 * Searches and replaces by way of Scintilla's target, a range kept apart from the selection, which
 * SearchRange sets and a match then narrows. FindText looks from the selection to one end of the
 * document and then once through all of it; ReplaceText swaps a matching selection and hands on to
 * FindText; ReplaceAllText walks forward by itself. The search flags stay in the editor, so
 * SetFlags has to run before the first search of each operation.
 */
#include "hostapp/TextSearch.h"

#include <Qsci/qsciscintilla.h>

namespace {
using Sci = QsciScintillaBase;

long Send(QsciScintilla& editor, unsigned int msg, unsigned long wParam = 0, long lParam = 0) {
  return editor.SendScintilla(msg, wParam, lParam);
}

// The start of the first match within [from, to), searching backwards when
// from > to; -1 when there is none. The match is left as the target.
long SearchRange(QsciScintilla& editor, const QByteArray& needle, long from, long to) {
  Send(editor, Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
  return editor.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
}

void SetFlags(QsciScintilla& editor, bool matchCase) {
  Send(editor, Sci::SCI_SETSEARCHFLAGS, matchCase ? Sci::SCFIND_MATCHCASE : 0);
}

// Whether the selection is exactly one match of needle.
bool SelectionMatches(QsciScintilla& editor, const QByteArray& needle) {
  const long start = Send(editor, Sci::SCI_GETSELECTIONSTART);
  const long end = Send(editor, Sci::SCI_GETSELECTIONEND);
  // The length is compared first, so an empty selection costs no search. When this holds, the
  // target covers the selection, and that target is what ReplaceText replaces.
  return end - start == needle.size() && SearchRange(editor, needle, start, end) == start;
}
}  // namespace

TFindOutcome FindText(QsciScintilla& editor, const QString& text, TFindOptions options) {
  if (text.isEmpty()) return TFindOutcome::NotFound;
  const QByteArray needle = text.toUtf8();
  SetFlags(editor, options.MatchCase);
  const long length = Send(editor, Sci::SCI_GETLENGTH);
  TFindOutcome outcome = TFindOutcome::Found;
  long found;
  if (options.Backward) {
    // Starting at the near edge leaves the shown match out: with 10 to 13 selected, this searches
    // from 10 down to 0 and a forward search starts at 13.
    found = SearchRange(editor, needle, Send(editor, Sci::SCI_GETSELECTIONSTART), 0);
    if (found < 0) {
      found = SearchRange(editor, needle, length, 0);
      outcome = TFindOutcome::Wrapped;
    }
  } else {
    found = SearchRange(editor, needle, Send(editor, Sci::SCI_GETSELECTIONEND), length);
    if (found < 0) {
      // The second pass takes in the whole document, so the selected match itself is found again,
      // as Wrapped, when it is the only one.
      found = SearchRange(editor, needle, 0, length);
      outcome = TFindOutcome::Wrapped;
    }
  }
  if (found < 0) return TFindOutcome::NotFound;
  const long end = Send(editor, Sci::SCI_GETTARGETEND);
  // A match inside a fold would stay hidden, so its line is made visible before the selection
  // moves there.
  Send(editor, Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(Send(editor, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(found))));
  Send(editor, Sci::SCI_SETSEL, static_cast<unsigned long>(found), end);
  // The second position has priority, so the start of a match too long for the view is the part
  // shown.
  Send(editor, Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(end), found);
  return outcome;
}

TFindOutcome ReplaceText(QsciScintilla& editor, const QString& text, const QString& replacement,
                         TFindOptions options) {
  if (text.isEmpty()) return TFindOutcome::NotFound;
  const QByteArray needle = text.toUtf8();
  SetFlags(editor, options.MatchCase);
  if (!editor.isReadOnly() && SelectionMatches(editor, needle)) {
    const QByteArray with = replacement.toUtf8();
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()), with.constData());
    // The next search goes on after the replacement, not inside it.
    const long end = Send(editor, Sci::SCI_GETTARGETEND);
    // A match at 10 replaced by five bytes leaves the target at 10 to 15; a forward search goes on
    // from 15, a backward one from 10.
    const long start = options.Backward ? Send(editor, Sci::SCI_GETTARGETSTART) : end;
    Send(editor, Sci::SCI_SETSEL, static_cast<unsigned long>(start), start);
  }
  // This also runs when nothing was replaced, so a first call with no match selected only finds
  // one.
  return FindText(editor, text, options);
}

int ReplaceAllText(QsciScintilla& editor, const QString& text, const QString& replacement, bool matchCase) {
  if (text.isEmpty() || editor.isReadOnly()) return 0;
  const QByteArray needle = text.toUtf8();
  const QByteArray with = replacement.toUtf8();
  SetFlags(editor, matchCase);
  int count = 0;
  long from = 0;
  Send(editor, Sci::SCI_BEGINUNDOACTION);
  // The length is asked for on each pass because replacements move the end. Replacing "a" by "aa"
  // in "aba" moves from through 0, 2 and 5, and ends with "aabaa" and a count of 2.
  while (SearchRange(editor, needle, from, Send(editor, Sci::SCI_GETLENGTH)) >= 0) {
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()), with.constData());
    // Past the replacement, so that a replacement containing the text is
    // not replaced again.
    from = Send(editor, Sci::SCI_GETTARGETEND);
    ++count;
  }
  Send(editor, Sci::SCI_ENDUNDOACTION);
  return count;
}
