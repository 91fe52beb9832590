// The user's own-menu configuration applied to built menus: which own command an entry counts as,
// entries moved into the saved order in blocks while the separators keep their places, hidden
// commands dropped with their separators handed on, and the Recycle Bin's menu, which takes only
// the hidden set. A menu built from a kind's default slots must come out as the settings page's
// preview of the same configuration shows it.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/commands/own_menu_config.h"
#include "app/shell_menus/context_menu_config.h"
#include "ui/view_model/own_menu_commands.h"

namespace {

using quorl::app::ApplyOwnMenuConfig;
using quorl::app::ContextMenuConfig;
using quorl::app::OwnCommandOfItem;
using quorl::ui::FluentMenuItem;

constexpr uint8_t kNoCommand = quorl::app::kNoOwnMenuCommand;
// The id of the fixed "Open" entry, which is no own command.
constexpr uint32_t kOpenId = 1;

FluentMenuItem Entry(uint32_t id, bool separator = false, const wchar_t* glyph = L"") {
    FluentMenuItem item;
    item.id = id;
    item.label = L"entry " + std::to_wstring(id);
    item.icon = glyph;
    item.separatorAfter = separator;
    return item;
}

// An entry without an id that opens a submenu, as View, Sort by and Group by do.
FluentMenuItem Submenu(const wchar_t* glyph, bool separator = false) {
    FluentMenuItem item = Entry(0, separator, glyph);
    item.submenu.push_back(Entry(85));
    return item;
}

// A menu entry standing for each command of a menu kind's default slots; the fixed entries become
// Open and the Cut/Copy/Delete/Rename button row.
FluentMenuItem EntryOfCommand(uint8_t command, bool separator) {
    switch (command) {
        case quorl::app::kOwnOpenNewTab: return Entry(15, separator);
        case quorl::app::kOwnCopyPath: return Entry(9, separator);
        case quorl::app::kOwnTerminal: return Entry(8, separator);
        case quorl::app::kOwnQuickAccess: return Entry(178, separator);
        case quorl::app::kOwnPinWorkspace: return Entry(57, separator);
        case quorl::app::kOwnPinNetwork: return Entry(58, separator);
        case quorl::app::kOwnTags: return Entry(63, separator);
        case quorl::app::kOwnRecentChanges: return Entry(180, separator);
        case quorl::app::kOwnSelect: return Entry(16, separator);
        case quorl::app::kOwnUndo: return Entry(10, separator);
        case quorl::app::kOwnView: return Submenu(L"\uE8A9", separator);
        case quorl::app::kOwnSort: return Submenu(L"\uE8CB", separator);
        case quorl::app::kOwnGroup: return Submenu(L"\uF168", separator);
        case quorl::app::kOwnRefresh: return Entry(19, separator);
        case quorl::app::kOwnNewFolder: return Entry(11, separator);
        case quorl::app::kOwnNewText: return Entry(12, separator);
        case quorl::app::kOwnPaste: return Entry(4, separator);
        case quorl::app::kOwnProperties: return Entry(7, separator);
        case quorl::app::kOwnFolderProperties: return Entry(20, separator);
        default: return Entry(0, separator);
    }
}

std::vector<FluentMenuItem> DefaultMenu(uint32_t kind) {
    std::vector<FluentMenuItem> items;
    for (const quorl::app::OwnMenuSlot& slot : quorl::app::OrderedMenuSlots(kind, {})) {
        if (slot.fixed == 1) {
            items.push_back(Entry(kOpenId, slot.separatorAfter, L"\uE8E5"));
        } else if (slot.fixed == 2) {
            FluentMenuItem row = Entry(0, slot.separatorAfter);
            quorl::ui::FluentMenuButton cut;
            cut.id = 2;
            cut.glyph = L"\uE8C6";
            row.buttons.push_back(std::move(cut));
            items.push_back(std::move(row));
        } else {
            items.push_back(EntryOfCommand(slot.command, slot.separatorAfter));
        }
    }
    return items;
}

struct Shown {
    std::vector<uint8_t> commands;
    std::vector<size_t> separators;
};

Shown ShownOf(const std::vector<FluentMenuItem>& items) {
    Shown shown;
    for (size_t i = 0; i < items.size(); ++i) {
        shown.commands.push_back(OwnCommandOfItem(items[i]));
        if (items[i].separatorAfter) shown.separators.push_back(i);
    }
    return shown;
}

Shown ShownOf(const std::vector<quorl::app::VisibleMenuSlot>& slots) {
    Shown shown;
    for (size_t i = 0; i < slots.size(); ++i) {
        shown.commands.push_back(slots[i].slot.command);
        if (slots[i].separatorAfter) shown.separators.push_back(i);
    }
    return shown;
}

std::vector<uint32_t> Ids(const std::vector<FluentMenuItem>& items) {
    std::vector<uint32_t> ids;
    for (const FluentMenuItem& item : items) ids.push_back(item.id);
    return ids;
}

TEST(OwnMenuConfigTest, EntriesCountAsOwnCommandsByIdOrBySubmenuGlyph) {
    FluentMenuItem view_without_submenu = Entry(0, false, L"\uE8A9");
    FluentMenuItem view_glyph_and_more = Submenu(L"\uE8A9\uE8A9");
    FluentMenuItem other_submenu = Submenu(L"\uE8B7");
    FluentMenuItem id_wins = Submenu(L"\uE8A9");
    id_wins.id = 9;
    const struct {
        const char* name;
        FluentMenuItem item;
        uint8_t own;
    } cases[] = {
        {"open in new tab", Entry(15), quorl::app::kOwnOpenNewTab},
        {"pin to Quick access", Entry(178), quorl::app::kOwnQuickAccess},
        {"unpin from Quick access", Entry(179), quorl::app::kOwnQuickAccess},
        {"invert selection", Entry(17), quorl::app::kOwnSelect},
        {"select by pattern", Entry(18), quorl::app::kOwnSelect},
        {"folder properties", Entry(20), quorl::app::kOwnFolderProperties},
        {"open", Entry(kOpenId), kNoCommand},
        {"a window target", Entry(5000), kNoCommand},
        {"view submenu", Submenu(L"\uE8A9"), quorl::app::kOwnView},
        {"sort submenu", Submenu(L"\uE8CB"), quorl::app::kOwnSort},
        {"group submenu", Submenu(L"\uF168"), quorl::app::kOwnGroup},
        {"view glyph without submenu", view_without_submenu, kNoCommand},
        {"view glyph with more after it", view_glyph_and_more, kNoCommand},
        {"another submenu", other_submenu, kNoCommand},
        {"an id goes before the glyph", id_wins, quorl::app::kOwnCopyPath},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OwnCommandOfItem(c.item), c.own) << c.name;
    }
}

TEST(OwnMenuConfigTest, AMenuOfTheDefaultSlotsComesOutAsThePreviewShowsIt) {
    const struct {
        const char* name;
        uint32_t kind;
        uint32_t mask;
        std::vector<uint8_t> order;
    } cases[] = {
        {"item defaults", 0, 0, {}},
        {"item: undo, open in new tab", 0, 0, {9, 0}},
        {"item: foreign and repeated commands only", 0, 0, {13, 13, 21, 40}},
        {"item: properties first", 0, 0, {20, 7, 0, 1, 2, 3, 4, 5, 6, 9}},
        {"item: pin_network hidden", 0, 1u << 5, {}},
        {"item: undo hidden", 0, 1u << 9, {}},
        {"item: everyday only", 0, 0x1DFD, {}},
        {"item: hide rarely used, reversed", 0, 0x1A0, {9, 6, 5, 4, 3, 20, 2, 1, 0, 7}},
        {"item: everything hidden", 0, 0x3FFFFF, {}},
        {"background defaults", 1, 0, {}},
        {"background: refresh before view", 1, 0, {16, 13}},
        {"background: folder properties first, undo hidden", 1, 1u << 9, {21, 13}},
        {"background: folder properties hidden", 1, 1u << 21, {}},
        {"background: submenus hidden", 1, (1u << 13) | (1u << 14) | (1u << 15) | (1u << 16), {}},
    };
    for (const auto& c : cases) {
        ContextMenuConfig config;
        config.hiddenOwnCommands = c.mask;
        config.ownOrders[c.kind] = c.order;
        std::vector<FluentMenuItem> items = DefaultMenu(c.kind);
        ApplyOwnMenuConfig(items, config, c.kind);
        const Shown got = ShownOf(items);
        const Shown want = ShownOf(quorl::app::VisibleMenuSlots(c.kind, c.mask, c.order));
        EXPECT_EQ(got.commands, want.commands) << c.name;
        EXPECT_EQ(got.separators, want.separators) << c.name;
    }
}

TEST(OwnMenuConfigTest, SeparatorsStayWithTheirPlaces) {
    // Properties moved to the top of the item menu: whatever lands on its old place (the terminal)
    // closes the group, and properties itself carries none.
    ContextMenuConfig config;
    config.ownOrders[0] = {20, 7, 0, 1, 2, 3, 4, 5, 6, 9};
    std::vector<FluentMenuItem> items = DefaultMenu(0);
    ApplyOwnMenuConfig(items, config, 0);
    EXPECT_EQ(Ids(items), (std::vector<uint32_t>{kOpenId, 0, 7, 180, 15, 9, 8, 178, 57, 58, 63, 10}));
    EXPECT_FALSE(items[2].separatorAfter) << "properties";
    EXPECT_TRUE(items[6].separatorAfter) << "the terminal on the sixth place";

    // Hiding pin_network hands its separator to pin_workspace before it.
    config = ContextMenuConfig{};
    config.hiddenOwnCommands = 1u << 5;
    items = DefaultMenu(0);
    ApplyOwnMenuConfig(items, config, 0);
    EXPECT_EQ(Ids(items), (std::vector<uint32_t>{kOpenId, 0, 180, 15, 9, 8, 7, 178, 57, 63, 10}));
    EXPECT_TRUE(items[8].separatorAfter) << "pin as workspace";

    // Hiding undo, the last entry, leaves no separator at the end.
    config.hiddenOwnCommands = 1u << 9;
    items = DefaultMenu(0);
    ApplyOwnMenuConfig(items, config, 0);
    ASSERT_EQ(items.back().id, 63u);
    EXPECT_FALSE(items.back().separatorAfter);
}

TEST(OwnMenuConfigTest, RunsOfOneCommandMoveTogetherAndOtherEntriesKeepTheirPlaces) {
    // Pin and unpin of Quick access are one block, as are the selection entries; the compare and
    // open-in-window entries are no own commands and stay where they are.
    std::vector<FluentMenuItem> items = {
        Entry(kOpenId), Entry(183), Entry(9, true), Entry(178), Entry(179, true), Entry(5000), Entry(8), Entry(10)};
    quorl::app::ReorderMenuItems(items, {quorl::app::kOwnUndo, quorl::app::kOwnQuickAccess, quorl::app::kOwnTerminal,
                                         quorl::app::kOwnCopyPath});
    EXPECT_EQ(Ids(items), (std::vector<uint32_t>{kOpenId, 183, 10, 178, 179, 5000, 8, 9}));
    // Each place keeps the separator its last entry had: the first block's place had one after
    // copy path, the second after unpin.
    std::vector<size_t> separators;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].separatorAfter) separators.push_back(i);
    }
    EXPECT_EQ(separators, (std::vector<size_t>{2, 4}));

    // An order that changes nothing leaves the entries and their flags as they are.
    std::vector<FluentMenuItem> same = {Entry(9), Entry(8, true), Entry(16), Entry(17), Entry(18, true)};
    quorl::app::ReorderMenuItems(same, {1, 2, 8});
    EXPECT_EQ(Ids(same), (std::vector<uint32_t>{9, 8, 16, 17, 18}));
    EXPECT_TRUE(same[1].separatorAfter);
    EXPECT_TRUE(same[4].separatorAfter);

    // The selection block moves as a whole to the front of a background menu; the last selection
    // entry takes the separator of the place it lands on.
    std::vector<FluentMenuItem> background = {Submenu(L"\uE8A9"), Entry(19, true), Entry(9, true), Entry(16),
                                              Entry(17), Entry(18)};
    ContextMenuConfig config;
    config.ownOrders[1] = {8, 13};
    ApplyOwnMenuConfig(background, config, 1);
    EXPECT_EQ(Ids(background), (std::vector<uint32_t>{16, 17, 18, 0, 19, 9}));
    EXPECT_FALSE(background[2].separatorAfter) << "the view's place had none";
    EXPECT_TRUE(background[3].separatorAfter) << "the view on refresh's place";
    EXPECT_TRUE(background[4].separatorAfter);
    EXPECT_FALSE(background[5].separatorAfter) << "the selection's place had none";
}

TEST(OwnMenuConfigTest, HiddenCommandsGoWhereverTheyStandAndOnlyThem) {
    // Both Quick access entries go with their command; a View-glyph entry without a submenu and
    // the entries that are no own commands stay.
    std::vector<FluentMenuItem> items = {Entry(kOpenId),
                                         Entry(0, false, L"\uE8A9"),
                                         Submenu(L"\uE8A9", true),
                                         Entry(178),
                                         Entry(179, true),
                                         Entry(3903),
                                         Entry(9)};
    ContextMenuConfig config;
    config.hiddenOwnCommands = (1u << quorl::app::kOwnView) | (1u << quorl::app::kOwnQuickAccess) | (1u << 25);
    ApplyOwnMenuConfig(items, config, 0);
    EXPECT_EQ(Ids(items), (std::vector<uint32_t>{kOpenId, 0, 3903, 9}));
    ASSERT_EQ(items[1].submenu.size(), 0u) << "the View-glyph entry without submenu is kept";
    EXPECT_TRUE(items[1].separatorAfter) << "the separators of the hidden View and unpin land on the entry before";
    EXPECT_FALSE(items[2].separatorAfter);

    // The last entry kept keeps its separator when the menu's last entry was not hidden.
    std::vector<FluentMenuItem> tail = {Entry(9), Entry(10, true), Entry(5000, true)};
    config.hiddenOwnCommands = 1u << quorl::app::kOwnUndo;
    ApplyOwnMenuConfig(tail, config, 0);
    EXPECT_EQ(Ids(tail), (std::vector<uint32_t>{9, 5000}));
    EXPECT_TRUE(tail[0].separatorAfter);
    EXPECT_TRUE(tail[1].separatorAfter);

    // Nothing at all kept.
    std::vector<FluentMenuItem> gone = {Entry(9, true), Entry(10, true)};
    config.hiddenOwnCommands = (1u << quorl::app::kOwnCopyPath) | (1u << quorl::app::kOwnUndo);
    ApplyOwnMenuConfig(gone, config, 0);
    EXPECT_TRUE(gone.empty());
}

TEST(OwnMenuConfigTest, TheRecycleBinMenuTakesTheHiddenSetButNoOrder) {
    // A saved item order that puts copy path before undo.
    ContextMenuConfig config;
    config.ownOrders[0] = {1, 7, 0};
    const std::vector<FluentMenuItem> recycle = {Entry(175), Entry(5), Entry(10), Entry(9)};
    std::vector<FluentMenuItem> items = recycle;
    ApplyOwnMenuConfig(items, config, quorl::app::kOwnMenuRecycleBinItem);
    EXPECT_EQ(Ids(items), (std::vector<uint32_t>{175, 5, 10, 9}));
    // The same saved order does move the entries of the item menu.
    items = recycle;
    ApplyOwnMenuConfig(items, config, quorl::app::kOwnMenuItem);
    EXPECT_EQ(Ids(items), (std::vector<uint32_t>{175, 5, 9, 10}));

    config.hiddenOwnCommands = 1u << quorl::app::kOwnCopyPath;
    items = recycle;
    ApplyOwnMenuConfig(items, config, quorl::app::kOwnMenuRecycleBinItem);
    EXPECT_EQ(Ids(items), (std::vector<uint32_t>{175, 5, 10}));
}

}  // namespace
