// The sidebar's row queries and buttons, and the staging-tray block's geometry with its card stack.

#include "ui/view_model/sidebar_geometry.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <numbers>

#include "ui/view_model/rect_contains.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Computes rectangles, the counter text and card transforms from the arguments alone, so equal
// inputs give equal answers to drawing and hit testing. The tray block is divided from the bottom
// up: the destination row, the missing line above it, then the card area that TrayCardArea
// returns. TrayCardTransformFor places a card of the stack and HitTestTrayCard inverts that same
// matrix, so both need the same card, view, hover and scale. Fixed sizes are DIP multiplied by
// `s`, and an all-zero rectangle stands for a part that is absent.
float Width(const D2D1_RECT_F& r) { return r.right - r.left; }

// The card size of the tray: the icon size setting plus 2, within 40..66 DIP.
float CardIconDip(float iconSizeDip) { return std::clamp(iconSizeDip + 2.0f, 40.0f, 66.0f); }

D2D1_RECT_F CentredSquare(const D2D1_RECT_F& row, float side, float rightInset) {
    const float mid = (row.top + row.bottom) / 2.0f;
    return D2D1_RECT_F{row.right - rightInset - side, mid - side / 2.0f, row.right - rightInset, mid + side / 2.0f};
}

// The depth tables of the card stack, by depth level 0 to 3.
constexpr float kLift[4] = {0.0f, 9.0f, 17.0f, 17.0f};
// Added in proportion to the hover, so the stack spreads: a card at level 1 moves from 9 to 13 DIP
// while the front card stays put.
constexpr float kHoverLift[4] = {0.0f, 4.0f, 8.0f, 8.0f};
// Levels 2 and 3 are equal here and in the lift tables, so a card between them keeps its place and
// size and only fades.
constexpr float kScale[4] = {1.0f, 0.94f, 0.88f, 0.88f};
constexpr float kHoverScale[4] = {0.0f, 0.01f, 0.02f, 0.02f};
constexpr float kShade[4] = {0.0f, 1.0f, 1.8f, 1.8f};

// Row vectors times matrices, as Direct2D composes them: `first` applies before `second`.
D2D1_MATRIX_3X2_F Multiply(const D2D1_MATRIX_3X2_F& first, const D2D1_MATRIX_3X2_F& second) {
    D2D1_MATRIX_3X2_F m;
    m._11 = first._11 * second._11 + first._12 * second._21;
    m._12 = first._11 * second._12 + first._12 * second._22;
    m._21 = first._21 * second._11 + first._22 * second._21;
    m._22 = first._21 * second._12 + first._22 * second._22;
    // The third column is implicitly 0, 0, 1, so the second matrix's translation is added once,
    // after the first one's has been transformed.
    m._31 = first._31 * second._11 + first._32 * second._21 + second._31;
    m._32 = first._31 * second._12 + first._32 * second._22 + second._32;
    return m;
}

}  // namespace

D2D1_RECT_F SidebarCloseButtonRect(const D2D1_RECT_F& row, float s) { return CentredSquare(row, 18.0f * s, 8.0f * s); }

// Its centre lies 17 DIP from the row's right edge, as does the close button's (6 + 11 and 8 + 9),
// so the two rectangles overlap on the same row.
D2D1_RECT_F SidebarChevronRect(const D2D1_RECT_F& row, float s) { return CentredSquare(row, 22.0f * s, 6.0f * s); }

bool SidebarRowIsClosable(const SidebarEntry& row) {
    if (row.closable) return true;
    static constexpr wchar_t kWorkspace[] = L"quorl:workspace:";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. An indented row needs the closable flag instead.
    return row.indent_level == 0 && row.location.rfind(kWorkspace, 0) == 0;
}

float TrayDestinationRowHeight(const TrayView& tray, float s) {
    // Zero means that the row is absent; the rectangle functions test this height instead of
    // repeating the condition.
    return tray.item_count >= 1 && !tray.destinations.empty() ? 30.0f * s : 0.0f;
}

float TrayMissingRowHeight(const TrayView& tray, float s) {
    return tray.item_count >= 1 && tray.missing_count >= 1 ? 28.0f * s : 0.0f;
}

D2D1_RECT_F TrayCardArea(const D2D1_RECT_F& block, const TrayView& tray, float s) {
    D2D1_RECT_F area = block;
    area.bottom -= TrayDestinationRowHeight(tray, s) + TrayMissingRowHeight(tray, s);
    return area;
}

D2D1_RECT_F TrayDestinationRect(const D2D1_RECT_F& block, const TrayView& tray, float s, int32_t i) {
    const int32_t n = static_cast<int32_t>(tray.destinations.size());
    // A positive height also proves that there is at least one destination, so the division by n
    // below never sees zero.
    if (TrayDestinationRowHeight(tray, s) <= 0.0f || i < 0 || i >= n) return D2D1_RECT_F{};
    // The side margins take 20 DIP and each gap 6: three destinations in a block 212 wide at scale
    // 1 get 60 each, starting at 10, 76 and 142.
    const float w = std::max((Width(block) - 20.0f * s - static_cast<float>(n - 1) * 6.0f * s) / static_cast<float>(n), 1.0f);
    const float left = block.left + 10.0f * s + static_cast<float>(i) * (w + 6.0f * s);
    const float bottom = block.bottom - 8.0f * s;
    return D2D1_RECT_F{left, bottom - 24.0f * s, left + w, bottom};
}

D2D1_RECT_F TrayMissingLineRect(const D2D1_RECT_F& block, const TrayView& tray, float s) {
    if (TrayMissingRowHeight(tray, s) <= 0.0f) return D2D1_RECT_F{};
    // Without destinations their row height is zero and the line drops to the bottom of the block.
    const float bottom = block.bottom - TrayDestinationRowHeight(tray, s) - 8.0f * s;
    return D2D1_RECT_F{block.left + 10.0f * s, bottom - 22.0f * s, block.right - 10.0f * s, bottom};
}

D2D1_RECT_F TrayMissingButtonRect(const D2D1_RECT_F& block, const TrayView& tray, float s, int32_t button) {
    if (button < 0 || button > 1) return D2D1_RECT_F{};
    const D2D1_RECT_F line = TrayMissingLineRect(block, tray, s);
    if (!(line.bottom > line.top)) return D2D1_RECT_F{};
    // Button 1 ends at the line's right edge; button 0 ends 56 DIP further left, one button width
    // of 52 plus a gap of 4.
    const float right = line.right - (button == 0 ? 56.0f * s : 0.0f);
    return D2D1_RECT_F{right - 52.0f * s, line.top, right, line.bottom};
}

TrayFooter TrayFooterLayout(const D2D1_RECT_F& area, float s, int32_t pages, float pagerTextWidth,
                            bool compareAvailable) {
    TrayFooter out;
    out.row = D2D1_RECT_F{area.left + 10.0f * s, area.bottom - 30.0f * s, area.right - 10.0f * s, area.bottom - 8.0f * s};
    const float top = out.row.top;
    const float bottom = out.row.bottom;
    float x = out.row.left;
    if (pages > 1) {
        out.pager = true;
        const float start = out.row.left - 4.0f * s;
        out.previous = D2D1_RECT_F{start, top, start + 22.0f * s, bottom};
        // The text width is used as given, without `s`, so it must already be in scaled units.
        out.pagerText = D2D1_RECT_F{out.previous.right, top, out.previous.right + pagerTextWidth + 4.0f * s, bottom};
        out.next = D2D1_RECT_F{out.pagerText.right, top, out.pagerText.right + 22.0f * s, bottom};
        x = out.next.right + 4.0f * s;
    }
    float totalRight = out.row.right - 76.0f * s;
    if (compareAvailable) {
        const float right = out.row.right - 78.0f * s;
        out.compare = D2D1_RECT_F{right - 76.0f * s, top, right, bottom};
        // With the row ending at 300 and scale 1, the compare button spans 146 to 222 and the
        // total must end by 142.
        totalRight = std::min(totalRight, out.compare.left - 4.0f * s);
    }
    // When the pager leaves no room, the total gets zero width rather than a right edge left of
    // its start.
    out.total = D2D1_RECT_F{x, top, std::max(x, totalRight), bottom};
    return out;
}

D2D1_RECT_F LayoutTrayCard(const D2D1_RECT_F& area, float iconSizeDip, float s) {
    const float top = area.top + 38.0f * s;
    return D2D1_RECT_F{area.left + 10.0f * s, top, area.right - 10.0f * s, top + (CardIconDip(iconSizeDip) + 20.0f) * s};
}

float TrayCompareHeight(float iconSizeDip) {
    // The result is in DIP, not yet scaled. An icon size of 48 gives 92 and is raised to 98; sizes
    // of 64 and more stop at 108.
    return std::max(98.0f, std::clamp(iconSizeDip + 2.0f, 40.0f, 66.0f) + 42.0f);
}

TrayCompareLayout LayoutTrayCompare(const D2D1_RECT_F& area, float iconSizeDip, float s) {
    TrayCompareLayout out;
    const float top = area.top + 38.0f * s;
    const float height = TrayCompareHeight(iconSizeDip) * s;
    out.panel = D2D1_RECT_F{area.left + 10.0f * s, top, area.right - 10.0f * s, top + height};
    out.row_height = std::min((height - 8.0f * s) / 5.0f, 20.0f * s);
    // The 64 DIP are the 58 before the first value column and 6 at the right edge.
    out.column_width = std::max(0.0f, (Width(out.panel) - 64.0f * s) / 2.0f);
    return out;
}

D2D1_RECT_F TrayCompareCellRect(const TrayCompareLayout& layout, float s, int32_t row, int32_t column) {
    const D2D1_RECT_F& panel = layout.panel;
    // The row number is not checked, so the caller must keep to the five rows that the height is
    // divided into.
    const float top = panel.top + 4.0f * s + static_cast<float>(row) * layout.row_height;
    const float bottom = top + layout.row_height;
    switch (column) {
        case -1:
            return D2D1_RECT_F{panel.left + 10.0f * s, top, panel.left + 58.0f * s, bottom};
        case 0:
        case 1: {
            const float left = panel.left + 58.0f * s + static_cast<float>(column) * layout.column_width;
            return D2D1_RECT_F{left, top, left + layout.column_width - 4.0f * s, bottom};
        }
        case 2:
            // Column 2 spans both value columns, for a row with a single shared value cell.
            return D2D1_RECT_F{panel.left + 58.0f * s, top, panel.right - 6.0f * s, bottom};
        default:
            return D2D1_RECT_F{};
    }
}

std::wstring TrayCounterText(const TrayView& tray) {
    if (tray.item_count <= 0) return std::wstring();
    const int32_t count = tray.item_count;
    // The remainder of a negative number is negative in C++, hence the second step: -1 of 5 cards
    // becomes 4 and shows as "5 / 5".
    const int32_t front = ((tray.front_index % count) + count) % count;
    wchar_t text[32] = {};
    std::swprintf(text, 32, L"%d / %d", front + 1, count);
    return text;
}

TrayCardTransform TrayCardTransformFor(const D2D1_RECT_F& card, const TrayCardView& view, float hover, float s) {
    const float h = std::clamp(hover, 0.0f, 1.0f);
    const float depth = std::clamp(view.depth, 0.0f, 3.0f);
    // Stopping at 2 keeps c + 1 inside the tables; depth 3 becomes c = 2 with t = 1.
    const int c = std::min(static_cast<int>(std::floor(depth)), 2);
    const float t = depth - static_cast<float>(c);
    const auto lerp = [&](const float (&table)[4], const float (&hoverTable)[4]) {
        // Both ends take their hover share before blending. At depth 1.5 without hover the lift is
        // 13 and the scale 0.91.
        const float from = table[c] + h * hoverTable[c];
        const float to = table[c + 1] + h * hoverTable[c + 1];
        return from + (to - from) * t;
    };
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float lift = lerp(kLift, kHoverLift);
    const float k = lerp(kScale, kHoverScale);
    const float a = std::clamp(view.appear, 0.0f, 1.0f);
    const float g = std::clamp(view.highlight, 0.0f, 1.0f);

    TrayCardTransform out;
    out.shade = lerp(kShade, zero);
    const float total = k * view.scale * (1.0f + 0.05f * (1.0f - a));
    const float bx = (card.left + card.right) / 2.0f;
    const float by = card.bottom;
    // Scaling keeps the middle of the bottom edge fixed, so the lift alone decides how far a
    // smaller card shows below the front one.
    const D2D1_MATRIX_3X2_F scaling{total, 0.0f, 0.0f, total, bx - total * bx, by - total * by};
    const float radians = view.tilt * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    const float cx = (card.left + card.right) / 2.0f;
    const float cy = (card.top + card.bottom) / 2.0f;
    const D2D1_MATRIX_3X2_F rotation{cosine, sine, -sine, cosine, cx - cx * cosine + cy * sine, cy - cx * sine - cy * cosine};
    // Scaling comes first, then the tilt about the resting card's centre. The moves are added
    // afterwards, so the tilt does not turn their direction.
    out.matrix = Multiply(scaling, rotation);
    out.matrix._31 += Width(card) * view.fly + s * view.dx;
    // Positive values move down. A card with appear 0 starts 34 DIP higher and full highlight
    // raises it by 2.
    out.matrix._32 += (lift + view.dy - 2.0f * g - 34.0f * (1.0f - a)) * s;
    // A card is fully gone at depth 3; at 2.25 it keeps 0.75 of its opacity.
    const float fade = depth <= 2.0f ? 1.0f : std::clamp(3.0f - depth, 0.0f, 1.0f);
    out.opacity = fade * std::clamp(view.opacity, 0.0f, 1.0f) * (0.15f + 0.85f * a);
    return out;
}

TrayCardPart HitTestTrayCard(const D2D1_RECT_F& card, const TrayCardView& view, float hover, float s, float x,
                             float y) {
    const D2D1_MATRIX_3X2_F m = TrayCardTransformFor(card, view, hover, s).matrix;
    const float det = m._11 * m._22 - m._12 * m._21;
    // A matrix that flattens the card, as a view scale of 0 does, has no inverse, so nothing can
    // be hit.
    if (!std::isfinite(det) || std::fabs(det) < 1e-9f) return TrayCardPart::kNone;
    // The point in the card's resting space: undo the move, then the 2 x 2 part.
    const float px = x - m._31;
    const float py = y - m._32;
    const float cx = (px * m._22 - py * m._21) / det;
    const float cy = (py * m._11 - px * m._12) / det;
    if (!RectContains(card, cx, cy)) return TrayCardPart::kNone;
    const float dx = cx - (card.right - 17.0f * s);
    const float dy = cy - (card.top + 17.0f * s);
    // Tested in the card's own space, the circle of radius 11 DIP follows the card's scale and
    // tilt. It is checked before the mode area, so it wins where they meet.
    if (dx * dx + dy * dy <= 11.0f * s * 11.0f * s) return TrayCardPart::kRemove;
    if (cx >= card.right - 51.0f * s && cx < card.right - 5.0f * s && cy >= card.bottom - 29.0f * s &&
        cy < card.bottom - 5.0f * s) {
        return TrayCardPart::kMode;
    }
    return TrayCardPart::kCard;
}

}  // namespace quorl::ui
