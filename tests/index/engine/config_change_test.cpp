// A configuration change passed on by the host, and the notifications the engine posts to the
// host's window.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "tests/index/engine/fake_volume_access.h"

namespace quorl::index {
namespace {

// The same text is the volume name in the fake's drive list and the volume_key of the engine's
// entry, which ties the two together. The tests exclude D: by the normalized form of its key.
constexpr wchar_t kKeyC[] = L"\\\\?\\VOLUME{C0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyD[] = L"\\\\?\\VOLUME{D0000000-0000-0000-0000-000000000000}\\";
constexpr UINT kProgressMessage = WM_APP + 1;

// Fills in just the three fields these tests depend on; the rest of the state keeps its defaults.
Engine::VolState Volume(wchar_t letter, const std::wstring& key, int32_t root) {
    Engine::VolState volume;
    volume.drive_letter = letter;
    volume.volume_key = key;
    volume.root_id = root;
    return volume;
}

// A message-only window of this thread and the notifications waiting in its queue.
class NotifyWindow {
public:
    // A window under HWND_MESSAGE is never shown and gets no broadcasts. A failed creation leaves
    // window_ null, so tests assert Get() before using it.
    NotifyWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    // DestroyWindow works only on the thread that created the window, so the object must be
    // destroyed on that thread.
    ~NotifyWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    // A copy would destroy the same window a second time.
    NotifyWindow(const NotifyWindow&) = delete;
    NotifyWindow& operator=(const NotifyWindow&) = delete;

    HWND Get() const { return window_; }

    // wParam and lParam of each notification that arrived, taken out of the queue.
    std::vector<std::pair<WPARAM, LPARAM>> Take() const {
        std::vector<std::pair<WPARAM, LPARAM>> posts;
        MSG message{};
        // The message range is limited to the one number, so other messages stay queued. PM_REMOVE
        // makes a second call return just what was posted since the first.
        while (PeekMessageW(&message, window_, kProgressMessage, kProgressMessage, PM_REMOVE)) {
            posts.emplace_back(message.wParam, message.lParam);
        }
        return posts;
    }

private:
    HWND window_;
};

TEST(EngineNotifications, CarryTheirKindWithLParamZeroAndNeedWindowAndMessage) {
    NotifyWindow window;
    ASSERT_NE(window.Get(), nullptr);
    using Posts = std::vector<std::pair<WPARAM, LPARAM>>;
    // The expected wParam values are plain numbers, so renumbering the kinds fails here even if
    // the constants stay consistent among themselves.
    const struct {
        const char* what;
        bool window;
        UINT message;
        WPARAM kind;
        Posts posts;
    } cases[] = {
        {"progress", true, kProgressMessage, kNotifyProgress, {{0, 0}}},
        {"ready", true, kProgressMessage, kNotifyReady, {{1, 0}}},
        {"changed", true, kProgressMessage, kNotifyChanged, {{2, 0}}},
        {"no window", false, kProgressMessage, kNotifyReady, {}},
        {"no message number", true, 0, kNotifyChanged, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.notify_window = c.window ? window.Get() : nullptr;
        engine.notify_message = c.message;
        engine.PostNotification(c.kind);
        EXPECT_EQ(window.Take(), c.posts);
        // A forced progress post takes the same way.
        engine.PostProgress(true);
        // The forced post carries kind 0 whatever c.kind was: the "ready" row expects {1, 0} first
        // and {0, 0} now. Rows without a window or message number expect nothing again.
        const Posts forced = c.posts.empty() ? Posts{} : Posts{{0, 0}};
        EXPECT_EQ(window.Take(), forced);
    }
}

class ConfigChangeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window_.Get(), nullptr);
        access_.SetDrives({
            {L"C:\\", DRIVE_FIXED, kKeyC, L"System", L"NTFS", true},
            {L"D:\\", DRIVE_FIXED, kKeyD, L"Data", L"NTFS", true},
        });
        // No nodes are installed; 0 and 10 are simply the ids to look for in excluded_root_ids.
        engine_.volumes = {Volume(L'C', kKeyC, 0), Volume(L'D', kKeyD, 10)};
        engine_.notify_window = window_.Get();
        engine_.notify_message = kProgressMessage;
        // Auto-reset and initially unset, so a set event can only come from the call under test.
        engine_.wake_event.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        ASSERT_TRUE(engine_.wake_event);
    }
    // The scope is not part of the engine, so it would carry over into the next test.
    void TearDown() override { SetMachineScope(false); }

    // Polls without waiting. A true result also resets the event, so a second call needs a new
    // signal.
    bool WakeSet() const { return WaitForSingleObject(engine_.wake_event.Get(), 0) == WAIT_OBJECT_0; }

    NotifyWindow window_;
    test::FakeVolumeAccess access_;
    // Declared after access_ because it keeps using it: the fake is built first and destroyed
    // last.
    Engine engine_{access_};
};

TEST_F(ConfigChangeTest, VolumesNoLongerWantedLeaveAtOnceAndARebuildIsAsked) {
    SetMachineScope(true);
    IndexConfig config;
    config.excluded_volume_ids.insert(NormalizeComparePath(kKeyD));
    access_.SetConfiguration(config, true);
    // C: is already excluded although the new configuration wants it, which shows that the handler
    // adds roots but takes none away.
    engine_.excluded_root_ids = {0};
    const uint64_t generation = engine_.change_generation;

    engine_.OnConfigChanged();
    EXPECT_EQ(engine_.excluded_root_ids, (std::vector<int32_t>{0, 10}))
        << "D:'s top node joins the excluded ones; C:'s stays until the rebuild";
    EXPECT_NE(engine_.change_generation, generation) << "queries drop their kept matches";
    EXPECT_TRUE(engine_.rebuild_requested.load());
    EXPECT_TRUE(WakeSet());
    EXPECT_EQ(engine_.GetStatusText(), L"索引配置已更改，准备重建…");
    EXPECT_EQ(window_.Take(), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}}));
    EXPECT_EQ(access_.ConfigurationLoads(), 1u);
}

TEST_F(ConfigChangeTest, AConfigurationThatCannotBeLoadedChangesNothingButTheStatus) {
    SetMachineScope(true);
    // The false makes the load fail, whatever the configuration holds.
    access_.SetConfiguration(IndexConfig{}, false);
    engine_.OnConfigChanged();
    EXPECT_EQ(engine_.GetStatusText(), L"索引配置为空或损坏");
    // The new status text is still announced, by a single progress post.
    EXPECT_EQ(window_.Take(), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}}));
    EXPECT_FALSE(engine_.rebuild_requested.load());
    EXPECT_FALSE(WakeSet());
    EXPECT_TRUE(engine_.excluded_root_ids.empty());
}

TEST_F(ConfigChangeTest, UserScopeUsesTheDefaultsWithoutReadingTheFile) {
    // The defaults want both volumes; the file would have excluded D:.
    IndexConfig config;
    config.excluded_volume_ids.insert(NormalizeComparePath(kKeyD));
    access_.SetConfiguration(config, true);
    engine_.OnConfigChanged();
    // The scope is left at user here, so the configuration that excludes D: is never asked for,
    // yet a rebuild is still requested.
    EXPECT_EQ(access_.ConfigurationLoads(), 0u);
    EXPECT_TRUE(engine_.excluded_root_ids.empty());
    EXPECT_TRUE(engine_.rebuild_requested.load());
}

}  // namespace
}  // namespace quorl::index
