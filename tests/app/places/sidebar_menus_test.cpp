// The sidebar's menus and the Quick access pins of the context menus, on a window state without a
// main window: the popup menu's test hook stands in for the menu's window and answers with the
// test's choice, the folder picker's seam for the picker. What a choice did is read back from the
// catalog, the window's section masks, its panes and a plain window standing in for the main one.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/badge_editor.h"
#include "app/commands/command_availability.h"
#include "app/commands/command_dispatch.h"
#include "app/commands/item_menu_items.h"
#include "app/panes/pane_layout.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/network_locations.h"
#include "app/places/window_ops/network_place_pins.h"
#include "app/places/window_ops/quick_access_pins.h"
#include "app/places/window_ops/sidebar_menus.h"
#include "app/places/window_ops/sidebar_place_menus.h"
#include "app/window/app_state.h"
#include "fs/dir_entry.h"
#include "tests/app/pane_test_support.h"
#include "tests/ui/view_model/string_table_checks.h"
#include "ui/picker/folder_picker.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {
namespace {

// Looks at the top level only, not into submenus, and gives null when the id is missing. The
// pointer leads into the caller's vector, so it must not be used after that vector is filled
// again.
const ui::FluentMenuItem* EntryWithId(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    for (const ui::FluentMenuItem& entry : entries) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

std::vector<uint32_t> IdsOf(const std::vector<ui::FluentMenuItem>& entries) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& entry : entries) ids.push_back(entry.id);
    return ids;
}

// A missing id gives the size of the list, not an error. Check the result against size() before
// comparing two positions, or a missing entry passes for one at the end.
size_t PositionOf(const std::vector<ui::FluentMenuItem>& entries, uint32_t id) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) return i;
    }
    return entries.size();
}

// One row of a pane's listing: a name and whether it is a folder.
struct Row {
    std::wstring name;
    bool folder = false;
};

app::ListingSnapshot ListingOf(const std::vector<Row>& rows) {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const Row& row : rows) {
        fs::DirEntry entry;
        entry.name = row.name;
        entry.is_directory = row.folder;
        // The folder flag and the attribute are set together, so that a folder row looks the same
        // to code that reads either of them.
        if (row.folder) entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
        entries->push_back(std::move(entry));
    }
    return entries;
}

// The slot is the number of a fixed place; -1 stands for a row that is none, such as a folder the
// user added.
app::SidebarRow PlaceRow(const std::wstring& title, const std::wstring& location, int32_t slot) {
    app::SidebarRow row;
    row.title = title;
    row.location = location;
    row.slot = slot;
    return row;
}

// A test sets answer_, calls the function that shows a menu and then reads entries_ and shown_.
// The answer stays in force for later menus until the test changes it, and entries_ holds just the
// last menu shown.
class SidebarMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_ = std::make_unique<AppState>();
        state_->testInstance = true;
        state_->settings.save_blocked = true;
        state_->places.persist_enabled = false;
        state_->contextMenuConfig.persist = false;
        // The entries are copied because the tests read them after the menu function has returned.
        // They show the menu as it was before the choice took effect. The hook holds a pointer to
        // the fixture, so it must be gone before the fixture is.
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++shown_;
                entries_ = entries;
                return answer_;
            });
    }

    // The hook goes first, since it refers to this object. The state, which is destroyed after
    // TearDown, has its window handle taken away before the window is destroyed, so it never holds
    // a dead handle.
    void TearDown() override {
        ui::SetFluentMenuPopupHookForTesting({});
        if (window_ != nullptr) {
            state_->hwnd = nullptr;
            DestroyWindow(window_);
        }
    }

    // A pane of its own layout tab at `location` with the rows, made the active pane.
    app::Pane& OpenPane(const std::wstring& location, const std::vector<Row>& rows = {}) {
        // The reference is still used after further tabs have been opened: several tests keep two
        // or three panes at once. Each call makes the newest pane the active one, so a test that
        // needs an earlier pane has to set activePane back.
        app::Pane& pane = *test::AddLayoutTab(*state_, {location}).front();
        if (!rows.empty()) pane.SetListing(ListingOf(rows));
        state_->tabs.active_tab = state_->tabs.tabs.size() - 1;
        state_->activePane = &pane;
        return pane;
    }

    // A plain window stands in for the main window, so that a repaint shows as its update region
    // (a hidden window keeps none).
    void UseStandInWindow() {
        // The window has to be visible to collect an update region, and WS_EX_NOACTIVATE keeps it
        // from taking the focus when it appears.
        window_ = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        state_->hwnd = window_;
        // A new visible window starts with its whole area waiting to be painted. Clearing that
        // here means that Repainted reports only what is invalidated afterwards.
        ValidateRect(window_, nullptr);
    }
    // Asking for the update region does not clear it, so a repaint stays visible to every later
    // call. To look for a second repaint, a test calls ValidateRect first.
    bool Repainted() const { return window_ != nullptr && GetUpdateRect(window_, nullptr, FALSE) != 0; }

    std::unique_ptr<AppState> state_;
    HWND window_ = nullptr;
    // Zero is the answer of a menu closed without a choice, so a test that sets nothing only looks
    // at the entries.
    uint32_t answer_ = 0;
    int shown_ = 0;
    std::vector<ui::FluentMenuItem> entries_;
};

// --- The folders a pin applies to ---------------------------------------------------------------

TEST_F(SidebarMenusTest, APinAppliesToSelectedFoldersOnlyWhenEveryOneIsARealFolder) {
    const std::vector<Row> rows = {{L"alpha", true}, {L"beta", true}, {L"notes.txt", false}, {L"gamma", true}};
    struct Case {
        const char* name;
        std::wstring location;
        std::vector<int32_t> selected;  // in the order they are selected
        bool own_folder;
        std::vector<std::wstring> expected;
    };
    // With own_folder set the selection plays no part: "alpha" is selected in the fifth case and
    // the result is still C:\Work. Without it, one file among the selected rows empties the whole
    // result; the folders are not filtered out and kept.
    const std::vector<Case> cases = {
        {"two folders, selected last first, come in row order", L"C:\\Work", {3, 0}, false,
         {L"C:\\Work\\alpha", L"C:\\Work\\gamma"}},
        {"two folders and a file give nothing", L"C:\\Work", {0, 1, 2}, false, {}},
        {"a single file gives nothing", L"C:\\Work", {2}, false, {}},
        {"no selection gives nothing", L"C:\\Work", {}, false, {}},
        {"the own folder of a real folder", L"C:\\Work", {0}, true, {L"C:\\Work"}},
        {"the own folder of a search", L"quorl:search:abc", {}, true, {}},
        {"the own folder of This PC", L"", {}, true, {}},
        {"the Recycle Bin gives nothing", L"quorl:recycle", {0}, false, {}},
        {"the Recycle Bin's own folder gives nothing", L"quorl:recycle", {}, true, {}},
        {"rows of a tag location have no path", L"quorl:tag:work", {0}, false, {}},
    };
    for (const Case& c : cases) {
        // Each case has a new pane with nothing selected, so toggling a row selects it.
        app::Pane& pane = OpenPane(c.location, rows);
        for (const int32_t row : c.selected) pane.ToggleSelected(row);
        EXPECT_EQ(PinnableFolderPaths(&pane, c.own_folder), c.expected) << c.name;
    }
    EXPECT_TRUE(PinnableFolderPaths(nullptr, false).empty()) << "no Tab";
    EXPECT_TRUE(PinnableFolderPaths(nullptr, true).empty()) << "no Tab, own folder";
}

// --- The entry of the item menu -----------------------------------------------------------------

TEST_F(SidebarMenusTest, TheItemMenuOffersNoPinForASelectionWithAFile) {
    app::Pane& pane = OpenPane(L"C:\\Work", {{L"alpha", true}, {L"beta", true}, {L"notes.txt", false}});
    for (const int32_t row : {0, 1, 2}) pane.ToggleSelected(row);
    const std::vector<ui::FluentMenuItem> items = BuildItemMenuItems(*state_, false, std::wstring());
    EXPECT_EQ(EntryWithId(items, kPinToQuickAccess), nullptr);
    EXPECT_EQ(EntryWithId(items, kUnpinFromQuickAccess), nullptr);
}

TEST_F(SidebarMenusTest, PinningTwoFoldersOfWhichOneIsPinnedPinsBothAndThenOffersTheUnpin) {
    app::Pane& pane = OpenPane(L"C:\\Work", {{L"alpha", true}, {L"beta", true}, {L"notes.txt", false}});
    pane.ToggleSelected(0);
    pane.ToggleSelected(1);
    // Just one of the two selected folders is pinned. This mixed state has to offer the pin, not
    // the unpin, because there is still something to add.
    state_->places.SetQuickAccessPinned({L"C:\\Work\\beta"}, true);

    std::vector<ui::FluentMenuItem> items = BuildItemMenuItems(*state_, false, std::wstring());
    const ui::FluentMenuItem* pin = EntryWithId(items, kPinToQuickAccess);
    ASSERT_NE(pin, nullptr) << "one of the two is not pinned yet";
    EXPECT_EQ(pin->label, L"Pin to Quick access");
    EXPECT_EQ(pin->icon, L"\uE718");
    EXPECT_EQ(EntryWithId(items, kUnpinFromQuickAccess), nullptr);
    // Comes before the position check, since PositionOf answers with the size of the list for a
    // missing id.
    ASSERT_LT(PositionOf(items, 57), items.size()) << "Pin as workspace";
    EXPECT_EQ(PositionOf(items, kPinToQuickAccess) + 1, PositionOf(items, 57)) << "right before Pin as workspace";

    // The paths are taken once and used for the pin, the unpin and the foreign id, so all three
    // calls are about the same two folders.
    const std::vector<std::wstring> paths = PinnableFolderPaths(&pane, false);
    EXPECT_TRUE(HandleQuickAccessPin(*state_, kPinToQuickAccess, paths));
    EXPECT_TRUE(state_->places.IsQuickAccessPath(L"C:\\Work\\alpha"));
    EXPECT_TRUE(state_->places.IsQuickAccessPath(L"C:\\Work\\beta"));
    EXPECT_EQ(state_->places.quick_access_paths.size(), 2u) << "the pinned one is not pinned twice";

    // The menu is built anew because its entry depends on the catalog at that moment. From here on
    // the old pin pointer leads nowhere.
    items = BuildItemMenuItems(*state_, false, std::wstring());
    const ui::FluentMenuItem* unpin = EntryWithId(items, kUnpinFromQuickAccess);
    ASSERT_NE(unpin, nullptr) << "both are pinned now";
    EXPECT_EQ(unpin->label, L"Unpin from Quick access");
    EXPECT_EQ(EntryWithId(items, kPinToQuickAccess), nullptr);

    EXPECT_TRUE(HandleQuickAccessPin(*state_, kUnpinFromQuickAccess, paths));
    EXPECT_TRUE(state_->places.quick_access_paths.empty());
    // The return value tells whether the id was one of the two pin commands, so a caller can go on
    // to other handlers for the rest.
    EXPECT_FALSE(HandleQuickAccessPin(*state_, 57, paths)) << "another id is not the pin's";
    EXPECT_TRUE(state_->places.quick_access_paths.empty());
}

TEST_F(SidebarMenusTest, TheEntrySwitchedOffIsLeftOutButItsKeyIsStillNoted) {
    app::ContextMenuConfig& config = state_->contextMenuConfig;
    config.items[L"quorl:quick-access"] = false;
    std::vector<ui::FluentMenuItem> items;
    // An entry with id 57 is the neighbour the Quick access entry is placed in front of. With it
    // in the list the test can check the position as well as the presence.
    items.push_back(ui::FluentMenuItem{});
    items.back().id = 57;
    AddQuickAccessMenuItems(*state_, items, {L"C:\\Work\\alpha"});
    EXPECT_EQ(IdsOf(items), std::vector<uint32_t>{57}) << "no Quick access entry";
    // The key is noted although the entry is left out. Without that, an entry that has been
    // switched off would have no line from which to switch it on again.
    const auto seen = std::find_if(config.seen.begin(), config.seen.end(),
                                   [](const app::ContextMenuSeenItem& item) { return item.key == L"quorl:quick-access"; });
    ASSERT_NE(seen, config.seen.end()) << "noted for the settings page";
    EXPECT_EQ(seen->text, L"Pin to Quick access");

    // Switched on again, the entry comes back, and the key is not noted twice.
    config.items[L"quorl:quick-access"] = true;
    AddQuickAccessMenuItems(*state_, items, {L"C:\\Work\\alpha"});
    EXPECT_EQ(IdsOf(items), (std::vector<uint32_t>{kPinToQuickAccess, 57}));
    EXPECT_EQ(std::count_if(config.seen.begin(), config.seen.end(),
                            [](const app::ContextMenuSeenItem& item) { return item.key == L"quorl:quick-access"; }),
              1);

    // Nothing at all for no paths.
    std::vector<ui::FluentMenuItem> none;
    AddQuickAccessMenuItems(*state_, none, {});
    EXPECT_TRUE(none.empty());
}

TEST_F(SidebarMenusTest, TheSeenListTakesEachKeyOnceAndStopsAtFourHundred) {
    app::ContextMenuConfig config;
    EXPECT_TRUE(config.NoteSeenItem(L"quorl:quick-access", L"Pin to Quick access"));
    EXPECT_FALSE(config.NoteSeenItem(L"quorl:quick-access", L"Pin to Quick access"));
    // One key is in the list already, so the loop adds 399, from k1 to k399, and ends at exactly
    // 400.
    for (size_t i = config.seen.size(); i < app::kMaxSeenMenuItems; ++i) {
        ASSERT_TRUE(config.NoteSeenItem(L"k" + std::to_wstring(i), L"t"));
    }
    EXPECT_EQ(config.seen.size(), 400u);
    // A full list answers false just as a repeated key does, so the result means "added", not
    // "known".
    EXPECT_FALSE(config.NoteSeenItem(L"one more", L"t")) << "the list is full";
    EXPECT_EQ(config.seen.size(), 400u);
}

// --- The Quick access add menu ------------------------------------------------------------------

TEST_F(SidebarMenusTest, AddCurrentFolderIsOfferedOnlyForARealFolderThatIsNotPinned) {
    state_->places.SetQuickAccessPinned({L"D:\\Pinned"}, true);
    struct Case {
        std::wstring location;
        bool enabled;
        std::wstring detail;
    };
    // A folder that is pinned already still shows its name, though the entry is disabled. The
    // virtual locations and This PC, whose location is empty, show neither a name nor an enabled
    // entry.
    const std::vector<Case> cases = {
        {L"C:\\Work\\Projects", true, L"Projects"},
        {L"quorl:search:report", false, L""},
        {L"quorl:tag:work", false, L""},
        {L"quorl:recycle", false, L""},
        {L"", false, L""},
        {L"D:\\Pinned", false, L"Pinned"},
    };
    for (const Case& c : cases) {
        OpenPane(c.location);
        // Reset for each case, so that the count of one proves that this very call opened the
        // menu. The answer is still zero here; a choice would pin C:\Work\Projects during the
        // loop.
        shown_ = 0;
        ShowQuickAccessAddMenu(*state_, POINT{10, 10});
        ASSERT_EQ(shown_, 1) << testing::PrintToString(c.location);
        ASSERT_EQ(IdsOf(entries_), (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_EQ(entries_[0].label, L"Add current folder");
        EXPECT_EQ(entries_[0].enabled, c.enabled) << testing::PrintToString(c.location);
        EXPECT_EQ(entries_[0].detail, c.detail) << testing::PrintToString(c.location);
        EXPECT_EQ(entries_[1].label, L"Choose folder…");
        EXPECT_TRUE(entries_[1].separatorAfter);
        EXPECT_EQ(entries_[2].label, L"To pin files, use Star ★");
        EXPECT_FALSE(entries_[2].enabled) << "the hint can never be chosen";
        EXPECT_TRUE(entries_[2].accentText);
    }
}

TEST_F(SidebarMenusTest, TheAddMenuPinsTheCurrentFolderOrTheChosenOne) {
    OpenPane(L"C:\\Work\\Projects");
    answer_ = kQuickAccessAddCurrent;
    ShowQuickAccessAddMenu(*state_, POINT{10, 10});
    EXPECT_TRUE(state_->places.IsQuickAccessPath(L"C:\\Work\\Projects"));

    std::wstring title;
    std::vector<std::wstring> chosen = {L"E:\\Chosen"};
    ui::FolderPickerRunner previous = ui::SetFolderPickerRunnerForTesting(
        [&](HWND, const ui::FolderPickerSpec& request, bool, const D2D1_COLOR_F&, std::vector<std::wstring>& out) {
            title = request.title;
            if (chosen.empty()) return false;
            out = chosen;
            return true;
        });
    answer_ = kQuickAccessChooseFolder;
    ShowQuickAccessAddMenu(*state_, POINT{10, 10});
    EXPECT_EQ(title, L"Choose folder…");
    EXPECT_TRUE(state_->places.IsQuickAccessPath(L"E:\\Chosen"));
    // A cancelled picker pins nothing.
    chosen.clear();
    ShowQuickAccessAddMenu(*state_, POINT{10, 10});
    ui::SetFolderPickerRunnerForTesting(std::move(previous));
    // Two are left from the earlier choices, the current folder and E:\Chosen; the cancelled run
    // added none.
    EXPECT_EQ(state_->places.quick_access_paths.size(), 2u);
}

TEST(QuickAccessFolderLabel, ShowsTheLastComponent) {
    struct Case {
        std::wstring location;
        std::wstring label;
    };
    // Both kinds of slash separate components, and one at the end is dropped first: "D:\Work\"
    // gives "Work" and "C:\" gives "C:". A lone backslash would leave nothing and is kept as it
    // is. Long names are not shortened.
    const std::vector<Case> cases = {
        {L"C:\\", L"C:"},
        {L"C:", L"C:"},
        {L"C:/", L"C:"},
        {L"D:\\Work\\", L"Work"},
        {L"C:/Users/me/Music", L"Music"},
        {L"C:\\Users/me\\Mixed/Slashes", L"Slashes"},
        {L"\\\\server\\share", L"share"},
        {L"C:\\Users\\me\\Documents\\Projects\\2026\\A folder with a rather long name, longer than the menu",
         L"A folder with a rather long name, longer than the menu"},
        {L"abc", L"abc"},
        {L"Plain", L"Plain"},
        {L"\\", L"\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuickAccessFolderLabel(c.location), c.label) << testing::PrintToString(c.location);
    }
}

// --- The Quick access row menu ------------------------------------------------------------------

TEST_F(SidebarMenusTest, TheRowMenuOfAPinnedFolderUnpinsIt) {
    // Two folders are pinned so that the test sees the unpin take away the clicked one and leave
    // the other.
    state_->places.SetQuickAccessPinned({L"C:\\Work\\alpha", L"C:\\Work\\beta"}, true);
    UseStandInWindow();
    answer_ = kUnpinFromQuickAccess;
    ShowQuickAccessRowMenu(*state_, L"C:\\Work\\alpha", POINT{10, 10});
    // The ids are compared as plain numbers, while the answer uses the named constant; a change of
    // the constant's value fails here.
    ASSERT_EQ(IdsOf(entries_), (std::vector<uint32_t>{1, 179}));
    EXPECT_EQ(entries_[0].label, L"Open");
    EXPECT_EQ(entries_[1].label, L"Unpin from Quick access");
    EXPECT_EQ(entries_[1].icon, L"\uE77A");
    EXPECT_FALSE(state_->places.IsQuickAccessPath(L"C:\\Work\\alpha"));
    EXPECT_TRUE(state_->places.IsQuickAccessPath(L"C:\\Work\\beta"));
    EXPECT_TRUE(Repainted());
}

// --- Network locations --------------------------------------------------------------------------

TEST_F(SidebarMenusTest, UnpinningASavedNetworkLocationRefillsTheNetworkViewsAndOnlyThenRepaints) {
    state_->places.AddNetworkPlace(L"\\\\srv\\share", L"Share");
    state_->places.AddNetworkPlace(L"\\\\srv\\other", L"Other");
    app::Pane& networks = OpenPane(L"quorl:networks");
    // Opened second, so the folder is the active pane when the menu is used. The network view must
    // be filled again although it is not the active one.
    app::Pane& folder = OpenPane(L"C:\\Work", {{L"alpha", true}});
    FillNetworkLocationRows(*state_, networks);
    ASSERT_EQ(networks.RowCount(), 2u);
    // Created after the rows are filled, so the repaint seen further down can only come from the
    // menu's action.
    UseStandInWindow();

    answer_ = kUnpinFromQuickAccess;
    ShowNetworkPlaceMenu(*state_, L"\\\\srv\\share", POINT{10, 10});
    ASSERT_EQ(IdsOf(entries_), (std::vector<uint32_t>{1, 179}));
    EXPECT_EQ(entries_[1].label, L"Unpin");
    // A negative index means that the place is not saved.
    EXPECT_LT(state_->places.FindNetworkPlace(L"\\\\srv\\share"), 0);
    ASSERT_EQ(networks.RowCount(), 1u) << "the view was filled again";
    EXPECT_EQ(networks.EntryAt(0).path, state_->places.network_places.front().unc);
    EXPECT_EQ(folder.RowCount(), 1u) << "other panes keep their rows";
    EXPECT_TRUE(Repainted());

    // The same place again: no longer saved, so nothing changes and nothing is repainted.
    ValidateRect(window_, nullptr);
    // The listing is compared by pointer: a refill would put a new one in its place even with
    // equal rows. Holding the old one here also keeps its address from being used again for a new
    // listing.
    const app::ListingSnapshot before = networks.listing;
    ShowNetworkPlaceMenu(*state_, L"\\\\srv\\share", POINT{10, 10});
    // The menu opens for a place that is no longer saved, too. It is the unpin that finds nothing
    // to do.
    EXPECT_EQ(shown_, 2);
    EXPECT_EQ(networks.listing, before) << "not filled again";
    EXPECT_FALSE(Repainted());
}

TEST_F(SidebarMenusTest, ForgettingTheSelectedSavedLocationsRemovesThemAndRefillsEveryNetworkView) {
    EXPECT_TRUE(MenuCommandAvailable(3904));
    state_->places.AddNetworkPlace(L"\\\\srv\\one", L"One");
    state_->places.AddNetworkPlace(L"\\\\srv\\two", L"Two");
    state_->places.AddNetworkPlace(L"\\\\srv\\three", L"Three");
    app::Pane& other = OpenPane(L"quorl:networks");
    app::Pane& pane = OpenPane(L"quorl:networks");
    FillNetworkLocationRows(*state_, other);
    FillNetworkLocationRows(*state_, pane);
    ASSERT_EQ(pane.RowCount(), 3u);
    // The rows to select are found by their path, not by their index, so the test does not depend
    // on the view listing the places in the catalog's order. All but the place at index 1, "Two",
    // get selected.
    for (int32_t row = 0; row < 3; ++row) {
        const std::wstring path = pane.EntryAt(static_cast<uint64_t>(row)).path;
        if (path != state_->places.network_places[1].unc) pane.ToggleSelected(row);
    }
    ASSERT_EQ(pane.SelectedCount(), 2);

    // Outside the network view the command does nothing.
    app::Pane& folder = OpenPane(L"C:\\Work", {{L"alpha", true}});
    // A row is selected on purpose: the command has to refuse because of the pane's location, not
    // for want of a selection.
    folder.ToggleSelected(0);
    EXPECT_FALSE(RemoveSelectedNetworkPlaces(*state_));
    EXPECT_EQ(state_->places.network_places.size(), 3u);

    // Just activePane is moved back, not the active tab, so the command has to take its selection
    // from this pane.
    state_->activePane = &pane;
    DispatchMenuCommand(*state_, 3904);
    ASSERT_EQ(state_->places.network_places.size(), 1u);
    EXPECT_EQ(state_->places.network_places.front().name, L"Two");
    EXPECT_EQ(pane.RowCount(), 1u);
    EXPECT_EQ(other.RowCount(), 1u) << "the view of the other tab too";

    // Nothing selected is saved any more: nothing to forget.
    pane.ClearSelection();
    EXPECT_FALSE(RemoveSelectedNetworkPlaces(*state_));
}

// --- Workspaces ---------------------------------------------------------------------------------

TEST(WorkspaceLayoutKind, ACustomSplitIsKeptAsThePresetWithAsManyPanes) {
    struct Case {
        int32_t kind;
        size_t panes;
        int32_t stored;
    };
    // Kind 5 is the custom split. It is stored by its pane count: none or one gives 0, two give 1,
    // three give 3, and four or more give 4, so seven panes end up as 4. The other kinds listed
    // come back unchanged.
    const std::vector<Case> cases = {{5, 0, 0}, {5, 1, 0}, {5, 2, 1}, {5, 3, 3}, {5, 4, 4}, {5, 7, 4},
                                     {0, 1, 0}, {2, 2, 2}, {3, 3, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(WorkspaceLayoutKind(c.kind, c.panes), c.stored) << c.kind << " with " << c.panes;
    }
}

TEST_F(SidebarMenusTest, UpdatingAWorkspaceWithACustomSplitOfThreePanesStoresThreePanes) {
    // There are two workspaces and the first is the active one, while the menu is opened for index
    // 1. An update that went to the active workspace instead of the clicked one would be noticed.
    state_->places.SaveWorkspace(L"C:\\First", L"First", 0, {L"C:\\First"}, {5});
    state_->places.SaveWorkspace(L"C:\\Proj", L"Proj", 0, {L"C:\\Proj"}, {5});
    state_->places.active_workspace = 0;
    std::vector<app::Pane*> panes = test::AddLayoutTab(*state_, {L"C:\\A", L"C:\\B", L"C:\\C"});
    app::LayoutTab& tab = *state_->tabs.tabs.back();
    tab.layout_kind = 5;
    // The tree holds A next to a nested split of B and C. Read leaf by leaf it gives A, B, C, the
    // order in which the workspace must store its panes.
    tab.layout_root = app::MakeSplit(1, 0.5f, app::MakeLeaf(panes[0]),
                                     app::MakeSplit(0, 0.5f, app::MakeLeaf(panes[1]), app::MakeLeaf(panes[2])));
    // The middle pane gets a view of its own, so that views[1] shows whether each view is stored
    // at the index of its pane.
    panes[1]->view_mode = ui::ViewMode::kTiles;
    state_->tabs.active_tab = state_->tabs.tabs.size() - 1;
    state_->activePane = panes[0];

    answer_ = kWorkspaceUpdateLayout;
    ShowWorkspaceMenu(*state_, 1, POINT{10, 10});
    ASSERT_EQ(IdsOf(entries_), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(entries_[1].label, L"Update with current layout");
    EXPECT_TRUE(entries_[1].separatorAfter);
    EXPECT_EQ(entries_[2].label, L"Unpin workspace");
    const app::Workspace& workspace = state_->places.workspaces[1];
    EXPECT_EQ(workspace.layout, 3);
    EXPECT_EQ(workspace.panes, (std::vector<std::wstring>{L"C:\\A", L"C:\\B", L"C:\\C"}));
    // Only a minimum is required: the list of views may be longer than the list of panes, but must
    // reach the third one.
    ASSERT_GE(workspace.views.size(), 3u);
    EXPECT_EQ(workspace.views[1], static_cast<uint8_t>(ui::ViewMode::kTiles));
    EXPECT_EQ(state_->places.active_workspace, 1);
    EXPECT_TRUE(state_->toast.visible);
    EXPECT_EQ(state_->toast.title, L"Workspaces");
    EXPECT_EQ(state_->toast.message, L"Updated \"Proj\" with the current panes");

    answer_ = kWorkspaceUnpin;
    // Removing index 0 moves "Proj" from index 1 to 0. That makes 1 the first index past the end,
    // which is tried below together with -1.
    ShowWorkspaceMenu(*state_, 0, POINT{10, 10});
    ASSERT_EQ(state_->places.workspaces.size(), 1u);
    EXPECT_EQ(state_->places.workspaces[0].name, L"Proj");

    // An index outside the list opens no menu.
    shown_ = 0;
    ShowWorkspaceMenu(*state_, 1, POINT{10, 10});
    ShowWorkspaceMenu(*state_, -1, POINT{10, 10});
    EXPECT_EQ(shown_, 0);
}

// --- Section masks ------------------------------------------------------------------------------

TEST_F(SidebarMenusTest, CollapseAllAndExpandAllBothClearTheTabListsBit) {
    // The mask starts with the tab list's bit, 30, and one ordinary section's bit, 2. Collapsing
    // has to write exactly 255, the eight section bits, so bit 30 goes away rather than being kept
    // next to them.
    state_->sidebarCollapsed = (1 << 30) | (1 << 2);
    answer_ = kSidebarCollapseAll;
    ShowSidebarMenu(*state_, POINT{10, 10});
    EXPECT_EQ(state_->sidebarCollapsed, 255);
    EXPECT_EQ(entries_.size(), 10u) << "eight sections, expand all, collapse all";
    EXPECT_EQ(entries_[8].label, L"Expand all sections");
    EXPECT_EQ(entries_[9].label, L"Collapse all sections");

    state_->sidebarCollapsed = (1 << 30) | (1 << 2);
    answer_ = kSidebarExpandAll;
    ShowSidebarMenu(*state_, POINT{10, 10});
    EXPECT_EQ(state_->sidebarCollapsed, 0);
}

TEST_F(SidebarMenusTest, ShowingQuickAccessAgainBringsBackEveryFixedPlace) {
    // Section 1 is Quick access, and quickAccessHidden has one bit per fixed place, here slots 1
    // and 3. Hiding the section touches only sidebarHidden, while showing it clears both masks, so
    // the section cannot come back with places missing.
    state_->quickAccessHidden = (1 << 1) | (1 << 3);
    answer_ = kSidebarHideSection;
    ShowSidebarSectionMenu(*state_, 1, POINT{10, 10});
    EXPECT_EQ(state_->sidebarHidden, 1 << 1);
    EXPECT_EQ(state_->quickAccessHidden, (1 << 1) | (1 << 3)) << "hiding keeps the places' mask";

    // From another section's "Show hidden sections".
    answer_ = kSidebarShowSectionBase + 1;
    ShowSidebarSectionMenu(*state_, 3, POINT{10, 10});
    // The hook records the top level, so the entry is found by its submenu. The answer given above
    // is an id from inside that submenu: the base plus the number of the section to show.
    const auto show = std::find_if(entries_.begin(), entries_.end(),
                                   [](const ui::FluentMenuItem& entry) { return !entry.submenu.empty(); });
    ASSERT_NE(show, entries_.end());
    EXPECT_EQ(show->label, L"Show hidden sections");
    EXPECT_EQ(state_->sidebarHidden, 0);
    EXPECT_EQ(state_->quickAccessHidden, 0);

    // And from the sidebar menu's check entry.
    state_->sidebarHidden = 1 << 1;
    state_->quickAccessHidden = 1 << 2;
    ShowSidebarMenu(*state_, POINT{10, 10});
    EXPECT_EQ(state_->sidebarHidden, 0);
    EXPECT_EQ(state_->quickAccessHidden, 0);
}

TEST_F(SidebarMenusTest, TheQuickAccessSectionMenuSwitchesTheFixedPlacesOneByOne) {
    // The row with slot -1 stands between fixed places on purpose. It must get no entry, and
    // Downloads, at index 3 of the list, must still have its id from slot 2.
    state_->shared.sidebar.places = {PlaceRow(L"Recent", L"quorl:recent", 0),
                                     PlaceRow(L"Desktop", L"C:\\Users\\me\\Desktop", 1),
                                     PlaceRow(L"Project", L"C:\\Work", -1),
                                     PlaceRow(L"Downloads", L"C:\\Users\\me\\Downloads", 2),
                                     PlaceRow(L"Recycle Bin", L"quorl:recycle", 3)};
    state_->quickAccessHidden = 1 << 2;
    UseStandInWindow();
    answer_ = kSidebarPlaceBase + 1;
    ShowSidebarSectionMenu(*state_, 1, POINT{10, 10});
    ASSERT_GE(entries_.size(), 6u);
    EXPECT_EQ(IdsOf(entries_), (std::vector<uint32_t>{32200, 32201, 32202, 32203, kSidebarCollapseSection,
                                                       kSidebarHideSection}));
    const std::vector<std::wstring> titles = {L"Recent", L"Desktop", L"Downloads", L"Recycle Bin"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries_[i].label, titles[i]);
        // Bit 2 is set, so Downloads is the one without a check mark. Desktop is still checked
        // here although the choice switches it off, because the entries were recorded before the
        // answer was applied.
        EXPECT_EQ(entries_[i].isChecked, i != 2) << titles[i];
        EXPECT_EQ(entries_[i].icon, i != 2 ? L"\uE73E" : L"") << titles[i];
        EXPECT_EQ(entries_[i].separatorAfter, i == 3) << titles[i];
    }
    EXPECT_EQ(entries_[4].label, L"Collapse this section");
    EXPECT_EQ(entries_[5].label, L"Hide this section");
    // A choice flips one bit and leaves the others: 4 becomes 6 here, and the Downloads choice
    // below turns 6 into 2.
    EXPECT_EQ(state_->quickAccessHidden, (1 << 1) | (1 << 2)) << "Desktop switched off";
    EXPECT_TRUE(Repainted());

    answer_ = kSidebarPlaceBase + 2;
    ShowSidebarSectionMenu(*state_, 1, POINT{10, 10});
    EXPECT_EQ(state_->quickAccessHidden, 1 << 1) << "Downloads switched on";

    // Another section has no place entries; a collapsed one offers to expand.
    state_->sidebarCollapsed = 1 << 4;
    answer_ = kSidebarExpandSection;
    ShowSidebarSectionMenu(*state_, 4, POINT{10, 10});
    EXPECT_EQ(IdsOf(entries_), (std::vector<uint32_t>{kSidebarExpandSection, kSidebarHideSection}));
    EXPECT_EQ(entries_[0].label, L"Expand this section");
    EXPECT_EQ(state_->sidebarCollapsed, 0);

    // A dismissed menu changes nothing and repaints nothing.
    ValidateRect(window_, nullptr);
    answer_ = 0;
    ShowSidebarSectionMenu(*state_, 1, POINT{10, 10});
    EXPECT_EQ(state_->quickAccessHidden, 1 << 1);
    EXPECT_FALSE(Repainted());
}

// --- The badge editor's place rows --------------------------------------------------------------

TEST_F(SidebarMenusTest, ASidebarPlaceRowIsFoundByItsPathInAnyLetterCase) {
    // The row with an empty location is there for the empty lookup below, which would find it if
    // locations were merely compared.
    state_->shared.sidebar.places = {PlaceRow(L"Recent", L"quorl:recent", 0),
                                     PlaceRow(L"Nothing", L"", -1),
                                     PlaceRow(L"Desktop", L"\\\\?\\C:\\Users\\me\\Desktop", 1),
                                     PlaceRow(L"Recycle Bin", L"quorl:recycle", 3)};
    state_->shared.sidebar.onedrive = {PlaceRow(L"OneDrive", L"C:\\Users\\me\\OneDrive", -1)};
    // The row has the extended prefix and the lookup has not; for OneDrive, which is in a list of
    // its own, it is the other way round. The prefix must not matter on either side.
    const app::SidebarRow* desktop = FindSidebarPlaceRow(*state_, L"c:\\users\\ME\\desktop");
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->title, L"Desktop");
    const app::SidebarRow* onedrive = FindSidebarPlaceRow(*state_, L"\\\\?\\C:\\USERS\\me\\OneDrive");
    ASSERT_NE(onedrive, nullptr);
    EXPECT_EQ(onedrive->title, L"OneDrive");
    EXPECT_EQ(FindSidebarPlaceRow(*state_, L"quorl:recycle"), nullptr) << "the Recycle Bin keeps no badge";
    EXPECT_EQ(FindSidebarPlaceRow(*state_, L""), nullptr);
    // Desktop is only the beginning of this path, and a match needs the whole path.
    EXPECT_EQ(FindSidebarPlaceRow(*state_, L"C:\\Users\\me\\Desktop2"), nullptr);
}

// --- Texts --------------------------------------------------------------------------------------

TEST(SidebarMenuTexts, ExistInEveryLanguageWithTheSamePlaces) {
    const int32_t ids[] = {1115, 1215, 1368, 1439, 1440, 1981, 1982, 1983, 1984, 1985,
                           2076, 2077, 2078, 2079, 2080, 2517, 1055, 1056, 1057, 1058, 1059, 1060, 1049};
    ui::ExpectTextsInEveryTable(ids, ui::ChineseText::kSamePlaces);
    ui::ExpectTextsInEveryTable(ids, ui::ChineseText::kTranslated);
    // The placeholder takes the workspace's name; the workspace test above sees it filled in as
    // "Proj".
    EXPECT_EQ(ui::LoadResourceString(2080, ui::kLangIdEnUs), L"Updated \"%s\" with the current panes");
}

}  // namespace
}  // namespace quorl
