// The renderer's side of the sidebar's geometry: its collapse to the rail, its scroll range and bar,
// and the rectangles of its rows and tray block in a window. All of them lay the sidebar out with the
// view model's layout (WindowViewModel::LayoutSidebar) in the renderer's sidebar rectangle, so the
// drawing and the window's input code see the same places.

#include "ui/view_model/sidebar_layout.h"

#include "ui/graphics/easing.h"
#include "ui/graphics/window_dpi.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/renderer/sidebar_draw.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

#include <algorithm>

namespace quorl::ui {
namespace {

// Slides the sidebar between open and collapsed, and answers where its rows, tray block and scroll
// thumb lie. SetSidebarCollapsed records the target and either starts the slide or jumps to its
// end; AdvanceSidebarCollapse then moves the progress towards that target with the time it is
// given. The rectangle queries keep nothing between calls: they lay the sidebar out anew and
// search the resulting elements, so an answer holds only for the view model, size and scale it was
// asked with.
constexpr uint32_t Kind(SidebarElementKind kind) { return static_cast<uint32_t>(kind); }

}  // namespace

void MainRenderer::SetSidebarCollapsed(bool collapsed, bool animate) {
    if (collapsed == sidebarCollapsed) return;
    sidebarCollapsed = collapsed;
    if (collapsed) sidebarPeekOpen = false;
    // The query is the renderer's, so that a test can answer for the system's animation setting.
    if (animate && (animationsQuery == nullptr || animationsQuery())) {
        // The slide starts from the present progress, so a reversal halfway does not jump: turned
        // back at 0.4, it runs from 0.4 to 0, again over the full 200 ms.
        collapseFrom = collapseProgress;
        collapseStartMs = static_cast<uint64_t>(QpcMilliseconds());
        collapseAnimating = true;
    } else {
        collapseAnimating = false;
        collapseProgress = collapsed ? 1.0f : 0.0f;
    }
}

void MainRenderer::AdvanceSidebarCollapse(uint64_t nowMs) {
    if (!collapseAnimating) return;
    const float target = sidebarCollapsed ? 1.0f : 0.0f;
    // Taking the smaller tick keeps the unsigned difference from wrapping when nowMs lies before
    // the start; t is then 0. The caller's time must come from the same clock as collapseStartMs.
    const float t = static_cast<float>(nowMs - std::min(nowMs, collapseStartMs)) / 200.0f;
    if (t >= 1.0f) {
        collapseProgress = target;
        collapseAnimating = false;
        return;
    }
    collapseProgress = collapseFrom + (target - collapseFrom) * EaseOutCubic(t);
}

void MainRenderer::SidebarElements(const WindowViewModel& vm, float width, float height,
                                   std::vector<SidebarSectionExtent>* extents) const {
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(SidebarRect(width, height), scale, elements, extents);
}

// Content of 900 in a viewport of 600 gives 300; content that fits, or disabled scrolling, gives
// 0. The viewport is written in either case.
float MainRenderer::SidebarScrollRange(const WindowViewModel& vm, float width, float height, float* viewport) const {
    const SidebarScrollState state = SidebarScrollStateOf(vm, SidebarRect(width, height), scale);
    if (viewport) *viewport = state.viewport;
    return state.enabled ? std::max(0.0f, state.content - state.viewport) : 0.0f;
}

// track, thumb and maxOffset are filled even when the result is false, which means there is
// nothing to scroll or the thumb has no height.
bool MainRenderer::SidebarScrollbar(const WindowViewModel& vm, float width, float height, D2D1_RECT_F& track,
                                    D2D1_RECT_F& thumb, float& maxOffset) const {
    const SidebarScrollState state = SidebarScrollStateOf(vm, SidebarRect(width, height), scale);
    track = state.track;
    maxOffset = state.enabled ? std::max(0.0f, state.content - state.viewport) : 0.0f;
    thumb = fluent::ScrollThumbRect(SidebarScrollBarSpec(state), scale, false);
    return maxOffset > 0.0f && thumb.bottom > thumb.top;
}

D2D1_RECT_F MainRenderer::TrayPanelRect(const WindowViewModel& vm, float width, float height) const {
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(SidebarRect(width, height), scale, elements);
    for (const SidebarElement& element : elements) {
        if (element.kind == Kind(SidebarElementKind::kTray)) return element.rect;
    }
    // Without a tray element the caller gets an all-zero rectangle.
    return D2D1_RECT_F{};
}

bool MainRenderer::SidebarEntryRect(const WindowViewModel& vm, float width, float height, int32_t sectionKind,
                                    int32_t row, D2D1_RECT_F* out) const {
    if (out == nullptr || row < 0 || sectionKind < 0) return false;
    // The caller names a section by its kind, while elements carry its position, so the kind is
    // translated first. On false, *out is left untouched.
    const int32_t section = vm.SidebarSectionIndex(sectionKind);
    if (section < 0) return false;
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(SidebarRect(width, height), scale, elements);
    for (const SidebarElement& element : elements) {
        const bool isRow = element.kind == Kind(SidebarElementKind::kRow) ||
                           element.kind == Kind(SidebarElementKind::kDriveRow) ||
                           element.kind == Kind(SidebarElementKind::kTagRow);
        if (isRow && element.section == section && element.row == row) {
            *out = element.rect;
            return true;
        }
    }
    return false;
}

// Takes the section's position as it stands, unlike SidebarEntryRect, and matches tag rows only.
bool MainRenderer::SidebarRowRect(const WindowViewModel& vm, float width, float height, int32_t section, int32_t row,
                                  D2D1_RECT_F* out) const {
    if (out == nullptr || row < 0 || section < 0) return false;
    std::vector<SidebarElement> elements;
    vm.LayoutSidebar(SidebarRect(width, height), scale, elements);
    for (const SidebarElement& element : elements) {
        if (element.kind == Kind(SidebarElementKind::kTagRow) && element.section == section && element.row == row) {
            *out = element.rect;
            return true;
        }
    }
    return false;
}

}  // namespace quorl::ui
