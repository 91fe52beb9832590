// The entries every menu is assembled from: access keys, the Undo entry, the New menu's fixed
// entries, the split layouts and the keyboard shortcuts entry; the item, background and Recycle
// Bin menus' fixed entries, the View, Sort by and Group by submenus, the recent-changes and window
// transfer entries with their places, the sidebar folder menu, and the folder that folder commands
// of a context menu act on.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/menu_builders.h"
#include "app/panes/window_ops/open_selection.h"
#include "fs/dir_entry.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

// A key of 0 stands for an entry without an access key. Keys are not unique across commands: 7 and
// 20 share R, and 19 and 175 share E, so this table does not tell whether two entries clash within
// one menu.
TEST(MenuBuildersTest, AccessKeysFollowTheCommandIdAndEntriesWithoutIdTakeTheirGlyphs) {
    const struct {
        uint32_t id;
        wchar_t key;
    } cases[] = {{1, L'O'},  {2, L'T'},   {3, L'C'},   {4, L'P'},   {5, L'D'}, {6, L'M'}, {7, L'R'}, {20, L'R'},
                 {9, L'A'},  {10, L'U'},  {19, L'E'},  {175, L'E'}, {176, L'B'}, {8, 0},  {11, 0},  {5000, 0}};
    for (const auto& c : cases) EXPECT_EQ(app::MenuAccessKey(c.id), c.key) << c.id;

    // Entries with id 0 open a submenu and have no command to look a key up by, so the glyph
    // decides: the same call with id 0 gives V, O or P for the view, sort and group glyphs, and 0
    // for the open glyph.
    EXPECT_EQ(MakeMenuItem(0, L"View", menu_glyph::kView).mnemonic, L'V');
    EXPECT_EQ(MakeMenuItem(0, L"Sort by", menu_glyph::kSort).mnemonic, L'O');
    EXPECT_EQ(MakeMenuItem(0, L"Group by", menu_glyph::kGroup).mnemonic, L'P');
    EXPECT_EQ(MakeMenuItem(0, L"Other", menu_glyph::kOpen).mnemonic, 0);
    // An id's own key wins over its glyph.
    EXPECT_EQ(MakeMenuItem(1, L"Open", menu_glyph::kView).mnemonic, L'O');
}

// The step's name is shown only if a step can be undone and the name is not empty. A name left
// over while nothing can be undone falls back to plain "Undo", and so does an available step
// without a name.
TEST(MenuBuildersTest, TheUndoEntryNamesTheStepOnlyWhenOneCanBeUndone) {
    test::UseTestStrings();
    const struct {
        bool available;
        std::wstring label;
        std::wstring shown;
    } cases[] = {{false, L"", L"Undo"},
                 {false, L"Undo rename", L"Undo"},
                 {true, L"", L"Undo"},
                 {true, L"Undo rename", L"Undo rename"}};
    for (const auto& c : cases) {
        const ui::FluentMenuItem undo = UndoMenuItem(c.available, c.label);
        EXPECT_EQ(undo.id, 10u);
        EXPECT_EQ(undo.label, c.shown) << c.label;
        EXPECT_EQ(undo.enabled, c.available) << c.label;
        EXPECT_EQ(undo.detail, L"Ctrl+Z");
        EXPECT_EQ(undo.mnemonic, L'U');
        EXPECT_FALSE(undo.separatorAfter);
    }
}

// Fixes the ids, labels and shortcuts of three small builders whose entries do not depend on the
// location.
TEST(MenuBuildersTest, NewMenuLayoutAndShortcutEntries) {
    test::UseTestStrings();
    const std::vector<ui::FluentMenuItem> fresh = NewSubmenuEntries();
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh[0].id, 11u);
    EXPECT_EQ(fresh[0].label, L"Folder");
    EXPECT_EQ(fresh[0].detail, L"Ctrl+Shift+N");
    EXPECT_EQ(fresh[1].id, 12u);
    EXPECT_EQ(fresh[1].label, L"Text document");
    EXPECT_EQ(fresh[2].id, 198u);
    EXPECT_EQ(fresh[2].label, L"Markdown document");

    // Starts at -1, which matches none of the five layouts, so that round proves the menu can be
    // built without a dot. From 0 to 4 the dot sits on the entry with that index.
    for (int32_t current = -1; current < 5; ++current) {
        const std::vector<ui::FluentMenuItem> layouts = LayoutMenu(current);
        ASSERT_EQ(layouts.size(), 7u);
        for (int32_t i = 0; i < 5; ++i) {
            // Ids count from 50 and icons from 1: the layout at index 2 has id 52 and icon 3. The
            // ids are the ones a chosen layout is dispatched with, so the order of the entries
            // cannot change without them.
            EXPECT_EQ(layouts[i].id, 50u + static_cast<uint32_t>(i));
            EXPECT_EQ(layouts[i].layoutIcon, i + 1);
            EXPECT_EQ(layouts[i].dot, i == current) << current;
        }
        EXPECT_TRUE(layouts[4].separatorAfter);
        EXPECT_EQ(layouts[5].id, 55u);
        EXPECT_EQ(layouts[6].id, 56u);
    }
    EXPECT_EQ(LayoutMenu(0)[2].detail, L"") << "stacked panes has no shortcut";
    EXPECT_EQ(LayoutMenu(0)[3].label, L"Three panes");

    const ui::FluentMenuItem keys = KeyboardShortcutsMenuItem();
    EXPECT_EQ(keys.id, 182u);
    EXPECT_EQ(keys.detail, L"Ctrl+/");
    EXPECT_EQ(keys.icon, menu_glyph::kKeyboard);
}

// Lists the ids in display order. Submenu headings and the button row have no command and show up
// as 0, which is why the expected lists below contain zeros.
std::vector<uint32_t> IdsOf(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& item : items) ids.push_back(item.id);
    return ids;
}

// Gives the indexes of the entries followed by a separator. {1, 3} means lines below the second
// and the fourth entry, so adding an entry near the top shifts the later numbers in the expected
// lists.
std::vector<size_t> SeparatorsOf(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<size_t> at;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].separatorAfter) at.push_back(i);
    }
    return at;
}

// Returns the first entry with this id or null. The pointer leads into the given vector, so it
// lasts only as long as that vector lives and is not changed.
const ui::FluentMenuItem* FindId(const std::vector<ui::FluentMenuItem>& items, uint32_t id) {
    for (const ui::FluentMenuItem& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// An entry's place among the entries; -1 when it is not there.
int32_t PlaceOf(const std::vector<ui::FluentMenuItem>& items, uint32_t id) {
    // Takes the first match; -1 lets a test table state "not there" in the same field as an index.
    const auto at = std::find_if(items.begin(), items.end(), [id](const ui::FluentMenuItem& item) { return item.id == id; });
    return at == items.end() ? -1 : static_cast<int32_t>(at - items.begin());
}

// The base menu in both shapes, with and without a selected folder. Open in new tab, id 15, is the
// only entry that comes and goes, and since it stands at index 2 the separators after it move up
// by one: {1, 5, 7, 8} becomes {1, 4, 6, 7}.
TEST(MenuBuildersTest, TheItemMenuBaseListsItsEntriesInOrderWithTheUndoStep) {
    test::UseTestStrings();
    const struct {
        const char* what;
        bool undo;
        bool folder;
        std::vector<uint32_t> ids;
        std::vector<size_t> separators;
    } cases[] = {
        {"a folder selected", true, true, {1, 0, 15, 9, 8, 7, 57, 58, 63, 10}, {1, 5, 7, 8}},
        {"no folder selected: no Open in new tab", false, false, {1, 0, 9, 8, 7, 57, 58, 63, 10}, {1, 4, 6, 7}},
    };
    for (const auto& c : cases) {
        const std::vector<ui::FluentMenuItem> items = ItemMenuBase(c.undo, L"Undo rename", c.folder);
        EXPECT_EQ(IdsOf(items), c.ids) << c.what;
        EXPECT_EQ(SeparatorsOf(items), c.separators) << c.what;
        // Undo closes the base menu in both shapes, so it can be read from the end without knowing
        // how many entries come before it.
        const ui::FluentMenuItem& undo = items.back();
        EXPECT_EQ(undo.label, c.undo ? L"Undo rename" : L"Undo") << c.what;
        EXPECT_EQ(undo.enabled, c.undo) << c.what;
    }
    const std::vector<ui::FluentMenuItem> items = ItemMenuBase(false, L"", true);
    EXPECT_EQ(items[0].label, L"Open");
    EXPECT_EQ(items[0].mnemonic, L'O');
    EXPECT_EQ(items[0].icon, menu_glyph::kOpen);
    // The inline row keeps the buttons of the commands that run, with their keys.
    const struct {
        int32_t id;
        const wchar_t* glyph;
        wchar_t key;
    } buttons[] = {{2, menu_glyph::kCut, L'T'}, {3, menu_glyph::kCopy, L'C'}, {5, menu_glyph::kDelete, L'D'},
                   {6, menu_glyph::kRename, L'M'}};
    // The expected row is filtered by the same MenuCommandAvailable that tells which commands run,
    // so the test holds whatever that set is. Comparing whole lists also pins the order: cut,
    // copy, delete, rename.
    std::vector<int32_t> expected;
    for (const auto& b : buttons) {
        if (MenuCommandAvailable(b.id)) expected.push_back(b.id);
    }
    std::vector<int32_t> shown;
    for (const ui::FluentMenuButton& button : items[1].buttons) {
        shown.push_back(button.id);
        // Glyph and key are looked up by id and not by position, because a button left out shifts
        // the ones behind it.
        for (const auto& b : buttons) {
            if (b.id == button.id) {
                EXPECT_EQ(button.glyph, b.glyph) << b.id;
                EXPECT_EQ(button.mnemonic, b.key) << b.id;
            }
        }
    }
    EXPECT_EQ(shown, expected);
    // The second entry is the row itself: it has no label and exists for its buttons.
    EXPECT_TRUE(items[1].label.empty());
    const ui::FluentMenuItem* copy_path = FindId(items, 9);
    ASSERT_NE(copy_path, nullptr);
    EXPECT_EQ(copy_path->detail, L"Ctrl+Shift+C");
    EXPECT_EQ(copy_path->mnemonic, L'A');
    const ui::FluentMenuItem* properties = FindId(items, 7);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->detail, L"Alt+Enter");
    EXPECT_EQ(properties->mnemonic, L'R');
    EXPECT_EQ(FindId(items, 63)->label, L"Tags...");
    EXPECT_EQ(FindId(items, 57)->icon, menu_glyph::kWorkspace);
    // Commands whose routines are not part of the program are shown disabled.
    for (const uint32_t id : {57u, 58u, 63u}) {
        EXPECT_EQ(FindId(items, id)->enabled, MenuCommandAvailable(static_cast<int32_t>(id))) << id;
    }
}

// The bin's three menus: for selected items, for the background and for the bin's own entry
// elsewhere. What they offer depends on whether an undo step exists and whether the bin holds
// something.
TEST(MenuBuildersTest, TheRecycleBinMenusOfferWhatTheBinAllows) {
    test::UseTestStrings();
    // Delete keeps id 5 but is labelled "Delete permanently" here, since an item already in the
    // bin has nowhere further to go.
    const std::vector<ui::FluentMenuItem> rows = RecycleItemMenu(true, L"Undo delete");
    EXPECT_EQ(IdsOf(rows), (std::vector<uint32_t>{175, 5, 9, 10}));
    EXPECT_EQ(SeparatorsOf(rows), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(rows[0].label, L"Restore");
    EXPECT_EQ(rows[0].mnemonic, L'E');
    EXPECT_EQ(rows[1].label, L"Delete permanently");
    EXPECT_EQ(rows[1].detail, L"Del");
    EXPECT_EQ(rows[3].label, L"Undo delete");

    // Both states of the bin run through the same checks: the entries and their order stay as they
    // are, and only Empty and Restore all are switched with the content. Undo stays disabled in
    // both rounds because no step is passed in.
    for (const bool full : {false, true}) {
        const std::vector<ui::FluentMenuItem> background = RecycleBackgroundMenu(false, L"", full);
        EXPECT_EQ(IdsOf(background), (std::vector<uint32_t>{176, 193, 10}));
        EXPECT_EQ(SeparatorsOf(background), (std::vector<size_t>{1}));
        EXPECT_EQ(background[0].label, L"Empty Recycle Bin");
        EXPECT_EQ(background[0].mnemonic, L'B');
        EXPECT_EQ(background[1].label, L"Restore all items");
        EXPECT_EQ(background[0].enabled, full) << "empty only what holds something";
        EXPECT_EQ(background[1].enabled, full);
        EXPECT_FALSE(background[2].enabled) << "no undo step";

        const std::vector<ui::FluentMenuItem> place = RecycleBinEntryMenu(full);
        EXPECT_EQ(IdsOf(place), (std::vector<uint32_t>{177, 176}));
        EXPECT_EQ(place[0].label, L"Open");
        EXPECT_EQ(place[1].enabled, full);
    }
}

TEST(MenuBuildersTest, TheBackgroundMenuGetsItsViewEntriesInFrontAndTheFolderPropertiesAtTheEnd) {
    test::UseTestStrings();
    // The background menu before the view entries are added. Index 2 is Paste, id 4; the
    // separators fall after ids 12, 9, 18, 8 and 58.
    const std::vector<ui::FluentMenuItem> base = BackgroundMenuBase(false, false, L"");
    EXPECT_EQ(IdsOf(base), (std::vector<uint32_t>{11, 12, 4, 9, 16, 17, 18, 8, 57, 58, 10}));
    EXPECT_EQ(SeparatorsOf(base), (std::vector<size_t>{1, 3, 6, 7, 9}));
    EXPECT_FALSE(base[2].enabled) << "Paste as given";
    EXPECT_EQ(base[2].mnemonic, L'P');
    EXPECT_EQ(base[2].detail, L"Ctrl+V");
    EXPECT_EQ(base[6].label, L"Select by pattern\u2026");
    EXPECT_EQ(base[6].detail, L"Ctrl+Shift+A");
    // A paste that would be possible is still disabled if its command is not available: the
    // argument alone does not enable the entry.
    EXPECT_EQ(BackgroundMenuBase(true, false, L"")[2].enabled, MenuCommandAvailable(4));

    // The zeros in front are the submenus View, Sort by and, with grouping, Group by. Refresh, id
    // 19, follows them, and Properties, id 20, is appended only for a real folder.
    const struct {
        const char* what;
        bool grouping;
        bool properties;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"a real folder", true, true, {0, 0, 0, 19, 11, 12, 4, 9, 16, 17, 18, 8, 57, 58, 10, 20}},
        {"no grouping, no folder", false, false, {0, 0, 19, 11, 12, 4, 9, 16, 17, 18, 8, 57, 58, 10}},
    };
    for (const auto& c : cases) {
        ViewMenuState view;
        view.grouping_enabled = c.grouping;
        view.folder_properties = c.properties;
        // Built anew for each case, as PrependViewEntries changes the vector it is given and a
        // second call would add its entries twice.
        std::vector<ui::FluentMenuItem> items = BackgroundMenuBase(false, false, L"");
        PrependViewEntries(items, view);
        EXPECT_EQ(IdsOf(items), c.ids) << c.what;
        EXPECT_EQ(items[0].icon, menu_glyph::kView) << c.what;
        EXPECT_EQ(items[0].mnemonic, L'V');
        EXPECT_EQ(items[1].mnemonic, L'O');
        // Refresh stands right behind the submenus, so its index equals their number: 3 with
        // grouping, 2 without.
        const size_t refresh = c.grouping ? 3 : 2;
        EXPECT_EQ(items[refresh].detail, L"F5");
        EXPECT_TRUE(items[refresh].separatorAfter);
        // The line below Undo is set only when Properties follows; without it Undo is the last
        // entry and a separator would have nothing below it.
        EXPECT_EQ(FindId(items, 10)->separatorAfter, c.properties) << "Undo is separated from Properties";
        if (c.properties) {
            EXPECT_EQ(items.back().label, L"Properties");
            EXPECT_EQ(items.back().mnemonic, L'R');
        }
    }
    ViewMenuState starred;
    starred.sort_enabled = false;
    std::vector<ui::FluentMenuItem> items;
    // An empty vector is enough here: the view entries come out alone, with Sort by at index 1.
    PrependViewEntries(items, starred);
    EXPECT_FALSE(items[1].enabled) << "no sorting in the starred view";
}

// Ids, dot, icon scale and shortcut of the eight view modes, followed by the details pane entry
// and, in a real folder, one entry more.
TEST(MenuBuildersTest, TheViewSubmenuMarksTheModeAndTheDetailsPane) {
    test::UseTestStrings();
    const float scales[] = {1.16f, 1.0f, 0.82f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // One flag drives both the details pane's check and the folder entry, which gives 8 + 1 = 9
    // entries in the first round and 8 + 1 + 1 = 10 in the second.
    for (const bool folder : {false, true}) {
        ViewMenuState view;
        view.view_mode = 3;
        view.details_pane_shown = folder;
        view.folder_properties = folder;
        const std::vector<ui::FluentMenuItem> items = ViewSubmenu(view);
        ASSERT_EQ(items.size(), folder ? 10u : 9u);
        for (uint32_t mode = 0; mode < 8; ++mode) {
            EXPECT_EQ(items[mode].id, 80 + mode);
            EXPECT_EQ(items[mode].dot, mode == 3) << mode;
            EXPECT_FLOAT_EQ(items[mode].iconScale, scales[mode]) << mode;
            // The shortcut counts from 1 while modes count from 0: mode 0 shows Ctrl+Shift+1 and
            // mode 7 Ctrl+Shift+8.
            EXPECT_EQ(items[mode].detail, L"Ctrl+Shift+" + std::to_wstring(mode + 1));
        }
        // Modes 0 and 2 have the same glyph and differ by iconScale alone, 1.16 against 0.82, so a
        // change to the scales would make them look alike.
        EXPECT_EQ(items[0].icon, items[2].icon) << "the icon sizes share a glyph";
        EXPECT_TRUE(items[7].separatorAfter);
        EXPECT_EQ(items[8].id, 101u);
        EXPECT_EQ(items[8].isChecked, folder);
        // The separator after the details pane entry is there only when the folder entry, id 194,
        // comes below it.
        EXPECT_EQ(items[8].separatorAfter, folder);
        if (folder) {
            EXPECT_EQ(items[9].id, 194u);
            EXPECT_EQ(items[9].icon, menu_glyph::kSelect);
        }
    }
}

TEST(MenuBuildersTest, TheSortSubmenuOffersTheColumnsOfTheLocation) {
    test::UseTestStrings();
    // A single folder has columns 31 and 32 between 22 and 23; a list spanning several folders has
    // column 25 instead. The direction entries 26 and 27 and the folder placements 28 to 30 are
    // the same in each case.
    const struct {
        const char* what;
        bool multi_folder;
        bool type_and_path_off;
        std::vector<uint32_t> ids;
        std::vector<uint32_t> disabled;
    } cases[] = {
        {"a folder", false, false, {21, 22, 31, 32, 23, 24, 26, 27, 28, 29, 30}, {}},
        {"a search with content results", true, false, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}, {}},
        {"a saved search without content results", true, true, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}, {23, 25}},
    };
    for (const auto& c : cases) {
        ViewMenuState view;
        view.multi_folder = c.multi_folder;
        view.type_and_path_sort_disabled = c.type_and_path_off;
        // Each of the three groups gets one dot: column 3 gives 21 + 3 = 24, descending gives 27,
        // and placement 1 gives 28 + 1 = 29. The dot follows the id and not the position, as 24 is
        // at index 5 in a folder but at index 3 in a search.
        view.sort_column = 3;
        view.descending = true;
        view.folder_placement = 1;
        const std::vector<ui::FluentMenuItem> items = SortSubmenu(view);
        EXPECT_EQ(IdsOf(items), c.ids) << c.what;
        std::vector<uint32_t> disabled;
        for (const ui::FluentMenuItem& item : items) {
            // Required of each entry, dotted or not, and not just of the three that carry a mark.
            EXPECT_TRUE(item.markerColumn) << c.what;
            if (!item.enabled) disabled.push_back(item.id);
        }
        EXPECT_EQ(disabled, c.disabled) << c.what;
        // The index of the last column entry: six columns end at index 5, five at index 4. The two
        // direction entries follow, so the second separator comes 2 later, after index 7 or 6.
        const size_t last_column = c.multi_folder ? 4 : 5;
        EXPECT_EQ(SeparatorsOf(items), (std::vector<size_t>{last_column, last_column + 2})) << c.what;
        std::vector<uint32_t> dots;
        for (const ui::FluentMenuItem& item : items) {
            if (item.dot) dots.push_back(item.id);
        }
        EXPECT_EQ(dots, (std::vector<uint32_t>{24, 27, 29})) << c.what;
    }
    // With sorting switched off the entries remain listed but are neither enabled nor dotted,
    // although the state still holds a sort column and a placement.
    ViewMenuState off;
    off.sort_enabled = false;
    for (const ui::FluentMenuItem& item : SortSubmenu(off)) {
        EXPECT_FALSE(item.enabled) << item.id;
        EXPECT_FALSE(item.dot) << item.id;
    }
}

// Tag, id 191, and location, id 192, compete for the same place at index 4, so the first separator
// does not move between the two kinds of location.
TEST(MenuBuildersTest, GroupByOffersTagOrLocationNeverBoth) {
    test::UseTestStrings();
    const struct {
        const char* what;
        bool location;
        bool apply;
        std::vector<uint32_t> ids;
        size_t separator;
    } cases[] = {
        {"a folder", false, true, {187, 188, 189, 190, 191, 186, 195}, 4},
        {"a tag location", true, false, {187, 188, 189, 190, 192, 186}, 4},
    };
    for (const auto& c : cases) {
        ViewMenuState view;
        view.grouping_enabled = true;
        view.location_grouping = c.location;
        view.apply_grouping_offered = c.apply;
        // Mode 6 belongs to id 192. In the folder case that entry is not offered, so FindId
        // returns null and the expectation then holds only because no location grouping was asked
        // for.
        view.group_mode = 6;
        const ui::FluentMenuItem entry = GroupByEntry(view);
        EXPECT_EQ(entry.id, 0u);
        EXPECT_EQ(entry.label, L"Group by");
        EXPECT_EQ(entry.mnemonic, L'P');
        EXPECT_EQ(IdsOf(entry.submenu), c.ids) << c.what;
        EXPECT_TRUE(entry.submenu[c.separator].separatorAfter) << c.what;
        // Index 5 is id 186; the line below it appears only when the apply entry, id 195, follows.
        EXPECT_EQ(entry.submenu[5].separatorAfter, c.apply) << c.what;
        const ui::FluentMenuItem* location = FindId(entry.submenu, 192);
        EXPECT_EQ(location != nullptr && location->dot, c.location) << "the dot on the current mode";
    }
    // Mode 1 is set while grouping stays at its default, off: the heading and its entries are
    // disabled, and the current mode gets no dot.
    ViewMenuState off;
    off.group_mode = 1;
    const ui::FluentMenuItem entry = GroupByEntry(off);
    EXPECT_FALSE(entry.enabled);
    for (const ui::FluentMenuItem& item : entry.submenu) {
        EXPECT_FALSE(item.enabled);
        EXPECT_FALSE(item.dot);
    }
}

// The entry's place is found by three rules tried in turn: right after the button row, else before
// Undo, else at the end. A quorl: location or an empty folder gets no entry, even if a button row
// is there.
TEST(MenuBuildersTest, RecentChangesGoAfterTheButtonRowElseBeforeUndoAndNeverForAVirtualLocation) {
    test::UseTestStrings();
    // This row has a button and no id set, so the buttons are what it can be recognised by.
    ui::FluentMenuItem row;
    row.buttons.push_back(ui::FluentMenuButton{});
    const auto entry = [](uint32_t id) {
        ui::FluentMenuItem item;
        item.id = id;
        return item;
    };
    // The three real folders arrive at place 2 by different rules: the row at index 1 plus one,
    // Undo's former index 2, and the end of a list of two. In the second case Properties, id 20,
    // comes after Undo and has no say in the place.
    const struct {
        const char* what;
        std::vector<ui::FluentMenuItem> items;
        std::wstring folder;
        int32_t place;
    } cases[] = {
        {"after the button row", {entry(1), row, entry(9), entry(10)}, L"C:\\data", 2},
        {"before Undo", {entry(11), entry(9), entry(10), entry(20)}, L"C:\\data", 2},
        {"at the end", {entry(11), entry(9)}, L"C:\\data", 2},
        {"not for a quorl: location", {entry(1), row, entry(10)}, L"quorl:changes:C:\\data", -1},
        {"not without a folder", {entry(1), row, entry(10)}, L"", -1},
    };
    for (const auto& c : cases) {
        // A copy, because the insertion changes the vector and the table is const.
        std::vector<ui::FluentMenuItem> items = c.items;
        InsertRecentChangesEntry(items, c.folder);
        EXPECT_EQ(PlaceOf(items, 180), c.place) << c.what;
        if (c.place >= 0) {
            const ui::FluentMenuItem& added = items[static_cast<size_t>(c.place)];
            EXPECT_EQ(added.label, L"View recent folder changes");
            EXPECT_EQ(added.icon, menu_glyph::kRecentChanges);
            EXPECT_EQ(added.enabled, MenuCommandAvailable(180));
        }
    }
}

// Two headings, Copy to window and Move to window, are inserted next to each other, each with a
// submenu of the other windows' folders. Copy path decides the place if present, else whichever of
// Properties and Undo comes first, else the end.
TEST(MenuBuildersTest, WindowTransfersListAtMost32FoldersBeforeCopyPathElsePropertiesOrUndo) {
    test::UseTestStrings();
    std::vector<std::wstring> forty;
    // Forty folders exceed the limit of 32, and the long path prefix shows that labels and details
    // are made from the plain path.
    for (int i = 0; i < 40; ++i) forty.push_back(L"\\\\?\\C:\\work\\folder" + std::to_wstring(i));
    const auto entry = [](uint32_t id) {
        ui::FluentMenuItem item;
        item.id = id;
        return item;
    };
    // The place is the index at which Copy to window lands. In {1, 7, 9, 10} it is 2, so Copy path
    // wins over Properties although that stands earlier; in {1, 10, 7} it is 1, as Undo comes
    // before Properties.
    const struct {
        const char* what;
        std::vector<uint32_t> ids;
        size_t place;
    } cases[] = {
        {"before Copy path", {1, 7, 9, 10}, 2},
        {"before Properties", {1, 7, 10}, 1},
        {"before Undo", {1, 10, 7}, 1},
        {"at the end", {1, 15}, 2},
    };
    for (const auto& c : cases) {
        std::vector<ui::FluentMenuItem> items;
        for (const uint32_t id : c.ids) items.push_back(entry(id));
        InsertWindowTransferEntries(items, forty, false);
        ASSERT_EQ(items.size(), c.ids.size() + 2) << c.what;
        const ui::FluentMenuItem& copy = items[c.place];
        const ui::FluentMenuItem& move = items[c.place + 1];
        EXPECT_EQ(copy.label, L"Copy to window") << c.what;
        EXPECT_EQ(move.label, L"Move to window") << c.what;
        EXPECT_EQ(copy.id, 0u);
        EXPECT_EQ(copy.icon, menu_glyph::kCopy);
        EXPECT_EQ(move.icon, menu_glyph::kCut);
        EXPECT_TRUE(copy.enabled);
        EXPECT_FALSE(move.enabled) << "move enabled as given";
        ASSERT_EQ(copy.submenu.size(), 32u);
        ASSERT_EQ(move.submenu.size(), 32u);
        for (uint32_t i = 0; i < 32; ++i) {
            // Copy ids run from 5000 to 5031 and move ids from 5032 to 5063, so the limit of 32 is
            // what keeps the two ranges apart: a copy entry at index 32 would have id 5032, the
            // first move entry.
            EXPECT_EQ(copy.submenu[i].id, 5000 + i);
            EXPECT_EQ(move.submenu[i].id, 5032 + i);
            // The label is the last part of the path and the detail the whole path: for index 7
            // these are "folder7" and "C:\\work\\folder7".
            EXPECT_EQ(copy.submenu[i].label, L"folder" + std::to_wstring(i));
            EXPECT_EQ(copy.submenu[i].detail, L"C:\\work\\folder" + std::to_wstring(i)) << "shown without its prefix";
            EXPECT_EQ(copy.submenu[i].tooltip, copy.submenu[i].detail);
            EXPECT_EQ(copy.submenu[i].icon, menu_glyph::kWorkspace);
        }
    }
    // Without a destination nothing is inserted, even though moving is allowed here, so the menu
    // does not show two headings with empty submenus.
    std::vector<ui::FluentMenuItem> none = {entry(9)};
    InsertWindowTransferEntries(none, {}, true);
    EXPECT_EQ(none.size(), 1u) << "no other window, no transfer entries";
    // "D:\\" has no part after its last separator to use as a name. Copy path stood at index 0, so
    // the headings are now at 0 and 1, the second being Move, enabled as passed.
    std::vector<ui::FluentMenuItem> root = {entry(9)};
    InsertWindowTransferEntries(root, {L"D:\\"}, true);
    EXPECT_EQ(root[0].submenu[0].label, L"D:\\") << "a root is named by its whole path";
    EXPECT_TRUE(root[1].enabled);
}

// The short form is the beginning of the full one: Open in new tab, Open and Copy path keep their
// order, and Copy, terminal and Properties are added behind them. The separators {1, 3} fall after
// Open and after Copy.
TEST(MenuBuildersTest, TheSidebarFolderMenuAddsCopyTerminalAndPropertiesWhenFull) {
    test::UseTestStrings();
    EXPECT_EQ(IdsOf(SidebarFolderMenu(false)), (std::vector<uint32_t>{15, 1, 9}));
    const std::vector<ui::FluentMenuItem> full = SidebarFolderMenu(true);
    EXPECT_EQ(IdsOf(full), (std::vector<uint32_t>{15, 1, 9, 3, 8, 7}));
    EXPECT_EQ(SeparatorsOf(full), (std::vector<size_t>{1, 3}));
    EXPECT_EQ(full[3].label, L"Copy");
    EXPECT_EQ(full[3].mnemonic, L'C');
}

// Makes a row with a name and a folder flag only. Path, link target and the other fields keep
// their defaults, so each test row states just the field it is about.
fs::DirEntry Row(const wchar_t* name, bool folder) {
    fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = folder;
    return entry;
}

// Tells which folder a command such as opening a terminal gets from a context menu; an empty
// result means that there is none. The rows below differ in where their path comes from: the
// location plus the name, a path of their own, or a link's target.
TEST(MenuBuildersTest, TheContextFolderIsTheOneSelectedFolderOrTheRealFolderOfTheBackground) {
    fs::DirEntry mixed = Row(L"found", true);
    mixed.path = L"D:\\elsewhere\\found";
    // The link itself is a file, so its target's flag must be what makes it count as a folder. The
    // result is the target as stored, long path prefix included.
    fs::DirEntry link = Row(L"to docs.lnk", false);
    link.link_target_path = L"\\\\?\\D:\\docs";
    link.link_target_is_directory = true;
    // Has a target but leaves link_target_is_directory unset, which sets it apart from the link
    // above.
    fs::DirEntry file_link = Row(L"to file.lnk", false);
    file_link.link_target_path = L"\\\\?\\D:\\a.txt";
    // Flagged as a directory and having a stored path, yet it yields no folder: a deleted item's
    // place in the bin is not one for commands to act on.
    fs::DirEntry deleted = Row(L"gone", true);
    deleted.stored_path = L"C:\\$Recycle.Bin\\$Rxyz";
    fs::DirEntry missing = Row(L"moved", true);
    missing.missing = true;
    fs::DirEntry virtual_row = Row(L"tag", true);
    virtual_row.path = L"quorl:tag:red";
    // The table below selects by index into this list: 0 is "sub", 2 the row with its own path, 3
    // and 4 the links, 5 to 7 the deleted, the missing and the virtual row. A new row belongs at
    // the end, or these numbers shift.
    const std::vector<fs::DirEntry> rows = {Row(L"sub", true), Row(L"a.txt", false), mixed, link, file_link,
                                            deleted, missing, virtual_row};
    // The first case selects a file and still expects "C:\\data", because the background ignores
    // the selection. The root case joins "C:\\" and "sub" into "C:\\sub" without doubling the
    // separator. The last case has neither a path in the row nor a real location to join its name
    // to, so the result is empty.
    const struct {
        const char* what;
        std::wstring location;
        std::vector<int32_t> selected;
        bool background;
        std::wstring folder;
    } cases[] = {
        {"the background of a real folder", L"C:\\data", {1}, true, L"C:\\data"},
        {"the background of a virtual location", L"quorl:search:x", {}, true, L""},
        {"the background of This PC", L"", {}, true, L""},
        {"one selected folder", L"C:\\data", {0}, false, L"C:\\data\\sub"},
        {"one selected folder of a root", L"C:\\", {0}, false, L"C:\\sub"},
        {"one selected file", L"C:\\data", {1}, false, L""},
        {"two rows", L"C:\\data", {0, 2}, false, L""},
        {"nothing selected", L"C:\\data", {}, false, L""},
        {"a folder of a mixed listing", L"quorl:search:x", {2}, false, L"D:\\elsewhere\\found"},
        {"a link to a folder", L"C:\\data", {3}, false, L"\\\\?\\D:\\docs"},
        {"a link to a file", L"C:\\data", {4}, false, L""},
        {"a deleted folder", L"quorl:recycle", {5}, false, L""},
        {"a folder moved away", L"C:\\data", {6}, false, L""},
        {"a row that names a quorl: location", L"C:\\data", {7}, false, L""},
        {"a folder row of a virtual location without a path", L"quorl:recent", {0}, false, L""},
    };
    for (const auto& c : cases) {
        app::Tab pane;
        pane.path = c.location;
        // Each case gets its own pane and its own copy of the rows. The listing is set before the
        // selection, whose numbers refer to its rows.
        pane.SetListing(std::make_shared<std::vector<fs::DirEntry>>(rows));
        pane.SetSelectedRows(c.selected);
        EXPECT_EQ(ContextFolderPath(pane, c.background), c.folder) << c.what;
    }
}

}  // namespace
}  // namespace quorl
