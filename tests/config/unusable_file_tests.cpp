// A settings file that cannot be used, as another program or a careless edit
// may leave it: the user is told why, the defaults hold, and a save never
// replaces it. And what a save makes durable.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/IniFile.h"
#include "config/VireoConfig.h"
#include "config_fixture.h"

// Every fsync of this program is recorded: the inode it was for, and whether
// that is a directory.
struct TSynced {
  ino_t inode;
  bool directory;
};
static std::vector<TSynced> g_synced;

extern "C" int fsync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) g_synced.push_back({st.st_ino, S_ISDIR(st.st_mode)});
  using TFsync = int (*)(int);
  static const auto real = reinterpret_cast<TFsync>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace {

using vireo_config_test::ConfigDirFixture;

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

struct UnusableCase {
  const char* name;
  // Puts something unusable at the file's name.
  std::function<void(const std::filesystem::path& file)> plant;
  const char* reason;  // part of the message
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

const UnusableCase kUnusable[] = {
    // Read as a file, a FIFO blocks until some program writes into it.
    {"Fifo", [](const auto& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
    // An endless file: read whole, it takes every byte of memory.
    {"EndlessDevice", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
     "not a regular file"},
    {"Directory", [](const auto& file) { std::filesystem::create_directory(file); }, "Is a directory"},
    {"FarTooLarge",
     [](const auto& file) {
       WriteBytes(file, "[Misc]\nuse_source=1\n");
       std::filesystem::resize_file(file, TIniFile::kMaxFileSize + 1);
     },
     "larger than 16 MiB"},
    // What some editors write when told "Unicode".
    {"Utf16",
     [](const auto& file) {
       const std::string ascii = "[Misc]\r\nuse_source=1\r\n";
       std::string utf16 = "\xFF\xFE";
       for (char c : ascii) utf16 += std::string{c, '\0'};
       WriteBytes(file, utf16);
     },
     "not UTF-8 text"},
};

class UnusableSettingsFile : public ConfigDirFixture, public ::testing::WithParamInterface<UnusableCase> {
 protected:
  std::filesystem::path Ini() const { return dir / "vireo.ini"; }
};

TEST_P(UnusableSettingsFile, IsReportedReadAsDefaultsAndNeverReplaced) {
  GetParam().plant(Ini());
  struct stat before {};
  ASSERT_EQ(lstat(Ini().c_str(), &before), 0);

  TVireoNppPluginConfig config;
  config.use_source = true;
  const std::string problem = ReadSettings(dir, config.maps, config);
  EXPECT_NE(problem.find("\"" + Ini().string() + "\""), std::string::npos) << problem;
  EXPECT_NE(problem.find(GetParam().reason), std::string::npos) << problem;
  EXPECT_FALSE(config.use_source);
  EXPECT_TRUE(config.local_setup);

  TVireoNppPluginConfig conf;
  EXPECT_THROW(WriteSettings(dir, conf, config), EConfigError);
  struct stat after {};
  ASSERT_EQ(lstat(Ini().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(EntryCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Config, UnusableSettingsFile, ::testing::ValuesIn(kUnusable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigDirFixture, UsableFileReportsNoProblem) {
  WriteText(dir / "vireo.ini", "\xEF\xBB\xBF[Misc]\nuse_source=1\n");
  TVireoNppPluginConfig config;
  EXPECT_EQ(ReadSettings(dir, config.maps, config), "");
  EXPECT_TRUE(config.use_source);
  EXPECT_EQ(ReadSettings(dir / "missing", config.maps, config), "");
}

// The new file is on the disk before it takes the name, and the rename is
// on the disk after: a crash leaves the old settings or the new, whole.
TEST_F(ConfigDirFixture, SaveSyncsTheFileThenItsFolder) {
  TVireoNppPluginConfig conf, config;
  conf.use_source = true;
  g_synced.clear();
  WriteSettings(dir, conf, config);
  struct stat file {}, folder {};
  ASSERT_EQ(stat((dir / "vireo.ini").c_str(), &file), 0);
  ASSERT_EQ(stat(dir.c_str(), &folder), 0);
  ASSERT_EQ(g_synced.size(), 2u);
  EXPECT_EQ(g_synced[0].inode, file.st_ino);
  EXPECT_FALSE(g_synced[0].directory);
  EXPECT_EQ(g_synced[1].inode, folder.st_ino);
  EXPECT_TRUE(g_synced[1].directory);
}

}  // namespace
