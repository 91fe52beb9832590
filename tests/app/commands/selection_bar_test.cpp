// The own entries of the item menu for a selection and the selection bar's buttons picked from
// them: which entries become buttons, their fixed order and limit, the toolbar pins that leave
// buttons out, the button labels, and the bar's cache across frames.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/item_menu_items.h"
#include "app/commands/selection_bar.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "fs/dir_entry.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

// The defaults make an entry that qualifies as a button once its id does: it has a glyph and, as
// nothing else is set, no submenu and no button row. A test of one missing property starts from
// here and changes just that property.
ui::FluentMenuItem Entry(uint32_t id, const wchar_t* label = L"Entry", const wchar_t* glyph = L"\uE8A7",
                         const wchar_t* shortcut = L"") {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = label;
    item.icon = glyph;
    item.detail = shortcut;
    return item;
}

// Keeps the order of the buttons, so one comparison checks both which commands were picked and
// where they stand.
std::vector<int32_t> Ids(const std::vector<SelectionBarButton>& buttons) {
    std::vector<int32_t> ids;
    for (const SelectionBarButton& button : buttons) ids.push_back(button.command_id);
    return ids;
}

TEST(SelectionBarTest, EightEligibleEntriesGiveSixButtonsByTheirPlace) {
    // The ids are given out of bar order on purpose. Sorted, 7 and 8 come after 15 and so fall
    // past the limit of six.
    const std::vector<ui::FluentMenuItem> entries = {Entry(9),   Entry(15),   Entry(183), Entry(3910),
                                                     Entry(175), Entry(3900), Entry(7),   Entry(8)};
    const std::vector<SelectionBarButton> buttons = SelectionBarButtonsFromEntries(entries, 0);
    EXPECT_EQ(Ids(buttons), (std::vector<int32_t>{3900, 175, 3910, 183, 9, 15}));
    for (const SelectionBarButton& button : buttons) {
        EXPECT_TRUE(button.enabled);
        EXPECT_EQ(button.glyph, L"\uE8A7");
    }
}

TEST(SelectionBarTest, EntriesOfEqualPlaceKeepTheirMenuOrder) {
    // Paste, refresh and new folder are own commands outside the bar's order table.
    const std::vector<ui::FluentMenuItem> entries = {Entry(19), Entry(4), Entry(58), Entry(11), Entry(57)};
    EXPECT_EQ(Ids(SelectionBarButtonsFromEntries(entries, 0)), (std::vector<int32_t>{57, 58, 19, 4, 11}));
    // Ranks count from 0, with 58 at 20, so 21 is what an id outside the table gets.
    EXPECT_EQ(SelectionBarRank(3902), 0);
    EXPECT_EQ(SelectionBarRank(58), 20);
    EXPECT_EQ(SelectionBarRank(19), 21);
}

TEST(SelectionBarTest, OnlyPlainSelectionCommandsBecomeButtons) {
    // Ids 9, 63 and 15 do become buttons as plain entries, as does 183 in the glyph case below, so
    // a rejection here can only come from the one property that was changed.
    ui::FluentMenuItem disabled = Entry(9);
    disabled.enabled = false;
    ui::FluentMenuItem with_submenu = Entry(63);
    with_submenu.submenu.push_back(Entry(70));
    ui::FluentMenuItem button_row = Entry(15);
    button_row.buttons.push_back(ui::FluentMenuButton{});
    const struct {
        const char* what;
        ui::FluentMenuItem entry;
        bool button;
    } cases[] = {
        {"disabled", disabled, false},
        {"no id", Entry(0), false},
        {"a submenu", with_submenu, false},
        {"a row of buttons", button_row, false},
        {"no glyph", Entry(183, L"Compare", L""), false},
        {"select all", Entry(16), false},
        {"select by pattern", Entry(18), false},
        {"undo", Entry(10), false},
        {"open, no own command", Entry(1), false},
        {"cut, no own command", Entry(2), false},
        {"delete, no own command", Entry(5), false},
        {"a window transfer", Entry(3905), false},
        {"open path", Entry(14), true},
        {"batch rename", Entry(173), true},
        {"restore", Entry(175), true},
        {"compare", Entry(183), true},
        {"a send-to entry", Entry(3904), true},
        {"ungroup", Entry(3911), true},
        {"copy path", Entry(9), true},
        {"properties", Entry(7), true},
        {"tags", Entry(63), true},
    };
    for (const auto& c : cases) {
        // Each entry is passed alone, so neither the limit of six nor another entry can be the
        // reason it is left out.
        EXPECT_EQ(SelectionBarButtonsFromEntries({c.entry}, 0).size(), c.button ? 1u : 0u) << c.what;
    }
}

TEST(SelectionBarTest, CommandsPinnedToTheToolbarLeaveTheBar) {
    // The first four entries stand in the order of the pin bits: bit 0 hides 12, bit 1 hides 9,
    // bit 2 hides 8 and bit 3 hides 7. Bit 4 hides none of these five. With 0x1F all five bits are
    // set and only 15, which no pin covers, is left.
    const std::vector<ui::FluentMenuItem> entries = {Entry(12), Entry(9), Entry(8), Entry(7), Entry(15)};
    const struct {
        uint32_t pins;
        std::vector<int32_t> ids;
    } cases[] = {
        {0, {9, 15, 7, 8, 12}},       {1u << 0, {9, 15, 7, 8}}, {1u << 1, {15, 7, 8, 12}}, {1u << 2, {9, 15, 7, 12}},
        {1u << 3, {9, 15, 8, 12}},    {1u << 4, {9, 15, 7, 8, 12}}, {0x1F, {15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ids(SelectionBarButtonsFromEntries(entries, c.pins)), c.ids) << "pins " << c.pins;
    }
}

TEST(SelectionBarTest, LabelsLoseTheirEllipsisAndShowTheShortcut) {
    const struct {
        const wchar_t* label;
        const wchar_t* shortcut;
        const wchar_t* shown;
    } cases[] = {
        {L"Tags...", L"", L"Tags"},
        {L"Properties\u2026", L"Alt+Enter", L"Properties (Alt+Enter)"},
        {L"Batch rename", L"Ctrl+Shift+R", L"Batch rename (Ctrl+Shift+R)"},
        {L"Wait.. .", L"", L"Wait.. ."},
        {L"Open in new tab", L"", L"Open in new tab"},
    };
    for (const auto& c : cases) {
        const std::vector<SelectionBarButton> buttons =
            SelectionBarButtonsFromEntries({Entry(7, c.label, L"\uE946", c.shortcut)}, 0);
        // Stops the test before the index below reads from an empty list.
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].label, c.shown);
    }
}

// A window state without a window, whose active pane lists a fixture folder.
class SelectionMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        // The Quick access entry notes itself in the context-menu configuration, which no test
        // writes out.
        state_->contextMenuConfig.persist = false;
        // The tests pin folders and add tags and workspaces to this object; those changes are
        // meant to stay in memory.
        state_->places.persist_enabled = false;
        pane_ = std::make_unique<app::Tab>();
        state_->activePane = pane_.get();
    }

    // The state only points at the pane, which pane_ owns. Members are destroyed in reverse order
    // of declaration, so pane_ goes before state_, and without this reset the state would be torn
    // down with a pointer to a destroyed pane.
    void TearDown() override { state_->activePane = nullptr; }

    // Replaces the location and the rows but selects nothing itself. Most callers select rows
    // afterwards; the cache test counts on the earlier selection staying in place. Every call
    // makes a new listing object, even for equal rows.
    void List(const std::wstring& location, const std::vector<fs::DirEntry>& entries) {
        pane_->path = location;
        pane_->SetListing(std::make_shared<std::vector<fs::DirEntry>>(entries));
    }

    // The path stays empty, which is enough for a row lying directly in the listed folder. Tests
    // with search results or drives fill it in themselves.
    static fs::DirEntry Item(const wchar_t* name, bool folder, bool reparse = false, uint8_t drive = 0) {
        fs::DirEntry entry;
        entry.name = name;
        entry.is_directory = folder;
        entry.is_reparse_point = reparse;
        entry.drive_type = drive;
        return entry;
    }

    // The entries' ids without the Cut/Copy/Delete/Rename row, whose buttons follow what the file
    // commands can run.
    std::vector<uint32_t> MenuIds() {
        std::vector<uint32_t> ids;
        // The last two arguments describe the undo step. With false and an empty name the Undo
        // entry is still listed, which is why the expected lists below end in 10.
        for (const ui::FluentMenuItem& entry : BuildItemMenuItems(*state_, false, std::wstring())) {
            // Entries without an id are skipped, but the row of tag swatches has id 63 like the
            // Tags... entry, so 63 appears twice once tags exist.
            if (entry.id != 0) ids.push_back(entry.id);
        }
        return ids;
    }

    // Builds the whole menu anew on each call, so it reflects the selection and listing of that
    // moment.
    bool Offers(uint32_t id) {
        const std::vector<uint32_t> ids = MenuIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    std::unique_ptr<AppState> state_;
    std::unique_ptr<app::Tab> pane_;
};

TEST_F(SelectionMenuTest, TwoFoldersOfferCompareBatchRenameAndGrouping) {
    // The file in row 2 is listed but not selected, so the menu must follow the selected rows and
    // not the folder's contents.
    List(L"C:\\data", {Item(L"a", true), Item(L"b", true), Item(L"c.txt", false)});
    pane_->SetSelectedRows({0, 1});
    // Open, the own entries in their order, then the item menu's fixed entries from Open in new tab
    // to Undo, with the Quick access pin of the two folders before Pin as workspace.
    EXPECT_EQ(MenuIds(), (std::vector<uint32_t>{1, 183, 173, 3910, 3911, 15, 9, 8, 7, 178, 57, 58, 63, 10}));
    // The two grouping commands run, so their entries can be chosen.
    for (const ui::FluentMenuItem& entry : BuildItemMenuItems(*state_, false, std::wstring())) {
        if (entry.id == 3910 || entry.id == 3911) {
            EXPECT_TRUE(entry.enabled) << entry.id;
        }
    }
}

TEST_F(SelectionMenuTest, AJunctionIsGroupedButNeverUngrouped) {
    List(L"C:\\data", {Item(L"a", true), Item(L"link", true, true)});
    pane_->SetSelectedRows({0, 1});
    EXPECT_TRUE(Offers(3910));
    // One reparse point among the selected folders is enough to withdraw ungrouping for the whole
    // selection, although "a" alone could be ungrouped.
    EXPECT_FALSE(Offers(3911));
}

TEST_F(SelectionMenuTest, AFolderAndAFileOfferBatchRenameOnly) {
    List(L"C:\\data", {Item(L"a", true), Item(L"c.txt", false)});
    pane_->SetSelectedRows({0, 1});
    // Compared with two folders, 183, 3911 and 178 are gone, as they need folders only; batch
    // rename and grouping accept the mix.
    EXPECT_EQ(MenuIds(), (std::vector<uint32_t>{1, 173, 3910, 15, 9, 8, 7, 57, 58, 63, 10}));
}

TEST_F(SelectionMenuTest, DrivesAreNeitherRenamedTogetherNorGrouped) {
    List(L"", {Item(L"C:", true, false, DRIVE_FIXED), Item(L"D:", true, false, DRIVE_FIXED)});
    pane_->SetSelectedRows({0, 1});
    EXPECT_FALSE(Offers(173));
    EXPECT_FALSE(Offers(3910));
    EXPECT_FALSE(Offers(3911));
    // Copy path is still there, which shows that the menu was built for the drives and only the
    // rename and grouping commands were held back.
    EXPECT_TRUE(Offers(9));
    // The same two rows as folders of a folder are.
    List(L"C:\\data", {Item(L"C", true), Item(L"D", true)});
    pane_->SetSelectedRows({0, 1});
    EXPECT_TRUE(Offers(173));
    EXPECT_TRUE(Offers(3910));
}

TEST_F(SelectionMenuTest, SearchResultsOfferOpenPathLast) {
    fs::DirEntry found = Item(L"x.txt", false);
    // The location of a search is not a folder, so the row has to carry its own full path.
    found.path = L"C:\\data\\x.txt";
    List(L"quorl:search:x", {found});
    pane_->SetSelectedRows({0});
    const std::vector<ui::FluentMenuItem> entries = BuildItemMenuItems(*state_, false, std::wstring());
    ASSERT_GE(entries.size(), 2u);
    // The index counts the unfiltered menu, including entries without an id, so Open path directly
    // follows the first entry.
    EXPECT_EQ(entries[1].id, 14u);
    EXPECT_EQ(entries[1].label, L"Open path");
}

TEST_F(SelectionMenuTest, TheRecycleBinOffersRestoreDeleteAndCopyPath) {
    List(L"quorl:recycle", {Item(L"old.txt", false), Item(L"older", true)});
    pane_->SetSelectedRows({0, 1});
    // Delete is an entry of its own here, with id 5. It never becomes a bar button, so the bar for
    // the same place shows only 175 and 9.
    EXPECT_EQ(MenuIds(), (std::vector<uint32_t>{175, 5, 9, 10}));
}

TEST_F(SelectionMenuTest, TheBarTakesItsButtonsFromTheMenu) {
    List(L"C:\\data", {Item(L"a", true), Item(L"b", true)});
    // Rows are listed but none is selected yet, and without a selection there are no buttons at
    // all.
    EXPECT_TRUE(BuildSelectionCommands(*state_).empty());
    pane_->SetSelectedRows({0, 1});
    const std::vector<SelectionBarButton> buttons = BuildSelectionCommands(*state_);
    // The menu offers two folders more commands than this; the list is cut after the sixth place.
    // That is why 178 can appear below as soon as one of the six drops out.
    ASSERT_EQ(Ids(buttons), (std::vector<int32_t>{3910, 3911, 183, 63, 9, 15}));
    EXPECT_EQ(buttons[0].label, L"New folder with selection");
    EXPECT_EQ(buttons[1].label, L"Ungroup folder");
    EXPECT_EQ(buttons[2].label, L"Compare side by side");
    EXPECT_EQ(buttons[3].label, L"Tags");
    EXPECT_EQ(buttons[4].label, L"Copy path (Ctrl+Shift+C)");
    EXPECT_EQ(buttons[4].glyph, L"\uE71B");

    // Copy path pinned to the toolbar leaves the bar at the next frame, and the Quick access pin of
    // the two folders moves up.
    state_->settings.toolbar_pins = 1u << 1;
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{3910, 3911, 183, 63, 15, 178}));
    state_->settings.toolbar_pins = 0;
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{3910, 3911, 183, 63, 9, 15}));
}

// The bar keeps its list between frames, so each step changes one thing the list depends on
// (selection, listing, places, location, pane) and leaves the others alone where it can. A list
// kept too long shows up as the previous step's ids.
TEST_F(SelectionMenuTest, TheBarFollowsEveryChangeOfWhatItIsBuiltFrom) {
    List(L"C:\\data", {Item(L"a", true), Item(L"b", true), Item(L"c.txt", false)});
    pane_->SetSelectedRows({0, 1});
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{3910, 3911, 183, 63, 9, 15}));

    // The same rows selected again count a new generation and keep the list.
    pane_->SetSelectedRows({0, 1});
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{3910, 3911, 183, 63, 9, 15}));

    pane_->SetSelectedRows({2});
    // Six is a maximum: a single file gives five buttons and the bar is not filled up with others.
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{63, 9, 7, 8, 57}));

    // A new listing under the same selection: the file row has become a folder, which can be
    // ungrouped.
    List(L"C:\\data", {Item(L"a", true), Item(L"b", true), Item(L"c", true)});
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{3911, 63, 9, 15, 178, 7}));

    // Pinning the folder turns its pin button into the unpin button, and the button runs the pin.
    state_->places.SetQuickAccessPinned({L"C:\\data\\c"}, true);
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{3911, 63, 9, 15, 179, 7}));
    // The argument is a position in the bar, not a command id: in the list just checked, position
    // 4 holds 179.
    RunSelectionBarButton(*state_, 4);
    EXPECT_TRUE(state_->places.quick_access_paths.empty()) << "unpinned by its button";
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{3911, 63, 9, 15, 178, 7}));

    // Another location with the selection left as it was.
    const uint64_t generation = pane_->selection_generation;
    // The path is set directly, without a new listing or selection. The check of the generation
    // proves that the location alone has to renew the buttons.
    pane_->path = L"quorl:recycle";
    ASSERT_EQ(pane_->selection_generation, generation);
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{175, 9}));

    // Another pane of the same window with an equal selection.
    app::Tab other;
    other.path = L"C:\\data";
    // Path, selected row and row names match the first pane, but here "c" is a file. Buttons kept
    // from the first pane would still offer the folder commands.
    other.SetListing(std::make_shared<std::vector<fs::DirEntry>>(
        std::vector<fs::DirEntry>{Item(L"a", false), Item(L"b", false), Item(L"c", false)}));
    other.SetSelectedRows({2});
    state_->activePane = &other;
    EXPECT_EQ(Ids(BuildSelectionCommands(*state_)), (std::vector<int32_t>{63, 9, 7, 8, 57}));
    // "other" is destroyed at the end of this body, before TearDown runs, so the state must stop
    // pointing at it here.
    state_->activePane = pane_.get();
}

TEST_F(SelectionMenuTest, TheFirstSevenTagsStandAsSwatchesBeforeTagsAndShowWhoCarriesThem) {
    List(L"C:\\data", {Item(L"a.txt", false), Item(L"b.txt", false)});
    pane_->SetSelectedRows({0, 1});
    const std::vector<uint32_t> untagged = MenuIds();
    EXPECT_EQ(std::count(untagged.begin(), untagged.end(), 63u), 1) << "without tags only Tags...";
    // Nine tags are two more than the swatches hold, so the row has to be cut to seven.
    for (int i = 0; i < 9; ++i) {
        app::TagEntry tag;
        tag.id = L"t" + std::to_wstring(i);
        tag.name = L"Tag " + std::to_wstring(i);
        // The three channels differ in every tag shown, so swapped channels would fail below: tag
        // 0 is 0x102030, which gives red 16/255, green 32/255 and blue 48/255.
        tag.rgb = 0x102030u * static_cast<uint32_t>(i + 1);
        state_->places.tags.push_back(tag);
    }
    // Tag 0 on both selected files, tag 1 on one of them, tag 2 on neither.
    for (const wchar_t* name : {L"C:\\data\\a.txt", L"C:\\data\\b.txt"}) {
        state_->places.tags[0].paths.push_back(app::CatalogPath(name));
    }
    state_->places.tags[1].paths.push_back(app::CatalogPath(L"C:\\data\\b.txt"));
    // The tags and their paths were put straight into the vectors, so the index has to be rebuilt
    // before the menu asks which files carry which tag.
    state_->places.RebuildTagIndex();

    const std::vector<ui::FluentMenuItem> entries = BuildItemMenuItems(*state_, false, std::wstring());
    // Both tag entries have id 63; only the swatch row has buttons, which tells them apart.
    const auto row = std::find_if(entries.begin(), entries.end(),
                                  [](const ui::FluentMenuItem& entry) { return entry.id == 63 && !entry.buttons.empty(); });
    ASSERT_NE(row, entries.end());
    ASSERT_NE(row + 1, entries.end());
    EXPECT_EQ((row + 1)->id, 63u);
    EXPECT_EQ((row + 1)->label, L"Tags...") << "the swatches stand right before Tags...";
    EXPECT_TRUE(row->enabled) << "the swatches can be chosen";
    ASSERT_EQ(row->buttons.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const ui::FluentMenuButton& swatch = row->buttons[i];
        // A swatch's id is 70 plus the tag's position, so the seven use 70 to 76.
        EXPECT_EQ(swatch.id, 70 + static_cast<int32_t>(i));
        const uint32_t rgb = state_->places.tags[i].rgb;
        EXPECT_FLOAT_EQ(swatch.color.r, static_cast<float>((rgb >> 16) & 0xFF) / 255.0f) << i;
        EXPECT_FLOAT_EQ(swatch.color.g, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f) << i;
        EXPECT_FLOAT_EQ(swatch.color.b, static_cast<float>(rgb & 0xFF) / 255.0f) << i;
        EXPECT_FLOAT_EQ(swatch.color.a, 1.0f);
        // Selected and partial exclude each other: tag 0 is on both files and is selected, tag 1
        // is on one of two and is partial, and tags 2 to 6 are neither.
        EXPECT_EQ(swatch.selected, i == 0) << "all carry tag " << i;
        EXPECT_EQ(swatch.partial, i == 1) << "some carry tag " << i;
    }

    // Drives carry no tags: neither the swatches nor Tags... are offered.
    fs::DirEntry drive = Item(L"C:", true, false, DRIVE_FIXED);
    drive.path = L"\\\\?\\C:\\";
    List(L"", {drive});
    pane_->SetSelectedRows({0});
    // The tags are still in the catalog, so 63 is missing because of the drive. The one check
    // covers the swatches too, as they share that id.
    EXPECT_FALSE(Offers(63));
}

TEST_F(SelectionMenuTest, RecentChangesAreOfferedForOneSelectedFolderAfterTheButtonRow) {
    const struct {
        const char* what;
        std::wstring location;
        std::vector<int32_t> rows;
        bool offered;
    } cases[] = {
        {"one folder", L"C:\\data", {0}, true},
        {"two folders", L"C:\\data", {0, 1}, false},
        {"a file", L"C:\\data", {2}, false},
        {"a folder row of a quorl: location", L"quorl:recent", {0}, false},
    };
    // All cases list the same three rows. The last one selects the same folder as the first, so
    // only its location can withdraw the entry.
    for (const auto& c : cases) {
        List(c.location, {Item(L"a", true), Item(L"b", true), Item(L"c.txt", false)});
        pane_->SetSelectedRows(c.rows);
        const std::vector<ui::FluentMenuItem> entries = BuildItemMenuItems(*state_, false, std::wstring());
        const auto recent = std::find_if(entries.begin(), entries.end(),
                                         [](const ui::FluentMenuItem& entry) { return entry.id == 180; });
        ASSERT_EQ(recent != entries.end(), c.offered) << c.what;
        if (c.offered) {
            // Guards the step back to the entry before it. That row is recognised by its buttons.
            ASSERT_NE(recent, entries.begin());
            EXPECT_FALSE((recent - 1)->buttons.empty()) << "right after the Cut/Copy/Delete/Rename row";
        }
    }
}

TEST_F(SelectionMenuTest, ThePinEntrySaysUnpinForASelectedWorkspaceAndUndoNamesTheStep) {
    List(L"C:\\data", {Item(L"proj", true), Item(L"c.txt", false)});
    app::Workspace workspace;
    // Equals the listed folder plus the name of row 0. For the file in row 1 no workspace matches,
    // so the entry offers to pin. The id is 57 either way, unlike the Quick access pin, which
    // switches between 178 and 179.
    workspace.root = L"C:\\data\\proj";
    state_->places.workspaces.push_back(workspace);
    const struct {
        int32_t row;
        const wchar_t* label;
    } cases[] = {{0, L"Unpin workspace"}, {1, L"Pin as workspace"}};
    for (const auto& c : cases) {
        pane_->SetSelectedRows({c.row});
        // With an undo step given, its name becomes the label of the last entry and the entry can
        // be chosen.
        const std::vector<ui::FluentMenuItem> entries = BuildItemMenuItems(*state_, true, L"Undo rename");
        const auto pin = std::find_if(entries.begin(), entries.end(),
                                      [](const ui::FluentMenuItem& entry) { return entry.id == 57; });
        ASSERT_NE(pin, entries.end());
        EXPECT_EQ(pin->label, c.label) << c.row;
        EXPECT_EQ(entries.back().id, 10u);
        EXPECT_EQ(entries.back().label, L"Undo rename");
        EXPECT_TRUE(entries.back().enabled);
    }
}

}  // namespace
}  // namespace quorl
