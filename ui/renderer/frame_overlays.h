#pragma once

// Where the floating elements of a frame lie: the pill and the drop hint of a dragged tab, the hover
// tooltip, the info tip, the recent-changes card and the tip card. Each is kept inside the client
// rectangle near its anchor point or corner. Pixels throughout; `s` is the renderer's scale. The
// window hit test clicks the recent-changes card and the tip card in the rectangles given here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct ChangesCardView;
struct Theme;

// The pill of a dragged tab: its card and the widths of the title and pane-count boxes in it.
struct TabPillLayout {
    D2D1_RECT_F card{};
    float titleWidth = 0.0f;
    float countWidth = 0.0f;
};

// `titleWidth` is the title's width in the 13 DIP format (at most 220 DIP of it is shown),
// `countWidth` the pane-count text's in the 12 DIP format (0 without one). 28 DIP high, starting
// 28 DIP left of and 14 DIP above the anchor, moved back inside the client where it would leave it,
// the left and top edges winning; whole pixels.
TabPillLayout LayoutTabPill(const D2D1_RECT_F& client, float anchorX, float anchorY, float titleWidth,
                            float countWidth, float s);

// "%d panes" for a dragged tab of more than one pane; empty for one.
std::wstring PaneCountText(int32_t paneCount);

// The drop hint's text around its highlighted part: the start limited to the text, the length to
// what follows it.
struct DropHintParts {
    std::wstring_view prefix;
    std::wstring_view highlight;
    std::wstring_view suffix;
};
DropHintParts SplitDropHint(std::wstring_view text, uint64_t start, uint64_t length);

// The drop hint's card, 28 DIP high, below and right of the pointer; flipped to its left or above
// it where it would come within 6 DIP of the right or bottom edge, and never closer than 6 DIP to the
// left and top edges; whole pixels. `textWidth` is the three parts' width in the 14 DIP format,
// `secondaryWidth` the secondary text's in the 12 DIP format, which adds a 17 DIP separator when
// `hasSecondary`.
D2D1_RECT_F LayoutDropHint(const D2D1_RECT_F& client, float anchorX, float anchorY, float textWidth,
                           bool hasSecondary, float secondaryWidth, float s);

// The hover tooltip's card, 24 DIP high, 14 DIP right of and 16 DIP below the anchor, moved left and
// up where it would come within 4 DIP of the right and bottom edges. It is never wider than the
// client less 4 DIP on either side, and it stays 4 DIP inside the left and top edges too, so that a
// long text cannot push it off the window. `textWidth` is the text's width in the 12 DIP format.
struct TooltipLayout {
    D2D1_RECT_F card{};
    // The width of the text's box: the text's width, or the room for it (10 DIP inside the card on
    // either side) when it does not fit and is shortened to end in "…".
    float textWidth = 0.0f;
    bool shortened = false;
};
TooltipLayout LayoutTooltip(const D2D1_RECT_F& client, float anchorX, float anchorY, float textWidth, float s);

// The info tip's lines: the text split at its line feeds, at most six (what follows the sixth
// line break is not shown).
std::vector<std::wstring_view> InfoTipLines(std::wstring_view text);

// The info tip's card: as wide as its widest line (in the 12 DIP format) and 20 DIP, at most the
// client's right edge less 16 DIP; 28 DIP high for one line, 18 DIP a line and 10 DIP more for more;
// 12 DIP right of and 18 DIP below the anchor, and kept 8 DIP inside the client. Over the status
// bar's cancel-search button (element 101) it opens above the status bar (`statusHeight` pixels high);
// over a folder-size cell (element 78) it opens above the anchor when there is no room below.
D2D1_RECT_F LayoutInfoTip(const D2D1_RECT_F& client, float anchorX, float anchorY, int32_t lineCount,
                          float widestLine, int32_t hoveredElement, float statusHeight, float s);

// The tip card over the lower right corner of the window, in client pixels.
struct TipCardLayout {
    D2D1_RECT_F card{};
    D2D1_RECT_F close{};
    D2D1_RECT_F icon{};
    D2D1_RECT_F title{};
    D2D1_RECT_F body{};
    D2D1_RECT_F secondary{};
    D2D1_RECT_F primary{};
};

// The card 16 DIP from the client's right edge and 12 DIP above the status bar (`statusHeight`
// pixels), at most 340 DIP wide and 150 DIP high, with its buttons. A window too narrow for the
// card leaves it less than 200 DIP wide, and such a card is neither drawn nor hit.
TipCardLayout LayoutTipCard(const D2D1_RECT_F& client, float statusHeight, float s);

// The recent-changes card below its anchor: 24 DIP per line of its text (one to eight lines) and
// 54 DIP more, at most 320 DIP wide, kept 8 DIP inside the client rectangle where it fits. The frame
// draws the card in this rectangle.
D2D1_RECT_F ChangesPopupRect(const ChangesCardView& popup, const D2D1_RECT_F& client, float s);

// The opaque colour of a theme colour 18 surface: that colour composited over theme colour 0 by its
// alpha clamped to 0..1. The text on the tooltip and the other cards is drawn against it, and the
// window overview and switcher fill their panels with it.
D2D1_COLOR_F CardSurfaceColour(const Theme& theme);

}  // namespace quorl::ui
