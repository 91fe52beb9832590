// Message bars with their layout and kind colours, the status icon, progress and usage bars, the
// text-input frame and field, the scroll bar, panels, splitters, tooltips and the empty-state block.

#include "ui/fluent/painter.h"

#include <d2d1helper.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>

#include "ui/graphics/compositor.h"
#include "ui/fluent/painter_colours.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

namespace quorl::ui::fluent {

using namespace paint_colours;
using Microsoft::WRL::ComPtr;

namespace {

// The theme's accent moved toward white (dark) or black (light) in steps of 0.16 until it reads well
// as an icon colour on the bar, giving up after eight steps.
D2D1_COLOR_F ReadableAccent(D2D1_COLOR_F colour, bool dark) {
    const D2D1_COLOR_F target = dark ? White(1) : Black(1);
    // An accent with partial alpha is made opaque first, so the luminance test and the returned
    // colour don't depend on what lies behind it.
    colour.a = 1;
    // The test runs before the mix, so an accent that already reads well comes back with its red,
    // green and blue untouched.
    for (int step = 0; step < 8; ++step) {
        const float luminance = Luminance(colour);
        if (dark ? luminance >= 0.5f : luminance <= 0.3f) break;
        colour = Mix(colour, target, 0.16f);
    }
    return colour;
}

}  // namespace

// Picks the four colours a bar is drawn with: accentColour fills the icon disc and tints the hover
// state, secondaryColour is the primary action's label, and fill and outline paint the frame. Fill
// and outline are mixed from base, the colour under the bar, so the bar blends with its
// surroundings. LayoutInfoBar needs none of this; DrawInfoBar, DrawStatusIcon and InfoBarAccent
// all come here so that their colours agree.
InfoBarColors InfoBarColorsFor(const Theme& theme, int kind, bool dark, bool highContrast, D2D1_COLOR_F base) {
    InfoBarColors colours;
    // High contrast comes before any look at kind: the bar then uses plain theme colours, base has
    // no effect, and the kinds differ only by the mark in the icon.
    if (highContrast) {
        colours.accentColour = theme.text;
        colours.secondaryColour = theme.textOnAccent;
        colours.fill = theme.flyoutBackground;
        colours.outline = theme.border;
        return colours;
    }
    // The neutral bar has no hue of its own. Its fill and outline are base nudged toward white in
    // dark mode or black in light mode, with the outline nudged further so the edge stays visible.
    if (kind == kInfoBarNeutral) {
        const D2D1_COLOR_F t = dark ? White(1) : Black(1);
        colours.accentColour = Mix(base, theme.textSecondary, 0.72f);
        colours.secondaryColour = theme.text;
        colours.secondaryColour.a = 1;
        colours.fill = Mix(base, t, dark ? 0.05f : 0.035f);
        colours.outline = Mix(base, t, dark ? 0.11f : 0.1f);
        return colours;
    }
    // c tints the icon, fill and outline, while c2 is for label text. They differ only for a
    // warning in light mode, where the amber (201, 138, 0) is replaced by the darker (154, 91, 0)
    // for text.
    D2D1_COLOR_F c{}, c2{};
    switch (kind) {
        case kInfoBarSuccess: c = dark ? Rgb(95, 212, 160) : Rgb(15, 123, 79); c2 = c; break;
        case kInfoBarWarning:
            c = dark ? Rgb(242, 193, 78) : Rgb(201, 138, 0);
            c2 = dark ? c : Rgb(154, 91, 0);
            break;
        case kInfoBarError: c = dark ? Rgb(255, 143, 134) : Rgb(196, 43, 28); c2 = c; break;
        // Any kind not handled above lands here and takes the theme's accent, so an unexpected
        // value still gives a usable bar.
        default: c = ReadableAccent(theme.accent, dark); c2 = c; break;
    }
    // Share of the kind colour mixed into base. Light mode uses 0.08, except 0.12 for warnings;
    // dark mode uses 0.13 for each kind. The outline's share is higher in both modes, so it stands
    // out from the fill.
    const float f = dark ? 0.13f : kind == kInfoBarWarning ? 0.12f : 0.08f;
    const float o = dark ? 0.3f : 0.24f;
    colours.accentColour = c;
    colours.secondaryColour = c2;
    colours.fill = Mix(base, c, f);
    colours.outline = Mix(base, c, o);
    return colours;
}

// Gives the icon colour without drawing a bar. The theme background stands in for base, which
// matters only for the neutral kind, the one whose accent is mixed from it. Without a theme the
// result is a zeroed, fully transparent colour.
D2D1_COLOR_F Painter::InfoBarAccent(int kind) const {
    if (!theme) return D2D1_COLOR_F{};
    return InfoBarColorsFor(*theme, kind, dark, highContrast, theme->background).accentColour;
}

// Works out every rectangle of a bar without drawing. Space is claimed from the right edge inward:
// trailing reserve, close button, secondary action, primary action; the title and message get what
// remains. spec.rect is already in scaled pixels, while trailingReserve and closeInset are
// unscaled and multiplied here. DrawInfoBar draws from this result, so laying out the same spec
// gives the rectangles that appear on screen.
InfoBarLayout Painter::LayoutInfoBar(const InfoBarSpec& spec) {
    InfoBarLayout layout;
    const float s = scale;
    const D2D1_RECT_F& rect = spec.rect;
    const float height = rect.bottom - rect.top;
    const bool hasMessage = !spec.message.empty();
    // A bar with a message has three forms: at scale 1, below 44 pixels the message follows the
    // title on one line, from 44 it sits on a second line, and from 56 it becomes a wrapped block.
    // At scale 1.5 the last limit is 84 pixels. DrawInfoBar repeats this test, so change both
    // together.
    const bool tall = height >= 56 * s && hasMessage;
    layout.messageBelow = height >= 44 * s && hasMessage;

    const float y0 = rect.top + (tall ? 10 : 6) * s;
    // Centre of the 20-unit title row. Icon, close button and actions are centred on it rather
    // than on the bar, so they stay beside the title when the bar grows taller.
    const float yc = y0 + 10 * s;
    const float inset = (tall ? 14 : 12) * s;
    layout.iconRect = {rect.left + inset, yc - 8 * s, rect.left + inset + 16 * s, yc + 8 * s};

    // Right-hand bound for actions and text. At scale 1 with rect.right at 400, no reserve and a
    // zero closeInset, it starts at 396; the close button then takes 374 to 398 and pulls it in to
    // 372.
    float limit = rect.right - 4 * s - spec.trailingReserve * s;
    if (spec.hasClose) {
        const float edge = rect.right - (spec.closeInset + 2) * s;
        layout.closeRect = {edge - 24 * s, yc - 12 * s, edge, yc + 12 * s};
        // Taking the smaller value keeps a large trailingReserve in force even when the close
        // button needs less room.
        limit = std::min(limit, layout.closeRect.left - 2 * s);
    }
    const float textLeft = layout.iconRect.right + (tall ? 10 : 8) * s;

    float x = limit;
    bool anyAction = false;
    // Places one button ending at x, then moves x left past it plus a 2-unit gap. A label 40
    // pixels wide at scale 1 gives a 58-pixel button and moves x by 60. An empty label takes no
    // room and leaves its rectangle as it was.
    const auto placeAction = [&](std::wstring_view label, IDWriteTextFormat* format, D2D1_RECT_F* out) {
        if (label.empty()) return;
        const float w = CachedTextWidth(compositor, format, label);
        *out = {x - (w + 18 * s), yc - 12 * s, x, yc + 12 * s};
        x -= w + 18 * s + 2 * s;
        anyAction = true;
    };
    // The secondary action goes first because x runs right to left, which puts the primary action
    // to its left. Each label is measured in the format DrawInfoBar draws it with; measuring in
    // another would make the button the wrong width.
    placeAction(spec.secondaryAction, BodyFormat(), &layout.secondaryActionRect);
    placeAction(spec.primaryAction, TitleFormat(), &layout.primaryActionRect);
    const float textEnd = anyAction ? x - 6 * s : limit;

    const float titleWidth = spec.title.empty() ? 0.0f : CachedTextWidth(compositor, TitleFormat(), spec.title);
    // The title is as wide as its text plus one unit of slack, cut at textEnd. The inner max
    // covers a bar so narrow that the buttons pass textLeft: the title then gets zero width
    // instead of a negative one.
    const float titleRight = textLeft + std::min(std::max(textEnd, textLeft) - textLeft, titleWidth + 1 * s);
    layout.titleRect = {textLeft, y0, titleRight, y0 + 20 * s};

    if (hasMessage) {
        // tall is tested first because such a bar also has messageBelow set. The block starts 32
        // units down, exactly where the 24-unit buttons end (10 + 10 + 12), so it can run beneath
        // them almost to the bar's right edge.
        if (tall) {
            layout.messageRect = {textLeft, rect.top + 32 * s, rect.right - 12 * s, rect.bottom - 4 * s};
        } else if (layout.messageBelow) {
            layout.messageRect = {textLeft, y0 + 20 * s, rect.right - 12 * s, y0 + 40 * s};
        } else {
            // On a single line the message starts 10 units after the title, or in the title's
            // place when there is none.
            const float start = spec.title.empty() ? textLeft : layout.titleRect.right + 10 * s;
            // The min keeps left from passing right when the title has used up the row; the
            // message then has zero width and DrawInfoBar leaves it out.
            layout.messageRect = {std::min(start, textEnd), y0, textEnd, y0 + 20 * s};
        }
    }
    return layout;
}

void Painter::DrawStatusIcon(int kind, const D2D1_RECT_F& rect, D2D1_COLOR_F base) {
    if (!theme || !deviceContext || IsEmptyRect(rect)) return;
    // A base without alpha counts as not given, so the theme background is used for the neutral
    // kind's mix.
    if (base.a <= 0) base = theme->background;
    const float s = scale;
    const float radius = (rect.right - rect.left) / 2;
    const float x = (rect.left + rect.right) / 2;
    const float y = (rect.top + rect.bottom) / 2;
    const D2D1_COLOR_F disc = InfoBarColorsFor(*theme, kind, dark, highContrast, base).accentColour;
    FillCircle({x, y}, radius, disc);

    // The mark is near-black on a light disc and white on a dark one. In high contrast the disc
    // has the theme's text colour, so the background colour is what shows up on it.
    const D2D1_COLOR_F mark = highContrast ? theme->background : Luminance(disc) > 0.5f ? Rgb(28, 28, 28) : White(1);
    // The marks are laid out for a disc of radius 8, and u scales them to the real one: a 16-unit
    // icon at scale 1.5 has radius 12 and u of 1.5. Stroke width follows the display scale
    // instead, with a floor of one pixel so that it doesn't fade out.
    const float u = radius / 8;
    const float width = std::max(1.6f * s, 1.0f);
    switch (kind) {
        case kInfoBarSuccess:
            StrokeLine({x - 3.1f * u, y + 0.2f * u}, {x - u, y + 2.3f * u}, mark, width);
            StrokeLine({x - u, y + 2.3f * u}, {x + 3.1f * u, y - 2.1f * u}, mark, width);
            break;
        case kInfoBarWarning:
            StrokeLine({x, y - 3.7f * u}, {x, y + 0.9f * u}, mark, width);
            FillCircle({x, y + 3.5f * u}, u, mark);
            break;
        case kInfoBarError:
            StrokeLine({x - 2.3f * u, y - 2.3f * u}, {x + 2.3f * u, y + 2.3f * u}, mark, width);
            StrokeLine({x + 2.3f * u, y - 2.3f * u}, {x - 2.3f * u, y + 2.3f * u}, mark, width);
            break;
        // The info mark, also used for neutral and unknown kinds: a dot above a stem, the reverse
        // of the warning's stem above a dot.
        default:
            StrokeLine({x, y - 0.8f * u}, {x, y + 3.5f * u}, mark, width);
            FillCircle({x, y - 3.3f * u}, u, mark);
            break;
    }
}

// Paints a bar back to front: frame, icon, title, message, then buttons, each hover fill going
// down before its label. Colours come from InfoBarColorsFor and positions from LayoutInfoBar, both
// worked out afresh on each call, so nothing is kept between frames.
void Painter::DrawInfoBar(const InfoBarSpec& spec) {
    if (!theme || !deviceContext || !compositor || IsEmptyRect(spec.rect)) return;
    const Theme& t = *theme;
    const float s = scale;
    const D2D1_COLOR_F base = spec.baseColour.a > 0 ? spec.baseColour : t.background;
    const InfoBarColors colours = InfoBarColorsFor(t, spec.kind, dark, highContrast, base);
    const InfoBarLayout layout = LayoutInfoBar(spec);
    const D2D1_RECT_F& rect = spec.rect;
    // Must stay the same test as in LayoutInfoBar. If the two drifted apart, wrapped text could be
    // drawn into a one-line rectangle or the reverse.
    const bool tall = rect.bottom - rect.top >= 56 * s && !spec.message.empty();

    const float radius = (tall ? 8 : 6) * s;
    FillRoundedRect(rect, radius, colours.fill);
    // The outline is drawn half a pixel inside, so StrokeRoundedRect gets the rectangle as it is.
    StrokeRoundedRect(rect, radius - 0.5f, colours.outline, 1);

    // Passes base rather than the bar's fill, so the disc gets the same accentColour as the rest
    // of this bar.
    DrawStatusIcon(spec.kind, layout.iconRect, base);
    if (!spec.title.empty()) DrawTextWithTint(spec.title, layout.titleRect, TitleFormat(), t.text, 0, colours.fill);

    const D2D1_RECT_F& m = layout.messageRect;
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    // A message with 8 units of width or less is skipped, since hardly a letter would fit.
    if (!spec.message.empty() && m.right - m.left > 8 * s && factory) {
        ID2D1SolidColorBrush* brush = nullptr;
        ComPtr<IDWriteTextLayout> text;
        if (tall) {
            IDWriteTextFormat* small = SmallTextFormat();
            if (small && SUCCEEDED(factory->CreateTextLayout(spec.message.data(), UINT32(spec.message.size()), small,
                                                             m.right - m.left, std::max(m.bottom - m.top, 1.0f),
                                                             &text))) {
                // Wrapping and alignment are set on this layout alone, so the text format shared
                // with other drawing keeps its own settings.
                text->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
                text->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
                brush = SharedBrush(t.textSecondary);
                if (brush) deviceContext->DrawTextLayout({m.left, m.top}, text.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
            }
        } else {
            IDWriteTextFormat* body = BodyFormat();
            const D2D1_RECT_F snapped = SnapTextRect(m);
            if (body && SUCCEEDED(factory->CreateTextLayout(spec.message.data(), UINT32(spec.message.size()), body,
                                                            snapped.right - snapped.left,
                                                            snapped.bottom - snapped.top, &text))) {
                // One line that never wraps: text too long for the box is cut at a character and
                // ends in an ellipsis.
                text->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
                text->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
                text->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
                ComPtr<IDWriteInlineObject> ellipsis;
                factory->CreateEllipsisTrimmingSign(text.Get(), &ellipsis);
                const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
                // If the ellipsis could not be created the pointer is null, which DirectWrite
                // accepts: the text is still trimmed, just without a sign.
                text->SetTrimming(&trimming, ellipsis.Get());
                brush = SharedBrush(t.textSecondary);
                if (brush) {
                    deviceContext->DrawTextLayout({snapped.left, snapped.top}, text.Get(), brush,
                                                  D2D1_DRAW_TEXT_OPTIONS_CLIP);
                }
            }
        }
    }

    // Mixed from the bar's own fill and accent, so the highlight keeps the hue of the bar's kind.
    const D2D1_COLOR_F hover =
        highContrast ? t.hoverFill : Mix(colours.fill, colours.accentColour, dark ? 0.16f : 0.12f);
    if (!spec.primaryAction.empty()) {
        // hoveredAction is 0 for the primary action and 1 for the secondary; any other value
        // highlights neither.
        if (spec.hoveredAction == 0) FillRoundedRect(layout.primaryActionRect, 4 * s, hover);
        DrawTextWithTint(spec.primaryAction, layout.primaryActionRect, TitleFormat(), colours.secondaryColour, 1,
                         colours.fill);
    }
    if (!spec.secondaryAction.empty()) {
        if (spec.hoveredAction == 1) FillRoundedRect(layout.secondaryActionRect, 4 * s, hover);
        DrawTextWithTint(spec.secondaryAction, layout.secondaryActionRect, BodyFormat(), t.textSecondary, 1,
                         colours.fill);
    }
    if (spec.hasClose) {
        if (spec.closeHovered) FillRoundedRect(layout.closeRect, 4 * s, hover);
        static constexpr wchar_t kClose[] = {0xE8BB, 0};
        // Takes the smallest icon format that exists: size 10, then 12, then the general icon
        // format.
        IDWriteTextFormat* format = textFormats[kFormatIcon10]   ? textFormats[kFormatIcon10].Get()
                                    : textFormats[kFormatIcon12] ? textFormats[kFormatIcon12].Get()
                                                                 : IconFormat();
        DrawIcon(kClose, layout.closeRect, t.textSecondary, format);
    }
}

// Draws either a thin track with a filled part or, for indeterminate progress, two moving segments
// without a track. The phase comes from the caller, so the bar moves only if it is redrawn with a
// new phase.
void Painter::DrawProgressBar(const ProgressSpec& spec) {
    if (!theme || !deviceContext || IsEmptyRect(spec.rect)) return;
    const float s = scale;
    const D2D1_RECT_F& rect = spec.rect;
    const float width = rect.right - rect.left;
    // The bar is at most 4 units thick and centred in rect; a thinner rect limits it further.
    const float h = std::min(4 * s, rect.bottom - rect.top);
    const float cy = (rect.top + rect.bottom) / 2;
    const D2D1_RECT_F band{rect.left, cy - h / 2, rect.right, cy + h / 2};
    // An error wins over a pause when both are set, and either colour also applies to the moving
    // segments.
    const D2D1_COLOR_F colour = spec.error    ? (dark ? Rgb(255, 153, 164) : Rgb(196, 43, 28))
                                : spec.paused ? (dark ? Rgb(252, 225, 0) : Rgb(157, 93, 0))
                                              : theme->accent;

    // High contrast replaces the animation with a still bar filled halfway.
    if (!spec.indeterminate || highContrast) {
        const D2D1_COLOR_F track = highContrast ? theme->divider : dark ? White(155 / 255.0f) : Black(155 / 255.0f);
        StrokeLine({rect.left, cy}, {rect.right, cy}, track, 1);
        const float v = spec.indeterminate ? 0.5f : std::clamp(spec.value, 0.0f, 1.0f);
        if (v > 0) FillRoundedRect({band.left, band.top, band.left + width * v, band.bottom}, h / 2, colour);
        return;
    }

    // Two segments chase each other across the band, as the system's indeterminate bar does.
    const float cycle = spec.phase - std::floor(spec.phase);
    // One unit of phase is a full cycle: 2.25 becomes 0.25, or 488 ms. The 1952 ms equal the
    // second tween's 785 + 1167, so both segments have run their course when the cycle starts
    // over.
    const float ms = cycle * 1952.0f;
    const float a = Tween{833, kEaseLinear, 0}.ValueAt(ms);
    const float b = Tween{1167, kEaseQuadraticOut, 785}.ValueAt(ms);
    // The segments start left of the band and finish right of it, so without the clip they would
    // paint outside the control. The code up to the pop must not return early, as Direct2D needs
    // pushes and pops to balance.
    deviceContext->PushAxisAlignedClip(band, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    const auto segment = [&](float from, float to) {
        const D2D1_RECT_F r{rect.left + from * width, band.top, rect.left + to * width, band.bottom};
        if (r.right > r.left) FillRoundedRect(r, h / 2, colour);
    };
    // Positions are fractions of the width. With a at 0 the segment spans -0.4 to 0, just out of
    // sight on the left; at 0.5 it spans 0.325 to 0.725; at 1 it spans 1.05 to 1.45, gone on the
    // right.
    segment(1.45f * a - 0.4f, 1.45f * a);
    // The second segment is longer, 0.6 of the width, and travels from -0.6 to 1.15 so that it too
    // starts and ends hidden.
    segment(1.75f * b - 0.6f, 1.75f * b);
    deviceContext->PopAxisAlignedClip();
}

void Painter::DrawUsageBar(const D2D1_RECT_F& rect, float fraction, const D2D1_COLOR_F& colour) {
    if (!theme || !deviceContext || IsEmptyRect(rect)) return;
    const float radius = (rect.bottom - rect.top) / 2;
    FillRoundedRect(rect, radius, dark ? White(20 / 255.0f) : Black(18 / 255.0f));
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    // With nothing used the track is left on its own, without a zero-width rounded shape over it.
    if (!(f > 0)) return;
    // A nearly full drive is shown in the danger colour whatever its usual colour.
    const D2D1_COLOR_F used = f >= 0.9f ? theme->danger : colour;
    FillRoundedRect({rect.left, rect.top, rect.left + (rect.right - rect.left) * f, rect.bottom}, radius, used);
}

namespace {

// The order sets which state wins: active or focused beats disabled, and disabled beats hover.
// DrawInputFrame paints with this colour and DrawInputField passes it on as the colour behind its
// text, so both must ask with the same state and active values.
D2D1_COLOR_F InputFill(const Theme& t, const InputState& state, bool active, bool highContrast) {
    if (highContrast) return t.controlFill;
    if (active || state.focused) return t.controlFillFocused;
    if (!state.enabled) return t.controlFillDisabled;
    if (state.hover) return t.controlFillHover;
    return t.controlFill;
}

}  // namespace

// Draws fill, outline and bottom line in that order, since the bottom line must cover the outline.
// active changes only the fill; the accent underline depends on state.focused.
void Painter::DrawInputFrame(const D2D1_RECT_F& rect, const InputState& state, bool active) {
    if (!theme || !deviceContext || IsEmptyRect(rect)) return;
    const Theme& t = *theme;
    const float s = scale;
    const float r = t.metrics[Theme::controlCornerRadius] * s;
    const D2D1_COLOR_F fill = InputFill(t, state, active, highContrast);
    const D2D1_COLOR_F outline = highContrast ? t.border
                                 : dark       ? White(state.enabled ? 0.08f : 0.0698f)
                                              : Black(13 / 255.0f);
    FillRoundedRect(rect, r, fill);
    StrokeRoundedRect(rect, r, outline, 1);
    // A disabled field has no bottom line, even if it is marked as focused.
    if (!state.enabled) return;
    if (state.focused) {
        // The focused underline follows the rounded corners: a taller rounded shape clipped to its
        // bottom band.
        const float band = std::max(2 * s, 2.0f);
        deviceContext->PushAxisAlignedClip({rect.left, rect.bottom - band, rect.right, rect.bottom},
                                           D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        FillRoundedRect({rect.left, rect.bottom - 10 * s, rect.right, rect.bottom}, r, t.accent);
        deviceContext->PopAxisAlignedClip();
    } else {
        // At rest the same outline is stroked again in a stronger colour, clipped to the bottom
        // 1.5 units. The clip is one pixel narrower on each side to keep the stronger colour off
        // the field's side edges.
        const float band = std::max(1.5f * s, 1.5f);
        deviceContext->PushAxisAlignedClip({rect.left + 1, rect.bottom - band, rect.right - 1, rect.bottom},
                                           D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        StrokeRoundedRect(rect, r, t.strongStroke, 1);
        deviceContext->PopAxisAlignedClip();
    }
}

// Draws the frame, then narrows textBox from both sides as icons and chips claim room, and puts
// the text in what is left. The focus ring comes last so that nothing covers it.
void Painter::DrawInputField(const InputFieldSpec& spec) {
    if (!theme || !deviceContext || IsEmptyRect(spec.rect)) return;
    const Theme& t = *theme;
    const float s = scale;
    const D2D1_RECT_F& rect = spec.rect;
    const float r = t.metrics[Theme::controlCornerRadius] * s;
    DrawInputFrame(rect, spec.state, spec.active);
    const bool enabled = spec.state.enabled;
    const D2D1_COLOR_F foreground = enabled ? t.text : t.textTertiary;

    D2D1_RECT_F textBox{rect.left + 10 * s, rect.top, rect.right - 10 * s, rect.bottom};
    if (!spec.leadingIcon.empty()) {
        const D2D1_RECT_F box{textBox.left, rect.top, textBox.left + 18 * s, rect.bottom};
        // An icon the caller draws still reserves its 18 units and the 6-unit gap, so the text
        // starts at the same place either way.
        if (!spec.leadingIconDrawnByCaller) {
            IDWriteTextFormat* format =
                spec.smallLeadingIcon && textFormats[kFormatIcon12] ? textFormats[kFormatIcon12].Get() : IconFormat();
            DrawIcon(spec.leadingIcon, box, enabled ? t.textSecondary : t.textTertiary, format);
        }
        textBox.left += 18 * s + 6 * s;
    }

    // A trailingIconWidth without an icon reserves empty room at the end of the text. An icon
    // without a width gets 18 units.
    const bool hasTrailing = !spec.trailingIcon.empty() || spec.trailingIconWidth > 0;
    const float trailingWidth = (spec.trailingIconWidth > 0 ? spec.trailingIconWidth : 18.0f) * s;
    float reserve = hasTrailing ? trailingWidth : 0.0f;
    const float chipWidth = spec.chip.empty() ? 0.0f : MeasureChipWidth(spec.chip);
    const float secondWidth = spec.secondChip.empty() ? 0.0f : MeasureChipWidth(spec.secondChip);
    if (!spec.chip.empty()) reserve += chipWidth + 6 * s;
    if (!spec.secondChip.empty()) reserve += secondWidth + 6 * s;
    // At scale 1 a trailing icon and one 40-pixel chip reserve 18 + 46 = 64, so the text ends 74
    // pixels before the right edge. The icon then takes the 18 pixels after the text, and the chip
    // lies between 48 and 8 pixels from the edge.
    textBox.right -= reserve;

    float x = rect.right - 8 * s;
    // Places one chip ending at x and moves x left by its width plus 6 units, the same step that
    // was added to reserve. If the two differed, chips would run into the icon or the text.
    const auto chip = [&](std::wstring_view text, float width) {
        if (text.empty()) return;
        BadgeSpec badge;
        badge.rect = {x - width, rect.top + 3 * s, x, rect.bottom - 3 * s};
        badge.text = text;
        badge.kind = kBadgeOutlined;
        DrawBadge(badge);
        x -= width + 6 * s;
    };
    // The second chip is placed first and so ends up rightmost, with the first chip to its left.
    chip(spec.secondChip, secondWidth);
    chip(spec.chip, chipWidth);

    if (!spec.trailingIcon.empty()) {
        IDWriteTextFormat* format = textFormats[kFormatIcon12] ? textFormats[kFormatIcon12].Get() : IconFormat();
        DrawIcon(spec.trailingIcon, {textBox.right, rect.top, textBox.right + trailingWidth, rect.bottom}, foreground,
                 format);
    }

    if (!spec.hideText && textBox.right > textBox.left) {
        // The fill may be translucent, so it is laid over the theme background to get the colour
        // the text really sits on.
        const D2D1_COLOR_F behind = Over(InputFill(t, spec.state, spec.active, highContrast), t.background);
        if (!spec.text.empty()) {
            DrawTextWithTint(spec.text, textBox, BodyTextFormat(), foreground, 0, behind);
        } else if (!spec.placeholder.empty()) {
            DrawTextWithTint(spec.placeholder, textBox, BodyTextFormat(), t.textSecondary, 0, behind);
        }
    }
    if (spec.focusVisible) DrawFocusRing(rect, r);
}

// Computes the thumb from the track, viewport, content and offset. At scale 1 a 400-pixel track
// with viewport 500 and content 2000 gives a 100-pixel thumb with 300 pixels of travel; offset 750
// is half of the 1500 range, so it sits 150 pixels down. fullWidth ignores hoverProgress and gives
// the wide form.
D2D1_RECT_F ScrollThumbRect(const ScrollBarSpec& spec, float scale, bool fullWidth) {
    const D2D1_RECT_F& track = spec.track;
    const float trackHeight = track.bottom - track.top;
    // Returns an empty rectangle when there is nothing to scroll, which DrawScrollBar takes as
    // nothing to draw. It also keeps the divisions below sound: past this point content is larger
    // than a positive viewport.
    if (!spec.visible || !(spec.viewport > 0) || spec.viewport >= spec.content || !(trackHeight > 0)) {
        return D2D1_RECT_F{};
    }
    // Very long content would shrink the thumb to a sliver, so it gets at least 20 units, but
    // never more than the track's height.
    const float length = std::min(std::max(20 * scale, trackHeight * spec.viewport / spec.content), trackHeight);
    const float travel = trackHeight - length;
    // An offset outside the scroll range is held at an end, so the thumb can't leave the track.
    const float p = std::clamp(spec.offset / (spec.content - spec.viewport), 0.0f, 1.0f);
    const float w = fullWidth ? 1.0f : std::clamp(spec.hoverProgress, 0.0f, 1.0f);
    const float right = track.right - 2.5f * scale;
    const float top = track.top + travel * p;
    // The right edge stays put while the thumb grows leftward from 2.5 to 5 units wide as the
    // hover progresses.
    return {right - (2.5f + 2.5f * w) * scale, top, right, top + length};
}

void Painter::DrawScrollBar(const ScrollBarSpec& spec) {
    if (!theme || !deviceContext || IsEmptyRect(spec.track)) return;
    const float s = scale;
    const D2D1_RECT_F thumb = ScrollThumbRect(spec, s, highContrast);
    if (IsEmptyRect(thumb)) return;
    const float opacity = std::clamp(spec.opacity, 0.0f, 1.0f);
    if (!highContrast && !(opacity > 0)) return;
    const float hover = std::clamp(spec.hoverProgress, 0.0f, 1.0f);
    if (hover > 0) {
        const D2D1_RECT_F& tr = spec.track;
        D2D1_COLOR_F track = highContrast ? theme->flyoutBackground
                             : dark       ? Rgb(44, 44, 44, 0.9608f)
                                          : Rgb(252, 252, 252, 0.851f);
        // The gutter behind the thumb fades with both values: at half hover and half opacity it
        // has a quarter of its full alpha.
        track.a *= hover * opacity;
        FillRoundedRect({tr.right - 10 * s, tr.top, tr.right, tr.bottom}, 6 * s, track);
    }
    D2D1_COLOR_F colour = highContrast ? theme->scrollThumb : dark ? White(139 / 255.0f) : Black(114 / 255.0f);
    colour.a *= opacity;
    FillRoundedRect(thumb, (thumb.right - thumb.left) / 2, colour);
}

void Painter::DrawPanel(const D2D1_RECT_F& rect) {
    if (!theme || !deviceContext || IsEmptyRect(rect)) return;
    const float s = scale;
    FillRoundedRect(rect, 8 * s, highContrast ? theme->background : dark ? Rgb(43, 43, 43) : Rgb(237, 241, 234));
    StrokeRoundedRect(rect, 8 * s, theme->divider, 1);
}

void Painter::DrawSplitter(const SplitterSpec& spec) {
    if (!theme || !deviceContext || IsEmptyRect(spec.rect)) return;
    // A splitter at rest is invisible; it shows only under the pointer or during a drag.
    if (!spec.hover && !spec.dragging) return;
    const float s = scale;
    const D2D1_RECT_F& r = spec.rect;
    const float cx = (r.left + r.right) / 2;
    const float cy = (r.top + r.bottom) / 2;
    const float alpha = (spec.dragging ? 23 : 15) / 255.0f;
    // The band is 8 units thick around the centre line whatever the thickness of rect, which only
    // sets where that line runs and how long it is.
    const D2D1_RECT_F band = spec.vertical ? D2D1_RECT_F{cx - 4 * s, r.top, cx + 4 * s, r.bottom}
                                           : D2D1_RECT_F{r.left, cy - 4 * s, r.right, cy + 4 * s};
    FillRoundedRect(band, 0, dark ? White(alpha) : Black(alpha));
    // Half sizes of the grip, which is 4 units across the splitter and 32 along it.
    const float gw = (spec.vertical ? 4 : 32) * s / 2;
    const float gh = (spec.vertical ? 32 : 4) * s / 2;
    FillRoundedRect({cx - gw, cy - gh, cx + gw, cy + gh}, 2 * s,
                    highContrast ? theme->text : dark ? Rgb(159, 159, 159) : Rgb(138, 138, 138));
}

void Painter::DrawTooltip(const D2D1_RECT_F& rect, std::wstring_view text) {
    if (!theme || !deviceContext || IsEmptyRect(rect)) return;
    const float s = scale;
    FillRoundedRect(rect, 4 * s, highContrast ? theme->flyoutBackground : dark ? Rgb(43, 43, 43) : Rgb(249, 249, 249));
    StrokeRoundedRect(rect, 4 * s, highContrast ? theme->border : dark ? Rgb(28, 28, 28) : Black(0.06f), 1);
    if (!text.empty()) DrawText(text, Inflate(rect, -8 * s), SmallTextFormat(), theme->text, 0);
}

// Centres a round icon, a title and an optional subtitle in rect as one block. At scale 1 the
// block is 52 + 10 + 24 = 86 pixels high, or 106 with a subtitle, so in a rect 206 high it starts
// 50 pixels down.
void Painter::DrawIconTile(const EmptyStateSpec& spec) {
    if (!theme || !deviceContext || IsEmptyRect(spec.rect)) return;
    const Theme& t = *theme;
    const float s = scale;
    const D2D1_RECT_F& rect = spec.rect;
    const float g = spec.subtitle.empty() ? 0.0f : 20 * s;
    const float blockHeight = 52 * s + 10 * s + 24 * s + g;
    const float top = (rect.top + rect.bottom) / 2 - blockHeight / 2;
    const float cx = (rect.left + rect.right) / 2;
    const D2D1_RECT_F square{cx - 26 * s, top, cx + 26 * s, top + 52 * s};
    FillCircle({cx, top + 26 * s}, 26 * s, highContrast ? t.flyoutBackground : t.hoverFill);
    // The radius is half a pixel smaller so that the one-pixel stroke stays inside the filled
    // circle.
    if (highContrast) StrokeCircle({cx, top + 26 * s}, 26 * s - 0.5f, t.border, 1, false);
    if (!spec.icon.empty()) DrawIcon(spec.icon, square, t.textSecondary, IconFormat());

    // Text is at most 240 units wide and keeps 12 units clear on each side. In a rect too narrow
    // for that the circle and icon still show, and only the text is dropped.
    const float width = std::min(240 * s, rect.right - rect.left - 24 * s);
    if (!(width > 0)) return;
    const float titleTop = square.bottom + 10 * s;
    const D2D1_RECT_F titleRect{cx - width / 2, titleTop, cx + width / 2, titleTop + 24 * s};
    if (!spec.title.empty()) DrawText(spec.title, titleRect, BodyTextFormat(), t.textSecondary, 1);
    if (!spec.subtitle.empty()) {
        DrawText(spec.subtitle, {titleRect.left, titleRect.bottom, titleRect.right, titleRect.bottom + 20 * s},
                 SmallTextFormat(), t.textTertiary, 1);
    }
}

}  // namespace quorl::ui::fluent
