// The pane geometry queries of the input code and the window's hit test.

#include "ui/renderer/pane_geometry.h"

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

D2D1_RECT_F PaneBodyRect(const PaneView& view, const D2D1_RECT_F& pane) {
    (void)view;
    return pane;
}

float PaneBandsHeight(const PaneView& view, float scale) {
    float height = 0.0f;
    if (view.is_recent) height += 40.0f * scale;
    if (view.is_search) height += 40.0f * scale;
    return height;
}

std::wstring PaneRowPath(const PaneView& view, const std::wstring& name) {
    const std::wstring& folder = view.address;
    if (name.empty()) return folder;
    if (folder.empty()) return name;
    if (folder.back() == L'\\' || folder.back() == L'/') return folder + name;
    return folder + L'\\' + name;
}

D2D1_RECT_F MainRenderer::PaneItemsArea(const D2D1_RECT_F& pane, float barsHeight, ViewMode mode) const {
    D2D1_RECT_F area = pane;
    area.top = std::min(pane.top + barsHeight + paneHeaderHeight +
                            (mode == ViewMode::kDetails ? columnHeaderHeight : 0.0f),
                        pane.bottom);
    return area;
}

D2D1_RECT_F MainRenderer::PaneContentRect(const PaneView& view, const D2D1_RECT_F& pane) const {
    const D2D1_RECT_F body = PaneBodyRect(view, pane);
    return PaneItemsArea(body, PaneBandsHeight(view, scale), view.view_mode);
}

float MainRenderer::PaneRowHeightDip(const PaneView& view) const {
    const float base = rowHeightSettingDip;
    if (!IsDetails(view)) return base;
    if (view.content_results || HasSecondaryTexts(view)) return std::max(36.0f, base);
    return base;
}

float MainRenderer::PaneRowHeight(const PaneView& view, const D2D1_RECT_F& content) const {
    (void)content;
    return PaneRowHeightDip(view);
}

float MainRenderer::PaneRowPitch(const PaneView& view, const D2D1_RECT_F& content) const {
    return PaneRowHeight(view, content) * scale;
}

int32_t MainRenderer::PaneItemAt(const PaneView& view, const D2D1_RECT_F& pane, float x, float y) const {
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    if (x < content.left || x >= content.right || y < content.top || y >= content.bottom) return -1;
    const float pitch = PaneRowPitch(view, content);
    if (!(pitch > 0.0f)) return -1;
    const double position = std::floor((y - content.top + view.scroll_y) / pitch);
    if (position < 0 || position >= static_cast<double>(PaneViewRowCount(view))) return -1;
    return PaneViewSourceIndex(view, static_cast<int32_t>(position));
}

D2D1_RECT_F MainRenderer::PaneItemRect(const PaneView& view, const D2D1_RECT_F& pane, int32_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= PaneViewRowCount(view)) return D2D1_RECT_F{};
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    const float pitch = PaneRowPitch(view, content);
    const float top = content.top + static_cast<float>(index) * pitch - view.scroll_y;
    return D2D1_RECT_F{content.left, top, content.right, top + pitch};
}

std::pair<int32_t, int32_t> MainRenderer::PaneVisibleRange(const PaneView& view, const D2D1_RECT_F& pane) const {
    const uint64_t count = PaneViewRowCount(view);
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    const float pitch = PaneRowPitch(view, content);
    const float viewport = content.bottom - content.top;
    if (count == 0 || !(pitch > 0.0f) || !(viewport > 0.0f)) return {-1, -1};
    const double last = static_cast<double>(count - 1);
    const double scroll = std::max(0.0f, view.scroll_y);
    const double first = std::clamp(std::floor(scroll / pitch), 0.0, last);
    const double end = std::clamp(std::ceil((scroll + viewport) / pitch) - 1.0, first, last);
    return {static_cast<int32_t>(first), static_cast<int32_t>(end)};
}

float MainRenderer::PaneMaxScrollY(const PaneView& view, const D2D1_RECT_F& pane) const {
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    const float height = static_cast<float>(PaneViewRowCount(view)) * PaneRowPitch(view, content);
    return std::max(0.0f, height - (content.bottom - content.top));
}

float MainRenderer::PaneMaxScrollX(const PaneView& view, const D2D1_RECT_F& pane) const {
    // Rows span the whole width; only the list view's columns will scroll sideways.
    (void)view;
    (void)pane;
    return 0.0f;
}

bool MainRenderer::PaneScrollbar(const PaneView& view, const D2D1_RECT_F& pane, D2D1_RECT_F& track, D2D1_RECT_F& thumb,
                                 float& maximum) const {
    const D2D1_RECT_F content = PaneContentRect(view, pane);
    const float pitch = PaneRowPitch(view, content);
    maximum = PaneMaxScrollY(view, pane);
    const float v = content.bottom - content.top;
    const float c = static_cast<float>(PaneViewRowCount(view)) * pitch;
    if (!(c > v && v > 0.0f)) return false;
    const float length = std::min(std::max(v * v / c, pitch), v);
    const float ratio = std::clamp(view.scroll_y / (c - v), 0.0f, 1.0f);
    const float offset = (v - length) * ratio;
    track = D2D1_RECT_F{content.right - 14.0f * scale, content.top, content.right, content.bottom};
    thumb = D2D1_RECT_F{content.right - 14.0f * scale, content.top + offset, content.right, content.top + offset + length};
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
