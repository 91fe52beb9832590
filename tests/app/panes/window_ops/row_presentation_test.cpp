/*
 * Checks how a pane's state becomes the data a window draws: address and title, search
 * description, notice, visible rows, groups, marks, selection and columns. A typical test builds a
 * Tab in memory, sets its fields by hand, presents it into a PaneView and compares the view's
 * fields. Tests about reuse present one Tab several times and compare pointers: an unchanged input
 * must give back the same shared object, and a changed one must give a new object. For that reason
 * the steps inside these tests depend on their order. Column tests fill the view through
 * CopyColumnView instead, and the last tests cover the tab strip, server paths and the words that
 * name a search.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/panes/column_view_state.h"
#include "common/path_text.h"
#include "app/places/places_catalog.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/search/search_form.h"
#include "app/panes/window_tabs.h"
#include "fs/dir_entry.h"
#include "fs/group_listing.h"
#include "tests/app/pane_test_support.h"
#include "ui/renderer/breadcrumbs.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_view_model.h"

namespace {

using quorl::app::Tab;
using quorl::fs::DirEntry;
using quorl::ui::PaneView;

// One row of a made-up listing. The defaults let a test give just a name, which makes a file of
// one byte.
struct Row {
    const wchar_t* name;
    uint64_t size = 1;
    bool folder = false;
};

// Keeps the rows in the order given and does no sorting, so an expected row index is simply the
// position in the test's own list. The vector is held by a shared pointer, so copying the snapshot
// copies no entries, and two snapshots can be compared by identity.
quorl::app::ListingSnapshot Listing(std::initializer_list<Row> rows) {
    auto entries = std::make_shared<std::vector<DirEntry>>();
    for (const Row& row : rows) {
        DirEntry entry;
        entry.name = row.name;
        entry.size = row.size;
        entry.is_directory = row.folder;
        // The folder flag goes into both the bool and the Win32 attributes, so that code reading
        // either one sees a folder.
        if (row.folder) entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
        entries->push_back(std::move(entry));
    }
    return entries;
}

// Sets up a pane without navigating. The path is stored exactly as given, so a test decides
// whether the code under test meets the extended form, the plain form or a program location. A
// listing goes through SetListing rather than straight into the field; with a null one the call is
// skipped and the pane keeps the listing state it was created with.
std::unique_ptr<Tab> PaneAt(const std::wstring& path, quorl::app::ListingSnapshot listing = nullptr) {
    auto pane = std::make_unique<Tab>();
    pane->path = path;
    if (listing) pane->SetListing(std::move(listing));
    return pane;
}

// Starts from a blank PaneView on every call. When two results share a pointer, the shared object
// must therefore have been kept outside the view, which is what gives the pointer comparisons in
// the reuse tests their meaning. A null catalog means there are no places to look up, such as
// stars or recent items.
PaneView Present(Tab& pane, const quorl::app::PlacesCatalog* catalog = nullptr) {
    PaneView view;
    quorl::BuildRowPresentation(view, &pane, catalog);
    return view;
}

// Fixture for the tests that compare display texts such as "Date modified" or "Offline". The test
// strings are put in place before the test body runs, because the expected values are written as
// literals.
class RowPresentation : public testing::Test {
protected:
    void SetUp() override { quorl::test::UseTestStrings(); }
};

// Runs one pane per kind of location through the presentation. A server without a share is a real
// folder with nowhere to go up to, while a program location such as quorl:recycle can have a
// location without being a real folder.
TEST_F(RowPresentation, LocationKindsGiveTheirHeaderAndFlags) {
    struct Case {
        const char* name;
        const wchar_t* path;
        // Gives the pane one entry of back history. The recent items are presented without it and
        // expect has_location to be false; the recent changes are presented with it and expect
        // true.
        bool with_back;
        const wchar_t* address;
        bool has_location;
        bool is_real_folder;
        bool can_go_up;
        bool is_recycle_bin;
        bool is_starred_recent_or_changes;
        bool is_search_like;
        const wchar_t* date_column;
    };
    // The address loses the extended prefix: \\?\C:\Data is shown as C:\Data and \\?\UNC\srv as
    // \\srv. Program locations are shown unchanged.
    const Case cases[] = {
        {"This PC", L"", false, L"", false, false, false, false, false, false, L"Date modified"},
        {"a folder in extended form", L"\\\\?\\C:\\Data", false, L"C:\\Data", true, true, true, false, false, false,
         L"Date modified"},
        {"a server without a share", L"\\\\?\\UNC\\srv", false, L"\\\\srv", true, true, false, false, false, false,
         L"Date modified"},
        {"the Recycle Bin", L"quorl:recycle", false, L"quorl:recycle", true, false, false, true, false, true,
         L"Date deleted"},
        {"recent items without history", L"quorl:recent", false, L"quorl:recent", false, false, false, false, true,
         false, L"Last opened"},
        {"recent changes with history", L"quorl:changes", true, L"quorl:changes", true, false, false, false, true,
         true, L"Date modified"},
    };
    for (const Case& c : cases) {
        auto pane = PaneAt(c.path);
        if (c.with_back) pane->back_paths.push_back(L"C:\\");
        const PaneView view = Present(*pane);
        EXPECT_EQ(view.address, c.address) << c.name;
        EXPECT_EQ(view.has_location, c.has_location) << c.name;
        EXPECT_EQ(view.is_real_folder, c.is_real_folder) << c.name;
        EXPECT_EQ(view.can_go_up, c.can_go_up) << c.name;
        EXPECT_EQ(view.is_recycle_bin, c.is_recycle_bin) << c.name;
        EXPECT_EQ(view.is_starred_recent_or_changes, c.is_starred_recent_or_changes) << c.name;
        EXPECT_EQ(view.is_search_like, c.is_search_like) << c.name;
        EXPECT_EQ(view.date_column_title, c.date_column) << c.name;
    }
}

// An override replaces the title and nothing else. The address and the last breadcrumb must still
// come from the pane's path; otherwise a click on a breadcrumb could lead to a text like "Offline"
// instead of the folder.
TEST_F(RowPresentation, ATitleNamesThePaneAndTheLocationStaysItsOwn) {
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* title;
        const wchar_t* address;
        const wchar_t* last_crumb;  // where a click on the last breadcrumb goes
    };
    const Case cases[] = {
        {"the recent items", L"quorl:recent", L"Recent", L"quorl:recent", L"quorl:recent"},
        {"the starred items", L"quorl:starred", L"Starred", L"quorl:starred", L"quorl:starred"},
        {"a tag, by its id", L"quorl:tag:0f3c", L"red", L"quorl:tag:0f3c", L"quorl:tag:0f3c"},
        {"a saved search", L"quorl:saved-search:2", L"Invoices", L"quorl:saved-search:2", L"quorl:saved-search:2"},
        {"an offline share", L"\\\\?\\UNC\\srv\\share\\docs", L"Offline", L"\\\\srv\\share\\docs",
         L"\\\\srv\\share\\docs"},
        {"a folder with a title", L"\\\\?\\C:\\Data", L"Recent folder changes", L"C:\\Data", L"C:\\Data"},
    };
    for (const Case& c : cases) {
        auto pane = PaneAt(c.path);
        pane->title_override = c.title;
        const PaneView view = Present(*pane);
        EXPECT_EQ(view.address, c.address) << c.name;
        EXPECT_EQ(view.title, c.title) << c.name;
        // Splits the view's own address together with its parsed form, so a mismatch between those
        // two fields would show up here. The crumbs are checked for being non-empty first, because
        // back() on an empty vector is undefined.
        const std::vector<quorl::ui::BreadcrumbSegment> crumbs =
            quorl::ui::BreadcrumbSegments(view.address, view.address_location);
        ASSERT_FALSE(crumbs.empty()) << c.name;
        EXPECT_EQ(crumbs.back().path, c.last_crumb) << c.name;
    }
    // Without an override a folder is named by the last component of its path.
    EXPECT_EQ(quorl::PaneTitle(*PaneAt(L"C:\\Users\\ann")), L"ann");
}

// The pane's path has the extended form while the star is stored under the plain one, so the star
// is found only if the row's path and the catalog's path are brought to a common form. The title
// override must not find its way into the row paths either.
TEST_F(RowPresentation, TheRowsOfAnOfflineShareKeepTheirPathsAndStars) {
    quorl::app::PlacesCatalog catalog;
    ASSERT_TRUE(catalog.ToggleStarred(L"\\\\srv\\share\\docs\\plan.txt", 1));
    auto pane = PaneAt(L"\\\\?\\UNC\\srv\\share\\docs", Listing({{L"plan.txt"}, {L"notes.txt"}}));
    pane->offline = true;
    pane->title_override = L"Offline";
    const PaneView view = Present(*pane, &catalog);
    // The type has to be qualified: inside these tests the plain name RowPresentation means the
    // fixture class.
    const quorl::ui::RowPresentation plan = view.RowPresentation(0);
    EXPECT_EQ(plan.path, L"\\\\srv\\share\\docs\\plan.txt");
    EXPECT_TRUE(plan.starred);
    const quorl::ui::RowPresentation notes = view.RowPresentation(1);
    EXPECT_EQ(notes.path, L"\\\\srv\\share\\docs\\notes.txt");
    EXPECT_FALSE(notes.starred);
}

// The query is whatever follows quorl:search:, and search_query must repeat it unchanged. The
// title and scope are derived from it: "report !draft path:C:\Work" is titled by "report" alone
// and scoped to C:\Work.
TEST_F(RowPresentation, SearchLocationsGiveQueryScopeAndTitle) {
    struct Case {
        const char* name;
        const wchar_t* query;
        const wchar_t* origin;  // null: none
        const wchar_t* title;
        const wchar_t* scope;
        // Expected value of search_has_filters. In these cases it follows the content: terms: a
        // negated name and a path: term leave it false, while "!content:x" sets it although that
        // term is excluded.
        bool content_terms;
    };
    // Titles hold at most 24 characters of the name in these cases. Thirty letters become 23 plus
    // the ellipsis, which is 24 again, and a name of exactly 24 is not cut.
    const Case cases[] = {
        {"a 30-character name is cut to 23 and an ellipsis", L"abcdefghijklmnopqrstuvwxyz0123", nullptr,
         L"Search \u201c" L"abcdefghijklmnopqrstuvw\u2026\u201d", L"", false},
        {"a 24-character name stays whole", L"abcdefghijklmnopqrstuvwx", nullptr,
         L"Search \u201c" L"abcdefghijklmnopqrstuvwx\u201d", L"", false},
        {"keywords and negated terms are not the name", L"report !draft path:C:\\Work", nullptr,
         L"Search \u201creport\u201d", L"C:\\Work", false},
        {"a content search is named by its content", L"report path:C:\\Work content:total", nullptr,
         L"Search \u201ctotal\u201d", L"C:\\Work", true},
        {"the origin wins over the query's scope", L"x path:C:\\Work", L"C:\\Home", L"Search \u201cx\u201d",
         L"C:\\Home", false},
        {"an excluded content term counts", L"!content:x", nullptr, L"Search \u201c\u201d", L"", true},
    };
    for (const Case& c : cases) {
        auto pane = PaneAt(std::wstring(L"quorl:search:") + c.query);
        if (c.origin != nullptr) {
            // The origin and the flag that says there is one are separate fields, so both have to
            // be set.
            pane->search_origin = c.origin;
            pane->has_search_origin = true;
        }
        const PaneView view = Present(*pane);
        EXPECT_TRUE(view.is_search) << c.name;
        EXPECT_TRUE(view.search_view) << c.name;
        EXPECT_EQ(view.search_query, c.query) << c.name;
        EXPECT_EQ(view.search_title, c.title) << c.name;
        EXPECT_EQ(view.search_scope, c.scope) << c.name;
        EXPECT_EQ(view.search_has_filters, c.content_terms) << c.name;
        EXPECT_EQ(view.address, pane->path) << c.name;
        EXPECT_TRUE(view.is_search_like) << c.name;
    }
}

// Filter values are read out of the query: ext:pdf gives the extensions "pdf", dm:today gives date
// preset 1, and the absent size filter leaves preset 0. A suggestion is a complete alternative
// query. Kind 0 drops the filters, kind 1 searches for the names as content, and kind 2 drops the
// scope.
TEST_F(RowPresentation, ASearchCarriesItsChipFiltersAndSuggestions) {
    auto pane = PaneAt(L"quorl:search:report ext:pdf dm:today");
    const quorl::ui::SearchFacets facets = Present(*pane).search_facets;
    EXPECT_EQ(facets.kind, quorl::index::SearchKind::Custom);
    EXPECT_EQ(facets.extensions, L"pdf");
    EXPECT_EQ(facets.date_preset, 1);
    EXPECT_EQ(facets.size_preset, 0);
    EXPECT_EQ(facets.content_text, L"");
    // The count says how many slots of the suggestion arrays are filled, so it is asserted before
    // the slots are read.
    ASSERT_EQ(facets.suggestion_count, 2);
    EXPECT_EQ(facets.suggestion_kinds[0], 0);
    EXPECT_EQ(facets.suggestion_kinds[1], 1);
    EXPECT_EQ(facets.suggestion_queries[0], L"report") << "without its filters";
    EXPECT_EQ(facets.suggestion_queries[1], L"content:report ext:pdf dm:today") << "its names as content";

    auto scoped = PaneAt(L"quorl:search:content:x path:C:\\Work");
    const quorl::ui::SearchFacets only = Present(*scoped).search_facets;
    EXPECT_EQ(only.content_text, L"x");
    // This query has no plain name to turn into content and no extension or date filter to drop,
    // so the suggestion without the scope is the one that remains.
    ASSERT_EQ(only.suggestion_count, 1);
    EXPECT_EQ(only.suggestion_kinds[0], 2);
    EXPECT_EQ(only.suggestion_queries[0], L"content:x") << "without its scope";

    const quorl::ui::SearchFacets folder = Present(*PaneAt(L"C:\\Data")).search_facets;
    EXPECT_EQ(folder.kind, quorl::index::SearchKind::Any);
    EXPECT_EQ(folder.suggestion_count, 0) << "a folder is no search";
}

// A program location is split at its colons: quorl:tag:red has the kind "tag" and the argument
// "red", while quorl:recycle has a kind and an empty argument. A folder path is no program
// location, and its kind and argument stay empty.
TEST_F(RowPresentation, ProgramLocationsAreReadForTheBreadcrumbs) {
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* origin;  // null: none
        bool address_program;
        const wchar_t* address_kind;
        const wchar_t* address_argument;
        // The scope is read from the search's origin in the same way as the address is read from
        // the pane's path. A search that started in C:\Home therefore has a program address but an
        // ordinary scope, and one that started in quorl:starred has a program location for both.
        bool scope_program;
        const wchar_t* scope_kind;
    };
    const Case cases[] = {
        {"a folder", L"\\\\?\\C:\\Data", nullptr, false, L"", L"", false, L""},
        {"a tag", L"quorl:tag:red", nullptr, true, L"tag", L"red", false, L""},
        {"the Recycle Bin", L"quorl:recycle", nullptr, true, L"recycle", L"", false, L""},
        {"a search from a folder", L"quorl:search:x", L"C:\\Home", true, L"search", L"x", false, L""},
        {"a search from the starred items", L"quorl:search:x", L"quorl:starred", true, L"search", L"x", true,
         L"starred"},
    };
    for (const Case& c : cases) {
        auto pane = PaneAt(c.path);
        if (c.origin != nullptr) {
            pane->search_origin = c.origin;
            pane->has_search_origin = true;
        }
        const PaneView view = Present(*pane);
        EXPECT_EQ(view.address_location.is_program, c.address_program) << c.name;
        EXPECT_EQ(view.address_location.kind, c.address_kind) << c.name;
        EXPECT_EQ(view.address_location.argument, c.address_argument) << c.name;
        EXPECT_EQ(view.scope_location.is_program, c.scope_program) << c.name;
        EXPECT_EQ(view.scope_location.kind, c.scope_kind) << c.name;
    }
    // Read as the breadcrumbs split a location: without its trailing backslashes.
    EXPECT_EQ(quorl::ReadProgramLocation(L"quorl:tag:red\\").argument, L"red");
    // The prefix counts at the start of the text and not further inside a path.
    EXPECT_FALSE(quorl::ReadProgramLocation(L"C:\\quorl:tag").is_program);
}

// The banner's title picks the tone, and the title, text and location together pick the buttons.
// The first two notice_values are button codes, with 0 for no button, and the third is a flag.
// "Could not open" gives 3 and 2 on a share that reports no sign-in, but a single 1 at This PC,
// where there is no folder above.
TEST_F(RowPresentation, BannerTitlesChooseToneAndButtons) {
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* title;
        const wchar_t* text;
        bool offline;
        int32_t tone;
        int32_t first;
        int32_t second;
        uint8_t flag;
    };
    // "Manage index" shows only while the index's management can open.
    const int32_t manage = quorl::CommandAvailable(quorl::CommandKind::SearchOptions) ? 6 : 0;
    // Several cases pin down what wins over what. The offline flag gives tone 2 even to a title
    // that is not recognised. An empty text removes the button that "Drive is locked" would bring,
    // yet the offline tone stays. In a content search the title "Offline" is treated like an
    // unknown one, giving tone 0 with the index button in first place.
    const Case cases[] = {
        {"could not open, not signed in, up enabled", L"\\\\?\\UNC\\srv\\share", L"Could not open",
         L"Not signed in to this share.", false, 3, 3, 2, 0},
        {"could not open at This PC has no up", L"", L"Could not open", L"Access is denied.", false, 3, 1, 0, 0},
        {"drive is locked", L"\\\\?\\D:\\", L"Drive is locked", L"x", false, 2, 4, 0, 0},
        {"offline", L"\\\\?\\UNC\\srv\\share", L"Offline", L"x", true, 2, 3, 0, 0},
        {"added to the network index keeps room", L"\\\\?\\C:\\x", L"Added to the network index", L"x", false, 1, 0,
         0, 1},
        {"recycle bin", L"quorl:recycle", L"Recycle Bin", L"x", false, 4, 0, 0, 0},
        {"network snapshot without a title", L"\\\\?\\C:\\x", L"", L"Network results are a snapshot.", false, 0, 5, 0,
         0},
        {"an unknown title offline", L"\\\\?\\C:\\x", L"Something", L"x", true, 2, 0, 0, 0},
        {"content search incomplete", L"quorl:search:content:x", L"Search incomplete", L"x", false, 3, 1, manage, 0},
        {"content search, other title", L"quorl:search:content:x", L"Offline", L"x", false, 0, manage, 0, 0},
        {"no banner text keeps the offline tone", L"\\\\?\\C:\\x", L"Drive is locked", L"", true, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto pane = PaneAt(c.path);
        pane->banner_title = c.title;
        pane->banner_text = c.text;
        pane->offline = c.offline;
        const PaneView view = Present(*pane);
        EXPECT_EQ(view.notice_kind, c.tone) << c.name;
        EXPECT_EQ(view.notice_values[0], c.first) << c.name;
        EXPECT_EQ(view.notice_values[1], c.second) << c.name;
        EXPECT_EQ(view.notice_values[2], c.flag) << c.name;
        EXPECT_EQ(view.notice_title, c.title) << c.name;
    }
}

// While a comparison is active its summary takes the place of the pane's own notice, so the
// "Offline" banner set here must not show in the title, the text or the buttons.
TEST_F(RowPresentation, CompareReplacesTheBannerAndFiltersDifferences) {
    auto pane = PaneAt(L"\\\\?\\C:\\x", Listing({{L"a"}, {L"b"}, {L"c"}, {L"d"}}));
    pane->banner_title = L"Offline";
    pane->banner_text = L"x";
    // One status byte per listing row, where 0 means that both sides match. compare_counts holds
    // the number of rows for each status value, so four zeros belong to {4, 0, 0, 0, 0}. The test
    // sets both by hand and has to keep them in step.
    pane->compare_status = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{0, 0, 0, 0});
    pane->compare_counts = {4, 0, 0, 0, 0};
    PaneView same = Present(*pane);
    EXPECT_TRUE(same.compare_active);
    EXPECT_EQ(same.notice_title, L"");
    EXPECT_EQ(same.notice_text, L"Both sides match (name, size, modified time)");
    EXPECT_EQ(same.notice_kind, 4);
    EXPECT_EQ(same.notice_values, (std::array<int32_t, 3>{0, 0, 0}));
    // The view leaves out the count of matching rows and keeps the four kinds of difference. The
    // total still includes the matches, so it is 4 here although these four counts are zero.
    EXPECT_EQ(same.compare_counts, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(same.compare_total, 4);

    // Row 0 is only here, row 1 matches, row 2 differs and row 3 is newer. Counting the values 1,
    // 0, 4, 2 gives {1, 1, 1, 0, 1}, of which the view shows the last four as 1, 1, 0, 1.
    pane->compare_status = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 0, 4, 2});
    pane->compare_counts = {1, 1, 1, 0, 1};
    pane->compare_differences_only = true;
    const PaneView differing = Present(*pane);
    EXPECT_EQ(differing.notice_text, L"Only here 1 \u00b7 Newer 1 \u00b7 Older 0 \u00b7 Differ 1");
    EXPECT_EQ(differing.compare_counts, (std::array<int32_t, 4>{1, 1, 0, 1}));
    EXPECT_EQ(differing.compare_total, 4);
    ASSERT_TRUE(differing.visible_rows);
    // With differences only, rows whose status is 0 drop out. Row 1 is the one match, which leaves
    // 0, 2 and 3 as indices into the listing.
    EXPECT_EQ(*differing.visible_rows, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_TRUE(differing.compare_differences_only);
    // The same inputs reuse the rows.
    EXPECT_EQ(Present(*pane).visible_rows, differing.visible_rows);
}

// Grouping does not reorder rows, so a group has to be one unbroken run. In .txt, .png, .txt the
// text files form two runs, and the result is no groups at all instead of the same group twice.
// The group mode still stays as the pane asked for it.
TEST_F(RowPresentation, GroupsOnlyWhenEveryGroupIsTogether) {
    struct Case {
        const char* name;
        quorl::app::ListingSnapshot listing;
        int32_t group_mode;
        quorl::ui::ViewMode view_mode;
        int32_t expected_mode;
        std::vector<int32_t> group_rows;  // row_count per group; empty: no groups
    };
    const Case cases[] = {
        {"types apart", Listing({{L"a.txt"}, {L"b.png"}, {L"c.txt"}}), 3, quorl::ui::ViewMode::kDetails, 3, {}},
        {"types together", Listing({{L"a.txt"}, {L"c.txt"}, {L"b.png"}}), 3, quorl::ui::ViewMode::kDetails, 3,
         {2, 1}},
        {"content view groups", Listing({{L"d", 0, true}, {L"a.txt", 5}, {L"b.txt", 7}}), 3,
         quorl::ui::ViewMode::kContent, 3, {1, 2}},
    };
    for (const Case& c : cases) {
        auto pane = PaneAt(L"\\\\?\\C:\\x", c.listing);
        pane->group_mode = c.group_mode;
        pane->view_mode = c.view_mode;
        const PaneView view = Present(*pane);
        EXPECT_EQ(view.group_mode, c.expected_mode) << c.name;
        // The list exists even when no groups came out of it; it is then empty, not null. The
        // assertion guards the dereference that follows.
        ASSERT_TRUE(view.list_groups) << c.name;
        std::vector<int32_t> counts;
        for (const quorl::ui::ListGroup& group : *view.list_groups) counts.push_back(group.row_count);
        EXPECT_EQ(counts, c.group_rows) << c.name;
    }

    // The folder's bytes are not counted; the files' are.
    auto pane = PaneAt(L"\\\\?\\C:\\x", Listing({{L"d", 100, true}, {L"a.txt", 5}, {L"b.txt", 7}}));
    pane->group_mode = 3;
    const PaneView view = Present(*pane);
    ASSERT_TRUE(view.list_groups);
    ASSERT_EQ(view.list_groups->size(), 2u);
    EXPECT_EQ((*view.list_groups)[0].total_bytes, 0u);
    // The folder group occupies row 0, so the files begin at row 1.
    EXPECT_EQ((*view.list_groups)[1].first_row, 1);
    EXPECT_EQ((*view.list_groups)[1].source_index, 1);
    // The two files add up to 5 + 7 = 12 bytes, while the folder's own 100 went into neither
    // total.
    EXPECT_EQ((*view.list_groups)[1].total_bytes, 12u);
}

// The rows have the same type order as the details view case that gives two groups, so it is the
// list view that prevents grouping. Here the mode becomes 0 and the list is null, unlike the empty
// list that stands for rows which could not be grouped, and the pane holds no groups either.
TEST_F(RowPresentation, ListViewNeverGroups) {
    auto pane = PaneAt(L"\\\\?\\C:\\x", Listing({{L"a.txt"}, {L"c.txt"}, {L"b.png"}}));
    pane->group_mode = 3;
    pane->view_mode = quorl::ui::ViewMode::kList;
    const PaneView view = Present(*pane);
    EXPECT_EQ(view.group_mode, 0);
    EXPECT_FALSE(view.list_groups);
    EXPECT_FALSE(pane->groups);
}

// Collapsed groups are recorded per folder path. The first group's key is stored under another
// folder, and must not collapse the group with the same key here.
TEST_F(RowPresentation, CollapsedGroupsOfTheFolderAreMarked) {
    auto pane = PaneAt(L"\\\\?\\C:\\x", Listing({{L"a.txt"}, {L"b.png"}}));
    pane->group_mode = 3;
    const PaneView before = Present(*pane);
    ASSERT_TRUE(before.list_groups);
    ASSERT_EQ(before.list_groups->size(), 2u);
    // The keys are taken from a first presentation, so the test does not depend on how a key is
    // formed.
    pane->collapsed_groups[pane->path].insert((*before.list_groups)[1].key);
    pane->collapsed_groups[L"\\\\?\\C:\\other"].insert((*before.list_groups)[0].key);
    // The sets are edited in place, so the version number is what tells that they changed. Code
    // that edits collapsed_groups has to raise it too, or the next presentation may reuse groups
    // with the old state.
    ++pane->collapsed_groups_version;
    const PaneView after = Present(*pane);
    ASSERT_TRUE(after.list_groups);
    // The change arrives as a new list, so a view from an earlier frame keeps the list it was
    // given.
    EXPECT_NE(after.list_groups, before.list_groups);
    EXPECT_FALSE((*after.list_groups)[0].collapsed);
    EXPECT_TRUE((*after.list_groups)[1].collapsed);
}

// Grouping by tag takes the header text and colour from the tag catalog, which is not part of the
// pane. The cached groups must therefore follow the published snapshot as well as the pane's own
// fields.
TEST_F(RowPresentation, TagGroupsTakeTheTagsNameAndColourAndFollowNewSnapshots) {
    auto snapshot = std::make_shared<quorl::app::TagCatalogSnapshot>();
    snapshot->tags = {{L"Red", 0xFF0000}, {L"Blue", 0x0000FF}};
    // The number is an index into the tags above, so 1 means Blue. The path is written in lower
    // case while the pane lists B.txt under C:\x, so the file gets its tag only if case is
    // ignored.
    snapshot->tagged_paths = {{L"\\\\?\\c:\\x\\b.txt", 1}};
    // The snapshot is set globally and not on a pane, so the earlier one is remembered and
    // published again at the end to keep this test's tags out of other tests.
    const std::shared_ptr<const quorl::app::TagCatalogSnapshot> previous = quorl::app::GetTagCatalogSnapshot();
    quorl::app::SetTagCatalogSnapshot(snapshot);
    auto pane = PaneAt(L"\\\\?\\C:\\x", Listing({{L"B.txt"}, {L"a.txt"}}));
    pane->group_mode = 5;
    const PaneView first = Present(*pane);
    ASSERT_TRUE(first.list_groups);
    ASSERT_EQ(first.list_groups->size(), 2u);
    EXPECT_EQ((*first.list_groups)[0].header_text, L"Blue");
    EXPECT_EQ((*first.list_groups)[0].colour, 0x0000FFu);
    // The untagged group's index is past the tags, so it has no header.
    EXPECT_EQ((*first.list_groups)[1].header_text, L"");
    // Neither the pane nor the published snapshot has changed, so the same list object has to come
    // back.
    EXPECT_EQ(Present(*pane).list_groups, first.list_groups);

    // A newly published snapshot, even with the same content, groups again.
    quorl::app::SetTagCatalogSnapshot(std::make_shared<quorl::app::TagCatalogSnapshot>(*snapshot));
    EXPECT_NE(Present(*pane).list_groups, first.list_groups);
    quorl::app::SetTagCatalogSnapshot(previous);
}

// Follows what each kind of change invalidates by changing one input at a time, with every step
// building on the pane state left by the one before. A new input that affects the rows, groups,
// marks or texts needs a step of its own here, since a cache that misses a change would go on
// showing old data.
TEST_F(RowPresentation, UnchangedInputsRebuildNothing) {
    quorl::app::PlacesCatalog catalog;
    auto pane = PaneAt(L"\\\\?\\C:\\x", Listing({{L"a.txt"}, {L"c.txt"}, {L"b.png"}}));
    pane->group_mode = 3;
    const PaneView first = Present(*pane, &catalog);
    ASSERT_TRUE(first.visible_rows && first.list_groups && first.row_marks && first.row_texts);
    // The row texts know which listing they were made for, so texts of an older listing can be
    // told from those of the current one.
    EXPECT_EQ(first.row_texts->Listing(), pane->listing);

    const PaneView again = Present(*pane, &catalog);
    EXPECT_EQ(again.visible_rows, first.visible_rows);
    EXPECT_EQ(again.list_groups, first.list_groups);
    EXPECT_EQ(again.row_marks, first.row_marks);
    EXPECT_EQ(again.row_texts, first.row_texts);

    // A new filter recomputes the rows and, through them, the groups, but keeps the tag colours.
    pane->filter_text = L"txt";
    const PaneView filtered = Present(*pane, &catalog);
    EXPECT_NE(filtered.visible_rows, first.visible_rows);
    // Visible rows are indices into the unfiltered listing: a.txt and c.txt stand at 0 and 1, and
    // b.png at 2 is filtered out.
    EXPECT_EQ(*filtered.visible_rows, (std::vector<int32_t>{0, 1}));
    EXPECT_NE(filtered.list_groups, first.list_groups);
    EXPECT_EQ(filtered.row_marks, first.row_marks);

    // A change of the catalog starts the colours, the row texts and the shown rows again.
    ++catalog.places_generation;
    const PaneView changed = Present(*pane, &catalog);
    EXPECT_NE(changed.row_marks, first.row_marks);
    EXPECT_NE(changed.row_texts, first.row_texts);
    EXPECT_NE(changed.visible_rows, filtered.visible_rows);

    // So does a new listing.
    pane->SetListing(Listing({{L"a.txt"}}));
    const PaneView relisted = Present(*pane, &catalog);
    EXPECT_EQ(relisted.row_texts->Listing(), pane->listing);
    EXPECT_NE(relisted.row_texts, changed.row_texts);
}

// Covers how a selection reaches the view, from an untouched pane through every row selected to a
// single row. The caret is pending after ResetSelection and no longer so once rows have been
// selected.
TEST_F(RowPresentation, SelectionCountsAndTheUntouchedState) {
    auto pane = PaneAt(L"\\\\?\\C:\\x", Listing({{L"a"}, {L"b"}, {L"c"}}));
    pane->ResetSelection();
    EXPECT_TRUE(Present(*pane).caret_pending);

    // Three of three rows turn on select_all. The view then reports the count with a null set, so
    // code that reads selected_set has to take null together with a non-zero count as everything
    // selected.
    pane->SetSelectedRows({0, 1, 2});
    ASSERT_TRUE(pane->select_all);
    PaneView all = Present(*pane);
    EXPECT_EQ(all.selected_count, 3);
    EXPECT_EQ(all.selected_set, nullptr);
    EXPECT_FALSE(all.caret_pending);

    // The select-all state is still on, but a placeholder's rows do not count as selected.
    pane->placeholder = true;
    EXPECT_EQ(Present(*pane).selected_count, 0);

    pane->placeholder = false;
    pane->SetSelectedRows({1});
    const PaneView one = Present(*pane);
    EXPECT_EQ(one.selected_count, 1);
    // The view points at the pane's own set and holds no copy, so it must not be used after the
    // pane is gone, and later changes to the selection show through it.
    EXPECT_EQ(one.selected_set, &pane->selected_rows);
}

// The count needs both a pane at the recent items and a catalog. It is 0 without a catalog, and
// also 0 for the starred items even though the same catalog holds three recent entries. The pane's
// places_view_index reaches the view as aux_value.
TEST_F(RowPresentation, RecentViewCountsTheCatalogsItems) {
    quorl::app::PlacesCatalog catalog;
    catalog.recent_items.resize(3);
    auto recent = PaneAt(L"quorl:recent");
    recent->places_view_index = 2;
    const PaneView view = Present(*recent, &catalog);
    EXPECT_EQ(view.recent_count, 3u);
    EXPECT_EQ(view.aux_value, 2);
    EXPECT_EQ(Present(*recent).recent_count, 0u);
    EXPECT_EQ(Present(*PaneAt(L"quorl:starred"), &catalog).recent_count, 0u);
}

// With no pane there is nothing to present, and the view keeps what it already held instead of
// being cleared.
TEST_F(RowPresentation, NullPaneLeavesTheViewAlone) {
    PaneView view;
    view.title = L"kept";
    quorl::BuildRowPresentation(view, nullptr, nullptr);
    EXPECT_EQ(view.title, L"kept");
}

// Columns are handed over while column view is on and the columns were built for exactly the
// pane's path. Otherwise column_view_ready is false and column_set is null. One view is reused for
// three calls in a row, which also checks that a later call clears what an earlier one had filled
// in.
TEST(ColumnViewCopy, ColumnsOnlyForTheCurrentFolder) {
    Tab pane;
    pane.path = L"\\\\?\\C:\\x";
    pane.column_view_on = true;
    pane.column_widths = {120.0f};
    pane.column_state.column_scroll = 7.5f;
    // Has neither a listing nor a failure, which the view reports as loading. The other states
    // below are copies of this one with single fields changed.
    quorl::app::ColumnState waiting;
    waiting.path = L"\\\\?\\C:\\";
    waiting.title = L"C:";
    waiting.scroll = 12.0f;
    waiting.follow_selection = false;
    quorl::app::ColumnState failed = waiting;
    failed.failed = true;
    quorl::app::ColumnState loaded = waiting;
    loaded.listing = Listing({{L"x", 0, true}});
    // The row numbers index rows_listing, which is a separate field from listing. Here both are
    // the same object, as they are once the rows have been worked out for the current listing.
    loaded.rows_listing = loaded.listing;
    loaded.rows = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0});
    loaded.selected_row = 0;
    // Rows without the listing they index are not drawn.
    quorl::app::ColumnState rows_only = loaded;
    rows_only.rows_listing = nullptr;
    // A failed reload over a listing still shows the listing.
    quorl::app::ColumnState failed_over_listing = loaded;
    failed_over_listing.failed = true;
    // This order is the order of the columns in the result, and the checks below refer to them by
    // position.
    pane.column_state.ancestor_columns = {waiting, failed, loaded, rows_only, failed_over_listing};
    // There is a path but no listing yet, so the preview column exists and is shown as loading.
    pane.column_state.preview_column.path = L"\\\\?\\C:\\x\\y";

    PaneView state;
    // Differs from the pane's path in the case of one letter. The comparison is exact, so the
    // columns count as built for another folder.
    pane.column_state.columns_built_for = L"\\\\?\\C:\\X";
    quorl::CopyColumnView(state, pane);
    EXPECT_TRUE(state.column_view);
    EXPECT_FALSE(state.column_view_ready) << "built for another spelling of the folder";
    EXPECT_FALSE(state.column_set);
    // The widths and the scroll position are copied even while the columns themselves are not
    // ready.
    EXPECT_EQ(state.column_widths, pane.column_widths);
    EXPECT_EQ(state.column_scroll, 7.5f);

    pane.column_state.columns_built_for = pane.path;
    quorl::CopyColumnView(state, pane);
    ASSERT_TRUE(state.column_view_ready);
    ASSERT_TRUE(state.column_set);
    const quorl::ui::ColumnViewColumns& shown = *state.column_set;
    ASSERT_EQ(shown.columns.size(), 5u);
    EXPECT_TRUE(shown.columns[0].loading);
    EXPECT_FALSE(shown.columns[0].failed);
    EXPECT_EQ(shown.columns[0].scroll, 12.0f);
    EXPECT_FALSE(shown.columns[0].follow_selection);
    EXPECT_FALSE(shown.columns[1].loading);
    EXPECT_TRUE(shown.columns[1].failed);
    EXPECT_FALSE(shown.columns[2].loading);
    EXPECT_EQ(shown.columns[2].rows, loaded.rows);
    EXPECT_EQ(shown.columns[2].listing, loaded.listing);
    EXPECT_EQ(shown.columns[2].selected_row, 0);
    EXPECT_EQ(shown.columns[2].title, L"C:");
    // The column keeps its place among the five and loses just its rows and listing.
    EXPECT_FALSE(shown.columns[3].rows);
    EXPECT_FALSE(shown.columns[3].listing);
    EXPECT_FALSE(shown.columns[4].failed);
    EXPECT_FALSE(shown.columns[4].loading);
    EXPECT_TRUE(shown.has_preview_column);
    EXPECT_EQ(shown.preview_column.path, pane.column_state.preview_column.path);
    EXPECT_TRUE(shown.preview_column.loading);

    pane.column_view_on = false;
    quorl::CopyColumnView(state, pane);
    EXPECT_FALSE(state.column_view);
    EXPECT_FALSE(state.column_view_ready);
    EXPECT_FALSE(state.column_set);
}

// A column record handed to a frame is treated as fixed. While nothing changes, later frames get
// the same pointer, and a change produces a new record.
TEST(ColumnViewCopy, FramesShareTheColumnsUntilOneOfThemChanges) {
    // A pane in column view at C:\x\y with its two ancestor columns listed.
    const auto prepare = [](Tab& pane) {
        pane.path = L"\\\\?\\C:\\x\\y";
        pane.column_view_on = true;
        quorl::app::ColumnState root;
        root.path = L"\\\\?\\C:\\";
        root.listing = Listing({{L"x", 0, true}});
        root.rows_listing = root.listing;
        root.rows = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0});
        root.selected_row = 0;
        // The parent starts as a copy of the root, so both columns share one listing and one
        // vector of rows. A case that changes these has to replace a pointer in one column;
        // writing through it would change the other column too.
        quorl::app::ColumnState parent = root;
        parent.path = L"\\\\?\\C:\\x";
        pane.column_state.ancestor_columns = {root, parent};
        pane.column_state.columns_built_for = pane.path;
    };
    Tab pane;
    prepare(pane);

    PaneView first;
    quorl::CopyColumnView(first, pane);
    ASSERT_TRUE(first.column_set);
    // A second blank view, so the shared record cannot have been left over from the first call's
    // view.
    PaneView second;
    quorl::CopyColumnView(second, pane);
    EXPECT_EQ(second.column_set, first.column_set) << "nothing changed, nothing copied";

    // Every change the drawing shows gives the next frame a new record with it, and leaves the
    // record an earlier frame holds as it was.
    const struct {
        const char* name;
        // Plain function pointers are enough because the lambdas capture nothing, and the
        // pointer's parameter type decides what their auto parameter becomes.
        void (*change)(quorl::app::ColumnViewState&);
        // Tells whether the change can be seen in the result. A new case needs a condition that
        // the prepared pane does not already meet, or it proves nothing.
        bool (*shows)(const quorl::ui::ColumnViewColumns&);
    } cases[] = {
        {"selection", [](auto& c) { c.ancestor_columns[1].selected_row = -1; },
         [](const auto& s) { return s.columns[1].selected_row == -1; }},
        {"scroll", [](auto& c) { c.ancestor_columns[0].scroll = 34.0f; },
         [](const auto& s) { return s.columns[0].scroll == 34.0f; }},
        {"follow", [](auto& c) { c.ancestor_columns[0].follow_selection = false; },
         [](const auto& s) { return !s.columns[0].follow_selection; }},
        {"listing gone", [](auto& c) { c.ancestor_columns[1].listing = nullptr; },
         [](const auto& s) { return s.columns[1].loading; }},
        {"rows of a newer listing", [](auto& c) { c.ancestor_columns[1].rows_listing = Listing({{L"z", 0, true}}); },
         [](const auto& s) { return s.columns[1].listing && s.columns[1].listing->front().name == L"z"; }},
        {"new rows", [](auto& c) {
             // An empty vector instead of a null one: the column still has rows, but there are
             // none to show.
             c.ancestor_columns[1].rows = std::make_shared<std::vector<int32_t>>();
         }, [](const auto& s) { return s.columns[1].rows && s.columns[1].rows->empty(); }},
        {"failed", [](auto& c) {
             // The listing has to go as well, because a failure over an existing listing goes on
             // showing the listing and is not reported as failed.
             c.ancestor_columns[1].listing = nullptr;
             c.ancestor_columns[1].failed = true;
         }, [](const auto& s) { return s.columns[1].failed; }},
        {"title", [](auto& c) { c.ancestor_columns[0].title = L"Local Disk (C:)"; },
         [](const auto& s) { return s.columns[0].title == L"Local Disk (C:)"; }},
        {"one column fewer", [](auto& c) { c.ancestor_columns.pop_back(); },
         [](const auto& s) { return s.columns.size() == 1; }},
        {"preview", [](auto& c) { c.preview_column.path = L"\\\\?\\C:\\x\\y\\z"; },
         [](const auto& s) { return s.has_preview_column && s.preview_column.loading; }},
    };
    for (const auto& c : cases) {
        Tab changed;
        prepare(changed);
        PaneView before;
        quorl::CopyColumnView(before, changed);
        // Copies the record by value, so that the one held by the earlier view can be compared
        // with its old contents after the change.
        const quorl::ui::ColumnViewColumns kept = *before.column_set;
        c.change(changed.column_state);
        PaneView after;
        quorl::CopyColumnView(after, changed);
        ASSERT_TRUE(after.column_set) << c.name;
        EXPECT_NE(after.column_set, before.column_set) << c.name;
        EXPECT_TRUE(c.shows(*after.column_set)) << c.name;
        EXPECT_EQ(before.column_set->columns.size(), kept.columns.size()) << c.name;
        EXPECT_EQ(before.column_set->columns[0].scroll, kept.columns[0].scroll) << c.name;
        EXPECT_EQ(before.column_set->columns[1].selected_row, kept.columns[1].selected_row) << c.name;
        PaneView again;
        quorl::CopyColumnView(again, changed);
        EXPECT_EQ(again.column_set, after.column_set) << c.name << ": shared again once it settled";
    }
}

// Tabs name their group by id, while the strip's entries refer to it by position. Group 4 is the
// first in the list, so its tab gets index 0 with the group's colour and collapsed state. Id 9
// matches no group and gives -1, the same as a tab that was put in no group.
TEST(TabStrip, EntriesFollowTabsAndGroups) {
    quorl::app::WindowTabs tabs;
    tabs.AddTab(L"\\\\?\\C:\\a");
    tabs.AddTab(L"\\\\?\\C:\\b");
    tabs.AddTab(L"\\\\?\\C:\\c");
    tabs.groups.push_back({4, L"Work", 0x112233, true});
    tabs.tabs[1]->group_id = 4;
    tabs.tabs[2]->group_id = 9;  // names no group
    tabs.tabs[0]->pinned = true;
    tabs.tabs[0]->marker_rgb = 0xABCDEF;
    tabs.SetActive(1);
    quorl::ui::WindowViewModel model;
    // Nine left-over entries show that filling the strip replaces the old list: three tabs leave
    // three entries.
    model.tabs.resize(9);
    quorl::ui::FillTabStrip(model, tabs);
    ASSERT_EQ(model.tabs.size(), 3u);
    ASSERT_EQ(model.tab_groups.size(), 1u);
    EXPECT_EQ(model.tab_groups[0].group_id, 4);
    EXPECT_EQ(model.tab_groups[0].color, 0x112233u);
    EXPECT_TRUE(model.tab_groups[0].collapsed);
    EXPECT_EQ(model.tabs[0].title, L"a");
    EXPECT_TRUE(model.tabs[0].pinned);
    EXPECT_EQ(model.tabs[0].marker_color, 0xABCDEFu);
    EXPECT_EQ(model.tabs[0].group_index, -1);
    EXPECT_TRUE(model.tabs[1].is_active);
    EXPECT_EQ(model.tabs[1].group_index, 0);
    EXPECT_EQ(model.tabs[1].group_color, 0x112233u);
    EXPECT_TRUE(model.tabs[1].group_collapsed);
    EXPECT_EQ(model.tabs[2].group_index, -1);
    EXPECT_FALSE(model.tabs[2].group_collapsed);
    EXPECT_EQ(model.active_tab, 1);
}

TEST(UncServerPath, OnlyAServerWithoutAShare) {
    struct Case {
        const char* name;
        const wchar_t* path;
        bool expected;
    };
    const Case cases[] = {
        {"plain server", L"\\\\srv", true},
        {"trailing separators", L"\\\\srv\\\\", true},
        {"extended server", L"\\\\?\\unc\\srv\\", true},
        {"a share", L"\\\\srv\\share", false},
        {"extended share", L"\\\\?\\UNC\\srv\\share", false},
        {"extended drive", L"\\\\?\\C:\\", false},
        {"bare double backslash", L"\\\\", false},
        {"a drive", L"C:\\", false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::IsUncServerPath(c.path), c.expected) << c.name;
}

// Content words come first, and the plain names are used when there is no content term at all.
// Names are folded to lower case and joined by single spaces, and alternatives such as "a|b"
// become "a b". Switches, filters and excluded terms add nothing, so a query made of these alone
// gives an empty text.
TEST(SearchNameText, NamesTheContentWordsElseTheNameWords) {
    struct Case {
        const char* name;
        const wchar_t* query;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"plain terms", L"annual  report", L"annual report"},
        {"names are folded", L"Annual Report", L"annual report"},
        {"a quoted name takes no further words", L"\"two words\" x", L"two words"},
        {"content words win over names", L"!old path:C:\\a content:\"x y\" nopinyin: new", L"x y"},
        {"content words alone", L"content:x", L"x"},
        {"switches and filters only", L"ext:pdf ww: dm:today", L""},
        {"excluded content is not what is searched for", L"!content:x", L""},
        {"alternatives", L"a|b", L"a b"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::SearchNameText(c.query), c.expected) << c.name;
    EXPECT_EQ(quorl::app::ParseSearchForm(L"x path:\\\\?\\C:\\Work", L"C:\\").scope_path, L"C:\\Work");
    EXPECT_EQ(quorl::app::ParseSearchForm(L"x path:rel", L"C:\\").scope_path, L"");
}

}  // namespace
