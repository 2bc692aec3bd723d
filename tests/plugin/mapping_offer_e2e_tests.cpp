// The mapping proposal in vireo-host against php with Xdebug: the engine
// runs a copy of the script in a "remote" folder while the user has the
// same script from a "local" folder open with a breakpoint in it. The box
// proposes the row; a click on "Add mapping" saves it to vireo.ini, and
// the engine's stops show in the local file from then on.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "engine_fixture.h"
#include "controller/SessionTables.h"

namespace {

const QByteArray kScript =
    "<?php\n"
    "$a = 1;\n"
    "$b = $a + 2;\n"
    "$c = $a + $b;\n"
    "echo $c, \"\\n\";\n";

class MappingOffer : public EngineInHost {
 protected:
  void SetUp() override {
    EngineInHost::SetUp();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("remote/app")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("local/app")));
    script = dir.filePath("remote/app/calc.php");
    sample = dir.filePath("local/app/calc.php");
    WriteBytes(script, kScript);
    WriteBytes(sample, kScript);
    // The engine stops at its first line, so the user has the time to
    // answer before the script runs to the breakpoint.
    WriteIni("[Misc]\nlisten_port=" + QByteArray::number(port) + "\nbreak_first_line=1\n");
  }
  static QMessageBox* Offer() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == "offerMessage")
        return box;
    return nullptr;
  }
  QString CurrentPath() const { return host->Views().Primary().CurrentPath(); }
  // The arrow on the line of the file shown.
  bool ArrowAt(const QString& file, int line) {
    return WaitUntil([&] { return CurrentPath() == file && MarkerLines(kCurrentLineMarker) == std::vector<int>{line}; });
  }
  QByteArray Settings() const {
    QFile f(configDir + "/vireo.ini");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // With VIREO_SHOTS_DIR set, a picture of the window there.
  static void Shot(QWidget& window, const QString& name) {
    const QString shots = qEnvironmentVariable("VIREO_SHOTS_DIR");
    if (!shots.isEmpty()) window.grab().save(shots + "/" + name + ".png");
  }
};

TEST_F(MappingOffer, AddMappingSavesTheRowAndTheNextStopShowsTheLocalFile) {
  Start();
  Choose(0);  // &Debugger
  ClickBreakpoint(4);
  StartEngine();
  ASSERT_TRUE(WaitUntil([] { return Offer() != nullptr; })) << "no proposal";
  QMessageBox* box = Offer();
  const QString remotePrefix = "file://" + dir.filePath("remote/");
  const QString localPrefix = dir.filePath("local/");
  EXPECT_TRUE(box->text().contains("remote " + remotePrefix + " local " + localPrefix)) << box->text().toStdString();
  // Stopped at the first line of the engine's own copy, as no row places it.
  ASSERT_TRUE(ArrowAt(script, 2)) << CurrentPath().toStdString();
  Shot(*box, "mapping-offer");

  auto* add = box->findChild<QPushButton*>("offerAccept");
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Settings().contains("file://"); })) << Settings().toStdString();
  // For this engine's address (and its IDE key, when it sent one).
  EXPECT_TRUE(Settings().contains("Map0=127.0.0.1;")) << Settings().toStdString();
  EXPECT_TRUE(Settings().contains((";" + remotePrefix + ";" + localPrefix + "\n").toUtf8())) << Settings().toStdString();
  EXPECT_TRUE(Settings().contains("local_setup=0")) << Settings().toStdString();
  // The place it stands at moves to the local file at once.
  ASSERT_TRUE(ArrowAt(sample, 2)) << CurrentPath().toStdString();

  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));  // Run
  ASSERT_TRUE(ArrowAt(sample, 4)) << "the breakpoint of the local file was not hit there";
  Shot(*host, "mapping-offer-added");
  Press(QKeyCombination(Qt::SHIFT | Qt::Key_F9));
  ASSERT_TRUE(WaitUntil([&] { return php.state() == QProcess::NotRunning; }));
  EXPECT_EQ(Offer(), nullptr) << "the proposal came again";
}

}  // namespace
