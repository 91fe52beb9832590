// The volumes the configuration asks the engine to index, the top nodes of the volumes it no longer
// asks for, and a configuration change passed on by the host.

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

using Drive = test::FakeVolumeAccess::Drive;

constexpr wchar_t kKeyC[] = L"\\\\?\\VOLUME{C0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyD[] = L"\\\\?\\VOLUME{D0000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kKeyE[] = L"\\\\?\\VOLUME{E0000000-0000-0000-0000-000000000000}\\";
constexpr UINT kProgressMessage = WM_APP + 1;

Engine::VolState Volume(wchar_t letter, const std::wstring& key, int32_t root) {
    Engine::VolState volume;
    volume.drive_letter = letter;
    volume.volume_key = key;
    volume.root_id = root;
    return volume;
}

VolumeInfo Wanted(const std::wstring& key) {
    VolumeInfo volume;
    volume.key = key;
    return volume;
}

std::vector<std::wstring> Roots(const std::vector<VolumeInfo>& volumes) {
    std::vector<std::wstring> roots;
    for (const VolumeInfo& volume : volumes) roots.push_back(volume.rootPath);
    return roots;
}

TEST(ListIndexedVolumes, KeepsTheVolumesTheConfigurationIndexesInTheListingsOrder) {
    test::FakeVolumeAccess access;
    access.SetDrives({
        {L"F:\\", DRIVE_FIXED, L"", L"Data", L"NTFS", true},
        {L"C:\\", DRIVE_FIXED, kKeyC, L"System", L"NTFS", true},
        {L"D:\\", DRIVE_FIXED, kKeyD, L"Old", L"FAT32", true},
        {L"E:\\", DRIVE_FIXED, kKeyE, L"", L"", false},
        {L"G:\\", DRIVE_REMOVABLE, L"", L"Stick", L"NTFS", true},
        {L"H:\\", DRIVE_FIXED, L"\\\\?\\Volume{h}\\", L"Gone", L"NTFS", true},
        {L"Q", DRIVE_FIXED, L"\\\\?\\Volume{q}\\", L"Short", L"NTFS", true},
        {L"X:\\", DRIVE_CDROM, L"", L"Disc", L"CDFS", true},
    });
    Engine engine(access);
    IndexConfig config;
    config.include_removable_ntfs = false;
    config.excluded_volume_ids.insert(NormalizeComparePath(L"\\\\?\\Volume{h}\\"));
    // Left out: D: is not NTFS, E: cannot be read, G: is removable and removables are off, H: is
    // excluded by its key, Q has a root of one unit, X: is no fixed or removable drive.
    EXPECT_EQ(Roots(engine.ListIndexedVolumes(config)), (std::vector<std::wstring>{L"C:\\", L"F:\\"}));

    config.include_removable_ntfs = true;
    EXPECT_EQ(Roots(engine.ListIndexedVolumes(config)), (std::vector<std::wstring>{L"C:\\", L"F:\\", L"G:\\"}));

    access.SetDrives({});
    EXPECT_TRUE(engine.ListIndexedVolumes(config).empty());
}

TEST(UpdateExcludedRoots, TheTopNodesOfVolumesNoLongerWantedAreExcluded) {
    // The index holds C: (top node 0), D: (top node 10) and a volume E: without a top node.
    const struct {
        const char* what;
        std::vector<int32_t> before;
        std::vector<std::wstring> wanted;
        bool add_only;
        std::vector<int32_t> after;
        bool changed;
    } cases[] = {
        {"every volume wanted", {}, {kKeyC, kKeyD, kKeyE}, false, {}, false},
        {"D: no longer wanted", {}, {kKeyC}, false, {10}, true},
        {"D: still not wanted", {10}, {kKeyC}, false, {10}, false},
        {"D: wanted again", {10}, {kKeyC, kKeyD}, false, {}, true},
        {"neither wanted: in the volumes' order", {10, 0}, {}, false, {0, 10}, true},
        {"keys compared without case or surrounding space",
         {},
         {L"  \\\\?\\volume{c0000000-0000-0000-0000-000000000000}\\",
          L"\\\\?\\Volume{d0000000-0000-0000-0000-000000000000}\\ "},
         false,
         {},
         false},
        {"adding keeps what is excluded", {10}, {kKeyC, kKeyD}, true, {10}, false},
        {"adding appends what is missing", {10}, {}, true, {10, 0}, true},
        {"adding nothing new", {0, 10}, {}, true, {0, 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.volumes = {Volume(L'C', kKeyC, 0), Volume(L'D', kKeyD, 10), Volume(L'E', kKeyE, kNoNode)};
        engine.excluded_root_ids = c.before;
        std::vector<VolumeInfo> wanted;
        for (const std::wstring& key : c.wanted) wanted.push_back(Wanted(key));
        const uint64_t generation = engine.change_generation;
        engine.UpdateExcludedRoots(wanted, c.add_only);
        EXPECT_EQ(engine.excluded_root_ids, c.after);
        EXPECT_EQ(engine.change_generation != generation, c.changed);
    }
}

// A message-only window of this thread and the notifications waiting in its queue.
class NotifyWindow {
public:
    NotifyWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~NotifyWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    NotifyWindow(const NotifyWindow&) = delete;
    NotifyWindow& operator=(const NotifyWindow&) = delete;

    HWND Get() const { return window_; }

    // wParam and lParam of each notification that arrived, taken out of the queue.
    std::vector<std::pair<WPARAM, LPARAM>> Take() const {
        std::vector<std::pair<WPARAM, LPARAM>> posts;
        MSG message{};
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
        engine_.volumes = {Volume(L'C', kKeyC, 0), Volume(L'D', kKeyD, 10)};
        engine_.notify_window = window_.Get();
        engine_.notify_message = kProgressMessage;
        engine_.wake_event.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        ASSERT_TRUE(engine_.wake_event);
    }
    void TearDown() override { SetMachineScope(false); }

    bool WakeSet() const { return WaitForSingleObject(engine_.wake_event.Get(), 0) == WAIT_OBJECT_0; }

    NotifyWindow window_;
    test::FakeVolumeAccess access_;
    Engine engine_{access_};
};

TEST_F(ConfigChangeTest, VolumesNoLongerWantedLeaveAtOnceAndARebuildIsAsked) {
    SetMachineScope(true);
    IndexConfig config;
    config.excluded_volume_ids.insert(NormalizeComparePath(kKeyD));
    access_.SetConfiguration(config, true);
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
    access_.SetConfiguration(IndexConfig{}, false);
    engine_.OnConfigChanged();
    EXPECT_EQ(engine_.GetStatusText(), L"索引配置为空或损坏");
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
    EXPECT_EQ(access_.ConfigurationLoads(), 0u);
    EXPECT_TRUE(engine_.excluded_root_ids.empty());
    EXPECT_TRUE(engine_.rebuild_requested.load());
}

}  // namespace
}  // namespace quorl::index
