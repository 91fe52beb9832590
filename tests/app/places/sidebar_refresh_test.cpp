// The sidebar model loaded on the worker pool and taken on the main timer's tick: what a full and a
// light request load, what a light load keeps, a light result overtaken by a full request, a full
// load without COM, the refresh that falls due after 30 s, and the end of the loads with the last
// window. The free space comes from the test's own query, which can hold a load while it runs.

#include "app/places/window_ops/sidebar_refresh.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/places/sidebar_model.h"
#include "core/ui_language.h"
#include "app/window/app_state.h"
#include "common/unique_handle.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

constexpr uint64_t kGiB = 1ull << 30;

// Each drive answers with `g_free_gib` free of 100 GiB, once the test lets it.
common::UniqueKernelHandle g_space_release;
std::atomic<uint64_t> g_free_gib{5};
std::atomic<int> g_space_queries{0};

BOOL WINAPI HeldDiskSpace(LPCWSTR, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER total_free) {
    ++g_space_queries;
    WaitForSingleObject(g_space_release.Get(), 20000);
    available->QuadPart = g_free_gib.load() * kGiB;
    total->QuadPart = 100 * kGiB;
    if (total_free != nullptr) total_free->QuadPart = available->QuadPart;
    return TRUE;
}

// The full load's COM start: refused, or passed on to the system and counted.
std::atomic<int> g_com_starts{0};
HRESULT WINAPI RefusedComStart(LPVOID, DWORD) {
    ++g_com_starts;
    return E_OUTOFMEMORY;
}
HRESULT WINAPI CountedComStart(LPVOID reserved, DWORD flags) {
    ++g_com_starts;
    return CoInitializeEx(reserved, flags);
}

class SidebarRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_space_release.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
        g_free_gib = 5;
        g_space_queries = 0;
        replaced_ = ReplaceDiskSpaceQuery(&HeldDiskSpace);
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        state_.workerPool.Start([](app::WorkResult) {});
    }
    void TearDown() override {
        ReplaceSidebarComInitialize(nullptr);
        SetEvent(g_space_release.Get());
        StopSidebarLoads(state_);
        state_.workerPool.Stop();
        ReplaceDiskSpaceQuery(replaced_);
    }

    // Ticks until a load's rows are taken; false when none arrives within 20 s.
    bool TickUntilApplied(uint64_t now) {
        const uint64_t deadline = GetTickCount64() + 20000;
        while (GetTickCount64() < deadline) {
            if (ApplySidebarRefresh(state_, now)) return true;
            SwitchToThread();
        }
        return false;
    }

    // Ticks until the running load's result is taken, applied or not; false when none arrives
    // within 20 s.
    bool TickUntilTaken(uint64_t now) {
        const uint64_t deadline = GetTickCount64() + 20000;
        while (GetTickCount64() < deadline) {
            ApplySidebarRefresh(state_, now);
            if (!state_.sidebarLoad->running) return true;
            SwitchToThread();
        }
        return false;
    }

    const app::SidebarRow* DriveC() const {
        for (const app::SidebarRow& drive : state_.shared.sidebar.drives) {
            if (drive.location == L"\\\\?\\C:\\") return &drive;
        }
        return nullptr;
    }

    AppState state_;
    DiskSpaceQuery replaced_ = nullptr;
};

TEST_F(SidebarRefreshTest, AFullLoadBuildsEveryListAndALightOneReadsTheDriveSpaceAgain) {
    EXPECT_FALSE(ApplySidebarRefresh(state_, 0)) << "nothing asked, nothing loaded";
    EXPECT_EQ(state_.sidebarLoad, nullptr);
    // What other loads keep: the system network locations and the saved searches.
    state_.shared.sidebar.networks = {app::SidebarRow{}};
    state_.shared.sidebar.networks[0].location = L"\\\\nas\\media";
    RequestSidebarRefresh(state_, true);
    ASSERT_NE(state_.sidebarLoad, nullptr);
    EXPECT_TRUE(state_.sidebarLoad->running) << "the load starts at once";
    ASSERT_TRUE(TickUntilApplied(1000));
    EXPECT_FALSE(state_.sidebarLoad->running);
    EXPECT_EQ(state_.sidebarLoad->nextDue, 31000u);
    const app::SidebarModel& model = state_.shared.sidebar;
    ASSERT_EQ(model.networks.size(), 1u) << "the network locations are carried over";
    EXPECT_EQ(model.networks[0].location, L"\\\\nas\\media");
    ASSERT_EQ(model.starred.size(), 1u);
    ASSERT_EQ(model.places.size(), 4u);
    EXPECT_EQ(model.places[3].location, L"quorl:recycle");
    const app::SidebarRow* drive = DriveC();
    ASSERT_NE(drive, nullptr) << "the system drive is listed at its root";
    EXPECT_TRUE(drive->title.ends_with(L" (C:)")) << test::Narrow(drive->title);
    EXPECT_TRUE(drive->is_drive);
    EXPECT_EQ(drive->glyph, L"\uE7F1");
    EXPECT_EQ(drive->detail, L"5.0G / 100G");
    EXPECT_FLOAT_EQ(drive->used_fraction, 0.95f);
    EXPECT_TRUE(drive->low_space);

    // A light load keeps the rows and reads only their space.
    for (app::SidebarRow& row : state_.shared.sidebar.drives) row.title = L"kept";
    state_.shared.sidebar.places[0].title = L"kept too";
    g_free_gib = 50;
    RequestSidebarRefresh(state_, false);
    ASSERT_TRUE(TickUntilApplied(2000));
    drive = DriveC();
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->title, L"kept");
    EXPECT_EQ(drive->detail, L"50G / 100G");
    EXPECT_FALSE(drive->low_space);
    EXPECT_EQ(state_.shared.sidebar.places[0].title, L"kept too") << "a light load changes only the drives";
}

TEST_F(SidebarRefreshTest, ALightResultOvertakenByAFullRequestIsDroppedAndTheFullLoadFollows) {
    RequestSidebarRefresh(state_, true);
    ASSERT_TRUE(TickUntilApplied(1000));
    for (app::SidebarRow& row : state_.shared.sidebar.drives) row.title = L"old rows";

    // A light load is held while it reads; a volume arrives meanwhile.
    ResetEvent(g_space_release.Get());
    const int queries = g_space_queries.load();
    RequestSidebarRefresh(state_, false);
    EXPECT_FALSE(ApplySidebarRefresh(state_, 2000));
    RequestSidebarRefresh(state_, true);
    EXPECT_FALSE(ApplySidebarRefresh(state_, 2001)) << "one load at a time";
    SetEvent(g_space_release.Get());
    ASSERT_TRUE(TickUntilApplied(2002)) << "the full load runs after the light one";
    EXPECT_GT(g_space_queries.load(), queries);
    const app::SidebarRow* drive = DriveC();
    ASSERT_NE(drive, nullptr);
    EXPECT_NE(drive->title, L"old rows") << "the rows are the full load's, not the light one's";
}

TEST_F(SidebarRefreshTest, AFullLoadWithoutComLeavesTheModelAndTheNextLoadIsFull) {
    state_.shared.sidebar.places = {app::SidebarRow{}};
    state_.shared.sidebar.places[0].title = L"before";
    g_com_starts = 0;
    ReplaceSidebarComInitialize(&RefusedComStart);
    RequestSidebarRefresh(state_, true);
    ASSERT_TRUE(TickUntilTaken(1000));
    EXPECT_EQ(g_com_starts.load(), 1);
    EXPECT_TRUE(state_.sidebarLoad->lastFullFailed);
    ASSERT_EQ(state_.shared.sidebar.places.size(), 1u) << "the failed result is dropped";
    EXPECT_EQ(state_.shared.sidebar.places[0].title, L"before");
    EXPECT_TRUE(state_.shared.sidebar.drives.empty());

    // Even a light request now builds everything.
    ReplaceSidebarComInitialize(&CountedComStart);
    RequestSidebarRefresh(state_, false);
    ASSERT_TRUE(TickUntilApplied(2000));
    EXPECT_EQ(g_com_starts.load(), 2);
    EXPECT_FALSE(state_.sidebarLoad->lastFullFailed);
    EXPECT_EQ(state_.shared.sidebar.places.size(), 4u);
    EXPECT_NE(DriveC(), nullptr);

    // A light load after a good full one asks no COM.
    RequestSidebarRefresh(state_, false);
    ASSERT_TRUE(TickUntilApplied(3000));
    EXPECT_EQ(g_com_starts.load(), 2);
}

TEST_F(SidebarRefreshTest, TheSpaceIsReadAgain30SAfterTheLastLoadAndNothingIsTakenAfterTheEnd) {
    RequestSidebarRefresh(state_, true);
    ASSERT_TRUE(TickUntilApplied(1000));
    const int queries = g_space_queries.load();
    EXPECT_FALSE(ApplySidebarRefresh(state_, 30999));
    EXPECT_EQ(g_space_queries.load(), queries) << "nothing is due before 30 s";
    g_free_gib = 60;
    ASSERT_TRUE(TickUntilApplied(31000));
    ASSERT_NE(DriveC(), nullptr);
    EXPECT_EQ(DriveC()->detail, L"60G / 100G");

    // After the last window, a load that still runs stores nothing and no request starts one.
    ResetEvent(g_space_release.Get());
    RequestSidebarRefresh(state_, false);
    EXPECT_FALSE(ApplySidebarRefresh(state_, 32000));
    StopSidebarLoads(state_);
    g_free_gib = 70;
    SetEvent(g_space_release.Get());
    state_.workerPool.Stop();
    RequestSidebarRefresh(state_, true);
    EXPECT_FALSE(ApplySidebarRefresh(state_, 90000));
    EXPECT_EQ(DriveC()->detail, L"60G / 100G");
}

}  // namespace
}  // namespace quorl
