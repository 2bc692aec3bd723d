// A plugin module loaded the way the host loads it: by file, its six entry
// points looked up by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "host/NppMessages.h"

namespace {

using SetInfoFn = void (*)(TNppData*);
using GetNameFn = const char16_t* (*)();
using GetFuncsArrayFn = _TFuncItem* (*)(int32_t*);
using BeNotifiedFn = void (*)(TSciNotification*);
using MessageProcFn = LRESULT (*)(UINT, WPARAM, LPARAM);
using IsUnicodeFn = bool (*)();

// Each test loads the module in SetUp and closes it in TearDown, and the calls go through pointers
// looked up by name. A failed assertion in SetUp keeps the test body from running, so a body can
// count on a loaded module.
class EntryPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW makes an unresolved function fail here, where dlerror can tell why, instead of at
    // its first call. RTLD_LOCAL keeps the module's symbols out of the lookups of libraries loaded
    // later.
    module = dlopen(HOST_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp failed, and then there is no module to close.
    if (module != nullptr) dlclose(module);
  }

  template <typename Fn>
  Fn Find(const char* name) {
    void* symbol = dlsym(module, name);
    // A missing name is recorded but does not stop the test, since a fatal assertion cannot be
    // used in a function that returns a value. The caller gets null and must check for failures
    // before calling.
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Fn>(symbol);
  }

  FakeHost host;  // outlives the module's plugin object
  void* module = nullptr;
};

TEST_F(EntryPointTest, HostDrivesThePluginThroughTheSixEntryPoints) {
  auto setInfo = Find<SetInfoFn>("setInfo");
  auto getName = Find<GetNameFn>("getName");
  auto getFuncsArray = Find<GetFuncsArrayFn>("getFuncsArray");
  auto beNotified = Find<BeNotifiedFn>("beNotified");
  auto messageProc = Find<MessageProcFn>("messageProc");
  auto isUnicode = Find<IsUnicodeFn>("isUnicode");
  // Stops before a null pointer from Find could be called.
  ASSERT_FALSE(HasFailure());

  EXPECT_TRUE(isUnicode());
  TNppData data = host.Data();
  setInfo(&data);
  EXPECT_EQ(std::u16string(getName()), u"Vireo test module");

  int32_t count = -1;
  _TFuncItem* items = getFuncsArray(&count);
  ASSERT_EQ(count, 4);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(std::u16string(items[0].ItemName), u"&Open");
  ASSERT_NE(items[0].ShortcutKey, nullptr);
  EXPECT_TRUE(items[0].ShortcutKey->IsCtrl);
  EXPECT_FALSE(items[0].ShortcutKey->IsAlt);
  EXPECT_TRUE(items[0].ShortcutKey->IsShift);
  EXPECT_EQ(items[0].ShortcutKey->Key, 118);
  EXPECT_EQ(items[1].Func, nullptr);
  // The host's part of the contract: it writes the command ids into the module's own table, so
  // item 0 becomes 300 and item 3 becomes 303. The separator and toolbar checks below depend on
  // these numbers.
  for (int i = 0; i < count; ++i) items[i].CmdID = 300 + i;

  EXPECT_EQ(messageProc(npp::WM_CREATE, 0, 0), 0);
  EXPECT_EQ(host.separators, (std::vector<UINT>{301, 302}));
  EXPECT_EQ(messageProc(npp::WM_NOTIFY, 1, 2), 0);
  // Still the two from WM_CREATE: another message adds no separators.
  EXPECT_EQ(host.separators.size(), 2u);

  // The module's command reaches the host through its own copy of the
  // platform layer.
  items[0].Func();
  const std::vector<FakeMessage> opened = host.Sent(npp::NPPM_OPENFILE);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].text, u"/tmp/from-module.php");

  TSciNotification sn{};
  sn.nmhdr = Notification(host.npp, npp::NPPN_TBMODIFICATION);
  beNotified(&sn);
  const std::vector<FakeMessage> button = host.Sent(npp::NPPM_ADDTOOLBARICON);
  ASSERT_EQ(button.size(), 1u);
  // 300 is the id the loop above gave to item 0, so the module read it back from the table it had
  // handed out.
  EXPECT_EQ(button[0].wParam, 300u);
}

TEST_F(EntryPointTest, FrameworkSymbolsStayInsideTheModule) {
  // A lookup through the module's handle also covers the libraries it depends on, so null means
  // that none of them offers the name either. The list tries plain C names as well as mangled C++
  // ones.
  for (const char* name : {"VireoSendMessage", "VireoCreateWindow", "_Z15NppPluginObjectv",
                           "_ZN10TNppPlugin11AddFuncItemERK7QStringPFvvE"})
    EXPECT_EQ(dlsym(module, name), nullptr) << name;
}

}  // namespace
