// Drives the stack and breakpoint windows the way a user does: clicks on
// rows, popup menus, entries chosen from drop-down lists, typing, and a
// modal dialog worked while its event loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "windows/DebugBreakpointEditForm.h"
#include "windows/DebugBreakpointsForm.h"

// Own namespace: the other window tests of this program have helpers too.
namespace bpforms_test {

// The texts of one row, column by column.
inline std::vector<std::string> RowTexts(const QTreeView* view, int row) {
  const QAbstractItemModel* model = view->model();
  std::vector<std::string> out;
  for (int c = 0; c < model->columnCount(); ++c)
    out.push_back(model->index(row, c).data(Qt::DisplayRole).toString().toStdString());
  return out;
}

inline std::vector<std::string> HeaderTexts(const QTreeView* view) {
  const QAbstractItemModel* model = view->model();
  std::vector<std::string> out;
  for (int c = 0; c < model->columnCount(); ++c)
    out.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
  return out;
}

// The middle of a row's second column: on the row, away from its icon.
inline QPoint RowPoint(const QTreeView* view, int row) {
  return view->visualRect(view->model()->index(row, 1)).center();
}

// A point below the last row, where no row is.
inline QPoint EmptyPoint(const QTreeView* view) {
  return QPoint(10, view->viewport()->height() - 3);
}

inline void ClickRow(QTreeView* view, int row) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, RowPoint(view, row));
}

// The events of a real double-click: press, release, double-click, release.
inline void DoubleClickAt(QTreeView* view, QPoint at) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

// Right-clicks at the point and returns the menu that opened, or null. The
// click moves the focus as it does for a user; the context-menu request that
// the window system makes of a real click is sent here.
inline QMenu* OpenPopup(QTreeView* view, QMenu* menu, QPoint at) {
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &request);
  if (!menu->isVisible()) {
    ADD_FAILURE() << "no popup menu opened";
    return nullptr;
  }
  return menu;
}

// Clicks a menu item as the user does; a disabled item does nothing.
inline void Choose(QMenu* menu, QAction* action) {
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Opens the drop-down list and clicks the entry with the text.
inline void ChooseEntry(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  box->showPopup();
  QAbstractItemView* list = box->view();
  const QRect rect = list->visualRect(list->model()->index(index, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  ASSERT_EQ(box->currentText(), text);
}

// Replaces an edit's text by typing.
inline void TypeInto(QLineEdit* edit, const QString& text) {
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Runs the step on the breakpoint editor once it runs modally. A dialog that
// never opens is a failure, reported when the test ends without the step.
class ModalEditor {
 public:
  void Then(std::function<void(TDebugBreakpointEditForm&)> step) {
    step_ = std::move(step);
    ran_ = false;
    Poll(0);
  }
  bool Ran() const { return ran_; }

 private:
  void Poll(int tries) {
    QTimer::singleShot(0, &context_, [this, tries] {
      auto* editor = qobject_cast<TDebugBreakpointEditForm*>(QApplication::activeModalWidget());
      if (editor == nullptr) {
        if (tries < 1000) Poll(tries + 1);
        return;
      }
      ran_ = true;
      step_(*editor);
    });
  }
  // Pending polls end with the object.
  QObject context_;
  std::function<void(TDebugBreakpointEditForm&)> step_;
  bool ran_ = false;
};

// The names of the editor's controls that are enabled, in row order.
inline std::vector<std::string> EnabledControls(const TDebugBreakpointEditForm& editor) {
  const QWidget* controls[] = {editor.TypeBox, editor.StateBox, editor.FilenameEdit, editor.LineNumberEdit,
                               editor.FunctionEdit,     editor.ClassEdit,     editor.TemporaryBox, editor.ExceptionEdit,
                               editor.HitValueEdit,     editor.HitConditionBox, editor.ExpressionEdit,   editor.LogMessageEdit,
                               editor.OkButton};
  std::vector<std::string> out;
  for (const QWidget* w : controls)
    if (w->isEnabled()) out.push_back(w->objectName().toStdString());
  return out;
}

// A breakpoints window with recorded callbacks.
class BreakpointsWindowTest : public ::testing::Test {
 protected:
  BreakpointsWindowTest() {
    form.resize(420, 240);
    form.show();
    auto record = [this](const char* what) {
      return [this, what](TDebugBreakpointsForm& sender, const TBreakpoint& bp) {
        EXPECT_EQ(&sender, &form);
        calls.push_back(std::string(what) + " " + bp.id);
        reported.push_back(bp);
      };
    };
    form.OnBreakpointAdd(record("add"));
    form.OnBreakpointEdit(record("edit"));
    form.OnBreakpointDelete(record("delete"));
  }

  std::vector<std::string> Ids() const {
    std::vector<std::string> out;
    for (const TBreakpoint& bp : form.breakpoints()) out.push_back(bp.id);
    return out;
  }

  // The menu item of the row (-1: of the empty area), chosen by the user.
  void Command(int row, QAction* action) {
    QTreeView* view = form.TreeView;
    QMenu* menu = OpenPopup(view, form.PopupMenu, row < 0 ? EmptyPoint(view) : RowPoint(view, row));
    if (menu != nullptr) Choose(menu, action);
  }

  TDebugBreakpointsForm form{nullptr};
  std::vector<std::string> calls;
  std::vector<TBreakpoint> reported;
  ModalEditor modal;
};

}  // namespace bpforms_test
