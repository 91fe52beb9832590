// The row drawers of lists and the sidebar: list items, toolbar icon buttons, drive rows with their
// capacity bars, place rows with their badges and counts, and section headers.

#include "ui/fluent/painter.h"
#include "ui/fluent/painter_colours.h"

#include "ui/graphics/compositor.h"
#include "ui/fluent/icon_geometry.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorl::ui::fluent {

using namespace paint_colours;

namespace {

// Nothing stops the edges from crossing: a rectangle 5 wide inset by 3 on each side ends up with
// its right edge left of its left one. Code that paints the result has to test its area first.
D2D1_RECT_F Inset(const D2D1_RECT_F& rect, float dx, float dy) {
    return D2D1_RECT_F{rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
}

// Spec colours that are optional count as given when their alpha is positive.
bool Given(const D2D1_COLOR_F& colour) { return colour.a > 0; }

}  // namespace

// Paints back to front: fill, border, icon, text, focus ring. Each step covers the one before, so
// the order matters.
void Painter::DrawListItem(const ListItemSpec& spec) {
    if (!theme || !deviceContext || !HasArea(spec.rect)) return;
    const float s = scale;
    const float rk = theme->metrics[Theme::controlCornerRadius] * s;
    // Style 2 squares the fill and the focus ring unless the item is compact; the border further
    // down uses rk in either case.
    const float radius = (spec.style == 2 && !spec.compact) ? 0.0f : rk;

    // A marked item keeps its fill when disabled and ignores hover and press, because this test
    // comes first. Only its foreground shows that it is disabled.
    const bool marked = spec.selected || spec.current;
    bool fill = false;
    D2D1_COLOR_F fillColour{};
    if (marked) {
        fill = true;
        // High contrast takes the theme's own selection colour, tested before dark and light so
        // that no white tint replaces it.
        if (highContrast) fillColour = theme->selectionFill;
        else if (dark) fillColour = White((spec.compact ? 40 : 22) / 255.0f);
        else fillColour = White(214 / 255.0f);
    } else if (spec.enabled && (spec.hover || spec.pressed)) {
        fill = true;
        fillColour = spec.pressed ? theme->pressedFill : theme->hoverFill;
    }
    if (fill) {
        // The compact fill stops 3 units short of the border on each side, so a 30-unit item at
        // scale 1 gets a 24-unit fill.
        const D2D1_RECT_F fillRect = spec.compact ? Inset(spec.rect, 3 * s, 3 * s) : spec.rect;
        if (radius > 0) {
            FillRoundedRect(fillRect, radius, fillColour);
        } else if (HasArea(fillRect)) {
            // SharedBrush recolours one brush and hands it out again, so the result must be used
            // before the next call that asks for a colour. It is null when the brush cannot be
            // created.
            if (ID2D1SolidColorBrush* brush = SharedBrush(fillColour)) deviceContext->FillRectangle(fillRect, brush);
        }
    }
    // A compact item has an outline only while marked; the others have one in every state. The
    // width of 1 is not multiplied by the scale.
    if (!spec.compact || marked) {
        StrokeRoundedRect(spec.rect, rk, highContrast ? theme->border : theme->divider, 1);
    }

    // Disabled is tested before marked, so a disabled selected item loses the accent colour.
    const D2D1_COLOR_F foreground = !spec.enabled ? theme->textTertiary
                                    : marked      ? theme->accent
                                                  : theme->textSecondary;
    const float pad = spec.compact ? 3 * s : 6 * s;
    D2D1_RECT_F content = Inset(spec.rect, pad, pad);
    if (!spec.icon.empty()) {
        D2D1_RECT_F iconRect = content;
        // Beside text the icon gets an 18-unit column; alone it has the whole content box. At
        // scale 1 a non-compact item starting at 0 has its icon at 6 to 24 and its text from 28.
        if (!spec.text.empty()) iconRect.right = content.left + 18 * s;
        // Without a compositor the format is null: DrawIcon can still draw a geometry, at its
        // default side of 18 units, but a glyph that needs text is not drawn.
        DrawIcon(spec.icon, iconRect, foreground, compositor ? compositor->iconFormat.Get() : nullptr);
        content.left = iconRect.right + 4 * s;
    }
    if (!spec.text.empty()) {
        // Text on its own is centred; after an icon it starts right beside it.
        DrawText(spec.text, content, BodyTextFormat(), foreground, spec.icon.empty() ? 1 : 0);
    }
    if (spec.focused) DrawFocusRing(spec.rect, radius);
}

void Painter::DrawIconButton(const IconButtonSpec& spec) {
    if (!theme || !deviceContext || !HasArea(spec.rect)) return;
    const float s = scale;
    const float rk = theme->metrics[Theme::controlCornerRadius] * s;
    if (spec.enabled) {
        // Hover wins over checked, so a hovered checked button is told apart only by its accent
        // glyph.
        if (spec.hover) FillRoundedRectSlot(spec.rect, rk, kBrushHoverFill);
        else if (spec.checked) FillRoundedRectSlot(spec.rect, rk, kBrushSelectionFill);
    }
    const D2D1_COLOR_F glyphColour = !spec.enabled  ? theme->textTertiary
                                     : spec.checked ? theme->accent
                                                    : theme->textSecondary;

    // The toolbar keeps its glyphs crisp at one size whatever the font would make of them, so the
    // geometry is drawn directly rather than through DrawIcon's font-derived size.
    bool drawn = false;
    const int id = IconGeometryForGlyph(spec.icon);
    if (id != 0) {
        // Must come before strokeStyle is read below, as it makes the style the geometry is
        // stroked with.
        EnsureStrokeStyle();
        const float width = spec.rect.right - spec.rect.left;
        const float height = spec.rect.bottom - spec.rect.top;
        // The side is 20 units unless the button is smaller: at scale 1 a 32 by 16 button gets a
        // 16-unit square.
        const D2D1_RECT_F square = CenteredSquare(spec.rect, std::min({20 * s, width, height}));
        if (ID2D1SolidColorBrush* brush = SharedBrush(glyphColour)) {
            drawn = DrawIconGeometry(deviceContext, brush, strokeStyle.Get(), id, square, 1.0f);
        }
    }
    // Reached when the glyph has no geometry, no brush was available or the drawing failed.
    // DrawIcon can then fall back to text.
    if (!drawn && !spec.icon.empty()) {
        DrawIcon(spec.icon, spec.rect, glyphColour, compositor ? compositor->iconFormat.Get() : nullptr);
    }
    if (spec.focused) DrawFocusRing(spec.rect, rk);
}

// Depends on the top-left corner alone because the icon sits on the row's top line, not at its
// middle. DrawDriveRow places its icon with this too, so a caller drawing its own image lands on
// the same spot.
D2D1_RECT_F Painter::DriveRowIconRect(D2D1_POINT_2F topLeft) const {
    const float s = scale;
    return D2D1_RECT_F{topLeft.x + 10 * s, topLeft.y + 6 * s, topLeft.x + 26 * s, topLeft.y + 24 * s};
}

// The icon and text line hangs from the top edge and the usage bar from the bottom edge. At scale
// 1 the line ends at 24 and the bar starts 12 above the bottom, so a row under 36 high makes them
// overlap.
void Painter::DrawDriveRow(const DriveRowSpec& spec) {
    if (!theme || !deviceContext || !HasArea(spec.rect)) return;
    const float s = scale;
    const float rc = theme->metrics[Theme::cardCornerRadius] * s;
    const D2D1_RECT_F& rect = spec.rect;

    if (spec.selected) {
        FillRoundedRect(rect, rc, dark ? White(18 / 255.0f) : Black(14 / 255.0f));
    } else if (spec.enabled && (spec.hover || spec.pressed)) {
        FillRoundedRectSlot(rect, rc, spec.pressed ? kBrushPressedFill : kBrushHoverFill);
    }
    // Drawn over whichever fill was chosen, and also on a disabled row. The outline stays at least
    // 2 wide when the scale is below 1.
    if (spec.dropTarget) StrokeRoundedRectSlot(rect, rc, kBrushAccent, std::max(2 * s, 2.0f));

    const D2D1_COLOR_F textColour = spec.enabled ? theme->text : theme->textTertiary;
    // Needed even when the caller draws the icon, since the label and the bar start from its right
    // edge.
    const D2D1_RECT_F iconRect = DriveRowIconRect(D2D1::Point2F(rect.left, rect.top));
    if (!spec.iconDrawnByCaller && !spec.icon.empty()) {
        // A given icon colour is kept on a disabled row; only the fallback follows the enabled
        // state.
        DrawIcon(spec.icon, iconRect, Given(spec.iconColour) ? spec.iconColour : textColour,
                 compositor ? compositor->iconFormat.Get() : nullptr);
    }

    const float lineTop = rect.top + 6 * s;
    const float lineBottom = rect.top + 24 * s;
    const float labelLeft = iconRect.right + 8 * s;
    const float end = rect.right - 10 * s;
    float labelRight = end;
    if (!spec.detail.empty()) {
        IDWriteTextFormat* small = SmallTextFormat();
        const float width = MeasureTextWidth(compositor ? compositor->dwriteFactory.Get() : nullptr, small,
                                             spec.detail);
        // The detail is placed first and the label gets what is left. With the row's right edge at
        // 200, scale 1 and a measured width of 40, the detail spans 144 to 190 and the label ends
        // at 144.
        const D2D1_RECT_F detailRect{end - (width + 6 * s), lineTop, end, lineBottom};
        DrawText(spec.detail, detailRect, small, theme->textSecondary, 2);
        labelRight = detailRect.left;
    }
    if (!spec.label.empty()) {
        DrawText(spec.label, D2D1_RECT_F{labelLeft, lineTop, labelRight, lineBottom}, BodyFormat(), textColour, 0);
    }

    // The bar takes its own colour, else the icon's, else the accent, so a row with a coloured
    // icon gets a matching bar by default.
    const D2D1_COLOR_F barColour = Given(spec.barColour)    ? spec.barColour
                                   : Given(spec.iconColour) ? spec.iconColour
                                                            : theme->accent;
    DrawUsageBar(D2D1_RECT_F{labelLeft, rect.bottom - 12 * s, end, rect.bottom - 8 * s}, spec.usage, barColour);
    if (spec.focused) DrawFocusRing(rect, rc);
}

// DrawPlaceRow works out the same box by itself instead of calling this, so the offsets in both
// must change together. At scale 1 a row starting at 0 has its icon at 10 to 26, or at 20 to 36
// after a leading dot.
D2D1_RECT_F Painter::PlaceRowIconRect(const D2D1_RECT_F& rect, bool leadingDot) const {
    const float s = scale;
    const float left = rect.left + 10 * s + (leadingDot ? 10 * s : 0.0f);
    return D2D1_RECT_F{left, rect.top + 4 * s, left + 16 * s, rect.bottom - 4 * s};
}

// Space is taken from both ends: dot and icon move the left edge in, badge or count and then
// detail move the right edge in, and the label gets the rest.
void Painter::DrawPlaceRow(const PlaceRowSpec& spec) {
    if (!theme || !deviceContext || !HasArea(spec.rect)) return;
    const float s = scale;
    const float rc = theme->metrics[Theme::cardCornerRadius] * s;
    const D2D1_RECT_F& rect = spec.rect;

    if (spec.selected) {
        FillRoundedRect(rect, rc, dark ? White(26 / 255.0f) : Black(20 / 255.0f));
    } else if (spec.enabled && (spec.hover || spec.pressed)) {
        FillRoundedRectSlot(rect, rc, spec.pressed ? kBrushPressedFill : kBrushHoverFill);
    }
    if (spec.dropTarget) StrokeRoundedRectSlot(rect, rc, kBrushAccent, std::max(2 * s, 2.0f));

    const D2D1_COLOR_F textColour = spec.enabled ? theme->text : theme->textTertiary;
    // rightReserve is subtracted without scaling, so it must be in the same units as the
    // rectangle.
    D2D1_RECT_F content{rect.left + 10 * s, rect.top + 4 * s, rect.right - 10 * s - spec.rightReserve,
                        rect.bottom - 4 * s};
    const float centreY = (rect.top + rect.bottom) / 2;
    if (spec.leadingDot) {
        DrawColorDot(D2D1::Point2F(content.left + 3 * s, centreY), 3,
                     Given(spec.leadingDotColour) ? spec.leadingDotColour : Rgb(148, 163, 184));
        content.left += 10 * s;
    }

    const D2D1_RECT_F place{content.left, content.top, content.left + 16 * s, content.bottom};
    // The dot replaces the icon and is drawn even when iconDrawnByCaller is set.
    if (spec.colourDotIcon) {
        DrawColorDot(D2D1::Point2F((place.left + place.right) / 2, (place.top + place.bottom) / 2), 5,
                     spec.dotColour);
    } else if (!spec.iconDrawnByCaller && !spec.icon.empty()) {
        DrawIcon(spec.icon, place, Given(spec.iconColour) ? spec.iconColour : textColour,
                 compositor ? compositor->iconFormat.Get() : nullptr);
    }
    const float textLeft = place.right + 8 * s;
    float right = content.right;

    IDWriteTextFormat* small = SmallTextFormat();
    if (!spec.badge.empty()) {
        const float w = MeasureChipWidth(spec.badge);
        D2D1_RECT_F badgeRect{right - w, content.top, right, content.bottom};
        if (spec.compactBadge) {
            // Leaves at least 1 unit above and below, up to a height of 22. At scale 1 a 40-high
            // row gives min(30, 22) = 22 and a 24-high row gives 14.
            const float h = std::min(content.bottom - content.top - 2 * s, 22 * s);
            const float mid = (content.top + content.bottom) / 2;
            badgeRect.top = mid - h / 2;
            badgeRect.bottom = mid + h / 2;
        }
        // The badge's own colour counts only in the compact form; a full-height badge goes to
        // DrawBadge without it.
        if (spec.compactBadge && Given(spec.badgeColour)) {
            TagChipSpec chip;
            chip.rect = badgeRect;
            chip.text = spec.badge;
            chip.colour = spec.badgeColour;
            chip.outlined = true;
            DrawTagChip(chip);
        } else {
            BadgeSpec badge;
            badge.rect = badgeRect;
            badge.text = spec.badge;
            badge.kind = 2;
            DrawBadge(badge);
        }
        right -= w + 6 * s;
    } else if (spec.showCount || spec.count > 0) {
        // A badge suppresses the count. Zero shows only with showCount, a negative count shows as
        // 0, and anything above 99 shows as 99.
        const int shown = std::clamp(spec.count, 0, 99);
        // The box depends on the number of digits, not on measured text. With right at 190 and
        // scale 1, a 7 takes 176 to 190 and moves right to 170; a 12 moves it to 162.
        const float box = (shown < 10 ? 14 : 22) * s;
        const std::wstring digits = std::to_wstring(shown);
        DrawText(digits, D2D1_RECT_F{right - box, content.top, right, content.bottom}, small,
                 theme->textSecondary, 2);
        right -= box + 6 * s;
    }

    // Leaves out the detail as well as the label, while the icon and the badge or count are
    // already drawn.
    if (spec.labelHidden) return;
    float labelRight = right;
    if (!spec.detail.empty()) {
        const float w = MeasureTextWidth(compositor ? compositor->dwriteFactory.Get() : nullptr, small, spec.detail) +
                        8 * s;
        DrawText(spec.detail, D2D1_RECT_F{right - w, content.top, right, content.bottom}, small,
                 theme->textSecondary, 2);
        labelRight = right - w;
    }
    if (!spec.label.empty()) {
        DrawText(spec.label, D2D1_RECT_F{textLeft, content.top, labelRight, content.bottom}, BodyFormat(),
                 textColour, 0);
    }
}

D2D1_RECT_F Painter::SectionHeaderIconRect(const D2D1_RECT_F& rect) const {
    const float s = scale;
    return D2D1_RECT_F{rect.left + 10 * s, rect.top + 4 * s, rect.left + 26 * s, rect.bottom - 4 * s};
}

void Painter::DrawSectionHeader(const SectionHeaderSpec& spec) {
    if (!theme || !deviceContext || !HasArea(spec.rect)) return;
    const float s = scale;
    const float rk = theme->metrics[Theme::controlCornerRadius] * s;
    const D2D1_RECT_F& rect = spec.rect;
    if (spec.enabled && (spec.hover || spec.pressed)) {
        FillRoundedRectSlot(rect, rk, spec.pressed ? kBrushPressedFill : kBrushHoverFill);
    }
    const D2D1_COLOR_F colour = spec.enabled ? theme->textSecondary : theme->textTertiary;
    IDWriteTextFormat* icon12 = textFormats[kFormatIcon12].Get();

    // At scale 1 the label starts 10 in without an icon and 32 in with one: the icon's right edge
    // at 26 plus a gap of 6.
    float labelLeft = rect.left + 10 * s;
    // A caller that draws its own image there still gets the icon's place kept free.
    if (!spec.icon.empty() || spec.iconDrawnByCaller) {
        const D2D1_RECT_F place = SectionHeaderIconRect(rect);
        if (!spec.iconDrawnByCaller) DrawIcon(spec.icon, place, colour, icon12);
        labelLeft = place.right + 6 * s;
    }
    if (!spec.label.empty()) {
        // The label stops where the chevron's box begins, so a long title cannot run under it.
        DrawText(spec.label, D2D1_RECT_F{labelLeft, rect.top, rect.right - 22 * s, rect.bottom}, TitleFormat(),
                 colour, 0);
    }
    static constexpr wchar_t kChevronDown[] = L"\uE70D";
    static constexpr wchar_t kChevronRight[] = L"\uE76C";
    DrawIcon(spec.expanded ? kChevronDown : kChevronRight,
             D2D1_RECT_F{rect.right - 22 * s, rect.top, rect.right - 8 * s, rect.bottom}, colour, icon12);
}

}  // namespace quorl::ui::fluent
