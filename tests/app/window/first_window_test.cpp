// Where the first window starts, and listing results reaching the panes that asked for them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/panes/window_ops/pane_navigation.h"

namespace {

using quorl::AppState;
using quorl::ChooseFirstWindowStart;
using quorl::LaunchOptions;

TEST(ChooseFirstWindowStart, PicksTheLocationByTheRunAndTheSettings) {
    const struct {
        const char* name;
        bool shot;
        const wchar_t* startPath;
        const wchar_t* launchPath;
        int32_t startupOpen;
        bool restoreForced;
        const wchar_t* expectedPath;
        int expectedMode;
    } cases[] = {
        {"nothing given", false, L"", L"", 0, false, L"C:\\", 0},
        {"launched with a folder", false, L"", L"D:\\work", 0, false, L"D:\\work", 1},
        {"launched with a folder while starting over", false, L"", L"D:\\work", 1, false, L"D:\\work", 1},
        {"starting over at the home folder", false, L"", L"", 1, false, L"E:\\home", 0},
        {"an update hand-off restores instead of starting over", false, L"", L"", 1, true, L"C:\\", 0},
        {"launched with the This PC alias", false, L"", L"shell:MyComputerFolder", 0, false, L"", 1},
        {"a plain command-line path loses its quotes", false, L"\"D:\\quoted\"", L"", 0, false, L"D:\\quoted", 0},
        {"a plain This PC alias is This PC", false, L"\"shell:MyComputerFolder\"", L"", 0, false, L"", 0},
        {"a shot shows its start path", true, L"C:\\", L"", 1, false, L"C:\\", 0},
        {"a shot of This PC", true, L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", L"", 0, false, L"", 0},
    };
    quorl::app::AppSettings settings;
    settings.home_folder = L"E:\\home";
    for (const auto& c : cases) {
        LaunchOptions launch;
        launch.shot = c.shot;
        launch.startPath = c.startPath;
        launch.launchPath = c.launchPath;
        settings.startup_open = c.startupOpen;
        const quorl::FirstWindowStart start = ChooseFirstWindowStart(launch, settings, c.restoreForced);
        EXPECT_EQ(start.path, c.expectedPath) << c.name;
        EXPECT_EQ(start.mode, c.expectedMode) << c.name;
    }
}

quorl::app::WorkResult ResultFor(uint64_t generation, size_t rows, bool failed = false, bool cancelled = false) {
    quorl::app::WorkResult result;
    result.generation = generation;
    result.failed = failed;
    result.cancelled = cancelled;
    if (!failed && !cancelled) {
        result.entries = std::make_shared<const std::vector<quorl::fs::DirEntry>>(rows);
    }
    return result;
}

TEST(ApplyListingResults, InstallsEachResultInThePanesThatWaitForIt) {
    AppState state;
    state.tabs.EnsureTab();
    state.tabs.tabs[0]->panes.push_back(std::make_unique<quorl::app::Pane>());
    state.tabs.tabs[0]->target_pane_index = 1;
    quorl::SyncActiveTab(state);
    ASSERT_NE(state.activePane, nullptr);
    ASSERT_NE(state.secondPane, nullptr);
    quorl::app::Pane& first = *state.activePane;
    quorl::app::Pane& second = *state.secondPane;
    first.requested_generation = 7;
    first.loading = true;
    second.requested_generation = 9;
    second.loading = true;

    state.listingResults.Append(ResultFor(7, 3));
    state.listingResults.Append(ResultFor(8, 5));  // nobody waits for it any more
    EXPECT_TRUE(quorl::ApplyListingResults(state));
    ASSERT_NE(first.listing, nullptr);
    EXPECT_EQ(first.RowCount(), 3u);
    EXPECT_FALSE(first.loading);
    EXPECT_EQ(first.requested_generation, 0u);
    EXPECT_TRUE(second.loading) << "a result for another generation leaves the pane waiting";
    EXPECT_EQ(second.listing, nullptr);

    state.listingResults.Append(ResultFor(9, 0, false, true));
    EXPECT_FALSE(quorl::ApplyListingResults(state)) << "a cancelled listing changes nothing";
    EXPECT_TRUE(second.loading);

    state.listingResults.Append(ResultFor(9, 0, true));
    EXPECT_TRUE(quorl::ApplyListingResults(state));
    EXPECT_FALSE(second.loading) << "a failed listing ends the loading";
    EXPECT_EQ(second.listing, nullptr);
    EXPECT_FALSE(quorl::ApplyListingResults(state)) << "the queue was drained";
}

}  // namespace
