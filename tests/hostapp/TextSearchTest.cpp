// Find and replace on an editor that is never shown: where each search
// starts, when it goes round the end, and what Replace and Replace All
// change.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include "hostapp/TextSearch.h"

namespace {

// An editor with a given text and selection. UTF-8 is switched on before the text is set, so the
// offsets here and in the tables are bytes, not characters. The selection comes last because it
// needs the text in place; the defaults put a bare caret at the start.
struct TEditor {
  explicit TEditor(const QString& text, int selStart = 0, int selEnd = 0) {
    editor.setUtf8(true);
    editor.setText(text);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(selStart), static_cast<long>(selEnd));
  }
  // Scintilla gives the lower position first, whichever end the caret is on.
  std::pair<long, long> Selection() {
    return {editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
            editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)};
  }
  QsciScintilla editor;
};

// A forward search starts at the end of the selection, a backward one before its start, so
// repeated calls move from match to match: with 0 to 2 selected in "ab ab ab" the next is 3 to 5.
// After going round, the selected match itself may be found again, reported as Wrapped. A failed
// search leaves the selection alone.
TEST(TextSearch, FindStartsAtTheSelectionAndGoesRoundOnce) {
  const struct {
    const char* Name;
    const char* Text;
    int SelStart, SelEnd;
    const char* Needle;
    // The first flag is matching case, the second is searching backwards.
    TFindOptions Options;
    TFindOutcome Outcome;
    long Start, End;
  } cases[] = {
      {"from the caret", "ab ab ab", 0, 0, "ab", {}, TFindOutcome::Found, 0, 2},
      {"after the selected match", "ab ab ab", 0, 2, "ab", {}, TFindOutcome::Found, 3, 5},
      {"round the end", "ab ab ab", 6, 8, "ab", {}, TFindOutcome::Wrapped, 0, 2},
      {"the only match again", "xx ab xx", 3, 5, "ab", {}, TFindOutcome::Wrapped, 3, 5},
      {"backwards before the selection", "ab ab ab", 3, 5, "ab", {false, true}, TFindOutcome::Found, 0, 2},
      {"backwards round the start", "ab ab ab", 0, 2, "ab", {false, true}, TFindOutcome::Wrapped, 6, 8},
      {"any case", "Ab aB", 0, 0, "ab", {}, TFindOutcome::Found, 0, 2},
      {"matching case", "Ab aB ab", 0, 0, "ab", {true, false}, TFindOutcome::Found, 6, 8},
      {"none keeps the selection", "Ab aB", 1, 2, "ab", {true, false}, TFindOutcome::NotFound, 1, 2},
      {"empty text", "ab", 1, 1, "", {}, TFindOutcome::NotFound, 1, 1},
      // Positions are bytes of UTF-8.
      {"past non-ASCII", "é ab", 0, 0, "ab", {}, TFindOutcome::Found, 3, 5},
      {"non-ASCII text", "ab Björn", 0, 0, "ö", {}, TFindOutcome::Found, 5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditor e(QString::fromUtf8(c.Text), c.SelStart, c.SelEnd);
    EXPECT_EQ(FindText(e.editor, QString::fromUtf8(c.Needle), c.Options), c.Outcome);
    EXPECT_EQ(e.Selection(), std::make_pair(c.Start, c.End));
  }
}

// One call replaces the selection if it is a match, then selects the next match. In the second row
// "one" becomes "1", two bytes shorter, so the last match moves from 8 to 11 down to 6 to 9.
TEST(TextSearch, ReplaceChangesOnlyASelectedMatch) {
  const struct {
    const char* Name;
    int SelStart, SelEnd;
    const char* Text;
    long Start, End;
  } cases[] = {
      // Nothing selected: the first press only finds.
      {"finds first", 0, 0, "one two one", 0, 3},
      {"replaces the selected match", 0, 3, "1 two one", 6, 9},
      // A selection that is not a match is left as it is.
      {"other selection", 4, 7, "one two one", 8, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditor e("one two one", c.SelStart, c.SelEnd);
    ReplaceText(e.editor, "one", "1", {});
    EXPECT_EQ(e.editor.text(), c.Text);
    EXPECT_EQ(e.Selection(), std::make_pair(c.Start, c.End));
  }
  // The match is already selected, so only the read-only state keeps the text from changing.
  TEditor readOnly("one two", 0, 3);
  readOnly.editor.setReadOnly(true);
  ReplaceText(readOnly.editor, "one", "1", {});
  EXPECT_EQ(readOnly.editor.text(), "one two");
}

// The search goes on behind each inserted text; otherwise replacing "a" with "aa" would keep
// finding its own output. Matches do not overlap, so "aaaa" holds two of "aa", not three.
TEST(TextSearch, ReplaceAllCountsAndDoesNotReplaceItsOwnText) {
  const struct {
    const char* Text;
    const char* Needle;
    const char* With;
    bool MatchCase;
    int Count;
    const char* Result;
  } cases[] = {
      {"a.a.a", "a", "aa", false, 3, "aa.aa.aa"},
      {"Aa aA", "aa", "b", false, 2, "b b"},
      {"Aa aA aa", "aa", "b", true, 1, "Aa aA b"},
      {"xyz", "q", "r", false, 0, "xyz"},
      {"aaaa", "aa", "", false, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TEditor e(c.Text);
    EXPECT_EQ(ReplaceAllText(e.editor, c.Needle, c.With, c.MatchCase), c.Count);
    EXPECT_EQ(e.editor.text(), c.Result);
    // A single undo must bring back the whole text, so all replacements of one call have to form
    // one undo action, as with the three in "a.a.a". Rows with no replacement have nothing to
    // undo.
    if (c.Count > 0) {
      e.editor.undo();
      EXPECT_EQ(e.editor.text(), c.Text) << "one undo step";
    }
  }
}

}  // namespace
