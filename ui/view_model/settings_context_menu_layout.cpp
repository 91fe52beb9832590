// The context-menu settings page: its cards, presets, kind tabs and entry rows, and the own-menu
// preview beside the rows when the column is wide enough.

#include "ui/view_model/settings_context_menu_layout.h"

#include <algorithm>
#include <string>

#include "ui/view_model/own_menu_commands.h"
#include "core/ui_language.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr int32_t kIntroText = 1167;
constexpr int32_t kRestoreDefaultsText = 1178;
constexpr int32_t kPresetTexts[kMenuPresetCount] = {2563, 2564, 2565, 2566};
constexpr int32_t kKindTabTexts[3] = {2551, 2552, 2553};
constexpr int32_t kRestoreOrderText = 2569;

// The preview's bottom for a preview whose top is `top`: the row buttons take a fixed 106 DIP; the
// menus end where the rows that the preview itself lays out end, 5 DIP and the 26 DIP footer below
// the last of them, so that no entry the drawing shows falls outside what the hit test covers.
float OwnMenuPreviewBottom(const WindowViewModel& vm, float left, float top, float right, float s) {
    if (OwnMenuPreviewKind(vm) == kRowButtonsKind) return top + 106.0f * s;
    const float areaTop = top + 24.0f * s;
    const std::vector<OwnMenuPreviewRow> rows =
        LayoutOwnMenuRows(vm, CurrentMenuOrder(vm), D2D1_RECT_F{left, areaTop, right, areaTop}, s);
    const float rowsBottom = rows.empty() ? areaTop + 5.0f * s : rows.back().rect.bottom;
    return rowsBottom + 5.0f * s + 26.0f * s;
}

}  // namespace

int32_t MenuPresetToggleIndex(int preset) {
    if (preset < 0 || preset >= kMenuPresetButtonCount) return -1;
    return 60 + preset;
}

bool MenuOrderChanged(const WindowViewModel& vm, int kind) {
    if (kind < 0 || kind > 2) return false;
    const auto menuKind = static_cast<uint32_t>(kind);
    const std::vector<uint8_t>& saved = SavedMenuOrder(vm, menuKind);
    if (saved.empty()) return false;
    return app::NormalizeMenuOrder(menuKind, saved) != app::ReorderableMenuSlots(menuKind);
}

float LayoutSettingsContextMenu(SettingsLayout& out, const WindowViewModel& vm, float s, float y,
                                const fluent::Painter* painter) {
    const float left = SettingsColumnLeft(out, s);
    const float right = SettingsColumnRight(out, s);
    const float width = right - left;
    const float rowsLeft = left + 54.0f * s;

    // The intro, and the two cards below it: this page's own menu and the link to the system menu.
    const float introHeight =
        std::max(WrappedTextHeightOrDefault(painter, LocalizedString(kIntroText), width, s, 18.0f), 18.0f * s);
    out.menu_intro_text = {left, y, right, y + introHeight};
    const float cardsTop = y + std::max(32.0f * s, introHeight) + 14.0f * s;
    const float half = (width - 10.0f * s) / 2.0f;
    out.menu_summary_cards[0] = {left, cardsTop, left + half, cardsTop + 58.0f * s};
    out.menu_summary_cards[1] = {left + half + 10.0f * s, cardsTop, right, cardsTop + 58.0f * s};

    const float sectionTop = cardsTop + 70.0f * s;
    out.menu_entry_rows.assign(vm.context_menu_entries.size(), D2D1_RECT_F{});

    const float restoreWidth = MeasureButtonOrDefault(painter, kRestoreDefaultsText, s) - 8.0f * s;
    out.restore_defaults_button = {right - 16.0f * s - restoreWidth, sectionTop + 18.0f * s, right - 16.0f * s,
                                   sectionTop + 46.0f * s};

    // The presets stand on one line; the last only marks a mask of the user's own.
    const float presetTop = sectionTop + 72.0f * s;
    float x = rowsLeft;
    for (int i = 0; i < kMenuPresetCount; ++i) {
        const float w = std::max(0.92f * MeasureButtonOrDefault(painter, kPresetTexts[i], s), 80.0f * s);
        out.menu_preset_buttons[i] = {x, presetTop, x + w, presetTop + 48.0f * s};
        x += w + 8.0f * s;
    }

    const float tabsTop = sectionTop + 132.0f * s;
    x = rowsLeft + 3.0f * s;
    for (int i = 0; i < 3; ++i) {
        const float w = std::max(MeasureButtonOrDefault(painter, kKindTabTexts[i], s), 72.0f * s);
        out.menu_kind_tabs[i] = {x, tabsTop + 3.0f * s, x + w, tabsTop + 33.0f * s};
        x += w;
    }
    out.menu_kind_frame = {rowsLeft, tabsTop, out.menu_kind_tabs[2].right + 3.0f * s, tabsTop + 36.0f * s};

    const float rowsTop = tabsTop + 52.0f * s;
    const bool wide = width >= kMenuPreviewMinColumnDip * s;
    // Wide, the rows leave 244 DIP for the preview with 24 DIP right of it and 28 DIP before it.
    const float rowsRight = wide ? right - 296.0f * s : right - 24.0f * s;

    const uint32_t kind = OwnMenuPreviewKind(vm);
    const std::vector<app::OwnMenuSlot> slots = app::OrderedMenuSlots(kind, CurrentMenuOrder(vm));
    float rowsEnd = rowsTop;
    for (const app::OwnMenuSlot& slot : slots) {
        const D2D1_RECT_F row{rowsLeft, rowsEnd, rowsRight, rowsEnd + 44.0f * s};
        rowsEnd = row.bottom;
        if (slot.fixed == 1 || slot.fixed == 2) {
            out.menu_fixed_rows[slot.fixed - 1] = row;
            continue;
        }
        // A command beyond the entries keeps its place in the list but has no row to show.
        const uint64_t entry = vm.shell_entry_count + slot.command;
        if (entry < out.menu_entry_rows.size()) out.menu_entry_rows[entry] = row;
    }

    if (wide) {
        const float previewLeft = right - 268.0f * s;
        const float previewRight = right - 24.0f * s;
        const float previewBottom = OwnMenuPreviewBottom(vm, previewLeft, rowsTop, previewRight, s);
        out.own_menu_preview = {previewLeft, rowsTop, previewRight, previewBottom};
        if (MenuOrderChanged(vm, static_cast<int>(kind))) {
            const float w = MeasureButtonOrDefault(painter, kRestoreOrderText, s) - 8.0f * s;
            out.restore_order_button = {previewRight - w, rowsTop - 4.0f * s, previewRight, rowsTop + 20.0f * s};
        }
        rowsEnd = std::max(rowsEnd, previewBottom);
    }

    out.menu_items_card = {left, sectionTop, right, rowsEnd + 16.0f * s};
    const float linkTop = out.menu_items_card.bottom + 20.0f * s;
    out.system_menu_link = {left, linkTop, right, linkTop + 64.0f * s};
    return out.system_menu_link.bottom + 24.0f * s;
}

}  // namespace quorl::ui
