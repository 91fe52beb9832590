// The own context-menu preview: its rows for a command order, and during a drag the place nearest to
// the pointer at which the dragged command would land.

#include "ui/view_model/own_menu_preview_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr uint8_t kTagsCommand = 6;

bool IsCommandSlot(const app::VisibleMenuSlot& slot) {
    return slot.slot.fixed == 0 && slot.slot.command < app::kOwnMenuCommandCount;
}

// The row of a command in laid-out rows; rows.end() when the command has none.
std::vector<OwnMenuPreviewRow>::const_iterator FindCommandRow(const std::vector<OwnMenuPreviewRow>& rows,
                                                              uint8_t command) {
    return std::find_if(rows.begin(), rows.end(), [command](const OwnMenuPreviewRow& row) {
        return row.slot.slot.fixed == 0 && row.slot.slot.command == command;
    });
}

// The base order with the dragged command put in front of the t-th movable command, or right after
// the last movable one when t is their count. Commands that the menu hides keep their places.
std::vector<uint8_t> CandidateOrder(const std::vector<uint8_t>& base, const std::vector<uint8_t>& movable, size_t t,
                                    uint8_t dragged) {
    std::vector<uint8_t> candidate = base;
    auto place = candidate.end();
    if (t < movable.size()) {
        place = std::find(candidate.begin(), candidate.end(), movable[t]);
    } else {
        place = std::find(candidate.begin(), candidate.end(), movable.back());
        if (place != candidate.end()) ++place;
    }
    candidate.insert(place, dragged);
    return candidate;
}

}  // namespace

uint32_t OwnMenuPreviewKind(const WindowViewModel& vm) {
    if (vm.context_menu_tab == 1) return 1;
    if (vm.context_menu_tab == 2) return 2;
    return 0;
}

const std::vector<uint8_t>& SavedMenuOrder(const WindowViewModel& vm, uint32_t kind) {
    if (kind == 1) return vm.own_order_background;
    if (kind == kRowButtonsKind) return vm.own_order_row_buttons;
    return vm.own_order_item;
}

const std::vector<uint8_t>& CurrentMenuOrder(const WindowViewModel& vm) { return SavedMenuOrder(vm, OwnMenuPreviewKind(vm)); }

std::vector<OwnMenuPreviewRow> LayoutOwnMenuRows(const WindowViewModel& vm, const std::vector<uint8_t>& order,
                                                 const D2D1_RECT_F& area, float s) {
    const uint32_t kind = OwnMenuPreviewKind(vm);
    const std::vector<app::VisibleMenuSlot> slots = app::VisibleMenuSlots(kind, vm.own_items_disabled_mask, order);
    std::vector<OwnMenuPreviewRow> rows;
    rows.reserve(slots.size());
    if (kind == kRowButtonsKind) {
        // The buttons line up from the right end, the way a file row shows them.
        const size_t count = slots.size();
        for (size_t i = 0; i < count; ++i) {
            const float right = area.right - 12.0f * s - 26.0f * s * static_cast<float>(count - 1 - i);
            rows.push_back({slots[i], {right - 24.0f * s, area.top + 16.0f * s, right, area.bottom - 16.0f * s}, false});
        }
        return rows;
    }
    float y = area.top + 5.0f * s;
    for (const app::VisibleMenuSlot& slot : slots) {
        // The tags entry shows its colour swatches under its label.
        const bool tags = slot.slot.fixed == 0 && slot.slot.command == kTagsCommand;
        const float height = (tags ? 68.0f : 34.0f) * s;
        rows.push_back({slot, {area.left + 6.0f * s, y, area.right - 6.0f * s, y + height}, slot.separatorAfter});
        y += height;
        if (slot.separatorAfter) y += 9.0f * s;
    }
    return rows;
}

void LayoutOwnMenuPreview(OwnMenuPreviewLayout& out, const WindowViewModel& vm, const D2D1_RECT_F& area, float s) {
    out = OwnMenuPreviewLayout{};
    const uint32_t kind = OwnMenuPreviewKind(vm);
    out.order = app::NormalizeMenuOrder(kind, CurrentMenuOrder(vm));
    out.rows = LayoutOwnMenuRows(vm, out.order, area, s);

    if (vm.drag_entry_index < 0 || vm.drag_entry_index >= app::kOwnMenuCommandCount) return;
    const auto dragged = static_cast<uint8_t>(vm.drag_entry_index);
    const auto draggedRow = FindCommandRow(out.rows, dragged);
    // A command that is switched off or not part of this menu has nothing to drag.
    if (draggedRow == out.rows.end()) return;

    std::vector<uint8_t> base = out.order;
    base.erase(std::remove(base.begin(), base.end(), dragged), base.end());
    std::vector<uint8_t> movable;
    for (const OwnMenuPreviewRow& row : out.rows) {
        if (IsCommandSlot(row.slot) && row.slot.slot.command != dragged) movable.push_back(row.slot.slot.command);
    }
    // With nothing to move past, there is no other place to show.
    if (movable.empty()) return;

    const bool horizontal = kind == kRowButtonsKind;
    const D2D1_RECT_F& dragRect = draggedRow->rect;
    const float extent = horizontal ? dragRect.right - dragRect.left : dragRect.bottom - dragRect.top;
    const float low = horizontal ? area.left : area.top;
    const float high = std::max(low, (horizontal ? area.right : area.bottom) - extent);
    const float pointer = std::min(std::max(vm.drag_x - vm.drag_y, low), high);

    float best = 1e30f;
    bool found = false;
    for (size_t t = 0; t <= movable.size(); ++t) {
        std::vector<uint8_t> candidate = CandidateOrder(base, movable, t, dragged);
        std::vector<OwnMenuPreviewRow> rows = LayoutOwnMenuRows(vm, candidate, area, s);
        const auto row = FindCommandRow(rows, dragged);
        if (row == rows.end()) continue;
        const float distance = std::fabs((horizontal ? row->rect.left : row->rect.top) - pointer);
        // An equal distance keeps the earlier place.
        if (!(distance < best)) continue;
        best = distance;
        found = true;
        out.dragged_slot = row->slot;
        out.drop_slot = row->rect;
        rows.erase(row);
        out.rows = std::move(rows);
        out.order = std::move(candidate);
    }
    if (!found) return;
    out.dragging = true;
    out.drag_ghost = horizontal ? D2D1_RECT_F{pointer, out.drop_slot.top, pointer + extent, out.drop_slot.bottom}
                                : D2D1_RECT_F{out.drop_slot.left, pointer, out.drop_slot.right, pointer + extent};
}

D2D1_RECT_F OwnMenuPreviewArea(const D2D1_RECT_F& preview, float s) {
    return {preview.left, preview.top + 24.0f * s, preview.right, preview.bottom - 26.0f * s};
}

}  // namespace quorl::ui
