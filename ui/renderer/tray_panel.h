#pragma once

// What the inside of the staging-tray block shows, as values the drawing reads: the colours of the
// cards and of the two-file comparison, the order in which the card stack is painted, the fade of the
// empty state, the look of each throw particle at its progress, the card's parts, the footer's total
// text and the comparison's verdict. Lengths are DIP times the scale `s`; rectangles are pixels.

#include <d2d1_1.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/graphics/popup_window.h"

namespace quorl::ui {

struct Theme;
struct TrayCardView;
struct TrayCompareView;
struct TrayParticleView;
struct TrayView;

// The colours of the cards and of the comparison table in one frame.
struct TrayCardColours {
    D2D1_COLOR_F fill{};
    D2D1_COLOR_F border{};
    D2D1_COLOR_F primary{};
    D2D1_COLOR_F secondary{};
    D2D1_COLOR_F tertiary{};
};
// In high contrast the card takes the theme's surface and text colours, and its texts the theme's
// text and secondary text colours, so that they keep the contrast the user asked for.
TrayCardColours TrayCardColoursFor(const Theme& theme, bool dark, bool highContrast);

// The copy/move pill of a card: its fill, its outline at full hover (before the hover factor) and
// its label colour.
struct TrayPillColours {
    D2D1_COLOR_F fill{};
    D2D1_COLOR_F outline{};
    D2D1_COLOR_F label{};
};
TrayPillColours TrayPillColoursFor(const Theme& theme, bool move, bool hovered, bool dark, bool highContrast);

// The brush set to the colour with its alpha multiplied by `factor`; the brush itself (null stays null).
ID2D1SolidColorBrush* TintBrush(ID2D1SolidColorBrush* brush, const D2D1_COLOR_F& colour, float factor);

// The card indices in painting order: cards without the on-top flag first, then the deeper ones
// (depths within 0.001 count as equal), then departing cards, then the later index; the front or
// dragged card comes last.
std::vector<int32_t> TrayCardDrawOrder(const std::vector<TrayCardView>& cards);

// The largest visibility among departing cards, within 0..1; 0 when none departs. The empty state is
// drawn with 1 minus it, so that it appears while the last card is thrown away.
float TrayDepartingVisibility(const TrayView& tray);

// One throw particle at its progress p: eased by 1 - (1 - p)^3, drifting upwards from the origin,
// growing from 0.2 to its size factor (9 DIP per unit) and fading out over the last 30 %. Not drawn at
// p = 0, at p = 1 or beyond, or without a radius.
struct TrayParticleShape {
    bool drawn = false;
    D2D1_POINT_2F centre{};
    float radius = 0.0f;
    float opacity = 0.0f;
};
TrayParticleShape TrayParticleShapeAt(const TrayParticleView& particle, D2D1_POINT_2F origin, float s);
// Where the burst starts: the front card's remove button, 17 DIP inside its top-right corner.
D2D1_POINT_2F TrayParticleOrigin(const D2D1_RECT_F& card, float s);

// The three soft shadows under a card, outermost first: grown by 1.6 n DIP, moved down by
// (1.5 n + 2) DIP, each lighter than the one inside it.
struct TrayCardShadow {
    D2D1_RECT_F rect{};
    float radius = 0.0f;
    float alpha = 0.0f;
};
std::array<TrayCardShadow, 3> TrayCardShadows(const D2D1_RECT_F& card, float s, bool dark);

// The parts of a card at rest in `card`: the c x c DIP icon box (c from the icon size setting as the
// card's height is), the 40 x 18 DIP copy/move pill 8 DIP inside the bottom-right corner, and the
// remove button's centre (radius 10 DIP).
D2D1_RECT_F TrayCardIconBox(const D2D1_RECT_F& card, float iconSizeDip, float s);
D2D1_RECT_F TrayCardPillRect(const D2D1_RECT_F& card, float s);
D2D1_POINT_2F TrayCardRemoveCentre(const D2D1_RECT_F& card, float s);
// The width of the card's text block right of the icon box; the front card gives up to 20 DIP of it
// to the remove button as that button fades in with the hover progress.
float TrayCardTextWidth(const D2D1_RECT_F& card, const D2D1_RECT_F& iconBox, bool interactive, float hover, float s);

// The footer's total: the compact size with "total" (and the number of batches from two groups on),
// after "· " when the pager is shown; the plain size when that is too wide for `boxWidth`, nothing when
// even that is; then shortened at its end to the width.
std::wstring TrayTotalText(uint64_t totalBytes, int32_t groups, bool pagerShown, float boxWidth,
                           const TextWidthMeasure& measure);

// The content cell of the comparison: its string id, its colour and the index of the Compare element
// (164) whose hover it answers, -1 when it does not react.
enum class TrayVerdictColour : uint8_t { kAccent, kSecondary, kDanger };
struct TrayCompareVerdict {
    int32_t text = 0;
    TrayVerdictColour colour = TrayVerdictColour::kSecondary;
    int32_t hoverIndex = -1;
};
TrayCompareVerdict TrayCompareVerdictFor(const TrayCompareView& compare);

}  // namespace quorl::ui
