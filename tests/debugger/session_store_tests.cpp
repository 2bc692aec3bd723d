// The session file is written only when a field it keeps has changed (a
// break that shows the same list again writes nothing), refused files are
// kept aside, and a second window on the same file undoes nothing.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "protocol/DbgpPlatform.h"
#include "debugger/SessionStore.h"

namespace {

class NoMessages : public IUserMessages {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

TBreakpoint LineAt(int line) {
  TBreakpoint bp;
  bp.filename = "/srv/a.php";
  bp.lineno = line;
  bp.enabled = true;
  bp.hit_condition = ">=";
  return bp;
}

// Each save of the table, after the one before: whether the file is written
// (seen by removing it after every write).
TEST(SessionStoreTest, WritesOnlyWhenASavedFieldChanged) {
  QTemporaryDir dir;
  const std::filesystem::path config = dir.path().toStdString();
  NoMessages messages;
  TSessionStore store(config, messages);
  store.Restore();
  TBreakpoint hits = LineAt(3);
  hits.hit_count = 9;  // the engine's, not kept
  hits.id = "77";
  TBreakpoint disabled = LineAt(3);
  disabled.enabled = false;
  const struct {
    const char* what;
    TBreakpoints breakpoints;
    std::vector<std::string> watches;
    bool written;
  } saves[] = {
      {"nothing, as restored", {}, {}, false},
      {"a breakpoint", {LineAt(3)}, {}, true},
      {"the same again", {LineAt(3)}, {}, false},
      {"only the engine's hit count and id differ", {hits}, {}, false},
      {"disabled", {disabled}, {}, true},
      {"a watch", {disabled}, {"$x"}, true},
      {"the same watch", {disabled}, {"$x"}, false},
  };
  const std::filesystem::path file = SessionFileName(config);
  for (const auto& s : saves) {
    SCOPED_TRACE(s.what);
    store.Save(s.breakpoints, s.watches);
    EXPECT_EQ(std::filesystem::exists(file), s.written);
    std::filesystem::remove(file);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// What was read back counts as written: restoring and showing it writes nothing.
TEST(SessionStoreTest, TheRestoredSessionIsNotWrittenBack) {
  QTemporaryDir dir;
  const std::filesystem::path config = dir.path().toStdString();
  WriteSessionFile(SessionFileName(config), {{LineAt(4)}, {"$y"}});
  NoMessages messages;
  TSessionStore store(config, messages);
  const TSavedSession saved = store.Restore();
  ASSERT_EQ(saved.breakpoints.size(), 1u);
  std::filesystem::remove(SessionFileName(config));
  store.Save(saved.breakpoints, saved.watches);
  EXPECT_FALSE(std::filesystem::exists(SessionFileName(config)));
}

}  // namespace

namespace {

class SessionStoreFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::filesystem::path Config() const { return dir_.path().toStdString(); }
  std::filesystem::path File() const { return SessionFileName(Config()); }
  static std::string Text(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return "(none)";
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
  }
  static void Plant(const std::filesystem::path& file, const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  QTemporaryDir dir_;
};

// Each refused file is kept under a name of its own: a later one never
// replaces what an earlier start set aside.
TEST_F(SessionStoreFiles, EveryRefusedFileIsKeptAside) {
  const struct {
    const char* planted;
    const char* kept_as;
  } starts[] = {
      {"[Breakpoint0]\ntype=nope\n", "vireo-session.ini.bad"},
      {"[Breakpoint0]\ntype=line\n", "vireo-session.ini.bad.2"},
      {"[Session]\nbreakpoints=1\n", "vireo-session.ini.bad.3"},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.kept_as);
    Plant(File(), start.planted);
    NoMessages messages;
    TSessionStore store(Config(), messages);
    EXPECT_TRUE(store.Restore().breakpoints.empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(start.kept_as), std::string::npos) << messages.shown[0];
    EXPECT_FALSE(std::filesystem::exists(File()));
  }
  for (const auto& start : starts) EXPECT_EQ(Text(Config() / start.kept_as), start.planted);
}

// Two debugger windows on one configuration folder (two vireo-host
// processes): the second is told that its changes are not kept and writes
// nothing, so neither undoes what the other saved; it writes again once the
// first has gone and left the file as the second read it.
TEST_F(SessionStoreFiles, ASecondWindowOnTheSameFileIsToldAndUndoesNothing) {
  WriteSessionFile(File(), {{LineAt(2)}, {}});
  for (const bool firstChanges : {true, false}) {
    SCOPED_TRACE(firstChanges ? "the first window changed the file" : "the first window changed nothing");
    NoMessages firstMessages, secondMessages;
    auto first = std::make_unique<TSessionStore>(Config(), firstMessages);
    auto second = std::make_unique<TSessionStore>(Config(), secondMessages);
    const TSavedSession atStart = first->Restore();
    ASSERT_EQ(second->Restore().breakpoints.size(), atStart.breakpoints.size());
    EXPECT_TRUE(firstMessages.shown.empty());
    ASSERT_EQ(secondMessages.shown.size(), 1u);
    EXPECT_NE(secondMessages.shown[0].find("not kept"), std::string::npos) << secondMessages.shown[0];
    EXPECT_NE(secondMessages.shown[0].find(File().string()), std::string::npos);

    TBreakpoints firstList = atStart.breakpoints;
    if (firstChanges) {
      firstList.push_back(LineAt(7));
      first->Save(firstList, {});
    }
    const std::string firstWrote = Text(File());
    second->Save({LineAt(9)}, {"$mine"});
    EXPECT_EQ(Text(File()), firstWrote) << "the second window wrote while the first was open";
    first.reset();

    TBreakpoints secondList = atStart.breakpoints;
    secondList.push_back(LineAt(11));
    second->Save(secondList, {});
    if (firstChanges) {
      EXPECT_EQ(Text(File()), firstWrote) << "the first window's change was undone";
      ASSERT_EQ(secondMessages.shown.size(), 2u);
      EXPECT_NE(secondMessages.shown[1].find("changed by another"), std::string::npos) << secondMessages.shown[1];
    } else {
      EXPECT_EQ(ReadSessionFile(File()).breakpoints.size(), secondList.size());
      EXPECT_EQ(secondMessages.shown.size(), 1u);
    }
    second.reset();
    WriteSessionFile(File(), {{LineAt(2)}, {}});
  }
}

}  // namespace
