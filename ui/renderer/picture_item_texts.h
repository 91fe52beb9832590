#pragma once

// The free helpers of the texts of the picture-centred views: where a tagged name stands under a
// large icon, and the detail line of tiles and content view. The drawing is MainRenderer's
// DrawWrappedItemName, DrawLargeIconFolderSize and DrawItemDetailLine.

#include <cstdint>
#include <string>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct RowPresentation;

// The box of a large icon's name that carries `tagCount` tags (at least one), for a name
// `textWidth` pixels wide with its highlights: the name and its dots (8 DIP each, 4 DIP apart, or
// overlapping when the name leaves them too little room) centred as one group in `name`, one line
// (at most 24 DIP) high. The box keeps its right edge; the name-line layout places name and dots
// from its left.
D2D1_RECT_F TaggedLargeIconNameRect(const D2D1_RECT_F& name, float textWidth, int32_t tagCount, float scale);

// The detail line of a tile or a content-view row: its second line when it has one, else its type
// text followed by its size and, in content view, its modified time, each after " · " unless the
// line is still empty.
std::wstring ItemDetailLine(const RowPresentation& row, bool contentView);

}  // namespace quorl::ui
