#pragma once

// The tag dots of a pane's row. The tags of a path live in the places catalog, which the pane view
// points to; the renderer draws the dots and the pane hit test leaves room for them, and neither
// reads the catalog, so both take the row's tags from here.

#include <array>
#include <cstdint>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct PaneView;
struct RowPresentation;

// The tags of a row, at most three: from the catalog's tags of its path, else from the colours the
// pane found for the row (stored as 0xRRGGBB). A tag position outside the catalog is transparent.
struct RowTags {
    int32_t count = 0;
    std::array<D2D1_COLOR_F, 3> colours{};
};

// The tags of the row with this listing index, whose presentation is `row`.
RowTags TagsOfRow(const PaneView& view, int32_t source, const RowPresentation& row);

}  // namespace quorl::ui
