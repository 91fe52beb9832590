// The own menus' slots as a saved order arranges them and as the switched-off commands thin them:
// fixed entries that never move, separators that stay with their positions, and the separators of
// hidden slots handed to the slot shown before them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
