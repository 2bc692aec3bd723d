// The breakpoint editor: its rows, the fields each type enables, and what Ok
// stores from the controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "windows/stack_breakpoint_fixture.h"

namespace {

using namespace bpforms_test;
using Names = std::vector<std::string>;

// Drives the breakpoint editor as a user would, choosing entries, typing and clicking Ok or
// Cancel, then compares the controls and the dialog's breakpoint member with what is expected.
// Data goes in through SetBreakpoint, which fills the controls, and comes out through Ok, which
// writes them back into breakpoint. The type, together with whether the breakpoint has an id,
// decides which controls are enabled, and the tests read that as a list of control names. Tests
// that go through several cases mostly build a new dialog for each, so nothing carries over.
std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with an untouched editor
// that holds no loaded breakpoint.
class BreakpointEditorTest : public ::testing::Test {
 protected:
  BreakpointEditorTest() { editor.show(); }

  // Ok as the user presses it.
  void PressOk() {
    // A fatal failure here leaves only PressOk; the calling test carries on with its own checks.
    ASSERT_TRUE(editor.OkButton->isEnabled());
    QTest::mouseClick(editor.OkButton, Qt::LeftButton);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
  }

  TDebugBreakpointEditForm editor{nullptr};
};

TEST_F(BreakpointEditorTest, RowsCaptionAndBorder) {
  EXPECT_EQ(editor.windowTitle(), "Breakpoint");
  const auto* rows = editor.findChild<QFormLayout*>();
  ASSERT_NE(rows, nullptr);
  const struct {
    const char* label;
    const char* control;
  } expected[] = {
      {"ID:", "id"},         {"Type:", "type"},     {"State:", "state"},
      {"Filename:", "filename"},     {"Line number:", "lineNumber"},  {"Function:", "function"},
      {"Class:", "class"},        {"Temporary:", "temporary"}, {"Exception:", "exception"},
      {"Hit value:", "hitValue"},    {"Hit condition:", "hitCondition"}, {"Expression:", "expression"},
      {"Log message:", "logMessage"},
  };
  // This has to be fatal: the loop below indexes expected by the form's row number, and a surplus
  // row would read past the array's end.
  ASSERT_EQ(rows->rowCount(), static_cast<int>(std::size(expected)));
  for (int r = 0; r < rows->rowCount(); ++r) {
    const auto* label = qobject_cast<QLabel*>(rows->itemAt(r, QFormLayout::LabelRole)->widget());
    const QWidget* control = rows->itemAt(r, QFormLayout::FieldRole)->widget();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), expected[r].label);
    EXPECT_EQ(control->objectName(), expected[r].control);
  }
  EXPECT_EQ(editor.findChild<QPushButton*>("ok")->text(), "Ok");
  EXPECT_EQ(editor.findChild<QPushButton*>("cancel")->text(), "Cancel");
  // A tool window with only a close box, not resizable.
  const Qt::WindowFlags flags = editor.windowFlags();
  // The type bits are compared as a whole because Qt::Tool shares bits with Qt::Dialog and
  // Qt::Popup; a plain bit test would accept those too.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(editor.minimumSize(), editor.maximumSize());
}

TEST_F(BreakpointEditorTest, FreshDialog) {
  EXPECT_EQ(Items(editor.TypeBox), (Names{"line", "call", "return", "exception"}));
  // Index -1 means no entry is selected, so a new breakpoint has no type until the user picks one.
  EXPECT_EQ(editor.TypeBox->currentIndex(), -1);
  EXPECT_EQ(Items(editor.StateBox), (Names{"Enabled", "Disabled"}));
  EXPECT_EQ(editor.StateBox->currentText(), "Enabled");
  EXPECT_EQ(Items(editor.HitConditionBox), (Names{">=", "==", "%"}));
  EXPECT_EQ(editor.HitConditionBox->currentText(), ">=");
  EXPECT_EQ(editor.IdLabel->text(), "N/A");
  // Every field can be filled in before the type is chosen, but not sent.
  EXPECT_EQ(EnabledControls(editor), (Names{"type", "state", "filename", "lineNumber", "function", "class",
                                            "temporary", "exception", "hitValue", "hitCondition", "expression", "logMessage"}));
  const TBreakpoint empty;
  EXPECT_EQ(editor.breakpoint.id, empty.id);
  // The state box already shows "Enabled" while the breakpoint still says false: the controls
  // reach the breakpoint only when Ok is pressed.
  EXPECT_FALSE(editor.breakpoint.enabled);
  EXPECT_EQ(editor.breakpoint.lineno, 0);
}

// For each type, a new breakpoint (type chosen by the user) and one the
// engine knows (loaded with its id): the controls left enabled.
TEST_F(BreakpointEditorTest, FieldsEnabledByTypeAndId) {
  // The lists are compared in order, and they follow the form's rows with "ok" last. For each
  // type, whenKnown is whenNew without "type" and "temporary", so those two can be set only while
  // the breakpoint has no id.
  const struct {
    const char* type;
    TBreakpointType bt;
    Names whenNew;
    Names whenKnown;
  } cases[] = {
      {"line", TBreakpointType::btLine,
       {"type", "state", "filename", "lineNumber", "temporary", "hitValue", "hitCondition", "expression", "logMessage", "ok"},
       {"state", "filename", "lineNumber", "hitValue", "hitCondition", "expression", "logMessage", "ok"}},
      {"call", TBreakpointType::btCall,
       {"type", "state", "function", "class", "temporary", "hitValue", "hitCondition", "ok"},
       {"state", "function", "class", "hitValue", "hitCondition", "ok"}},
      {"return", TBreakpointType::btReturn,
       {"type", "state", "function", "class", "temporary", "hitValue", "hitCondition", "ok"},
       {"state", "function", "class", "hitValue", "hitCondition", "ok"}},
      {"exception", TBreakpointType::btException,
       {"type", "state", "temporary", "exception", "hitValue", "hitCondition", "ok"},
       {"state", "exception", "hitValue", "hitCondition", "ok"}},
  };
  for (const auto& c : cases) {
    for (const bool isNew : {true, false}) {
      SCOPED_TRACE(std::string(c.type) + (isNew ? " new" : " known"));
      TDebugBreakpointEditForm dialog(nullptr);
      dialog.show();
      if (isNew) {
        ChooseEntry(dialog.TypeBox, c.type);
      } else {
        // Only the id and the type are set, so the enabled controls can depend on nothing else
        // that was loaded.
        TBreakpoint bp;
        bp.id = "148700004";
        bp.breakpointtype = c.bt;
        dialog.SetBreakpoint(bp);
        EXPECT_EQ(dialog.TypeBox->currentText(), c.type);
        EXPECT_EQ(dialog.IdLabel->text(), "148700004");
      }
      EXPECT_EQ(EnabledControls(dialog), isNew ? c.whenNew : c.whenKnown);
    }
  }
}

// The result equals the list of a new exception breakpoint in the table above: filename, line
// number, expression and log message, enabled by the first choice, are disabled again by the
// second.
TEST_F(BreakpointEditorTest, ChoosingAnotherTypeMovesTheEnabledFields) {
  ChooseEntry(editor.TypeBox, "line");
  ChooseEntry(editor.TypeBox, "exception");
  EXPECT_EQ(EnabledControls(editor),
            (Names{"type", "state", "temporary", "exception", "hitValue", "hitCondition", "ok"}));
}

// PHP's error kinds are offered by name; a class is typed.
TEST_F(BreakpointEditorTest, AnExceptionBreakpointOffersThePhpErrorKinds) {
  ChooseEntry(editor.TypeBox, "exception");
  EXPECT_EQ(Items(editor.ExceptionEdit), (Names{"Notice", "Warning", "Deprecated", "Fatal error", "*"}));
  // Both rounds use the same editor, so the second also shows that a later Ok replaces the
  // exception stored by the earlier one.
  for (const char* name : {"Fatal error", "*"}) {
    ChooseEntry(editor.ExceptionEdit, name);
    PressOk();
    EXPECT_EQ(editor.breakpoint.exception, name);
    EXPECT_EQ(editor.breakpoint.breakpointtype, TBreakpointType::btException);
  }
}

TEST_F(BreakpointEditorTest, LoadsEveryFieldAndOkStoresTheControlsBack) {
  TBreakpoint bp;
  bp.id = "7";
  // The marker and hit_count below have no control in the form. They must come through Ok
  // unchanged, so they get values that differ from zero.
  bp.marker = 41;
  bp.breakpointtype = TBreakpointType::btLine;
  bp.filename = "/srv/www/a.php";
  bp.lineno = 12;
  bp.enabled = false;
  bp.functionname = "bar";
  bp.classname = "Foo";
  bp.temporary = true;
  bp.hit_count = 3;
  bp.hit_value = 5;
  bp.hit_condition = "%";
  // "E" is not among the offered error kinds; the box is editable and has to show a loaded name
  // that is missing from its list.
  bp.exception = "E";
  bp.expression = "$x > 1";
  bp.log_message = "x is {$x}";
  editor.SetBreakpoint(bp);
  EXPECT_EQ(editor.IdLabel->text(), "7");
  EXPECT_EQ(editor.TypeBox->currentText(), "line");
  EXPECT_EQ(editor.StateBox->currentText(), "Disabled");
  EXPECT_EQ(editor.FilenameEdit->text(), "/srv/www/a.php");
  EXPECT_EQ(editor.LineNumberEdit->text(), "12");
  EXPECT_EQ(editor.FunctionEdit->text(), "bar");
  EXPECT_EQ(editor.ClassEdit->text(), "Foo");
  EXPECT_TRUE(editor.TemporaryBox->isChecked());
  EXPECT_EQ(editor.ExceptionEdit->currentText(), "E");
  EXPECT_EQ(editor.HitValueEdit->text(), "5");
  EXPECT_EQ(editor.HitConditionBox->currentText(), "%");
  EXPECT_EQ(editor.ExpressionEdit->text(), "$x > 1");
  EXPECT_EQ(editor.LogMessageEdit->text(), "x is {$x}");

  // For a line breakpoint with an id, these edits cover the controls that are enabled, and each
  // gets a value different from the loaded one, so a field that Ok failed to store would show up.
  ChooseEntry(editor.StateBox, "Enabled");
  TypeInto(editor.FilenameEdit, "/srv/www/b.php");
  TypeInto(editor.LineNumberEdit, "30");
  TypeInto(editor.HitValueEdit, "2");
  ChooseEntry(editor.HitConditionBox, "==");
  TypeInto(editor.ExpressionEdit, "$y");
  TypeInto(editor.LogMessageEdit, "y is {$y}");
  // Disabled fields are stored with what they hold.
  editor.ExceptionEdit->setEditText("Other");
  // The exception text was set by code because its box is disabled for this type.
  PressOk();
  const TBreakpoint& out = editor.breakpoint;
  EXPECT_EQ(out.id, "7");
  EXPECT_EQ(out.marker, 41);
  EXPECT_EQ(out.hit_count, 3);
  EXPECT_EQ(out.breakpointtype, TBreakpointType::btLine);
  EXPECT_TRUE(out.enabled);
  EXPECT_EQ(out.filename, "/srv/www/b.php");
  EXPECT_EQ(out.lineno, 30);
  // Function, class and temporary belong to disabled controls that were not touched, so they
  // return as loaded.
  EXPECT_EQ(out.functionname, "bar");
  EXPECT_EQ(out.classname, "Foo");
  EXPECT_TRUE(out.temporary);
  EXPECT_EQ(out.hit_value, 2);
  EXPECT_EQ(out.hit_condition, "==");
  EXPECT_EQ(out.exception, "Other");
  EXPECT_EQ(out.expression, "$y");
  EXPECT_EQ(out.log_message, "y is {$y}");
}

// The message field makes a line breakpoint a logpoint, changes its message
// and, emptied, makes it stop again; a breakpoint of another type never
// logs, whatever the field held while the user chose the type.
TEST_F(BreakpointEditorTest, OkStoresTheLogMessageOfALineBreakpointOnly) {
  // An empty loaded text and a null one are different cases: "" opens an existing breakpoint
  // without a message, null starts with a new dialog.
  const struct {
    const char* what;
    const char* type;
    const char* loaded;  // the message of the breakpoint opened, null: a new one
    const char* typed;
    const char* stored;
  } cases[] = {
      {"a breakpoint made a logpoint", "line", "", "i is {$i}", "i is {$i}"},
      {"a logpoint's message changed", "line", "i is {$i}", "i is now {$i}", "i is now {$i}"},
      {"a logpoint made a breakpoint", "line", "i is {$i}", "", ""},
      {"a new logpoint", "line", nullptr, "hit", "hit"},
      {"a new call breakpoint", "call", nullptr, "hit", ""},
      {"a new exception breakpoint", "exception", nullptr, "hit", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDebugBreakpointEditForm dialog(nullptr);
    dialog.show();
    // This tests the pointer, not the text, so the row with "" takes the loading branch too.
    if (c.loaded) {
      TBreakpoint bp;
      bp.id = "3";
      bp.breakpointtype = TBreakpointType::btLine;
      bp.filename = "/srv/loop.php";
      bp.lineno = 4;
      bp.enabled = true;
      bp.log_message = c.loaded;
      dialog.SetBreakpoint(bp);
    } else {
      // Typed while the line type was chosen, then another type chosen.
      ChooseEntry(dialog.TypeBox, "line");
      // The message has to be typed under the line type, the only one that enables its field. In
      // the call row "hit" is typed, the type changes to call, and Ok must store "" although the
      // text was entered.
      TypeInto(dialog.LogMessageEdit, c.typed);
      ChooseEntry(dialog.TypeBox, c.type);
    }
    // The typed text replaces the loaded one: "i is {$i}" becomes "i is now {$i}", and typing ""
    // empties the field.
    if (c.loaded) TypeInto(dialog.LogMessageEdit, c.typed);
    ASSERT_TRUE(dialog.OkButton->isEnabled());
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.breakpoint.log_message, c.stored);
    EXPECT_EQ(dialog.TypeBox->currentText(), c.type);
  }
}

TEST_F(BreakpointEditorTest, TextsThatAreNotNumbersStoreZero) {
  const struct {
    const char* typed;
    // The whole text has to be a number: "12x" gives 0, not 12. A negative number is kept as it
    // is, so "-4" stores -4 with no lower limit applied.
    int stored;
  } cases[] = {{"abc", 0}, {"12x", 0}, {"", 0}, {"-4", -4}, {"99", 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TDebugBreakpointEditForm dialog(nullptr);
    dialog.show();
    ChooseEntry(dialog.TypeBox, "line");
    // The same text goes into both numeric fields, which must follow the same conversion rule.
    TypeInto(dialog.LineNumberEdit, c.typed);
    TypeInto(dialog.HitValueEdit, c.typed);
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.breakpoint.lineno, c.stored);
    EXPECT_EQ(dialog.breakpoint.hit_value, c.stored);
  }
}

TEST_F(BreakpointEditorTest, NewBreakpointTakesTheChosenTypeAndTheShownState) {
  ChooseEntry(editor.TypeBox, "call");
  TypeInto(editor.FunctionEdit, "bar");
  // Space toggles the focused style of check box from the keyboard; it starts unchecked, so one
  // press makes the breakpoint temporary.
  QTest::keyClick(editor.TemporaryBox, Qt::Key_Space);
  PressOk();
  EXPECT_EQ(editor.breakpoint.breakpointtype, TBreakpointType::btCall);
  EXPECT_EQ(editor.breakpoint.functionname, "bar");
  EXPECT_TRUE(editor.breakpoint.temporary);
  // State and hit condition were not touched here, so Ok stores what the boxes showed from the
  // start: "Enabled" gives true, and the condition is ">=".
  EXPECT_TRUE(editor.breakpoint.enabled);
  EXPECT_EQ(editor.breakpoint.hit_condition, ">=");
  EXPECT_EQ(editor.breakpoint.id, "");
}

// A conditional breakpoint (the engine's own kind) has no entry in the list.
TEST_F(BreakpointEditorTest, ConditionalFromTheEngineKeepsItsType) {
  TBreakpoint bp;
  bp.id = "148700009";
  bp.breakpointtype = TBreakpointType::btConditional;
  bp.enabled = true;
  bp.hit_condition = ">=";
  bp.expression = "$i == 3";
  editor.SetBreakpoint(bp);
  // With no matching entry the type box is left without a selection. The id disables the type box
  // as well, so the user cannot replace the type by accident.
  EXPECT_EQ(editor.TypeBox->currentIndex(), -1);
  EXPECT_EQ(EnabledControls(editor), (Names{"state", "hitValue", "hitCondition", "ok"}));
  TypeInto(editor.HitValueEdit, "4");
  PressOk();
  // Ok must keep the loaded type when nothing is selected, rather than derive one from index -1.
  // The expression also survives although its field is disabled.
  EXPECT_EQ(editor.breakpoint.breakpointtype, TBreakpointType::btConditional);
  EXPECT_EQ(editor.breakpoint.expression, "$i == 3");
  EXPECT_EQ(editor.breakpoint.hit_value, 4);
}

TEST_F(BreakpointEditorTest, UnknownHitConditionSelectsNothingAndStoresEmpty) {
  TBreakpoint bp;
  bp.breakpointtype = TBreakpointType::btLine;
  // A default breakpoint's hit condition matches none of the three entries, so loading it clears
  // the ">=" a fresh dialog shows. Ok is enabled without an id because the loaded type is line.
  editor.SetBreakpoint(bp);
  EXPECT_EQ(editor.HitConditionBox->currentIndex(), -1);
  PressOk();
  EXPECT_EQ(editor.breakpoint.hit_condition, "");
}

TEST_F(BreakpointEditorTest, CancelRejects) {
  // Choosing a type first enables Ok, so Cancel is pressed in a state that could have been
  // accepted.
  ChooseEntry(editor.TypeBox, "line");
  QTest::mouseClick(editor.CancelButton, Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Rejected);
}

}  // namespace
