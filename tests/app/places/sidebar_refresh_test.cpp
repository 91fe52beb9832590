// The sidebar's drive rows read again on the worker pool and taken on the main timer's tick: what a
// volume change and a file operation ask for, what a light load keeps, a light result overtaken by
// a full request, the refresh that falls due after 30 s, and the end of the loads with the last
// window. The free space comes from the test's own query, which can hold a load while it runs.

#include "app/places/window_ops/sidebar_refresh.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/sidebar_model.h"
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

class SidebarRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_space_release.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
        g_free_gib = 5;
        g_space_queries = 0;
        replaced_ = ReplaceDiskSpaceQuery(&HeldDiskSpace);
        state_.workerPool.Start([](app::WorkResult) {});
    }
    void TearDown() override {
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

    const app::SidebarRow* DriveC() const {
        for (const app::SidebarRow& drive : state_.shared.sidebar.drives) {
            if (drive.location == L"\\\\?\\C:\\") return &drive;
        }
        return nullptr;
    }

    AppState state_;
    DiskSpaceQuery replaced_ = nullptr;
};

TEST_F(SidebarRefreshTest, AVolumeChangeListsTheDrivesAndAnOperationReadsTheirSpaceAgain) {
    RequestSidebarRefresh(state_);
    ASSERT_TRUE(state_.shared.sidebarStale);
    ASSERT_TRUE(TickUntilApplied(1000));
    EXPECT_FALSE(state_.shared.sidebarStale) << "the timer took the mark";
    const app::SidebarRow* drive = DriveC();
    ASSERT_NE(drive, nullptr) << "the system drive is listed at its root";
    EXPECT_TRUE(drive->title.ends_with(L" (C:)")) << test::Narrow(drive->title);
    EXPECT_EQ(drive->glyph, L"\uE7F1");
    EXPECT_EQ(drive->detail, L"5.0G / 100G");
    EXPECT_FLOAT_EQ(drive->used_fraction, 0.95f);
    EXPECT_TRUE(drive->low_space);

    // A light load keeps the rows and reads only their space.
    for (app::SidebarRow& row : state_.shared.sidebar.drives) row.title = L"kept";
    g_free_gib = 50;
    RequestSidebarRefresh(state_, false);
    ASSERT_TRUE(TickUntilApplied(2000));
    drive = DriveC();
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->title, L"kept");
    EXPECT_EQ(drive->detail, L"50G / 100G");
    EXPECT_FALSE(drive->low_space);
}

TEST_F(SidebarRefreshTest, ALightResultOvertakenByAFullRequestIsDroppedAndTheFullLoadFollows) {
    RequestSidebarRefresh(state_);
    ASSERT_TRUE(TickUntilApplied(1000));
    for (app::SidebarRow& row : state_.shared.sidebar.drives) row.title = L"old rows";

    // A light load is held while it reads; a volume arrives meanwhile.
    ResetEvent(g_space_release.Get());
    const int queries = g_space_queries.load();
    RequestSidebarRefresh(state_, false);
    EXPECT_FALSE(ApplySidebarRefresh(state_, 2000));
    RequestSidebarRefresh(state_);
    EXPECT_FALSE(ApplySidebarRefresh(state_, 2001)) << "one load at a time";
    SetEvent(g_space_release.Get());
    ASSERT_TRUE(TickUntilApplied(2002)) << "the full load runs after the light one";
    EXPECT_GT(g_space_queries.load(), queries);
    const app::SidebarRow* drive = DriveC();
    ASSERT_NE(drive, nullptr);
    EXPECT_NE(drive->title, L"old rows") << "the rows are the full load's, not the light one's";
}

TEST_F(SidebarRefreshTest, TheSpaceIsReadAgain30SAfterTheLastLoadAndNothingIsTakenAfterTheEnd) {
    RequestSidebarRefresh(state_);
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
    RequestSidebarRefresh(state_);
    EXPECT_FALSE(ApplySidebarRefresh(state_, 90000));
    EXPECT_EQ(DriveC()->detail, L"60G / 100G");
}

}  // namespace
}  // namespace quorl
