// The address box: its frame and the active pane's location as breadcrumbs, laid out by
// LayoutBreadcrumbs as the window hit test lays them out.

#include "ui/renderer/main_renderer.h"

#include "ui/view_model/hit_result.h"
#include "ui/renderer/toolbar_draw.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

// Paints the address box from back to front: the input frame, then for each crumb its highlight,
// the chevron before it and its label. The crumbs are laid out anew on each call from the active
// pane, and the hover and drop-target indices of the view model are matched against their
// positions in that result. An address being edited leaves only the frame, while an omnibar in
// search mode keeps the crumbs.
void MainRenderer::DrawAddressBox(const WindowViewModel& vm, const D2D1_RECT_F& box, float width, const Theme& theme) {
    ID2D1DeviceContext* dc = painter.deviceContext;
    if (!dc || !(box.left < box.right)) return;
    const float s = scale;
    const bool editing = vm.omnibar_open;
    const bool searching = vm.omnibar_search_mode;

    fluent::InputState state;
    state.focused = editing && !searching;
    state.hover = !editing && vm.hover_element == static_cast<int32_t>(ElementId::AddressBox);
    // This comes before the clip is pushed, so the return below leaves no clip behind on the
    // device context.
    painter.DrawInputFrame(box, state, state.focused);
    // While the address is edited the native edit shows the text.
    if (editing && !searching) return;

    // Measured and drawn in the same format, so that every label fits the crumb laid out for it.
    IDWriteTextFormat* format = compositor ? compositor->bodyFormat.Get() : nullptr;
    dc->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    const BreadcrumbLocation location = BreadcrumbLocationOf(vm.active_pane);
    std::vector<BreadcrumbItem> items;
    LayoutBreadcrumbs(location, width, items);
    const float radius = theme.metrics[Theme::controlCornerRadius] * s;
    const bool searchCrumb = location.search_view && location.search_context;
    ID2D1SolidColorBrush* text = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
        const BreadcrumbItem& item = items[i];
        const int32_t index = static_cast<int32_t>(i);
        const bool dropTarget = index == vm.breadcrumb_drop_target;
        const bool hovered = index == vm.breadcrumb_hover;
        // A drop target wins over hover, so a crumb under a drag gets the outline and not the fill
        // as well.
        if (dropTarget) {
            painter.StrokeRoundedRect(item.rect, radius, theme.accent, 2.0f * s);
        } else if (hovered) {
            painter.FillRoundedRect(item.rect, radius, theme.hoverFill);
        }
        if (i > 0) {
            // The chevron fills the 14 DIP gap that LayoutBreadcrumbs leaves between crumbs; the
            // two numbers have to change together.
            DrawGlyphIn(*this, D2D1_RECT_F{item.rect.left - 14.0f * s, box.top, item.rect.left, box.bottom}, L"\uE76C",
                        L">", theme.textSecondary, 0.55f);
        }
        // The last crumb of a search is the query. Its tint gives way to the hover fill or the
        // drop outline.
        if (searchCrumb && i + 1 == items.size() && !hovered && !dropTarget) {
            D2D1_COLOR_F tint = theme.accent;
            tint.a *= 0.16f;
            painter.FillRoundedRect(item.rect, radius, tint);
        }
        text = SpareBrush(kToolbarTextBrush, theme.text);
        DrawIconText(dc, format, text, item.label, item.rect.left + 8.0f * s, item.rect.top,
                     item.rect.right - item.rect.left - 8.0f * s, item.rect.bottom - item.rect.top,
                     D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
    // A location made only of backslashes splits into no crumbs; its raw text is shown then, so
    // that the box is not blank.
    if (items.empty() && !location.location.empty()) {
        text = SpareBrush(kToolbarTextBrush, theme.text);
        DrawIconText(dc, format, text, location.location, box.left + 12.0f * s, box.top,
                     box.right - box.left - 18.0f * s, box.bottom - box.top, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
    // Pairs with the push above; no path between the two returns early.
    dc->PopAxisAlignedClip();
}

}  // namespace quorl::ui
