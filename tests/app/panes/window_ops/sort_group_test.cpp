/*
 * Checks what choosing a sort order or a grouping does to the active pane, to the remembered
 * choices and to the number of folder listings requested. Each test puts one pane into an
 * AppState, calls ToggleSortColumn, SetSortOrder or SetGroupMode, and counts the worker pool's
 * requests around the call. A choice may end in a new listing, in a sort left pending, or in no
 * change at all, depending on the pane's location and state. Choices that are remembered reach
 * both the settings in memory and app.json, which some tests load again to prove it.
 */
#include "app/panes/window_ops/sort_group.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/settings/settings_store.h"
#include "app/commands/view_mode_command.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "fs/folder_group_modes.h"
#include "fs/group_listing.h"
#include "app/index_clients/content_result_store.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/session_test_support.h"

namespace {

using quorl::AppState;
using quorl::app::Pane;
using quorl::test::AddLayoutTab;
using quorl::ui::ViewMode;

// In extended form, the same spelling that is used to look up the remembered sort and grouping.
const std::wstring kFolder = L"\\\\?\\C:\\Data";

class SortGroupTest : public testing::Test {
protected:
    void SetUp() override { quorl::test::UseTestStrings(); }

    // Replaces the tabs with a single pane. A reference from an earlier call dangles afterwards,
    // so loops have to fetch the pane anew. The settings are not reset, and choices remembered by
    // earlier steps stay in state_.
    Pane& ActivePane(const std::wstring& location) {
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {location})[0];
        state_.activePane = &pane;
        return pane;
    }

    // The number of listing requests that the worker pool received while `action` ran: its
    // generations are handed out one by one, so two probes around the action count them.
    template <typename Action>
    uint64_t RequestsDuring(Action action) {
        // If this probe gets generation 10 and the action submits one request, that is 11 and the
        // second probe is 12: 12 - 10 - 1 = 1. The probes are cancelled because nobody wants their
        // listings.
        const uint64_t before = state_.workerPool.Submit(L"\\\\?\\C:\\Probe", 0, 0, 0);
        action();
        const uint64_t after = state_.workerPool.Submit(L"\\\\?\\C:\\Probe", 0, 0, 0);
        state_.workerPool.Cancel(before);
        state_.workerPool.Cancel(after);
        return after - before - 1;
    }

    // What a later run reads back from app.json.
    quorl::app::AppSettings SavedSettings() {
        // Starts from a fresh settings object, so what it returns comes from the file or the
        // defaults and not from state_.
        quorl::app::AppSettings saved;
        EXPECT_TRUE(quorl::app::LoadAppSettings(saved));
        return saved;
    }

    // The choices are saved to the user data folder; the file there is put back afterwards.
    quorl::test::DataFileKeeper app_json_{quorl::test::AppJsonPath()};
    // Declared after the file keeper and therefore destroyed before it, so the state is gone by
    // the time app.json is put back.
    AppState state_;
};

// A click on the current sort column flips the direction, and a click on another column starts at
// direction 0, whatever the direction was before.
TEST_F(SortGroupTest, ColumnClicksToggleTheDirection) {
    Pane& pane = ActivePane(kFolder);
    struct Step {
        const char* name;
        int column;
        int sort_column;
        int sort_direction;
    };
    // The steps build on each other and must stay in this order: each starts from the sort that
    // the one before left, the first from the new pane's column 0 and direction 0.
    const Step steps[] = {
        {"name column of a name-ascending pane", 0, 0, 1},
        {"name column again", 0, 0, 0},
        {"size column", 3, 3, 0},
        {"size column again", 3, 3, 1},
        {"name column from size descending", 0, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const uint64_t requests = RequestsDuring([&] { quorl::ToggleSortColumn(state_, step.column); });
        EXPECT_EQ(pane.sort_column, step.sort_column);
        EXPECT_EQ(pane.sort_direction, step.sort_direction);
        EXPECT_EQ(requests, 1u) << "the folder is listed again in the new order";
        EXPECT_NE(pane.requested_generation, 0u);
        // The pair holds the column first and the direction second.
        const auto remembered = state_.settings.folder_sort_defaults.Lookup(kFolder);
        ASSERT_TRUE(remembered.has_value());
        EXPECT_EQ(remembered->first, step.sort_column);
        EXPECT_EQ(remembered->second, step.sort_direction);
    }
    // The file keeps one choice per folder, so only the last step's column 0 and direction 0 are
    // left in it.
    const auto saved = SavedSettings().folder_sort_defaults.Lookup(kFolder);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->first, 0);
    EXPECT_EQ(saved->second, 0);
}

TEST_F(SortGroupTest, FirstChoiceAppliesEvenWhenEqual) {
    Pane& pane = ActivePane(kFolder);
    ASSERT_TRUE(pane.sort_unset);
    // The pane already has column 0 and direction 0. Only the unset flag tells this default from a
    // real choice, so the call must not be skipped as "no change".
    EXPECT_EQ(RequestsDuring([&] { quorl::SetSortOrder(state_, 0, 0); }), 1u);
    EXPECT_FALSE(pane.sort_unset);
    EXPECT_TRUE(state_.settings.folder_sort_defaults.Lookup(kFolder).has_value()) << "the first choice is remembered";
    EXPECT_TRUE(SavedSettings().folder_sort_defaults.Lookup(kFolder).has_value());

    EXPECT_EQ(RequestsDuring([&] { quorl::SetSortOrder(state_, 0, 0); }), 0u) << "a repeated choice does nothing";
}

TEST_F(SortGroupTest, SortsThatDoNothing) {
    struct Case {
        const char* name;
        std::wstring location;
        int column;
        int direction;
    };
    // The first two cases pass valid columns and directions but have locations that take no sort
    // order. The other two use a folder that could be sorted, with a column or a direction out of
    // range.
    const Case cases[] = {
        {"recent items", L"quorl:recent", 3, 1},
        {"starred items", L"quorl:starred", 1, 0},
        {"unknown column", kFolder, 7, 0},
        {"unknown direction", kFolder, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = ActivePane(c.location);
        EXPECT_EQ(RequestsDuring([&] { quorl::SetSortOrder(state_, c.column, c.direction); }), 0u);
        EXPECT_EQ(pane.sort_column, 0);
        EXPECT_EQ(pane.sort_direction, 0);
        // A refused choice must not use up the first-choice flag, or a later valid choice equal to
        // the default would be ignored.
        EXPECT_TRUE(pane.sort_unset);
    }
    // Without an active pane both calls must simply return; the test passes by not crashing.
    state_.activePane = nullptr;
    quorl::SetSortOrder(state_, 1, 1);
    quorl::ToggleSortColumn(state_, 1);
}

// While results are still coming in, the pane takes over the new order at once, but the sorting
// itself is only marked as pending and no listing is requested.
TEST_F(SortGroupTest, RunningContentSearchSortsItsResultsLater) {
    Pane& pane = ActivePane(L"quorl:search:report");
    pane.content_search_running = true;
    EXPECT_EQ(RequestsDuring([&] { quorl::SetSortOrder(state_, 3, 1); }), 0u);
    EXPECT_EQ(pane.sort_column, 3);
    EXPECT_EQ(pane.sort_direction, 1);
    EXPECT_TRUE(pane.resort_pending);
}

TEST_F(SortGroupTest, ContentResultsKeepTheFocusedPath) {
    Pane& pane = ActivePane(L"quorl:search:report");
    pane.content_results = std::make_shared<quorl::index::ContentResultStore>();
    // The view gets its size of two rows first, then the page that fills them from row 0.
    pane.content_results->ReplaceView(2);
    std::vector<quorl::index::ContentResultStore::Row> rows(2);
    rows[0].entry.path = L"C:\\Data\\a.txt";
    rows[1].entry.path = L"C:\\Data\\b.txt";
    pane.content_results->StorePage(0, rows);
    // Row 1 holds b.txt, so that is the path expected to be kept.
    pane.SelectOnly(1);
    const uint64_t generation = pane.selection_generation;

    EXPECT_EQ(RequestsDuring([&] { quorl::SetSortOrder(state_, 1, 1); }), 0u) << "no new search or listing";
    // Row numbers mean nothing once the order changes. The selection is therefore dropped, and the
    // focused row is noted by its path so that it can be found again.
    EXPECT_EQ(pane.restore_path, L"C:\\Data\\b.txt");
    EXPECT_EQ(pane.SelectedCount(), 0);
    EXPECT_NE(pane.selection_generation, generation);
    EXPECT_TRUE(pane.resort_pending);
    EXPECT_EQ(pane.sort_column, 1);
    // The order of a search's results is not remembered as a folder's would be.
    EXPECT_FALSE(state_.settings.folder_sort_defaults.Lookup(L"quorl:search:report").has_value());
}

// Which modes are accepted depends on the location, and a refused mode changes neither the pane
// nor the settings. Accepting a real grouping in a view that cannot show groups also switches the
// pane to the details view and remembers that view.
TEST_F(SortGroupTest, GroupModes) {
    struct Case {
        const char* name;
        std::wstring location;
        ViewMode view;
        int32_t group;
        int mode;
        int32_t expected_group;
        ViewMode expected_view;
        uint64_t requests;
        int stored_group;      // -1: nothing remembered for the location
        int stored_view;       // -1: no view remembered for the folder
    };
    // A stored group of 0 differs from -1: "none" was chosen and is remembered. Choosing none in
    // the list view is stored, yet needs no listing, because that view showed no groups to begin
    // with.
    const Case cases[] = {
        {"tag groups in the list view", kFolder, ViewMode::kList, 0, 5, 5, ViewMode::kDetails, 1, 5, 5},
        {"date groups in an icon view", kFolder, ViewMode::kLargeIcons, 3, 2, 2, ViewMode::kDetails, 1, 2, 5},
        {"sixth mode refused in a folder", kFolder, ViewMode::kDetails, 2, 6, 2, ViewMode::kDetails, 0, -1, -1},
        {"size groups in the content view", kFolder, ViewMode::kContent, 0, 4, 4, ViewMode::kContent, 1, 4, -1},
        {"out of range becomes none", kFolder, ViewMode::kDetails, 2, 9, 0, ViewMode::kDetails, 1, 0, -1},
        {"none in the list view keeps the view", kFolder, ViewMode::kList, 3, 0, 0, ViewMode::kList, 0, 0, -1},
        {"tag groups refused in a search", L"quorl:search:x", ViewMode::kDetails, 0, 5, 0, ViewMode::kDetails, 0, -1, -1},
        {"sixth mode in a saved search", L"quorl:saved-search:1", ViewMode::kDetails, 0, 6, 6, ViewMode::kDetails, 0, 6, -1},
        {"tag groups refused in the recent items", L"quorl:recent", ViewMode::kDetails, 0, 5, 0, ViewMode::kDetails, 0, -1, -1},
        {"sixth mode refused in the recent items", L"quorl:recent", ViewMode::kDetails, 0, 6, 0, ViewMode::kDetails, 0, -1, -1},
        {"This PC", L"", ViewMode::kDetails, 0, 2, 0, ViewMode::kDetails, 0, -1, -1},
        {"settings page", L"quorl:settings", ViewMode::kDetails, 0, 2, 0, ViewMode::kDetails, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Most cases share one folder, so an entry left by an earlier case would spoil those that
        // expect nothing to be remembered.
        state_.settings.folder_group_modes = {};
        state_.settings.folder_view_defaults = {};
        Pane& pane = ActivePane(c.location);
        pane.view_mode = c.view;
        pane.group_mode = c.group;
        pane.scroll_y = 120.0f;

        const uint64_t requests = RequestsDuring([&] { quorl::SetGroupMode(state_, c.mode); });

        EXPECT_EQ(pane.group_mode, c.expected_group);
        EXPECT_EQ(pane.view_mode, c.expected_view);
        EXPECT_EQ(requests, c.requests);
        // Only the details and content views show groups; in the others the starting group counts
        // as 0. Mode 3 in the list view set to none is thus 0 before and after, and the scroll
        // position stays at 120. Date groups chosen in an icon view go from 0 to 2, and the pane
        // returns to the top.
        const bool grouping_changed = quorl::EffectiveGroupMode(pane) != (c.view == ViewMode::kDetails || c.view == ViewMode::kContent ? c.group : 0);
        EXPECT_EQ(pane.scroll_y, grouping_changed ? 0.0f : 120.0f);
        const auto& modes = state_.settings.folder_group_modes.modes;
        const auto group_entry = modes.find(quorl::app::FolderGroupKey(c.location));
        EXPECT_EQ(group_entry == modes.end() ? -1 : group_entry->second, c.stored_group);
        const auto view_entry = state_.settings.folder_view_defaults.Lookup(c.location);
        EXPECT_EQ(view_entry ? static_cast<int>(*view_entry) : -1, c.stored_view);
    }
}

TEST_F(SortGroupTest, TagGroupsFollowTheTagsGivenSinceTheFolderWasOpened) {
    // Both ways that make the worker group by tag are covered: choosing the grouping, and sorting
    // a folder that already has it.
    const struct {
        const char* name;
        int32_t group_before;
        std::function<void(AppState&)> action;
    } cases[] = {
        {"choosing tag groups", 0, [](AppState& state) { quorl::SetGroupMode(state, 5); }},
        {"sorting a folder grouped by tag", 5, [](AppState& state) { quorl::SetSortOrder(state, 3, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_.settings.folder_group_modes = {};
        Pane& pane = ActivePane(kFolder);
        pane.view_mode = ViewMode::kDetails;
        pane.group_mode = c.group_before;
        // The tags as the folder was opened, published then.
        state_.places.tags = {{L"t1", L"Work", 0x102030, {kFolder + L"\\a.txt"}}};
        ++state_.places.revision;
        ASSERT_TRUE(quorl::PublishTagCatalogSnapshot(state_));
        // A second tag, on another item, given afterwards.
        state_.places.tags.push_back({L"t2", L"Home", 0x405060, {kFolder + L"\\B.txt"}});
        // The catalog now differs from the published snapshot. It is deliberately not published
        // here, because the action under test has to do that before the worker uses the tags.
        ++state_.places.revision;

        c.action(state_);

        // The map the worker sorts the folder's rows by and the frame groups them with.
        const std::shared_ptr<const quorl::app::TagGroupMap> groups = quorl::app::BuildTagGroupMap(kFolder);
        // The two tags take the indices 0 and 1 in catalog order, and items without a tag come
        // after them at 2.
        EXPECT_EQ(groups->untagged_index, 2);
        const auto a = groups->items.find(L"a.txt");
        // The tag names "B.txt" but the map is searched for "b.txt": its keys are lower-case names
        // without the folder.
        const auto b = groups->items.find(L"b.txt");
        ASSERT_NE(a, groups->items.end());
        ASSERT_NE(b, groups->items.end()) << "the item tagged since is in its tag's group";
        EXPECT_EQ(a->second, 0);
        EXPECT_EQ(b->second, 1);
    }
    // The snapshot is shared by the whole process, so it is removed to keep these tags out of
    // later tests.
    quorl::app::SetTagCatalogSnapshot(nullptr);
}

TEST_F(SortGroupTest, SameGroupingAgainChangesNothing) {
    Pane& pane = ActivePane(kFolder);
    quorl::SetGroupMode(state_, 2);
    ASSERT_EQ(pane.group_mode, 2);
    const quorl::app::AppSettings saved = SavedSettings();
    EXPECT_EQ(quorl::app::FolderGroupModeFor(saved.folder_group_modes, kFolder), 2) << "the mode reached app.json";
    // A scroll position other than zero makes a needless regrouping visible, since that would
    // reset it to the top.
    pane.scroll_y = 40.0f;
    EXPECT_EQ(RequestsDuring([&] { quorl::SetGroupMode(state_, 2); }), 0u);
    EXPECT_EQ(pane.scroll_y, 40.0f);
}

// A pane that holds content results refuses the grouping: its mode stays 0 and nothing is
// remembered for the search.
TEST_F(SortGroupTest, ContentResultsAreNotRegrouped) {
    Pane& pane = ActivePane(L"quorl:search:x");
    pane.content_results = std::make_shared<quorl::index::ContentResultStore>();
    quorl::SetGroupMode(state_, 2);
    EXPECT_EQ(pane.group_mode, 0);
    EXPECT_TRUE(state_.settings.folder_group_modes.modes.empty());
}

}  // namespace
