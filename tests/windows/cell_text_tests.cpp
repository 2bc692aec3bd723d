// Texts the tool windows never lose to a narrow column: every header caption
// fits at the windows' default sizes, the breakpoint cells keep what matters
// of a long path, the type names fit, and a cut cell shows its whole text
// as the tooltip a user gets by resting the pointer on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <functional>
#include <memory>

#include "var_fixture.h"
#include "window_fixture.h"
#include "windows/CellTexts.h"
#include "windows/DebugBreakpointsForm.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugStackForm.h"
#include "windows/DebugWatchForms.h"

namespace celltext_test {

// What the pointer resting on a cell shows; empty for no tooltip.
QString ToolTipAt(QTreeView* view, const QModelIndex& index) {
  QToolTip::hideText();
  for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(10);
  const QPoint at = view->visualRect(index).center();
  QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
  // A tooltip comes and goes through the event loop, a going one on a timer.
  QTest::qWait(400);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Whether the cell's text is drawn whole: the width Qt's own delegate asks
// for it fits the column.
bool Whole(QTreeView* view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(view);
  option.font = view->font();
  option.fontMetrics = view->fontMetrics();
  option.decorationSize = view->iconSize();
  const int needs = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
  return needs <= view->visualRect(index).width();
}

TBreakpoint Breakpoint(TBreakpointType type, const std::string& id) {
  TBreakpoint bp;
  bp.breakpointtype = type;
  bp.id = id;
  bp.enabled = true;
  return bp;
}

class CellTexts : public ::testing::Test {
 protected:
  void TearDown() override { QToolTip::hideText(); }
  TNppForm mainWindow{static_cast<TNppForm*>(nullptr)};
  FakeOwner owner;
};

TEST_F(CellTexts, NoColumnCutsItsHeaderCaptionAtTheDefaultSize) {
  const struct {
    const char* Name;
    std::function<TNppDockingForm*()> Make;
  } windows[] = {
      {"stack", [this] { return new TDebugStackForm(&mainWindow); }},
      {"breakpoints", [this] { return new TDebugBreakpointsForm(&mainWindow); }},
      {"local context", [this] { return new TDebugContextForm(&mainWindow, owner); }},
      {"watches", [this] { return new TDebugWatchForm(&mainWindow, owner); }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.Name);
    std::unique_ptr<TNppDockingForm> form(w.Make());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* view = form->findChild<QTreeView*>("tree");
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->header();
    for (int c = 0; c < header->count(); ++c) {
      EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
          << "column " << c << " " << view->model()->headerData(c, Qt::Horizontal).toString().toStdString();
      EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Interactive) << "column " << c;
    }
  }
}

TEST_F(CellTexts, BreakpointCellsKeepStateTypeAndLineOfALongPath) {
  TDebugBreakpointsForm form(&mainWindow);
  TBreakpoint line = Breakpoint(TBreakpointType::btLine, "1");
  line.filename = "/srv/" + std::string(180, 'd') + "/app/index.php";
  ASSERT_GE(line.filename.size(), 190u);
  line.lineno = 1234;
  line.temporary = true;
  line.enabled = false;
  TBreakpoint exception = Breakpoint(TBreakpointType::btException, "2");
  exception.exception = "RuntimeException";
  TBreakpoint conditional = Breakpoint(TBreakpointType::btConditional, "3");
  conditional.filename = "/w/a.php";
  conditional.lineno = 12;
  conditional.expression = "$count > 40";
  form.ShowBreakpoints({line, exception, conditional});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTreeView* view = form.TreeView;
  QAbstractItemModel* model = view->model();

  // State letters beside the icon and the longest type names, whole.
  EXPECT_TRUE(Whole(view, model->index(0, 0))) << "TD";
  EXPECT_TRUE(Whole(view, model->index(1, 1))) << "Exception";
  EXPECT_TRUE(Whole(view, model->index(2, 1))) << "Conditional";

  // The path is cut in its middle: the file name and line stay in sight.
  const QModelIndex data = model->index(0, 2);
  const QString full = data.data().toString();
  EXPECT_FALSE(Whole(view, data));
  auto* delegate = qobject_cast<TCellTextDelegate*>(view->itemDelegateForIndex(data));
  ASSERT_NE(delegate, nullptr);
  const QString shown = delegate->ShownText(*view, data);
  EXPECT_TRUE(shown.endsWith("/app/index.php:1234")) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("/srv/")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  // And whole in its tooltip.
  EXPECT_TRUE(ToolTipAt(view, data).contains(full)) << ToolTipAt(view, data).toStdString();
  // A cell that fits has none.
  EXPECT_EQ(ToolTipAt(view, model->index(1, 3)), "");

  // The condition is the cell's text; where it stops is told beside it.
  EXPECT_EQ(model->index(2, 2).data().toString(), "$count > 40");
  EXPECT_TRUE(ToolTipAt(view, model->index(2, 2)).contains("/w/a.php:12 if $count > 40"))
      << ToolTipAt(view, model->index(2, 2)).toStdString();
}

// A frame's file keeps its name in sight: the folders lose their middle.
TEST_F(CellTexts, AStackFramesLongPathKeepsItsFileName) {
  TDebugStackForm form(&mainWindow);
  TStackItem frame;
  frame.filename = "/tmp/vireo-session-shot-GxCCmw/" + std::string(40, 'd') + "/hello.php";
  frame.lineno = 15;
  frame.where = "{main}";
  frame.stacktype = "file";
  form.SetStack({frame});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTreeView* view = form.TreeView;
  const QModelIndex file = view->model()->index(0, 1);
  ASSERT_FALSE(Whole(view, file)) << "the path must not fit its column";
  auto* delegate = qobject_cast<TCellTextDelegate*>(view->itemDelegateForIndex(file));
  ASSERT_NE(delegate, nullptr);
  const QString shown = delegate->ShownText(*view, file);
  EXPECT_TRUE(shown.endsWith("/hello.php")) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("/tmp/")) << shown.toStdString();
  EXPECT_TRUE(ToolTipAt(view, file).contains(file.data().toString())) << ToolTipAt(view, file).toStdString();
}

using VarCells = vartest::VarWindowTest<TDebugContextForm>;

TEST_F(VarCells, TypesFitTheLastColumnFillsAndACutValueIsItsTooltip) {
  using vartest::Prop;
  const std::string longValue = "<b>" + std::string(300, 'v') + "</b>";
  Show({Prop("$s", "$s", "string", longValue), Prop("$o", "$o", "object", {}, "Point"),
        Prop("$i", "$i", "int", "7")});
  ASSERT_EQ(model()->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    const QModelIndex type = model()->index(row, 2);
    EXPECT_TRUE(Whole(view(), type)) << type.data().toString().toStdString();
  }
  QHeaderView* header = view()->header();
  EXPECT_TRUE(header->stretchLastSection());
  form->resize(900, 300);
  QApplication::processEvents();
  EXPECT_EQ(header->sectionViewportPosition(2) + header->sectionSize(2), view()->viewport()->width());

  // The value's own markup is shown as text, not taken as markup.
  const QModelIndex value = Find({"$s"}).siblingAtColumn(1);
  const QString tip = ToolTipAt(view(), value);
  EXPECT_TRUE(tip.contains(QString::fromStdString("&lt;b&gt;" + std::string(300, 'v'))))
      << tip.toStdString();
  EXPECT_EQ(ToolTipAt(view(), Find({"$i"}).siblingAtColumn(1)), "");
}

}  // namespace celltext_test

namespace celltext_test {

TEST(ElidePath, KeepsTheFileNameAndLineWhole) {
  const QFontMetrics metrics(QApplication::font());
  const QString path = "/srv/www/" + QString(60, u'd') + "/lib/shapes.php:28";
  const int tailWidth = metrics.horizontalAdvance("/shapes.php:28");
  const struct {
    const char* Name;
    QString Text;
    int Width;
    QString Start, End;
  } cases[] = {
      {"fits", "/a/b.php:3", 1000, "/a/b.php:3", "/a/b.php:3"},
      {"directories cut in their middle", path, tailWidth + metrics.horizontalAdvance("/srv/ww…dd/l"), "/srv",
       "d/lib/shapes.php:28"},
      // No room for any directory: the name keeps its end.
      {"name too long", path, tailWidth / 2, QString(QChar(0x2026)), ":28"},
      {"no directory", QString(80, u'x') + ".php:1", 100, QString(QChar(0x2026)), "x.php:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString shown = ElidePathKeepingName(c.Text, metrics, c.Width);
    EXPECT_LE(metrics.horizontalAdvance(shown), c.Width) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(c.Start)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.End)) << shown.toStdString();
  }
}

// A saved layout's widths come back, but a column the user never resized
// takes the width its window starts it with now, which may have grown since
// the layout was saved.
TEST(RestoreColumns, AWidthTheUserSetStaysAnUntouchedOneFollowsTheNewStart) {
  QStandardItemModel model(0, 3);
  const auto header = [&model](const QList<int>& widths) {
    auto view = std::make_unique<QTreeView>();
    view->setModel(&model);
    view->header()->setStretchLastSection(true);
    for (int i = 0; i < widths.size(); ++i) view->header()->resizeSection(i, widths[i]);
    return view;
  };
  const struct {
    const char* Name;
    int Saved;                // the first column's width at shutdown
    QList<int> StartedWith;   // the widths the window started with then
    int Expected;
  } cases[] = {
      {"untouched", 100, {100, 150, 40}, 140},
      {"narrowed by the user", 60, {100, 150, 40}, 60},
      {"widened by the user", 200, {100, 150, 40}, 200},
      {"a layout that kept no starts", 100, {}, 100},
      {"starts of fewer columns", 100, {90}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto before = header({100, 150, 40});
    before->header()->resizeSection(0, c.Saved);
    const QByteArray state = before->header()->saveState();
    auto after = header({140, 170, 40});
    ASSERT_TRUE(RestoreColumns(*after->header(), state, c.StartedWith));
    EXPECT_EQ(after->header()->sectionSize(0), c.Expected);
    EXPECT_EQ(after->header()->sectionSize(1), c.StartedWith.size() > 1 ? 170 : 150) << "the second column";
  }
  auto view = header({140, 170, 40});
  EXPECT_FALSE(RestoreColumns(*view->header(), "no header state", {100, 150, 40}));
  EXPECT_EQ(SectionWidths(*view->header()).mid(0, 2), (QList<int>{140, 170}));
}

}  // namespace celltext_test
