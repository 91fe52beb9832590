// The own context-menu preview: its rows for each menu kind, and the place a dragged command would
// take, with the ghost that follows the pointer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/view_model/own_menu_commands.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// The tests fill a view model with a menu kind, an order and sometimes a drag, lay the preview out
// in a given rectangle, and compare rows, order, drop slot and ghost with worked coordinates.
// Plain rows are checked first, and the same positions then return as the places a dragged command
// can take. The item menu runs down and the row buttons run across, yet in both cases drag_x
// carries the pointer along the running axis and drag_y the grab offset within the entry.
constexpr uint8_t kNone = app::kNoOwnMenuCommand;

// The tab picks the menu: 0 for items, 1 for the background, 2 for the row buttons. All three
// orders are filled whichever tab is chosen, so a test can change the tab afterwards.
WindowViewModel MenuModel(int tab) {
    WindowViewModel vm = SettingsModel(kSettingsPageContextMenu);
    vm.context_menu_tab = tab;
    // The model hands the layouts the normalized orders, as the configuration gives them.
    vm.own_order_item = app::ReorderableMenuSlots(0);
    vm.own_order_background = app::ReorderableMenuSlots(1);
    vm.own_order_row_buttons = app::ReorderableMenuSlots(2);
    return vm;
}

// Fixed entries come out as kNone, so one comparison checks their places, the order of the movable
// commands and the number of rows.
std::vector<uint8_t> Commands(const std::vector<OwnMenuPreviewRow>& rows) {
    std::vector<uint8_t> commands;
    for (const OwnMenuPreviewRow& row : rows) commands.push_back(row.slot.slot.command);
    return commands;
}

TEST(OwnMenuPreviewLayoutTest, MenuRowsRunDownWithTallTagsAndGapsAfterSeparators) {
    for (const float s : {1.0f, 1.5f}) {
        const WindowViewModel vm = MenuModel(0);
        const D2D1_RECT_F area{500.0f * s, 100.0f * s, 744.0f * s, 700.0f * s};
        const std::vector<OwnMenuPreviewRow> rows = LayoutOwnMenuRows(vm, vm.own_order_item, area, s);
        // This check must be fatal: it pins the count at 12, and the loop below uses the row
        // number as an index into the 12 tops.
        ASSERT_EQ(Commands(rows), (std::vector<uint8_t>{kNone, kNone, 7, 0, 1, 2, 20, 3, 4, 5, 6, 9}));
        // Tops in DIP from the area's top: 34 DIP rows, 9 DIP more after properties, pin_network and
        // tags, whose row is twice as high as the others.
        const float tops[] = {5, 39, 73, 107, 141, 175, 209, 252, 286, 320, 363, 440};
        for (size_t i = 0; i < rows.size(); ++i) {
            // Command 6 is the tall tags row. With its 68 and the gap of 9, the last row starts at
            // 363 + 68 + 9 = 440.
            const float height = rows[i].slot.slot.command == 6 ? 68.0f : 34.0f;
            const float top = (100.0f + tops[i]) * s;
            ExpectRectNear(rows[i].rect, {506.0f * s, top, 738.0f * s, top + height * s},
                           "row " + std::to_string(i) + " at s " + std::to_string(s));
            // Rows 6, 9 and 10 hold commands 20, 5 and 6. The two fixed entries come first, so row
            // numbers run two ahead of places in the order.
            EXPECT_EQ(rows[i].separator_after, i == 6 || i == 9 || i == 10) << "row " << i;
        }
    }
}

TEST(OwnMenuPreviewLayoutTest, ASwitchedOffCommandLeavesAndItsSeparatorMovesUp) {
    WindowViewModel vm = MenuModel(0);
    vm.own_items_disabled_mask = 1u << 5;  // pin_network, which ends its group
    const std::vector<OwnMenuPreviewRow> rows = LayoutOwnMenuRows(vm, vm.own_order_item, {0, 0, 244, 600}, 1.0f);
    ASSERT_EQ(Commands(rows), (std::vector<uint8_t>{kNone, kNone, 7, 0, 1, 2, 20, 3, 4, 6, 9}));
    EXPECT_TRUE(rows[8].separator_after) << "pin_workspace carries the separator now";
    // Row 8 is command 4 and row 9 is command 6, so the gap that followed command 5 now lies
    // between these two.
    EXPECT_FLOAT_EQ(rows[9].rect.top, rows[8].rect.bottom + 9.0f);
}

TEST(OwnMenuPreviewLayoutTest, TheBackgroundMenuShowsItsSixteenCommands) {
    WindowViewModel vm = MenuModel(1);
    const std::vector<OwnMenuPreviewRow> rows = LayoutOwnMenuRows(vm, vm.own_order_background, {0, 0, 244, 900}, 1.0f);
    // Equality with the bare order also shows that this menu has no fixed entries, since each
    // would add a kNone.
    EXPECT_EQ(Commands(rows), app::ReorderableMenuSlots(1));
    // Any tab other than 1 and 2 reads as the item menu.
    vm.context_menu_tab = 7;
    EXPECT_EQ(Commands(LayoutOwnMenuRows(vm, vm.own_order_item, {0, 0, 244, 900}, 1.0f)).size(), 12u);
}

TEST(OwnMenuPreviewLayoutTest, RowButtonsStandFromTheRightWithoutSeparators) {
    for (const float s : {1.0f, 1.5f}) {
        const WindowViewModel vm = MenuModel(2);
        const D2D1_RECT_F area{500.0f * s, 0.0f, 744.0f * s, 56.0f * s};
        const std::vector<OwnMenuPreviewRow> rows = LayoutOwnMenuRows(vm, vm.own_order_row_buttons, area, s);
        ASSERT_EQ(Commands(rows), (std::vector<uint8_t>{10, 11, 12}));
        // In DIP, the last button ends 12 before the right edge (744 - 12 = 732). Buttons are 24
        // wide with 2 between, so their lefts step by 26: 708, 682, 656. Centring 24 in a height
        // of 56 gives the top, 16.
        ExpectRectNear(rows[2].rect, {708.0f * s, 16.0f * s, 732.0f * s, 40.0f * s}, "last button");
        ExpectRectNear(rows[1].rect, {682.0f * s, 16.0f * s, 706.0f * s, 40.0f * s}, "middle button");
        ExpectRectNear(rows[0].rect, {656.0f * s, 16.0f * s, 680.0f * s, 40.0f * s}, "first button");
        for (const OwnMenuPreviewRow& row : rows) EXPECT_FALSE(row.separator_after);
    }
}

TEST(OwnMenuPreviewLayoutTest, WithoutADragThePreviewShowsTheEffectiveOrder) {
    WindowViewModel vm = MenuModel(0);
    // A partial order is completed, not shown short: 9 stays ahead of 0 as given, 7 comes in
    // front, and the other missing commands follow 0 in their default sequence.
    vm.own_order_item = {9, 0};
    OwnMenuPreviewLayout out;
    LayoutOwnMenuPreview(out, vm, {0, 0, 244, 600}, 1.0f);
    EXPECT_FALSE(out.dragging);
    EXPECT_EQ(out.order, (std::vector<uint8_t>{7, 9, 0, 1, 2, 20, 3, 4, 5, 6}));
    EXPECT_EQ(Commands(out.rows), (std::vector<uint8_t>{kNone, kNone, 7, 9, 0, 1, 2, 20, 3, 4, 5, 6}));
    EXPECT_EQ(out.drag_ghost.bottom, 0.0f);
}

TEST(OwnMenuPreviewLayoutTest, TheShotHookDragsEntryThreeToThePlaceNearestItsX) {
    // "QUORL_SHOT_MENU_DRAG" = "3,120.5": quick_access dragged with the pointer at 120.5 and no grab
    // offset, in an area whose top is 100: the nearest place is the first one, under the fixed entries.
    WindowViewModel vm = MenuModel(0);
    // Despite the field's name this is a command number, not a row index: row 3 would be command
    // 0.
    vm.drag_entry_index = 3;
    vm.drag_x = 120.5f;
    OwnMenuPreviewLayout out;
    LayoutOwnMenuPreview(out, vm, {500, 100, 744, 579}, 1.0f);
    ASSERT_TRUE(out.dragging);
    EXPECT_EQ(out.dragged_slot.slot.command, 3);
    EXPECT_EQ(out.order, (std::vector<uint8_t>{3, 7, 0, 1, 2, 20, 4, 5, 6, 9}));
    // The fixed rows end at 100 + 5 + 34 + 34 = 173, where the first place begins. The ghost is
    // not held to the places and stays at 120.5, over the fixed rows.
    ExpectRectNear(out.drop_slot, {506, 173, 738, 207}, "drop slot");
    ExpectRectNear(out.drag_ghost, {506, 120.5f, 738, 154.5f}, "ghost");
    EXPECT_EQ(Commands(out.rows), (std::vector<uint8_t>{kNone, kNone, 7, 0, 1, 2, 20, 4, 5, 6, 9}))
        << "the dragged row is drawn as the ghost only";
}

TEST(OwnMenuPreviewLayoutTest, ADragPicksThePlaceWhoseTopIsNearestThePointerLessTheGrab) {
    WindowViewModel vm = MenuModel(0);
    vm.drag_entry_index = 0;
    vm.drag_x = 300.0f;
    vm.drag_y = 10.0f;
    OwnMenuPreviewLayout out;
    // 479 is the exact height of the full menu: the last row ends at 440 + 34 = 474, and 5 remain
    // below it.
    LayoutOwnMenuPreview(out, vm, {0, 0, 244, 479}, 1.0f);
    ASSERT_TRUE(out.dragging);
    // The places' tops lie at 73, 107, ... 252, 286, 320: 286 is nearest to 290.
    EXPECT_EQ(out.order, (std::vector<uint8_t>{7, 1, 2, 20, 3, 4, 0, 5, 6, 9}));
    // The gap after command 20 moves with it. With 0 taken out, 20 starts at 175, 3 at 218 and 4
    // at 252, which leaves 286 for the dragged command, while the ghost keeps 300 - 10 = 290.
    ExpectRectNear(out.drop_slot, {6, 286, 238, 320}, "drop slot");
    ExpectRectNear(out.drag_ghost, {6, 290, 238, 324}, "ghost");
    EXPECT_EQ(out.rows.size(), 11u);
}

TEST(OwnMenuPreviewLayoutTest, RowButtonsDragAlongXAndTheGhostKeepsTheButtonsHeight) {
    WindowViewModel vm = MenuModel(2);
    vm.drag_entry_index = 10;
    vm.drag_x = 715.0f;
    vm.drag_y = 5.0f;
    OwnMenuPreviewLayout out;
    const D2D1_RECT_F area{500, 0, 744, 56};
    LayoutOwnMenuPreview(out, vm, area, 1.0f);
    ASSERT_TRUE(out.dragging);
    // The ghost's left is 715 - 5 = 710, nearest to 708, the left of the last button.
    EXPECT_EQ(out.order, (std::vector<uint8_t>{11, 12, 10}));
    ExpectRectNear(out.drop_slot, {708, 16, 732, 40}, "drop slot");
    ExpectRectNear(out.drag_ghost, {710, 16, 734, 40}, "ghost");

    // A pointer beyond the area's end keeps the ghost inside it.
    vm.drag_x = 10000.0f;
    LayoutOwnMenuPreview(out, vm, area, 1.0f);
    ASSERT_TRUE(out.dragging);
    // The clamp works on the whole button, so the left stops at 744 - 24 = 720.
    ExpectRectNear(out.drag_ghost, {720, 16, 744, 40}, "clamped ghost");
    vm.drag_x = -10000.0f;
    LayoutOwnMenuPreview(out, vm, area, 1.0f);
    ASSERT_TRUE(out.dragging);
    EXPECT_FLOAT_EQ(out.drag_ghost.left, 500.0f);
    EXPECT_EQ(out.order, (std::vector<uint8_t>{10, 11, 12}));
}

TEST(OwnMenuPreviewLayoutTest, APointerBelowTheMenuClampsTheGhostToTheAreasBottom) {
    WindowViewModel vm = MenuModel(0);
    vm.drag_entry_index = 7;
    vm.drag_x = 5000.0f;
    OwnMenuPreviewLayout out;
    LayoutOwnMenuPreview(out, vm, {0, 0, 244, 479}, 1.0f);
    ASSERT_TRUE(out.dragging);
    EXPECT_FLOAT_EQ(out.drag_ghost.top, 479.0f - 34.0f);
    EXPECT_FLOAT_EQ(out.drag_ghost.bottom, 479.0f);
    EXPECT_EQ(out.order.back(), 7) << "dropped below undo, the last place";
}

TEST(OwnMenuPreviewLayoutTest, NoDragWithoutARowOrAnotherCommandToPass) {
    // Each case names a command that cannot be moved: it has no row in this menu, or no other
    // movable command is left to pass. The last mask sets bits 0 to 21 except 9, leaving command 9
    // alone beside the fixed entries.
    const struct {
        const char* name;
        int tab;
        int32_t dragged;
        uint32_t mask;
    } cases[] = {
        {"a command switched off", 0, 3, 1u << 3},
        {"a command of another menu", 0, 13, 0},
        {"a number beyond the commands", 0, 22, 0},
        {"the only movable command", 2, 11, (1u << 10) | (1u << 12)},
        {"the only command left in the item menu", 0, 9, 0x3FFFFF & ~(1u << 9)},
    };
    for (const auto& c : cases) {
        WindowViewModel vm = MenuModel(c.tab);
        vm.drag_entry_index = c.dragged;
        vm.own_items_disabled_mask = c.mask;
        // The pointer lies inside the area, so only the choice of command can be what prevents the
        // drag.
        vm.drag_x = 40.0f;
        OwnMenuPreviewLayout out;
        LayoutOwnMenuPreview(out, vm, {0, 0, 244, 400}, 1.0f);
        EXPECT_FALSE(out.dragging) << c.name;
        EXPECT_EQ(out.drag_ghost.right, 0.0f) << c.name;
        // The order is still the full normalized one: the mask takes commands out of the rows, not
        // out of the order.
        EXPECT_EQ(out.order, app::NormalizeMenuOrder(OwnMenuPreviewKind(vm), CurrentMenuOrder(vm))) << c.name;
        EXPECT_FALSE(out.rows.empty()) << c.name << ": the rows still show";
    }
}

TEST(OwnMenuPreviewLayoutTest, TheAreaLeavesTheHeaderAndTheFooter) {
    // At scale 1.5 the header takes 24 x 1.5 = 36 from the top and the footer 26 x 1.5 = 39 from
    // the bottom. The sides stay as they are.
    const D2D1_RECT_F area = OwnMenuPreviewArea({10, 20, 254, 300}, 1.5f);
    ExpectRectNear(area, {10, 56, 254, 261}, "area");
}

}  // namespace
}  // namespace quorl::ui
