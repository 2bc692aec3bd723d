// vireo-host running inside the test with the real plugin module, driven
// through its menu, its shortcuts and the editor.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemView>
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <memory>

#include "hostapp/EditorViews.h"
#include "hostapp/HostOptions.h"
#include "hostapp/MainWindow.h"
#include "hostapp/PluginMenu.h"
#include "ui_fixture.h"

// The tool window of the class (and window title, if given) inside the
// debugger window, or none.
inline QWidget* ToolWindow(QWidget* debugger, const char* className, const QString& title = {}) {
  if (debugger == nullptr) return nullptr;
  for (QWidget* w : debugger->findChildren<QWidget*>())
    if (w->inherits(className) && (title.isEmpty() || w->windowTitle() == title)) return w;
  return nullptr;
}

// The texts of one column of a tool window's list, top to bottom.
inline QStringList ColumnTexts(QWidget* window, int column) {
  QStringList texts;
  if (window == nullptr) return texts;
  auto* view = window->findChild<QAbstractItemView*>(QStringLiteral("tree"));
  if (view == nullptr) return texts;
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
  return texts;
}

class VireoInHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    sample = dir.filePath(QStringLiteral("sample.php"));
    WriteBytes(sample, "<?php\n$alpha = 1;\n$beta = $alpha + 2;\necho $beta;\n");
    configDir = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(configDir));
  }

  void TearDown() override {
    if (host) host->Shutdown();
    host.reset();
  }

  void WriteIni(const QByteArray& text) { WriteBytes(configDir + QStringLiteral("/vireo.ini"), text); }

  MainWindow& Start(const QString& version = QStringLiteral("8.6")) {
    THostOptions options;
    options.Files = {sample};
    options.Plugins = {QStringLiteral(VIREO_PLUGIN_MODULE)};
    options.ConfigDir = configDir;
    options.Version = *ParseHostVersion(version);
    host = std::make_unique<MainWindow>(options);
    host->Start();
    host->show();
    host->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
    return *host;
  }

  QMenu* Menu() const { return host->PluginsMenu()->findChild<QMenu*>(QStringLiteral("Vireo")); }
  QList<QAction*> Entries() const { return Menu() ? Menu()->actions() : QList<QAction*>(); }
  QsciScintilla* Editor() const { return host->Views().Primary().Editor(); }
  // Opens file in the primary view and moves it to the second view.
  void MoveToSecondView(const QString& file) {
    EditorViews& views = host->Views();
    QString error;
    ASSERT_TRUE(views.Open(views.Primary(), file, error)) << error.toStdString();
    views.MoveToOther(views.Primary(), views.Primary().IndexOf(file));
  }

  // Enabled state of every entry, in menu order.
  std::vector<bool> MenuStates() const {
    std::vector<bool> states;
    for (QAction* a : Entries()) states.push_back(a->isEnabled());
    return states;
  }

  // Opens the Vireo menu and clicks the entry, as a user does.
  void Choose(int index) {
    QMenu* plugins = host->PluginsMenu();
    QMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    plugins->popup(host->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plugins));
    plugins->setActiveAction(menu->menuAction());
    menu->popup(plugins->mapToGlobal(plugins->actionGeometry(menu->menuAction()).topRight()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* entry = Entries().at(index);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    plugins->hide();
  }

  // A shortcut pressed in the editor.
  void Press(QKeyCombination key) {
    // Back in the host's window, as after a click into it.
    host->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
    Editor()->setFocus();
    QTest::keyClick(Editor(), key.key(), key.keyboardModifiers());
  }

  // The docked windows the host holds.
  int Docks() const { return static_cast<int>(host->findChildren<QDockWidget*>().size()); }
  QDockWidget* DockOf(QWidget* w) const {
    for (QDockWidget* d : host->findChildren<QDockWidget*>())
      if (d->isAncestorOf(w)) return d;
    return nullptr;
  }
  // The debugger window: the one with the listener switch.
  QWidget* DebuggerWindow() const {
    QWidget* button = host->findChild<QWidget*>(QStringLiteral("listenerSwitch"));
    while (button && button->parentWidget() && !button->inherits("TNppDockingForm")) button = button->parentWidget();
    return button;
  }

  // Menu states: entries 0, 17, 19, 21 and the separators always enabled, the
  // step and run entries 2 to 7, and eval, breakpoint and the five tool
  // windows (8, 9, 11 to 15).
  static std::vector<bool> MenuStatesFor(bool steps, bool tools) {
    std::vector<bool> s(22, true);
    for (int i = 2; i <= 7; ++i) s[i] = steps;
    for (int i : {8, 9, 11, 12, 13, 14, 15}) s[i] = tools;
    return s;
  }

  QTemporaryDir dir;
  QString sample;
  QString configDir;
  std::unique_ptr<MainWindow> host;
};
