#pragma once

// Where the details pane at the right edge of a main window places its preview, buttons, switches,
// tag chips and section headers. The layout is computed again for every frame and every hit test
// from the view model, so that the pane is hit where it is drawn.

#include <dwrite.h>

#include <cstdint>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct DetailsView;

// The section kinds of the details pane, in the order the sections are shown: General, Tags,
// Attributes, Security, Other. Bit k of `DetailsView::collapsed_sections` collapses kind k.
inline constexpr int32_t kDetailsSectionOrder[] = {0, 2, 1, 3, 4};

// The rectangles of one details pane in client pixels; a part that is not shown stays all zero.
struct DetailsPaneLayout {
    D2D1_RECT_F open_button{};
    D2D1_RECT_F open_in_tab_button{};
    D2D1_RECT_F copy_path_button{};
    D2D1_RECT_F more_button{};
    D2D1_RECT_F favorite_button{};
    D2D1_RECT_F rename_button{};
    D2D1_RECT_F add_tag_button{};
    D2D1_RECT_F preview_box{};
    // The bar under the preview that collapses or expands the details.
    D2D1_RECT_F collapse_bar{};
    // The button that hides or shows the preview.
    D2D1_RECT_F preview_toggle{};
    D2D1_RECT_F read_only_toggle{};
    D2D1_RECT_F hidden_toggle{};
    // The third attribute control, "System properties".
    D2D1_RECT_F system_attribute_button{};
    // The "System properties" link of the security section.
    D2D1_RECT_F system_properties_link{};
    std::vector<D2D1_RECT_F> tag_chips;
    // The tag index of each chip.
    std::vector<int32_t> tag_chip_indexes;
    std::vector<D2D1_RECT_F> section_headers;
    // The section kind of each header.
    std::vector<int32_t> section_kinds;
    // The height of the laid-out content in DIP, counted from the pane's top.
    float content_height = 0.0f;
};

// The height in pixels of the preview at the top of the details pane `pane` at scale `s`: 0 while
// the preview is hidden; otherwise a height that follows the pane's width (160 to 360 DIP, never
// more than the pane's height less 40 DIP), grown towards that full height by the preview's
// expansion.
float DetailsPreviewHeight(const DetailsView& details, const D2D1_RECT_F& pane, float s);

// Lays the details pane out in `pane` (client pixels) at scale `s` with a preview of `previewHeight`
// pixels. Button labels and tag names are measured with `factory` and `format`; without them the
// four buttons share the row equally and the tag names count as 0 wide. `out` is cleared first, and
// stays empty while no selection is described.
void LayoutDetailsPane(const D2D1_RECT_F& pane, float s, const DetailsView& details, IDWriteFactory* factory,
                       IDWriteTextFormat* format, float previewHeight, DetailsPaneLayout& out);

}  // namespace quorl::ui
