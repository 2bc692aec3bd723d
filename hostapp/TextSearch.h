// Find and replace in one editor, from the selection onwards, as the Find
// bar and its keys ask for them. Matches are selected, so that the next
// search starts after (or, backwards, before) the one shown.
#pragma once

#include <QString>

class QsciScintilla;

struct TFindOptions {
  bool MatchCase = false;
  bool Backward = false;
};

enum class TFindOutcome {
  NotFound,
  Found,
  // Found only after going round the end (or, backwards, the start).
  Wrapped,
};

// Selects the next match of text after the selection (backwards: the one
// before it) and scrolls it into view; the selection stays when there is none.
TFindOutcome FindText(QsciScintilla& editor, const QString& text, TFindOptions options);

// Replaces the selection when it is a match of text, then selects the next
// match. A read-only document is left alone.
TFindOutcome ReplaceText(QsciScintilla& editor, const QString& text, const QString& replacement,
                         TFindOptions options);

// Replaces every match in the document as one undoable step; the count.
int ReplaceAllText(QsciScintilla& editor, const QString& text, const QString& replacement, bool matchCase);
