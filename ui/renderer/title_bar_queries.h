#pragma once

// Questions the window's input code asks about the title bar, answered from the renderer's own layout
// of it with the same view model and window width that the frame draws. The group chip and the tab
// pitch are asked of the renderer itself (MainRenderer::TabGroupChipRect and TabPitch).

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

class MainRenderer;
struct WindowViewModel;

// The rectangle of strip entry `index` at its resting place (no reorder slide, no drag): from the tab
// top, one tab height tall, as wide as a pinned, the active or an ordinary tab. False, with `out`
// untouched, for a negative or out-of-range index, a tab of a collapsed group, or a null `out`. Reads
// the strip's stored scroll and changes none of the renderer's state.
bool TabStripTabRect(MainRenderer& renderer, const WindowViewModel& vm, float width, int32_t index, D2D1_RECT_F* out);

// TabStripTabRect of every strip entry from one layout of the title bar: entry i is the rectangle of
// tab i, empty for a tab of a collapsed group.
std::vector<std::optional<D2D1_RECT_F>> TabStripTabRects(MainRenderer& renderer, const WindowViewModel& vm,
                                                         float width);

}  // namespace quorl::ui
