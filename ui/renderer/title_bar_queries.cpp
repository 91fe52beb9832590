/*
 * Answers geometry questions between frames by running the title bar layout in its hit-test pass
 * and reading the result. The single-tab and the all-tabs query share one helper that turns a
 * layout and an index into a rectangle, so they agree on each tab, while the group chip and the
 * pitch read the layout directly. No layout is kept between calls, so a caller that needs many
 * tabs should ask for them together.
 */
#include "ui/renderer/title_bar_queries.h"

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

namespace {

bool RestingTabRect(const TitleBarLayout& layout, const WindowViewModel& vm, int32_t index, D2D1_RECT_F* out) {
    if (out == nullptr || index < 0 || static_cast<size_t>(index) >= vm.tabs.size()) return false;
    const TabStripEntry& entry = vm.tabs[static_cast<size_t>(index)];
    if (entry.group_collapsed) return false;
    const size_t i = static_cast<size_t>(index);
    const float offset = i < layout.offsets.size() ? layout.offsets[i] : 0.0f;
    // With strip_left 10, stride 100 and an offset of 8, entry 3 starts at 10 + 300 + 8 = 318.
    const float x = layout.strip_left + static_cast<float>(index) * layout.stride + offset;
    // Pinned is tested first, so a pinned tab keeps the pinned width even while it is active.
    const float w = entry.pinned                     ? layout.pinned_width
                    : index == layout.active_index ? layout.active_width
                                                   : layout.tab_width;
    *out = D2D1_RECT_F{x, layout.tab_top, x + w, layout.tab_top + layout.tab_height};
    return true;
}

}  // namespace

bool TabStripTabRect(MainRenderer& renderer, const WindowViewModel& vm, float width, int32_t index, D2D1_RECT_F* out) {
    if (out == nullptr || index < 0 || static_cast<size_t>(index) >= vm.tabs.size()) return false;
    // Tested here as well as in the helper, so that a collapsed tab does not cost a layout.
    if (vm.tabs[static_cast<size_t>(index)].group_collapsed) return false;
    return RestingTabRect(renderer.LayoutTitleBar(vm, width, TitleBarPass::kHitTest), vm, index, out);
}

std::vector<std::optional<D2D1_RECT_F>> TabStripTabRects(MainRenderer& renderer, const WindowViewModel& vm,
                                                         float width) {
    std::vector<std::optional<D2D1_RECT_F>> rects(vm.tabs.size());
    if (vm.tabs.empty()) return rects;
    const TitleBarLayout layout = renderer.LayoutTitleBar(vm, width, TitleBarPass::kHitTest);
    for (size_t i = 0; i < rects.size(); ++i) {
        D2D1_RECT_F rect{};
        if (RestingTabRect(layout, vm, static_cast<int32_t>(i), &rect)) rects[i] = rect;
    }
    return rects;
}

}  // namespace quorl::ui

namespace quorl::ui {

bool MainRenderer::TabGroupChipRect(const WindowViewModel& vm, float width, int32_t group, D2D1_RECT_F* out) {
    if (out == nullptr) return false;
    const TitleBarLayout layout = LayoutTitleBar(vm, width, TitleBarPass::kHitTest);
    // The first label of the group decides; a group without a label leaves `out` untouched.
    for (const GroupLabelSlot& chip : layout.group_labels) {
        if (chip.group_index != group) continue;
        *out = D2D1_RECT_F{chip.x, layout.tab_top + 4.0f * scale, chip.x + chip.width,
                           layout.tab_top + layout.tab_height - 4.0f * scale};
        return true;
    }
    return false;
}

float MainRenderer::TabPitch(const WindowViewModel& vm, float width) {
    return LayoutTitleBar(vm, width, TitleBarPass::kHitTest).stride;
}

}  // namespace quorl::ui
