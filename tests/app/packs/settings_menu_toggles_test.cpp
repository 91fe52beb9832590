// The settings controller's switches of the context-menu page: the presets of the hidden own
// commands saved to "context_menu.json" and what the item menu and the file rows then show, the
// entry rows, the menu kind edited and the two restore buttons; and the rule that these are the only
// switches of the settings pages that do their work.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/commands/own_menu_config.h"
#include "app/packs/settings_controller.h"
#include "app/shell_menus/context_menu_config.h"
#include "app/shell_menus/context_menu_file.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/own_menu_commands.h"

namespace {

using quorl::app::ContextMenuConfig;
using quorl::app::MenuToggleOutcome;
using quorl::app::SettingsController;

quorl::ui::FluentMenuItem MenuEntry(uint32_t id, const wchar_t* label, bool separator = false) {
    quorl::ui::FluentMenuItem item;
    item.id = id;
    item.label = label;
    item.separatorAfter = separator;
    return item;
}

// The entries of the full menu of a selected file, by the command ids the menu gives them: Open, the
// row of Cut, Copy, Delete and Rename, then the own commands and Properties.
std::vector<quorl::ui::FluentMenuItem> FullItemMenu() {
    // The row is a single entry with id 0, and its commands are in its buttons, so its label
    // stands for all four in the lists compared below.
    quorl::ui::FluentMenuItem row = MenuEntry(0, L"row", true);
    for (const int32_t id : {2, 3, 5, 6}) {
        quorl::ui::FluentMenuButton button;
        button.id = id;
        row.buttons.push_back(button);
    }
    return {MenuEntry(1, L"Open"),           row,
            MenuEntry(15, L"Open in new tab"), MenuEntry(9, L"Copy path"),
            MenuEntry(8, L"Open terminal"),  MenuEntry(178, L"Pin to Quick access"),
            MenuEntry(57, L"Pin as workspace"), MenuEntry(58, L"Pin as network location", true),
            MenuEntry(63, L"Tags"),          MenuEntry(180, L"Recent changes"),
            MenuEntry(16, L"Select all"),    MenuEntry(10, L"Undo", true),
            MenuEntry(7, L"Properties")};
}

std::vector<std::wstring> Labels(const std::vector<quorl::ui::FluentMenuItem>& items) {
    std::vector<std::wstring> labels;
    for (const quorl::ui::FluentMenuItem& item : items) labels.push_back(item.label);
    return labels;
}

// Works out the file rows' buttons from the hidden commands and the row buttons' order together,
// as both can affect them. Only the low nine bits are kept for the comparison; in these tests 7
// means that all three buttons are shown.
uint32_t RowButtons(const ContextMenuConfig& config) {
    return quorl::app::RowButtonsMask(config.hiddenOwnCommands, config.ownOrders[quorl::app::kOwnMenuRowButtons]) &
           0x1FF;
}

// Reads the file back into a fresh configuration, so a check on the result is a check on what was
// written. A fatal assertion cannot be used in a function that returns a value, so a failed load
// is recorded and the test goes on.
ContextMenuConfig SavedConfig(const quorl::test::TempDir& dir) {
    ContextMenuConfig saved;
    EXPECT_TRUE(quorl::app::LoadContextMenuConfig(saved, dir.Path()));
    return saved;
}

TEST(SettingsMenuTogglesTest, EverydayOnlyKeepsOpenTheRowCopyPathPropertiesAndUndo) {
    quorl::test::TempDir dir;
    SettingsController controller;
    ContextMenuConfig config;
    const MenuToggleOutcome outcome = controller.ToggleMenuSetting(config, 60, dir.Path());
    EXPECT_TRUE(outcome.handled);
    EXPECT_TRUE(outcome.changed);
    EXPECT_TRUE(outcome.saved);
    EXPECT_TRUE(outcome.rowButtons);
    // The mask has a set bit for each hidden command. 0x1DFD sets bits 0, 2 to 8 and 10 to 12, and
    // leaves bits 1 and 9 clear.
    EXPECT_EQ(config.hiddenOwnCommands, 0x1DFDu);
    EXPECT_EQ(SavedConfig(dir).hiddenOwnCommands, 0x1DFDu) << "the preset is saved at once";
    EXPECT_EQ(RowButtons(config), 0u) << "file rows show none of their buttons";

    std::vector<quorl::ui::FluentMenuItem> menu = FullItemMenu();
    // The menu is filtered in place. Of its 13 entries 5 remain: eight of the ten own commands go,
    // while Open, the button row and Properties stay.
    quorl::app::ApplyOwnMenuConfig(menu, config, quorl::app::kOwnMenuItem);
    EXPECT_EQ(Labels(menu), (std::vector<std::wstring>{L"Open", L"row", L"Copy path", L"Undo", L"Properties"}));
}

TEST(SettingsMenuTogglesTest, EachPresetGivesItsMaskWhateverWasAdjustedByHand) {
    const struct {
        int32_t id;
        uint32_t mask;
        quorl::app::OwnMenuPreset preset;
        uint32_t rowButtons;
    } rows[] = {
        {60, 0x1DFD, quorl::app::kOwnPresetEveryday, 0},
        {61, 0x1A0, quorl::app::kOwnPresetHideRare, 7},
        {62, 0, quorl::app::kOwnPresetShowAll, 7},
    };
    for (const auto& row : rows) {
        // Each row gets a folder and a configuration of its own, so the saved mask that is read
        // back cannot come from the preset before it.
        quorl::test::TempDir dir;
        SettingsController controller;
        ContextMenuConfig config;
        // The start is a mask that matches no preset, with two commands hidden. A preset has to
        // replace it: if bits were only added, id 62 could not end at 0.
        config.hiddenOwnCommands = (1u << quorl::app::kOwnSort) | (1u << quorl::app::kOwnRowStar);
        ASSERT_EQ(quorl::app::OwnMenuPresetOf(config.hiddenOwnCommands), quorl::app::kOwnPresetByHand);
        ASSERT_TRUE(controller.ToggleMenuSetting(config, row.id, dir.Path()).saved) << row.id;
        EXPECT_EQ(config.hiddenOwnCommands, row.mask) << row.id;
        EXPECT_EQ(quorl::app::OwnMenuPresetOf(config.hiddenOwnCommands), row.preset) << row.id;
        EXPECT_EQ(SavedConfig(dir).hiddenOwnCommands, row.mask) << row.id;
        EXPECT_EQ(RowButtons(config), row.rowButtons) << row.id;
    }
}

// The ids from 100 on number the entry rows. The shell entries seen come first, in the order of
// `config.seen`, and the own commands follow directly after them, so the id of an own command
// depends on how many shell entries there are.
TEST(SettingsMenuTogglesTest, EntryRowsFlipShellEntriesFirstThenOwnCommands) {
    quorl::test::TempDir dir;
    SettingsController controller;
    ContextMenuConfig config;
    quorl::app::ContextMenuSeenItem share;
    share.key = L"v:sharewith";
    share.text = L"Share with";
    share.type = quorl::app::kShellItemShare;
    quorl::app::ContextMenuSeenItem print;
    print.key = L"v:print";
    print.text = L"Print";
    print.type = quorl::app::kShellItemPrint;
    config.seen = {share, print};
    // Two shell entries take the ids 100 and 101, so the own commands begin at 102.
    const int32_t own = 100 + 2;

    MenuToggleOutcome outcome = controller.ToggleMenuSetting(config, own + quorl::app::kOwnCopyPath, dir.Path());
    EXPECT_TRUE(outcome.changed);
    EXPECT_FALSE(outcome.rowButtons) << "copy path is no row button";
    EXPECT_EQ(config.hiddenOwnCommands, 1u << quorl::app::kOwnCopyPath);
    EXPECT_EQ(SavedConfig(dir).hiddenOwnCommands, 1u << quorl::app::kOwnCopyPath);

    // Hiding the star takes away one of the three row buttons and leaves the other two, and the
    // outcome reports that the file rows have to follow.
    outcome = controller.ToggleMenuSetting(config, own + quorl::app::kOwnRowStar, dir.Path());
    EXPECT_TRUE(outcome.rowButtons);
    EXPECT_EQ(RowButtons(config), quorl::app::kRowButtonsNewTabShown | quorl::app::kRowButtonsMoreShown);
    controller.ToggleMenuSetting(config, own + quorl::app::kOwnRowStar, dir.Path());
    controller.ToggleMenuSetting(config, own + quorl::app::kOwnCopyPath, dir.Path());
    EXPECT_EQ(config.hiddenOwnCommands, 0u) << "a second press shows the command again";

    // The share entry is hidden by its section; switching it on switches the section on too.
    ASSERT_FALSE(config.ItemEnabled(config.seen[0]));
    outcome = controller.ToggleMenuSetting(config, 100, dir.Path());
    EXPECT_TRUE(outcome.changed);
    EXPECT_TRUE(config.ItemEnabled(config.seen[0]));
    EXPECT_TRUE(config.categories.share);
    // The entry's own choice is stored by its key and not by its row number, which would shift
    // whenever the list of seen entries changes.
    EXPECT_TRUE(SavedConfig(dir).items.at(L"v:sharewith"));
    // Id 101 is the second seen entry, Print. It starts visible, so a single toggle hides it.
    controller.ToggleMenuSetting(config, 101, dir.Path());
    EXPECT_FALSE(config.ItemEnabled(config.seen[1]));
    EXPECT_EQ(config.hiddenOwnCommands, 0u) << "shell entries leave the own commands alone";

    // None of these ids belongs to a switch handled here. `own + 22` is 124, the first id after
    // the 22 own commands, and 99 lies just below the entry rows. They have to leave the
    // configuration as it was.
    for (const int32_t id : {own + 22, 99, 63, 59, 69, 100000, 99991, -1}) {
        ContextMenuConfig before = config;
        outcome = controller.ToggleMenuSetting(config, id, dir.Path());
        EXPECT_FALSE(outcome.handled) << id;
        EXPECT_FALSE(outcome.changed) << id;
        EXPECT_EQ(config.hiddenOwnCommands, before.hiddenOwnCommands) << id;
        EXPECT_EQ(config.items, before.items) << id;
    }
}

TEST(SettingsMenuTogglesTest, KindTabsChooseTheMenuEditedAndTheRestoreButtonsPutBackTheDefaults) {
    quorl::test::TempDir dir;
    SettingsController controller;
    ContextMenuConfig config;
    // The kind is the id less 64, so 65, 66 and 64 give 1, 2 and 0. The row-button kind, 2, is
    // chosen again further down before an order is restored.
    for (const int32_t id : {65, 66, 64}) {
        const MenuToggleOutcome outcome = controller.ToggleMenuSetting(config, id, dir.Path());
        EXPECT_TRUE(outcome.handled);
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(controller.menu_kind, id - 64);
    }
    EXPECT_FALSE(quorl::test::FileExists(dir.Child(L"context_menu.json"))) << "choosing a tab saves nothing";

    // All three kinds get a reversed order, so that restoring one of them can be told apart from
    // restoring all. An empty entry in `ownOrders` stands for the default order.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        std::vector<uint8_t> order = quorl::app::ReorderableMenuSlots(kind);
        std::reverse(order.begin(), order.end());
        config.SetItemOrder(kind, order);
    }
    config.hiddenOwnCommands = 0x1A0;

    // "Restore order" puts back the order of the kind edited only.
    controller.ToggleMenuSetting(config, 66, dir.Path());
    MenuToggleOutcome outcome = controller.ToggleMenuSetting(config, 68, dir.Path());
    EXPECT_TRUE(outcome.changed);
    // True because the order restored is that of the row buttons. The same press for the
    // background menu reports false below, as the file rows do not depend on it.
    EXPECT_TRUE(outcome.rowButtons);
    EXPECT_TRUE(config.ownOrders[quorl::app::kOwnMenuRowButtons].empty());
    EXPECT_FALSE(config.ownOrders[quorl::app::kOwnMenuItem].empty());
    EXPECT_TRUE(SavedConfig(dir).ownOrders[quorl::app::kOwnMenuRowButtons].empty());
    controller.ToggleMenuSetting(config, 65, dir.Path());
    outcome = controller.ToggleMenuSetting(config, 68, dir.Path());
    EXPECT_FALSE(outcome.rowButtons);
    EXPECT_TRUE(config.ownOrders[quorl::app::kOwnMenuBackground].empty());
    EXPECT_FALSE(config.ownOrders[quorl::app::kOwnMenuItem].empty());

    // "Restore defaults" shows every command and restores every order.
    outcome = controller.ToggleMenuSetting(config, 67, dir.Path());
    EXPECT_TRUE(outcome.rowButtons);
    EXPECT_EQ(config.hiddenOwnCommands, 0u);
    for (uint32_t kind = 0; kind < 3; ++kind) EXPECT_TRUE(config.ownOrders[kind].empty()) << kind;
    const ContextMenuConfig saved = SavedConfig(dir);
    EXPECT_EQ(saved.hiddenOwnCommands, 0u);
    EXPECT_TRUE(saved.ownOrders[quorl::app::kOwnMenuItem].empty());
}

TEST(SettingsMenuTogglesTest, APresetOverAnUnreadableFileHoldsForTheRunWithoutWritingIt) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"context_menu.json"), "{broken"));
    ContextMenuConfig config;
    // The failed load has to come first and use the same `config` that is then changed, as this is
    // the case under test: a change made after a file that could not be read.
    EXPECT_FALSE(quorl::app::LoadContextMenuConfig(config, dir.Path()));
    SettingsController controller;
    const MenuToggleOutcome outcome = controller.ToggleMenuSetting(config, 60, dir.Path());
    EXPECT_TRUE(outcome.changed);
    // `changed` and `saved` are separate answers. The preset applies in memory although it was not
    // stored, so a caller cannot take one for the other.
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(config.hiddenOwnCommands, 0x1DFDu);
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(dir.Child(L"context_menu.json"), bytes));
    // The file is compared byte for byte, so what a user wrote there by hand is still present to
    // be corrected.
    EXPECT_EQ(bytes, "{broken");
}

}  // namespace

namespace {

// Movement is measured from where the drag began, in either direction. From 100, both 102.5 and
// 97.5 are 2.5 away and do not count, while 97 is exactly 3 away and does.
TEST(SettingsMenuTogglesTest, ADragCountsOnceThePointerHasMovedThreePixels) {
    SettingsController controller;
    EXPECT_FALSE(controller.UpdateMenuItemDrag(50.0f)) << "no drag has begun";
    controller.BeginMenuItemDrag(1, 100.0f, 12.0f);
    EXPECT_EQ(controller.drag_item, 1);
    EXPECT_EQ(controller.drag_grab, 12.0f);
    EXPECT_FALSE(controller.UpdateMenuItemDrag(102.5f));
    EXPECT_FALSE(controller.UpdateMenuItemDrag(97.5f));
    EXPECT_FALSE(controller.drag_moved);
    // Positions below the threshold are not kept, so the current position is still the start and
    // the row does not shift under a mere click.
    EXPECT_EQ(controller.drag_current, 100.0f);
    EXPECT_TRUE(controller.UpdateMenuItemDrag(97.0f));
    EXPECT_TRUE(controller.drag_moved);
    EXPECT_EQ(controller.drag_current, 97.0f);
    // Once moved, every position is taken, also one back at the start.
    EXPECT_TRUE(controller.UpdateMenuItemDrag(100.0f));
    EXPECT_EQ(controller.drag_current, 100.0f);
    // The drag before this one has moved. If the flag were carried over, the first small movement
    // of the new drag would count at once.
    controller.BeginMenuItemDrag(4, 10.0f, 0.0f);
    EXPECT_FALSE(controller.drag_moved) << "a new drag starts unmoved";
}

TEST(SettingsMenuTogglesTest, OnlyTheSwitchesTheControllerActsOnCountAsBuilt) {
    // Every switch the settings pages lay out, by its id; the switches of the general, index and
    // about pages flip "app.json" settings that nothing acts on yet.
    const struct {
        const char* name;
        int32_t id;
        bool built;
    } rows[] = {
        {"launch at sign-in", 1, false},     {"keep running", 2, false},          {"performance", 4, false},
        {"show hidden files", 5, false},     {"pinned tab names", 6, false},      {"change tracking", 8, false},
        {"pinyin", 9, false},                {"global search", 15, false},        {"protected files", 16, false},
        {"smart dates", 17, false},          {"zebra rows", 18, false},           {"size bars", 19, false},
        {"shell tag menu", 21, false},       {"tag name colour", 22, false},      {"tabs in the sidebar", 23, false},
        {"interaction tips", 24, false},     {"reset tips", 25, false},           {"close with last tab", 26, false},
        {"start in the tray", 27, false},    {"check automatically", 31, false},  {"confirm deleting", 32, false},
        {"selection outline", 33, false},    {"thumbnail badges", 34, false},     {"double-click a tab", 35, false},
        {"acrylic menus", 36, false},        {"everyday only", 60, true},         {"hide rarely used", 61, true},
        {"show all", 62, true},              {"item menu", 64, true},             {"background menu", 65, true},
        {"row buttons", 66, true},           {"restore defaults", 67, true},      {"restore order", 68, true},
        {"first shell entry", 100, true},    {"last own command", 100 + 1 + 21, true},
    };
    quorl::test::TempDir dir;
    SettingsController controller;
    ContextMenuConfig config;
    quorl::app::ContextMenuSeenItem print;
    print.key = L"v:print";
    print.text = L"Print";
    print.type = quorl::app::kShellItemPrint;
    // With one seen entry, id 100 is that entry and the own commands take 101 to 122. The last row
    // of the table, 100 + 1 + 21, is therefore the last own command.
    config.seen = {print};
    for (const auto& row : rows) {
        EXPECT_EQ(quorl::app::SettingsSwitchBuilt(row.id), row.built) << row.name;
        // The configuration is shared by all rows, and the handled ones really change it, so the
        // copy to compare with has to be taken anew for each row.
        const ContextMenuConfig before = config;
        const MenuToggleOutcome outcome = controller.ToggleMenuSetting(config, row.id, dir.Path());
        EXPECT_EQ(outcome.handled, row.built) << row.name << ": a switch counts as built exactly when it acts";
        if (!row.built) {
            EXPECT_FALSE(outcome.changed) << row.name;
            EXPECT_EQ(config.hiddenOwnCommands, before.hiddenOwnCommands) << row.name;
            EXPECT_EQ(config.items, before.items) << row.name;
        }
    }
    // No id below the entry rows answers otherwise.
    for (int32_t id = -1; id < 100; ++id) {
        // Asking for `handled` performs the toggle, so this loop goes on changing and saving the
        // configuration. Only the agreement of the two answers is checked.
        EXPECT_EQ(quorl::app::SettingsSwitchBuilt(id), controller.ToggleMenuSetting(config, id, dir.Path()).handled)
            << id;
    }
}

TEST(SettingsMenuTogglesTest, ADroppedOrderIsStoredForTheKindEditedAndSaved) {
    quorl::test::TempDir dir;
    SettingsController controller;
    ContextMenuConfig config;
    // The kind is set directly here. Id 65 would choose the same one, and `SetMenuItemOrder` takes
    // no kind of its own but relies on this field.
    controller.menu_kind = 1;
    std::vector<uint8_t> order = quorl::app::ReorderableMenuSlots(quorl::app::kOwnMenuBackground);
    // Moves the first slot to the end, which gives an order that holds the same slots but differs
    // from the default, as a drop would.
    std::rotate(order.begin(), order.begin() + 1, order.end());
    const MenuToggleOutcome outcome = controller.SetMenuItemOrder(config, order, dir.Path());
    EXPECT_TRUE(outcome.saved);
    EXPECT_FALSE(outcome.rowButtons);
    EXPECT_EQ(config.ItemOrder(quorl::app::kOwnMenuBackground), order);
    // Only the kind being edited receives the order. The item menu's entry stays empty, which
    // means that it keeps its default.
    EXPECT_TRUE(config.ownOrders[quorl::app::kOwnMenuItem].empty());
    EXPECT_EQ(SavedConfig(dir).ItemOrder(quorl::app::kOwnMenuBackground), order);
}

}  // namespace
