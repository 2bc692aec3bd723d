// The About dialog: the version line read from the module file that it
// finds by name, and the link to the README installed with it.
#include <dlfcn.h>

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "plugin/AboutForm.h"
#include "plugin/ModuleVersion.h"
#include "ui_fixture.h"

namespace {

// A loaded copy of the version test module under a file name (and folder
// under a fresh prefix) of our choice.
class LoadedModule {
 public:
  // The name may hold folders, as InstalledModule does, so these are made before the copy. Neither
  // the copy nor the load is checked here: a failure of either leaves a null handle, which is why
  // the tests assert Loaded() first and print dlerror().
  explicit LoadedModule(const QString& name) {
    path_ = dir_.filePath(name);
    QDir().mkpath(QFileInfo(path_).path());
    QFile::copy(QStringLiteral(VERSION_TEST_MODULE), path_);
    handle_ = dlopen(path_.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  }
  // The handle is closed in the body, before the members are destroyed, so the module is unloaded
  // before dir_ deletes the file it came from. A failed load left no handle to close.
  ~LoadedModule() {
    if (handle_) dlclose(handle_);
  }
  bool Loaded() const { return handle_ != nullptr; }
  const QString& Path() const { return path_; }
  QString Prefix() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QString path_;
  void* handle_ = nullptr;
};

// /proc/self/exe is a symbolic link, so it is resolved to the real path, the same form the caller
// brings FindModuleFile's result to before comparing.
std::string Program() { return std::filesystem::canonical("/proc/self/exe").string(); }

TEST(AboutForm, VersionLineShowsMajorMinorReleaseOfTheModuleFile) {
  LoadedModule module(QStringLiteral("vireoPlugin.so"));
  ASSERT_TRUE(module.Loaded()) << dlerror();
  TAboutForm about(nullptr);
  EXPECT_EQ(about.VersionLabel->text(), "Vireo Plugin v1.2.3 (64-bit) for vireo-host v8.3+");
}

TEST(AboutForm, UnderAnotherFileNameTheProgramsOwnFileIsRead) {
  LoadedModule module(QStringLiteral("vireoPlugin-copy.so"));
  ASSERT_TRUE(module.Loaded()) << dlerror();
  // The loaded copy must not match on part of its name: "vireoPlugin-copy.so" is a different file
  // from "vireoPlugin.so", so the lookup falls back to the running program.
  EXPECT_EQ(std::filesystem::canonical(FindModuleFile("vireoPlugin.so")).string(), Program());
  // The test program carries no version record.
  TAboutForm about(nullptr);
  EXPECT_EQ(about.VersionLabel->text(), "Vireo Plugin v0.0.0 (64-bit) for vireo-host v8.3+");
  // Asked for by its own name, the copy is found.
  TAboutForm byName(nullptr, QStringLiteral("vireoPlugin-copy.so"));
  EXPECT_EQ(byName.VersionLabel->text(), "Vireo Plugin v1.2.3 (64-bit) for vireo-host v8.3+");
}

struct VersionFileCase {
  const char* what;
  // Gets the bytes of the intact test module and returns those to write, so a damaged case differs
  // from the valid one in a single known way.
  std::function<QByteArray(const QByteArray& module)> contents;
  unsigned major, minor, release, build;
};
// GoogleTest finds this by argument type, so it has to stay in the struct's namespace. It labels a
// failing case with its description.
void PrintTo(const VersionFileCase& c, std::ostream* os) { *os << c.what; }

class VersionFile : public ::testing::TestWithParam<VersionFileCase> {};

TEST_P(VersionFile, RecordIsReadOnlyFromAWholeValidFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("module.so"));
  WriteBytes(path, GetParam().contents(ReadBytes(QStringLiteral(VERSION_TEST_MODULE))));
  const TFileVersion v = ReadVersionInfo(path.toStdString());
  EXPECT_EQ(v.Major, GetParam().major);
  EXPECT_EQ(v.Minor, GetParam().minor);
  EXPECT_EQ(v.Release, GetParam().release);
  EXPECT_EQ(v.Build, GetParam().build);
}

QByteArray WithSignatureBroken(QByteArray module) {
  const QByteArray signature("\xBD\x04\xEF\xFE", 4);
  const qsizetype at = module.indexOf(signature);
  if (at >= 0) module[at] = 0;
  return module;
}

// A damaged file must give zero in all four fields, never part of a version. The two cuts differ
// in how far a reader gets: the first 64 bytes keep the header but nothing it points to, while
// half the file keeps some of the contents too.
INSTANTIATE_TEST_SUITE_P(
    Files, VersionFile,
    ::testing::Values(
        VersionFileCase{"the module built as 1.2.3.4", [](const QByteArray& m) { return m; }, 1, 2, 3, 4},
        VersionFileCase{"cut after its header", [](const QByteArray& m) { return m.left(64); }, 0, 0, 0, 0},
        VersionFileCase{"cut in half", [](const QByteArray& m) { return m.left(m.size() / 2); }, 0, 0, 0, 0},
        VersionFileCase{"a record without its signature", WithSignatureBroken, 0, 0, 0, 0},
        VersionFileCase{"no ELF file", [](const QByteArray&) { return QByteArray("<?php echo 1;\n"); }, 0, 0, 0, 0},
        VersionFileCase{"an empty file", [](const QByteArray&) { return QByteArray(); }, 0, 0, 0, 0}));

TEST(AboutForm, MissingFileShowsZeros) {
  const TFileVersion v = ReadVersionInfo("/nonexistent/vireoPlugin.so");
  EXPECT_EQ(v.Major + v.Minor + v.Release + v.Build, 0u);
}

// Records the addresses the desktop is asked to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // QDesktopServices calls this by its name, "open", through the meta-object, so it must remain a
  // slot taking one QUrl. That also needs Q_OBJECT and the moc include at the end of the file.
  void open(const QUrl& url) { opened << url; }
};

// Both paths have to be relative to a prefix: QDir::filePath returns an absolute path as it is,
// which would place the files outside the temporary folder.
const QString InstalledModule = QStringLiteral(VIREO_INSTALL_PLUGINSDIR "/vireoPlugin/vireoPlugin.so");
const QString InstalledReadme = QStringLiteral(VIREO_INSTALL_DOCDIR "/README.md");

// Module and README laid out as an install or the build tree lays them out.
enum class ReadmeFound { None, Installed, Beside };

TEST(AboutForm, ReadmeIsFoundFromTheModulesFolder) {
  using enum ReadmeFound;
  const struct {
    const char* what;
    bool installed, besideModule;
    ReadmeFound found;
  } cases[] = {
      {"installed under the module's prefix", true, false, Installed},
      {"a link beside the module, as in the build tree", false, true, Beside},
      {"both: the installed one", true, true, Installed},
      {"neither", false, false, None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new prefix for each case keeps the README of an earlier one from being found.
    QTemporaryDir prefix;
    const QDir root(prefix.path());
    const QString module = root.filePath(InstalledModule);
    // Plain text will do as the module here, since ModuleReadme is handed its path and nothing
    // loads it.
    WriteBytes(module, "module");
    const QString installed = root.filePath(InstalledReadme);
    const QString source = root.filePath("src/README.md");
    if (c.installed) WriteBytes(installed, "# installed");
    if (c.besideModule) {
      WriteBytes(source, "# source");
      ASSERT_TRUE(QFile::link(source, QFileInfo(module).dir().filePath("README.md")));
    }
    const QUrl url = ModuleReadme(module);
    switch (c.found) {
      case None: EXPECT_TRUE(url.isEmpty()) << url.toString().toStdString(); break;
      case Installed: EXPECT_EQ(url, QUrl::fromLocalFile(QFileInfo(installed).canonicalFilePath())); break;
      // The link's target, beside which the README's pictures are.
      case Beside: EXPECT_EQ(url, QUrl::fromLocalFile(QFileInfo(source).canonicalFilePath())); break;
    }
  }
}

TEST(AboutForm, LinkShowsAHandAndItsHintAndOpensTheInstalledReadmeThenCloses) {
  LoadedModule module(InstalledModule);
  ASSERT_TRUE(module.Loaded()) << dlerror();
  const QString readme = QDir(module.Prefix()).filePath(InstalledReadme);
  WriteBytes(readme, "# Vireo\n");
  UrlCatcher catcher;
  // The handler holds for the whole process and takes the desktop's place for file URLs, so the
  // click reaches the catcher instead of starting a viewer. It is unset at the end so that later
  // tests do not inherit it.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  // Created with new and not deleted here because the dialog frees itself on closing. The QPointer
  // turns null when that happens, which makes the deletion visible without touching freed memory.
  auto* about = new TAboutForm(nullptr);
  QPointer<TAboutForm> alive(about);
  about->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
  QLabel* link = about->findChild<QLabel*>(QStringLiteral("repoLink"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->toolTip(), "Read the README");
  const QUrl expected = QUrl::fromLocalFile(QFileInfo(readme).canonicalFilePath());
  EXPECT_EQ(link->text(), expected.toString());
  // Enter and leave events are sent straight to the label, so the cursor checks do not depend on
  // where the real pointer is.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(link, &enter);
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
  Click(link);
  ASSERT_EQ(catcher.opened.size(), 1);
  EXPECT_EQ(catcher.opened[0], expected);
  // Closed, it frees itself.
  EXPECT_TRUE(WaitFor([&] { return alive.isNull(); })) << "the closed dialog was not freed";
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(AboutForm, WithoutAReadmeTheLineSaysSoAndAClickOpensNothing) {
  // The module sits in the same installed layout as in the test above, but no README is written,
  // so the missing file is what changes the link's text and its click.
  LoadedModule module(InstalledModule);
  ASSERT_TRUE(module.Loaded()) << dlerror();
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  TAboutForm about(nullptr);
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  EXPECT_EQ(about.RepoLink->text(), "No README.md is installed with this plugin");
  EXPECT_TRUE(about.RepoLink->toolTip().isEmpty());
  Click(about.RepoLink);
  EXPECT_TRUE(catcher.opened.isEmpty());
  EXPECT_TRUE(about.isVisible());
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(AboutForm, ShowsTheMenuEntriesAndAnOkButtonThatCloses) {
  TAboutForm about(nullptr);
  EXPECT_EQ(about.windowTitle(), "About");
  QStringList texts;
  // The texts are gathered from all labels and compared whole, so a changed word fails while the
  // order of the labels and any additional ones do not matter.
  for (QLabel* label : about.findChildren<QLabel*>()) texts << label->text();
  for (const char* text : {"Debugger", "Starts the debugger", "Step Into", "Steps into next statement", "Step Over",
                           "Steps over next statement", "Step Out", "Steps out of current scope", "Run",
                           "Continue until next breakpoint", "Breakpoint", "Toggle breakpoint", "Config...",
                           "Open configuration dialog", "About...", "Show this dialog",
                           "Read the README file for more information..."})
    EXPECT_TRUE(texts.contains(text)) << text;
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  EXPECT_EQ(about.OkButton->text(), "OK");
  EXPECT_TRUE(about.OkButton->isDefault());
  Click(about.OkButton);
  // Accepted shows that the button ended the dialog as a confirmation; a dismissed dialog would
  // give Rejected.
  EXPECT_EQ(about.result(), QDialog::Accepted);
  EXPECT_FALSE(about.isVisible());
}

}  // namespace

#include "about_form_tests.moc"
