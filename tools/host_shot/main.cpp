// vireo-host-shot OUTPUT.png [--find TEXT] [--size WIDTHxHEIGHT] -- [vireo-host options and files]
//
// Starts vireo-host inside this program with the options after "--", as the
// vireo-host command would, optionally opens the Find bar and searches for
// TEXT as a user types it, and writes the whole main window to OUTPUT.png.
// It remembers nothing: the user's vireo-host settings stay as they are.
// Without a display it renders offscreen.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "hostapp/HostOptions.h"
#include "hostapp/MainWindow.h"

namespace {
int Usage() {
  std::fputs("usage: vireo-host-shot OUTPUT.png [--find TEXT] [--size WIDTHxHEIGHT] -- [vireo-host options] [FILE...]\n",
             stderr);
  return 2;
}

void Settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QTest::qWait(20);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const QString output = QString::fromLocal8Bit(argv[1]);
  QString find;
  QSize size(1000, 700);
  QStringList hostArguments{QStringLiteral("vireo-host")};
  int i = 2;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view option(argv[i]);
    if (option == "--find" && i + 1 < argc) {
      find = QString::fromLocal8Bit(argv[++i]);
    } else if (option == "--size" && i + 1 < argc) {
      const QStringList parts = QString::fromLocal8Bit(argv[++i]).split(u'x');
      if (parts.size() != 2) return Usage();
      size = QSize(parts[0].toInt(), parts[1].toInt());
      if (size.width() <= 0 || size.height() <= 0) return Usage();
    } else {
      return Usage();
    }
  }
  if (i >= argc) return Usage();
  for (++i; i < argc; ++i) hostArguments << QString::fromLocal8Bit(argv[i]);

  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("vireo-host"));

  // The plugins directory of the vireo-host beside this program's build tree.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  const QString hostDir =
      QString::fromStdString((exe.parent_path().parent_path().parent_path() / "hostapp").string());
  THostOptionsParse parsed = ParseHostOptions(hostArguments, hostDir, DefaultConfigHome());
  if (parsed.Outcome != THostOptionsParse::Run) {
    std::fprintf(stderr, "vireo-host-shot: %s\n", qPrintable(parsed.Message));
    return 2;
  }
  parsed.Options.SettingsFile.clear();

  MainWindow window(parsed.Options);
  window.Start();
  window.resize(size);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fputs("vireo-host-shot: the window did not show\n", stderr);
    return 1;
  }
  window.activateWindow();
  Settle();
  if (!find.isEmpty()) {
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    Settle();
    QWidget* field = QApplication::focusWidget();
    if (field == nullptr) field = &window;
    QTest::keyClicks(field, find);
    QTest::keyClick(field, Qt::Key_Return);
  }
  Settle();
  const bool saved = window.grab().save(output);
  window.Shutdown();
  if (!saved) {
    std::fprintf(stderr, "vireo-host-shot: cannot write %s\n", qPrintable(output));
    return 1;
  }
  return 0;
}
