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

std::atomic<int> g_full_loads{0};

// The full load's COM start, counted.
HRESULT WINAPI CountedFullLoad(LPVOID reserved, DWORD flags) {
    ++g_full_loads;
    return CoInitializeEx(reserved, flags);
}

class SidebarLoadWindowTest : public test::FirstWindowTest {
protected:
    void TearDown() override {
        ReplaceSidebarComInitialize(nullptr);
        FirstWindowTest::TearDown();
    }

    // Runs the window's messages (its timer takes the load's result) until `done` holds; false
    // when 20 s pass first.
    template <typename Done>
    static bool RunMessagesUntil(Done done) {
        const uint64_t deadline = GetTickCount64() + 20000;
        while (!done()) {
            const uint64_t now = GetTickCount64();
            if (now >= deadline) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<uint64_t>(deadline - now, 500)),
                                      QS_ALLINPUT);
            MSG message{};
            // A bounded batch: a window that animates posts its frames without end.
            for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
                if (message.message != WM_QUIT) DispatchMessageW(&message);
            }
        }
        return true;
    }

    bool ShowsDriveC() const {
        const auto& drives = first_->shared.sidebar.drives;
        return std::any_of(drives.begin(), drives.end(),
                           [](const app::SidebarRow& row) { return row.location == L"\\\\?\\C:\\"; });
    }
};

TEST_F(SidebarLoadWindowTest, TheFirstLoadShowsThisPcWithTheSystemDrive) {
    ASSERT_NE(first_->sidebarLoad, nullptr) << "the window asked for a load as it was made";
    ASSERT_TRUE(RunMessagesUntil([&] { return ShowsDriveC() && !first_->sidebarLoad->running; }));
    const ui::WindowViewModel vm = BuildWindowViewModel(*first_, false);
    const int32_t index = vm.SidebarSectionIndex(3);
    ASSERT_GE(index, 0);
    const ui::SidebarSection& drives = vm.sidebar_sections[static_cast<size_t>(index)];
    const auto c = std::find_if(drives.entries.begin(), drives.entries.end(),
                                [](const ui::SidebarEntry& entry) { return entry.location == L"\\\\?\\C:\\"; });
    ASSERT_NE(c, drives.entries.end());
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
    ASSERT_TRUE(RunMessagesUntil([&] { return ShowsDriveC() && !first_->sidebarLoad->running; }));
    g_full_loads = 0;
    ReplaceSidebarComInitialize(&CountedFullLoad);
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << ('E' - 'A');
    // Windows sends device changes, a pointer in hand, and refuses to post them.
    SendMessageW(first_->hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    ASSERT_TRUE(RunMessagesUntil([&] { return g_full_loads.load() > 0 && !first_->sidebarLoad->running; }));
    EXPECT_EQ(g_full_loads.load(), 1);
    EXPECT_TRUE(ShowsDriveC());
}

}  // namespace
}  // namespace quorl
