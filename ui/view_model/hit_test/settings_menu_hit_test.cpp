// The context-menu page's hit order: presets and menu-kind tabs, the two restore buttons, the
// entries of the own menu's live preview, then the entry rows.

#include <vector>

#include "ui/view_model/own_menu_commands.h"
#include "ui/view_model/own_menu_preview_layout.h"
#include "ui/view_model/settings_context_menu_layout.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/hit_test/settings_page_hit_tests.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using settings_hit::Element;
using settings_hit::Switch;

// Element indexes of the preview's entries: a fixed slot by its kind, a command by its number.
constexpr int32_t kPreviewFixedSlotBase = 99990;
constexpr int32_t kPreviewCommandBase = 100000;

// The preview's entry under the point, laid out as the page shows it without a drag: a hit test
// answers for where the entries stand, not for where a dragged one would land.
bool HitTestOwnMenuPreview(const SettingsLayout& layout, const WindowViewModel& vm, float scale, float x, float y,
                           HitResult& out) {
    if (!RectContains(layout.own_menu_preview, x, y)) return false;
    const D2D1_RECT_F area = OwnMenuPreviewArea(layout.own_menu_preview, scale);
    // The rows of the saved order, whatever a drag shows.
    const std::vector<OwnMenuPreviewRow> rows =
        LayoutOwnMenuRows(vm, app::NormalizeMenuOrder(OwnMenuPreviewKind(vm), CurrentMenuOrder(vm)), area, scale);
    for (const OwnMenuPreviewRow& row : rows) {
        if (!RectContains(row.rect, x, y)) continue;
        const app::OwnMenuSlot& slot = row.slot.slot;
        const int32_t index = slot.fixed != 0 ? kPreviewFixedSlotBase + slot.fixed : kPreviewCommandBase + slot.command;
        out = Element(ElementId::SettingsToggle, index);
        return true;
    }
    return false;
}

}  // namespace

bool HitTestContextMenuPage(const SettingsLayout& layout, const WindowViewModel& vm, float scale, float x, float y,
                            HitResult& out) {
    // The fourth preset only shows that the menu was adjusted by hand; it is never hit.
    for (int32_t i = 0; i < kMenuPresetButtonCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (Switch(vm, layout.menu_preset_buttons[k], MenuPresetToggleIndex(i), x, y, out)) return true;
        if (Switch(vm, layout.menu_kind_tabs[k], 64 + i, x, y, out)) return true;
    }
    if (Switch(vm, layout.restore_defaults_button, 67, x, y, out)) return true;
    if (Switch(vm, layout.restore_order_button, 68, x, y, out)) return true;
    if (HitTestOwnMenuPreview(layout, vm, scale, x, y, out)) return true;
    for (size_t i = 0; i < layout.menu_entry_rows.size(); ++i) {
        const int32_t id = kSettingsEntrySwitchFirst + static_cast<int32_t>(i);
        if (Switch(vm, layout.menu_entry_rows[i], id, x, y, out)) return true;
    }
    return false;
}

}  // namespace quorl::ui
