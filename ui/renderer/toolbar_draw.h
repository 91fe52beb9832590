#pragma once

// What the toolbar drawing decides from the view model alone.

#include <cstdint>
#include <vector>

#include <string_view>

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"

namespace quorl::ui {

// The pane picture of the split-layout toggle for the tab's stored layout kind (0-4) and its laid-out
// panes: 9 one pane, 8 two side by side, 10 two stacked, 11 three, 12 four. With two panes their
// rectangles decide; with another count that the kind does not hold, the count decides.
int SplitLayoutGlyphKind(int32_t layoutKind, const std::vector<PaneSlot>& panes);

// DrawIconGlyph in a rectangle.
inline void DrawGlyphIn(MainRenderer& renderer, const D2D1_RECT_F& box, std::wstring_view glyph,
                        std::wstring_view fallback, const D2D1_COLOR_F& colour, float factor) {
    renderer.DrawIconGlyph(box.left, box.top, box.right - box.left, box.bottom - box.top, glyph, fallback, colour,
                           factor);
}

// A spare brush of the renderer that the toolbar recolours for each of its texts.
inline constexpr int kToolbarTextBrush = 3;

}  // namespace quorl::ui
