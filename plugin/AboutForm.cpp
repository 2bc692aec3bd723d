/*
 * Builds the About dialog from fixed captions, then fills in what depends on the installed module.
 * The constructor makes the labels first and calls ShowModuleVersion last, which finds the module
 * file by name, puts its version numbers into the version line and looks for a README through
 * ModuleReadme. The address is kept in Readme. When there is one, its label gets an event filter
 * and acts as a link: a left click passes through eventFilter to OpenRepoLink, which opens the
 * README and closes the dialog.
 */
#include "plugin/AboutForm.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "plugin/ModuleVersion.h"

#ifndef VIREO_README_FROM_PLUGIN
#error "VIREO_README_FROM_PLUGIN names the installed README relative to the installed module's folder"
#endif

namespace {
// Pairs of caption and description. The constructor gives each pair one grid row in this order, so
// a new command needs only a new pair; the texts are read as Latin-1.
const char* const MenuEntries[][2] = {
    {"Debugger", "Starts the debugger"},
    {"Step Into", "Steps into next statement"},
    {"Step Over", "Steps over next statement"},
    {"Step Out", "Steps out of current scope"},
    {"Run", "Continue until next breakpoint"},
    {"Breakpoint", "Toggle breakpoint"},
    {"Config...", "Open configuration dialog"},
    {"About...", "Show this dialog"},
};

// The parent owns the label and deletes it. align gives the horizontal side only; vertical
// centring is added here.
QLabel* Label(const QString& text, QWidget* parent, Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}
}  // namespace

QUrl ModuleReadme(const QString& moduleFile) {
  const QDir dir = QFileInfo(moduleFile).absoluteDir();
  // Both names are taken from the module's own folder. A directory or a dangling link of that name
  // fails isFile, and the next name is tried.
  for (const QString& candidate : {QStringLiteral(VIREO_README_FROM_PLUGIN), QStringLiteral("README.md")}) {
    const QFileInfo readme(dir.filePath(candidate));
    // The link's target, so that the README's pictures are found beside it.
    if (readme.isFile()) return QUrl::fromLocalFile(readme.canonicalFilePath());
  }
  return {};
}

TAboutForm::TAboutForm(TNppPlugin* NppParent, const QString& moduleName) : TNppDockingForm(NppParent) {
  setObjectName(QStringLiteral("about"));
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  // The three numbers and two strings must keep this order and type, because ShowModuleVersion
  // passes the caption to asprintf: version 1.4.2 gives "v1.4.2 (64-bit) for vireo-host v8.3+".
  // The result replaces the caption, so it can be filled in only once.
  VersionLabel = Label(QStringLiteral("Vireo Plugin v%d.%d.%d %s for vireo-host v%s"), this, Qt::AlignHCenter);
  VersionLabel->setObjectName(QStringLiteral("version"));

  auto* credits = new QGroupBox(this);
  credits->setObjectName(QStringLiteral("credits"));
  auto* creditLines = new QVBoxLayout(credits);
  creditLines->addWidget(Label(QStringLiteral("A DBGp debugger front end"), credits, Qt::AlignHCenter));
  creditLines->addWidget(Label(QStringLiteral("by the Vireo developers"), credits, Qt::AlignHCenter));
  RepoLink = Label(QString(), credits, Qt::AlignHCenter);
  RepoLink->setObjectName(QStringLiteral("repoLink"));
  creditLines->addWidget(RepoLink);

  auto* menu = new QGroupBox(QStringLiteral("Menu entries"), this);
  menu->setObjectName(QStringLiteral("menuEntries"));
  auto* entries = new QGridLayout(menu);
  entries->setVerticalSpacing(2);
  int row = 0;
  for (const auto& entry : MenuEntries) {
    // The row number moves on only with the second cell, so a caption and its description share a
    // row.
    entries->addWidget(Label(QString::fromLatin1(entry[0]), menu), row, 0);
    entries->addWidget(Label(QString::fromLatin1(entry[1]), menu), row++, 1);
  }
  entries->setColumnStretch(1, 1);

  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setObjectName(QStringLiteral("ok"));
  OkButton->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(VersionLabel);
  layout->addWidget(credits);
  layout->addWidget(menu);
  layout->addWidget(Label(QStringLiteral("Read the README file for more information..."), this));
  layout->addWidget(OkButton, 0, Qt::AlignHCenter);
  // The user cannot resize the dialog; the layout fits it to its contents, including the version
  // and README texts set later.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  ShowModuleVersion(moduleName);
}

void TAboutForm::ShowModuleVersion(const QString& moduleName) {
  const std::filesystem::path module = FindModuleFile(moduleName.toStdString());
  const TFileVersion v = ReadVersionInfo(module);
  // The label's design caption is the format of the version line.
  VersionLabel->setText(QString::asprintf(VersionLabel->text().toUtf8().constData(), int(v.Major), int(v.Minor), int(v.Release), "(64-bit)", "8.3+"));
  Readme = ModuleReadme(QString::fromStdString(module.string()));
  if (Readme.isEmpty()) {
    // Without a README the label stays plain text: no filter is installed, so clicking it does
    // nothing.
    RepoLink->setText(QStringLiteral("No README.md is installed with this plugin"));
  } else {
    RepoLink->setText(Readme.toString());
    RepoLink->setToolTip(QStringLiteral("Read the README"));
    RepoLink->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
    // A QLabel has no clicked signal, so its mouse events are watched instead.
    RepoLink->installEventFilter(this);
  }
  // Freed when closed, whichever way it is closed (FuncAbout frees it after
  // a close by Ok).
  DefaultCloseAction = TCloseAction::caFree;
}

void TAboutForm::OpenRepoLink() {
  // A failure to open the address is not the user's to handle here.
  QDesktopServices::openUrl(Readme);
  close();
}

// Enter and Leave change the cursor and still go on to the base class. A button release on the
// link is consumed whichever button it was, though only the left one opens the README.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RepoLink) {
    switch (event->type()) {
      case QEvent::Enter: RepoLink->setCursor(Qt::PointingHandCursor); break;
      case QEvent::Leave: RepoLink->unsetCursor(); break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) OpenRepoLink();
        return true;
      default: break;
    }
  }
  return TNppDockingForm::eventFilter(watched, event);
}
