// The pane geometry queries of the input code and the window's hit test. Each lays the pane out
// again with the same item layout that its drawing uses.

#include "ui/renderer/pane_geometry.h"

#include "ui/renderer/group_texts.h"

#include "ui/item_layout.h"
#include "ui/main_renderer.h"
#include "ui/pane_view.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

bool IsDetails(const PaneView& view) { return view.view_mode == ViewMode::kDetails; }

bool HasSecondaryTexts(const PaneView& view) {
    if (!view.aux_snapshot) return false;
    return std::any_of(view.aux_snapshot->begin(), view.aux_snapshot->end(),
                       [](const std::wstring& text) { return !text.empty(); });
}

}  // namespace

D2D1_RECT_F PaneBodyRect(const MainRenderer& renderer, const PaneView& view, const D2D1_RECT_F& pane) {
    if (!view.column_view || !view.column_view_ready) return pane;
    return renderer.LayoutColumnView(view, pane).list_rect;
}

std::wstring PaneRowPath(const PaneView& view, const std::wstring& name) { return JoinRowPath(view.address, name); }

D2D1_RECT_F MainRenderer::PaneItemsArea(const D2D1_RECT_F& pane, float barsHeight, ViewMode mode) const {
    D2D1_RECT_F area = pane;
    area.top = std::min(pane.top + barsHeight + paneHeaderHeight +
                            (mode == ViewMode::kDetails ? columnHeaderHeight : 0.0f),
                        pane.bottom);
    return area;
}

D2D1_RECT_F MainRenderer::PaneContentRect(const PaneView& view, const D2D1_RECT_F& pane) const {
    // The bands are as wide as the list they stand over: in column view the current list.
    const D2D1_RECT_F body = PaneBodyRect(*this, view, pane);
    return PaneItemsArea(body, view.BarsHeight(scale, body.right - body.left, compositor), view.view_mode);
}

float MainRenderer::PaneRowHeightDip(const PaneView& view) const {
    const float base = rowHeightSettingDip;
    if (!IsDetails(view)) return base;
    if (view.content_results || HasSecondaryTexts(view)) return std::max(36.0f, base);
    return base;
}

float MainRenderer::PaneRowHeight(const PaneView& view, const D2D1_RECT_F& content) const {
    const float height = PaneRowHeightDip(view);
    if (IsDetails(view) && view.is_search_like && !view.content_results &&
        LayoutDetailsColumns(content, view).pathHidden) {
        return std::max(42.0f, height);
    }
    return height;
}

ItemLayout MainRenderer::PaneItemLayout(const PaneView& view, const D2D1_RECT_F& pane) const {
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    return BuildItemLayout(view.view_mode, content, PaneViewRowCount(view), view.scroll_x, view.scroll_y, scale,
                           PaneRowHeight(view, content), PaneViewGroupBands(view));
}

int32_t MainRenderer::PaneItemAt(const PaneView& view, const D2D1_RECT_F& pane, float x, float y) const {
    const int32_t position = PaneItemLayout(view, pane).ItemAt(x, y);
    return position < 0 ? -1 : PaneViewSourceIndex(view, position);
}

D2D1_RECT_F MainRenderer::PaneItemRect(const PaneView& view, const D2D1_RECT_F& pane, int32_t index) const {
    return PaneItemLayout(view, pane).ItemRect(index);
}

std::pair<int32_t, int32_t> MainRenderer::PaneVisibleRange(const PaneView& view, const D2D1_RECT_F& pane) const {
    return PaneItemLayout(view, pane).VisibleRange();
}

double MainRenderer::PaneMaxScrollY(const PaneView& view, const D2D1_RECT_F& pane) const {
    return PaneItemLayout(view, pane).MaxScrollY();
}

double MainRenderer::PaneMaxScrollX(const PaneView& view, const D2D1_RECT_F& pane) const {
    return PaneItemLayout(view, pane).MaxScrollX();
}

bool MainRenderer::PaneScrollbar(const PaneView& view, const D2D1_RECT_F& pane, D2D1_RECT_F& track, D2D1_RECT_F& thumb,
                                 double& maximum) const {
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    const ItemLayout layout = PaneItemLayout(view, pane);
    maximum = layout.MaxScrollY();
    const double v = content.bottom - content.top;
    const double c = layout.content_height;
    const double m = layout.cell_height;
    if (!(c > v && v > 0.0)) return false;
    const double length = std::min(std::max(v * v / c, m), v);
    const double ratio = std::clamp(view.scroll_y / (c - v), 0.0, 1.0);
    const float offset = static_cast<float>((v - length) * ratio);
    const float left = content.right - 14.0f * scale;
    track = D2D1_RECT_F{left, content.top, content.right, content.bottom};
    thumb = D2D1_RECT_F{left, content.top + offset, content.right, content.top + offset + static_cast<float>(length)};
    return true;
}

D2D1_RECT_F MainRenderer::PaneHeaderEndButtonRect(const D2D1_RECT_F& pane) const {
    const float s = scale;
    return D2D1_RECT_F{pane.right - 40.0f * s, pane.top + 4.0f * s, pane.right - 8.0f * s, pane.top + 36.0f * s};
}

D2D1_RECT_F MainRenderer::PaneHeaderSecondButtonRect(const D2D1_RECT_F& pane) const {
    const float s = scale;
    return D2D1_RECT_F{pane.right - 74.0f * s, pane.top + 4.0f * s, pane.right - 42.0f * s, pane.top + 36.0f * s};
}

D2D1_RECT_F MainRenderer::PaneHeaderThirdButtonRect(const D2D1_RECT_F& pane) const {
    const float s = scale;
    return D2D1_RECT_F{pane.right - 108.0f * s, pane.top + 4.0f * s, pane.right - 76.0f * s, pane.top + 36.0f * s};
}

}  // namespace quorl::ui
