// The engine's breakpoint list arriving while the breakpoint editor is open:
// the dialog's event loop keeps the connection reading, the list is replaced
// under the dialog, and Ok then works on the list as it is.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

#include "protocol/DbgpWinSocket.h"
#include "support/FakeTransport.h"
#include "windows/stack_breakpoint_fixture.h"

namespace {

using namespace bpforms_test;
using Names = std::vector<std::string>;

class NoticeRecorder : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class NoEvents : public IEventPump {
 public:
  void ProcessPendingEvents() override {}
};

std::string LineItem(const std::string& id, const std::string& file, int line, int hits = 0) {
  return "<breakpoint type=\"line\" filename=\"file:///srv/www/" + file + "\" lineno=\"" +
         std::to_string(line) + "\" state=\"enabled\" hit_count=\"" + std::to_string(hits) +
         "\" hit_value=\"0\" id=\"" + id + "\"></breakpoint>";
}

// A breakpoint_list reply in wire form.
std::string ListReply(const std::string& items) {
  return Packet(Xml("<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_list\" "
                    "transaction_id=\"9\">" + items + "</response>"));
}

TBreakpoint LineBp(const std::string& id, const std::string& file, int line, int sci) {
  TBreakpoint bp;
  bp.id = id;
  bp.sci_handler = sci;
  bp.filename = "/srv/www/" + file;
  bp.lineno = line;
  bp.state = true;
  bp.hit_condition = ">=";
  return bp;
}

class ListUnderOpenEditor : public BreakpointsWindowTest {
 protected:
  ListUnderOpenEditor() {
    auto t = std::make_unique<FakeTransport>();
    transport = t.get();
    sock = std::make_unique<TDbgpWinSocket>(std::move(t), notices, events);
    // Engine files are local ones: file:///srv/www/a.php is /srv/www/a.php.
    sock->local_setup = true;
    // As the main window does with every breakpoint_list reply.
    sock->OnDbgpBreakpoints([this](TDbgpWinSocket&, const TBreakpoints& list) { form.SetBreakpoints(list); });
    form.SetBreakpoints({LineBp("1", "a.php", 5, 11), LineBp("2", "b.php", 7, 12)});
  }

  // Edits the second row: types a new line number, lets the engine's list
  // arrive through the connection while the dialog is open, then presses Ok.
  void EditSecondRowWhile(const std::string& items) {
    modal.Then([this, items](TDebugBreakpointEditForm1& editor) {
      TypeInto(editor.Edit2, "40");
      QTimer::singleShot(0, &context, [this, items, &editor] {
        transport->Deliver(ListReply(items));
        sock->ReadDBGP();
        list_under_dialog = Ids();
        QTest::mouseClick(editor.Button1, Qt::LeftButton);
      });
    });
    Command(1, form.Editbreakpoint1);
    ASSERT_TRUE(modal.Ran());
  }

  NoticeRecorder notices;
  NoEvents events;
  FakeTransport* transport = nullptr;
  std::unique_ptr<TDbgpWinSocket> sock;
  QObject context;
  Names list_under_dialog;
};

TEST_F(ListUnderOpenEditor, OkFindsTheEntryByIdInTheNewList) {
  // The edited entry moves to the front, so its old row now shows another.
  EditSecondRowWhile(LineItem("2", "b.php", 7, 1) + LineItem("7", "c.php", 3) + LineItem("1", "a.php", 5));
  EXPECT_EQ(list_under_dialog, (Names{"2", "7", "1"}));
  EXPECT_EQ(Ids(), (Names{"2", "7", "1"}));
  EXPECT_EQ(form.breakpoints()[0].lineno, 40);
  EXPECT_EQ(form.breakpoints()[0].sci_handler, 12);
  EXPECT_EQ(form.breakpoints()[1].lineno, 3);
  EXPECT_EQ(form.breakpoints()[2].lineno, 5);
  EXPECT_EQ(RowTexts(form.VirtualStringTree1, 0)[2], "/srv/www/b.php:40");
  EXPECT_EQ(RowTexts(form.VirtualStringTree1, 1)[2], "/srv/www/c.php:3");
  EXPECT_EQ(calls, (Names{"edit 2"}));
  EXPECT_TRUE(notices.texts.empty());
}

TEST_F(ListUnderOpenEditor, EntryGoneFromTheNewListLeavesThatList) {
  EditSecondRowWhile(LineItem("1", "a.php", 5, 2));
  EXPECT_EQ(list_under_dialog, (Names{"1"}));
  ASSERT_EQ(Ids(), (Names{"1"}));
  EXPECT_EQ(form.breakpoints()[0].lineno, 5);
  EXPECT_EQ(form.breakpoints()[0].hit_count, 2);
  EXPECT_EQ(form.breakpoints()[0].sci_handler, 11);
  ASSERT_EQ(form.VirtualStringTree1->model()->rowCount(), 1);
  EXPECT_EQ(RowTexts(form.VirtualStringTree1, 0), (Names{"E", "Line", "/srv/www/a.php:5", "2"}));
  // The change is still reported; the engine's next list settles it.
  ASSERT_EQ(calls, (Names{"edit 2"}));
  EXPECT_EQ(reported[0].lineno, 40);
  EXPECT_TRUE(notices.texts.empty());
}

TEST_F(ListUnderOpenEditor, AddedBreakpointJoinsTheNewListWithAFreeLocalId) {
  modal.Then([this](TDebugBreakpointEditForm1& editor) {
    ChooseEntry(editor.ComboBox1, "line");
    TypeInto(editor.Edit1, "/srv/www/d.php");
    QTimer::singleShot(0, &context, [this, &editor] {
      transport->Deliver(
          ListReply(LineItem("3", "a.php", 5) + LineItem("2", "b.php", 7) + LineItem("9", "e.php", 1)));
      sock->ReadDBGP();
      QTest::mouseClick(editor.Button1, Qt::LeftButton);
    });
  });
  Command(-1, form.Addbreakpoint1);
  ASSERT_TRUE(modal.Ran());
  EXPECT_EQ(Ids(), (Names{"3", "2", "9", "4"}));
  EXPECT_EQ(form.breakpoints()[3].filename, "/srv/www/d.php");
  EXPECT_EQ(calls, (Names{"add "}));
}

}  // namespace
