// The own menus' slots as a saved order arranges them and as the switched-off commands thin them:
// fixed entries that never move, separators that stay with their positions, and the separators of
// hidden slots handed to the slot shown before them. Also the saved orders completed with the
// missing defaults, the presets of the switched-off set, the commands of both menus, the slot
// labels and the row-buttons word.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/app/pane_test_support.h"
#include "ui/view_model/own_menu_commands.h"

namespace {

using quorl::app::OrderedMenuSlots;
using quorl::app::OwnMenuSlot;
using quorl::app::VisibleMenuSlot;
using quorl::app::VisibleMenuSlots;

constexpr uint8_t kNone = quorl::app::kNoOwnMenuCommand;

std::vector<uint8_t> Commands(const std::vector<OwnMenuSlot>& slots) {
    std::vector<uint8_t> commands;
    for (const OwnMenuSlot& slot : slots) commands.push_back(slot.command);
    return commands;
}

std::vector<uint8_t> Commands(const std::vector<VisibleMenuSlot>& slots) {
    std::vector<uint8_t> commands;
    for (const VisibleMenuSlot& slot : slots) commands.push_back(slot.slot.command);
    return commands;
}

// The positions whose shown slot carries a separator.
std::vector<size_t> SeparatorPositions(const std::vector<VisibleMenuSlot>& slots) {
    std::vector<size_t> positions;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].separatorAfter) positions.push_back(i);
    }
    return positions;
}

TEST(OwnMenuSlotsTest, EachKindHasItsDefaultSlots) {
    const std::vector<OwnMenuSlot> item = OrderedMenuSlots(0, {});
    EXPECT_EQ(Commands(item), (std::vector<uint8_t>{kNone, kNone, 7, 0, 1, 2, 20, 3, 4, 5, 6, 9}));
    EXPECT_EQ(item[0].fixed, 1);
    EXPECT_EQ(item[1].fixed, 2);
    EXPECT_STREQ(item[0].shortcut, L"Enter");
    EXPECT_TRUE(item[6].separatorAfter);
    EXPECT_TRUE(item[9].separatorAfter);
    EXPECT_TRUE(item[10].separatorAfter);

    const std::vector<OwnMenuSlot> background = OrderedMenuSlots(1, {});
    EXPECT_EQ(Commands(background),
              (std::vector<uint8_t>{13, 14, 15, 16, 17, 18, 19, 1, 8, 2, 3, 4, 5, 7, 9, 21}));
    for (size_t i = 0; i < background.size(); ++i) {
        EXPECT_EQ(background[i].opensSubmenu, i < 3) << "background slot " << i;
    }

    EXPECT_EQ(Commands(OrderedMenuSlots(2, {})), (std::vector<uint8_t>{10, 11, 12}));
    EXPECT_TRUE(OrderedMenuSlots(3, {7}).empty());

    // The reorderable slots in slot order are exactly the default order.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        std::vector<uint8_t> reorderable;
        for (const OwnMenuSlot& slot : OrderedMenuSlots(kind, {})) {
            if (slot.fixed == 0 && slot.command < kNone) reorderable.push_back(slot.command);
        }
        EXPECT_EQ(reorderable, quorl::app::ReorderableMenuSlots(kind)) << "kind " << kind;
    }
}

TEST(OwnMenuSlotsTest, ForeignOrRepeatedCommandsLeaveTheDefaultSlots) {
    const std::vector<uint8_t> defaults = Commands(OrderedMenuSlots(0, {}));
    EXPECT_EQ(Commands(OrderedMenuSlots(0, {13, 13, 21, 40})), defaults);
    EXPECT_EQ(Commands(OrderedMenuSlots(2, {0, 1})), Commands(OrderedMenuSlots(2, {})));
}

TEST(OwnMenuSlotsTest, CommandsMoveWhileFixedEntriesAndSeparatorsKeepTheirPlaces) {
    // Properties to the top of the item menu: the fixed entries stay first and the command that
    // lands on the sixth slot takes that slot's separator.
    const std::vector<OwnMenuSlot> slots = OrderedMenuSlots(0, {20, 7, 0, 1, 2, 3, 4, 5, 6, 9});
    EXPECT_EQ(Commands(slots), (std::vector<uint8_t>{kNone, kNone, 20, 7, 0, 1, 2, 3, 4, 5, 6, 9}));
    EXPECT_EQ(slots[0].fixed, 1);
    EXPECT_EQ(slots[1].fixed, 2);
    EXPECT_FALSE(slots[2].separatorAfter) << "properties leaves its separator behind";
    EXPECT_EQ(slots[6].command, 2);
    EXPECT_TRUE(slots[6].separatorAfter);
    // The glyph and the shortcut travel with the command.
    EXPECT_STREQ(slots[2].shortcut, L"Alt+Enter");
    EXPECT_EQ(slots[6].shortcut, nullptr);

    // A short saved order keeps its commands in their order and fills in the rest after their
    // predecessors in the default order: a single command therefore lands back on its own place.
    EXPECT_EQ(Commands(OrderedMenuSlots(0, {20})), Commands(OrderedMenuSlots(0, {})));
    EXPECT_EQ(Commands(OrderedMenuSlots(0, {9, 0})),
              (std::vector<uint8_t>{kNone, kNone, 7, 9, 0, 1, 2, 20, 3, 4, 5, 6}));
    // The background menu's submenu marks move with their commands.
    const std::vector<OwnMenuSlot> background = OrderedMenuSlots(1, {16, 13});
    EXPECT_EQ(Commands(background),
              (std::vector<uint8_t>{16, 17, 18, 19, 1, 8, 2, 3, 4, 5, 7, 9, 21, 13, 14, 15}));
    for (const OwnMenuSlot& slot : background) {
        EXPECT_EQ(slot.opensSubmenu, slot.command >= 13 && slot.command <= 15) << "command " << int{slot.command};
    }
}

TEST(OwnMenuSlotsTest, HiddenSlotsHandTheirSeparatorToTheSlotBefore) {
    const struct {
        const char* name;
        uint32_t kind;
        uint32_t mask;
        std::vector<uint8_t> commands;
        std::vector<size_t> separators;
    } cases[] = {
        {"nothing hidden", 0, 0, {kNone, kNone, 7, 0, 1, 2, 20, 3, 4, 5, 6, 9}, {6, 9, 10}},
        {"pin_network hidden", 0, 1u << 5, {kNone, kNone, 7, 0, 1, 2, 20, 3, 4, 6, 9}, {6, 8, 9}},
        {"undo hidden leaves no trailing separator", 0, 1u << 9, {kNone, kNone, 7, 0, 1, 2, 20, 3, 4, 5, 6}, {6, 9}},
        {"everyday only", 0, 0x1DFD, {kNone, kNone, 1, 20, 9}, {3}},
        {"every command off keeps the fixed entries", 0, 0x3FFFFF, {kNone, kNone}, {}},
        {"background with every command off", 1, 0x3FFFFF, {}, {}},
        {"row buttons without the star", 2, 1u << 11, {10, 12}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<VisibleMenuSlot> shown = VisibleMenuSlots(c.kind, c.mask, {});
        EXPECT_EQ(Commands(shown), c.commands) << c.name;
        EXPECT_EQ(SeparatorPositions(shown), c.separators) << c.name;
    }
}

TEST(OwnMenuSlotsTest, TheFirstShownSlotTakesNoSeparatorFromAHiddenSlotBeforeIt) {
    // The background menu's refresh (slot 3) carries a separator; with the three submenus before it
    // hidden too, nothing is shown before it and the separator goes nowhere.
    const uint32_t mask = (1u << 13) | (1u << 14) | (1u << 15) | (1u << 16);
    const std::vector<VisibleMenuSlot> shown = VisibleMenuSlots(1, mask, {});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().slot.command, 17);
    EXPECT_FALSE(shown.front().separatorAfter);
}

TEST(OwnMenuSlotsTest, SavedOrdersAreCompletedToAPermutationOfTheDefaults) {
    using quorl::app::NormalizeMenuOrder;
    const std::vector<uint8_t> item = {7, 0, 1, 2, 20, 3, 4, 5, 6, 9};
    const std::vector<uint8_t> background = {13, 14, 15, 16, 17, 18, 19, 1, 8, 2, 3, 4, 5, 7, 9, 21};
    const struct {
        const char* name;
        uint32_t kind;
        std::vector<uint8_t> saved;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"nothing saved", 0, {}, item},
        // Undo and open in new tab are kept in their saved order; the rest follow their nearest
        // kept predecessor, and recent changes, which has none, goes to the front.
        {"undo then open in new tab", 0, {9, 0}, {7, 9, 0, 1, 2, 20, 3, 4, 5, 6}},
        {"repeats count once", 0, {9, 9, 0, 9}, {7, 9, 0, 1, 2, 20, 3, 4, 5, 6}},
        {"commands of other menus only", 0, {13, 21, 10, 40, 22}, item},
        {"one command lands back on its place", 0, {20}, item},
        {"properties first", 0, {20, 7, 0, 1, 2, 3, 4, 5, 6, 9}, {20, 7, 0, 1, 2, 3, 4, 5, 6, 9}},
        {"reversed", 0, {9, 6, 5, 4, 3, 20, 2, 1, 0, 7}, {9, 6, 5, 4, 3, 20, 2, 1, 0, 7}},
        {"refresh before view", 1, {16, 13}, {16, 17, 18, 19, 1, 8, 2, 3, 4, 5, 7, 9, 21, 13, 14, 15}},
        {"background repeats and strangers",
         1,
         {99, 21, 21, 0, 13},
         {21, 13, 14, 15, 16, 17, 18, 19, 1, 8, 2, 3, 4, 5, 7, 9}},
        {"the last command alone lands back on its place", 1, {21}, background},
        {"background nothing saved", 1, {}, background},
        {"row buttons", 2, {12, 12, 0, 10}, {12, 10, 11}},
        {"row buttons, more alone", 2, {12}, {10, 11, 12}},
        {"no order for other kinds", 3, {9, 0}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeMenuOrder(c.kind, c.saved), c.expected) << c.name;
    }
}

TEST(OwnMenuSlotsTest, PresetsNameTheirMasksAndAnyOtherMaskIsByHand) {
    using quorl::app::OwnMenuPresetMask;
    using quorl::app::OwnMenuPresetOf;
    const auto mask_of = [](std::initializer_list<uint32_t> commands) {
        uint32_t mask = 0;
        for (const uint32_t command : commands) mask |= 1u << command;
        return mask;
    };
    EXPECT_EQ(OwnMenuPresetMask(0), 0x1DFDu);
    EXPECT_EQ(OwnMenuPresetMask(0), mask_of({0, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12})) << "everyday only";
    EXPECT_EQ(OwnMenuPresetMask(1), 0x1A0u);
    EXPECT_EQ(OwnMenuPresetMask(1), mask_of({5, 7, 8})) << "hide rarely used";
    EXPECT_EQ(OwnMenuPresetMask(2), 0u);
    EXPECT_EQ(OwnMenuPresetMask(3), 0u);
    EXPECT_EQ(OwnMenuPresetMask(0xFFFFFFFFu), 0u);

    const struct {
        const char* name;
        uint32_t mask;
        quorl::app::OwnMenuPreset preset;
    } cases[] = {
        {"everyday only", 0x1DFD, quorl::app::kOwnPresetEveryday},
        {"hide rarely used", 0x1A0, quorl::app::kOwnPresetHideRare},
        {"show all", 0, quorl::app::kOwnPresetShowAll},
        {"an unused bit does not count", 0x1A0 | (1u << 25), quorl::app::kOwnPresetHideRare},
        {"unused bits alone are show all", 0xFFC00000u, quorl::app::kOwnPresetShowAll},
        {"folder properties hidden too", 0x1A0 | (1u << 21), quorl::app::kOwnPresetByHand},
        {"one command", 1u << 9, quorl::app::kOwnPresetByHand},
        {"everyday with one more", 0x1DFD | (1u << 1), quorl::app::kOwnPresetByHand},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OwnMenuPresetOf(c.mask), c.preset) << c.name;
    }
}

TEST(OwnMenuSlotsTest, EverydayOnlyLeavesTheEverydayEntriesAndNoRowButtons) {
    quorl::test::UseTestStrings();
    std::vector<std::wstring> labels;
    for (const VisibleMenuSlot& shown : VisibleMenuSlots(0, quorl::app::OwnMenuPresetMask(0), {})) {
        labels.push_back(quorl::app::MenuSlotLabel(shown.slot));
    }
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"Open", L"Cut \u00B7 Copy \u00B7 Delete \u00B7 Rename", L"Copy path",
                                                 L"Properties", L"Undo"}));
    EXPECT_TRUE(VisibleMenuSlots(2, quorl::app::OwnMenuPresetMask(0), {}).empty());
    EXPECT_EQ(quorl::app::RowButtonsMask(quorl::app::OwnMenuPresetMask(0), {}), 0u);
}

TEST(OwnMenuSlotsTest, SlotLabelsAndTheCommandsOfBothMenus) {
    quorl::test::UseTestStrings();
    OwnMenuSlot slot;
    slot.fixed = 1;
    EXPECT_EQ(quorl::app::MenuSlotLabel(slot), L"Open");
    slot.fixed = 2;
    EXPECT_EQ(quorl::app::MenuSlotLabel(slot), L"Cut \u00B7 Copy \u00B7 Delete \u00B7 Rename");
    slot = OwnMenuSlot{};
    slot.command = quorl::app::kOwnFolderProperties;
    EXPECT_EQ(quorl::app::MenuSlotLabel(slot), L"Properties (current folder)");
    slot.command = kNone;
    EXPECT_TRUE(quorl::app::MenuSlotLabel(slot).empty());

    std::vector<uint32_t> both;
    for (uint32_t command = 0; command <= kNone; ++command) {
        if (quorl::app::IsInBothMenus(command)) both.push_back(command);
    }
    EXPECT_EQ(both, (std::vector<uint32_t>{1, 2, 3, 4, 5, 7, 9}));
}

TEST(OwnMenuSlotsTest, TheRowButtonsWordShowsTheKeptButtonsInTheSavedOrder) {
    using quorl::app::RowButtonsMask;
    constexpr uint32_t kStar = 1u << 11;
    constexpr uint32_t kNewTab = 1u << 10;
    constexpr uint32_t kMore = 1u << 12;
    const struct {
        const char* name;
        uint32_t mask;
        std::vector<uint8_t> order;
        uint32_t word;
    } cases[] = {
        {"defaults", 0, {}, 7},
        {"the default order saved", 0, {10, 11, 12}, 7},
        {"an order that normalizes to the default", 0, {12}, 7},
        {"commands of other menus", 0, {0, 9}, 7},
        // Star, more, new tab: codes 0, 2 and 1 in positions 0, 1 and 2.
        {"star, more, new tab", 0, {11, 12, 10}, 0xC7},
        {"more, new tab, star", 0, {12, 10, 11}, 0x37},
        {"star hidden", kStar, {}, 6},
        {"new tab hidden", kNewTab, {}, 5},
        {"more hidden", kMore, {}, 3},
        {"star hidden keeps the order", kStar, {11, 12, 10}, 0xC6},
        {"all three hidden", kStar | kNewTab | kMore, {}, 0},
        {"other commands hidden", 0x3FFFFF & ~(kStar | kNewTab | kMore), {}, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RowButtonsMask(c.mask, c.order), c.word) << c.name;
    }
}

}  // namespace
