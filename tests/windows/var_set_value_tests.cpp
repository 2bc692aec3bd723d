// "Set value" on a row of a variable tree (F2 or the context menu): the new
// text goes to the engine as property_set, the row shows the engine's answer,
// and an error is shown while the old value stays.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "var_fixture.h"

namespace {

using vartest::Prop;

class VarSetValueTest : public vartest::VarWindowTest<TDebugVarForm> {
 protected:
  // F2 on the row, the text typed over the old one, Enter.
  void TypeNewValue(const QModelIndex& row, const QString& text) {
    Click(row);
    QTest::keyClick(view(), Qt::Key_F2);
    auto* editor = view()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "F2 opened no editor";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
  }
};

TEST_F(VarSetValueTest, NewValueGoesToTheEngineAndTheRowShowsItsAnswer) {
  form->SetScope(0, 1);
  Show({Prop("$n", "$n", "int", "5"), Prop("$s", "$s", "string", "old")});
  Show({Prop("$n", "$n", "int", "5"), Prop("$s", "$s", "string", "old")});
  ASSERT_FALSE(Red(Find({"$n"})));
  AnswerCommand("property_set", R"(success="1")");
  AnswerCommand("property_get", "", vartest::PropXml("$n", "$n", "int", "42"));
  TypeNewValue(Find({"$n"}), "41 + 1");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"property_set -n $n -d 1 -c 0 -l 6 -- NDEgKyAx",
                                              "property_get -n $n -d 1 -c 0"}));
  EXPECT_EQ(Find({"$n"}).siblingAtColumn(1).data().toString(), "42");
  EXPECT_TRUE(Red(Find({"$n"})));
}

TEST_F(VarSetValueTest, AnErrorIsShownAndTheOldValueStays) {
  Show({Prop("$n", "$n", "int", "5")});
  AnswerCommand("property_set", R"(success="0")");
  // The box is modal: a user reads it and closes it.
  QString shown;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  closer.start();
  TypeNewValue(Find({"$n"}), "1 +");
  // Shown without a loop of its own: the answer's handling has returned.
  QDeadlineTimer deadline(5000);
  while (shown.isEmpty() && !deadline.hasExpired()) QTest::qWait(5);
  EXPECT_NE(shown.indexOf("Setting $n failed: The engine did not set $n to 1 +"), -1) << shown.toStdString();
  EXPECT_EQ(Find({"$n"}).siblingAtColumn(1).data().toString(), "5");
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(VarSetValueTest, OnlyScalarsWithANameCanBeSet) {
  TPropertyItem unnamed = Prop("?", "", "int", "3");
  Show({vartest::Lazy(Prop("$a", "$a", "array")), unnamed, Prop("$n", "$n", "int", "5")});
  for (const char* name : {"$a", ""}) {
    Click(Find({name}));
    QTest::keyClick(view(), Qt::Key_F2);
    EXPECT_EQ(view()->findChild<QLineEdit*>(), nullptr) << name;
    form->UpdateMenu();
    EXPECT_FALSE(form->SetValueAction->isEnabled()) << name;
  }
  Click(Find({"$n"}));
  form->UpdateMenu();
  EXPECT_TRUE(form->SetValueAction->isEnabled());
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
