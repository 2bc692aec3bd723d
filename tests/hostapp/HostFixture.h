// A host with the test plugin, running inside the test program, and the
// plugin's event log.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "hostapp/HostOptions.h"
#include "hostapp/MainWindow.h"

// Gives each test a temporary directory with a sample file and runs a MainWindow in it, with the
// test plugin writing events to a log there. SetUp puts the log's path into the environment before
// StartHost can load the plugin, and Log reads the whole file anew on each call. A log that cannot
// be opened reads as empty, so "nothing logged yet" is no error.
inline QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Binary mode keeps line ends as given. A failed ASSERT returns only from here, and the calling
// test goes on.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    sample_ = dir_.filePath(QStringLiteral("sample.php"));
    WriteFile(sample_, "<?php\n$alpha = 1;\n$beta = $alpha + 2;\necho $beta;\n");
    log_ = dir_.filePath(QStringLiteral("plugin.log"));
    qputenv("VIREO_TEST_PLUGIN_LOG", log_.toLocal8Bit());
  }

  // The variable is unset last, because the plugin still logs while it is unloaded. A test may
  // already have reset the host.
  void TearDown() override {
    if (host_) host_->Shutdown();
    host_.reset();
    qunsetenv("VIREO_TEST_PLUGIN_LOG");
  }

  // The sample file open, the test plugin given with --plugin, no plugins
  // directory.
  THostOptions Options() const {
    THostOptions options;
    options.Files = {sample_};
    options.Plugins = {QStringLiteral(VIREO_TEST_PLUGIN)};
    options.ConfigDir = dir_.filePath(QStringLiteral("config"));
    options.SettingsFile = dir_.filePath(QStringLiteral("vireo-host.conf"));
    return options;
  }

  MainWindow& StartHost(const THostOptions& options) {
    // The new window is built before the old one is destroyed, so a test that starts twice must
    // shut down and reset first.
    host_ = std::make_unique<MainWindow>(options);
    host_->Start();
    host_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    return *host_;
  }
  MainWindow& StartHost() { return StartHost(Options()); }

  QStringList Log() const { return ReadLines(log_); }
  bool Logged(const QString& line) const { return Log().contains(line); }
  LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) { return VireoSendMessage(host_->Handle(), msg, wParam, lParam); }

  QTemporaryDir dir_;
  QString sample_;
  QString log_;
  // Declared after dir_, so it would be destroyed before the directory is removed.
  std::unique_ptr<MainWindow> host_;
};
