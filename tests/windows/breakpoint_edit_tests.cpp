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

std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

class BreakpointEditorTest : public ::testing::Test {
 protected:
  BreakpointEditorTest() { editor.show(); }

  // Ok as the user presses it.
  void PressOk() {
    ASSERT_TRUE(editor.Button1->isEnabled());
    QTest::mouseClick(editor.Button1, Qt::LeftButton);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
  }

  TDebugBreakpointEditForm1 editor{nullptr};
};

TEST_F(BreakpointEditorTest, RowsCaptionAndBorder) {
  EXPECT_EQ(editor.windowTitle(), "Breakpoint");
  const auto* rows = editor.findChild<QFormLayout*>();
  ASSERT_NE(rows, nullptr);
  const struct {
    const char* label;
    const char* control;
  } expected[] = {
      {"ID:", "LabelId"},         {"Type:", "ComboBox1"},     {"State:", "ComboBox2"},
      {"Filename:", "Edit1"},     {"Line number:", "Edit2"},  {"Function:", "Edit3"},
      {"Class:", "Edit6"},        {"Temporary:", "CheckBox1"}, {"Exception:", "Edit4"},
      {"Hit value:", "Edit5"},    {"Hit condition:", "ComboBox3"}, {"Expression:", "Edit7"},
  };
  ASSERT_EQ(rows->rowCount(), static_cast<int>(std::size(expected)));
  for (int r = 0; r < rows->rowCount(); ++r) {
    const auto* label = qobject_cast<QLabel*>(rows->itemAt(r, QFormLayout::LabelRole)->widget());
    const QWidget* control = rows->itemAt(r, QFormLayout::FieldRole)->widget();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), expected[r].label);
    EXPECT_EQ(control->objectName(), expected[r].control);
  }
  EXPECT_EQ(editor.findChild<QPushButton*>("Button1")->text(), "Ok");
  EXPECT_EQ(editor.findChild<QPushButton*>("Button2")->text(), "Cancel");
  // A tool window with only a close box, not resizable.
  const Qt::WindowFlags flags = editor.windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(editor.minimumSize(), editor.maximumSize());
}

TEST_F(BreakpointEditorTest, FreshDialog) {
  EXPECT_EQ(Items(editor.ComboBox1), (Names{"line", "call", "return", "exception"}));
  EXPECT_EQ(editor.ComboBox1->currentIndex(), -1);
  EXPECT_EQ(Items(editor.ComboBox2), (Names{"Enabled", "Disabled"}));
  EXPECT_EQ(editor.ComboBox2->currentText(), "Enabled");
  EXPECT_EQ(Items(editor.ComboBox3), (Names{">=", "==", "%"}));
  EXPECT_EQ(editor.ComboBox3->currentText(), ">=");
  EXPECT_EQ(editor.LabelId->text(), "N/A");
  // Every field can be filled in before the type is chosen, but not sent.
  EXPECT_EQ(EnabledControls(editor), (Names{"ComboBox1", "ComboBox2", "Edit1", "Edit2", "Edit3", "Edit6",
                                            "CheckBox1", "Edit4", "Edit5", "ComboBox3", "Edit7"}));
  const TBreakpoint empty;
  EXPECT_EQ(editor.breakpoint.id, empty.id);
  EXPECT_FALSE(editor.breakpoint.enabled);
  EXPECT_EQ(editor.breakpoint.lineno, 0);
}

// For each type, a new breakpoint (type chosen by the user) and one the
// engine knows (loaded with its id): the controls left enabled.
TEST_F(BreakpointEditorTest, FieldsEnabledByTypeAndId) {
  const struct {
    const char* type;
    TBreakpointType bt;
    Names whenNew;
    Names whenKnown;
  } cases[] = {
      {"line", TBreakpointType::btLine,
       {"ComboBox1", "ComboBox2", "Edit1", "Edit2", "CheckBox1", "Edit5", "ComboBox3", "Edit7", "Button1"},
       {"ComboBox2", "Edit1", "Edit2", "Edit5", "ComboBox3", "Edit7", "Button1"}},
      {"call", TBreakpointType::btCall,
       {"ComboBox1", "ComboBox2", "Edit3", "Edit6", "CheckBox1", "Edit5", "ComboBox3", "Button1"},
       {"ComboBox2", "Edit3", "Edit6", "Edit5", "ComboBox3", "Button1"}},
      {"return", TBreakpointType::btReturn,
       {"ComboBox1", "ComboBox2", "Edit3", "Edit6", "CheckBox1", "Edit5", "ComboBox3", "Button1"},
       {"ComboBox2", "Edit3", "Edit6", "Edit5", "ComboBox3", "Button1"}},
      {"exception", TBreakpointType::btException,
       {"ComboBox1", "ComboBox2", "CheckBox1", "Edit4", "Edit5", "ComboBox3", "Button1"},
       {"ComboBox2", "Edit4", "Edit5", "ComboBox3", "Button1"}},
  };
  for (const auto& c : cases) {
    for (const bool isNew : {true, false}) {
      SCOPED_TRACE(std::string(c.type) + (isNew ? " new" : " known"));
      TDebugBreakpointEditForm1 dialog(nullptr);
      dialog.show();
      if (isNew) {
        ChooseEntry(dialog.ComboBox1, c.type);
      } else {
        TBreakpoint bp;
        bp.id = "148700004";
        bp.breakpointtype = c.bt;
        dialog.SetBreakpoint(bp);
        EXPECT_EQ(dialog.ComboBox1->currentText(), c.type);
        EXPECT_EQ(dialog.LabelId->text(), "148700004");
      }
      EXPECT_EQ(EnabledControls(dialog), isNew ? c.whenNew : c.whenKnown);
    }
  }
}

TEST_F(BreakpointEditorTest, ChoosingAnotherTypeMovesTheEnabledFields) {
  ChooseEntry(editor.ComboBox1, "line");
  ChooseEntry(editor.ComboBox1, "exception");
  EXPECT_EQ(EnabledControls(editor),
            (Names{"ComboBox1", "ComboBox2", "CheckBox1", "Edit4", "Edit5", "ComboBox3", "Button1"}));
}

TEST_F(BreakpointEditorTest, LoadsEveryFieldAndOkStoresTheControlsBack) {
  TBreakpoint bp;
  bp.id = "7";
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
  bp.exception = "E";
  bp.expression = "$x > 1";
  editor.SetBreakpoint(bp);
  EXPECT_EQ(editor.LabelId->text(), "7");
  EXPECT_EQ(editor.ComboBox1->currentText(), "line");
  EXPECT_EQ(editor.ComboBox2->currentText(), "Disabled");
  EXPECT_EQ(editor.Edit1->text(), "/srv/www/a.php");
  EXPECT_EQ(editor.Edit2->text(), "12");
  EXPECT_EQ(editor.Edit3->text(), "bar");
  EXPECT_EQ(editor.Edit6->text(), "Foo");
  EXPECT_TRUE(editor.CheckBox1->isChecked());
  EXPECT_EQ(editor.Edit4->text(), "E");
  EXPECT_EQ(editor.Edit5->text(), "5");
  EXPECT_EQ(editor.ComboBox3->currentText(), "%");
  EXPECT_EQ(editor.Edit7->text(), "$x > 1");

  ChooseEntry(editor.ComboBox2, "Enabled");
  TypeInto(editor.Edit1, "/srv/www/b.php");
  TypeInto(editor.Edit2, "30");
  TypeInto(editor.Edit5, "2");
  ChooseEntry(editor.ComboBox3, "==");
  TypeInto(editor.Edit7, "$y");
  // Disabled fields are stored with what they hold.
  editor.Edit4->setText("Other");
  PressOk();
  const TBreakpoint& out = editor.breakpoint;
  EXPECT_EQ(out.id, "7");
  EXPECT_EQ(out.marker, 41);
  EXPECT_EQ(out.hit_count, 3);
  EXPECT_EQ(out.breakpointtype, TBreakpointType::btLine);
  EXPECT_TRUE(out.enabled);
  EXPECT_EQ(out.filename, "/srv/www/b.php");
  EXPECT_EQ(out.lineno, 30);
  EXPECT_EQ(out.functionname, "bar");
  EXPECT_EQ(out.classname, "Foo");
  EXPECT_TRUE(out.temporary);
  EXPECT_EQ(out.hit_value, 2);
  EXPECT_EQ(out.hit_condition, "==");
  EXPECT_EQ(out.exception, "Other");
  EXPECT_EQ(out.expression, "$y");
}

TEST_F(BreakpointEditorTest, TextsThatAreNotNumbersStoreZero) {
  const struct {
    const char* typed;
    int stored;
  } cases[] = {{"abc", 0}, {"12x", 0}, {"", 0}, {"-4", -4}, {"99", 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TDebugBreakpointEditForm1 dialog(nullptr);
    dialog.show();
    ChooseEntry(dialog.ComboBox1, "line");
    TypeInto(dialog.Edit2, c.typed);
    TypeInto(dialog.Edit5, c.typed);
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.breakpoint.lineno, c.stored);
    EXPECT_EQ(dialog.breakpoint.hit_value, c.stored);
  }
}

TEST_F(BreakpointEditorTest, NewBreakpointTakesTheChosenTypeAndTheShownState) {
  ChooseEntry(editor.ComboBox1, "call");
  TypeInto(editor.Edit3, "bar");
  QTest::keyClick(editor.CheckBox1, Qt::Key_Space);
  PressOk();
  EXPECT_EQ(editor.breakpoint.breakpointtype, TBreakpointType::btCall);
  EXPECT_EQ(editor.breakpoint.functionname, "bar");
  EXPECT_TRUE(editor.breakpoint.temporary);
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
  EXPECT_EQ(editor.ComboBox1->currentIndex(), -1);
  EXPECT_EQ(EnabledControls(editor), (Names{"ComboBox2", "Edit5", "ComboBox3", "Button1"}));
  TypeInto(editor.Edit5, "4");
  PressOk();
  EXPECT_EQ(editor.breakpoint.breakpointtype, TBreakpointType::btConditional);
  EXPECT_EQ(editor.breakpoint.expression, "$i == 3");
  EXPECT_EQ(editor.breakpoint.hit_value, 4);
}

TEST_F(BreakpointEditorTest, UnknownHitConditionSelectsNothingAndStoresEmpty) {
  TBreakpoint bp;
  bp.breakpointtype = TBreakpointType::btLine;
  editor.SetBreakpoint(bp);
  EXPECT_EQ(editor.ComboBox3->currentIndex(), -1);
  PressOk();
  EXPECT_EQ(editor.breakpoint.hit_condition, "");
}

TEST_F(BreakpointEditorTest, CancelRejects) {
  ChooseEntry(editor.ComboBox1, "line");
  QTest::mouseClick(editor.Button2, Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Rejected);
}

}  // namespace
