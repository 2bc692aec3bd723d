// Shared pieces of the variable tree tests: property lists built in a line,
// a window on a scripted connection, and the moves of a user on the real
// tree widget (header clicks, expanding, double-clicks, the context menu).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protocol/DbgpConnection.h"
#include "support/FakeTransport.h"
#include "window_fixture.h"
#include "windows/DebugVarForms.h"

namespace vartest {

inline TPropertyItem Prop(const std::string& name, const std::string& fullname, const std::string& type,
                          const std::string& data = {}, const std::string& classname = {}) {
  TPropertyItem p;
  p.name = name;
  p.fullname = fullname;
  p.datatype = type;
  p.data = data;
  p.classname = classname;
  p.numchildren = "0";
  return p;
}

// A property with children sent along; the list is released by the
// fixture's Keep.
inline TPropertyItem Parent(TPropertyItem p, TPropertyItems children) {
  p.haschildren = true;
  p.numchildren = std::to_string(children.size());
  p.children = new TPropertyItems(std::move(children));
  return p;
}

// A property whose children the engine did not send.
inline TPropertyItem Lazy(TPropertyItem p, int numchildren = 2) {
  p.haschildren = true;
  p.numchildren = std::to_string(numchildren);
  return p;
}

// A window of type Form owned by a main window, on a connection in the
// break state, shown off screen.
template <class Form>
class VarWindowTest : public ::testing::Test {
 protected:
  VarWindowTest() {
    auto transport = std::make_unique<FakeTransport>();
    t = transport.get();
    sock = std::make_unique<TDbgpConnection>(std::move(transport), messages);
    sock->state = TDbgpState::dsBreak;
    owner.active = sock.get();
    form = new Form(&mainWindow, owner);
    // Every change the model reports must name a row the tree has now; a
    // load that outlived its node would name a row of an old tree.
    auto live = [this](const QModelIndex& i, const char* what) {
      if (i.isValid() && model()->index(i.row(), i.column(), model()->parent(i)) != i)
        ADD_FAILURE() << what << " names a row that is not in the tree";
    };
    QObject::connect(model(), &QAbstractItemModel::rowsAboutToBeInserted, form,
                     [live](const QModelIndex& parent, int, int) { live(parent, "an insertion"); });
    QObject::connect(model(), &QAbstractItemModel::dataChanged, form,
                     [live](const QModelIndex& first, const QModelIndex& last) {
                       live(first, "a change");
                       live(last, "a change");
                     });
    form->resize(420, 300);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
  }
  ~VarWindowTest() override {
    delete form;
    for (auto& list : kept) FreePropertyChildren(list);
  }

  // Keeps a list (and the children it links) until the test ends.
  const TPropertyItems& Keep(TPropertyItems list) { return kept.emplace_back(std::move(list)); }
  void Show(TPropertyItems list) { form->SetVars(Keep(std::move(list))); }

  QTreeView* view() const { return form->TreeView; }
  QAbstractItemModel* model() const { return view()->model(); }

  // The row reached by column-0 texts as shown, from the top level down.
  QModelIndex Find(const std::vector<QString>& path) const {
    QModelIndex parent;
    for (const QString& text : path) {
      QModelIndex found;
      for (int r = 0; r < model()->rowCount(parent); ++r) {
        const QModelIndex i = model()->index(r, 0, parent);
        if (i.data().toString() == text) {
          found = i;
          break;
        }
      }
      EXPECT_TRUE(found.isValid()) << "no row " << text.toStdString();
      if (!found.isValid()) return {};
      parent = found;
    }
    return parent;
  }

  // The texts of one column below parent, in the order shown.
  QStringList Column(const QModelIndex& parent, int column) const {
    QStringList out;
    for (int r = 0; r < model()->rowCount(parent); ++r) out << model()->index(r, column, parent).data().toString();
    return out;
  }

  // Red in every column, as the view's delegate is told to draw it.
  bool Red(const QModelIndex& row) const {
    int red = 0;
    for (int c = 0; c < model()->columnCount(); ++c) {
      const QVariant v = row.siblingAtColumn(c).data(Qt::ForegroundRole);
      if (v.canConvert<QBrush>() && v.value<QBrush>().color() == QColor(Qt::red)) ++red;
    }
    EXPECT_TRUE(red == 0 || red == model()->columnCount()) << "red in only some columns";
    return red == model()->columnCount();
  }

  // Runs what the event loop has queued (layouts and deferred loads), and
  // lets the engine answer the property requests sent meanwhile with the
  // answers queued by AnswerWaiting, in the order they were sent.
  void Settle() {
    do {
      for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    } while (AnswerNext());
  }

  void ClickHeader(int section) {
    QHeaderView* header = view()->header();
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  }

  // A click on the expand mark of a row, then whatever loading it queued.
  void ClickExpandMark(const QModelIndex& row) {
    view()->scrollTo(row);
    const QRect r = view()->visualRect(row);
    ASSERT_TRUE(r.isValid());
    const QPoint mark(r.left() - view()->indentation() / 2, r.center().y());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, mark);
    Settle();
  }

  void Click(const QModelIndex& row) {
    view()->scrollTo(row);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(row).center());
  }

  // The events of a real double-click: QTest's double-click alone is a
  // single event, which a view takes for a press.
  void DoubleClick(const QModelIndex& row) {
    view()->scrollTo(row);
    const QPoint at = view()->visualRect(row).center();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, at);
  }

  // The context menu as the user opens it on the tree, at pos of the
  // tree's viewport.
  void OpenPopup(QPoint pos = QPoint(5, 5)) {
    QWidget* viewport = view()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    ASSERT_TRUE(form->PopupMenu->isVisible());
  }

  void Choose(QAction* action) {
    OpenPopup();
    QTest::mouseClick(form->PopupMenu, Qt::LeftButton, {}, form->PopupMenu->actionGeometry(action).center());
    EXPECT_FALSE(form->PopupMenu->isVisible());
  }

  // The engine answers the next property request not answered yet with
  // inner as the content of its response, once Settle sees it sent.
  void AnswerWaiting(const std::string& inner) { answers.push_back({"property_get", "", inner}); }
  // The same for a command of another name, with attrs on the response.
  void AnswerCommand(const std::string& command, const std::string& attrs, const std::string& inner = {}) {
    answers.push_back({command, attrs, inner});
  }
  // Answers the oldest property request (get or set) not answered yet with
  // the next queued answer; false when there is no such request or no answer.
  bool AnswerNext() {
    if (answers.empty()) return false;
    for (const std::string& line : t->Lines()) {
      if (line.rfind("property_get -i ", 0) != 0 && line.rfind("property_set -i ", 0) != 0) continue;
      const std::string id = line.substr(16, line.find(' ', 16) - 16);
      if (!answered_ids.insert(id).second) continue;
      const TAnswer answer = answers.front();
      answers.pop_front();
      t->Deliver(Packet(Xml("<response command=\"" + answer.command + "\" transaction_id=\"" + id + "\" " +
                            answer.attrs + ">" + answer.inner + "</response>")));
      sock->ReadDBGP();
      return true;
    }
    return false;
  }
  // The engine answers the request with that id, by hand: AnswerNext leaves
  // it alone, also before.
  void AnswerLater(const std::string& id) { answered_ids.insert(id); }
  void AnswerId(const std::string& id, const std::string& inner) {
    AnswerLater(id);
    t->Deliver(Packet(Xml(R"(<response command="property_get" transaction_id=")" + id + "\">" + inner +
                          "</response>")));
    sock->ReadDBGP();
  }
  // The id of the last command sent.
  std::string LastId() const {
    const std::string line = t->Lines().back();
    const size_t i = line.find(" -i ") + 4;
    return line.substr(i, line.find(' ', i) - i);
  }

  // Commands sent, without their transaction ids.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (std::string line : t->Lines()) {
      const size_t i = line.find(" -i ");
      if (i != std::string::npos) {
        const size_t end = line.find(' ', i + 4);
        line.erase(i, end == std::string::npos ? std::string::npos : end - i);
      }
      out.push_back(line);
    }
    return out;
  }

  UnexpectedMessages messages;
  struct TAnswer {
    std::string command, attrs, inner;
  };
  std::deque<TAnswer> answers;
  std::set<std::string> answered_ids;
  FakeTransport* t = nullptr;
  std::unique_ptr<TDbgpConnection> sock;
  FakeOwner owner;
  TNppForm mainWindow{static_cast<TNppForm*>(nullptr)};
  Form* form = nullptr;  // owned by mainWindow; deleted first
  std::deque<TPropertyItems> kept;
};

// Property elements as the engine sends them.
inline std::string PropXml(const std::string& name, const std::string& fullname, const std::string& type,
                           const std::string& value) {
  return "<property name=\"" + name + "\" fullname=\"" + fullname + "\" type=\"" + type + "\"><![CDATA[" +
         value + "]]></property>";
}
inline std::string ParentXml(const std::string& name, const std::string& fullname, const std::string& type,
                             int numchildren, const std::string& children) {
  return "<property name=\"" + name + "\" fullname=\"" + fullname + "\" type=\"" + type +
         "\" children=\"1\" numchildren=\"" + std::to_string(numchildren) + "\">" + children + "</property>";
}

// $items, an array of 42 elements sent in pages of 15: element i is valued
// value(i), i + 1 unless told otherwise.
inline std::string ItemValue(int i) { return std::to_string(i + 1); }
// The elements first..last, as the engine lists them.
inline std::string ItemsXml(int first, int last, const std::function<std::string(int)>& value = ItemValue) {
  std::string xml;
  for (int i = first; i <= last; ++i)
    xml += PropXml(std::to_string(i), "$items[" + std::to_string(i) + "]", "int", value(i));
  return xml;
}
// A page of $items as the answer to property_get -p page.
inline std::string ItemsPageXml(int page, int first, int last,
                                const std::function<std::string(int)>& value = ItemValue) {
  return R"(<property name="$items" fullname="$items" type="array" children="1" numchildren="42" page=")" +
         std::to_string(page) + R"(" pagesize="15">)" + ItemsXml(first, last, value) + "</property>";
}
// $items with its first page, as in a context listing.
inline TPropertyItem ItemsFirstPage() {
  TPropertyItems children;
  for (int i = 0; i < 15; ++i)
    children.push_back(Prop(std::to_string(i), "$items[" + std::to_string(i) + "]", "int", ItemValue(i)));
  TPropertyItem items = Parent(Prop("$items", "$items", "array"), std::move(children));
  items.numchildren = "42";
  items.pagesize = "15";
  return items;
}

}  // namespace vartest
