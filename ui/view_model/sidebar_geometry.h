#pragma once

// The sidebar's rows and buttons and the staging-tray block as the window hit test and the renderer
// see them: the buttons of a row, the rows, buttons, pager and card of the tray block, and the
// transform of a card in the animated stack. All lengths are DIP times the scale `s`; rectangles are
// client pixels.

#include <cstdint>
#include <string>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct SidebarEntry;
struct TrayCardView;
struct TrayView;

// ---- Row buttons ------------------------------------------------------------------------------------

// The close or unpin button: 18 DIP square, 8 DIP from the row's right edge, centred vertically.
D2D1_RECT_F SidebarCloseButtonRect(const D2D1_RECT_F& row, float s);
// The expand chevron: 22 DIP square, 6 DIP from the row's right edge, centred vertically.
D2D1_RECT_F SidebarChevronRect(const D2D1_RECT_F& row, float s);
// Flagged closable, or a workspace at the top level (indent 0, location "quorl:workspace:...").
bool SidebarRowIsClosable(const SidebarEntry& row);

// ---- Tray block -------------------------------------------------------------------------------------

// The row of destination buttons (30 DIP) and of the missing-items buttons (28 DIP) at the bottom of
// the block; 0 while the tray holds no item or has no destination, or no missing item.
float TrayDestinationRowHeight(const TrayView& tray, float s);
float TrayMissingRowHeight(const TrayView& tray, float s);
// The block without those two rows: where the cards, the compare panel and the pager go.
D2D1_RECT_F TrayCardArea(const D2D1_RECT_F& block, const TrayView& tray, float s);
// Destination button `i` of the tray's destinations, all of them sharing the block's width; all
// zero without the row or for an index out of range.
D2D1_RECT_F TrayDestinationRect(const D2D1_RECT_F& block, const TrayView& tray, float s, int32_t i);
// The line of the missing items, 22 DIP high from 10 DIP inside the block to 10 DIP inside its right
// edge, above the destination row; all zero without the row.
D2D1_RECT_F TrayMissingLineRect(const D2D1_RECT_F& block, const TrayView& tray, float s);
// Missing-items button 0 ("Find") or 1 ("Remove"), 52 x 22 DIP at the right end of that line; all zero
// without the row.
D2D1_RECT_F TrayMissingButtonRect(const D2D1_RECT_F& block, const TrayView& tray, float s, int32_t button);

// The footer row at the bottom of the card area: 10 DIP in from both sides, from 30 DIP to 8 DIP
// above the bottom. The previous and next buttons and the pager text are laid out only for more than
// one page; the Compare button only when the tray offers a comparison. The total takes the rest up to
// 76 DIP before the row's end, and ends 4 DIP before the Compare button.
struct TrayFooter {
    D2D1_RECT_F row{};
    bool pager = false;
    D2D1_RECT_F previous{};
    D2D1_RECT_F pagerText{};
    D2D1_RECT_F next{};
    D2D1_RECT_F total{};
    D2D1_RECT_F compare{};
};
// `pages` is 1 while the two-file comparison is shown, else the item count; `pagerTextWidth` is the
// measured width of TrayCounterText in pixels.
TrayFooter TrayFooterLayout(const D2D1_RECT_F& area, float s, int32_t pages, float pagerTextWidth,
                            bool compareAvailable);

// The card of the stack: 10 DIP inside the area, 38 DIP below its top, as tall as the icon size
// setting (`iconSizeDip`, plus 2 and limited to 40..66) and 20 DIP more.
D2D1_RECT_F LayoutTrayCard(const D2D1_RECT_F& area, float iconSizeDip, float s);

// The comparison table's height in DIP for the tray icon size: the card's height rule with 42 DIP
// for the rows, at least 98 DIP.
float TrayCompareHeight(float iconSizeDip);

// The two-file compare panel, TrayCompareHeight high: a label column of 58 DIP, two value columns that
// share the rest up to 6 DIP before the right edge, and five rows of at most 20 DIP.
struct TrayCompareLayout {
    D2D1_RECT_F panel{};
    float row_height = 0.0f;
    float column_width = 0.0f;
};
TrayCompareLayout LayoutTrayCompare(const D2D1_RECT_F& area, float iconSizeDip, float s);
// Cell `row` (0..4) of column -1 (labels), 0, 1, or 2 (one cell across both value columns).
D2D1_RECT_F TrayCompareCellRect(const TrayCompareLayout& layout, float s, int32_t row, int32_t column);

// "n / m": the front card's place counted from 1 and the item count; empty without items.
std::wstring TrayCounterText(const TrayView& tray);

// Where a card of the stack is drawn: a matrix that takes the resting card rectangle to its place
// (scaled about the bottom centre, turned about the centre, then moved), how much it is shaded and
// how opaque it is.
struct TrayCardTransform {
    D2D1_MATRIX_3X2_F matrix{1, 0, 0, 1, 0, 0};
    float shade = 0.0f;
    float opacity = 1.0f;
};
// `hover` is the tray's hover amount, taken within 0..1.
TrayCardTransform TrayCardTransformFor(const D2D1_RECT_F& card, const TrayCardView& view, float hover, float s);

enum class TrayCardPart : uint8_t { kNone, kCard, kRemove, kMode };
// The part of the card under the point, found in the card's own (untransformed) space; kNone also
// when the transform cannot be inverted.
TrayCardPart HitTestTrayCard(const D2D1_RECT_F& card, const TrayCardView& view, float hover, float s, float x,
                             float y);

}  // namespace quorl::ui
