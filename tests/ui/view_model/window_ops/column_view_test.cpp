// The column view's state and operations on window states: the ancestor columns built for a path,
// their titles and highlighted folders, the preview column of the selected folder, listings taken
// from the cache and from results (also in a second window), the divider and width operations, the
// wheel over the columns and the text helpers.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "ui/view_model/window_ops/column_view.h"
#include "ui/view_model/window_ops/column_view_input.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/window/window_registry.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/text.h"
#include "ui/view_model/column_view_layout.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

using app::ColumnState;
using app::ListingSnapshot;
using app::Tab;
using app::WorkResult;
using ui::ElementId;
using ui::HitResult;
using ui::kPreviewColumnIndex;

// The directory flag and the attribute are both set, so tests can add the hidden or system bit
// with |= and still have a folder.
fs::DirEntry Folder(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = true;
    entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return entry;
}

// is_directory keeps its default here. A link to a folder is made from this entry by filling in
// its link target fields, so the entry itself remains a file.
fs::DirEntry File(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return entry;
}

// Each call allocates a new vector, so comparing two snapshots compares pointers: equality means
// the very same listing, not merely the same names.
ListingSnapshot Listing(std::vector<fs::DirEntry> entries) {
    return std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
}

// The order of the names fixes the row numbers that tests check: in Folders({b, c}), b is row 0
// and c is row 1.
ListingSnapshot Folders(std::initializer_list<std::wstring> names) {
    std::vector<fs::DirEntry> entries;
    for (const std::wstring& name : names) entries.push_back(Folder(name));
    return Listing(std::move(entries));
}

app::SidebarRow Drive(const std::wstring& title, const std::wstring& path) {
    app::SidebarRow drive;
    drive.title = title;
    drive.location = path;
    return drive;
}

app::TagEntry Tag(const std::wstring& id, const std::wstring& name) {
    app::TagEntry tag;
    tag.id = id;
    tag.name = name;
    return tag;
}

// The failed and cancelled flags keep their defaults, and tests set them afterwards. A null
// listing makes a result that carries no entries.
WorkResult ResultOf(const std::wstring& path, uint64_t generation, ListingSnapshot entries) {
    WorkResult result;
    result.path = path;
    result.generation = generation;
    result.entries = std::move(entries);
    return result;
}

// A window state of 1280 x 800 without a window whose one pane shows `path` in column view.
class ColumnViewTest : public ::testing::Test {
protected:
    // The view flag is set directly on the tab rather than through ToggleColumnView, so no refresh
    // is started here. A test therefore sets up its cache, path and selection first and then calls
    // Refresh().
    void SetUp() override {
        state_.compositor.width = 1280;
        state_.compositor.height = 800;
        tab_ = test::AddLayoutTab(state_, {path_})[0];
        SyncActiveTab(state_);
        ASSERT_EQ(state_.activePane, tab_);
        tab_->column_view_on = true;
    }

    // Puts a listing into the process's listing cache, as a finished request does.
    void Cache(const std::wstring& path, ListingSnapshot listing) { state_.listingCache.Put(path, std::move(listing)); }

    // Brings the columns in line with the tab's present path, selection and switches. Tests call
    // it after changing tab fields by hand, because a plain assignment such as tab_->path = ...
    // updates no columns.
    void Refresh() { RefreshColumnView(state_, *tab_); }
    std::vector<ColumnState>& Ancestors() { return tab_->column_state.ancestor_columns; }

    // SetUp uses this path before a test body runs, so a test that needs another folder assigns
    // tab_->path and refreshes instead of changing this field.
    std::wstring path_ = L"\\\\?\\C:\\a\\b";
    AppState state_;
    // Filled in by SetUp from the tab that AddLayoutTab returns; the fixture never deletes it.
    Tab* tab_ = nullptr;
};

TEST_F(ColumnViewTest, AFolderFifteenLevelsDeepShowsItsTwelveNearestAncestorsTheRootMostUntitled) {
    state_.shared.sidebar.drives = {Drive(L"Local Disk (C:)", L"C:\\")};
    std::wstring path = L"\\\\?\\C:";
    // The starting path ends without a backslash because each step adds its own in front of the
    // level's name.
    for (int level = 1; level <= 15; ++level) path += L"\\l" + std::to_wstring(level);
    tab_->path = path;
    Refresh();

    ASSERT_EQ(Ancestors().size(), kMaxAncestorColumns);
    EXPECT_EQ(Ancestors().front().path, L"\\\\?\\C:\\l1\\l2\\l3");
    EXPECT_EQ(Ancestors().front().title, L"") << "l3 is no drive root";
    EXPECT_EQ(Ancestors().front().select_name, L"l4");
    EXPECT_EQ(Ancestors().back().path, L"\\\\?\\C:\\l1\\l2\\l3\\l4\\l5\\l6\\l7\\l8\\l9\\l10\\l11\\l12\\l13\\l14");
    EXPECT_EQ(Ancestors().back().select_name, L"l15");
    for (const ColumnState& column : Ancestors()) {
        EXPECT_TRUE(column.requested) << test::Narrow(column.path);
        EXPECT_NE(column.pending_generation, 0u) << "nothing cached: the column asks the worker pool";
        EXPECT_FALSE(column.rows) << "no listing yet";
    }
    // The path the columns were built for is recorded beside them; it is empty again once the
    // columns are cleared.
    EXPECT_EQ(tab_->column_state.columns_built_for, path);
}

TEST_F(ColumnViewTest, AFolderUnderADriveRootHasOneColumnTitledWithTheDrivesSidebarName) {
    struct Case {
        const char* name;
        std::vector<app::SidebarRow> drives;
        std::wstring title;
    } cases[] = {
        {"the drive in plain form", {Drive(L"D Drive", L"D:\\"), Drive(L"System", L"C:\\")},
         L"System"},
        {"the drive in extended form, other case", {Drive(L"Local Disk", L"\\\\?\\c:\\")}, L"Local Disk"},
        {"no such drive", {Drive(L"D Drive", L"D:\\")}, L""},
    };
    for (const Case& c : cases) {
        state_.shared.sidebar.drives = c.drives;
        // All cases use the same path, and columns are kept across a refresh where they still fit.
        // Starting from an empty state makes sure the title comes from this case's drives.
        tab_->column_state = {};
        tab_->path = L"\\\\?\\C:\\Work";
        Refresh();
        ASSERT_EQ(Ancestors().size(), 1u) << c.name;
        EXPECT_EQ(Ancestors()[0].path, L"\\\\?\\C:\\") << c.name;
        EXPECT_EQ(Ancestors()[0].title, c.title) << c.name;
        EXPECT_EQ(Ancestors()[0].select_name, L"Work") << c.name;
    }
    tab_->path = L"\\\\?\\C:\\";
    Refresh();
    EXPECT_TRUE(Ancestors().empty()) << "a drive root has no ancestors";
}

// C:\a\b and C:\a\c have the same two ancestors. The move therefore keeps both columns with their
// listings and changes just the highlighted name in the last one, from b to c.
TEST_F(ColumnViewTest, MovingToASiblingKeepsTheColumnsHighlightsTheSiblingAndScrollsTheStripBack) {
    const ListingSnapshot root = Folders({L"a", L"x"});
    const ListingSnapshot a = Folders({L"b", L"c"});
    Cache(L"\\\\?\\C:\\", root);
    Cache(L"\\\\?\\C:\\a", a);
    Refresh();
    ASSERT_EQ(Ancestors().size(), 2u);
    EXPECT_EQ(Ancestors()[0].listing, root) << "taken from the cache";
    EXPECT_EQ(Ancestors()[0].pending_generation, 0u);
    ASSERT_TRUE(Ancestors()[1].rows);
    EXPECT_EQ(Ancestors()[1].selected_row, 0) << "b";
    // Values that differ from a fresh column's, as if the user had scrolled by hand, so that a
    // rebuilt column could not pass for a kept one.
    Ancestors()[0].scroll = 30.0f;
    Ancestors()[0].follow_selection = false;
    tab_->column_state.column_scroll = 50.0f;

    // Nothing cached any more: what the columns show can only have been kept.
    state_.listingCache.Erase(L"\\\\?\\C:\\");
    state_.listingCache.Erase(L"\\\\?\\C:\\a");
    tab_->path = L"\\\\?\\C:\\a\\c";
    Refresh();
    ASSERT_EQ(Ancestors().size(), 2u);
    EXPECT_EQ(Ancestors()[0].listing, root);
    EXPECT_FLOAT_EQ(Ancestors()[0].scroll, 30.0f);
    EXPECT_FALSE(Ancestors()[0].follow_selection) << "its highlighted folder is still a";
    EXPECT_EQ(Ancestors()[1].listing, a);
    EXPECT_EQ(Ancestors()[1].select_name, L"c");
    EXPECT_EQ(Ancestors()[1].selected_row, 1) << "c is highlighted";
    // The highlight of this column moved from row 0 to row 1, so it follows its selection again,
    // while the root column, whose highlight is unchanged, keeps its manual offset.
    EXPECT_TRUE(Ancestors()[1].follow_selection);
    EXPECT_FLOAT_EQ(tab_->column_state.column_scroll, 0.0f);
    EXPECT_EQ(tab_->column_state.columns_built_for, tab_->path);
}

TEST_F(ColumnViewTest, OnlyOneSelectedFolderOrLinkToAFolderIsPreviewed) {
    fs::DirEntry link = File(L"docs.lnk");
    link.link_target_path = L"C:\\Target\\Docs";
    link.link_target_is_directory = true;
    fs::DirEntry file_link = File(L"notes.lnk");
    file_link.link_target_path = L"C:\\Target\\notes.txt";
    // The position in this list is the row number used by the cases below, from 0 for "one" to 4
    // for the link to a file.
    tab_->SetListing(Listing({Folder(L"one"), Folder(L"two"), File(L"readme.txt"), link, file_link}));

    struct Case {
        const char* name;
        std::vector<int32_t> rows;
        std::wstring preview;
    } cases[] = {
        {"one folder", {0}, L"\\\\?\\C:\\a\\b\\one"},
        {"two folders", {0, 1}, L""},
        {"a file", {2}, L""},
        {"a link to a folder", {3}, L"\\\\?\\C:\\Target\\Docs"},
        {"a link to a file", {4}, L""},
        {"nothing", {}, L""},
    };
    for (const Case& c : cases) {
        // An empty list also takes the other branch, which clears the selection left by the case
        // before.
        if (c.rows.size() == 1) {
            tab_->SelectOnly(c.rows[0]);
        } else {
            tab_->SetSelectedRows(c.rows);
        }
        Refresh();
        // For a link the previewed path is its target in extended form, so C:\Target\Docs becomes
        // \\?\C:\Target\Docs; a folder's path is the tab's path joined with its name.
        EXPECT_EQ(SelectedFolderPath(*tab_), c.preview) << c.name;
        EXPECT_EQ(tab_->column_state.preview_column.path, c.preview) << c.name;
        // With nothing to preview, looking up the preview column gives null rather than an empty
        // column, so callers have to check the pointer.
        EXPECT_EQ(tab_->ColumnAt(kPreviewColumnIndex) != nullptr, !c.preview.empty()) << c.name;
    }
}

// The rows hold indexes into the unfiltered listing, while selected_row is a position within the
// rows. With both special folders left out, the rows are {2} and B is selected at position 0; with
// all three shown it is still entry 2, but at position 2.
TEST_F(ColumnViewTest, RowsLeaveOutHiddenEntriesAndFollowTheSwitches) {
    fs::DirEntry hidden = Folder(L"hidden");
    hidden.attributes |= FILE_ATTRIBUTE_HIDDEN;
    fs::DirEntry system = Folder(L"system");
    // This entry carries both bits, so showing hidden entries is not enough to reveal it: it joins
    // the rows after the protected files switch is on as well.
    system.attributes |= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    Cache(L"\\\\?\\C:\\a", Listing({hidden, system, Folder(L"B")}));
    Refresh();
    ColumnState& parent = Ancestors()[1];
    ASSERT_TRUE(parent.rows);
    EXPECT_EQ(*parent.rows, std::vector<int32_t>{2});
    EXPECT_EQ(parent.selected_row, 0) << "\"B\" is b ignoring case";
    const auto built = parent.rows;
    Refresh();
    EXPECT_EQ(parent.rows, built) << "nothing changed, nothing rebuilt";

    tab_->SetShowHidden(true);
    Refresh();
    EXPECT_EQ(*Ancestors()[1].rows, (std::vector<int32_t>{0, 2}));
    tab_->SetShowProtectedOsFiles(true);
    Refresh();
    EXPECT_EQ(*Ancestors()[1].rows, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Ancestors()[1].selected_row, 2);
}

TEST_F(ColumnViewTest, SwitchingOffOrShowingSearchResultsClearsTheColumns) {
    Refresh();
    ASSERT_EQ(Ancestors().size(), 2u);
    // Search results have no place in the folder tree, so a refresh clears the columns even though
    // the view remains switched on and the path is unchanged.
    tab_->search_listing = Folders({L"found"});
    Refresh();
    EXPECT_TRUE(Ancestors().empty());
    EXPECT_TRUE(tab_->column_state.columns_built_for.empty());
    tab_->search_listing.reset();
    Refresh();
    ASSERT_EQ(Ancestors().size(), 2u);

    // With -1 as the pane the toggle reaches tab_, which SetUp made the active pane.
    ToggleColumnView(state_, -1);
    EXPECT_FALSE(tab_->column_view_on);
    EXPECT_TRUE(Ancestors().empty());
    ToggleColumnView(state_, -1);
    EXPECT_TRUE(tab_->column_view_on);
    EXPECT_EQ(Ancestors().size(), 2u) << "switching on refreshes at once";
}

// The steps run in order on one column and build on each other, so they cannot be rearranged. The
// column waits for generation 77: older results are refused, the failure numbered 77 ends the
// wait, and listings 81 and 82 are then taken although nothing is awaited.
TEST_F(ColumnViewTest, AColumnTakesThePanesRequestForItsFolderAndOnlyTheResultsItMayTake) {
    // A second pane loads the parent folder: the column waits for that request instead of its own.
    Tab* loader = test::AddLayoutTab(state_, {L"\\\\?\\c:\\A"})[0];
    // The loader's path differs from the column's in case, C:\A against C:\a, and must still count
    // as the same folder. The number is set by hand, so the column can only have it from this
    // pane.
    loader->requested_generation = 77;
    Refresh();
    ColumnState& parent = Ancestors()[1];
    EXPECT_EQ(parent.pending_generation, 77u);

    const std::wstring path = L"\\\\?\\C:\\a";
    WorkResult failed_older = ResultOf(path, 70, nullptr);
    failed_older.failed = true;
    WorkResult failed = ResultOf(path, 77, nullptr);
    failed.failed = true;
    // Generation 90 is newer than the awaited one and the listing is present, so the cancelled
    // flag alone is the reason for refusing it.
    WorkResult cancelled = ResultOf(path, 90, Folders({L"b"}));
    cancelled.cancelled = true;
    struct Step {
        const char* name;
        const WorkResult* result;
        bool taken;
        bool failed;
    };
    const WorkResult older = ResultOf(path, 60, Folders({L"old"}));
    const WorkResult no_entries = ResultOf(path, 80, nullptr);
    const WorkResult other = ResultOf(L"\\\\?\\C:\\elsewhere", 80, Folders({L"b"}));
    const WorkResult newer = ResultOf(L"\\\\?\\C:\\A", 81, Folders({L"b", L"c"}));
    const WorkResult after = ResultOf(path, 82, Folders({L"c"}));
    const Step steps[] = {
        {"a failure older than the awaited request", &failed_older, false, false},
        {"an older listing", &older, false, false},
        {"a cancelled result", &cancelled, false, false},
        {"a result without entries", &no_entries, false, false},
        {"another folder", &other, false, false},
        {"the awaited failure", &failed, true, true},
        {"a failure nobody waits for", &failed, false, true},
        {"a newer listing, other case", &newer, true, false},
        {"any later listing of the folder", &after, true, false},
    };
    for (const Step& step : steps) {
        // The failed flag is checked after every step because a refused result must leave it as it
        // was: the repeated failure is not taken, yet the flag stays set until a listing arrives.
        EXPECT_EQ(ApplyColumnListingResult(state_, *step.result), step.taken) << step.name;
        EXPECT_EQ(parent.failed, step.failed) << step.name;
    }
    EXPECT_EQ(parent.listing, after.entries);
    EXPECT_EQ(parent.pending_generation, 0u);
}

// Mouse positions are pixels and widths are DIP, so at scale 2 a move of 80 pixels adds 40 DIP to
// the default 200 and gives 240. The preview starts at 220 and grows when its divider moves left:
// 120 pixels left gives 280, 120 right gives 160. Ancestor widths stay between 120 and 560.
TEST_F(ColumnViewTest, DividerDragsStopAtTheLargestWidthAndThePreviewsDividerWidensLeftward) {
    state_.renderer.scale = 2.0f;
    tab_->SetListing(Listing({Folder(L"sub")}));
    tab_->SelectOnly(0);
    Refresh();
    ASSERT_EQ(Ancestors().size(), 2u);
    ASSERT_NE(tab_->ColumnAt(kPreviewColumnIndex), nullptr);
    const ui::WindowViewModel vm = BuildWindowViewModel(state_, false);

    struct Case {
        const char* name;
        int32_t column;
        int moved_px;
        // Widths are numbered outward from the list's side: 0 is the preview, 1 the parent, 2 the
        // next ancestor. With two ancestors the width index is 2 minus the column index, so a
        // column's width stays with its distance from the shown folder.
        size_t width_index;
        float width;
    } cases[] = {
        {"the parent's divider 500 DIP right", 1, 1000, 1, 560.0f},
        {"the parent's divider 40 DIP right", 1, 80, 1, 240.0f},
        {"the parent's divider far left", 1, -1000, 1, 120.0f},
        {"the root's divider 30 DIP right", 0, 60, 2, 230.0f},
        {"the preview's divider 60 DIP left", kPreviewColumnIndex, -120, 0, 280.0f},
        {"the preview's divider 60 DIP right", kPreviewColumnIndex, 120, 0, 160.0f},
    };
    for (const Case& c : cases) {
        // Each drag starts from the default widths, otherwise the result of the case before would
        // be its starting point.
        tab_->column_widths.clear();
        HitResult divider;
        divider.element = ElementId::ColumnViewDivider;
        divider.sub_index = c.column;
        divider.pane = 0;
        // The press at x 400 is the drag's reference point: the width follows from the distance
        // moved since then.
        ASSERT_TRUE(HandleColumnViewClick(state_, vm, divider, 400)) << c.name;
        EXPECT_TRUE(state_.column_divider_drag) << c.name;
        EXPECT_EQ(state_.hover.element, ElementId::ColumnViewDivider) << c.name;
        EXPECT_EQ(state_.hover.sub_index, c.column) << c.name;
        ASSERT_TRUE(DragColumnViewScroll(state_, 400 + c.moved_px)) << c.name;
        ASSERT_EQ(tab_->column_widths.size(), c.width_index + 1) << c.name;
        EXPECT_FLOAT_EQ(tab_->column_widths[c.width_index], c.width) << c.name;
        // The list of widths grows just far enough to hold the dragged one. Slots skipped on the
        // way are 0, which stands for the default width.
        for (size_t i = 0; i < c.width_index; ++i) EXPECT_EQ(tab_->column_widths[i], 0.0f) << c.name;
        EndColumnViewDrag(state_);
        EXPECT_FALSE(state_.column_divider_drag) << c.name;
        EXPECT_EQ(state_.column_drag_pane, -1) << c.name;
        EXPECT_FALSE(DragColumnViewScroll(state_, 0)) << "no drag runs: " << c.name;
    }
}

TEST_F(ColumnViewTest, ResettingTheLastWidthDropsEveryTrailingDefault) {
    tab_->path = L"\\\\?\\C:\\a\\b\\c";
    Refresh();
    ASSERT_EQ(Ancestors().size(), 3u);
    tab_->column_widths = {0.0f, 300.0f, 0.0f, 250.0f};
    HitResult divider;
    divider.element = ElementId::ColumnViewDivider;
    divider.pane = 0;
    divider.sub_index = 0;  // the root-most column, width index 3
    // Set by hand so that there is a running divider drag for the reset to end.
    state_.column_divider_drag = true;
    ResetColumnWidth(state_, divider);
    EXPECT_FALSE(state_.column_divider_drag);
    EXPECT_EQ(tab_->column_widths, (std::vector<float>{0.0f, 300.0f}));
    divider.sub_index = 7;  // no such column: the preview's width, already the default
    ResetColumnWidth(state_, divider);
    EXPECT_EQ(tab_->column_widths, (std::vector<float>{0.0f, 300.0f}));
    // Clearing the 300 leaves two defaults in a row, so the whole list empties.
    divider.sub_index = 2;  // the parent, width index 1
    ResetColumnWidth(state_, divider);
    EXPECT_TRUE(tab_->column_widths.empty());
}

// Holds Shift down in the thread's keyboard state for the scope.
class ShiftHeld {
public:
    // The complete key table is saved first, then written back with the high bit of VK_SHIFT set,
    // which marks a key as down. GetKeyState then returns a negative value on this thread; no key
    // input is sent.
    ShiftHeld() {
        GetKeyboardState(saved_);
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
    }
    ~ShiftHeld() { SetKeyboardState(saved_); }
    // A copy would restore the saved keys a second time, possibly after the keyboard state had
    // changed again.
    ShiftHeld(const ShiftHeld&) = delete;
    ShiftHeld& operator=(const ShiftHeld&) = delete;

private:
    BYTE saved_[256]{};
};

// One wheel notch is 120 units. It moves the strip by 96 DIP, with a positive turn going toward
// the root, and moves a column vertically by three rows.
TEST_F(ColumnViewTest, TheWheelScrollsTheStripOverItAndWithShiftOverAnAncestorButThePreviewVertically) {
    // Five ancestors of 200 DIP do not fit beside the list, so the strip scrolls.
    tab_->path = L"\\\\?\\C:\\a\\b\\c\\d\\e";
    std::vector<fs::DirEntry> many;
    for (int i = 0; i < 100; ++i) many.push_back(Folder(L"f" + std::to_wstring(i)));
    // The preview's folder and the parent both need a cached listing long enough to scroll; 100
    // rows leave room for a step of three.
    Cache(L"\\\\?\\C:\\a\\b\\c\\d\\e\\sub", Listing(many));
    Cache(L"\\\\?\\C:\\a\\b\\c\\d", Listing(many));
    tab_->SetListing(Listing({Folder(L"sub")}));
    tab_->SelectOnly(0);
    Refresh();
    ASSERT_EQ(Ancestors().size(), 5u);
    const ui::WindowViewModel vm = BuildWindowViewModel(state_, false);
    ui::ColumnViewLayout layout;
    ASSERT_TRUE(ColumnLayoutForPane(state_, vm, 0, layout));
    // The strip must have more room than one notch, or the step of 96 checked below would be cut
    // short.
    ASSERT_GT(layout.max_scroll, 96.0f);
    const float row = state_.renderer.rowHeight;

    HitResult preview;
    preview.element = ElementId::ColumnViewEntry;
    preview.index = 0;
    preview.sub_index = kPreviewColumnIndex;
    preview.pane = 0;
    HitResult ancestor = preview;
    ancestor.element = ElementId::ColumnViewColumn;
    // The hit is on the column itself and names no entry in it.
    ancestor.index = -1;
    ancestor.sub_index = 4;  // the parent, C:\a\b\c\d
    HitResult strip;
    strip.element = ElementId::ColumnViewStrip;
    strip.index = 0;
    strip.pane = 0;
    HitResult list;
    list.element = ElementId::Item;
    list.pane = 0;

    {
        // The block ends the Shift hold before the checks that need the plain wheel.
        ShiftHeld shift;
        ASSERT_LT(GetKeyState(VK_SHIFT), 0);
        EXPECT_TRUE(HandleColumnViewWheel(state_, vm, preview, -120));
        EXPECT_FLOAT_EQ(tab_->column_state.preview_column.scroll, 3 * row);
        EXPECT_FALSE(tab_->column_state.preview_column.follow_selection);
        EXPECT_FLOAT_EQ(tab_->column_state.column_scroll, 0.0f) << "the preview turns no strip";

        EXPECT_TRUE(HandleColumnViewWheel(state_, vm, ancestor, 120));
        EXPECT_FLOAT_EQ(tab_->column_state.column_scroll, 96.0f) << "toward the root";
        EXPECT_TRUE(Ancestors()[4].follow_selection) << "the column itself did not scroll";
        EXPECT_FALSE(HandleColumnViewWheel(state_, vm, list, 120)) << "the list's own wheel";
    }
    // Two notches would take the strip back 192 DIP from 96, so the offset stops at 0.
    EXPECT_TRUE(HandleColumnViewWheel(state_, vm, strip, -240));
    EXPECT_FLOAT_EQ(tab_->column_state.column_scroll, 0.0f) << "back to the right end, not beyond";
    // A hundred notches ask for 9600 DIP and stop at the limit. The layout gives that limit in
    // pixels and the stored offset is in DIP, hence the division by the scale.
    EXPECT_TRUE(HandleColumnViewWheel(state_, vm, strip, 120 * 100));
    EXPECT_FLOAT_EQ(tab_->column_state.column_scroll, layout.max_scroll / state_.renderer.scale);

    // Without Shift an ancestor column scrolls vertically, from where its selection centred it.
    tab_->column_state.column_scroll = 0.0f;
    // The strip's offset was just changed by hand, so the model is built again to match it.
    const ui::WindowViewModel rebuilt = BuildWindowViewModel(state_, false);
    EXPECT_TRUE(HandleColumnViewWheel(state_, rebuilt, ancestor, -120));
    EXPECT_FALSE(Ancestors()[4].follow_selection);
    EXPECT_FLOAT_EQ(Ancestors()[4].scroll, 3 * row) << "e is not among f0..f99: no selected row, offset 0";
}

// Column 1 is C:\a and entry 1 in it is c. The click navigates the tab to C:\a and leaves c as the
// name to select once the folder's listing is there.
TEST_F(ColumnViewTest, ClickingAnEntryOfTheParentColumnGoesThereAndSelectsIt) {
    Cache(L"\\\\?\\C:\\a", Folders({L"b", L"c"}));
    Refresh();
    const ui::WindowViewModel vm = BuildWindowViewModel(state_, false);
    HitResult entry;
    entry.element = ElementId::ColumnViewEntry;
    entry.index = 1;
    entry.sub_index = 1;
    entry.pane = 0;
    EXPECT_FALSE(IsWithinDoubleClickTime(state_));
    ASSERT_TRUE(HandleColumnViewClick(state_, vm, entry, 10));
    EXPECT_EQ(tab_->path, L"\\\\?\\C:\\a");
    EXPECT_EQ(tab_->pending_select_names, std::vector<std::wstring>{L"c"});
    EXPECT_TRUE(IsWithinDoubleClickTime(state_)) << "a second click now is a double click";
    // The double click is timed by the message times of the two presses, not by when the first was
    // handled: a navigation that kept the window busy does not let the double click through.
    const uint64_t handled = state_.last_column_click_tick;
    const int32_t pressed = state_.last_column_click_time;
    // The larger value keeps the unsigned subtraction from wrapping soon after system start, and
    // keeps the tick from becoming 0. With a double-click time of 500, the result is at least 5001
    // - 5000 = 1.
    state_.last_column_click_tick = std::max<uint64_t>(handled, 1u + 10u * GetDoubleClickTime()) -
                                    10u * GetDoubleClickTime();
    EXPECT_TRUE(IsWithinDoubleClickTime(state_)) << "handled long ago, pressed within the double-click time";
    state_.last_column_click_tick = handled;
    // The press is moved back by one millisecond more than the double-click time, the nearest
    // value that must fail.
    state_.last_column_click_time = pressed - static_cast<int32_t>(GetDoubleClickTime()) - 1;
    EXPECT_FALSE(IsWithinDoubleClickTime(state_)) << "pressed before the double-click time";
    state_.last_column_click_time = pressed;

    HitResult missing = entry;
    missing.index = 5;
    // A tick of 0 stands for no recorded click, so a click that was recorded by mistake would show
    // in the check below.
    state_.last_column_click_tick = 0;
    EXPECT_TRUE(HandleColumnViewClick(state_, vm, missing, 10)) << "the element is column view's";
    EXPECT_FALSE(IsWithinDoubleClickTime(state_)) << "no entry, no click recorded";
    // Column 9 does not exist, so there is nothing to open and the call reports false.
    EXPECT_FALSE(OpenColumnEntry(state_, *tab_, 9, 0));
    HitResult other;
    other.element = ElementId::Item;
    EXPECT_FALSE(HandleColumnViewClick(state_, vm, other, 10));
}

// Both kinds of slash count as separators, and trailing ones are dropped before the last part is
// taken, so C:/a/b/ gives b. A drive root has no leaf name. Joining adds a backslash only when the
// base is neither empty nor already ended by a separator.
TEST(ColumnViewText, LeafNamesAndChildPaths) {
    struct Leaf {
        std::wstring path;
        std::wstring leaf;
    } leaves[] = {
        {L"\\\\?\\C:\\a\\b", L"b"}, {L"C:\\a\\b\\\\", L"b"}, {L"C:/a/b/", L"b"}, {L"C:\\", L""},
        {L"name", L"name"},         {L"", L""},              {L"\\\\?\\UNC\\srv\\share", L"share"},
    };
    for (const Leaf& c : leaves) EXPECT_EQ(ColumnLeafName(c.path), c.leaf) << test::Narrow(c.path);
    struct Join {
        std::wstring base;
        std::wstring name;
        std::wstring joined;
    } joins[] = {
        {L"", L"x", L"x"},
        {L"C:\\", L"x", L"C:\\x"},
        {L"C:/a/", L"x", L"C:/a/x"},
        {L"\\\\?\\C:\\a", L"x", L"\\\\?\\C:\\a\\x"},
    };
    for (const Join& c : joins) EXPECT_EQ(JoinChildPath(c.base, c.name), c.joined) << test::Narrow(c.base);
}

// The part after the prefix is matched as a tag id ignoring case, or as a position in the tag
// list: RED and 0 mean the first tag, 1 means blue. A plain folder named red and an empty tag name
// match neither.
TEST(ColumnViewTags, TheTabsShowingATagAreCollectedByItsIdOrPosition) {
    AppState state;
    state.places.tags = {Tag(L"red", L"Red"), Tag(L"blue", L"Blue")};
    const std::vector<Tab*> panes =
        test::AddLayoutTab(state, {L"quorl:tag:RED", L"quorl:tag:1", L"quorl:tag:0", L"\\\\?\\C:\\red", L"quorl:tag:"});
    const std::vector<Tab*> other = test::AddLayoutTab(state, {L"quorl:tag:blue"});
    std::vector<Tab*> found;
    CollectTabsShowingTag(state, L"red", found);
    EXPECT_EQ(found, (std::vector<Tab*>{panes[0], panes[2]}));
    // The list still holds the two red tabs. The blue ones are added behind them, including the
    // tab of the second layout, so a caller wanting a single tag has to pass an empty list.
    CollectTabsShowingTag(state, L"blue", found);
    EXPECT_EQ(found, (std::vector<Tab*>{panes[0], panes[2], panes[1], other[0]})) << "appended";
}

// Two registered windows of one process, the second showing a folder in column view.
TEST(ColumnViewWindows, AResultForAColumnOfTheSecondWindowReachesIt) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorlColumnViewWindows";
    RegisterClassW(&wc);
    AppState first;
    // Built on the first state's shared part, and declared after it so that it is destroyed before
    // it.
    AppState second(first.shared);
    AppState* states[] = {&first, &second};
    for (AppState* state : states) {
        state->hwnd = CreateWindowExW(0, wc.lpszClassName, L"columns", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                      nullptr, wc.hInstance, nullptr);
        ASSERT_NE(state->hwnd, nullptr);
    }
    RegisterWindow(second.hwnd, &second);
    RegisterWindow(first.hwnd, &first);  // the first window is in front
    Tab* shown = test::AddLayoutTab(first, {L"\\\\?\\C:\\elsewhere"})[0];
    SyncActiveTab(first);
    Tab* tab = test::AddLayoutTab(second, {L"\\\\?\\C:\\a\\b"})[0];
    SyncActiveTab(second);
    tab->column_view_on = true;
    RefreshColumnView(second, *tab);
    ColumnState& parent = tab->column_state.ancestor_columns.at(1);
    // The listing is not cached, so the column must be waiting for a request; its number is used
    // for the result below.
    ASSERT_NE(parent.pending_generation, 0u);

    const ListingSnapshot listing = Folders({L"b"});
    // The result is handed to the first window, whose own pane shows another folder. It still has
    // to reach the column in the second window, and the true return says that somebody took it.
    EXPECT_TRUE(ApplyListingResult(first, ResultOf(L"\\\\?\\C:\\a", parent.pending_generation, listing), 0));
    EXPECT_EQ(parent.listing, listing);
    EXPECT_EQ(parent.pending_generation, 0u);
    EXPECT_FALSE(shown->listing) << "the first window's pane waited for nothing";

    // Both windows leave the registry before they are destroyed, so it never holds a handle of a
    // destroyed window or a pointer to a state that is gone.
    UnregisterWindow(first.hwnd);
    UnregisterWindow(second.hwnd);
    for (AppState* state : states) DestroyWindow(state->hwnd);
}

}  // namespace
}  // namespace quorl
