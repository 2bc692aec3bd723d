// The session file is written only when a field it keeps has changed: a
// break that shows the same list again writes nothing.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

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
