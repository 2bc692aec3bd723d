// vireo-screen-shot FILE.png: writes what the X display shows (the whole
// screen, from outside every program on it) to FILE.png. The scripted
// session takes its pictures with it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vireo-screen-shot FILE.png\n");
    return 2;
  }
  // The display's contents, so the X platform whatever the environment says.
  qputenv("QT_QPA_PLATFORM", "xcb");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "vireo-screen-shot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
