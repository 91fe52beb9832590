// The ancestor columns of a pane's column view as far as they are drawn now: each column's title and
// the dividers between the columns, lit while one is hovered or dragged.

#include <algorithm>
#include <string>

#include "ui/column_view_layout.h"
#include "ui/compositor.h"
#include "ui/hit_result.h"
#include "ui/main_renderer.h"
#include "ui/pane_view.h"
#include "ui/renderer/primitives.h"
#include "ui/theme.h"
#include "ui/window_view_model.h"

namespace quorl::ui {
namespace {

// The title band of a column above its list.
constexpr float kColumnTitleDip = 28.0f;

const ColumnView* ColumnOf(const PaneView& view, int32_t index) {
    if (index == kPreviewColumnIndex) return view.has_preview_column ? &view.preview_column : nullptr;
    if (index < 0 || static_cast<size_t>(index) >= view.columns.size()) return nullptr;
    return &view.columns[static_cast<size_t>(index)];
}

// The column's caption, else the last part of its path without trailing separators.
std::wstring ColumnTitle(const ColumnView& column) {
    if (!column.caption.empty()) return column.caption;
    std::wstring path = column.path;
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    const size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash + 1 < path.size()) return path.substr(slash + 1);
    return path;
}

}  // namespace

void MainRenderer::DrawColumnView(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& paneRect,
                                  int paneIndex, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    const ColumnViewLayout layout = LayoutColumnView(view, paneRect);
    if (!layout.valid) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    const D2D1_RECT_F& strip = layout.strip_rect;
    const bool hasStrip = strip.right > strip.left;

    for (const ColumnSlot& slot : layout.slots) {
        const ColumnView* column = ColumnOf(view, slot.index);
        if (!column) continue;
        const bool ancestor = slot.index != kPreviewColumnIndex;
        const D2D1_RECT_F rect{slot.left, slot.top, slot.right, slot.bottom};
        if (ancestor) dc->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_ALIASED);
        DrawTrimmedText(dc, compositor->dwriteFactory.Get(), compositor->smallFormat.Get(),
                        SolidBrush(paneBrush, ThemeColour(theme, 2)), ColumnTitle(*column), rect.left + 12.0f * s,
                        rect.top, rect.right - rect.left - 24.0f * s, kColumnTitleDip * s);
        if (ancestor) dc->PopAxisAlignedClip();
    }

    for (const ColumnSlot& slot : layout.slots) {
        const bool trailing = slot.index == kPreviewColumnIndex;
        const float x = trailing ? slot.left : slot.right;
        if (!trailing && hasStrip && (x < strip.left || x > strip.right + 0.5f)) continue;
        const bool hovered = vm.hover_element == static_cast<int>(ElementId::ColumnViewDivider) &&
                             vm.hover_pane == paneIndex && vm.hover_sub_index == slot.index;
        if (view.aux_index == slot.index || hovered) {
            FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 23)), x - 1.0f * s, slot.top, 2.0f * s,
                     slot.bottom - slot.top);
        } else {
            const float w = std::max(s, 1.0f);
            FillRect(dc, SolidBrush(paneBrush, ThemeColour(theme, 16)), x - w / 2.0f, slot.top + 6.0f * s, w,
                     slot.bottom - slot.top - 12.0f * s);
        }
    }
}

}  // namespace quorl::ui
