/*
 * Exercises loading of quorl: locations into panes, and the workspace, settings, search title and
 * network helpers around them. The usual path is to put a pane in a tab, call LoadVirtualLocation,
 * and read the title, banner, rows and loading flag it leaves on the pane at once. Rows that come
 * from the worker pool are followed by the pane's requested_generation, which ties a delivered
 * result to the load that asked for it. Workspaces opened by the user go through a posted message
 * instead, so those tests count the messages and then run the deferred open by hand. State shared
 * by a fixture is one AppState whose window receives posts and timers.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/places/window_ops/network_locations.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/panes/window_ops/network_probe_queue.h"
#include "app/panes/window_ops/virtual_location.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using app::Pane;
using test::AddLayoutTab;

// A window state with a message-only window, so that posted messages and timers can be watched.
class VirtualLocationTest : public ::testing::Test {
protected:
    // The window must exist before state_.hwnd is set, since posts and timers are addressed to
    // that handle. HWND_MESSAGE keeps it off the screen and out of broadcasts, so the queue holds
    // little beyond what the code under test posts.
    void SetUp() override {
        test::UseTestStrings();
        window_ = CreateWindowExW(0, L"STATIC", L"virtual", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
    }
    void TearDown() override {
        // Workers stop first, so no job is still running against state_ while its window is taken
        // away. The handle is cleared before the window is destroyed, so state_ does not hold a
        // dead one in between.
        state_.workerPool.Stop();
        state_.hwnd = nullptr;
        DestroyWindow(window_);
    }

    // How many OpenDeferredWorkspace messages wait for the window; takes them out of the queue.
    int TakeDeferredWorkspacePosts() {
        MSG message;
        int count = 0;
        // The same message as lower and upper bound filters out everything else. PM_REMOVE makes
        // this a one-time count: a second call returns 0 unless something was posted in between.
        while (PeekMessageW(&message, window_, AppMessage::OpenDeferredWorkspace, AppMessage::OpenDeferredWorkspace,
                            PM_REMOVE)) {
            ++count;
        }
        return count;
    }

    // Appends in the order given, and that order matters: a numeric tag argument is a zero-based
    // position in this list.
    void AddTags(std::initializer_list<std::pair<std::wstring, std::wstring>> id_and_name) {
        for (const auto& [id, name] : id_and_name) {
            app::TagEntry tag;
            tag.id = id;
            tag.name = name;
            state_.places.tags.push_back(std::move(tag));
        }
    }

    AppState state_;
    HWND window_ = nullptr;
};

// Lets the worker pool list for real and keeps what it delivers.
class ListedResults {
public:
    app::WorkerPool::ResultSink Sink() {
        // Called by the pool as results arrive, while the test thread may be inside NamesOf, hence
        // the lock. The callback holds a plain this pointer, so the pool has to be stopped before
        // the object goes out of scope.
        return [this](app::WorkResult result) {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
            arrived_.notify_all();
        };
    }
    // The names of the listed entries of the result with the generation, in the order delivered.
    std::vector<std::wstring> NamesOf(uint64_t generation) {
        std::unique_lock lock(mutex_);
        const app::WorkResult* found = nullptr;
        // The wait is bounded so that a result that fails to arrive ends as a failed comparison
        // rather than a hang. The predicate runs under the lock and scans all results, so one
        // delivered before the call is found without waiting; if two share a generation, the later
        // one is taken.
        arrived_.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const app::WorkResult& result : results_) {
                if (result.generation == generation) found = &result;
            }
            return found != nullptr;
        });
        std::vector<std::wstring> names;
        // found points into results_, which a further delivery could reallocate. The lock is still
        // held here, so the pointer stays valid until the names are copied. A timeout and a result
        // without entries both give an empty list.
        if (found == nullptr || !found->entries) return names;
        for (const fs::DirEntry& entry : *found->entries) names.push_back(entry.name);
        return names;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<app::WorkResult> results_;
};

TEST_F(VirtualLocationTest, TagArgumentsFindTheTagByIdOrByItsPosition) {
    AddTags({{L"red", L"Red"}, {L"Work", L"Work"}, {L"k9", L"Projects"}, {L"2x", L"Odd id"}});
    struct Case {
        const char* name;
        std::wstring argument;
        std::wstring path;  // empty: no tag found
        std::wstring title;
    };
    // Ids are tried before positions, and positions count from zero: "2" matches no id, so it
    // picks the third tag, k9, while "2X" matches the id 2x. With four tags the last position is
    // 3, so "4" finds nothing. A found tag is written back under its stored id, which is why
    // "work" ends as quorl:tag:Work.
    const Case cases[] = {
        {"a number that is no id is the position", L"2", L"quorl:tag:k9", L"Projects"},
        {"an id ignoring case", L"work", L"quorl:tag:Work", L"Work"},
        {"an id that looks like a number with letters", L"2X", L"quorl:tag:2x", L"Odd id"},
        {"blanks and a sign before the position", L"  +1", L"quorl:tag:Work", L"Work"},
        {"a position past the end", L"4", L"", L"Tag deleted"},
        {"a negative position", L"-1", L"", L"Tag deleted"},
        {"digits followed by letters", L"1a", L"", L"Tag deleted"},
        {"no argument", L"", L"", L"Tag deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
        // Old rows and a non-zero generation are planted so that the checks below can tell a reset
        // from a value that was empty all along.
        pane.SetListing(test::ListingOfPaths({L"C:\\Old\\a.txt"}));
        pane.listing_generation = 3;
        const std::wstring location = L"quorl:tag:" + c.argument;
        // The last argument is 0 for a location opened by the user and 1 for one restored from the
        // session; the search and workspace tests depend on the difference.
        LoadVirtualLocation(state_, pane, location, 0);
        EXPECT_EQ(pane.title_override, c.title);
        // An unknown tag keeps the location as it was asked for and gets an empty listing, meaning
        // there is nothing to show. A null listing, as in the other branch, means the rows are
        // still to come.
        if (c.path.empty()) {
            EXPECT_EQ(pane.path, location);
            EXPECT_FALSE(pane.loading);
            ASSERT_TRUE(pane.listing);
            EXPECT_TRUE(pane.listing->empty());
        } else {
            EXPECT_EQ(pane.path, c.path);
            EXPECT_TRUE(pane.loading);
            EXPECT_NE(pane.requested_generation, 0u);
            EXPECT_FALSE(pane.listing) << "the old folder's rows are not shown while the tag loads";
            EXPECT_EQ(pane.listing_generation, 0);
        }
    }
}

TEST_F(VirtualLocationTest, AReloadOfATagKeepsItsRowsWhileItLoads) {
    AddTags({{L"red", L"Red"}});
    Pane& pane = *AddLayoutTab(state_, {L"quorl:tag:red"})[0];
    const app::ListingSnapshot shown = test::ListingOfPaths({L"C:\\Docs\\plan.txt"});
    pane.SetListing(shown);
    // The pane is already at this location, so its rows are still the right ones to show until the
    // new ones arrive. Compare the previous test, where coming from another folder drops them at
    // once.
    LoadVirtualLocation(state_, pane, L"quorl:tag:red", 0);
    EXPECT_TRUE(pane.loading);
    EXPECT_NE(pane.requested_generation, 0u);
    EXPECT_EQ(pane.listing, shown);
}

TEST_F(VirtualLocationTest, SavedSearchArgumentsMustBeAWholeNumber) {
    test::TempDir folder;
    const std::wstring file = folder.Child(L"saved_searches.json");
    // Backslashes are escaped twice, once for C++ and once for JSON, so the first root is read as
    // C:\Logs. The entries are numbered from zero: 0 is the name search, 1 the content search.
    ASSERT_TRUE(test::WriteBytes(file, "{\"schema\": 1, \"searches\": [\n"
                                       "{\"name\": \"Logs\", \"mode\": \"name\", \"root\": \"C:\\\\Logs\", "
                                       "\"query\": \"*.log\"},\n"
                                       "{\"name\": \"Errors\", \"mode\": \"content\", \"root\": \"C:\\\\Src\", "
                                       "\"query\": \"error\"}\n]}\n"));
    ASSERT_TRUE(state_.savedSearches.LoadFile(file));
    ASSERT_EQ(state_.savedSearches.Searches().size(), 2u);

    struct Case {
        const char* name;
        std::wstring argument;
        int mode;
        std::wstring title;
        std::wstring banner;
        bool loading;
    };
    // The number parser differs from the one for tags: a leading blank is accepted but a sign is
    // not, and an empty argument means entry 0. A well-formed index past the end also raises a
    // banner, which malformed text does not. An ellipsis after the name marks a search that is
    // running.
    const Case cases[] = {
        {"a letter after the digits", L"3x", 0, L"Saved search unavailable", L"", false},
        {"a sign is no index", L"+0", 0, L"Saved search unavailable", L"", false},
        {"an index past the end", L"3", 0, L"Saved search unavailable", L"Could not open saved search", false},
        {"a name search runs", L" 0", 0, L"Logs\u2026", L"", true},
        {"an empty argument is the first entry", L"", 0, L"Logs\u2026", L"", true},
        {"a restored content search is not run again", L"1", 1, L"Errors", L"Search stopped", false},
        {"a content search opened by the user runs", L"1", 0, L"Errors\u2026", L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
        LoadVirtualLocation(state_, pane, L"quorl:saved-search:" + c.argument, c.mode);
        EXPECT_EQ(pane.title_override, c.title);
        EXPECT_EQ(pane.banner_title, c.banner);
        EXPECT_EQ(pane.loading, c.loading);
        // Unlike a tag load, a search that has just started already has a listing, empty but not
        // null, because its rows are added as they are found.
        ASSERT_TRUE(pane.listing);
        EXPECT_TRUE(pane.listing->empty());
        if (c.loading) {
            EXPECT_NE(pane.requested_generation, 0u);
            EXPECT_NE(pane.search_session_id, 0u);
            EXPECT_EQ(pane.view_mode, ui::ViewMode::kDetails);
        }
    }
}

TEST_F(VirtualLocationTest, ARestoredContentSearchIsShownStoppedWithNoItems) {
    Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    // Restoring a content search does not start it again, so there is no request id and the
    // results count as frozen. The title names the content words, budget, rather than the name
    // part, report.
    LoadVirtualLocation(state_, pane, L"quorl:search:report content:budget", 1);
    EXPECT_TRUE(pane.search_content_option);
    EXPECT_TRUE(pane.results_frozen);
    EXPECT_FALSE(pane.loading);
    EXPECT_EQ(pane.search_request_id, 0u);
    EXPECT_EQ(pane.title_override, L"Search \u201cbudget\u201d \u00b7 0 items");
    EXPECT_EQ(pane.banner_title, L"Search stopped");
    ASSERT_TRUE(pane.listing);
    EXPECT_TRUE(pane.listing->empty());

    // The same location opened by the user searches.
    Pane& opened = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    LoadVirtualLocation(state_, opened, L"quorl:search:report", 0);
    EXPECT_EQ(opened.title_override, L"Search \u201creport\u201d...");
    EXPECT_NE(opened.search_request_id, 0u);
    EXPECT_FALSE(opened.results_frozen);
}

TEST_F(VirtualLocationTest, StarredFoldersComeBeforeFilesWhateverTheSort) {
    test::TempDir folder;
    // The files differ in size, 4 bytes and 1 byte, so that a sort by size has something to act
    // on.
    ASSERT_TRUE(test::WriteBytes(folder.Child(L"a.txt"), "aaaa"));
    ASSERT_TRUE(CreateDirectoryW(folder.Child(L"b").c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(folder.Child(L"c.txt"), "c"));
    ASSERT_TRUE(CreateDirectoryW(folder.Child(L"d").c_str(), nullptr));
    for (const wchar_t* name : {L"a.txt", L"b", L"c.txt", L"d"}) {
        app::StarredItem item;
        item.path = app::CatalogPath(folder.Child(name));
        // The second character tells the kinds apart: it is a dot in "a.txt" and the terminating
        // null in "b", which is still within the string. Kind 1 is a file and 2 a folder.
        item.kind = name[1] == L'.' ? 1 : 2;
        state_.places.starred_items.push_back(std::move(item));
    }
    ListedResults listed;
    state_.workerPool.Start(listed.Sink());

    struct Case {
        const char* name;
        int32_t column;
        int32_t direction;
    };
    // Name descending is the telling case: a real sort would give d, b, c.txt, a.txt, yet the
    // expected order below stays b, d, a.txt, c.txt. Folders go first and each group keeps its
    // catalog order.
    const Case cases[] = {{"name descending", 0, 1}, {"size descending", 3, 1}, {"type ascending", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
        pane.sort_column = c.column;
        pane.sort_direction = c.direction;
        LoadVirtualLocation(state_, pane, L"quorl:starred", 0);
        EXPECT_EQ(pane.title_override, L"Starred");
        // The sink merely stores results and does not hand them to the pane, so loading stays true
        // here even if the worker has already finished.
        EXPECT_TRUE(pane.loading);
        EXPECT_FALSE(pane.listing);
        ASSERT_NE(pane.requested_generation, 0u);
        // Results of the earlier cases remain in listed, so the generation is what picks out the
        // one belonging to this load.
        EXPECT_EQ(listed.NamesOf(pane.requested_generation), (std::vector<std::wstring>{L"b", L"d", L"a.txt", L"c.txt"}));
    }
    // The sink lives in this test only.
    state_.workerPool.Stop();
}

TEST_F(VirtualLocationTest, RecentSubViewsListTheirKindInCatalogOrder) {
    test::TempDir folder;
    ASSERT_TRUE(test::WriteBytes(folder.Child(L"new.txt"), "n"));
    ASSERT_TRUE(CreateDirectoryW(folder.Child(L"Docs").c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(folder.Child(L"old.txt"), "o"));
    ASSERT_TRUE(CreateDirectoryW(folder.Child(L"Apps").c_str(), nullptr));
    // Files and folders alternate in the catalog, so the "everything" case would show it if
    // folders were moved to the front as they are for starred items.
    state_.places.recent_items = {{app::CatalogPath(folder.Child(L"new.txt")), 1, 400},
                                  {app::CatalogPath(folder.Child(L"Docs")), 2, 300},
                                  {app::CatalogPath(folder.Child(L"old.txt")), 1, 200},
                                  {app::CatalogPath(folder.Child(L"Apps")), 2, 100}};
    ListedResults listed;
    state_.workerPool.Start(listed.Sink());

    struct Case {
        const char* name;
        int32_t sub_view;
        std::vector<std::wstring> names;
    };
    // Sub-view 0 lists everything, 1 folders and 2 files; 7 is brought back to 2.
    const Case cases[] = {
        {"folders only", 1, {L"Docs", L"Apps"}},
        {"files only", 2, {L"new.txt", L"old.txt"}},
        {"everything", 0, {L"new.txt", L"Docs", L"old.txt", L"Apps"}},
        {"a sub-view past the last is the last", 7, {L"new.txt", L"old.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
        pane.places_view_index = c.sub_view;
        // Name descending is set on the pane to show that it has no effect: it would put old.txt
        // before new.txt, while the expected lists keep the catalog's order.
        pane.sort_column = 0;
        pane.sort_direction = 1;
        LoadVirtualLocation(state_, pane, L"quorl:recent", 0);
        EXPECT_EQ(pane.title_override, L"Recent");
        ASSERT_NE(pane.requested_generation, 0u);
        EXPECT_EQ(listed.NamesOf(pane.requested_generation), c.names);
    }
    // TearDown also stops the pool, but it runs after the locals of this body are destroyed, too
    // late for a sink that points at listed.
    state_.workerPool.Stop();
}

TEST_F(VirtualLocationTest, RecycleBinAndSettingsAndUnknownKinds) {
    Pane& bin = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    // 2048 bytes and 3 items become "3 items · 2.0 KB" in the banner, with 1024 bytes to the KB.
    state_.recycleOccupancy = {2048, 3, true};
    LoadVirtualLocation(state_, bin, L"quorl:recycle", 0);
    EXPECT_EQ(bin.title_override, L"Recycle Bin");
    EXPECT_EQ(bin.banner_title, L"Recycle Bin");
    EXPECT_EQ(bin.banner_text, L"3 items \u00b7 2.0 KB");
    EXPECT_TRUE(bin.loading);
    EXPECT_NE(bin.requested_generation, 0u);

    Pane& settings = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    LoadVirtualLocation(state_, settings, L"quorl:settings:about", 0);
    EXPECT_EQ(settings.title_override, L"Settings");
    EXPECT_EQ(state_.settingsController.page, 3);
    // The check must tell the settings pane from another virtual one and accept a null pane, for
    // which it answers false.
    EXPECT_TRUE(IsSettingsTab(&settings));
    EXPECT_FALSE(IsSettingsTab(&bin));
    EXPECT_FALSE(IsSettingsTab(nullptr));

    Pane& unknown = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    // A title left from the previous location must not survive a kind that sets none of its own;
    // the empty override checked below shows it was cleared.
    unknown.title_override = L"Old title";
    LoadVirtualLocation(state_, unknown, L"quorl:nothing-like-this", 0);
    EXPECT_EQ(unknown.path, L"quorl:nothing-like-this");
    EXPECT_TRUE(unknown.title_override.empty());
    EXPECT_FALSE(unknown.loading);
    ASSERT_TRUE(unknown.listing);
    EXPECT_TRUE(unknown.listing->empty());
}

TEST_F(VirtualLocationTest, NetworkLocationsListTheSavedPlacesOnceEachKeepingTheSelectionByPath) {
    // The second entry is the first one in extended form, with other letter case and a trailing
    // backslash. Both reduce to the same share, and the earlier entry supplies the name and path
    // of the row.
    state_.places.network_places = {{L"Media", L"\\\\nas\\media"},
                                    {L"", L"\\\\?\\UNC\\NAS\\Media\\"},
                                    {L"", L"\\\\srv\\docs"}};
    Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    pane.sort_column = 0;
    pane.sort_direction = 0;
    LoadVirtualLocation(state_, pane, L"quorl:networks", 0);

    EXPECT_EQ(pane.title_override, L"Network locations");
    EXPECT_TRUE(pane.loading) << "the saved places show while the system's list is read";
    ASSERT_TRUE(pane.listing);
    ASSERT_EQ(pane.listing->size(), 2u) << "one share saved in two spellings is one row";
    EXPECT_EQ((*pane.listing)[0].name, L"\\\\srv\\docs") << "by name; a place without a name shows its path";
    EXPECT_EQ((*pane.listing)[1].name, L"Media");
    EXPECT_EQ((*pane.listing)[1].path, L"\\\\nas\\media");
    EXPECT_TRUE((*pane.listing)[1].is_directory);
    EXPECT_EQ((*pane.listing)[1].attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));

    // Media is at row 1 when selected. Reversing the direction and refilling moves it to row 0,
    // and selection, caret and anchor must follow the path; keeping the row number would leave
    // \\srv\docs selected.
    pane.SelectOnly(1);
    pane.sort_direction = 1;
    FillNetworkLocationRows(state_, pane);
    ASSERT_EQ(pane.listing->size(), 2u);
    EXPECT_EQ((*pane.listing)[0].name, L"Media");
    EXPECT_EQ(pane.SelectedRows(), std::vector<int32_t>{0}) << "the selected place stays selected after the re-sort";
    EXPECT_EQ(pane.caret, 0);
    EXPECT_EQ(pane.anchor, 0);
}

TEST(NetworkLocations, MergingKeepsTheFirstOfEachNormalisedPath) {
    const std::vector<quorl::NetworkLocationEntry> first = {{L"A", L"\\\\srv\\a", false}, {L"Empty", L"", false}};
    // "//SRV/A/" becomes \\SRV\A and equals the first list's \\srv\a when case is ignored, so it
    // is dropped. "B twice" repeats an entry of its own list and is dropped too. The entry without
    // a path is left out, which leaves two.
    const std::vector<quorl::NetworkLocationEntry> second = {
        {L"A again", L"//SRV/A/", true}, {L"B", L"\\\\?\\unc\\srv\\b", true}, {L"B twice", L"\\\\srv\\B", false}};
    const std::vector<quorl::NetworkLocationEntry> merged = quorl::MergeNetworkLocations(first, second);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].name, L"A");
    EXPECT_EQ(merged[1].name, L"B");
    // The flag comes from the entry that was kept; "B twice" has it false and does not overwrite
    // it.
    EXPECT_TRUE(merged[1].opens_in_windows);

    EXPECT_EQ(quorl::NormalizeNetworkPath(L"\\\\?\\UNC\\srv\\share\\\\"), L"\\\\srv\\share");
    EXPECT_EQ(quorl::NormalizeNetworkPath(L"C:\\"), L"C:\\") << "a drive root keeps its backslash";
    // Normalising turns slashes and trims the end but leaves letter case alone, so the merge has
    // to ignore case when it compares.
    EXPECT_EQ(quorl::NormalizeNetworkPath(L"c:/x/"), L"c:\\x");
}

TEST_F(VirtualLocationTest, RecentChangesViewsTitleTheFolderAndSayWhyTheyAreEmpty) {
    Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    // Scroll position and cursor start away from zero so that their reset by the load can be seen.
    pane.scroll_y = 120.0f;
    pane.changes_cursor = 9;
    state_.settings.change_tracking_enabled = false;
    // The folder follows the prefix in extended form, and the title takes just its last part,
    // "site".
    LoadVirtualLocation(state_, pane, L"quorl:changes:\\\\?\\C:\\Projects\\site", 0);
    EXPECT_EQ(pane.title_override, L"Recent folder changes \u00b7 site");
    EXPECT_EQ(pane.view_mode, quorl::ui::ViewMode::kDetails);
    EXPECT_EQ(pane.status_text, L"Recent folder changes are turned off");
    EXPECT_FALSE(pane.loading);
    EXPECT_EQ(pane.scroll_y, 0.0f);
    EXPECT_EQ(pane.changes_cursor, 0u);
    ASSERT_TRUE(pane.listing);
    EXPECT_TRUE(pane.listing->empty());

    // With tracking on the read goes to the change feed, which cannot answer yet: its answer says
    // so once the window takes it.
    state_.settings.change_tracking_enabled = true;
    quorl::StartChangeFeed(state_);
    LoadVirtualLocation(state_, pane, L"quorl:changes:\\\\?\\C:\\Projects\\site", 0);
    EXPECT_TRUE(pane.loading);
    EXPECT_EQ(pane.status_text, L"Reading change records\u2026");
    // Called directly in place of the window's message handler. The request id has to be the one
    // the second load stored on the pane, since that is what links the answer to the read still
    // shown as loading.
    quorl::HandleChangeFeedMessage(state_, pane.changes_request_id, true);
    EXPECT_FALSE(pane.loading);
    EXPECT_EQ(pane.status_text, L"Cannot read change records right now. Please try again later.");
}

TEST_F(VirtualLocationTest, RecycleResultsAreRecognisedByTheirExactPath) {
    struct Case {
        const wchar_t* path;
        bool recycle;
    };
    // The comparison is exact: another letter case, a suffix or a prefix each make it false, in
    // contrast to tag ids, which ignore case.
    for (const Case& c : {Case{L"quorl:recycle", true}, Case{L"quorl:Recycle", false}, Case{L"quorl:recycle:x", false},
                          Case{L"C:\\quorl:recycle", false}}) {
        app::WorkResult result;
        result.path = c.path;
        EXPECT_EQ(IsRecycleResult(result), c.recycle) << test::EscapedNarrow(c.path);
    }
}

TEST_F(VirtualLocationTest, PacksPageReplacesTheSettingsTabsLocationWithoutHistory) {
    AddLayoutTab(state_, {L"\\\\?\\C:\\A"});
    Pane& settings = *AddLayoutTab(state_, {L"quorl:settings:general"})[0];
    // One earlier entry is planted in the history so that both an added entry and a cleared list
    // would be noticed.
    settings.back_paths = {L"\\\\?\\C:\\X"};
    state_.tabs.active_tab = 0;
    // active_tab was set by hand, and this brings state_.activePane in line with it. The folder
    // tab is active now, so the call below has to find the settings tab and switch to it.
    SyncActiveTab(state_);

    // Page 5 is stored in the path as "packs". The existing tab is reused, and its old path does
    // not go into the back list.
    OpenSettingsPage(state_, 5);

    EXPECT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.tabs.active_tab, 1u);
    EXPECT_EQ(state_.activePane, &settings);
    EXPECT_EQ(settings.path, L"quorl:settings:packs");
    EXPECT_EQ(settings.title_override, L"Settings");
    EXPECT_EQ(settings.back_paths, (std::deque<std::wstring>{L"\\\\?\\C:\\X"}));
    EXPECT_TRUE(settings.forward_paths.empty());
    EXPECT_EQ(state_.settingsController.page, 5);
}

TEST_F(VirtualLocationTest, ASettingsPageWithoutASettingsTabOpensOne) {
    AddLayoutTab(state_, {L"\\\\?\\C:\\A"});
    SyncActiveTab(state_);

    // Page 12 ends as page 6, whose location is system-menu; here the settings tab has to be added
    // first.
    OpenSettingsPage(state_, 12);

    ASSERT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.tabs.active_tab, 1u);
    ASSERT_NE(state_.activePane, nullptr);
    EXPECT_EQ(state_.activePane->path, L"quorl:settings:system-menu");
    EXPECT_EQ(state_.activePane->title_override, L"Settings");
    EXPECT_EQ(state_.settingsController.page, 6);
}

// Workspaces for the workspace tests: index 0 shows two panes, one of which names workspace 0.
class WorkspaceTest : public VirtualLocationTest {
protected:
    void SetUp() override {
        // The base set-up creates the window, which the deferred opens need for their message. The
        // order of the push_back calls below is part of the fixture, as the tests refer to
        // workspaces by index.
        VirtualLocationTest::SetUp();
        app::Workspace looping;
        looping.root = L"C:\\Work";
        looping.layout = 1;
        looping.panes = {L"C:\\Work\\src", L"quorl:workspace:0"};
        // One view is given for two panes, so only the first has a stored view; 4 is the list
        // view.
        looping.views = {4};
        state_.places.workspaces.push_back(looping);
        app::Workspace wide;
        wide.root = L"C:\\Wide";
        wide.layout = 7;
        state_.places.workspaces.push_back(wide);
        app::Workspace rooted;
        // This entry lands at index 2, so its root names the workspace itself.
        rooted.root = L"quorl:workspace:2";
        state_.places.workspaces.push_back(rooted);
        AddLayoutTab(state_, {L"\\\\?\\C:\\Start"});
        SyncActiveTab(state_);
    }
};

TEST_F(WorkspaceTest, AWorkspaceWhosePaneNamesItselfOpensOnce) {
    // The second pane leads back to workspace 0. While a workspace is being opened, such a pane
    // keeps its location with an empty listing, and neither a direct open nor a deferred one
    // follows; otherwise each open would cause another.
    OpenWorkspace(state_, 0);

    ASSERT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.tabs.active_tab, 1u);
    EXPECT_EQ(state_.places.active_workspace, 0);
    const app::LayoutTab& tab = *state_.tabs.tabs[1];
    EXPECT_EQ(tab.layout_kind, 1);
    ASSERT_EQ(tab.panes.size(), 2u);
    const std::vector<Pane*> panes = ActiveLayoutPanes(state_);
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(panes[0]->path, L"\\\\?\\C:\\Work\\src");
    EXPECT_EQ(panes[0]->view_mode, ui::ViewMode::kList);
    EXPECT_EQ(panes[1]->path, L"quorl:workspace:0");
    ASSERT_TRUE(panes[1]->listing);
    EXPECT_TRUE(panes[1]->listing->empty());
    // Nothing was put off to open it again later.
    EXPECT_EQ(state_.deferredWorkspace, -1);
    EXPECT_EQ(TakeDeferredWorkspacePosts(), 0);
}

TEST_F(WorkspaceTest, AWorkspaceRestoredFromTheSessionOpensNone) {
    Pane& restored = *state_.activePane;
    // Mode 1 marks a session restore, so the pane keeps the location but opens nothing: no new
    // tab, no active workspace and no message.
    LoadVirtualLocation(state_, restored, L"quorl:workspace:0", 1);

    EXPECT_EQ(state_.tabs.tabs.size(), 1u);
    EXPECT_EQ(restored.path, L"quorl:workspace:0");
    ASSERT_TRUE(restored.listing);
    EXPECT_TRUE(restored.listing->empty());
    EXPECT_EQ(state_.places.active_workspace, -1);
    EXPECT_EQ(state_.deferredWorkspace, -1);
    EXPECT_EQ(TakeDeferredWorkspacePosts(), 0);
}

TEST_F(WorkspaceTest, AWorkspaceOpenedByTheUserOpensOnceAfterTheLoad) {
    Pane& pane = *state_.activePane;
    // " 1" and "1" name the same workspace. The first load records the index and posts a message;
    // the second finds an open already waiting and posts no other.
    LoadVirtualLocation(state_, pane, L"quorl:workspace: 1", 0);
    LoadVirtualLocation(state_, pane, L"quorl:workspace:1", 0);

    // Inside the loads nothing opened; one message waits to open it.
    EXPECT_EQ(state_.tabs.tabs.size(), 1u);
    EXPECT_EQ(state_.deferredWorkspace, 1);
    EXPECT_EQ(TakeDeferredWorkspacePosts(), 1);

    // The message was taken out of the queue by the count above, so the deferred open is run by
    // hand. It resets deferredWorkspace to -1, which is why the second run below finds nothing to
    // do.
    RunDeferredWorkspaceOpen(state_);
    ASSERT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.tabs.tabs[1]->layout_kind, 4) << "layout kind 7 opens with the four-pane preset";
    EXPECT_EQ(state_.places.active_workspace, 1);
    EXPECT_EQ(state_.deferredWorkspace, -1);

    // Once run, a second run opens nothing more.
    RunDeferredWorkspaceOpen(state_);
    EXPECT_EQ(state_.tabs.tabs.size(), 2u);
}

TEST_F(WorkspaceTest, ARootThatNamesAWorkspaceIsNotFollowedAndBadIndicesDoNothing) {
    OpenWorkspace(state_, 2);
    ASSERT_EQ(state_.tabs.tabs.size(), 2u);
    ASSERT_NE(state_.activePane, nullptr);
    EXPECT_EQ(state_.activePane->path, L"\\\\?\\C:\\");
    EXPECT_EQ(state_.deferredWorkspace, -1);
    EXPECT_EQ(TakeDeferredWorkspacePosts(), 0);

    // Three workspaces exist, so 3 is the first index past the end. The tab count stays at the 2
    // left by the open above.
    for (const int32_t index : {-1, 3, 100}) {
        OpenWorkspace(state_, index);
        EXPECT_EQ(state_.tabs.tabs.size(), 2u) << index;
    }
}

TEST_F(WorkspaceTest, TheSameRootShownInATabActivatesThatTab) {
    AddLayoutTab(state_, {L"\\\\?\\C:\\Wide"});
    state_.tabs.active_tab = 0;
    SyncActiveTab(state_);

    // The root is stored as C:\Wide and the tab shows \\?\C:\Wide; the two must count as the same
    // folder. The tab is activated and takes on the workspace's layout, 7 becoming 4, instead of a
    // third tab being added.
    OpenWorkspace(state_, 1);

    EXPECT_EQ(state_.tabs.tabs.size(), 2u);
    EXPECT_EQ(state_.tabs.active_tab, 1u);
    EXPECT_EQ(state_.tabs.tabs[1]->layout_kind, 4);
}

TEST_F(VirtualLocationTest, TheSameNetworkPlaceQueuedTwiceIsProbedOnce) {
    state_.places.network_places = {{L"", L"\\\\srv\\share"}, {L"", L"\\\\?\\UNC\\srv\\share"}, {L"", L"C:\\Local"}};
    std::vector<std::wstring> probed;
    // Stands in for the real probe: it records the path and reports that the probe started,
    // without touching the network or sending back a result.
    const NetworkProbeStarter start = [&probed](HWND, UINT, std::wstring path, uint64_t) {
        probed.push_back(std::move(path));
        return true;
    };
    // Two spellings of one share give a single probe in extended form, and C:\Local gives none as
    // it is not a network path. Queueing the share once more afterwards adds neither a probe nor a
    // waiting entry.
    ProbeNetworkPlacesWith(state_, start);
    QueueNetworkPathProbeWith(state_, L"\\\\srv\\share", start);
    EXPECT_EQ(probed, (std::vector<std::wstring>{L"\\\\?\\UNC\\srv\\share"}));
    EXPECT_TRUE(state_.networkProbeQueue.empty());
    KillTimer(window_, kNetworkProbeRetryTimerId);
}

TEST_F(VirtualLocationTest, BannerButtonsOfNetworkPanes) {
    Pane& pane = *AddLayoutTab(state_, {L"\\\\?\\UNC\\srv\\share"})[0];
    SyncActiveTab(state_);
    std::vector<std::wstring> opened;
    std::vector<intptr_t> answers;
    // Plays the shell: it notes what was asked for and hands out the prepared answers in order, or
    // 42 once they are used up. As with ShellExecute, a value above 32 means success.
    const ShellOpenCall open = [&](const std::wstring& file, const std::wstring& parameters) {
        opened.push_back(parameters.empty() ? file : file + L" " + parameters);
        const intptr_t answer = answers.empty() ? 42 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return answer;
    };

    // Command 38 does not belong to this handler, so it returns false and leaves it to others.
    // With 39 the next number selects the button: 8 dismisses the banner, 9 opens the network
    // settings.
    EXPECT_FALSE(HandleNetworkBannerCommandWith(state_, 38, 8, open));

    pane.banner_title = L"Offline";
    pane.banner_text = L"Browsing the last snapshot read-only";
    EXPECT_TRUE(HandleNetworkBannerCommandWith(state_, 39, 8, open));
    EXPECT_TRUE(pane.banner_title.empty());
    EXPECT_TRUE(pane.banner_text.empty());

    // The Control Panel is started from the system folder, never by its bare name.
    wchar_t system_folder[MAX_PATH] = {};
    const UINT system_length = GetSystemDirectoryW(system_folder, MAX_PATH);
    ASSERT_GT(system_length, 0u);
    // GetSystemDirectoryW returns the size it needs when the buffer is too small, so the length
    // has to be below MAX_PATH before it is used to build the string.
    ASSERT_LT(system_length, static_cast<UINT>(MAX_PATH));
    const std::wstring control =
        std::wstring(system_folder, system_length) + L"\\control.exe /name Microsoft.NetworkAndSharingCenter";
    struct Case {
        const char* name;
        std::vector<intptr_t> answers;
        std::vector<std::wstring> opened;
    };
    // The values sit around the limit of 32: 33 succeeds at once, while 32, 31 and 2 fail and move
    // on to the next target. The recorded list therefore shows both the order of the fallbacks and
    // that they end at the first success.
    const Case cases[] = {
        {"the settings page opens", {33}, {L"ms-settings:network-advancedsettings"}},
        {"the control panel when the settings fail", {2, 42}, {L"ms-settings:network-advancedsettings", control}},
        {"the status page when both fail",
         {32, 31, 42},
         {L"ms-settings:network-advancedsettings", control, L"ms-settings:network-status"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        answers = c.answers;
        EXPECT_TRUE(HandleNetworkBannerCommandWith(state_, 39, 9, open));
        EXPECT_EQ(opened, c.opened);
    }

    opened.clear();
    // An unknown button of command 39 still counts as handled but opens nothing.
    EXPECT_TRUE(HandleNetworkBannerCommandWith(state_, 39, 77, open));
    EXPECT_TRUE(opened.empty());
}

TEST(SearchTitle, NamesTheSearchAndCountsItsItems) {
    test::UseTestStrings();
    constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();
    struct Case {
        const char* name;
        std::wstring text;
        size_t count;
        size_t limit;
        std::wstring title;
    };
    // Content words take precedence over the name part, and a query with neither, such as
    // "ext:pdf", falls back to the word Search. The last case passes the limit with 6 against 5,
    // and the title still gives the full count.
    const Case cases[] = {
        {"name part only", L"report ext:pdf", 12, kNoLimit, L"Search \u201creport\u201d \u00b7 12 items"},
        {"content words name a content search", L"report content:budget", 3, kNoLimit,
         L"Search \u201cbudget\u201d \u00b7 3 items"},
        {"nothing to name", L"ext:pdf", 0, kNoLimit, L"Search \u201cSearch\u201d \u00b7 0 items"},
        {"within the limit", L"a", 5, 5, L"Search \u201ca\u201d \u00b7 5 items"},
        {"over the limit", L"a", 6, 5, L"Search \u201ca\u201d \u00b7 6 items"},
    };
    for (const Case& c : cases) {
        app::Tab pane;
        pane.SetSearchTitle(c.text, c.count, c.limit);
        EXPECT_EQ(pane.title_override, c.title) << c.name;
    }

    app::Tab pane;
    pane.ShowSignInHint();
    EXPECT_EQ(pane.banner_title, L"Connecting");
    EXPECT_EQ(pane.banner_text,
              L"If the server asks you to sign in, enter the user name and password in the window that opens.");
}

TEST(PaneNameQuery, TakesThePanesSortAndScope) {
    struct Case {
        const char* name;
        bool sort_unset;
        int32_t column;
        int32_t direction;
        uint8_t sort_key;
        bool descending;
    };
    // Columns and sort keys are numbered differently: column 0 gives key 1, column 1 key 3 and
    // column 3 key 2. Column 2, the type, has no key of its own and uses that of the name. With no
    // sort chosen, key 0 goes with relevance and the pane's column 1 is ignored.
    const Case cases[] = {
        {"no sort chosen: relevance", true, 1, 0, 0, false},
        {"name", false, 0, 0, 1, false},
        {"modified", false, 1, 1, 3, true},
        {"size", false, 3, 0, 2, false},
        {"type sorts by name", false, 2, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::Tab pane;
        pane.sort_unset = c.sort_unset;
        pane.sort_column = c.column;
        pane.sort_direction = c.direction;
        // The path: term supplies the root but also stays in the query text, which is passed on
        // unchanged. 4096 is the offset of the first row wanted, as for a later page of 2048 rows.
        const FolderSearchRequest request = BuildPaneNameQuery(pane, L"*.log path:C:\\Logs", 4096);
        EXPECT_EQ(request.query, L"*.log path:C:\\Logs");
        EXPECT_EQ(request.root, L"C:\\Logs");
        EXPECT_EQ(request.offset, 4096u);
        EXPECT_EQ(request.limit, 2048u);
        EXPECT_EQ(request.relevance, c.sort_unset);
        EXPECT_EQ(request.sort_key, c.sort_key);
        EXPECT_EQ(request.descending, c.descending);
    }
}

}  // namespace
}  // namespace quorl
