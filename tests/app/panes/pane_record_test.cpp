// The pane record as a whole: its defaults, installing a listing, row access, moving a pane over
// another and the item count of the status line.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/panes/pending_listing.h"
#include "app/places/places_catalog.h"
#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "fs/dir_entry.h"
#include "app/index_clients/content_result_store.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::app::JobState;
using quorl::app::Tab;
using quorl::fs::DirEntry;
using quorl::index::ContentResultStore;

constexpr uint32_t kPaneRecordHidden = FILE_ATTRIBUTE_HIDDEN;
// Both bits together make a row protected: the cases below show such a row only when show_hidden
// and show_protected_os_files are both on, while the hidden bit alone needs just show_hidden.
constexpr uint32_t kPaneRecordHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Five rows: r0 a folder, r1 a hidden file, r2 and r3 files, r4 a hidden system folder.
quorl::app::ListingSnapshot MixedListing() {
    auto entries = std::make_shared<std::vector<DirEntry>>(5);
    // The two arrays are read in parallel by row number, so they need one element for each of the
    // five entries. The directory bit and the is_directory flag are set separately and have to
    // agree for r0 and r4.
    const uint32_t attributes[] = {FILE_ATTRIBUTE_DIRECTORY, kPaneRecordHidden, 0, 0, kPaneRecordHiddenSystem | FILE_ATTRIBUTE_DIRECTORY};
    const bool folders[] = {true, false, false, false, true};
    for (size_t i = 0; i < entries->size(); ++i) {
        (*entries)[i].name = L"r" + std::to_wstring(i);
        (*entries)[i].attributes = attributes[i];
        (*entries)[i].is_directory = folders[i];
        (*entries)[i].size = 10 * (i + 1);
    }
    // Each call builds a new vector, so two calls give two distinct listings with equal contents.
    // The tests that reload a pane depend on that.
    return entries;
}

// An unordered_set has no defined iteration order, so the rows are copied and sorted before they
// can be compared with an expected vector.
std::vector<int32_t> Sorted(const std::unordered_set<int32_t>& rows) {
    std::vector<int32_t> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The path is built from the name, so a test can tell from EntryAt which stored row it got back.
// For a.txt it is C:\hits\a.txt.
ContentResultStore::Row ContentRow(const wchar_t* name) {
    ContentResultStore::Row row;
    row.entry.name = name;
    row.entry.path = std::wstring(L"C:\\hits\\") + name;
    row.entry.size = 7;
    return row;
}

TEST(PaneRecord, ANewPaneStartsEmptyAtThisPc) {
    const Tab pane;
    EXPECT_TRUE(pane.path.empty());
    EXPECT_EQ(pane.view_mode, quorl::ui::ViewMode::kDetails);
    EXPECT_EQ(pane.listing, nullptr);
    EXPECT_TRUE(pane.listing_path.empty());
    // With neither a listing nor a content store there are no rows. Asking for row 0 is still
    // allowed and gives a blank entry, not a placeholder; a placeholder stands for a row that
    // exists but is not loaded.
    EXPECT_EQ(pane.RowCount(), 0u);
    EXPECT_EQ(pane.RowCountClamped(), 0);
    const DirEntry entry = pane.EntryAt(0);
    EXPECT_TRUE(entry.name.empty());
    EXPECT_TRUE(entry.path.empty());
    EXPECT_EQ(entry.size, 0u);
    EXPECT_EQ(entry.attributes, 0u);
    EXPECT_FALSE(entry.is_directory);
    EXPECT_FALSE(entry.placeholder);

    // The members whose starting value is not zero or empty, each of which a reader keys on.
    EXPECT_EQ(pane.pending_listing, nullptr);
    // Row 0 is a real row, so "no row" has to be -1 for both the caret and the anchor.
    EXPECT_EQ(pane.caret, -1);
    EXPECT_EQ(pane.anchor, -1);
    EXPECT_EQ(pane.view_serial, 1u);
    EXPECT_TRUE(pane.pending_selections.records.empty());
    EXPECT_EQ(pane.changes_window_days, 7);
    EXPECT_EQ(pane.changes_kind_filter, -1);
    EXPECT_EQ(pane.pending_select_generation, -1);
    EXPECT_TRUE(pane.sort_unset);
    EXPECT_EQ(pane.restore_generation, UINT64_MAX);
    EXPECT_EQ(pane.restore_store_id, UINT64_MAX);
    // UINT64_MAX marks totals that have not been computed. SelectionStats replaces it when it
    // fills the cache, and SetListing puts it back when the rows change.
    EXPECT_EQ(pane.stats_generation, UINT64_MAX);
    EXPECT_EQ(pane.stats_selected_count, -1);
    EXPECT_EQ(pane.groups_sort_key, -1);
    EXPECT_EQ(pane.groups_collapsed_version, UINT64_MAX);
    EXPECT_EQ(pane.selection_reset_generation, UINT64_MAX);
    EXPECT_EQ(pane.shown_folder_count, 0u);
    EXPECT_EQ(pane.shown_file_count, 0u);
    EXPECT_FALSE(pane.select_all);
    EXPECT_FALSE(pane.placeholder);
    EXPECT_FALSE(pane.loading);
}

// SetListing drops selected rows that are hidden or past the end, then repairs caret and anchor.
// The expected counts follow from MixedListing: with both switches off r0, r2 and r3 are shown,
// which is 1 folder and 2 files; show_hidden adds r1 for 3 files; both switches add r4 for 2
// folders.
TEST(PaneRecord, SetListingTrimsTheSelectionToTheShownRows) {
    // The fields up to anchor are the state before the listing is installed, and the expect_
    // fields are the state after it. A select-all case leaves selected empty, because the flag
    // stands for the rows.
    struct Case {
        const char* name;
        bool show_hidden;
        bool show_protected;
        bool select_all;
        std::vector<int32_t> selected;
        int32_t caret;
        int32_t anchor;
        bool expect_select_all;
        std::vector<int32_t> expect_selected;
        int32_t expect_caret;
        int32_t expect_anchor;
        uint64_t expect_folders;
        uint64_t expect_files;
    };
    // In the second case rows 4, 3 and 2 are selected with the caret on 4. Row 4 is hidden, {2, 3}
    // remain, and caret and anchor both move to 2. When nothing remains, the anchor is cleared
    // too, even if it stood on a shown row: selecting only row 1 with anchor 0 ends at -1 and -1.
    // A caret that survives leaves the anchor alone, selected or not.
    const Case cases[] = {
        {"a hidden selected row is dropped and the caret moves to a remaining one", false, false, false, {1, 3}, 1, 1,
         false, {3}, 3, 3, 1, 2},
        {"the caret moves to the lowest remaining row", false, false, false, {4, 3, 2}, 4, 4, false, {2, 3}, 2, 2, 1,
         2},
        {"a hidden caret alone leaves no caret and no anchor", false, false, false, {1}, 1, 0, false, {}, -1, -1, 1, 2},
        {"a shown caret keeps its anchor", false, false, false, {0, 1}, 0, 3, false, {0}, 0, 3, 1, 2},
        {"shown hidden rows stay selected", true, false, false, {1, 3}, 1, 1, false, {1, 3}, 1, 1, 1, 3},
        {"a hidden system row needs both switches", true, false, false, {4, 2}, 4, 4, false, {2}, 2, 2, 1, 3},
        {"with both switches every row stays", true, true, false, {4, 1}, 4, 1, false, {1, 4}, 4, 1, 2, 3},
        {"rows past the new end are dropped", true, true, false, {2, 9}, 9, 9, false, {2}, 2, 2, 2, 3},
        {"a select-all becomes the shown rows when rows may be hidden", false, false, true, {}, 1, 1, false, {0, 2, 3},
         0, 0, 1, 2},
        {"a select-all stays when every row is shown", true, true, true, {}, 2, 0, true, {}, 2, 0, 2, 3},
        {"a select-all whose caret fell off starts at the first row", true, true, true, {}, 9, 9, true, {}, 0, 0, 2,
         3},
        {"no caret stays no caret", false, false, false, {1}, -1, -1, false, {}, -1, -1, 1, 2},
    };
    for (const Case& c : cases) {
        Tab pane;
        // The path and both switches have to be set before SetListing. It copies the path into
        // listing_path and uses the switches to trim the selection and to count the shown folders
        // and files.
        pane.path = L"C:\\x";
        pane.show_hidden = c.show_hidden;
        pane.show_protected_os_files = c.show_protected;
        pane.select_all = c.select_all;
        // The set is filled directly because SetSelectedRows would filter out hidden and
        // out-of-range rows, and those are the rows the trimming has to meet.
        pane.selected_rows.insert(c.selected.begin(), c.selected.end());
        pane.caret = c.caret;
        pane.anchor = c.anchor;
        // An arbitrary value other than zero, so that both an increment and a reset of the
        // generation would be noticed.
        pane.selection_generation = 41;

        pane.SetListing(MixedListing());

        EXPECT_EQ(pane.listing_path, L"C:\\x") << c.name;
        EXPECT_EQ(pane.select_all, c.expect_select_all) << c.name;
        EXPECT_EQ(Sorted(pane.selected_rows), c.expect_selected) << c.name;
        EXPECT_EQ(pane.caret, c.expect_caret) << c.name;
        EXPECT_EQ(pane.anchor, c.expect_anchor) << c.name;
        EXPECT_EQ(pane.shown_folder_count, c.expect_folders) << c.name;
        EXPECT_EQ(pane.shown_file_count, c.expect_files) << c.name;
        // Trimming is not a selection change of its own: the caller that changed the location
        // resets the selection, and a reload must not look like the user's choice.
        EXPECT_EQ(pane.selection_generation, 41u) << c.name;
    }
}

TEST(PaneRecord, SetListingWithoutASnapshotLeavesNoListing) {
    Tab pane;
    pane.path = L"C:\\x";
    pane.SetListing(MixedListing());
    // Gives the pane a selection, a caret and an anchor to lose. Without it the checks at the end
    // would pass on default values.
    pane.SelectOnly(2);
    ASSERT_EQ(pane.listing_path, L"C:\\x");
    ASSERT_EQ(pane.shown_file_count, 2u);

    // A null snapshot is different from an empty listing: it also clears listing_path, although
    // path itself still names the folder.
    pane.SetListing(nullptr);
    EXPECT_EQ(pane.listing, nullptr);
    EXPECT_TRUE(pane.listing_path.empty());
    EXPECT_EQ(pane.shown_folder_count, 0u);
    EXPECT_EQ(pane.shown_file_count, 0u);
    // No row is left to be selected or focused.
    EXPECT_TRUE(pane.selected_rows.empty());
    EXPECT_EQ(pane.caret, -1);
    EXPECT_EQ(pane.anchor, -1);
}

// Everything cached here is keyed by row number or computed from the rows, so it means nothing
// once another listing is installed, even one for the same path with equal contents.
TEST(PaneRecord, SetListingDropsWhatWasCachedForTheOldRows) {
    quorl::app::PlacesCatalog catalog;
    Tab pane;
    pane.path = L"C:\\x";
    pane.SetListing(MixedListing());
    pane.SelectOnly(0);
    uint64_t bytes = 0;
    // Called only to fill the totals cache. The outputs the caller does not want may be null.
    pane.SelectionStats(&bytes, nullptr, nullptr);
    // Proves that the cache was filled. Otherwise the last check of this test would hold without
    // SetListing doing anything.
    ASSERT_NE(pane.stats_generation, UINT64_MAX);
    // The tag colour and visible row fields are set by hand to stand for a finished computation.
    // Each gets a value that differs from its default, so a field that SetListing forgot would
    // show.
    pane.tag_colours_listing = pane.listing;
    pane.tag_colours_places = &catalog;
    pane.tag_colours_places_generation = 9;
    pane.visible_rows = std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{0, 2});
    pane.visible_rows_filter = L"r*";
    pane.tag_colours = std::make_shared<std::unordered_map<int32_t, std::vector<uint32_t>>>();

    pane.SetListing(MixedListing());
    EXPECT_EQ(pane.tag_colours_listing, nullptr);
    EXPECT_EQ(pane.tag_colours_places, nullptr);
    // This generation goes back to 0, unlike stats_generation, which goes back to UINT64_MAX.
    EXPECT_EQ(pane.tag_colours_places_generation, 0u);
    EXPECT_EQ(pane.visible_rows, nullptr);
    EXPECT_TRUE(pane.visible_rows_filter.empty());
    EXPECT_EQ(pane.tag_colours, nullptr);
    EXPECT_EQ(pane.stats_generation, UINT64_MAX);
}

TEST(PaneRecord, SetListingUnderContentResultsCountsTheStoreAndKeepsTheSelection) {
    Tab pane;
    pane.path = L"quorl:search";
    pane.content_results = std::make_shared<ContentResultStore>();
    // ReplaceView sets the number of rows without loading any page, which is enough for counting:
    // all six rows count as files and none as folders.
    pane.content_results->ReplaceView(6);
    pane.selected_rows = {0, 5};
    pane.caret = 5;
    pane.anchor = 0;

    // The listing is empty but not null, so listing_path is still recorded. Trimming against its
    // zero rows would drop rows 0 and 5, which is why the store's row count has to be used here.
    pane.SetListing(std::make_shared<const std::vector<DirEntry>>());
    EXPECT_EQ(pane.listing_path, L"quorl:search");
    EXPECT_EQ(pane.shown_folder_count, 0u);
    EXPECT_EQ(pane.shown_file_count, 6u);
    // The rows are the store's, not the empty listing's: nothing of the selection goes.
    EXPECT_EQ(Sorted(pane.selected_rows), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(pane.caret, 5);
    EXPECT_EQ(pane.anchor, 0);
}

// The content store takes precedence over the listing, and a resolved select-all takes precedence
// over the store. RowCount gives the full 64-bit number; RowCountClamped gives what fits a row
// number, and 0 for a placeholder pane.
TEST(PaneRecord, RowCountFollowsTheSourceOfTheRows) {
    struct Case {
        const char* name;
        bool listing;
        bool placeholder;
        uint64_t store_rows;  // 0: no content results
        bool select_all;
        bool selection_ready;
        uint64_t expect_count;
        int32_t expect_clamped;
    };
    // The last case has 5 << 30 = 5368709120 rows, above the INT32_MAX of 2147483647, so only the
    // clamped count is cut. The placeholder case keeps a RowCount of 5 while its clamped count is
    // 0.
    const Case cases[] = {
        {"a listing", true, false, 0, false, false, 5, 5},
        {"a placeholder listing has no rows", true, true, 0, false, false, 5, 0},
        {"content results count the store", true, false, 10, false, false, 10, 10},
        {"a resolved select-all counts its own rows", true, false, 10, true, true, 3, 3},
        {"a resolved selection without select-all counts the store", true, false, 10, false, true, 10, 10},
        {"a select-all not yet resolved counts the store", true, false, 10, true, false, 10, 10},
        {"more rows than a row number holds are clamped", false, false, uint64_t{5} << 30, false, false,
         uint64_t{5} << 30, INT32_MAX},
    };
    for (const Case& c : cases) {
        Tab pane;
        pane.path = L"C:\\x";
        // The listing is installed before select_all is set. With r1 and r4 hidden, SetListing
        // would otherwise turn the flag into the explicit rows 0, 2 and 3.
        if (c.listing) pane.SetListing(MixedListing());
        if (c.store_rows != 0) {
            pane.content_results = std::make_shared<ContentResultStore>();
            pane.content_results->ReplaceView(c.store_rows);
        }
        pane.placeholder = c.placeholder;
        pane.select_all = c.select_all;
        pane.content_selection_ready = c.selection_ready;
        // Set in every case, so a count of 3 may appear only where content results, select_all and
        // content_selection_ready come together.
        pane.content_selection_row_count = 3;
        EXPECT_EQ(pane.RowCount(), c.expect_count) << c.name;
        EXPECT_EQ(pane.RowCountClamped(), c.expect_clamped) << c.name;
    }
}

TEST(PaneRecord, EntryAtReadsTheRowFromItsSource) {
    Tab listed;
    listed.path = L"C:\\x";
    listed.SetListing(MixedListing());
    EXPECT_EQ(listed.EntryAt(3).name, L"r3");
    EXPECT_EQ(listed.EntryAt(3).size, 40u);
    // Row 5 is one past the last row. A listing is complete, so the answer is a blank entry and
    // not a placeholder.
    EXPECT_TRUE(listed.EntryAt(5).name.empty());
    EXPECT_FALSE(listed.EntryAt(5).placeholder);

    // With content results the listing is ignored: a resolved select-all row, then the store's page
    // cache, then a placeholder for a row whose page has not arrived.
    Tab content;
    content.SetListing(MixedListing());
    content.content_results = std::make_shared<ContentResultStore>();
    content.content_results->ReplaceView(300);
    content.content_results->StorePage(0, {ContentRow(L"a.txt"), ContentRow(L"b.txt")});
    // Row 1 is b.txt in the stored page, so reading resolved.txt shows that the resolved rows are
    // looked up first. They are used here although select_all is not set.
    content.content_selection_rows[1] = ContentRow(L"resolved.txt");
    EXPECT_EQ(content.EntryAt(0).name, L"a.txt");
    EXPECT_EQ(content.EntryAt(0).path, L"C:\\hits\\a.txt");
    EXPECT_EQ(content.EntryAt(1).name, L"resolved.txt");
    // Row 260 lies within the 300 rows of the view but was never stored. The placeholder flag is
    // what tells it apart from a row that does not exist.
    const DirEntry unloaded = content.EntryAt(260);
    EXPECT_TRUE(unloaded.placeholder);
    EXPECT_TRUE(unloaded.name.empty());
    // A row of a loaded page that lies past the page's end is not loaded either.
    EXPECT_TRUE(content.EntryAt(2).placeholder);
}

TEST(PaneRecord, MovingAPaneOverAnotherCancelsOnlyTheTargetsUnfinishedRequest) {
    struct Case {
        const char* name;
        uint32_t state;
        uint32_t expect_state;
    };
    // Only a queued or running job may be changed to cancelled. The finished state and the value 6
    // beyond it check that the cancellation does not simply overwrite whatever state it finds.
    const Case cases[] = {
        {"a queued request is cancelled", quorl::app::kJobQueued, quorl::app::kJobCancelled},
        {"a running request is cancelled", quorl::app::kJobRunning, quorl::app::kJobCancelled},
        {"a cancelled request stays cancelled", quorl::app::kJobCancelled, quorl::app::kJobCancelled},
        {"a finished request keeps its state", quorl::app::kJobFinished, quorl::app::kJobFinished},
        {"a state past finished is kept", 6, 6},
    };
    for (const Case& c : cases) {
        // The test keeps its own share of each job state, as a worker would, so the state can
        // still be read after the pane has released its request.
        auto target_job = std::make_shared<JobState>(c.state);
        auto source_job = std::make_shared<JobState>(quorl::app::kJobQueued);
        Tab target;
        target.path = L"C:\\old";
        target.pending_listing = quorl::app::MakePendingListing(target_job);
        Tab source;
        source.path = L"C:\\new";
        source.pending_listing = quorl::app::MakePendingListing(source_job);
        // Taken before the move, because the unique owner in source gives the request away. The
        // raw pointer is only compared and never owns anything.
        quorl::app::PendingListingRequest* const handed_over = source.pending_listing.get();

        target = std::move(source);
        EXPECT_EQ(target_job->load(), c.expect_state) << c.name;
        // The request that came along belongs to the target now and still runs.
        EXPECT_EQ(target.pending_listing.get(), handed_over) << c.name;
        // Cancelling this job as well would stop the very load that the target pane has just taken
        // over.
        EXPECT_EQ(source_job->load(), quorl::app::kJobQueued) << c.name;
        EXPECT_EQ(target.path, L"C:\\new") << c.name;
        // Only the pane and the worker hold a job state; the released request let go of its share.
        EXPECT_EQ(target_job.use_count(), 1) << c.name;
    }
}

TEST(PaneRecord, ResettingOrDestroyingAPaneCancelsItsRequest) {
    auto reset_job = std::make_shared<JobState>(quorl::app::kJobRunning);
    Tab pane;
    pane.pending_listing = quorl::app::MakePendingListing(reset_job);
    // The incoming pane has no request of its own, yet the old one must still be cancelled and the
    // pointer must end up null.
    pane = Tab();
    EXPECT_EQ(reset_job->load(), quorl::app::kJobCancelled);
    EXPECT_EQ(pane.pending_listing, nullptr);

    auto replaced_job = std::make_shared<JobState>(quorl::app::kJobQueued);
    auto next_job = std::make_shared<JobState>(quorl::app::kJobQueued);
    pane.pending_listing = quorl::app::MakePendingListing(replaced_job);
    // Replacing the pointer alone is enough to cancel the old job, so the cancellation comes with
    // the release of the request and does not depend on the pane being moved or destroyed.
    pane.pending_listing = quorl::app::MakePendingListing(next_job);
    EXPECT_EQ(replaced_job->load(), quorl::app::kJobCancelled);
    EXPECT_EQ(next_job->load(), quorl::app::kJobQueued);

    auto destroyed_job = std::make_shared<JobState>(quorl::app::kJobQueued);
    {
        // The pane lives only in this block, so its destructor has run by the time the state is
        // read.
        auto owned = std::make_unique<Tab>();
        owned->pending_listing = quorl::app::MakePendingListing(destroyed_job);
    }
    EXPECT_EQ(destroyed_job->load(), quorl::app::kJobCancelled);

    // A request that no worker shares a state with is simply freed.
    pane.pending_listing = quorl::app::MakePendingListing(nullptr);
    pane.pending_listing.reset();
    EXPECT_EQ(pane.pending_listing, nullptr);
}

TEST(PaneItemCountText, CountsMatchesOrShownItems) {
    // The expected texts are those of the test strings, so the language has to be set before any
    // text is formatted.
    quorl::test::UseTestStrings();
    struct Case {
        const char* name;
        bool listing;
        bool loading;
        bool content_running;
        bool content_results;
        bool show_hidden;
        const wchar_t* expected;
    };
    // The order of precedence is content search or content results first, then loading or a
    // missing listing, which give an empty text, and last the shown items. With show_hidden on, r1
    // becomes the third file, while r4 stays out because protected files are still off: 4 items, 1
    // folder and 3 files.
    const Case cases[] = {
        {"a running content search counts its matches", false, false, true, false, false, L"42 matching files"},
        {"attached content results count their matches", true, false, false, true, false, L"42 matching files"},
        {"a content search counts matches even while loading", true, true, true, false, false, L"42 matching files"},
        {"a loading folder has no count", true, true, false, false, false, L""},
        {"no listing, no count", false, false, false, false, false, L""},
        {"the shown items of a folder", true, false, false, false, false, L"3 items (1 folders, 2 files)"},
        {"shown hidden items count", true, false, false, false, true, L"4 items (1 folders, 3 files)"},
    };
    for (const Case& c : cases) {
        Tab pane;
        pane.path = L"C:\\x";
        pane.show_hidden = c.show_hidden;
        if (c.listing) pane.SetListing(MixedListing());
        pane.loading = c.loading;
        pane.content_search_running = c.content_running;
        if (c.content_results) pane.content_results = std::make_shared<ContentResultStore>();
        // Set in every case, so the folder cases also show that the match total is not used for
        // them. The attached store is empty, which shows that 42 comes from search_total and not
        // from the store's rows.
        pane.search_total = 42;
        EXPECT_EQ(quorl::app::PaneItemCountText(pane), c.expected) << c.name;
    }

    // An empty folder that has been listed reports zeros. Only a pane without a listing has no
    // text at all.
    Tab empty;
    empty.SetListing(std::make_shared<const std::vector<DirEntry>>());
    EXPECT_EQ(quorl::app::PaneItemCountText(empty), L"0 items (0 folders, 0 files)");
}

TEST(PaneItemCountText, UsesTheTextsOfTheUiLanguage) {
    Tab pane;
    pane.path = L"C:\\x";
    pane.SetListing(MixedListing());
    Tab search;
    search.content_search_running = true;
    // Too large for 32 bits, so a total narrowed on its way into the text would show different
    // digits.
    search.search_total = 12345678901;

    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    const std::wstring folder_text = quorl::app::PaneItemCountText(pane);
    const std::wstring search_text = quorl::app::PaneItemCountText(search);
    // The UI language is shared by the whole process. Both texts are taken first and the test
    // strings are restored before the comparisons, so other tests do not run with Chinese texts.
    quorl::test::UseTestStrings();
    EXPECT_EQ(folder_text, L"3 \u4E2A\u9879\u76EE\uFF081 \u4E2A\u6587\u4EF6\u5939\uFF0C2 \u4E2A\u6587\u4EF6\uFF09");
    EXPECT_EQ(search_text, L"12345678901 \u4E2A\u5339\u914D\u7684\u6587\u4EF6");
}

}  // namespace
