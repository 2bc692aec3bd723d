// Documents of a view as the user goes between them with the tab bar: each
// shows its own text and place, and one that is closed is freed, however
// often it was switched away from and back (LeakSanitizer reports one that
// is not, in the sanitized run of this test).
#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTabBar>

#include "HostFixture.h"
#include "hostapp/EditorViews.h"

namespace {

class DocumentSwitch : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    for (const char* name : {"one.php", "two.php", "three.php"}) {
      const QString path = dir_.filePath(name);
      WriteFile(path, QByteArray("<?php // ") + name + "\n");
      files_ << path;
    }
  }
  MainWindow& Start() {
    THostOptions options = Options();
    options.Plugins.clear();
    options.Files = files_;
    return StartHost(options);
  }
  QTabBar* Tabs(const char* view) const { return host_->findChild<QTabBar*>(QString(view) + "Tabs"); }
  void ClickTab(QTabBar* tabs, int index) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  }
  void ClickClose(QTabBar* tabs, int index) {
    QWidget* button = tabs->tabButton(index, QTabBar::RightSide);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QString Shown(EditorView& view) const { return view.Editor()->text(); }
  QStringList files_;
};

TEST_F(DocumentSwitch, EachTabShowsItsOwnTextAndClosedOnesAreFreed) {
  Start();
  EditorView& view = host_->Views().Primary();
  QTabBar* tabs = Tabs("PrimaryView");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(view.Count(), 3);
  for (int round = 0; round < 3; ++round) {
    for (int index : {0, 1, 2, 0, 2}) {
      ClickTab(tabs, index);
      EXPECT_EQ(view.CurrentIndex(), index);
      EXPECT_EQ(view.CurrentPath(), files_[index]);
      EXPECT_EQ(Shown(view), "<?php // " + QFileInfo(files_[index]).fileName() + "\n");
    }
  }
  // Closed while shown, and while another is shown.
  ClickTab(tabs, 1);
  ClickClose(tabs, 1);
  ASSERT_EQ(view.Count(), 2);
  EXPECT_EQ(view.CurrentPath(), files_[2]);
  ClickClose(tabs, 0);
  ASSERT_EQ(view.Count(), 1);
  EXPECT_EQ(view.PathAt(0), files_[2]);
  EXPECT_EQ(Shown(view), QStringLiteral("<?php // three.php\n"));
  ClickClose(tabs, 0);
  EXPECT_EQ(view.Count(), 0);
  EXPECT_EQ(Shown(view), QString());
}

// A document moved to the other view, shown there and switched away from,
// and then closed, is freed as well.
TEST_F(DocumentSwitch, MovedDocumentIsFreedWhenClosedInTheOtherView) {
  Start();
  EditorViews& views = host_->Views();
  QTabBar* tabs = Tabs("PrimaryView");
  ClickTab(tabs, 1);
  ClickTab(tabs, 0);
  views.MoveToOther(views.Primary(), 0);
  views.MoveToOther(views.Primary(), 0);
  // The second view is laid out once it shows.
  QCoreApplication::processEvents();
  QTabBar* second = Tabs("SecondView");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(views.Second().Count(), 2);
  ClickTab(second, 0);
  EXPECT_EQ(Shown(views.Second()), QStringLiteral("<?php // one.php\n"));
  ClickTab(second, 1);
  EXPECT_EQ(Shown(views.Second()), QStringLiteral("<?php // two.php\n"));
  ClickClose(second, 0);
  ClickClose(second, 0);
  EXPECT_EQ(views.Second().Count(), 0);
}

}  // namespace
