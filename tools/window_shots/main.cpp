// vireo-window-shots OUTPUT_DIR
//
// Shows each debug tool window with the data of a small PHP session and
// writes its content, without the window frame, to OUTPUT_DIR/<name>.png.
// Without a display it renders offscreen.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "windows/DebugBreakpointEditForm.h"
#include "windows/DebugBreakpointsForm.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugEditWatchForms.h"
#include "windows/DebugEvalForm.h"
#include "windows/DebugInspectorForm.h"
#include "windows/DebugOutputForm.h"
#include "windows/DebugRawForm.h"
#include "windows/DebugStackForm.h"
#include "windows/DebugWatchForms.h"

namespace {

// No engine is attached, so nothing can be loaded or evaluated.
class NoConnection : public IDebugFormOwner {
 public:
  TDbgpConnection* ActiveConnection() override { return nullptr; }
};

// Builds a property without children: the count is the text "0", and Parent or Lazy overwrite it
// on the copy they take. All values are text, so an int is passed as "42".
TPropertyItem Prop(const std::string& name, const std::string& fullname, const std::string& type,
                   const std::string& data = {}, const std::string& classname = {}) {
  TPropertyItem p;
  p.name = name;
  p.fullname = fullname;
  p.datatype = type;
  p.classname = classname;
  p.data = data;
  p.numchildren = "0";
  return p;
}

// The windows keep views of the lists they are given, and a child list is
// linked by a raw pointer; every list lives here until the program ends.
class PropertyStore {
 public:
  // The count is taken from the list before std::move hands its contents to the store, since a
  // moved-from list could report the wrong size. The item then points at the stored list, not at
  // the argument, which dies on return. For $list with three elements, numchildren becomes "3".
  TPropertyItem Parent(TPropertyItem p, TPropertyItems children) {
    p.haschildren = true;
    p.numchildren = std::to_string(children.size());
    p.children = &lists_.emplace_back(std::move(children));
    return p;
  }
  // Children the engine would send only when asked.
  static TPropertyItem Lazy(TPropertyItem p, int numchildren) {
    // Only the count is announced; no list is linked and nothing goes into the store, which is why
    // the method can be static. $_SERVER thus claims 38 children with none at hand.
    p.haschildren = true;
    p.numchildren = std::to_string(numchildren);
    return p;
  }
  // Takes the top-level list, while Parent stores the child lists. The reference stays valid
  // through later calls of either, so an earlier refresh remains readable after a newer one is
  // shown.
  const TPropertyItems& Keep(TPropertyItems list) { return lists_.emplace_back(std::move(list)); }

 private:
  // Must be a container that leaves its elements in place when it grows at the end. A vector could
  // reallocate, and every children pointer and reference handed out before would dangle. Lists are
  // only ever added.
  std::deque<TPropertyItems> lists_;
};

// One instance serves the whole run. A picture that cannot be written is reported and remembered,
// the remaining windows are still shot, and main turns the flag into exit status 1.
class Shooter {
 public:
  explicit Shooter(QString dir) : dir_(std::move(dir)) {}

  // size empty: the window keeps the size its layout or its own code gives.
  void Shoot(QWidget& window, const QString& name, QSize size = {}) {
    if (size.isValid()) window.resize(size);
    window.show();
    // Has to come between show and grab: the picture would otherwise be taken before the pending
    // layout and loading have run.
    Settle();
    const QString path = QDir(dir_).filePath(name + QStringLiteral(".png"));
    if (!window.grab().save(path)) {
      std::fprintf(stderr, "vireo-window-shots: cannot write %s\n", qPrintable(path));
      failed_ = true;
    }
    // Hidden, not destroyed: the watch and breakpoint windows are still needed as parents of the
    // dialogs that main shoots after them.
    window.hide();
  }
  bool Failed() const { return failed_; }

  // Layouts, deferred loads and repaints all wait in the event loop.
  static void Settle() {
    // Handling one event can post another, so a single pass may leave work behind. The fixed
    // number of passes bounds the wait, and processEvents returns at once when nothing is pending.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

 private:
  QString dir_;
  bool failed_ = false;
};

// Each call builds a fresh tree in which only $count varies. The child lists are already in the
// store on return, but the top-level list is not: the caller has to pass it to Keep before a
// window sees it.
TPropertyItems LocalVars(PropertyStore& store, const std::string& count) {
  return {
      Prop("$count", "$count", "int", count),
      store.Parent(Prop("$list", "$list", "array"), {Prop("0", "$list[0]", "int", "10"),
                                                     Prop("1", "$list[1]", "int", "9"),
                                                     Prop("2", "$list[2]", "string", "abc")}),
      store.Parent(Prop("$point", "$point", "object", {}, "Point"),
                   {Prop("x", "$point->x", "int", "3"), Prop("y", "$point->y", "float", "1.5")}),
      Prop("$name", "$name", "string", "Vireo"),
  };
}

TPropertyItems GlobalVars(PropertyStore& store) {
  // Three kinds of array side by side: $_GET with its one child loaded, $_POST empty with a count
  // of "0", and $_SERVER with children announced but not loaded.
  return {
      store.Parent(Prop("$_GET", "$_GET", "array"), {Prop("page", "$_GET['page']", "string", "2")}),
      Prop("$_POST", "$_POST", "array"),
      PropertyStore::Lazy(Prop("$_SERVER", "$_SERVER", "array"), 38),
      Prop("$debug", "$debug", "bool", "1"),
      Prop("$version", "$version", "string", "1.4.2"),
  };
}

// A cart of 42 items of which the engine sent the first page of 15, and a
// text cut at max_data.
TPropertyItems PagedVars(PropertyStore& store) {
  TPropertyItems items;
  for (int i = 0; i < 15; ++i)
    items.push_back(Prop(std::to_string(i), "$cart->items[" + std::to_string(i) + "]", "int", std::to_string(100 + i)));
  TPropertyItem list = store.Parent(Prop("items", "$cart->items", "array"), std::move(items));
  // Parent has just set the count to "15" from the children it was given, so the total must be
  // written afterwards. The item then says 42 with 15 linked, leaving 27 to fetch: pages of 15, 15
  // and 12.
  list.numchildren = "42";
  list.pagesize = "15";
  // The item is copied into the cart's child list, so its count and page size must be final by
  // now. The copy points to the same stored page of 15.
  TPropertyItem cart = store.Parent(Prop("$cart", "$cart", "object", {}, "Cart"), {list});
  TPropertyItem text = Prop("$note", "$note", "string", "Deliver to the back door, ring");
  // The data holds 30 characters while size states 1200; this difference is what shows the text as
  // cut.
  text.size = "1200";
  return {cart, text};
}

void ShowPaged(TDebugContextForm& form, PropertyStore& store) {
  form.SetVars(store.Keep(PagedVars(store)));
  QTreeView* view = form.TreeView;
  // Relies on the order in PagedVars: $cart is the first top-level item and items its only child,
  // so both are found at row 0 of their level.
  const QModelIndex cart = view->model()->index(0, 0);
  view->setExpanded(cart, true);
  view->setExpanded(view->model()->index(0, 0, cart), true);
  view->header()->resizeSection(1, 260);
  view->header()->resizeSection(2, 90);
}

// Two refreshes, as after two breaks: $count has changed in between, and
// the user opened $list after the first.
void ShowLocalContext(TDebugContextForm& form, PropertyStore& store) {
  form.SetVars(store.Keep(LocalVars(store, "41")));
  QTreeView* view = form.TreeView;
  // The row is found by its displayed name, so the order in LocalVars may change. It is expanded
  // between the two SetVars calls because the second one has to meet an already opened $list.
  for (int r = 0; r < view->model()->rowCount(); ++r) {
    const QModelIndex row = view->model()->index(r, 0);
    if (row.data().toString() == QLatin1String("$list")) view->setExpanded(row, true);
  }
  form.SetVars(store.Keep(LocalVars(store, "42")));
  form.ShowState("Frame 1: Shop->checkout() at Shop.php:58", false);
}

// Refreshed by hand at an earlier break; the engine has stepped since.
void ShowGlobalContext(TDebugContextForm& form, PropertyStore& store) {
  form.SetVars(store.Keep(GlobalVars(store)));
  // Same values as the first time, so this refresh brings no change, unlike the one in
  // ShowLocalContext.
  form.SetVars(store.Keep(GlobalVars(store)));
  form.ShowState({}, true);
}

// The owner evaluates each watch and shows the results; the first one's
// value has changed since the previous break.
void ShowWatches(TDebugWatchForm& form, PropertyStore& store) {
  for (const char* expression : {"$count * 2", "$point->x"}) {
    TPropertyItem watch;
    watch.fullname = expression;
    form.watches.push_back(watch);
  }
  // The results stand in the same order as the expressions added above. 82 and 84 are twice the 41
  // and 42 that ShowLocalContext gives $count, while $point->x stays 3, so just the first row
  // differs.
  auto results = [](const std::string& doubled) {
    return TPropertyItems{Prop("$count * 2", "$count * 2", "int", doubled),
                          Prop("$point->x", "$point->x", "int", "3")};
  };
  form.SetVars(store.Keep(results("82")));
  form.SetVars(store.Keep(results("84")));
}

// Innermost frame first: level 0 is where execution stands, and {main} comes last with the highest
// level.
TStackList Stack() {
  return {
      {0, "file", "/home/me/www/lib/Point.php", 14, "Point->move"},
      {1, "file", "/home/me/www/lib/shapes.php", 31, "shift_all"},
      {2, "file", "/home/me/www/index.php", 7, "{main}"},
  };
}

TBreakpoints Breakpoints() {
  // Creates all five entries up front; fields not assigned below keep their defaults. Together
  // they cover four types, enabled and disabled entries, and temporary ones with and without a hit
  // count.
  TBreakpoints list(5);
  list[0].id = "100001";
  list[0].breakpointtype = TBreakpointType::btLine;
  list[0].filename = "/home/me/www/index.php";
  list[0].lineno = 7;
  list[0].enabled = true;
  list[0].hit_count = 1;
  list[1].id = "100002";
  list[1].breakpointtype = TBreakpointType::btLine;
  list[1].filename = "/home/me/www/lib/shapes.php";
  list[1].lineno = 28;
  list[1].enabled = false;
  list[2].id = "100003";
  list[2].breakpointtype = TBreakpointType::btCall;
  list[2].classname = "Point";
  list[2].functionname = "move";
  list[2].enabled = true;
  list[2].temporary = true;
  list[2].hit_count = 3;
  list[3].id = "100004";
  list[3].breakpointtype = TBreakpointType::btException;
  list[3].exception = "RuntimeException";
  list[3].enabled = true;
  list[4].id = "100005";
  list[4].breakpointtype = TBreakpointType::btConditional;
  list[4].expression = "$count > 40";
  list[4].enabled = false;
  list[4].temporary = true;
  return list;
}

// Each response repeats the number of its command: "-i 2" is answered by transaction_id="2". Keep
// the pairs matched when adding lines.
std::vector<std::string> RawTraffic() {
  const std::string ns = "xmlns=\"urn:debugger_protocol_v1\"";
  return {
      "----",
      "Recv: <init " + ns +
          " fileuri=\"file:///home/me/www/index.php\" language=\"PHP\" protocol_version=\"1.0\" "
          "appid=\"4711\" idekey=\"vireo\"/>",
      "Send: feature_set -i 1 -n max_depth -v 1",
      "Recv: <response " + ns + " command=\"feature_set\" transaction_id=\"1\" feature=\"max_depth\" success=\"1\"/>",
      "Send: step_into -i 2",
      "Recv: <response " + ns + " command=\"step_into\" transaction_id=\"2\" status=\"break\" reason=\"ok\"/>",
      "Send: stack_get -i 3",
      "Recv: <response " + ns + " command=\"stack_get\" transaction_id=\"3\"><stack where=\"{main}\" level=\"0\" "
          "type=\"file\" filename=\"file:///home/me/www/index.php\" lineno=\"3\"/></response>",
      "----",
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication constructor, which is where Qt chooses its platform plugin. A
  // value set by the caller stays in force.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Checked after QApplication has removed the options Qt itself understands from argc and argv,
  // so "-style fusion out" still counts as one argument.
  if (argc != 2) {
    std::fprintf(stderr, "usage: vireo-window-shots OUTPUT_DIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "vireo-window-shots: cannot create %s\n", argv[1]);
    return 1;
  }

  // These objects are declared ahead of the windows and so destroyed after them. The store in
  // particular must outlive every window that views its lists.
  NoConnection owner;
  TNppForm mainWindow{static_cast<TNppForm*>(nullptr)};
  PropertyStore store;
  Shooter shooter(dir);
  const QSize tool(420, 260);

  TDebugContextForm local(&mainWindow, owner);
  local.setWindowTitle(QStringLiteral("Local context"));
  ShowLocalContext(local, store);
  shooter.Shoot(local, QStringLiteral("local-context"), tool);

  TDebugContextForm global(&mainWindow, owner);
  global.setWindowTitle(QStringLiteral("Global context"));
  ShowGlobalContext(global, store);
  shooter.Shoot(global, QStringLiteral("global-context"), tool);

  TDebugWatchForm watches(&mainWindow, owner);
  ShowWatches(watches, store);
  shooter.Shoot(watches, QStringLiteral("watches"), tool);

  TDebugEditWatchForm addWatch(&watches);
  addWatch.Expression->setText(QStringLiteral("$list[2]"));
  shooter.Shoot(addWatch, QStringLiteral("add-watch"));

  TDebugInspectorForm inspector(&mainWindow);
  inspector.SetData(QStringLiteral("Dear Vireo user,\nyour order #1042 has shipped."));
  shooter.Shoot(inspector, QStringLiteral("inspector"), tool);

  TDebugStackForm stack(&mainWindow);
  stack.SetStack(Stack());
  // Wide enough for the last column, Type, which a narrower window scrolls
  // out of sight.
  shooter.Shoot(stack, QStringLiteral("stack"), QSize(540, 260));

  TDebugBreakpointsForm breakpoints(&mainWindow);
  breakpoints.ShowBreakpoints(Breakpoints());
  shooter.Shoot(breakpoints, QStringLiteral("breakpoints"), tool);

  TDebugBreakpointEditForm editor(&breakpoints);
  // Selected by text, not by position. Without an entry "line", findText would return -1 and the
  // box would be left with no selection.
  editor.TypeBox->setCurrentIndex(editor.TypeBox->findText(QStringLiteral("line")));
  editor.FilenameEdit->setText(QStringLiteral("/home/me/www/lib/Point.php"));
  editor.LineNumberEdit->setText(QStringLiteral("14"));
  editor.ExpressionEdit->setText(QStringLiteral("$x < 0"));
  editor.LogMessageEdit->setText(QStringLiteral("negative x: {$x}"));
  shooter.Shoot(editor, QStringLiteral("breakpoint-edit"));

  TDebugRawForm raw(&mainWindow, owner);
  raw.AddLines(RawTraffic());
  // Number 4 continues the sequence, as the traffic above ends with command 3.
  raw.CommandBox->setEditText(QStringLiteral("context_get -i 4 -d 0 -c 0"));
  shooter.Shoot(raw, QStringLiteral("raw"), QSize(480, 260));

  TDebugEvalForm eval(&mainWindow);
  eval.ExpressionBox->addItem(QStringLiteral("$count"));
  // Changes just the text in the edit field; $count remains the one entry in the list.
  eval.ExpressionBox->setEditText(QStringLiteral("$point->x * $list[0]"));
  shooter.Shoot(eval, QStringLiteral("eval"));

  TDebugContextForm paged(&mainWindow, owner);
  paged.setWindowTitle(QStringLiteral("Local context"));
  ShowPaged(paged, store);
  shooter.Shoot(paged, QStringLiteral("paged-array"), QSize(480, 420));

  TDebugOutputForm output(&mainWindow);
  output.AddOutput("Connecting to the shop database\nLoaded 42 items for cart 7\n");
  output.AddOutput("Warning: item 17 has no price, using 0\nTotal: 4,211.50 EUR\n");
  shooter.Shoot(output, QStringLiteral("output"), QSize(480, 160));

  return shooter.Failed() ? 1 : 0;
}
