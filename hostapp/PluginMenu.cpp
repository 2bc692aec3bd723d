/*
 * Turns function tables into submenus and keeps the maps by which a command is found by id and a
 * key by its text. AddPlugin fills both; requests made through the menu handle arrive at the two
 * static functions, which pass them to Enable and MakeSeparator. Clear empties the maps before it
 * deletes the actions they point to.
 */
#include "hostapp/PluginMenu.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "hostapp/VirtualKey.h"

namespace {
int EnableOp(void* self, UINT cmdId, int enabled) { return static_cast<PluginMenu*>(self)->Enable(cmdId, enabled); }
int SeparatorOp(void* self, UINT cmdId) { return static_cast<PluginMenu*>(self)->MakeSeparator(cmdId); }
constexpr VireoMenuOps MenuOps{&EnableOp, &SeparatorOp};
}  // namespace

QString FuncItemName(const _TFuncItem& item) {
  // A name that fills the whole array has no zero; the search then ends at the array's end and the
  // length is still right.
  const char16_t* end = std::find(item.ItemName, item.ItemName + FuncItemNameLength, u'\0');
  return QString::fromUtf16(item.ItemName, end - item.ItemName);
}

PluginMenu::PluginMenu(QMenu& plugins) : plugins_(plugins), handle_(VireoCreateMenu(&MenuOps, this)) {}

PluginMenu::~PluginMenu() {
  Clear();
  VireoDestroyMenu(handle_);
}

void PluginMenu::ReserveHostShortcut(const QKeySequence& key, const QString& command) {
  // emplace keeps the first command reserved for a key, and a later one does not replace it.
  if (!key.isEmpty()) hostKeys_.emplace(key.toString(QKeySequence::PortableText), command);
}

QMenu* PluginMenu::AddPlugin(const QString& name, const _TFuncItem* items, int32_t count, QStringList& clashes) {
  auto* submenu = new QMenu(name, &plugins_);
  submenu->setObjectName(name);
  for (int32_t i = 0; i < count; ++i) {
    const _TFuncItem& item = items[i];
    auto* action = new QAction(FuncItemName(item), submenu);
    action->setData(item.CmdID);
    action->setCheckable(item.Checked != 0);
    action->setChecked(item.Checked != 0);
    const QKeySequence key = item.ShortcutKey != nullptr ? ShortcutFromKey(*item.ShortcutKey) : QKeySequence();
    if (!key.isEmpty()) {
      const QString text = key.toString(QKeySequence::PortableText);
      const QString command = QStringLiteral("\"%1 > %2\"").arg(name, QString(action->text()).remove(u'&'));
      const auto host = hostKeys_.find(text);
      const auto plugin = pluginKeys_.find(text);
      if (host != hostKeys_.end() || plugin != pluginKeys_.end()) {
        const QString owner = host != hostKeys_.end() ? QStringLiteral("the host's \"%1\"").arg(host->second)
                                                      : plugin->second;
        clashes << QStringLiteral("the shortcut %1 of %2 is taken by %3; %2 has no shortcut")
                       .arg(key.toString(QKeySequence::NativeText), command, owner);
      } else {
        // Only a command that really gets its key enters pluginKeys_, so the map names the one
        // owner of each key.
        action->setShortcut(key);
        pluginKeys_.emplace(text, command);
      }
    }
    // Shown in the menu by the menu's own rules; the toolbar gets the icon.
    action->setIconVisibleInMenu(false);
    // A separator runs nothing, not even through the shortcut it had.
    if (PFuncPluginCmd func = item.Func)
      QObject::connect(action, &QAction::triggered, [action, func] {
        if (!action->isSeparator()) func();
      });
    submenu->addAction(action);
    actions_[item.CmdID] = action;
  }
  plugins_.addMenu(submenu);
  submenus_.append(submenu);
  return submenu;
}

QAction* PluginMenu::Action(int32_t cmdId) const {
  const auto it = actions_.find(cmdId);
  return it == actions_.end() ? nullptr : it->second;
}

// The host's keys stay reserved, so plugins added afterwards still cannot take them.
void PluginMenu::Clear() {
  actions_.clear();
  pluginKeys_.clear();
  // Deleting a submenu deletes its actions, which leave the toolbar with them.
  qDeleteAll(submenus_);
  submenus_.clear();
}

// Answers with the state before the change, or -1 for an unknown id.
int PluginMenu::Enable(UINT cmdId, bool enabled) {
  QAction* action = Action(static_cast<int32_t>(cmdId));
  if (action == nullptr) return -1;
  const int previous = action->isEnabled() ? static_cast<int>(MF_ENABLED) : static_cast<int>(MF_GRAYED);
  action->setEnabled(enabled);
  return previous;
}

// A command that lost its key in a clash has an empty shortcut here, so the erase does not free
// the real owner's key. The id is forgotten too: a second call for it gives 0, and Enable gives
// -1.
int PluginMenu::MakeSeparator(UINT cmdId) {
  QAction* action = Action(static_cast<int32_t>(cmdId));
  if (action == nullptr) return 0;
  // A separator's key is free again for the commands loaded after it.
  pluginKeys_.erase(action->shortcut().toString(QKeySequence::PortableText));
  action->setShortcut({});
  action->setText({});
  action->setSeparator(true);
  actions_.erase(static_cast<int32_t>(cmdId));
  return 1;
}
