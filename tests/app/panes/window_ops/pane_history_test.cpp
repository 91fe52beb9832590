// Navigation of the active pane: history, search origins, going up, reloads and the selection that
// navigation leaves behind.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/places_catalog.h"
#include "fs/group_listing.h"
#include "fs/listing_request.h"
#include "fs/path_forms.h"
#include "fs/work_item.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::AppState;
using quorl::app::Pane;
using quorl::test::AddLayoutTab;
using quorl::test::ListingOfPaths;

// Runs the navigation functions on a bare AppState and reads the result from the pane's fields. No
// test here waits for a worker's answer: a load shows as a non-zero requested_generation, and rows
// come from SetListing or from a listing put in the cache beforehand.
class PaneHistoryTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        // Searches entered here must not reach the user's search history file.
        state_.searchHistory.persistent = false;
    }

    // One layout tab with one pane at the location, made the window's active pane.
    Pane& ActivePaneAt(const std::wstring& location) {
        // Clearing first puts the new tab at index 0, which the lines below rely on. Tests that
        // loop over cases call this once per case and so start each one with a fresh pane.
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {location})[0];
        state_.tabs.active_tab = 0;
        // The layout tree has to exist before the tab is synced as the active one; until
        // SyncLayout has run, a tab has no tree and so no slots that show its panes.
        state_.tabs.tabs[0]->SyncLayout();
        quorl::SyncActiveTab(state_);
        return pane;
    }

    // The real listing of a folder as the worker pool makes it.
    quorl::app::ListingSnapshot ListFolder(const std::wstring& folder) {
        // The request is processed on the test's own thread, with a cancel check that answers
        // false, so the listing is complete on return. The generation is 1 because 0 stands for
        // "no request" in these tests.
        quorl::app::WorkItem item;
        item.path = quorl::fs::ToExtendedPath(folder);
        item.generation = 1;
        quorl::app::WorkResult result =
            quorl::app::ProcessListingRequest(item, [] { return false; }, quorl::app::SystemListingSource());
        // An EXPECT and not an ASSERT, since a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_FALSE(result.failed) << "listing " << testing::PrintToString(folder);
        return result.entries;
    }

    // GoogleTest builds a new fixture for each test, so settings, cache and history do not carry
    // over between tests, though they do between the cases of a loop inside one test.
    AppState state_;
};

TEST_F(PaneHistoryTest, NavigatingToTheCurrentLocationRecordsNothing) {
    Pane& pane = ActivePaneAt(L"\\\\?\\C:\\Data");
    pane.SetListing(ListingOfPaths({L"C:\\Data\\a.txt", L"C:\\Data\\b.txt"}));
    pane.SelectOnly(1);
    const uint64_t generation = pane.selection_generation;

    // The same folder in another spelling: with forward slashes and without the extended prefix.
    // It has to be normalised before it is compared with the pane's path, or this would count as a
    // move.
    quorl::NavigateTo(state_, L"C:/Data");

    EXPECT_TRUE(pane.back_paths.empty());
    EXPECT_EQ(pane.requested_generation, 0u) << "no load started";
    EXPECT_FALSE(pane.loading);
    // An unchanged generation shows that the selection was not touched at all, which checking the
    // selected row alone would miss if it were cleared and set again.
    EXPECT_EQ(pane.selection_generation, generation);
    EXPECT_TRUE(pane.IsSelected(1));
}

// Each case seeds the pane with a forward entry, a filter and a repository root of the old folder,
// so that an empty value afterwards proves that the navigation cleared it.
TEST_F(PaneHistoryTest, NavigationRecordsTheOldLocationAndDropsTheForwardHistory) {
    struct Case {
        const char* name;
        std::wstring from;
        std::wstring to;
        std::vector<std::wstring> back;
    };
    // This PC is the empty path. Leaving it records an empty string as a true back entry, so the
    // last case expects a list of one empty string and not an empty list.
    const Case cases[] = {
        {"folder to folder", L"\\\\?\\C:\\A", L"C:\\B", {L"\\\\?\\C:\\A"}},
        {"folder to This PC", L"\\\\?\\C:\\A", L"", {L"\\\\?\\C:\\A"}},
        {"This PC to a folder", L"", L"C:\\B", {L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = ActivePaneAt(c.from);
        pane.forward_paths = {L"\\\\?\\C:\\Later"};
        // Origins run parallel to the paths, one for each entry; nullopt marks an entry that has
        // no search origin.
        pane.forward_search_origins = {std::nullopt};
        pane.repository_root = L"C:\\A";
        pane.filter_text = L"*.txt";

        quorl::NavigateTo(state_, c.to);

        EXPECT_EQ(pane.path, quorl::fs::ToExtendedPath(c.to));
        EXPECT_EQ(std::vector<std::wstring>(pane.back_paths.begin(), pane.back_paths.end()), c.back);
        // The two back lists must stay equally long, since an origin belongs to the path at the
        // same position.
        EXPECT_EQ(pane.back_search_origins.size(), pane.back_paths.size());
        EXPECT_TRUE(pane.forward_paths.empty());
        EXPECT_TRUE(pane.forward_search_origins.empty());
        EXPECT_EQ(pane.filter_text, L"");
        EXPECT_EQ(pane.repository_root, L"") << "the old folder's working copy is not the new one's";
        EXPECT_NE(pane.requested_generation, 0u);
    }
}

TEST_F(PaneHistoryTest, FoldersMovedToAreNotedAsRecentFolders) {
    using quorl::app::CatalogPath;
    using quorl::app::PathKey;
    ActivePaneAt(L"\\\\?\\C:\\A");
    // Gives the front item as its path key plus its kind, or an empty string when there are no
    // items. Both sides of the checks go through PathKey, so keys are compared and not spellings.
    const auto newest = [this] {
        const std::vector<quorl::app::RecentItem>& items = state_.places.recent_items;
        return items.empty() ? std::wstring() : PathKey(items.front().path) + (items.front().kind == 2 ? L"|folder" : L"|file");
    };

    quorl::NavigateTo(state_, L"C:\\B");
    EXPECT_EQ(newest(), PathKey(CatalogPath(L"C:\\B")) + L"|folder");
    quorl::GoBack(state_);
    EXPECT_EQ(newest(), PathKey(CatalogPath(L"C:\\A")) + L"|folder") << "a history move is noted too";
    quorl::GoForward(state_);
    EXPECT_EQ(newest(), PathKey(CatalogPath(L"C:\\B")) + L"|folder");

    const size_t count = state_.places.recent_items.size();
    quorl::NavigateTo(state_, L"");
    quorl::NavigateTo(state_, L"quorl:recent");
    EXPECT_EQ(state_.places.recent_items.size(), count) << "This PC and the program's own views are no folders";
}

// Only the first move counts: C:\Work\src lies under the root C:\Work, C:\A lies outside it, and
// GoBack returns to src without raising the count, which stays 1.
TEST_F(PaneHistoryTest, ANavigationCountsAVisitInTheWorkspaceAboveIt) {
    quorl::app::Workspace workspace;
    workspace.root = L"C:\\Work";
    state_.places.workspaces.push_back(workspace);
    ActivePaneAt(L"\\\\?\\C:\\A");

    quorl::NavigateTo(state_, L"C:\\Work\\src");
    quorl::NavigateTo(state_, L"C:\\A");
    quorl::GoBack(state_);  // history moves are not visits

    const std::vector<quorl::app::FrequentFolder>& folders = state_.places.workspaces[0].frequent_folders;
    ASSERT_EQ(folders.size(), 1u);
    // The folder is stored in its extended form although the workspace root is given as a plain
    // path.
    EXPECT_EQ(folders[0].path, L"\\\\?\\C:\\Work\\src");
    EXPECT_EQ(folders[0].count, 1);
}

// A new Pane has an empty path, which is This PC, so this pushes the place it is already at. No
// back entry is made, yet PushLocation still marks the pane as loading.
TEST_F(PaneHistoryTest, ThisPcToThisPcRecordsNoBackEntry) {
    Pane pane;
    pane.PushLocation(L"");
    EXPECT_TRUE(pane.back_paths.empty());
    EXPECT_TRUE(pane.loading);
}

// The path goes folder, report, budget, then back twice and forward twice. Each step must carry
// the origin along with its path in both directions, so that a search regained from history still
// knows the folder it began in.
TEST_F(PaneHistoryTest, BackFromASearchAndForwardAgainKeepsItsOrigin) {
    const std::wstring folder = L"\\\\?\\C:\\Projects";
    Pane& pane = ActivePaneAt(folder);

    quorl::NavigateTo(state_, L"quorl:search:report");
    ASSERT_TRUE(pane.has_search_origin);
    EXPECT_EQ(pane.search_origin, folder);
    quorl::NavigateTo(state_, L"quorl:search:budget");
    EXPECT_EQ(pane.search_origin, folder) << "a search reached from a search keeps the first origin";

    quorl::GoBack(state_);
    EXPECT_EQ(pane.path, L"quorl:search:report");
    EXPECT_EQ(pane.search_origin, folder);
    quorl::GoBack(state_);
    EXPECT_EQ(pane.path, folder);
    // The flag is checked apart from the string because an empty origin could also mean This PC;
    // only has_search_origin tells "none" from that.
    EXPECT_FALSE(pane.has_search_origin);
    EXPECT_EQ(pane.search_origin, L"");

    quorl::GoForward(state_);
    EXPECT_EQ(pane.path, L"quorl:search:report");
    EXPECT_TRUE(pane.has_search_origin);
    EXPECT_EQ(pane.search_origin, folder);
    quorl::GoForward(state_);
    EXPECT_EQ(pane.path, L"quorl:search:budget");
    EXPECT_EQ(pane.search_origin, folder);
    EXPECT_TRUE(pane.forward_paths.empty());
    // The folder and the first search are behind the pane again, as they were before the two steps
    // back.
    EXPECT_EQ(pane.back_paths.size(), 2u);
}

TEST_F(PaneHistoryTest, MisalignedOriginsStartOverInsteadOfShifting) {
    Pane pane;
    pane.path = L"quorl:search:a";
    pane.back_paths = {L"\\\\?\\C:\\One", L"\\\\?\\C:\\Two"};
    // One origin for two paths, so it cannot be told which path it belongs to. Taking it for the
    // entry that remains could send a search back to the wrong folder.
    pane.back_search_origins = {std::wstring(L"\\\\?\\C:\\Wrong")};

    EXPECT_EQ(pane.StepBack(), L"\\\\?\\C:\\Two");
    // After Two is taken off the end, One remains, and the origins are rebuilt to that length with
    // an empty value instead of the one that was there.
    EXPECT_EQ(pane.back_search_origins.size(), 1u);
    EXPECT_FALSE(pane.back_search_origins.back().has_value()) << "a lost origin is better than a wrong one";
    EXPECT_EQ(pane.forward_paths.back(), L"quorl:search:a");
}

TEST_F(PaneHistoryTest, GoingUp) {
    struct Case {
        const char* name;
        std::wstring from;
        std::vector<std::wstring> back;
        std::wstring to;
        std::wstring pending_child;
    };
    // A folder or share leaves its last path component as the name to select in the parent: C:\A\B
    // gives B, and \\srv\share gives share. A move to This PC leaves none. A starred view has no
    // parent, so going up there takes the newest back entry, or stays when there is none.
    const Case cases[] = {
        {"folder to its parent", L"\\\\?\\C:\\A\\B", {}, L"\\\\?\\C:\\A", L"B"},
        {"drive root to This PC", L"\\\\?\\C:\\", {}, L"", L""},
        {"share root to its server", L"\\\\?\\UNC\\srv\\share", {}, L"\\\\?\\UNC\\srv", L"share"},
        {"server to This PC", L"\\\\?\\UNC\\srv", {}, L"", L""},
        {"Recycle Bin to This PC", L"quorl:recycle", {}, L"", L""},
        {"This PC stays", L"", {}, L"", L""},
        {"program location without history stays", L"quorl:starred", {}, L"quorl:starred", L""},
        {"program location goes back", L"quorl:starred", {L"\\\\?\\C:\\Music"}, L"\\\\?\\C:\\Music", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = ActivePaneAt(c.from);
        // Only the paths are filled in, so the origins are shorter than them; stepping back copes
        // with that, as the test of misaligned origins shows.
        pane.back_paths.assign(c.back.begin(), c.back.end());

        quorl::GoUp(state_);

        EXPECT_EQ(pane.path, c.to);
        EXPECT_EQ(pane.pending_caret_name, c.pending_child);
        // The pending selection is armed only when there is a name to look for.
        EXPECT_EQ(pane.pending_select_active, !c.pending_child.empty());
    }
}

TEST_F(PaneHistoryTest, GoingUpSelectsTheFolderOneCameFromOnceTheParentIsListed) {
    quorl::test::TempDir dir;
    const std::wstring parent = dir.Child(L"A");
    ASSERT_TRUE(CreateDirectoryW(parent.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((parent + L"\\Alpha").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((parent + L"\\Beta").c_str(), nullptr));
    ASSERT_TRUE(quorl::test::WriteBytes(parent + L"\\BETA.txt", "x"));
    // A file of the same name comes first in name order: only the folder is the way back.
    const std::wstring extended_parent = quorl::fs::ToExtendedPath(parent);
    // With the parent in the cache, GoUp has rows to select in at once; otherwise the selection
    // would wait for a worker result that does not come in this test.
    state_.listingCache.Put(extended_parent, ListFolder(parent));

    // The pane names the folder in another letter case than the disk.
    Pane& pane = ActivePaneAt(quorl::fs::ToExtendedPath(parent + L"\\BETA"));
    quorl::GoUp(state_);

    ASSERT_EQ(pane.path, extended_parent);
    ASSERT_NE(pane.listing, nullptr) << "the cached listing of the parent is shown at once";
    // Fatal, because the next line takes the first selected row and would read past the end of an
    // empty selection.
    ASSERT_EQ(pane.SelectedCount(), 1);
    const quorl::fs::DirEntry selected = pane.EntryAt(static_cast<uint64_t>(pane.SelectedRows()[0]));
    EXPECT_EQ(selected.name, L"Beta");
    EXPECT_TRUE(selected.is_directory);
    // The pending name stays after the row has been selected, in the pane's spelling BETA and not
    // the disk's Beta, and is tied to the current selection generation.
    EXPECT_EQ(pane.pending_caret_name, L"BETA");
    EXPECT_EQ(pane.pending_select_generation, static_cast<int64_t>(pane.selection_generation));
}

TEST_F(PaneHistoryTest, AStaleCachedListingIsShownWhileTheFolderLoads) {
    const std::wstring folder = L"\\\\?\\C:\\Stale";
    const quorl::app::ListingSnapshot cached = ListingOfPaths({L"C:\\Stale\\a.txt"});
    state_.listingCache.Put(folder, cached);
    // Marking an entry stale keeps it in the cache: its rows may still be shown, but they no
    // longer take the place of a new request.
    state_.listingCache.MarkStale(folder);
    Pane& pane = ActivePaneAt(L"\\\\?\\C:\\Elsewhere");

    quorl::NavigateTo(state_, L"C:\\Stale");

    EXPECT_EQ(pane.listing, cached);
    EXPECT_NE(pane.requested_generation, 0u) << "the fresh listing is still asked for";
}

// No result arrives during the test, so the first pane's request stays outstanding and the later
// loads can either join it or need their own. Equal generation numbers mean a shared request.
TEST_F(PaneHistoryTest, PanesShareOneRequestOnlyForTheSameSortAndGrouping) {
    const std::wstring folder = L"\\\\?\\C:\\Shared";
    const std::vector<Pane*> panes =
        AddLayoutTab(state_, {L"\\\\?\\C:\\A", L"\\\\?\\C:\\B", L"\\\\?\\C:\\C", L"\\\\?\\C:\\D"});
    quorl::app::FolderSortDefaults& sorts = state_.settings.folder_sort_defaults;
    quorl::LoadTabLocation(state_, *panes[0], folder, 0);
    quorl::LoadTabLocation(state_, *panes[1], folder, 0);
    EXPECT_EQ(panes[1]->requested_generation, panes[0]->requested_generation) << "one WorkItem for both";

    // The folder's default sort changes between the loads. The third pane takes column 3 from it
    // when it loads, and rows sorted that way cannot come from the request made for the first two.
    ASSERT_TRUE(sorts.Set(folder, 3, 1));
    quorl::LoadTabLocation(state_, *panes[2], folder, 0);
    EXPECT_EQ(panes[2]->sort_column, 3);
    EXPECT_NE(panes[2]->requested_generation, panes[0]->requested_generation) << "another sort, another WorkItem";

    // Grouping counts only where it shows: the details view.
    ASSERT_TRUE(sorts.Set(folder, 0, 0));
    panes[3]->group_mode = 2;
    quorl::app::SetFolderGroupMode(state_.settings.folder_group_modes, folder, 2);
    quorl::LoadTabLocation(state_, *panes[3], folder, 0);
    ASSERT_EQ(panes[3]->group_mode, 2);
    // A precondition of the last check: in another view the group mode would not count and the
    // request could be shared.
    ASSERT_EQ(panes[3]->view_mode, quorl::ui::ViewMode::kDetails);
    EXPECT_NE(panes[3]->requested_generation, panes[0]->requested_generation) << "another grouping";
}

TEST_F(PaneHistoryTest, ReloadMergesOnlyForBackgroundReasonsWithoutAnOutstandingRequest) {
    struct Case {
        const char* name;
        std::wstring reload_path;
        int reason;
        uint64_t outstanding;
        bool last_merged;
        bool merge;
        bool pending_active;
    };
    // Reason 0 is an explicit reload; 1 and 4 are background ones. A merge needs a background
    // reason and no outstanding request, so reason 1 with request 77 does not merge. The pending
    // selection is armed only for an explicit reload that follows a merged result.
    const Case cases[] = {
        {"background", L"C:\\Data", 1, 0, false, true, false},
        {"background while a request is outstanding", L"C:\\Data", 1, 77, false, false, false},
        {"file change with forward slashes", L"C:/Data", 4, 0, false, true, false},
        {"explicit", L"C:\\Data", 0, 0, false, false, false},
        {"explicit after a merged result", L"C:\\Data", 0, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = ActivePaneAt(L"\\\\?\\C:\\Data");
        pane.SetListing(ListingOfPaths({L"C:\\Data\\a.txt", L"C:\\Data\\b.txt", L"C:\\Data\\c.txt"}));
        pane.SelectOnly(2);
        // Set by hand to stand for a request still on its way; 0 means that there is none.
        pane.requested_generation = c.outstanding;
        pane.last_result_merged = c.last_merged;
        // An explicit reload must clear a merge left from before; a background one must set it.
        pane.merge_next_result = c.reason == 0;

        quorl::ReloadTabsShowing(state_, c.reload_path, c.reason);

        EXPECT_EQ(pane.merge_next_result, c.merge);
        EXPECT_EQ(pane.pending_select_active, c.pending_active);
        // The selection is remembered by name in every case, whether or not it is armed, because
        // row 2 may be another file in the new listing.
        EXPECT_EQ(pane.pending_select_names, std::vector<std::wstring>{L"c.txt"});
        EXPECT_EQ(pane.pending_caret_name, L"c.txt");
        EXPECT_NE(pane.requested_generation, 0u);
        // Matters for the case with request 77: the reload must ask again under a new number and
        // not settle for the one under way.
        EXPECT_NE(pane.requested_generation, c.outstanding);
        EXPECT_FALSE(pane.loading) << "the rows stay on screen";
    }
}

TEST_F(PaneHistoryTest, AnExplicitReloadDoesNotServeTheCachedListing) {
    const std::wstring folder = L"\\\\?\\C:\\Data";
    state_.listingCache.Put(folder, ListingOfPaths({L"C:\\Data\\old.txt"}));
    ActivePaneAt(folder);

    quorl::ReloadActiveTab(state_, 0);

    // The entry has to be gone and not just marked stale, since a stale listing is still shown on
    // navigation and the old rows would come back.
    EXPECT_EQ(state_.listingCache.Peek(folder), nullptr);
}

TEST_F(PaneHistoryTest, RememberingTheSelectionForAReloadKeepsNamesOfRowsThatExist) {
    Pane pane;
    pane.path = L"\\\\?\\C:\\Data";
    pane.SetListing(ListingOfPaths({L"C:\\Data\\a.txt", L"C:\\Data\\b.txt", L"C:\\Data\\c.txt"}));
    pane.SetSelectedRows({0, 2});
    pane.caret = 2;
    // Put straight into the set, as the listing has only rows 0 to 2. Looking up its name without
    // a range check would read beyond the entries.
    pane.selected_rows.insert(9);  // a row the listing no longer has
    // Set beforehand so that the check below proves that remembering a selection disarms a pending
    // one.
    pane.pending_select_active = true;

    pane.RememberSelectionForReload();

    EXPECT_EQ(pane.pending_select_names, (std::vector<std::wstring>{L"a.txt", L"c.txt"}));
    EXPECT_EQ(pane.pending_caret_name, L"c.txt");
    EXPECT_EQ(pane.pending_select_generation, static_cast<int64_t>(pane.selection_generation));
    EXPECT_FALSE(pane.pending_select_active);

    // With nothing selected, the remembered names must be overwritten with empty ones; otherwise
    // a.txt and c.txt from the first call would be selected again after a reload.
    pane.ClearSelection();
    pane.RememberSelectionForReload();
    EXPECT_TRUE(pane.pending_select_names.empty());
    EXPECT_EQ(pane.pending_caret_name, L"");
}

TEST_F(PaneHistoryTest, LoadingTakesTheFoldersRepositoryRootAndViewDefaults) {
    const std::wstring folder = L"\\\\?\\C:\\Repo\\src";
    // The map is keyed by the extended path, while its value is the plain path that the pane
    // receives.
    state_.repositoryRoots[folder] = L"C:\\Repo";
    state_.settings.folder_view_defaults.SetViewMode(folder, 4);
    Pane& pane = ActivePaneAt(L"\\\\?\\C:\\Other");
    const uint64_t serial = pane.view_serial;

    quorl::NavigateTo(state_, folder);

    EXPECT_EQ(pane.repository_root, L"C:\\Repo");
    EXPECT_EQ(pane.view_mode, quorl::ui::ViewMode::kList);
    // The view serial has to rise along with the change of view; the test asks for an increase and
    // not for a certain step.
    EXPECT_GT(pane.view_serial, serial);
}

TEST_F(PaneHistoryTest, ARestoringLoadKeepsThePanesViewAndStoresIt) {
    const std::wstring folder = L"\\\\?\\C:\\Photos";
    Pane& pane = ActivePaneAt(L"\\\\?\\C:\\Other");
    pane.view_mode = quorl::ui::ViewMode::kLargeIcons;

    // The last argument 1 makes this a restoring load: the pane's own view wins over the folder's
    // default and is written back as that default. With 0 the folder's stored view is put on the
    // pane.
    quorl::LoadTabLocation(state_, pane, folder, 1);

    EXPECT_EQ(pane.view_mode, quorl::ui::ViewMode::kLargeIcons);
    EXPECT_EQ(state_.settings.folder_view_defaults.Lookup(folder), std::optional<uint8_t>(1));

    Pane& other = *AddLayoutTab(state_, {L"\\\\?\\C:\\Other"})[0];
    quorl::LoadTabLocation(state_, other, folder, 0);
    EXPECT_EQ(other.view_mode, quorl::ui::ViewMode::kLargeIcons) << "an ordinary load takes the stored view";
}

// The name is matched without regard to case, so both notes.txt and Notes.TXT fit NOTES.txt. The
// first is hidden and is passed over, and the second is selected as row 1, so the hidden entry
// still counts in the row numbers.
TEST_F(PaneHistoryTest, SelectingANameInATabFindsOnlyVisibleRows) {
    Pane& pane = ActivePaneAt(L"\\\\?\\C:\\Data");
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    for (const auto& [name, attributes] : std::vector<std::pair<std::wstring, uint32_t>>{
             {L"notes.txt", FILE_ATTRIBUTE_HIDDEN}, {L"Notes.TXT", 0}, {L"other.txt", 0}}) {
        quorl::fs::DirEntry entry;
        entry.name = name;
        entry.attributes = attributes;
        entries->push_back(entry);
    }
    pane.SetListing(entries);

    quorl::SelectNameInTab(state_, pane, L"NOTES.txt");

    EXPECT_EQ(pane.SelectedRows(), std::vector<int32_t>{1}) << "the hidden row is not shown";
    // The name is kept as it was asked for, not as the matching entry spells it.
    EXPECT_EQ(pane.pending_select_names, std::vector<std::wstring>{L"NOTES.txt"});

    quorl::SelectNameInTab(state_, pane, L"");
    EXPECT_EQ(pane.pending_caret_name, L"NOTES.txt") << "an empty name changes nothing";
}

TEST_F(PaneHistoryTest, ResumingShownFoldersLoadsIdlePanesAndRefreshesTheOthers) {
    const std::vector<Pane*> panes = AddLayoutTab(state_, {L"\\\\?\\C:\\Idle", L"\\\\?\\C:\\Shown"});
    state_.tabs.active_tab = 0;
    // This layout has two slots; both panes must be in the tree to count as shown, which the
    // assertion on ActiveLayoutPanes makes sure of.
    state_.tabs.tabs[0]->layout_kind = 1;
    state_.tabs.tabs[0]->SyncLayout();
    quorl::SyncActiveTab(state_);
    ASSERT_EQ(quorl::ActiveLayoutPanes(state_).size(), 2u);
    // Having a listing is what sets the two panes apart: the first has none and gets a full load,
    // while the second keeps its rows and is refreshed behind them.
    panes[1]->SetListing(ListingOfPaths({L"C:\\Shown\\a.txt"}));

    quorl::ResumeShownFolders(state_);

    EXPECT_NE(panes[0]->requested_generation, 0u);
    EXPECT_TRUE(panes[0]->loading);
    EXPECT_NE(panes[1]->requested_generation, 0u);
    EXPECT_TRUE(panes[1]->merge_next_result) << "a background refresh merges into the shown rows";
}

TEST_F(PaneHistoryTest, ARestoredNetworkPaneThatWaitsForItsTabIsNotReloaded) {
    const std::wstring share = L"\\\\?\\UNC\\srv\\share";
    Pane& pane = ActivePaneAt(share);
    pane.SetListing(ListingOfPaths({L"\\\\srv\\share\\a.txt"}));
    // Waiting panes are known by their serial. The pane already has rows, so without this entry it
    // would be refreshed as the shown pane in the test above is.
    state_.shared.networkPanesWaiting.insert(pane.serial);

    // The window has no handle, so it is not on screen: the pane goes on waiting.
    quorl::ResumeShownFolders(state_);

    EXPECT_EQ(pane.requested_generation, 0u) << "nobody looks at it, so its server is not reached";
    EXPECT_FALSE(pane.merge_next_result);
    // Takes the serial out again, so that no trace of this test's pane stays in the shared set.
    state_.shared.networkPanesWaiting.clear();
}

TEST_F(PaneHistoryTest, ActiveTabPaneListsShowEmptySlots) {
    const std::vector<Pane*> panes = AddLayoutTab(state_, {L"\\\\?\\C:\\A", L"\\\\?\\C:\\B"});
    state_.tabs.active_tab = 0;
    quorl::app::LayoutTab& tab = *state_.tabs.tabs[0];
    EXPECT_TRUE(quorl::ActiveTabPanePaths(state_).empty()) << "no tree yet";
    // The function returns a reference, so without a tree it has to give an empty leaf; callers
    // can walk the result without a null check.
    const quorl::app::PaneLayoutNode& empty = quorl::ActiveTabLayoutRoot(state_);
    EXPECT_TRUE(empty.is_leaf && empty.pane == nullptr && !empty.first) << "without a tree an empty one";
    tab.layout_kind = 1;
    tab.SyncLayout();
    panes[1]->view_mode = quorl::ui::ViewMode::kTiles;
    EXPECT_EQ(quorl::ActiveTabPanePaths(state_), (std::vector<std::wstring>{L"\\\\?\\C:\\A", L"\\\\?\\C:\\B"}));
    // View modes come as numbers in slot order: 5 for the details view the first pane starts in, 6
    // for tiles.
    EXPECT_EQ(quorl::ActiveTabPaneViewModes(state_), (std::vector<uint8_t>{5, 6}));
    EXPECT_TRUE(quorl::ActiveTabHasTwoPanes(state_));
    EXPECT_EQ(&quorl::ActiveTabLayoutRoot(state_), tab.layout_root.get());

    // Empties the second slot but leaves the tree as it is. The lists keep two items, with an
    // empty path and the details view for the empty slot, so that positions still match the slots;
    // ActiveTabHasTwoPanes looks at filled slots and turns false.
    tab.layout_root->second->pane = nullptr;
    EXPECT_EQ(quorl::ActiveTabPanePaths(state_), (std::vector<std::wstring>{L"\\\\?\\C:\\A", L""}));
    EXPECT_EQ(quorl::ActiveTabPaneViewModes(state_), (std::vector<uint8_t>{5, 5}));
    EXPECT_FALSE(quorl::ActiveTabHasTwoPanes(state_));
}

TEST_F(PaneHistoryTest, TheTagSnapshotIsPublishedOncePerCatalogRevision) {
    // The same file is under both tags in different letter case, and one entry is a program
    // location. The snapshot drops the program location and keeps the file once, under the first
    // tag that names it.
    state_.places.tags = {{L"t1", L"Work", 0x102030, {L"C:\\Docs\\a.txt", L"quorl:starred"}},
                          {L"t2", L"Home", 0x405060, {L"c:\\docs\\A.TXT", L"D:\\b"}}};
    state_.places.revision = 40;

    EXPECT_TRUE(quorl::PublishTagCatalogSnapshot(state_));
    EXPECT_FALSE(quorl::PublishTagCatalogSnapshot(state_)) << "the catalog did not change";
    const auto snapshot = quorl::app::GetTagCatalogSnapshot();
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(snapshot->tags.size(), 2u);
    EXPECT_EQ(snapshot->tags[1].name, L"Home");
    EXPECT_EQ(snapshot->tags[1].color, 0x405060);
    // Paths are in extended form and lower case, each with the index of its tag in the snapshot:
    // a.txt has 0 for Work, and D:\b has 1 for Home.
    const std::vector<std::pair<std::wstring, int32_t>> expected = {{L"\\\\?\\c:\\docs\\a.txt", 0},
                                                                    {L"\\\\?\\d:\\b", 1}};
    EXPECT_EQ(snapshot->tagged_paths, expected);

    // The tags are the same as before; a new revision number alone is enough to publish again.
    state_.places.revision = 41;
    EXPECT_TRUE(quorl::PublishTagCatalogSnapshot(state_));
    // The snapshot is reached through free functions and outlives state_, so it is reset here to
    // keep this test's tags from later ones.
    quorl::app::SetTagCatalogSnapshot(nullptr);
}

TEST_F(PaneHistoryTest, FolderSizesAreHandedOnlyToASizeSortOfARealFolder) {
    state_.folderSizes = std::make_unique<quorl::app::FolderSizes>();
    // Two sizes belong to C:\Data: x directly below it, and z a level deeper under another letter
    // case. C:\Database shares only the beginning of the name, and C:\Data is the folder itself,
    // so both are left out. The match must therefore end at a separator.
    state_.folderSizes->known_sizes = {{L"\\\\?\\C:\\Data\\x", 10}, {L"\\\\?\\c:\\data\\Y\\z", 20},
                                       {L"\\\\?\\C:\\Database", 30}, {L"\\\\?\\C:\\Data", 40}};
    Pane pane;
    EXPECT_EQ(quorl::FolderSizesForSort(state_, pane, L"\\\\?\\C:\\Data"), nullptr) << "sorted by name";
    // Column 3 is the size column; under any other sort the sizes have no effect on the order and
    // are not handed out.
    pane.sort_column = 3;
    EXPECT_EQ(quorl::FolderSizesForSort(state_, pane, L""), nullptr);
    EXPECT_EQ(quorl::FolderSizesForSort(state_, pane, L"quorl:recycle"), nullptr);

    const auto sizes = quorl::FolderSizesForSort(state_, pane, L"\\\\?\\C:\\Data");
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(*sizes, (quorl::app::FolderSizeMap{{L"\\\\?\\C:\\Data\\x", 10}, {L"\\\\?\\c:\\data\\Y\\z", 20}}));
    // The call also writes to the pane: the fingerprint of the sizes it handed out and a non-zero
    // tick.
    EXPECT_EQ(pane.folder_sizes_version, quorl::app::FolderSizeMapFingerprint(*sizes));
    EXPECT_NE(pane.folder_sizes_tick, 0u);
}

}  // namespace
