// The item menu adapted to drives, servers and network locations: a full fixture menu is handed to
// AddDriveMenuItems with fixture selections of the drive list (fixed, USB, optical, removable,
// network and locked drives), a bare server, the network locations view and the Recycle Bin, and
// the entries it keeps, removes and inserts are compared with what each selection should offer.
// The drive types and the storage bus of the fixed drives come from fixture queries.

#include "app/commands/drive_menu_items.h"

#include <windows.h>

#include <dwrite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/drive_commands.h"
#include "app/commands/item_menu_items.h"
#include "app/places/places_catalog.h"
#include "app/window/app_state.h"
#include "fs/dir_entry.h"
#include "fs/drive_type.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

// The fixture machine: C: an internal SATA disk, U: a USB disk and M: a card reader that Windows
// both count as fixed, D: a DVD drive, F: a USB stick, Z: a mapped share.
UINT FixtureDriveType(wchar_t letter) {
    switch (letter) {
        case L'C': case L'E': case L'M': case L'U': return DRIVE_FIXED;
        case L'D': return DRIVE_CDROM;
        case L'F': return DRIVE_REMOVABLE;
        case L'Z': return DRIVE_REMOTE;
        // A letter the fixture does not know reads as a drive without a root, so a wrong letter in
        // a case cannot pass for a real drive.
        default: return DRIVE_NO_ROOT_DIR;
    }
}

// Answers for the letters that count as fixed and returns false for the others, leaving facts
// untouched. U: and M: differ from C: in one way each that matters to the cases: U: has another
// bus, M: has the removable media flag set. Both are expected to offer Eject, while C: and E: are
// not.
bool FixtureStorageDevice(wchar_t letter, StorageDeviceFacts& facts) {
    switch (letter) {
        case L'C': case L'E': facts = StorageDeviceFacts{11, false}; return true;  // SATA
        case L'U': facts = StorageDeviceFacts{7, false}; return true;              // USB
        case L'M': facts = StorageDeviceFacts{8, true}; return true;               // RAID, removable media
        default: return false;
    }
}

fs::DirEntry DriveRow(wchar_t letter, uint8_t type, bool locked = false) {
    fs::DirEntry entry;
    entry.name = std::wstring(L"Drive (") + letter + L":)";
    entry.path = std::wstring(L"\\\\?\\") + letter + L":\\";
    entry.is_directory = true;
    entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    entry.drive_type = type;
    entry.drive_locked = locked;
    return entry;
}

// Makes a folder row whose name is its whole path. It sets no drive type, and a test that needs a
// file has to clear is_directory itself.
fs::DirEntry PathRow(const wchar_t* path) {
    fs::DirEntry entry;
    entry.name = path;
    entry.path = path;
    entry.is_directory = true;
    return entry;
}

// The label is built from the id, "Entry 8" for 8, and the icon is the same for all, so an
// inserted entry with its own text and glyph cannot be mistaken for one of these.
ui::FluentMenuItem Entry(uint32_t id) {
    ui::FluentMenuItem item;
    item.id = id;
    item.label = L"Entry " + std::to_wstring(id);
    item.icon = L"\uE8A7";
    return item;
}

// The own entries of a full item menu: Open, the Cut/Copy/Delete/Rename row, Open in new tab, Copy
// path, Open terminal here, Properties, the pins, Tags..., Batch rename, the grouping commands,
// View recent folder changes, the Quick access pins and Undo.
std::vector<ui::FluentMenuItem> FullMenu() {
    std::vector<ui::FluentMenuItem> items;
    items.push_back(Entry(1));
    // The row gets no id, so Ids reports it as 0. A 0 in an expected list therefore means that the
    // row of buttons is still in the menu.
    ui::FluentMenuItem row;
    for (const int32_t id : {2, 3, 5, 6}) {
        ui::FluentMenuButton button;
        button.id = id;
        row.buttons.push_back(button);
    }
    // The row ends the first group. When adapting takes away its last button the row goes too, and
    // the separator has to pass to the entry before it; the expected separator lists check this.
    row.separatorAfter = true;
    items.push_back(row);
    // The order counts, because the tests compare whole id lists: an entry that moved fails as
    // surely as one that is missing.
    for (const uint32_t id : {15u, 9u, 8u, 7u, 57u, 58u, 63u, 173u, 3910u, 3911u, 180u, 178u, 179u, 10u}) {
        items.push_back(Entry(id));
    }
    return items;
}

// Lists the entries in menu order, cast to the signed type of the expected lists. The buttons
// inside a row are not included; RowButtons reads those.
std::vector<int32_t> Ids(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<int32_t> ids;
    for (const ui::FluentMenuItem& item : items) ids.push_back(static_cast<int32_t>(item.id));
    return ids;
}

std::vector<int32_t> RowButtons(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<int32_t> ids;
    for (const ui::FluentMenuItem& item : items) {
        // A row is recognised by having no id and at least one button, so an ordinary entry that
        // carries buttons of its own would not be counted.
        if (item.id != 0 || item.buttons.empty()) continue;
        for (const ui::FluentMenuButton& button : item.buttons) ids.push_back(button.id);
    }
    return ids;
}

// The ids of the entries that end their group.
std::vector<int32_t> Separated(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<int32_t> ids;
    for (const ui::FluentMenuItem& item : items) {
        // The button row appears here as 0, as in Ids, so {3903, 0} means that the inserted
        // entries form one group and the row ends the next.
        if (item.separatorAfter) ids.push_back(static_cast<int32_t>(item.id));
    }
    return ids;
}

// Holds a window state with one pane and swaps the two drive queries for the fixture ones, so no
// result depends on the machine's drives. A test calls Show to set up the pane and then Adapted to
// run a menu through DescribeSelection and AddDriveMenuItems.
class DriveMenuItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        // Both replace calls hand back the query that was in place. It is kept because the
        // replacement outlives this fixture and TearDown has to put the old one back.
        previous_types_ = fs::ReplaceDriveTypeQuery(&FixtureDriveType);
        previous_devices_ = ReplaceStorageDeviceQuery(&FixtureStorageDevice);
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        pane_ = std::make_unique<app::Tab>();
        state_->activePane = pane_.get();
        // The one saved network location. It is what makes the row \\srv\saved offer Unpin while
        // \\srv\found, otherwise alike, keeps the ordinary network pin.
        app::NetworkPlace saved;
        saved.unc = L"\\\\srv\\saved";
        state_->places.network_places.push_back(saved);
    }

    void TearDown() override {
        // The state holds a plain pointer to the pane. pane_ is declared after state_ and so
        // destroyed first, which would leave that pointer dangling while the state is taken down.
        state_->activePane = nullptr;
        ReplaceStorageDeviceQuery(previous_devices_);
        fs::ReplaceDriveTypeQuery(previous_types_);
    }

    // The selected numbers are positions in rows, so the listing is set before them. The caret
    // goes to the first selected row, or to -1 when nothing is selected.
    void Show(const std::wstring& location, const std::vector<fs::DirEntry>& rows, const std::vector<int32_t>& selected) {
        pane_->path = location;
        // The pane gets its own copy of the rows, so the shared fixture list stays as it is from
        // case to case.
        pane_->SetListing(std::make_shared<std::vector<fs::DirEntry>>(rows));
        pane_->SetSelectedRows(selected);
        pane_->caret = selected.empty() ? -1 : selected.front();
    }

    // Takes the menu by value, so the caller's list is unchanged and the adapted copy is returned.
    // The places are passed along because whether a location is saved cannot be told from the pane
    // alone.
    std::vector<ui::FluentMenuItem> Adapted(std::vector<ui::FluentMenuItem> items) {
        AddDriveMenuItems(*state_, items, DescribeSelection(*pane_, &state_->places));
        return items;
    }

    fs::DriveTypeQuery previous_types_ = nullptr;
    StorageDeviceQuery previous_devices_ = nullptr;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<app::Tab> pane_;
};

// The cases select drives by position in this list, so a new drive belongs at the end; inserting
// one in the middle would shift the numbers of those after it.
const std::vector<fs::DirEntry>& FixtureDrives() {
    static const std::vector<fs::DirEntry> drives = {
        DriveRow(L'C', DRIVE_FIXED),         // 0
        DriveRow(L'D', DRIVE_CDROM),         // 1
        DriveRow(L'E', DRIVE_FIXED, true),   // 2
        DriveRow(L'F', DRIVE_REMOVABLE, true),  // 3
        DriveRow(L'U', DRIVE_FIXED),         // 4
        DriveRow(L'M', DRIVE_FIXED),         // 5
        DriveRow(L'Z', DRIVE_REMOTE),        // 6
    };
    return drives;
}

TEST_F(DriveMenuItemsTest, EachSelectionGetsItsDriveAndNetworkEntries) {
    const std::vector<fs::DirEntry> servers = {PathRow(L"\\\\srv\\share"), PathRow(L"\\\\srv\\other")};
    // Four rows that differ in what can be done with them: a saved share, an unsaved share, a
    // folder below a share, and a web address that is no network path at all.
    const std::vector<fs::DirEntry> places = {PathRow(L"\\\\srv\\saved"), PathRow(L"\\\\srv\\found"),
                                              PathRow(L"\\\\srv\\found\\deeper"), PathRow(L"https://dav.example/x")};
    // Each case lists the whole menu left over. For C: alone, 3903 comes in after Open, the row
    // keeps button 6, and 58, 63, 173, 3910 and 3911 go. For the DVD drive no button applies, so
    // the row goes as well: its separator passes to Open, the drive entries follow, and the last
    // of them ends their group, which gives {1, 3903}.
    const struct {
        const char* what;
        std::wstring location;
        std::vector<fs::DirEntry> rows;
        std::vector<int32_t> selected;
        std::vector<int32_t> ids;
        std::vector<int32_t> buttons;
        std::vector<int32_t> separated;
    } cases[] = {
        {"two drives offer no drive command", L"", FixtureDrives(), {0, 1},
         {1, 15, 9, 7, 57, 180, 178, 179, 10}, {}, {1}},
        {"C: alone can be renamed, opens a terminal and maps a network drive", L"", FixtureDrives(), {0},
         {1, 3903, 0, 15, 9, 8, 7, 57, 180, 178, 179, 10}, {6}, {3903, 0}},
        {"a locked fixed drive is unlocked", L"", FixtureDrives(), {2}, {1, 3902, 3903, 9, 7, 10}, {}, {1, 3903}},
        {"a locked USB stick is unlocked, then ejected", L"", FixtureDrives(), {3},
         {1, 3902, 3900, 3903, 9, 7, 10}, {}, {1, 3903}},
        {"only locked drives lose what needs a readable drive", L"", FixtureDrives(), {2, 3}, {1, 9, 7, 10}, {}, {1}},
        {"a mix of locked and unlocked drives keeps it", L"", FixtureDrives(), {0, 2},
         {1, 15, 9, 7, 57, 180, 178, 179, 10}, {}, {1}},
        {"a DVD drive is ejected", L"", FixtureDrives(), {1}, {1, 3900, 3903, 15, 9, 8, 7, 57, 180, 178, 179, 10},
         {}, {1, 3903}},
        {"a USB disk counted as fixed is ejected", L"", FixtureDrives(), {4},
         {1, 3900, 3903, 0, 15, 9, 8, 7, 57, 180, 178, 179, 10}, {6}, {3903, 0}},
        {"a fixed disk with removable media is ejected", L"", FixtureDrives(), {5},
         {1, 3900, 3903, 0, 15, 9, 8, 7, 57, 180, 178, 179, 10}, {6}, {3903, 0}},
        {"a mapped network drive is disconnected", L"", FixtureDrives(), {6},
         {1, 3901, 3903, 0, 15, 9, 8, 7, 57, 180, 178, 179, 10}, {6}, {3903, 0}},
        {"one share of a server is mapped", L"\\\\srv", servers, {0},
         {1, 3903, 15, 9, 8, 7, 57, 58, 180, 178, 179, 10}, {}, {1, 3903}},
        {"two shares of a server are not", L"\\\\srv", servers, {0, 1}, {1, 15, 9, 7, 57, 58, 180, 178, 179, 10}, {},
         {1}},
        {"a saved location is unpinned and mapped", L"quorl:networks", places, {0},
         {1, 3904, 3903, 0, 15, 9, 8, 7, 180, 10}, {5}, {3903, 0}},
        {"a found share keeps its network pin and is mapped", L"quorl:networks", places, {1},
         {1, 3903, 15, 9, 8, 7, 58, 180, 10}, {}, {1, 3903}},
        {"a folder below a share is not mapped", L"quorl:networks", places, {2}, {1, 15, 9, 8, 7, 58, 180, 10}, {},
         {1}},
        {"no network path loses the network pin", L"quorl:networks", places, {3}, {1, 15, 9, 8, 7, 180, 10}, {},
         {1}},
        {"an ordinary folder is left alone", L"C:\\data", {PathRow(L"C:\\data\\a"), PathRow(L"C:\\data\\b")}, {0, 1},
         {1, 0, 15, 9, 8, 7, 57, 58, 63, 173, 3910, 3911, 180, 178, 179, 10}, {2, 3, 5, 6}, {0}},
    };
    // A new full menu is built for each case and Show replaces location, rows and selection, so no
    // case sees what an earlier one removed. The checks do not stop the loop, and the case text in
    // the message tells which one failed.
    for (const auto& c : cases) {
        Show(c.location, c.rows, c.selected);
        const std::vector<ui::FluentMenuItem> items = Adapted(FullMenu());
        EXPECT_EQ(Ids(items), c.ids) << c.what;
        EXPECT_EQ(RowButtons(items), c.buttons) << c.what;
        EXPECT_EQ(Separated(items), c.separated) << c.what;
    }
}

TEST_F(DriveMenuItemsTest, WithoutAFolderForATerminalOnlyItsEntryGoes) {
    // A search location has no folder of its own, and a file is no folder to open a terminal in.
    fs::DirEntry file = PathRow(L"C:\\data\\a.txt");
    file.is_directory = false;
    // The terminal needs exactly one folder. A selected folder in the results provides its own
    // path and a file in C:\data falls back to that folder, but a single file in the results or
    // two folders leave nothing to open.
    const struct {
        const char* what;
        std::wstring location;
        std::vector<int32_t> selected;
        bool terminal;
    } cases[] = {
        {"a file of the results", L"quorl:search:a", {0}, false},
        {"a folder of the results", L"quorl:search:a", {1}, true},
        {"two folders of the results", L"quorl:search:a", {1, 2}, false},
        {"a file of a folder", L"C:\\data", {0}, true},
    };
    std::vector<int32_t> full = Ids(FullMenu());
    std::vector<int32_t> without = full;
    // Entry 8 is the terminal entry. Deriving the second list from the first checks that nothing
    // else in the menu changes.
    std::erase(without, 8);
    for (const auto& c : cases) {
        Show(c.location, {file, PathRow(L"C:\\data\\b"), PathRow(L"C:\\data\\c")}, c.selected);
        const std::vector<ui::FluentMenuItem> items = Adapted(FullMenu());
        EXPECT_EQ(Ids(items), c.terminal ? full : without) << c.what;
        EXPECT_EQ(RowButtons(items), (std::vector<int32_t>{2, 3, 5, 6})) << c.what;
    }
}

TEST_F(DriveMenuItemsTest, OnlyTheApplicableButtonsOfTheFileRowStay) {
    // The traits alone decide, for every kind that is no ordinary folder; other buttons stay.
    Show(L"quorl:recycle", {PathRow(L"C:\\$Recycle.Bin\\a")}, {0});
    const struct {
        const char* what;
        uint8_t kind;
        bool cut, copy, del, rename;
        std::vector<int32_t> buttons;
    } cases[] = {
        {"the Recycle Bin deletes", 5, false, false, true, false, {5, 44}},
        {"a drive is renamed", 2, false, false, false, true, {6, 44}},
        {"everything allowed", 3, true, true, true, true, {2, 3, 5, 6, 44}},
        {"nothing allowed keeps the unknown button", 4, false, false, false, false, {44}},
    };
    for (const auto& c : cases) {
        std::vector<ui::FluentMenuItem> items = FullMenu();
        ui::FluentMenuButton other;
        other.id = 44;
        // Index 1 is the button row of FullMenu. Button 44 is not one of the four file commands,
        // so no trait governs it; it also keeps the row from becoming empty in the last case.
        items[1].buttons.push_back(other);
        SelectionTraits traits;
        traits.kind = c.kind;
        traits.can_cut = c.cut;
        traits.can_copy = c.copy;
        traits.can_delete = c.del;
        traits.can_rename = c.rename;
        AddDriveMenuItems(*state_, items, traits);
        EXPECT_EQ(RowButtons(items), c.buttons) << c.what;
        const std::vector<int32_t> ids = Ids(items);
        // These entries belong to ordinary folders and have to go for each of the four kinds, even
        // when all file commands are allowed.
        for (const int32_t gone : {63, 173, 3910, 3911}) {
            EXPECT_EQ(std::count(ids.begin(), ids.end(), gone), 0) << c.what << ": " << gone;
        }
    }
}

TEST_F(DriveMenuItemsTest, AnEmptiedFirstRowMovesNoSeparatorAndEntriesWithoutOpenGoFirst) {
    Show(L"", FixtureDrives(), {1});
    std::vector<ui::FluentMenuItem> items = FullMenu();
    // Without Open the button row is the first item. A DVD drive allows none of its buttons, so
    // the row is removed with nothing before it to take the separator.
    items.erase(items.begin());
    items = Adapted(items);
    // The row was first, so no entry before it ends a group; Eject and Map network drive go to the top.
    EXPECT_EQ(Ids(items), (std::vector<int32_t>{3900, 3903, 15, 9, 8, 7, 57, 180, 178, 179, 10}));
    EXPECT_EQ(Separated(items), (std::vector<int32_t>{3903}));
}

TEST_F(DriveMenuItemsTest, TheInsertedEntriesCarryTheirTextsAndGlyphsAndRunOnlyWhenTheirCommandsDo) {
    // The texts and glyphs are matched to ids by position, so the lists of a case must be equally
    // long. The eject glyph is asked for with EjectGlyph because it depends on the installed
    // fonts.
    const struct {
        const char* what;
        std::wstring location;
        std::vector<fs::DirEntry> rows;
        int32_t selected;
        std::vector<int32_t> ids;
        std::vector<std::wstring> english;
        std::vector<std::wstring> chinese;
        std::vector<std::wstring> glyphs;
    } cases[] = {
        {"a locked USB stick", L"", FixtureDrives(), 3, {3902, 3900, 3903},
         {L"Unlock drive", L"Eject", L"Map network drive"}, {L"解锁驱动器", L"弹出", L"映射网络驱动器"},
         {L"\uE785", EjectGlyph(), L"\uE8CE"}},
        {"a mapped drive", L"", FixtureDrives(), 6, {3901, 3903}, {L"Disconnect network drive", L"Map network drive"},
         {L"断开网络驱动器", L"映射网络驱动器"}, {L"\uE8CD", L"\uE8CE"}},
        {"an internal disk", L"", FixtureDrives(), 0, {3903}, {L"Map network drive"}, {L"映射网络驱动器"},
         {L"\uE8CE"}},
        {"a saved share", L"quorl:networks", {PathRow(L"\\\\srv\\saved")}, 0, {3904, 3903},
         {L"Unpin", L"Map network drive"}, {L"取消固定", L"映射网络驱动器"}, {L"\uE77A", L"\uE8CE"}},
    };
    for (const auto& c : cases) {
        for (const wchar_t* language : {L"en-US", L"zh-CN"}) {
            // The language has to be set before the menu is adapted, since the inserted entries
            // carry their finished label.
            ui::InitUiLanguage(GetModuleHandleW(nullptr), language);
            Show(c.location, c.rows, {c.selected});
            const std::vector<ui::FluentMenuItem> items = Adapted(FullMenu());
            // Item 0 is Open and the inserted entries start at 1. Stopping here when the menu is
            // too short keeps the indexing below in range.
            ASSERT_GE(items.size(), c.ids.size() + 1) << c.what;
            for (size_t i = 0; i < c.ids.size(); ++i) {
                const ui::FluentMenuItem& entry = items[i + 1];
                EXPECT_EQ(static_cast<int32_t>(entry.id), c.ids[i]) << c.what;
                // The language is wrapped in a string because comparing two wchar_t pointers would
                // compare addresses, not text.
                EXPECT_EQ(entry.label, std::wstring(language) == L"en-US" ? c.english[i] : c.chinese[i]) << c.what;
                EXPECT_EQ(entry.icon, c.glyphs[i]) << c.what;
                EXPECT_EQ(entry.enabled, MenuCommandAvailable(c.ids[i])) << c.what;
            }
        }
    }
    // The loop ends in Chinese, so the test strings are put back.
    test::UseTestStrings();
    // Eject, disconnect, unlock, map and the unpin of saved network locations can all be chosen.
    for (const int32_t id : {3900, 3901, 3902, 3903, 3904}) EXPECT_TRUE(MenuCommandAvailable(id)) << id;
}

// Asks DirectWrite directly whether the icon font is installed and expects EjectGlyph to come to
// the same answer, so the test holds on machines with and without the font.
TEST_F(DriveMenuItemsTest, TheEjectGlyphFollowsTheInstalledIconFont) {
    Microsoft::WRL::ComPtr<IDWriteFactory> factory;
    ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                              reinterpret_cast<IUnknown**>(factory.GetAddressOf()))));
    Microsoft::WRL::ComPtr<IDWriteFontCollection> fonts;
    ASSERT_TRUE(SUCCEEDED(factory->GetSystemFontCollection(&fonts, FALSE)));
    UINT32 index = 0;
    BOOL fluent = FALSE;
    // The call succeeds for an unknown family too and reports that through the last argument, so
    // success alone does not mean that the font is there.
    ASSERT_TRUE(SUCCEEDED(fonts->FindFamilyName(L"Segoe Fluent Icons", &index, &fluent)));
    EXPECT_EQ(std::wstring(EjectGlyph()), fluent ? L"\uF847" : L"\uE88E");
}

TEST_F(DriveMenuItemsTest, TheItemMenuOfADriveEndsWithItsDriveEntries) {
    // The built item menu takes the drive entries: Eject and Map network drive after Open for the
    // DVD drive, and neither batch rename, grouping nor a drive command for two drives.
    Show(L"", FixtureDrives(), {1});
    std::vector<ui::FluentMenuItem> items = BuildItemMenuItems(*state_, false, std::wstring());
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].id, 1u);
    EXPECT_EQ(items[1].id, 3900u);
    EXPECT_EQ(items[2].id, 3903u);
    EXPECT_TRUE(items[2].enabled) << "the map entry can be chosen";
    // C: and U: would each offer Map network drive alone, and U: would offer Eject as well.
    // Selected together they must offer none of the drive commands.
    Show(L"", FixtureDrives(), {0, 4});
    const std::vector<int32_t> ids = Ids(BuildItemMenuItems(*state_, false, std::wstring()));
    for (const int32_t gone : {173, 3910, 3911, 3900, 3901, 3902, 3903}) {
        EXPECT_EQ(std::count(ids.begin(), ids.end(), gone), 0) << gone;
    }
}

}  // namespace
}  // namespace quorl
