// What the item and background menus decide without showing anything, on window states without a
// window over fixture listings: the key of a selection's shell menus, the extension a selection
// shares, the label of the workspace pin, the pane's View, Sort by and Group by state by location,
// and a tag put on or taken off a set of paths.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/context_menus.h"
#include "app/commands/tag_toggle.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "fs/dir_entry.h"
#include "tests/app/pane_test_support.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {
namespace {

// Builds window states and listings in memory and compares what the menu helpers return with
// tables of expected values. ContextMenusTest owns an AppState and the one pane that the state
// points to; a test fills the pane, sets a selection or location and calls the function it checks,
// so no popup or message loop takes part. TagToggleTest adds a catalog with a single tag, whose
// index is rebuilt after each direct edit of the tag's paths. The tables stream a text into every
// comparison, which tells a failing case from its neighbours.
fs::DirEntry Item(const wchar_t* name, bool folder = false, const wchar_t* path = L"") {
    fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = folder;
    entry.path = path;
    return entry;
}

class ContextMenusTest : public ::testing::Test {
protected:
    // The state only borrows the pane, which pane_ keeps owning. The pointer has to be set before
    // a test calls a function that gets no pane of its own, such as LabelWorkspacePinEntry.
    void SetUp() override {
        test::UseTestStrings();
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        pane_ = std::make_unique<app::Tab>();
        state_->activePane = pane_.get();
    }
    // Members are destroyed in reverse order of declaration, so pane_ goes before state_. Clearing
    // the pointer first keeps the state from holding a dead pane meanwhile.
    void TearDown() override { state_->activePane = nullptr; }

    // Sets path and listing directly instead of navigating, so the location need not exist on
    // disk. A row number in the tests is the entry's position in the list passed here.
    void List(const std::wstring& location, const std::vector<fs::DirEntry>& entries) {
        pane_->path = location;
        pane_->SetListing(std::make_shared<std::vector<fs::DirEntry>>(entries));
    }

    std::unique_ptr<AppState> state_;
    std::unique_ptr<app::Tab> pane_;
};

TEST_F(ContextMenusTest, TheMenuKeyNamesTheSharedExtensionTheDrivesOrTheFolders) {
    // Positions matter to the cases below: 0 to 3 are the text files, 4 is a.tar.gz, 5 .gitignore,
    // 6 the trailing dot, 7 and 8 the drives, 9 the folder docs and 10 x.gz.
    List(L"C:\\data", {Item(L"a.TXT"), Item(L"b.TXT"), Item(L"c.TXT"), Item(L"d.txt"), Item(L"a.tar.gz"),
                       Item(L".gitignore"), Item(L"trail."), Item(L"System (C:)", true, L"C:\\"),
                       Item(L"Data (D:)", true, L"\\\\?\\D:\\"), Item(L"docs", true), Item(L"x.gz")});
    // Key and extension are separate columns because they part for folders and drives: rows 7 and
    // 8 give the key :drive but no extension. For files they agree, folded to lower case and taken
    // from the last dot, so a.tar.gz and x.gz share .gz. One row that does not exist empties both.
    const struct {
        const char* what;
        std::vector<int32_t> rows;
        std::wstring key;
        std::wstring extension;
    } cases[] = {
        {"three .TXT and one .txt", {0, 1, 2, 3}, L".txt", L".txt"},
        {"a.tar.gz", {4}, L".gz", L".gz"},
        {"two .gz files", {4, 10}, L".gz", L".gz"},
        {"a name that starts with its only dot", {5}, L"", L""},
        {"a name that ends with a dot", {6}, L"", L""},
        {".gitignore beside a .txt", {3, 5}, L"", L""},
        {"two different extensions", {3, 4}, L"", L""},
        {"two drive roots, one in extended form", {7, 8}, L":drive", L""},
        {"the drives and a folder", {7, 8, 9}, L":folder", L""},
        {"one folder", {9}, L":folder", L""},
        {"a folder and a file", {9, 0}, L"", L""},
        {"a row out of range", {0, 99}, L"", L""},
        {"no row", {}, L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContextMenuKey(*pane_, c.rows), c.key) << c.what;
        EXPECT_EQ(CommonSelectionExtension(*pane_, c.rows), c.extension) << c.what;
    }
    pane_->listing.reset();
    EXPECT_EQ(ContextMenuKey(*pane_, {0}), L"") << "no listing";
}

TEST_F(ContextMenusTest, ThePinEntryOffersToUnpinASavedWorkspace) {
    List(L"C:\\data", {Item(L"proj", true), Item(L"a.txt")});
    app::Workspace workspace;
    // The root is stored in extended form while the cases use plain paths, so a match has to see
    // past the prefix. Row 0 has an empty path of its own, so C:\data\proj must come from the
    // pane's path and the row's name.
    workspace.root = L"\\\\?\\C:\\data\\proj";
    state_->places.workspaces.push_back(workspace);
    const struct {
        const char* what;
        std::wstring location;
        std::vector<int32_t> selected;
        std::wstring label;
    } cases[] = {
        {"the selected folder is a workspace", L"C:\\data", {0}, L"Unpin workspace"},
        {"a selected file stands for the pane's folder", L"C:\\data", {1}, L"Pin as workspace"},
        {"the pane's folder is a workspace, in another letter case", L"c:\\DATA\\proj", {}, L"Unpin workspace"},
        {"a quorl: location", L"quorl:recent", {}, L"Pin as workspace"},
    };
    for (const auto& c : cases) {
        // Only the path changes between cases. The listing stays, so rows 0 and 1 are still proj
        // and a.txt.
        pane_->path = c.location;
        pane_->SetSelectedRows(c.selected);
        ui::FluentMenuItem other;
        other.id = 58;
        other.label = L"Pin as network location";
        ui::FluentMenuItem pin;
        pin.id = 57;
        pin.label = L"Pin as workspace";
        // The entry with id 58 stands first, so relabelling by position instead of by id would
        // fail. The pin entry appears twice to show that the search stops at the first match.
        std::vector<ui::FluentMenuItem> entries = {other, pin, pin};
        LabelWorkspacePinEntry(entries, *state_);
        EXPECT_EQ(entries[1].label, c.label) << c.what;
        EXPECT_EQ(entries[0].label, L"Pin as network location") << c.what;
        EXPECT_EQ(entries[2].label, L"Pin as workspace") << "only the first pin entry: " << c.what;
    }
}

TEST_F(ContextMenusTest, TheViewStateFollowsTheLocation) {
    const struct {
        const char* what;
        std::wstring location;
        bool sort;
        bool type_path_off;
        bool multi_folder;
        bool properties;
        bool grouping;
        bool location_grouping;
        bool apply_grouping;
    } cases[] = {
        {"a folder", L"C:\\data", true, false, false, true, true, false, true},
        {"a search", L"quorl:search:x", true, true, true, false, true, true, false},
        {"a saved search", L"quorl:saved-search:s", true, true, true, false, true, true, false},
        {"the starred items", L"quorl:starred", false, false, false, false, false, false, false},
        {"the recent items", L"quorl:recent", false, false, false, false, true, false, false},
        {"the Recycle Bin", L"quorl:recycle", true, false, true, false, true, true, false},
        {"a tag", L"quorl:tag:red", true, false, false, false, true, true, false},
        {"This PC", L"", true, false, false, false, false, false, false},
    };
    // These two values do not depend on the location and must come out the same in every case.
    state_->detailsPanel = true;
    state_->settings.folder_sort_mode = 2;
    for (const auto& c : cases) {
        List(c.location, {Item(L"a.txt")});
        // Set anew for each case, after List, so that no case inherits them from the one before.
        // Sorting and grouping are expected back even where the location disables them, as for the
        // starred items.
        pane_->view_mode = ui::ViewMode::kTiles;
        pane_->sort_column = 3;
        pane_->sort_direction = 1;
        pane_->group_mode = 4;
        const ViewMenuState view = BackgroundViewMenuState(*state_, *pane_);
        EXPECT_EQ(view.sort_enabled, c.sort) << c.what;
        EXPECT_EQ(view.type_and_path_sort_disabled, c.type_path_off) << c.what;
        EXPECT_EQ(view.multi_folder, c.multi_folder) << c.what;
        EXPECT_EQ(view.folder_properties, c.properties) << c.what;
        EXPECT_EQ(view.grouping_enabled, c.grouping) << c.what;
        EXPECT_EQ(view.location_grouping, c.location_grouping) << c.what;
        EXPECT_EQ(view.apply_grouping_offered, c.apply_grouping) << c.what;
        EXPECT_EQ(view.view_mode, static_cast<uint8_t>(ui::ViewMode::kTiles)) << c.what;
        EXPECT_EQ(view.sort_column, 3) << c.what;
        EXPECT_TRUE(view.descending) << c.what;
        EXPECT_EQ(view.group_mode, 4) << c.what;
        EXPECT_TRUE(view.details_pane_shown) << c.what;
        EXPECT_EQ(view.folder_placement, 2) << c.what;
    }
}

// A catalog with one tag on some of the fixture's paths.
class TagToggleTest : public ContextMenusTest {
protected:
    // The base has to run first, because it creates the state that receives the tag. The tag sits
    // at index 0, which Carry and Carried rely on.
    void SetUp() override {
        ContextMenusTest::SetUp();
        app::TagEntry tag;
        tag.id = L"red";
        tag.name = L"Red";
        tag.rgb = 0xE81123;
        state_->places.tags = {tag};
        state_->places.RebuildTagIndex();
    }

    // Replaces the tag's paths rather than adding to them, so cases do not pile up. The paths go
    // in through CatalogPath, and the index is rebuilt because the vector was edited directly.
    void Carry(const std::vector<std::wstring>& paths) {
        state_->places.tags[0].paths.clear();
        for (const std::wstring& path : paths) state_->places.tags[0].paths.push_back(app::CatalogPath(path));
        state_->places.RebuildTagIndex();
    }

    // Gives one flag per path, in the order asked, so a result can be compared with a literal such
    // as {true, false}.
    std::vector<bool> Carried(const std::vector<std::wstring>& paths) const {
        std::vector<bool> carried;
        for (const std::wstring& path : paths) carried.push_back(state_->places.PathHasTag(path, 0));
        return carried;
    }

    const std::wstring a_ = L"C:\\data\\a.txt";
    const std::wstring b_ = L"C:\\data\\b.txt";
    const std::wstring c_ = L"C:\\data\\c.txt";
};

TEST_F(TagToggleTest, ATagAllPathsCarryIsTakenOffAndAnyOtherIsPutOnAll) {
    const struct {
        const char* what;
        std::vector<std::wstring> carrying;
        std::vector<std::wstring> paths;
        // The number of the given paths that carry the tag. With a_ tagged and three paths asked
        // it is 1, less than 3, so the toggle adds the tag to all; 2 of 2 means it is taken off.
        // In the last case c_ carries the tag but is not asked about, which gives 0.
        int32_t coverage;
        std::vector<bool> after;
    } cases[] = {
        {"all carry it", {a_, b_}, {a_, b_}, 2, {false, false}},
        {"some carry it", {a_}, {a_, b_, c_}, 1, {true, true, true}},
        {"none carries it", {c_}, {a_, b_}, 0, {true, true}},
    };
    for (const auto& c : cases) {
        Carry(c.carrying);
        EXPECT_EQ(state_->places.TagCoverage(state_->places.tags[0].id, c.paths), c.coverage) << c.what;
        // A copy, since the toggle edits the catalog entry that a reference would point into.
        const app::TagEntry tag = state_->places.tags[0];
        EXPECT_TRUE(ToggleTagOnPaths(*state_, tag, c.paths)) << c.what;
        EXPECT_EQ(Carried(c.paths), c.after) << c.what;
    }
    EXPECT_EQ(state_->places.TagCoverage(state_->places.tags[0].id, {}), 0) << "no paths";
    EXPECT_EQ(state_->places.TagCoverage(L"no-such-tag", {a_}), 0) << "no such tag";
}

TEST_F(TagToggleTest, ToggleIsRefusedForNoPathsANamelessTagAndASelectionThatCannotBeTagged) {
    Carry({a_});
    app::TagEntry tag = state_->places.tags[0];
    EXPECT_FALSE(ToggleTagOnPaths(*state_, tag, {}));
    app::TagEntry nameless = tag;
    nameless.name.clear();
    EXPECT_FALSE(ToggleTagOnPaths(*state_, nameless, {b_}));
    // The name stays filled in, so this refusal can only come from the id that the catalog does
    // not hold.
    app::TagEntry gone = tag;
    gone.id = L"deleted";
    EXPECT_FALSE(ToggleTagOnPaths(*state_, gone, {b_}));
    EXPECT_EQ(Carried({a_, b_}), (std::vector<bool>{true, false})) << "nothing changed";

    // The drive list's rows are the pane's selection: drives are not tagged.
    fs::DirEntry drive = Item(L"System (C:)", true, L"\\\\?\\C:\\");
    drive.drive_type = DRIVE_FIXED;
    List(L"", {drive});
    pane_->SetSelectedRows({0});
    const std::vector<std::wstring> drives = SelectedPaths(*pane_);
    // An empty list would be refused as well, for the reason tested above, so the next check means
    // something only with one path.
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_FALSE(ToggleTagOnPaths(*state_, tag, drives));
    EXPECT_EQ(Carried(drives), std::vector<bool>{false});
    // Once the selection has moved on, the captured paths stand for themselves.
    pane_->ClearSelection();
    EXPECT_TRUE(ToggleTagOnPaths(*state_, tag, drives));
    EXPECT_EQ(Carried(drives), std::vector<bool>{true});
}

}  // namespace
}  // namespace quorl
