/*
 * Splits a pane into a sideways-scrolling strip of ancestor columns, the current folder's list and
 * an optional preview at the right edge. Saved widths are looked up by distance from the current
 * folder, while slots are numbered from the root, so CountFromIndex converts between the two.
 * LayoutColumnView keeps no state and works in pixels; widths and scroll arrive in DIP and are
 * scaled here.
 */
#include "ui/view_model/column_view_layout.h"

#include <algorithm>

namespace quorl::ui {

namespace {

constexpr float kPreviewWidthDip = 220.0f;
constexpr float kAncestorWidthDip = 200.0f;
constexpr float kSmallestWidthDip = 120.0f;
constexpr float kLargestWidthDip = 560.0f;
// The current folder's list never gets less than this.
constexpr float kListMinimumDip = 240.0f;

}  // namespace

float ColumnWidthAt(const std::vector<float>& widths, uint64_t width_index) {
    const float fallback = width_index == 0 ? kPreviewWidthDip : kAncestorWidthDip;
    if (width_index >= widths.size()) return fallback;
    const float saved = widths[static_cast<size_t>(width_index)];
    // Negated so that a NaN width takes the default too, as 0 and negative ones do.
    if (!(saved > 0.0f)) return fallback;
    return std::clamp(saved, kSmallestWidthDip, kLargestWidthDip);
}

// With 3 ancestors, index 0 gives 3 and index 2, the parent, gives 1.
uint64_t CountFromIndex(int32_t column_index, uint64_t count) {
    if (column_index < 0 || column_index == kPreviewColumnIndex) return 0;
    const uint64_t index = static_cast<uint64_t>(column_index);
    return index < count ? count - index : 0;
}

ColumnViewLayout LayoutColumnView(const D2D1_RECT_F& pane, float column_top, uint64_t count, bool with_preview,
                                  const std::vector<float>& widths, float scale, float scroll) {
    ColumnViewLayout layout;
    layout.list_rect = pane;
    const float s = std::max(scale, 0.5f);
    const float W = std::max(pane.right - pane.left, 0.0f);
    const float room = W - kListMinimumDip * s;
    if (!(room > 0.0f)) return layout;

    // Every ancestor can be scrolled into view, so the strip's total counts all of them.
    double sum = 0.0;
    for (uint64_t k = 1; k <= count; ++k) sum += static_cast<double>(ColumnWidthAt(widths, k)) * s;
    const float total = static_cast<float>(sum);
    const float first = count > 0 ? ColumnWidthAt(widths, 1) * s : 0.0f;

    float preview = 0.0f;
    if (with_preview) {
        const float p = ColumnWidthAt(widths, 0) * s;
        // The preview shows only if the parent's column still fits whole beside it and the list's
        // minimum.
        if (room >= std::min(total, first) + p) preview = p;
    }
    // At scale 1, a 1000 pixel pane with two 200 ancestors and a 220 preview gives min(400, 540,
    // 390) = 390, which leaves the list 390.
    const float visible = std::min({total, room - preview, std::max((W - preview) * 0.5f, first)});
    if (!(preview > 0.0f) && !(visible > 0.0f)) return layout;

    layout.valid = true;
    layout.total_width = total;
    layout.max_scroll = std::max(total - visible, 0.0f);
    // Scroll 0 puts the parent flush with the strip's right end; larger values move towards the
    // root.
    layout.scroll_offset = std::clamp(layout.max_scroll - std::max(scroll, 0.0f) * s, 0.0f, layout.max_scroll);
    layout.list_rect = D2D1_RECT_F{pane.left + visible, pane.top, pane.right - preview, pane.bottom};
    const float bottom = std::max(pane.bottom, column_top);

    if (visible > 0.0f) {
        layout.strip_rect = D2D1_RECT_F{pane.left, column_top, pane.left + visible, bottom};
        float x = pane.left - layout.scroll_offset;
        for (uint64_t i = 0; i < count; ++i) {
            const float right = x + ColumnWidthAt(widths, count - i) * s;
            // Columns cut by an edge keep their full rectangle.
            if (right > layout.strip_rect.left && x < layout.strip_rect.right) {
                layout.slots.push_back(ColumnSlot{static_cast<int32_t>(i), x, column_top, right, bottom});
            }
            x = right;
        }
    }
    if (preview > 0.0f) {
        layout.slots.push_back(ColumnSlot{kPreviewColumnIndex, pane.right - preview, column_top, pane.right, bottom});
    }
    return layout;
}

}  // namespace quorl::ui
