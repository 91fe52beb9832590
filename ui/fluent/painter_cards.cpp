// Cards and small marks: the sidebar's notice card, tag chips, colour dots and swatches, and the
// pane-layout glyphs of the layout menu.

#include "ui/fluent/painter.h"
#include "ui/fluent/painter_colours.h"

#include "ui/graphics/accent_shades.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quorl::ui::fluent {

using namespace paint_colours;

namespace {

// The opaque colour a translucent fill shows over the background; the text engine blends against it.
D2D1_COLOR_F OverBackground(const D2D1_COLOR_F& fill, const D2D1_COLOR_F& background) {
    // The clamp keeps the blend between the two colours. White at alpha 0.13 over black gives 0.13
    // on each channel.
    const float t = std::clamp(fill.a, 0.0f, 1.0f);
    return D2D1_COLOR_F{t * fill.r + (1 - t) * background.r, t * fill.g + (1 - t) * background.g,
                        t * fill.b + (1 - t) * background.b, 1};
}

// Words of a text split at spaces; runs of spaces give no empty words.
std::vector<std::wstring_view> SplitWords(std::wstring_view text) {
    // The words are views into the caller's text, so that text must outlive the returned list.
    std::vector<std::wstring_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == L' ') ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != L' ') ++end;
        // Trailing spaces leave end equal to at, and this test drops the empty word they would
        // give. Only the space character splits, so a tab or newline stays inside its word.
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace

void Painter::DrawNoticeCard(const NoticeCardSpec& spec) {
    if (!theme || !deviceContext || !HasArea(spec.rect)) return;
    const float s = scale;
    const float rc = theme->metrics[Theme::cardCornerRadius] * s;
    const D2D1_RECT_F& rect = spec.rect;
    IDWriteFactory* factory = compositor ? compositor->dwriteFactory.Get() : nullptr;
    IDWriteTextFormat* small = SmallTextFormat();
    IDWriteTextFormat* body = BodyTextFormat();

    // High contrast takes the theme's own colour; the other two fills are slightly translucent, so
    // a little of what lies behind the card shows through.
    const D2D1_COLOR_F fill = highContrast ? theme->flyoutBackground
                              : dark       ? Rgb(13, 20, 34, 220 / 255.0f)
                                           : Rgb(243, 247, 253, 245 / 255.0f);
    FillRoundedRect(rect, rc, fill);
    const D2D1_COLOR_F outline = spec.highlighted ? theme->accent : Rgb(59, 130, 246, dark ? 0.3f : 0.35f);
    StrokeRoundedRect(rect, rc, outline, 1);

    // The title band runs from 6 to 28 units below the top edge, and the body text starts exactly
    // where it ends.
    const float bandTop = rect.top + 6 * s;
    const float bandBottom = rect.top + 28 * s;
    const float titleLeft = rect.left + 10 * s;
    // The right edge of the space still free in the title band. The pill takes its share first,
    // then the count, and the title gets what remains, so the order of these blocks matters.
    float end = rect.right - 10 * s;

    if (!spec.pill.empty()) {
        const D2D1_RECT_F pill{end - 72 * s, rect.top + 7.5f * s, end, rect.top + 26.5f * s};
        const D2D1_COLOR_F pillFill = spec.pillAccentLight ? theme->accentLight : theme->accent;
        // Half the pill's height as corner radius gives fully round ends: 19 units high, so a
        // radius of 9.5.
        FillRoundedRect(pill, (pill.bottom - pill.top) / 2, pillFill);
        DrawText(spec.pill, pill, small, theme->textOnAccent, 1);
        // Gives up the pill's width and a 6 unit gap. At scale 1 with the right edge at 300, end
        // goes from 290 to 212.
        end -= 72 * s + 6 * s;
    }

    std::wstring countText(spec.countText);
    // A text from the caller wins over the number. The number is capped, so 250 shows as 99, and
    // zero or less shows no count at all.
    if (countText.empty() && spec.count > 0) countText = std::to_wstring(std::min(spec.count, 99));
    if (!countText.empty()) {
        // The 14 units are the two 7 unit side insets DrawBadge takes from its text. A text
        // measured at 20 gives a 34 unit chip at scale 1, and a short one still gets 28.
        const float chip = std::max(std::ceil(MeasureTextWidth(factory, small, countText)) + 14 * s, 28 * s);
        const float titleWidth = MeasureTextWidth(factory, body, spec.title);
        // The title matters more than its count: a count that would squeeze the title is left out.
        if (2 * s + titleWidth <= end - chip - 6 * s - titleLeft) {
            BadgeSpec badge;
            badge.rect = D2D1_RECT_F{end - chip, rect.top + 7.5f * s, end, rect.top + 26.5f * s};
            badge.text = countText;
            badge.kind = 1;
            DrawBadge(badge);
            end -= chip + 6 * s;
        }
    }

    if (!spec.title.empty()) {
        DrawText(spec.title, D2D1_RECT_F{titleLeft, bandTop, end, bandBottom}, body, theme->accent, 0);
    }

    if (!spec.showBody || spec.body.empty()) return;
    // Must match the 10 unit insets of the rectangles the lines are drawn in below, or lines that
    // measured as fitting would not fit.
    const float width = rect.right - rect.left - 20 * s;
    // The 36 units are the 28 above the body and 8 kept free at the bottom; each line takes 18. At
    // scale 1 a card 100 high has 64 left and gets 3 lines. A card too short for any still gets
    // one.
    const std::size_t maxLines = static_cast<std::size_t>(
        std::max(std::floor((rect.bottom - rect.top - 36 * s) / (18 * s)), 1.0f));
    std::vector<std::wstring> lines;
    std::wstring line;
    // Greedy wrapping: each word joins the current line if the whole line, measured again with it,
    // still fits; otherwise it starts the next one.
    for (std::wstring_view word : SplitWords(spec.body)) {
        if (line.empty()) {
            // The first word of a line is never measured, so a word wider than the card still shows,
            // clipped, instead of leaving an empty line.
            line.assign(word);
            continue;
        }
        std::wstring candidate = line;
        candidate += L' ';
        candidate += word;
        if (MeasureTextWidth(factory, small, candidate) <= width) {
            line = std::move(candidate);
        } else {
            lines.push_back(std::move(line));
            line.assign(word);
            // When the card is full, the word just put in line has no room. The size test after
            // the loop then drops it, along with the rest of the text.
            if (lines.size() >= maxLines) break;
        }
    }
    // The loop stores a line only when the next word overflows it, so the last line has to be
    // added here.
    if (!line.empty() && lines.size() < maxLines) lines.push_back(std::move(line));
    for (std::size_t n = 0; n < lines.size() && n < maxLines; ++n) {
        const float top = rect.top + 28 * s + 18 * s * static_cast<float>(n);
        DrawText(lines[n], D2D1_RECT_F{rect.left + 10 * s, top, rect.right - 10 * s, top + 18 * s}, small,
                 theme->textSecondary, 0);
    }
}

void Painter::DrawTagChip(const TagChipSpec& spec) {
    if (!theme || !deviceContext || !HasArea(spec.rect) || spec.text.empty()) return;
    const float s = scale;
    // An alpha of zero or less counts as no colour given. Any other alpha only passes this test,
    // because WithAlpha replaces it below.
    const D2D1_COLOR_F c = spec.colour.a > 0 ? spec.colour : theme->accent;
    const auto shades = AccentShades(c);
    // In high contrast the tag's own colour is not used at all; fill and text both come from the
    // theme.
    const D2D1_COLOR_F fill = highContrast ? theme->controlFill : WithAlpha(c, dark ? 0.24f : 0.13f);
    const D2D1_COLOR_F textColour = highContrast ? theme->text : dark ? shades[4] : shades[1];
    // A quarter of the height, at most 4 units: at scale 1 a chip 12 high gets 3, and one 20 high
    // gets 4 instead of 5.
    const float radius = std::min((spec.rect.bottom - spec.rect.top) / 4, 4 * s);
    FillRoundedRect(spec.rect, radius, fill);
    if (spec.outlined && !highContrast) {
        StrokeRoundedRect(spec.rect, radius, WithAlpha(c, dark ? 0.38f : 0.3f), 1);
    }
    const D2D1_RECT_F textRect{spec.rect.left + 7 * s, spec.rect.top + 1.5f * s, spec.rect.right - 7 * s,
                               spec.rect.bottom - 1.5f * s};
    // The fill is translucent, so the text gets the opaque colour it makes over the theme
    // background. This takes the chip to lie on that background.
    DrawTextWithTint(spec.text, textRect, SmallTextFormat(), textColour, 1, OverBackground(fill, theme->background));
}

void Painter::DrawColorDot(D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour) {
    // Written as a negated test so that a radius that is not a number is refused as well.
    if (!theme || !deviceContext || !(radius > 0)) return;
    // The radius comes in unscaled units, while the centre is already in drawing coordinates and
    // is used as it stands.
    const float r = radius * scale;
    const D2D1_ELLIPSE circle = D2D1::Ellipse(centre, r, r);
    if (ID2D1SolidColorBrush* brush = SharedBrush(colour)) deviceContext->FillEllipse(circle, brush);
    // The ring in the background colour keeps a dot apart from a fill of a similar colour behind it.
    if (ID2D1SolidColorBrush* ring = brushes[kBrushBackground].Get()) {
        deviceContext->DrawEllipse(circle, ring, 1.0f, strokeStyle.Get());
    }
}

void Painter::DrawColorSwatch(D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour, bool selected,
                              bool hovered, bool halo) {
    if (!theme || !deviceContext || !(radius > 0)) return;
    const float s = scale;
    // The halo goes down first so the dot and rings lie on top of it. Its size uses the radius
    // before it grows by one: a radius of 8 gives a halo of 12, a dot of 9 and an outer ring at
    // 11.
    if (halo) {
        const D2D1_COLOR_F haloColour = highContrast ? theme->hoverFill : dark ? White(0.12f) : Black(0.09f);
        const float r = (radius + 4) * s;
        if (ID2D1SolidColorBrush* brush = SharedBrush(haloColour)) {
            deviceContext->FillEllipse(D2D1::Ellipse(centre, r, r), brush);
        }
        radius += 1;
    }
    DrawColorDot(centre, radius, colour);

    const D2D1_COLOR_F ringColour = highContrast ? theme->text : dark ? White(0.96f) : Black(0.78f);
    ID2D1SolidColorBrush* brush = nullptr;
    // Hover wins over selection: two thin rings replace the single thick one, the inner one lying
    // on the dot itself. Its radius is held at 1 unit or more for very small dots.
    if (hovered) {
        if (!(brush = SharedBrush(ringColour))) return;
        const float outer = (radius + 2) * s;
        const float inner = std::max(radius - 2, 1.0f) * s;
        deviceContext->DrawEllipse(D2D1::Ellipse(centre, outer, outer), brush, s, strokeStyle.Get());
        deviceContext->DrawEllipse(D2D1::Ellipse(centre, inner, inner), brush, s, strokeStyle.Get());
    } else if (selected) {
        if (!(brush = SharedBrush(ringColour))) return;
        const float outer = (radius + 2) * s;
        deviceContext->DrawEllipse(D2D1::Ellipse(centre, outer, outer), brush, 2 * s, strokeStyle.Get());
    }
}

void Painter::DrawLayoutGlyph(const D2D1_RECT_F& rect, int layout, const D2D1_COLOR_F& colour) {
    if (!theme || !deviceContext || !HasArea(rect) || layout == 0) return;
    const float s = scale;
    // The glyph is a centred square of 72% of the shorter side, so a 24 by 16 rectangle gives
    // 11.52. Below 6 nothing is drawn.
    const float e = 0.72f * std::min(rect.right - rect.left, rect.bottom - rect.top);
    if (e < 6) return;
    const float cx = (rect.left + rect.right) / 2;
    const float cy = (rect.top + rect.bottom) / 2;
    const D2D1_RECT_F square{cx - e / 2, cy - e / 2, cx + e / 2, cy + e / 2};
    const float g = std::max(1.4f * s, 1.0f);
    StrokeRoundedRect(square, std::min(0.18f * e, 2.25f * s), colour, g);

    ID2D1SolidColorBrush* brush = SharedBrush(colour);
    if (!brush) return;
    const auto line = [&](float x0, float y0, float x1, float y1) {
        deviceContext->DrawLine(D2D1::Point2F(x0, y0), D2D1::Point2F(x1, y1), brush, g, strokeStyle.Get());
    };
    // Layout 2 is split by a vertical line, 3 by a horizontal one, and 5 by both into four panes.
    // Layout 4 has the vertical line and splits only its right half. Other nonzero values show
    // just the outline.
    const bool vertical = layout == 2 || layout == 4 || layout == 5;
    // The lines stop one stroke width short of the square's edges, so their ends do not run across
    // the outline.
    if (vertical) line(cx, square.top + g, cx, square.bottom - g);
    if (layout == 3 || layout == 5) line(square.left + g, cy, square.right - g, cy);
    if (layout == 4) line(cx, cy, square.right - g, cy);
}

}  // namespace quorl::ui::fluent
