// The mapping proposal as the window shows it: a box with a button for the
// row, shown without a loop of its own, whose answer comes from the event
// loop; and an offer that comes while another box is open waits for it.
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "debugger/debugger_window_fixture.h"

namespace {

class WindowOfferTest : public DebuggerWindowTest {
 protected:
  // Where an engine elsewhere runs the script the host has open: the same
  // folder and file name under another root.
  std::string RemoteScript() const {
    return "/srv/vireo-none/" + QFileInfo(dir_.path()).fileName().toStdString() + "/script.php";
  }
  std::string LocalFolder() const { return QFileInfo(dir_.path()).path().toStdString() + "/"; }
  static QMessageBox* OpenBox(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == name) return box;
    return nullptr;
  }
  QByteArray SettingsFile() const {
    QFile f(dir_.filePath("config/vireo.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(WindowOfferTest, TheButtonAddsTheRowFromTheEventLoop) {
  TurnOn();
  ScriptedEngine engine;
  // The init's handling returned with the box open: the box waits in no
  // loop of its own, which would have held the window's answer back.
  const std::vector<std::string> got = Start(engine, RemoteScript());
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "run");
  QMessageBox* box = OpenBox("offerMessage");
  ASSERT_NE(box, nullptr) << "no proposal box";
  EXPECT_NE(box->text().indexOf(QString::fromStdString("remote file:///srv/vireo-none/ local " + LocalFolder())), -1)
      << box->text().toStdString();
  auto* add = box->findChild<QPushButton*>("offerAccept");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Add mapping");
  ASSERT_NE(box->findChild<QPushButton*>("offerDecline"), nullptr);
  EXPECT_EQ(OpenBox("engineMessage"), nullptr) << "the proposal is one box";

  QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_EQ(plugin_.saves, 0) << "the answer runs once the box has gone, not inside its click";
  ASSERT_TRUE(WaitFor([&] { return plugin_.saves == 1; }));
  EXPECT_EQ(OpenBox("offerMessage"), nullptr);
  const TMaps want{{"127.0.0.1", "TESTKEY", "file:///srv/vireo-none/", LocalFolder()}};
  EXPECT_EQ(plugin_.config.maps, want);
  EXPECT_TRUE(SettingsFile().contains(QByteArray::fromStdString("=127.0.0.1;TESTKEY;file:///srv/vireo-none/;" + LocalFolder())))
      << SettingsFile().toStdString();
  QTest::qWait(50);
  EXPECT_EQ(plugin_.saves, 1);
}

// An offer that comes while an engine's message is open waits for that box
// and then gets its own; closing it declines.
TEST_F(WindowOfferTest, AnOfferWaitsForTheOpenBoxAndClosingItDeclines) {
  TurnOn();
  ScriptedEngine first;
  Start(first, script_);
  first.Send("<response xmlns=\"urn:debugger_protocol_v1\" command=\"breakpoint_set\" transaction_id=\"900001\">"
             "<error code=\"200\"><message><![CDATA[refused]]></message></error></response>");
  ASSERT_TRUE(WaitFor([] { return OpenBox("engineMessage") != nullptr; }));
  ScriptedEngine second;
  Start(second, RemoteScript());
  QTest::qWait(50);
  EXPECT_EQ(OpenBox("offerMessage"), nullptr) << "boxes stacked";
  OpenBox("engineMessage")->done(QMessageBox::Ok);
  ASSERT_TRUE(WaitFor([] { return OpenBox("offerMessage") != nullptr; })) << "the offer never came";
  OpenBox("offerMessage")->close();
  ASSERT_TRUE(WaitFor([] { return OpenBox("offerMessage") == nullptr; }));
  QTest::qWait(50);
  EXPECT_EQ(plugin_.saves, 0);
  EXPECT_TRUE(plugin_.config.maps.empty());
}

}  // namespace
