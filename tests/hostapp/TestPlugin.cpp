// A plugin module for the host's tests, built on the plugin framework like
// any real plugin: commands with shortcuts and a separator, a toolbar
// button, a docked window, and a log of what the host tells it. The log is
// the file named by VIREO_TEST_PLUGIN_LOG, one event a line, so that a test
// reads it whether the module runs inside the test or in a vireo-host
// process.
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include "host/NppDockingForm.h"
#include "host/nppplugin.h"

namespace {

void Log(const QString& line) {
  const QString path = qEnvironmentVariable("VIREO_TEST_PLUGIN_LOG");
  if (path.isEmpty()) return;
  QFile file(path);
  if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + u'\n').toUtf8());
}

QIcon MakeIcon(QColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setBrush(colour);
  painter.drawEllipse(1, 1, 14, 14);
  return QIcon(pixmap);
}

// Indices of the commands in the function table.
enum { cmdShow, cmdSeparator, cmdGrey, cmdTarget, cmdReport };

class TTestPlugin : public TNppPlugin {
 public:
  TTestPlugin();
  ~TTestPlugin() override;

  void BeNotified(TSciNotification* sn) override;
  void MessageProc(TMessage& msg) override;
  void DoNppnToolbarModification() override;
  void DoNppnShutdown() override { Log(QStringLiteral("shutdown")); }

  void ShowWindow();
  void GreyTarget();
  void ReportHost();

 private:
  QString Sender(HWND from) const;
  void MakeWindow();

  QIcon toolbarIcon_ = MakeIcon(Qt::darkGreen);
  QPointer<TNppDockingForm> window_;
};

TTestPlugin Plugin;

TTestPlugin::TTestPlugin() {
  PluginName = QStringLiteral("Vireo Test");
  AddFuncItem(QStringLiteral("&Show Window"), [] { Plugin.ShowWindow(); },
              MakeShortcutKey(true, false, true, 116));  // Ctrl+Shift+F5
  // A separator with a command and a shortcut: neither may work once the
  // item is a separator.
  AddFuncItem(QStringLiteral("-"), [] { Log(QStringLiteral("command separator")); },
              MakeShortcutKey(true, false, false, '9'));
  AddFuncItem(QStringLiteral("&Grey Target"), [] { Plugin.GreyTarget(); });
  AddFuncItem(QStringLiteral("&Target"), [] { Log(QStringLiteral("command target")); },
              MakeShortcutKey(true, false, false, '7'));
  AddFuncItem(QStringLiteral("&Report Host"), [] { Plugin.ReportHost(); });
  // On the host's Find key, when a test asks for it: the host keeps the key.
  if (qEnvironmentVariableIsSet("VIREO_TEST_PLUGIN_CLASH"))
    AddFuncItem(QStringLiteral("&Clash"), [] { Log(QStringLiteral("command clash")); },
                MakeShortcutKey(true, false, false, 'F'));
}

TTestPlugin::~TTestPlugin() {
  // A plugin frees its own windows; a host that destroyed them first would
  // leave a real plugin with a dangling pointer.
  Log(window_ ? QStringLiteral("unloading with window") : QStringLiteral("unloading without window"));
  delete window_.data();
  Log(QStringLiteral("unloaded"));
}

QString TTestPlugin::Sender(HWND from) const {
  if (from == NppData.NppHandle) return QStringLiteral("main");
  if (from == NppData.ScintillaMainHandle) return QStringLiteral("primary");
  if (from == NppData.ScintillaSecondHandle) return QStringLiteral("second");
  return QStringLiteral("other");
}

void TTestPlugin::BeNotified(TSciNotification* sn) {
  QString line = QStringLiteral("notify %1 from=%2").arg(sn->nmhdr.code).arg(Sender(sn->nmhdr.hwndFrom));
  if (sn->nmhdr.code == npp::SCN_MARGINCLICK)
    line += QStringLiteral(" position=%1 modifiers=%2 margin=%3").arg(sn->position).arg(sn->modifiers).arg(sn->margin);
  else if (sn->nmhdr.code == npp::SCN_DWELLSTART)
    line += QStringLiteral(" position=%1 x=%2 y=%3").arg(sn->position).arg(sn->x).arg(sn->y);
  Log(line);
  TNppPlugin::BeNotified(sn);
  if (sn->nmhdr.hwndFrom == NppData.NppHandle && sn->nmhdr.code == npp::NPPN_READY) {
    MakeWindow();
    ReportHost();
  }
}

void TTestPlugin::MessageProc(TMessage& msg) {
  Log(QStringLiteral("message %1").arg(msg.Msg));
  TNppPlugin::MessageProc(msg);
}

void TTestPlugin::DoNppnToolbarModification() {
  TToolbarIcons icons{nullptr, reinterpret_cast<HICON>(&toolbarIcon_)};
  const LRESULT added =
      SendToNpp(npp::NPPM_ADDTOOLBARICON, static_cast<WPARAM>(CmdIdFromDlgId(cmdShow)), reinterpret_cast<LPARAM>(&icons));
  Log(QStringLiteral("toolbar %1").arg(added));
}

void TTestPlugin::MakeWindow() {
  window_ = new TNppDockingForm(this);
  window_->setObjectName(QStringLiteral("TestWindow"));
  window_->setWindowTitle(QStringLiteral("Test Window"));
  auto* layout = new QVBoxLayout(window_);
  auto* label = new QLabel(QStringLiteral("The test plugin's docked window."), window_);
  label->setObjectName(QStringLiteral("TestWindowLabel"));
  layout->addWidget(label);
  window_->Icon = MakeIcon(Qt::darkRed);
  window_->DlgId = cmdShow;
  window_->OnHide([](TNppDockingForm&) { Log(QStringLiteral("window hide")); });
  window_->RegisterDockingForm(npp::DWS_DF_CONT_BOTTOM);
}

void TTestPlugin::ShowWindow() {
  Log(QStringLiteral("command show"));
  if (window_) window_->Show();
}

void TTestPlugin::GreyTarget() {
  const int previous = VireoEnableMenuItem(VireoGetMenu(NppData.NppHandle), static_cast<UINT>(CmdIdFromDlgId(cmdTarget)),
                                           MF_BYCOMMAND | MF_GRAYED);
  Log(QStringLiteral("command grey previous=%1").arg(previous));
}

void TTestPlugin::ReportHost() {
  Log(QStringLiteral("version plain=0x%1 padded=0x%2")
          .arg(SendToNpp(npp::NPPM_GETNPPVERSION, 0, 0), 8, 16, QLatin1Char('0'))
          .arg(SendToNpp(npp::NPPM_GETNPPVERSION, 1, 0), 8, 16, QLatin1Char('0')));
  Log(QStringLiteral("configdir %1").arg(GetPluginsConfigDir()));
  QStringList files;
  GetOpenFiles(files);
  Log(QStringLiteral("files %1 %2").arg(files.size()).arg(files.join(u'|')));
  QString path;
  int line = -1;
  GetFileLine(path, line);
  Log(QStringLiteral("current %1 line=%2").arg(path).arg(line));
  Log(QStringLiteral("word %1").arg(GetWord()));
}

}  // namespace

TNppPlugin& NppPluginObject() { return Plugin; }
