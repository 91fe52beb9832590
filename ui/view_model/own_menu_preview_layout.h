#pragma once

// The live preview of the program's own context menu on the context-menu settings page: the menu of
// a selected item, the menu of the folder background, or the buttons at the right end of a file row.
// The user reorders the own commands by dragging them in it. The settings drawing and the window hit
// test both lay it out here from the same frame record and area, so they agree on every rectangle.
//
// The frame record's drag members carry the drag: `drag_entry_index` is the command being dragged
// (only 0 to 21 counts), `drag_x` the pointer's coordinate along the menu's axis (y for the two
// menus, x for the row buttons) and `drag_y` the grab offset of the pointer within the dragged entry
// along the same axis.

#include <cstdint>
#include <vector>

#include "ui/view_model/own_menu_commands.h"
#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct WindowViewModel;

struct OwnMenuPreviewRow {
    app::VisibleMenuSlot slot;
    D2D1_RECT_F rect{};
    bool separator_after = false;
};

struct OwnMenuPreviewLayout {
    // The rows in display order; during a drag without the dragged command's row.
    std::vector<OwnMenuPreviewRow> rows;
    bool dragging = false;
    app::VisibleMenuSlot dragged_slot;
    // Where the dragged entry is drawn, following the pointer.
    D2D1_RECT_F drag_ghost{};
    // The place the dragged command would take if it were dropped now.
    D2D1_RECT_F drop_slot{};
    // The command order the preview shows; during a drag, the order that a drop would store.
    std::vector<uint8_t> order;
};

// The menu kind of the row buttons, which stand in one line rather than down a menu.
inline constexpr uint32_t kRowButtonsKind = app::kOwnMenuRowButtons;

// The menu kind the preview shows for the frame record's context_menu_tab: 1 the background menu,
// 2 the row buttons, 0 the item menu for any other value.
uint32_t OwnMenuPreviewKind(const WindowViewModel& vm);

// The saved command order of a menu kind: own_order_background for kind 1, own_order_row_buttons
// for kind 2, own_order_item for any other.
const std::vector<uint8_t>& SavedMenuOrder(const WindowViewModel& vm, uint32_t kind);

// The saved command order of the menu kind being edited (the preview's kind).
const std::vector<uint8_t>& CurrentMenuOrder(const WindowViewModel& vm);

// The rows of the current menu kind for a command order, laid out in `area` at scale s. Menu rows
// run down from 5 DIP below the area's top, 34 DIP high (68 for the tags command) and 6 DIP in from
// both sides, 9 DIP further apart after a separator; the row buttons stand in one line at the right,
// 24 DIP wide on a 26 DIP pitch, 16 DIP inside the area's top and bottom.
std::vector<OwnMenuPreviewRow> LayoutOwnMenuRows(const WindowViewModel& vm, const std::vector<uint8_t>& order,
                                                 const D2D1_RECT_F& area, float s);

// The preview of the current menu kind in `area`, and during a drag the order that results from
// dropping the dragged command at the place nearest to the pointer.
void LayoutOwnMenuPreview(OwnMenuPreviewLayout& out, const WindowViewModel& vm, const D2D1_RECT_F& area, float s);

// The area the preview's entries are laid out in: the preview's rectangle less its 24 DIP header and
// its 26 DIP footer.
D2D1_RECT_F OwnMenuPreviewArea(const D2D1_RECT_F& preview, float s);

}  // namespace quorl::ui
