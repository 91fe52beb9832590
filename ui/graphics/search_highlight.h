#pragma once

// The marks of the parts of a name that a typed text or a search query matched: the matched
// ranges as the drawing takes them, the same ranges carried over to a displayed text that differs
// from the matched one, and the boxes, underlines, text colour and spacing drawn into a row's text
// layout. The terms and the ranges they match in a name are made with the query language, in
// ui/view_model/highlight_terms.h.

#include "ui/graphics/theme.h"

#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorl::ui {

class Compositor;

// A run of UTF-16 units of the string it belongs to. Lists are ordered by start and their runs
// neither overlap nor touch.
struct HighlightRange {
    uint32_t start = 0;
    uint32_t length = 0;
    bool operator==(const HighlightRange&) const = default;
};

// The ranges of `matched` carried over to `displayed` through their common prefix and suffix;
// marks in the part where the texts differ are lost.
std::vector<HighlightRange> MapHighlightRanges(std::wstring_view matched, std::wstring_view displayed,
                                               const std::vector<HighlightRange>& ranges);
// Every maximal run of set marks, in order.
std::vector<HighlightRange> RangesFromMarks(const std::vector<bool>& marks);

// The three colours of the marks: the box behind a run, the run's text and its underline.
struct HighlightColours {
    D2D1_COLOR_F box;
    D2D1_COLOR_F text;
    D2D1_COLOR_F underline;
};
HighlightColours HighlightColoursFor(const Theme& theme);

// The shapes drawn for one hit-test box of a run, in the layout's drawing coordinates.
struct HighlightMark {
    D2D1_RECT_F box;
    float radius = 0;
    D2D1_RECT_F underline;
};
// False for a box that is no text, was trimmed or has no area: nothing is drawn for it.
bool HighlightMarkFor(const DWRITE_HIT_TEST_METRICS& metrics, float scale, HighlightMark* mark);

// Adds the spacing around each range to the layout, draws the boxes and underlines behind it into
// the compositor's device context and sets the text colour of the ranges. The caller then draws
// the layout at the same origin. Silent on every failure.
void DrawNameHighlights(Compositor* compositor, IDWriteTextLayout* layout, D2D1_POINT_2F origin, const D2D1_RECT_F& clip,
                        const std::vector<HighlightRange>& ranges, const Theme& theme, float scale);

}  // namespace quorl::ui
