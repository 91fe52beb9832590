// The registry watcher on a key of its own under HKEY_CURRENT_USER: a value changed to new data
// calls the callback, the watch stays armed for the next change, and one watcher runs at a time.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/shell_menus/registry_watch.h"
#include "common/unique_handle.h"

namespace quorl::app {
namespace {

// Gives each test a registry key whose name holds the process id, so that test processes running
// side by side don't share one, and an event that the watcher's callback sets. A test arms the
// watch, writes to the key and waits on the event, which turns a callback into something the test
// thread can block on with a time limit. TearDown stops the watcher before it closes and deletes
// the key, so the cleanup itself isn't watched.
class RegistryWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = L"Software\\QuorlTests\\RegistryWatch-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.Put(),
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_TRUE(SetValue(L"old"));
        // Auto-reset and unsignalled at first: a successful wait consumes the signal, so the next
        // wait needs another callback.
        changed_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        ASSERT_TRUE(changed_);
    }

    void TearDown() override {
        StopRegistryWatch();
        key_.Reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }

    bool SetValue(const std::wstring& data) {
        // The byte count includes the terminating null: "old" is 4 wchar_t, so 8 bytes.
        return RegSetValueExW(key_.Get(), L"verb", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

    bool StartWatch() {
        // The callback holds the raw handle, so changed_ must stay open until the watcher has
        // stopped.
        const HANDLE event = changed_.Get();
        return StartRegistryWatch({{HKEY_CURRENT_USER, path_}}, [event] { SetEvent(event); });
    }

    std::wstring path_;
    common::UniqueRegKey key_;
    common::UniqueKernelHandle changed_;
};

TEST_F(RegistryWatchTest, AValueChangedToNewDataCallsTheCallbackEveryTime) {
    ASSERT_TRUE(StartWatch());
    EXPECT_FALSE(StartWatch()) << "one watcher per process";
    for (const wchar_t* data : {L"new", L"newer"}) {
        ASSERT_TRUE(SetValue(data));
        EXPECT_EQ(WaitForSingleObject(changed_.Get(), 10000), WAIT_OBJECT_0) << "after writing " << data;
    }
    // A subkey below the watched key counts too.
    common::UniqueRegKey child;
    ASSERT_EQ(RegCreateKeyExW(key_.Get(), L"shell\\edit", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, child.Put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(changed_.Get(), 10000), WAIT_OBJECT_0) << "a new subkey";
}

TEST_F(RegistryWatchTest, AStoppedWatcherCanBeStartedAgainAndMissingKeysStartNothing) {
    ASSERT_TRUE(StartWatch());
    StopRegistryWatch();
    // Stopping with no watcher running must do nothing; TearDown relies on that too.
    StopRegistryWatch();
    ASSERT_TRUE(StartWatch()) << "the stop let the next start in";
    ASSERT_TRUE(SetValue(L"again"));
    EXPECT_EQ(WaitForSingleObject(changed_.Get(), 10000), WAIT_OBJECT_0);
    StopRegistryWatch();
    EXPECT_FALSE(StartRegistryWatch({{HKEY_CURRENT_USER, path_ + L"\\missing"}}, [] {})) << "no key to watch";
    EXPECT_TRUE(StartWatch()) << "and the refused start holds nothing";
}

}  // namespace
}  // namespace quorl::app
