// The sidebar model of a real main window: its first load lists the drives under This PC, and a
// volume that arrives loads the whole model again.

#include <windows.h>
#include <dbt.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "app/places/window_ops/sidebar_refresh.h"
#include "app/window/app_state.h"
#include "tests/app/first_window_fixture.h"
#include "tests/support/text.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

// Atomic, so that the count stays right even when the load runs on a thread other than the test's.
std::atomic<int> g_full_loads{0};

// The full load's COM start, counted.
HRESULT WINAPI CountedFullLoad(LPVOID reserved, DWORD flags) {
    // Counts and then does the real COM start, so the load goes on as it would without the
    // counter.
    ++g_full_loads;
    return CoInitializeEx(reserved, flags);
}

class SidebarLoadWindowTest : public test::FirstWindowTest {
protected:
    void TearDown() override {
        // Done here and not at the end of a test, because TearDown also runs after a failed
        // ASSERT. The counter would otherwise stay in place for later tests.
        ReplaceSidebarComInitialize(nullptr);
        FirstWindowTest::TearDown();
    }

    // Runs the window's messages (its timer takes the load's result) until `done` holds; false
    // when 20 s pass first.
    template <typename Done>
    static bool RunMessagesUntil(Done done) {
        const uint64_t deadline = GetTickCount64() + 20000;
        // The condition is tested before the clock, so one that already holds returns true without
        // running any message.
        while (!done()) {
            const uint64_t now = GetTickCount64();
            if (now >= deadline) return false;
            // Waits for messages only, as no handles are given. The cap of 500 ms has the
            // condition looked at again even if no message comes, and near the end the wait
            // shrinks: with 200 ms left it is 200.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<uint64_t>(deadline - now, 500)),
                                      QS_ALLINPUT);
            MSG message{};
            // A bounded batch: a window that animates posts its frames without end.
            for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
                // WM_QUIT is taken off the queue and dropped, so it does not end the loop before
                // the condition or the deadline does.
                if (message.message != WM_QUIT) DispatchMessageW(&message);
            }
        }
        return true;
    }

    bool ShowsDrive(const wchar_t* root) const {
        const auto& drives = first_->shared.sidebar.drives;
        return std::any_of(drives.begin(), drives.end(), [&](const app::SidebarRow& row) { return row.location == root; });
    }
    bool ShowsDriveC() const { return ShowsDrive(L"\\\\?\\C:\\"); }
};

TEST_F(SidebarLoadWindowTest, TheFirstLoadShowsThisPcWithTheSystemDrive) {
    // An ASSERT because the condition below reads through this pointer.
    ASSERT_NE(first_->sidebarLoad, nullptr) << "the window asked for a load as it was made";
    ASSERT_TRUE(RunMessagesUntil([&] { return ShowsDriveC() && !first_->sidebarLoad->running; }));
    const ui::WindowViewModel vm = BuildWindowViewModel(*first_, false);
    // The argument is a section's id, not its position. The position comes back, and a negative
    // one must be ruled out before the cast to size_t below.
    const int32_t index = vm.SidebarSectionIndex(3);
    ASSERT_GE(index, 0);
    const ui::SidebarSection& drives = vm.sidebar_sections[static_cast<size_t>(index)];
    const auto c = std::find_if(drives.entries.begin(), drives.entries.end(),
                                [](const ui::SidebarEntry& entry) { return entry.location == L"\\\\?\\C:\\"; });
    ASSERT_NE(c, drives.entries.end());
    // Only the end is compared, since the volume's name in front of it differs from machine to
    // machine.
    EXPECT_TRUE(c->label.ends_with(L" (C:)")) << test::Narrow(c->label);
    EXPECT_TRUE(c->large);
    EXPECT_NE(c->detail.find(L" / "), std::wstring::npos) << test::Narrow(c->detail);
    EXPECT_FALSE(drives.title.empty());
    const int32_t places = vm.SidebarSectionIndex(1);
    ASSERT_GE(places, 0);
    const auto& quick = vm.sidebar_sections[static_cast<size_t>(places)].entries;
    EXPECT_TRUE(std::any_of(quick.begin(), quick.end(),
                            [](const ui::SidebarEntry& entry) { return entry.location == L"quorl:recycle"; }))
        << "the fixed places come with the same load";
}

TEST_F(SidebarLoadWindowTest, AVolumeThatArrivesLoadsTheWholeModelAgain) {
    // The first load must be over before counting starts, or it could be mistaken for the one that
    // the new volume causes.
    ASSERT_TRUE(RunMessagesUntil([&] { return ShowsDriveC() && !first_->sidebarLoad->running; }));
    g_full_loads = 0;
    ReplaceSidebarComInitialize(&CountedFullLoad);
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    // One bit for each letter, with A as bit 0: 'E' - 'A' is 4, so the mask is 16. No drive E has
    // to exist, because only the reload is tested.
    volume.dbcv_unitmask = 1u << ('E' - 'A');
    // Windows sends device changes, a pointer in hand, and refuses to post them.
    SendMessageW(first_->hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    // Waiting for "not running" alone could succeed before the new load has begun. The count shows
    // that it started, the flag that it ended.
    ASSERT_TRUE(RunMessagesUntil([&] { return g_full_loads.load() > 0 && !first_->sidebarLoad->running; }));
    EXPECT_EQ(g_full_loads.load(), 1);
    EXPECT_TRUE(ShowsDriveC());
}

// A drive letter that comes and goes, as a stick that is plugged in and pulled: the letter is made
// with DefineDosDeviceW over a temporary folder, and the window is sent what Windows would send.
TEST_F(SidebarLoadWindowTest, ADriveThatArrivesIsListedAndLeavesWhenRemoved) {
    ASSERT_TRUE(RunMessagesUntil([&] { return ShowsDriveC() && !first_->sidebarLoad->running; }));
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"quorl-stick-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    wchar_t letter = 0;
    const DWORD before = GetLogicalDrives();
    for (wchar_t candidate = L'Q'; candidate <= L'Y' && letter == 0; ++candidate) {
        // Bit 0 stands for A, so Q is bit 16. The loop ends at the first letter whose bit is
        // clear.
        if ((before >> (candidate - L'A') & 1u) == 0) letter = candidate;
    }
    ASSERT_NE(letter, 0) << "a free drive letter";
    const std::wstring device{letter, L':'};
    ASSERT_TRUE(DefineDosDeviceW(0, device.c_str(), folder.c_str()));
    // Some systems accept the definition but do not list the letter. The result decides whether
    // the arrival is tested, while the clean-up below runs either way.
    const bool seen = (GetLogicalDrives() >> (letter - L'A') & 1u) != 0;
    const std::wstring root = L"\\\\?\\" + device + L"\\";
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << (letter - L'A');
    if (seen) {
        SendMessageW(first_->hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
        // An EXPECT, so that a letter which never appears in the list is still removed below.
        EXPECT_TRUE(RunMessagesUntil([&] { return ShowsDrive(root.c_str()) && !first_->sidebarLoad->running; }))
            << "the new letter is listed under This PC";
    }
    // The definition outlives the test unless it is removed, so this comes before the skip. The
    // letter also has to be gone before the removal message, as the reload would otherwise find it
    // again.
    ASSERT_TRUE(DefineDosDeviceW(DDD_REMOVE_DEFINITION, device.c_str(), nullptr));
    RemoveDirectoryW(folder.c_str());
    if (!seen) GTEST_SKIP() << "this system does not list a letter made by DefineDosDeviceW";
    SendMessageW(first_->hwnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume));
    EXPECT_TRUE(RunMessagesUntil([&] { return !ShowsDrive(root.c_str()) && !first_->sidebarLoad->running; }))
        << "the pulled letter leaves This PC";
    // Shows that the list lost only the pulled letter: an empty list would have met the condition
    // above as well.
    EXPECT_TRUE(ShowsDriveC());
}

}  // namespace
}  // namespace quorl
