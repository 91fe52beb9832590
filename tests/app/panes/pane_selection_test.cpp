/*
 * Exercises the selection state of a pane: which rows are selected, and where the caret and the
 * anchor stand after each operation. Small listings with chosen hidden rows are installed in a
 * Tab, an operation is run, and the explicit row set, the select_all flag and the selection
 * generation are read back. The listing has to be in place first, because the operations ignore
 * rows that are hidden or out of range. Range selection also takes a row order built from a
 * PaneView, and the last test replaces the listing with a paged content store whose selected paths
 * are remembered.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/panes/window_tabs.h"
#include "fs/dir_entry.h"
#include "app/index_clients/content_result_store.h"
#include "ui/view_model/pane_view.h"

namespace {

using quorl::app::Tab;
using quorl::fs::DirEntry;

// A listing of `count` files named r0, r1, ...; the rows in `hidden` carry the hidden attribute.
std::shared_ptr<std::vector<DirEntry>> Entries(int count, std::set<int> hidden = {}) {
    auto entries = std::make_shared<std::vector<DirEntry>>(count);
    for (int i = 0; i < count; ++i) {
        (*entries)[i].name = L"r" + std::to_wstring(i);
        (*entries)[i].size = 1;
        // Rows not in the set keep attributes of 0, so they are shown whatever the pane's switches
        // are.
        if (hidden.contains(i)) (*entries)[i].attributes = FILE_ATTRIBUTE_HIDDEN;
    }
    return entries;
}

// The pane keeps the default switches, with show_hidden off, so the rows in hidden exist in the
// listing but cannot be selected.
std::unique_ptr<Tab> PaneOf(int count, std::set<int> hidden = {}) {
    auto pane = std::make_unique<Tab>();
    pane->path = L"C:\\x";
    pane->SetListing(Entries(count, std::move(hidden)));
    return pane;
}

// Lets a braced row list stand inside EXPECT_EQ. The preprocessor would split a bare {0, 1} at its
// comma, while the parentheses of this call keep it together.
std::vector<int32_t> Rows(std::initializer_list<int32_t> rows) { return rows; }

TEST(PaneSelection, SelectingEveryRowBecomesSelectAll) {
    auto pane = PaneOf(4);
    // Row 2 is listed twice, but the four distinct rows cover the whole listing, so the flag
    // replaces the explicit set. The caret and the anchor take the first row given, 2, and not the
    // lowest one.
    pane->SetSelectedRows({2, 0, 1, 3, 2});
    EXPECT_TRUE(pane->select_all);
    EXPECT_TRUE(pane->selected_rows.empty());
    EXPECT_EQ(pane->SelectedCount(), 4);
    EXPECT_EQ(pane->caret, 2);
    EXPECT_EQ(pane->anchor, 2);
    EXPECT_EQ(pane->SelectedRows(), Rows({0, 1, 2, 3}));

    // Hidden rows cannot be selected, so every shown row is not yet all rows.
    auto hidden = PaneOf(4, {1});
    // Row 1 is hidden, and -1 and 4 lie outside the four rows, so three rows are left. Three of
    // four is not all, and the selection stays an explicit set.
    hidden->SetSelectedRows({0, 1, 2, 3, -1, 4});
    EXPECT_FALSE(hidden->select_all);
    EXPECT_EQ(hidden->SelectedRows(), Rows({0, 2, 3}));
    EXPECT_FALSE(hidden->IsSelected(1));
    EXPECT_EQ(hidden->caret, 0);
}

TEST(PaneSelection, TogglingTheOnlySelectedRowLeavesNothing) {
    auto pane = PaneOf(5);
    pane->SelectOnly(3);
    // Moves the anchor away from the caret, so the next checks can tell that toggling off the last
    // row clears the caret but leaves the anchor where it was.
    pane->anchor = 1;
    pane->ToggleSelected(3);
    EXPECT_TRUE(pane->selected_rows.empty());
    EXPECT_EQ(pane->caret, -1);
    EXPECT_EQ(pane->anchor, 1);

    // Adding a row makes it the caret, and the anchor when there was none.
    pane->anchor = -1;
    pane->ToggleSelected(4);
    EXPECT_EQ(pane->SelectedRows(), Rows({4}));
    EXPECT_EQ(pane->caret, 4);
    EXPECT_EQ(pane->anchor, 4);

    // A select-all is made explicit before one row leaves it.
    pane->SetSelectedRows({0, 1, 2, 3, 4});
    ASSERT_TRUE(pane->select_all);
    // While select_all is set, selected_rows is empty and there is nothing to take row 2 from. The
    // flag is first expanded to rows 0 to 4, and then row 2 is removed.
    pane->ToggleSelected(2);
    EXPECT_FALSE(pane->select_all);
    EXPECT_EQ(pane->SelectedRows(), Rows({0, 1, 3, 4}));
}

TEST(PaneSelection, ToggleRowsIsTheSymmetricDifference) {
    struct Case {
        const char* name;
        std::vector<int32_t> before;
        std::vector<int32_t> toggled;
        std::vector<int32_t> after;
        bool select_all;
        std::set<int> hidden;
    };
    // In the first case row 2 is in both lists and leaves, row 1 joins and row 3 stays, which
    // gives {1, 3}. In the case with row 5 hidden, six of the seven rows end up selected, so
    // select_all stays off.
    const Case cases[] = {
        {"{1, 2} on {2, 3}", {2, 3}, {1, 2}, {1, 3}, false, {}},
        {"a row listed twice toggles once", {2}, {4, 4}, {2, 4}, false, {}},
        {"hidden and out-of-range rows are ignored", {0}, {5, -1, 9}, {0}, false, {5}},
        {"every row becomes select-all", {0, 1, 2}, {3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}, true, {}},
        {"every shown row is not every row", {0, 1, 2}, {3, 4, 5, 6}, {0, 1, 2, 3, 4, 6}, false, {5}},
        {"toggling everything off", {2, 3}, {3, 2}, {}, false, {}},
    };
    for (const Case& c : cases) {
        auto pane = PaneOf(7, c.hidden);
        pane->SetSelectedRows(c.before);
        pane->ToggleRows(c.toggled);
        EXPECT_EQ(pane->SelectedRows(), c.after) << c.name;
        EXPECT_EQ(pane->select_all, c.select_all) << c.name;
        if (c.after.empty()) {
            EXPECT_EQ(pane->caret, -1) << c.name;
        } else {
            // The exact caret row is left open here. What must hold is that a selection that is
            // not empty has its caret on a selected row and has an anchor.
            EXPECT_TRUE(pane->IsSelected(pane->caret)) << c.name;
            EXPECT_NE(pane->anchor, -1) << c.name;
        }
    }
}

TEST(PaneSelection, MoveCaretClampsAndExtendsFromTheAnchor) {
    struct Case {
        const char* name;
        int32_t start;
        int32_t row;
        bool extend;
        std::vector<int32_t> selected;
        int32_t caret;
    };
    const Case cases[] = {
        {"before the first row", 5, -5, false, {0}, 0},
        {"past the last row", 5, 99, false, {9}, 9},
        {"extend downwards", 2, 5, true, {2, 3, 4, 5}, 5},
        {"extend upwards past the start", 2, -3, true, {0, 1, 2}, 0},
        {"extend without a caret starts at the row", -1, 4, true, {4}, 4},
    };
    for (const Case& c : cases) {
        auto pane = PaneOf(10);
        // A negative start means the pane has neither caret nor anchor. Extending then has nothing
        // to start from and selects the target row alone.
        if (c.start >= 0) pane->SelectOnly(c.start);
        // The target is clamped before the range is built: extending from 2 to -3 becomes 2 to 0
        // and selects {0, 1, 2}.
        pane->MoveCaret(c.row, c.extend);
        EXPECT_EQ(pane->SelectedRows(), c.selected) << c.name;
        EXPECT_EQ(pane->caret, c.caret) << c.name;
    }
    // Without rows there is nothing to clamp to, so the caret must stay at -1 and not become row
    // 0.
    auto empty = PaneOf(0);
    empty->MoveCaret(3, false);
    EXPECT_EQ(empty->caret, -1);
}

TEST(PaneSelection, RangesSkipCollapsedGroups) {
    // Positions 0-2 in an open group, 3-5 collapsed, 6-9 open; the view shows rows in reverse.
    auto pane = PaneOf(10);
    // Reversed, so that a row number and its position differ: row r stands at position 9 - r. Code
    // that confused the two would select the wrong rows.
    auto order = std::make_shared<std::vector<int32_t>>();
    for (int32_t row = 9; row >= 0; --row) order->push_back(row);
    // first_row and row_count are positions in the shown order and not row numbers. The collapsed
    // group at positions 3 to 5 therefore holds rows 6, 5 and 4.
    auto groups = std::make_shared<std::vector<quorl::ui::ListGroup>>(3);
    (*groups)[0].first_row = 0;
    (*groups)[0].row_count = 3;
    (*groups)[1].first_row = 3;
    (*groups)[1].row_count = 3;
    (*groups)[1].collapsed = true;
    (*groups)[2].first_row = 6;
    (*groups)[2].row_count = 4;
    quorl::ui::PaneView view;
    view.view_mode = quorl::ui::ViewMode::kDetails;
    view.list_groups = groups;
    view.visible_rows = order;

    struct Case {
        const char* name;
        quorl::ui::ViewMode mode;
        int32_t from;
        int32_t to;
        std::vector<int32_t> selected;
        int32_t caret;
    };
    // From 8 to 1 runs over positions 1 to 8. Without positions 3 to 5 these are rows 8, 7, 3, 2
    // and 1. A target inside the collapsed group selects nothing, while an anchor inside it is
    // given up and only the target is selected.
    const Case cases[] = {
        // Rows 9..0 stand at positions 0..9: rows 6, 5 and 4 are in the collapsed group.
        {"across the collapsed group", quorl::ui::ViewMode::kDetails, 8, 1, {1, 2, 3, 7, 8}, 1},
        {"content view groups too", quorl::ui::ViewMode::kContent, 8, 1, {1, 2, 3, 7, 8}, 1},
        {"list view has no groups", quorl::ui::ViewMode::kList, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8}, 1},
        {"a target in a collapsed group", quorl::ui::ViewMode::kDetails, 8, 5, {}, -1},
        {"an anchor in a collapsed group", quorl::ui::ViewMode::kDetails, 5, 2, {2}, 2},
    };
    for (const Case& c : cases) {
        pane->ClearSelection();
        view.view_mode = c.mode;
        // Built again for each case, because the view mode decides whether the groups apply.
        const quorl::app::ShownRowOrder order = quorl::ui::PaneViewRowOrder(view);
        pane->SelectRange(c.from, c.to, &order);
        EXPECT_EQ(pane->SelectedRows(), c.selected) << c.name;
        EXPECT_EQ(pane->caret, c.caret) << c.name;
    }

    // Groups that do not cover the view's rows are stale and ignored.
    (*groups)[2].row_count = 3;
    // The view shares the group vector, so the change is seen through it. The groups now cover 3 +
    // 3 + 3 = 9 positions for 10 rows, and the range runs straight through as if there were no
    // groups.
    const quorl::app::ShownRowOrder stale = quorl::ui::PaneViewRowOrder(view);
    pane->SelectRange(8, 1, &stale);
    EXPECT_EQ(pane->SelectedRows(), Rows({1, 2, 3, 4, 5, 6, 7, 8}));

    // A row the view does not show cannot be a target.
    auto filtered = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 2, 4});
    quorl::ui::PaneView partial;
    partial.visible_rows = filtered;
    const quorl::app::ShownRowOrder partial_order = quorl::ui::PaneViewRowOrder(partial);
    // The eight rows of the range before are still selected at this point, so the empty result
    // shows that a target outside the view clears the selection and does not leave it as it was.
    pane->SelectRange(0, 3, &partial_order);
    EXPECT_TRUE(pane->SelectedRows().empty());
    // Rows 1 and 3 lie between the ends by number, but the view does not show them, so the range
    // passes over them.
    pane->SelectRange(0, 4, &partial_order);
    EXPECT_EQ(pane->SelectedRows(), Rows({0, 2, 4}));
}

TEST(PaneSelection, SelectNamesMatchesExactly) {
    auto entries = Entries(5);
    (*entries)[1].name = L"dup";
    (*entries)[3].name = L"dup";
    (*entries)[4].name = L"Dup";
    Tab pane;
    pane.SetListing(entries);
    // Both rows named dup are taken, and Dup is not, since case counts. The second argument names
    // the row for the caret; with two matches it lands on the later one, row 3.
    pane.SelectNames({L"dup", L"r0"}, L"dup", false);
    EXPECT_EQ(pane.SelectedRows(), Rows({0, 1, 3}));
    EXPECT_EQ(pane.caret, 3);
    EXPECT_EQ(pane.anchor, 3);

    // When no name matches, the last argument decides: true falls back to the first row, false
    // leaves nothing selected.
    pane.SelectNames({L"missing"}, L"", true);
    EXPECT_EQ(pane.SelectedRows(), Rows({0}));
    pane.SelectNames({L"missing"}, L"", false);
    EXPECT_TRUE(pane.SelectedRows().empty());
    // Four names match all five rows, because dup stands for two of them, so the result is a
    // select-all.
    pane.SelectNames({L"r0", L"dup", L"r2", L"Dup"}, L"", false);
    EXPECT_TRUE(pane.select_all);
}

TEST(PaneSelection, SelectAllStatisticsAreCached) {
    auto entries = std::make_shared<std::vector<DirEntry>>(4);
    (*entries)[0].size = 10;
    (*entries)[1].size = 20;
    (*entries)[2].is_directory = true;
    (*entries)[2].attributes = FILE_ATTRIBUTE_DIRECTORY;
    (*entries)[3].size = 1000;
    (*entries)[3].attributes = FILE_ATTRIBUTE_HIDDEN;
    Tab pane;
    pane.SetListing(entries);
    // Set after the listing is installed. SetListing would have turned the flag into explicit
    // rows, since row 3 is hidden. That row's 1000 bytes stay out of the totals: 10 + 20 = 30.
    pane.select_all = true;

    uint64_t bytes = 0;
    int32_t files = 0;
    int32_t folders = 0;
    pane.SelectionStats(&bytes, &files, &folders);
    EXPECT_EQ(bytes, 30u);
    EXPECT_EQ(files, 2);
    EXPECT_EQ(folders, 1);

    // Without a change the listing is not walked again.
    (*entries)[0].size = 5000;
    pane.SelectionStats(&bytes, nullptr, nullptr);
    EXPECT_EQ(bytes, 30u);

    // A selection change rebuilds the totals; placeholder rows are left out.
    (*entries)[1].placeholder = true;
    // The select-all expands to the shown rows 0, 1 and 2, and row 2 leaves. Row 1 is now a
    // placeholder, so only row 0 counts, with the size of 5000 that the cached totals had not yet
    // seen.
    pane.ToggleRows({2});
    pane.SelectionStats(&bytes, &files, &folders);
    EXPECT_EQ(bytes, 5000u);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(folders, 0);

    // A listing installed again, even at the same address and with as many rows, is counted anew.
    (*entries)[0].size = 7;
    // Installing a listing does not count a selection generation, so the totals cannot notice it
    // that way. SetListing has to discard them itself.
    pane.SetListing(entries);
    pane.SelectionStats(&bytes, &files, &folders);
    EXPECT_EQ(bytes, 7u);
}

TEST(PaneSelection, EveryOperationCountsAGeneration) {
    auto pane = PaneOf(6);
    struct Step {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*run)(Tab&);
    };
    const Step steps[] = {
        {"SelectOnly", [](Tab& p) { p.SelectOnly(1); }},
        {"ToggleSelected", [](Tab& p) { p.ToggleSelected(2); }},
        {"SelectRange", [](Tab& p) { p.SelectRange(0, 3); }},
        {"MoveCaret", [](Tab& p) { p.MoveCaret(4, true); }},
        {"SetSelectedRows", [](Tab& p) { p.SetSelectedRows({1}); }},
        {"ToggleRows", [](Tab& p) { p.ToggleRows({1, 2}); }},
        {"SelectNames", [](Tab& p) { p.SelectNames({L"r1"}, L"r1", false); }},
        {"ClearSelection", [](Tab& p) { p.ClearSelection(); }},
    };
    // The steps run one after another on the same pane, so each starts from the selection the step
    // before it left.
    for (const Step& step : steps) {
        const uint64_t before = pane->selection_generation;
        step.run(*pane);
        // Only growth is required, since an operation may count more than one generation.
        EXPECT_GT(pane->selection_generation, before) << step.name;
    }
    // A reset leaves the two generations equal, which lets a reader recognise a selection that was
    // reset.
    pane->ResetSelection();
    EXPECT_EQ(pane->selection_reset_generation, pane->selection_generation);

    // Expanding a select-all changes no generation, caret or anchor.
    pane->SetSelectedRows({0, 1, 2, 3, 4, 5});
    const uint64_t generation = pane->selection_generation;
    // Only the representation changes: the same six rows move from the flag into the explicit set.
    // Counting a generation would make this look like a new selection.
    pane->ExpandSelectAll();
    EXPECT_FALSE(pane->select_all);
    EXPECT_EQ(pane->selected_rows.size(), 6u);
    EXPECT_EQ(pane->selection_generation, generation);
    EXPECT_EQ(pane->caret, 0);
}

TEST(PaneSelection, APlaceholderListingHasNoRows) {
    auto pane = PaneOf(4);
    pane->placeholder = true;
    pane->SelectOnly(1);
    pane->SetSelectedRows({1, 2});
    pane->MoveCaret(2, true);
    EXPECT_TRUE(pane->selected_rows.empty());
    EXPECT_EQ(pane->caret, -1);
    // The flag is forced on directly, past the operations that would refuse it. Even then the four
    // entries must not count as rows.
    pane->select_all = true;
    EXPECT_EQ(pane->SelectedCount(), 0);
    EXPECT_FALSE(pane->IsSelected(0));
    EXPECT_TRUE(pane->SelectedRows().empty());
}

TEST(PaneSelection, ShowingHiddenFilesDecidesWhatCanBeSelected) {
    struct Case {
        const char* name;
        std::wstring path;
        uint32_t attributes;
        bool show_hidden;
        bool show_protected;
        bool shown;
    };
    // Only hidden and system together make a file protected. The system bit alone does not hide a
    // row, and the Recycle Bin path shows rows whatever the switches say.
    const Case cases[] = {
        {"plain", L"C:\\x", 0, false, false, true},
        {"hidden", L"C:\\x", FILE_ATTRIBUTE_HIDDEN, false, false, false},
        {"hidden, shown", L"C:\\x", FILE_ATTRIBUTE_HIDDEN, true, false, true},
        {"hidden system", L"C:\\x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true, false, false},
        {"hidden system, protected shown", L"C:\\x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true, true, true},
        {"system alone", L"C:\\x", FILE_ATTRIBUTE_SYSTEM, false, false, true},
        {"the Recycle Bin shows all", L"quorl:recycle", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false, false,
         true},
    };
    for (const Case& c : cases) {
        Tab pane;
        pane.path = c.path;
        pane.show_hidden = c.show_hidden;
        pane.show_protected_os_files = c.show_protected;
        auto entries = Entries(2);
        (*entries)[1].attributes = c.attributes;
        pane.SetListing(entries);
        EXPECT_EQ(pane.IsEntryShown(c.attributes), c.shown) << c.name;
        EXPECT_EQ(pane.IsRowVisible(1), c.shown) << c.name;
        // Selecting a row that is not shown selects nothing, so the selection has to agree with
        // the visibility checked above.
        pane.SelectOnly(1);
        EXPECT_EQ(pane.IsSelected(1), c.shown) << c.name;
        EXPECT_FALSE(pane.IsRowVisible(2)) << c.name;
    }
}

// A content store of `count` rows whose first page is loaded; each row's path is "C:\c<row>".
std::shared_ptr<quorl::index::ContentResultStore> ContentStore(uint64_t count) {
    auto store = std::make_shared<quorl::index::ContentResultStore>();
    store->ReplaceView(count);
    std::vector<quorl::index::ContentResultStore::Row> page;
    // Stops at kPageRows, because a single page is stored. In a larger store the rows after it
    // count but read as placeholders.
    for (uint64_t row = 0; row < std::min<uint64_t>(count, quorl::index::ContentResultStore::kPageRows); ++row) {
        quorl::index::ContentResultStore::Row entry;
        entry.entry.name = L"c" + std::to_wstring(row);
        entry.entry.path = L"C:\\c" + std::to_wstring(row);
        page.push_back(std::move(entry));
    }
    store->StorePage(0, std::move(page));
    return store;
}

TEST(PaneSelection, ContentSelectionKeepsItsPaths) {
    Tab pane;
    pane.content_results = ContentStore(3000);
    // Paths are gathered only while this number matches the store's view generation. It is set by
    // hand here, and without it the path list would stay empty.
    pane.selected_paths_generation = pane.content_results->ViewGeneration();
    EXPECT_EQ(pane.RowCount(), 3000u);
    EXPECT_EQ(pane.EntryAt(5).name, L"c5");
    EXPECT_TRUE(pane.EntryAt(300).placeholder);

    // The paths come out in row order, c3 before c7, while the caret keeps the first row given,
    // which is 7.
    pane.SetSelectedRows({7, 3});
    EXPECT_EQ(pane.selected_content_paths, (std::vector<std::wstring>{L"C:\\c3", L"C:\\c7"}));
    EXPECT_EQ(pane.caret_content_path, L"C:\\c7");

    // A row whose page is not loaded empties the list until the next change.
    pane.ToggleRows({300});
    EXPECT_TRUE(pane.selected_content_paths.empty());
    pane.ToggleRows({300});
    EXPECT_EQ(pane.selected_content_paths.size(), 2u);

    // More than 2048 rows are not gathered.
    std::vector<int32_t> many(256);
    for (int32_t i = 0; i < 256; ++i) many[i] = i;
    pane.SetSelectedRows(many);
    EXPECT_EQ(pane.selected_content_paths.size(), 256u);
    // One row above the limit. The pane has 3000 rows, so this is still an explicit selection and
    // not a select-all.
    std::vector<int32_t> large(2049);
    for (int32_t i = 0; i < 2049; ++i) large[i] = i;
    pane.SetSelectedRows(large);
    EXPECT_EQ(pane.SelectedCount(), 2049);
    EXPECT_TRUE(pane.selected_content_paths.empty());

    // A selection taken against another view generation gathers nothing.
    auto& store = *pane.content_results;
    store.ReplaceView(10);
    std::vector<quorl::index::ContentResultStore::Row> page(10);
    for (int i = 0; i < 10; ++i) page[i].entry.path = L"D:\\n" + std::to_wstring(i);
    store.StorePage(0, std::move(page));
    // The page with row 1 is loaded, so the path could be read. It is the old generation number
    // alone that keeps the list empty, until it is brought up to date below.
    pane.SetSelectedRows({1});
    EXPECT_TRUE(pane.selected_content_paths.empty());
    pane.selected_paths_generation = store.ViewGeneration();
    pane.SetSelectedRows({1, 2});
    EXPECT_EQ(pane.selected_content_paths, (std::vector<std::wstring>{L"D:\\n1", L"D:\\n2"}));
}

}  // namespace
