#pragma once

// The toolbar's rectangles and the selection bar inside its command row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/graphics/d2d1_declarations.h"

struct IDWriteTextFormat;

namespace quorl::ui {

namespace fluent {
class Painter;
}

// The 33 rectangles of the one toolbar of a window, in client pixels; an all-zero rectangle is an
// element not shown.
struct ToolbarLayout {
    enum Element : size_t {
        kBack = 0,
        kForward = 1,
        kUp = 2,
        kRefresh = 3,
        kAddress = 4,
        kSearch = 5,
        kNew = 6,
        kSort = 7,
        kFilter = 8,
        kMore = 9,
        kGroup = 10,
        kCut = 11,
        kCopy = 12,
        kPaste = 13,
        kRename = 14,
        kDelete = 15,
        kSplitLayout = 16,
        kDetailsPane = 17,
        kColumnView = 18,
        kFirstItem = 19,  // the pinned commands, then the pinned apps
        kDragHint = 32,
        kCount = 33,
    };
    static constexpr size_t kMaxItems = 13;

    std::array<D2D1_RECT_F, kCount> rects{};
    const D2D1_RECT_F& operator[](size_t i) const { return rects[i]; }
    D2D1_RECT_F& operator[](size_t i) { return rects[i]; }
};

struct ToolbarDragInfo {
    int32_t pinned_command_count = 0;
    // Files are being dragged over the window.
    bool dragging = false;
    float hint_width = 0.0f;
};

// The plain numbers of one placement. Lengths in pixels except `wide_search_dip`.
struct ToolbarPlacement {
    float top = 0.0f;
    float width = 0.0f;
    float scale = 1.0f;
    float pad = 4.0f;
    float new_width = 0.0f;
    float sidebar_width = 0.0f;
    float filter_expansion = 0.0f;
    // 520 while the search edit is open, 360 while the active tab shows a search, else 0.
    float wide_search_dip = 0.0f;
    float group_width = 0.0f;
    float sort_width = 0.0f;
    float filter_width = 0.0f;
    float selection_width = 0.0f;
    int32_t item_count = 0;
    ToolbarDragInfo drag;
};

ToolbarLayout ComputeToolbarLayout(const ToolbarPlacement& in);

// The width of a toolbar button with a label, an icon glyph and optionally a chevron; scale times
// `fallbackDip` when there is no text format or the label adds no width (nothing to measure with).
// The last three answers are kept per thread.
float MeasureToolbarButton(fluent::Painter* painter, IDWriteTextFormat* format, int32_t labelId,
                           std::wstring_view glyph, bool chevron, float scale, float fallbackDip);

// The selection bar's width with its 13 DIP lead and the 10 DIP gap before Sort, for a count text
// `textWidth` pixels wide and `commandCount` commands (at most six are shown).
float SelectionBarWidth(float scale, float textWidth, int32_t commandCount);
// "%d selected" with the count.
std::wstring SelectedCountText(int32_t count);

// The selection bar: 0 the bar, 1 the count text, 2-7 command buttons 0-5, 8 More, 9 Clear selection.
struct SelectionBarLayout {
    enum Element : size_t {
        kBar = 0,
        kText = 1,
        kFirstCommand = 2,
        kMore = 8,
        kClear = 9,
        kCount = 10,
    };
    std::array<D2D1_RECT_F, kCount> rects{};
    const D2D1_RECT_F& operator[](size_t i) const { return rects[i]; }
};

// The bar right of the last shown edit button or toolbar item and left of Sort, dropping first the
// count text and then commands one by one until it fits; all empty when even More and Clear do not.
SelectionBarLayout PlaceSelectionBar(const ToolbarLayout& toolbar, float scale, float textWidth, int32_t commandCount);

}  // namespace quorl::ui
