#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Source copies go to the temporary directory under fixed names; a
  // directory of this run's own keeps parallel runs apart and is removed
  // at the end. The engines inherit it too.
  QTemporaryDir temp;
  if (!temp.isValid()) {
    fprintf(stderr, "cannot create a temporary directory\n");
    return 1;
  }
  qputenv("TMPDIR", temp.path().toLocal8Bit());
  return RUN_ALL_TESTS();
}
