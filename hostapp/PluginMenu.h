// The "Plugins" menu: one submenu per plugin built from its function table,
// its commands found by command id. It is the menu behind the main window's
// handle, through which plugins grey commands and make separators.
#pragma once

#include <QList>
#include <QString>
#include <map>

#include "host/NppRecords.h"

class QAction;
class QKeySequence;
class QMenu;

class PluginMenu {
 public:
  explicit PluginMenu(QMenu& plugins);
  ~PluginMenu();
  PluginMenu(const PluginMenu&) = delete;
  PluginMenu& operator=(const PluginMenu&) = delete;

  HMENU Handle() const { return handle_; }

  // A key of one of the host's own commands (named as its menu shows it).
  // Plugins cannot take it: two commands on one key would both stop working.
  void ReserveHostShortcut(const QKeySequence& key, const QString& command);

  // Adds the submenu of one plugin; every item's CmdID must be set. A
  // command whose key is the host's or an earlier plugin command's gets no
  // shortcut; each such clash is appended to clashes as a sentence.
  QMenu* AddPlugin(const QString& name, const _TFuncItem* items, int32_t count, QStringList& clashes);
  // The command's action, or null for an id no plugin has.
  QAction* Action(int32_t cmdId) const;
  // Removes every plugin's submenu and command, toolbar buttons included.
  void Clear();

  // The menu operations by command id, as the handle serves them.
  int Enable(UINT cmdId, bool enabled);
  int MakeSeparator(UINT cmdId);

 private:
  QMenu& plugins_;
  QList<QMenu*> submenus_;
  std::map<int32_t, QAction*> actions_;
  // Keys in their portable text, with the command that has each.
  std::map<QString, QString> hostKeys_;
  std::map<QString, QString> pluginKeys_;
  HMENU handle_;
};

// An item's text: its name up to the first zero unit within the item.
QString FuncItemName(const _TFuncItem& item);
