/*
 * Builds the column header's menu from a bit mask of shown columns, turns the chosen id back into
 * a new mask and passes the result on to the windows. An entry's id is a base plus the column's
 * bit, so building the menu and applying a choice agree through one table. The two mask functions
 * change no state; the function that opens the menu writes the settings.
 */
#include "app/commands/column_header_menu.h"

#include <utility>

#include "app/commands/menu_commands.h"
#include "app/input/rename_edit.h"
#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr wchar_t kCheckGlyph[] = L"\uE73E";

struct OptionalColumn {
    uint32_t bit;
    int32_t text;
};

// In the menu's order, which is not the order of the bits.
constexpr OptionalColumn kOptionalColumns[] = {{2, 1073}, {5, 2371}, {6, 2372}, {3, 1075}, {4, 1076}};

bool DateCreatedOrAccessed(uint32_t bit) { return bit == 5 || bit == 6; }

}  // namespace

std::vector<ui::FluentMenuItem> ColumnHeaderMenuItems(uint32_t mask, uint32_t fits, bool search_location) {
    std::vector<ui::FluentMenuItem> items;
    ui::FluentMenuItem name;
    name.id = kColumnToggleBase;
    name.label = ui::LocalizedString(1071);
    name.icon = kCheckGlyph;
    name.isChecked = true;
    // The id is the base plus bit 0, which has no row in the table, so even if it came back as a
    // choice the mask would stay as it is.
    name.enabled = false;
    items.push_back(std::move(name));
    for (const OptionalColumn& column : kOptionalColumns) {
        const uint32_t flag = 1u << column.bit;
        ui::FluentMenuItem item;
        item.id = kColumnToggleBase + column.bit;
        item.label = ui::LocalizedString(column.text);
        const bool shown = (mask & flag) != 0;
        if (shown) {
            item.isChecked = true;
            item.icon = kCheckGlyph;
        }
        if (shown && (fits & flag) == 0) {
            if (search_location && DateCreatedOrAccessed(column.bit)) {
                item.detail = ui::LocalizedString(2378);
            } else {
                item.detail = ui::LocalizedString(2376);
                item.tooltip = ui::LocalizedString(2377);
            }
        }
        items.push_back(std::move(item));
    }
    // Set while the last optional column is still at the back, so the line falls between the
    // columns and the reset entry.
    items.back().separatorAfter = true;
    ui::FluentMenuItem reset;
    reset.id = kResetColumnsId;
    reset.label = ui::LocalizedString(2375);
    // Bits outside the optional ones are ignored: 0x1F & 0x7C is 0x1C, the default, so there is
    // nothing to reset.
    reset.enabled = (mask & kOptionalColumnBits) != kDefaultColumns;
    items.push_back(std::move(reset));
    return items;
}

uint32_t ApplyColumnHeaderChoice(uint32_t mask, uint32_t id) {
    // Bits outside 0x7C survive a reset: 0x63 keeps 0x03 and becomes 0x1F.
    if (id == kResetColumnsId) return (mask & ~kOptionalColumnBits) | kDefaultColumns;
    for (const OptionalColumn& column : kOptionalColumns) {
        // The XOR serves both directions: 33005 turns 0x1C into 0x3C, and the same id turns it
        // back.
        if (id == kColumnToggleBase + column.bit) return mask ^ (1u << column.bit);
    }
    return mask;
}

void ShowColumnHeaderMenu(AppState& state, POINT anchor, uint32_t fits, bool search_location) {
    state.shellMenu.End();
    if (!EnsureFluentMenu(state)) return;
    const uint32_t mask = state.settings.details_columns;
    const uint32_t id =
        state.popupMenu->Popup(anchor, ColumnHeaderMenuItems(mask, fits, search_location));
    const uint32_t changed = ApplyColumnHeaderChoice(mask, id);
    // A menu closed without a choice ends here too, since its id 0 matches no command; nothing is
    // saved or repainted.
    if (changed == mask) return;
    state.settings.details_columns = changed;
    app::SaveAppSettings(state.settings);
    // The mask is every window's: each draws its Details panes with it from the next frame, and
    // a rename box open in any of them follows its row.
    ForEachWindow(state, [](AppState& window) {
        WriteRendererSettings(window);
        PlaceRenameEdit(window);
        if (window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
    });
}

}  // namespace quorl
