// The expression under the resting pointer, read from a real Scintilla
// document the way the plugin reads it from the host's editor.
#include <Qsci/qsciscintilla.h>

#include <optional>
#include <vector>

#include "host/NppMessages.h"
#include "plugin/DwellExpression.h"
#include "ui_fixture.h"

namespace {

class DwellTest : public ::testing::Test {
 protected:
  // Scintilla counts positions in bytes. With UTF-8 in the document they match the offsets that
  // Load takes from the std::string, also after letters such as "ü".
  void SetUp() override { editor.setUtf8(true); }

  // The editor, as the host's editor view passes every message on; the
  // messages are recorded.
  TEditorSend Port() {
    // Each message is recorded before it is passed on, so the tests can check which ones were sent
    // and in what order. The function refers to the fixture and must not outlive it.
    return [this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
      sent.push_back(msg);
      return editor.SendScintilla(msg, static_cast<unsigned long>(w), static_cast<long>(l));
    };
  }
  // The text with "|" removed; the pointer rests on the character after it.
  intptr_t Load(const std::string& marked) {
    // The text must contain a "|", or erase throws. "$o|bj" loads "$obj" and returns 2, the
    // position of "b".
    const size_t at = marked.find('|');
    std::string text = marked;
    text.erase(at, 1);
    editor.setText(QString::fromStdString(text));
    return static_cast<intptr_t>(at);
  }

  QsciScintilla editor;
  std::vector<uint32_t> sent;
};

struct DwellCase {
  const char* what;
  std::string marked;
  // No value means that there is no expression to look up, which differs from an empty text.
  std::optional<std::string> expression;
};
void PrintTo(const DwellCase& c, std::ostream* os) { *os << c.what; }

class DwellCases : public DwellTest, public ::testing::WithParamInterface<DwellCase> {};

TEST_P(DwellCases, ExpressionUnderThePointer) {
  const intptr_t position = Load(GetParam().marked);
  EXPECT_EQ(DwellExpression(Port(), position, false), GetParam().expression);
}

// A chain ends with the word under the pointer, so "$o|bj->foo" gives "$obj" without its member.
// Blanks are returned untrimmed: 3 before the pointer and 2 after it give 5.
INSTANTIATE_TEST_SUITE_P(
    Chains, DwellCases,
    ::testing::Values(
        DwellCase{"inside the member of a chain", "echo $obj->f|oo;", "$obj->foo"},
        DwellCase{"inside the variable of a chain", "echo $o|bj->foo;", "$obj"},
        DwellCase{"a longer chain up to the member under the pointer", "$a->b|b->cc;", "$a->bb"},
        DwellCase{"a plain variable", "$to|tal += 1;", "$total"},
        DwellCase{"on the dollar sign", "x = |$name;", " $"},
        DwellCase{"on blanks between words", "echo   |  $x;", "     "},
        DwellCase{"first character of a word after a blank", "echo |$x;", " $"},
        DwellCase{"non-ASCII text as the document holds it", "$gr|üße = 1;", "$grüße"},
        DwellCase{"an empty document", "|", std::nullopt},
        DwellCase{"just after the last word of the text", "$x|", "$x"}));

TEST_F(DwellTest, TheTwoTextRangeMessagesAreChosenByTheHost) {
  const intptr_t position = Load("$o|bj");
  for (bool full : {false, true}) {
    // Loading isn't recorded, but the previous round is, and its messages would spoil the counts.
    sent.clear();
    DwellExpression(Port(), position, full);
    const bool sentFull = std::count(sent.begin(), sent.end(), npp::SCI_GETTEXTRANGEFULL) == 1;
    const bool sentShort = std::count(sent.begin(), sent.end(), npp::SCI_GETTEXTRANGE) == 1;
    EXPECT_EQ(sentFull, full);
    EXPECT_EQ(sentShort, !full);
  }
}

TEST_F(DwellTest, WordCharactersAreTheEditorsDefaultsAfterwards) {
  for (const std::string& marked : {std::string("$o|bj->foo"), std::string("|")}) {
    const intptr_t position = Load(marked);
    // Sent straight to the editor, so it isn't recorded. It makes "x" the sole word character,
    // which the call below must not leave behind.
    editor.SendScintilla(QsciScintillaBase::SCI_SETWORDCHARS, 0UL, "x");
    DwellExpression(Port(), position, false);
    // The reset has to be the last message, also for the empty document, where no expression is
    // found.
    EXPECT_EQ(sent.back(), npp::SCI_SETCHARSDEFAULT);
  }
  // With the defaults "$" is no word character and letters are.
  Load("$a|bc->d");
  // In "$abc->d" position 2 is "b". The word starts at 1, after the "$", and ends at 4, before the
  // "-".
  EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, 2UL, 1L), 1);
  EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, 2UL, 1L), 4);
}

TEST_F(DwellTest, AWordLongerThanTheLimitIsNoExpression) {
  // With the "$" this is two characters over the limit. The second word, one letter short of the
  // limit, reaches it exactly with its "$" and is still returned whole.
  const std::string word(static_cast<size_t>(MaxDwellExpression) + 1, 'a');
  EXPECT_EQ(DwellExpression(Port(), Load("$" + word.substr(0, 10) + "|" + word.substr(10)), false), std::nullopt);
  const std::string fits(static_cast<size_t>(MaxDwellExpression) - 1, 'a');
  EXPECT_EQ(DwellExpression(Port(), Load("$" + fits.substr(0, 10) + "|" + fits.substr(10)), false), "$" + fits);
}

}  // namespace
