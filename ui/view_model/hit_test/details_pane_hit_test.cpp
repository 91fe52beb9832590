// The details pane's hit test, over the layout that the renderer's metrics give it.

#include "ui/view_model/hit_test/details_pane_hit_test.h"

#include <cmath>
#include <utility>

#include "ui/renderer/details_pane_geometry.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/rect_contains.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Turns a point into the details pane's answer. Both public tests take the pane's rectangle from
// the renderer and treat a pane without width as not shown. HitTestDetailsPane gives the left edge
// priority, turns away points outside, then lays the pane out once and tests that layout's
// rectangles in a fixed order, the first match deciding. The caller's result is written only when
// the point belongs to the pane, so a false return leaves it as it was.
HitResult Code(ElementId element, int32_t index = -1) {
    HitResult hit;
    hit.element = element;
    hit.index = index;
    return hit;
}

}  // namespace

bool OnDetailsPaneEdge(const MainRenderer& renderer, float width, float height, float x, float y) {
    const D2D1_RECT_F pane = renderer.DetailsPaneRect(width, height);
    // The negated comparison turns away an empty, an inverted and a NaN rectangle alike.
    if (!(pane.right > pane.left)) return false;
    // The pane's left edge is grabbed within 4 DIP on either side.
    return std::fabs(x - pane.left) <= 4.0f * renderer.scale && y >= pane.top && y < pane.bottom;
}

bool HitTestDetailsPane(MainRenderer& renderer, const WindowViewModel& vm, float width, float height, float x,
                        float y, HitResult& out) {
    const D2D1_RECT_F pane = renderer.DetailsPaneRect(width, height);
    if (!(pane.right > pane.left)) return false;
    // The edge goes before the containment test because its grab strip reaches outside the pane:
    // at scale 1.5 with the left edge at 900, x from 894 to 906 is the splitter.
    if (OnDetailsPaneEdge(renderer, width, height, x, y)) {
        out = Code(ElementId::DetailsSplitter);
        return true;
    }
    if (!RectContains(pane, x, y)) return false;

    const DetailsView& details = vm.details;
    DetailsPaneLayout layout;
    LayoutWindowDetailsPane(renderer, details, width, height, layout);

    // From here on the point is the pane's own, so a spot between the controls returns true with
    // None instead of falling through to the panes behind.
    out = HitResult{};
    if (RectContains(layout.preview_toggle, x, y)) {
        out = Code(ElementId::DetailsPreviewToggle);
    } else if (RectContains(layout.preview_box, x, y)) {
        out = Code(ElementId::DetailsPreviewBox);
    } else if (RectContains(layout.collapse_bar, x, y)) {
        out = Code(ElementId::DetailsCollapse);
    }
    // Collapsed details end the test here only while the preview is shown; without the preview the
    // controls below are still tested.
    if (out.element != ElementId::None || (details.details_collapsed && details.preview_shown)) return true;

    // The pairs refer to rectangles inside `layout`, which must outlive them. One element serves
    // the three attributes, and the index tells them apart: 0 read-only, 1 hidden, 2 system.
    const std::pair<const D2D1_RECT_F&, HitResult> controls[] = {
        {layout.rename_button, Code(ElementId::DetailsRename)},
        {layout.open_button, Code(ElementId::DetailsOpen)},
        {layout.favorite_button, Code(ElementId::DetailsFavorite)},
        {layout.open_in_tab_button, Code(ElementId::DetailsOpenInNewTab)},
        {layout.copy_path_button, Code(ElementId::DetailsCopyPath)},
        {layout.more_button, Code(ElementId::DetailsMore)},
        {layout.system_attribute_button, Code(ElementId::DetailsAttribute, 2)},
        {layout.read_only_toggle, Code(ElementId::DetailsAttribute, 0)},
        {layout.hidden_toggle, Code(ElementId::DetailsAttribute, 1)},
        {layout.system_properties_link, Code(ElementId::DetailsSystemProperties)},
    };
    for (const auto& [rect, hit] : controls) {
        if (RectContains(rect, x, y)) {
            out = hit;
            return true;
        }
    }
    if (details.tags_editable && RectContains(layout.add_tag_button, x, y)) {
        out = Code(ElementId::DetailsAddTag);
        return true;
    }
    // With tags that cannot be edited the loop never starts, and the point goes on to the section
    // headers.
    for (size_t i = 0; details.tags_editable && i < layout.tag_chips.size(); ++i) {
        if (RectContains(layout.tag_chips[i], x, y)) {
            // The answer is the index stored for the chip, not its place in the layout, so both
            // vectors must be filled in step.
            out = Code(ElementId::DetailsTagChip, layout.tag_chip_indexes[i]);
            return true;
        }
    }
    for (size_t i = 0; i < layout.section_headers.size(); ++i) {
        if (RectContains(layout.section_headers[i], x, y)) {
            // Likewise the section's kind is reported, not its position.
            out = Code(ElementId::DetailsSectionToggle, layout.section_kinds[i]);
            return true;
        }
    }
    return true;
}

}  // namespace quorl::ui
