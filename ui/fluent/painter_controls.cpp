// Push buttons, check boxes, radio buttons, toggle switches, badges, the focus ring and the caption
// buttons of a custom title bar. Each drawer paints one control from its caller's record at once;
// hit testing, input and animation state stay with the caller.

#include "ui/fluent/painter.h"

#include <d2d1helper.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/graphics/accent_shades.h"
#include "ui/graphics/compositor.h"
#include "ui/fluent/painter_colours.h"
#include "ui/graphics/theme.h"

namespace quorl::ui::fluent {

using namespace paint_colours;

void Painter::FillCircle(D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour) {
    // Drawers start their colours as all zeros and set only the parts a state shows; a part left
    // at alpha zero ends here without a draw. The radius is in drawing coordinates, already scaled
    // by the caller.
    if (!deviceContext || radius <= 0 || colour.a <= 0) return;
    ID2D1SolidColorBrush* brush = SharedBrush(colour);
    if (brush) deviceContext->FillEllipse(D2D1::Ellipse(centre, radius, radius), brush);
}

void Painter::StrokeCircle(D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour, float width,
                           bool withStrokeStyle) {
    if (!deviceContext || radius <= 0 || colour.a <= 0) return;
    ID2D1SolidColorBrush* brush = SharedBrush(colour);
    if (!brush) return;
    // The stroke is centred on the radius and reaches half its width to either side, so callers
    // shrink the radius to keep a fixed outer edge. With withStrokeStyle set, the style must
    // already exist: this method does not create it, which is why DrawBadge calls
    // EnsureStrokeStyle first.
    deviceContext->DrawEllipse(D2D1::Ellipse(centre, radius, radius), brush, width,
                               withStrokeStyle ? strokeStyle.Get() : nullptr);
}

void Painter::StrokeLine(D2D1_POINT_2F from, D2D1_POINT_2F to, const D2D1_COLOR_F& colour, float width) {
    if (!deviceContext || colour.a <= 0) return;
    // Has to come before strokeStyle is read below, since the line is always drawn with that
    // style.
    EnsureStrokeStyle();
    ID2D1SolidColorBrush* brush = SharedBrush(colour);
    if (brush) deviceContext->DrawLine(from, to, brush, width, strokeStyle.Get());
}

IDWriteTextFormat* Painter::IconFormat() const {
    // The pointer is borrowed from the compositor, with no reference added for the caller.
    return compositor ? compositor->iconFormat.Get() : nullptr;
}

void Painter::DrawFocusRing(const D2D1_RECT_F& rect, float radius) {
    if (!theme || !compositor) return;
    const float s = scale;
    // The floor of 1 keeps the ring from getting thinner than one unit at small scales.
    const float width = std::max(theme->metrics[Theme::focusStrokeWidth] * s, 1.0f);
    // Rectangle and corner radius grow by the same unit, so the ring's corners stay concentric
    // with the control's.
    StrokeRoundedRectSlot(Inflate(rect, 1 * s), radius + 1 * s, kBrushAccent, width);
}

void Painter::DrawButton(const ButtonSpec& spec) {
    if (!theme || !compositor) return;
    const Theme& t = *theme;
    const float s = scale;
    const float r = t.metrics[Theme::controlCornerRadius] * s;
    const bool toggleKind = spec.kind == kButtonToggle || spec.kind == kButtonSubtleToggle;
    // A checked toggle of either kind looks like an accent button. Unchecked, the subtle toggle
    // looks subtle, and the plain toggle matches none of these flags and falls through to the
    // standard look.
    const bool accentLook = spec.kind == kButtonAccent || (toggleKind && spec.checked);
    const bool subtleLook = spec.kind == kButtonSubtle || (spec.kind == kButtonSubtleToggle && !spec.checked);
    const bool danger = spec.kind == kButtonDanger;
    const bool active = spec.hover || spec.pressed;

    // The branches below only choose colours and the two draw flags; painting happens once, after
    // them. The line colour is for the single edge drawn over the outline.
    D2D1_COLOR_F fill{}, outline{}, line{}, foreground = t.text;
    bool drawFill = true;
    bool drawOutline = spec.elevated && !subtleLook;

    // The disabled look that accent and danger buttons share.
    const auto disabledStrong = [&] {
        // Fill, outline and edge line share one colour, so a disabled button looks flat.
        fill = outline = line = dark ? Rgb(52, 52, 52) : Rgb(205, 205, 205);
        foreground = White(dark ? 0.43f : 0.9f);
    };
    // Subtle and standard buttons write their content in the text colour, dimmed while pressed.
    const auto plainForeground = [&] {
        foreground = !spec.enabled ? t.textTertiary : spec.pressed ? ScaleAlpha(t.text, 0.72f) : t.text;
    };

    if (highContrast) {
        if (subtleLook) {
            drawOutline = false;
            // A subtle button at rest is only its content; the fill appears under the pointer or
            // while pressed, and not when disabled.
            drawFill = spec.enabled && active;
        }
        outline = line = t.border;
        if (!spec.enabled) {
            fill = t.controlFill;
            foreground = t.textTertiary;
        } else {
            // The order matters: accent and danger are tested before the hover state, so in high
            // contrast these buttons keep one fill whether or not the pointer is on them.
            fill = accentLook ? t.accent : danger ? t.danger : active ? t.hoverFill : t.controlFill;
            foreground = (accentLook || danger) ? t.textOnAccent : t.text;
            // Replaces the textOnAccent colour chosen just above, because a danger fill is not the
            // accent colour.
            if (danger) foreground = White(1);
        }
    } else if (danger) {
        if (!spec.enabled) {
            disabledStrong();
        } else {
            // Hover and press share the darker-named theme colour, so a danger button does not
            // change again when it is pressed.
            fill = outline = line = active ? t.dangerPressed : t.danger;
            // Picks white or black content by the brightness of the fill actually in use. A fill
            // of 196, 43, 28 has a luminance of about 0.29 and gets white. Alpha plays no part in
            // this.
            foreground = Luminance(fill) < 0.5f ? White(1) : Black(1);
        }
    } else if (accentLook) {
        const std::array<D2D1_COLOR_F, 6> shade = AccentShades(t.accent);
        if (!spec.enabled) {
            disabledStrong();
        } else {
            if (spec.pressed) {
                // With all three colours equal, the outline and edge line merge into the fill, and
                // the pressed button loses its raised look.
                fill = outline = line = dark ? shade[1] : shade[5];
            } else if (dark) {
                fill = spec.hover ? shade[2] : t.accent;
                outline = shade[3];
                line = shade[4];
            } else {
                fill = spec.hover ? shade[3] : t.accent;
                outline = spec.hover ? shade[4] : shade[3];
                line = shade[2];
            }
            // Only the content's alpha is scaled, so some of the pressed fill shows through it.
            foreground = spec.pressed ? ScaleAlpha(t.textOnAccent, 0.63f) : t.textOnAccent;
        }
    } else if (subtleLook) {
        drawOutline = false;
        drawFill = spec.enabled && active;
        // The pressed fill is fainter than the hover fill, 6 against 9 of 255, so pressing makes
        // the button recede.
        fill = dark ? White(spec.pressed ? 6 / 255.0f : 9 / 255.0f) : Black(spec.pressed ? 6 / 255.0f : 9 / 255.0f);
        plainForeground();
    } else {
        if (dark) {
            // Disabled is tested first, then pressed, then hover, so a button that is both hovered
            // and pressed gets the pressed value. Hover is the strongest of the four fills.
            const float a = !spec.enabled ? 0.0419f : spec.pressed ? 0.0326f : spec.hover ? 0.0837f : 0.0605f;
            fill = White(a);
            outline = White(0.053f);
            line = White((spec.pressed || !spec.enabled) ? 0.053f : 0.08f);
        } else {
            // Disabled and pressed share a fill here; their outline, edge line and text colour
            // tell them apart.
            fill = (!spec.enabled || spec.pressed) ? Rgb(249, 249, 249, 0.3f)
                   : spec.hover                    ? Rgb(249, 249, 249, 0.5f)
                                                   : White(0.7f);
            if (!spec.enabled) {
                outline = line = Black(0.06f);
            } else {
                outline = Black(0.073f);
                line = Black(spec.pressed ? 0.073f : 0.183f);
            }
        }
        plainForeground();
    }

    const D2D1_RECT_F& rect = spec.rect;
    // The fill goes down before the outline and edge line, which would otherwise be covered along
    // the border.
    if (drawFill) FillRoundedRect(rect, r, fill);
    if (drawOutline) {
        StrokeRoundedRect(rect, r, outline, 1);
        // Fluent buttons are lit from above: in dark mode the lighter edge is on top, in light mode the
        // shadow edge is below; an enabled accent button always carries its darker edge below.
        const bool lineAtBottom = !dark || (accentLook && spec.enabled && !highContrast);
        // Half a unit inside the edge centres the one-wide line on the border row: a bottom of 32
        // gives y 31.5, which covers 31 to 32.
        const float y = lineAtBottom ? rect.bottom - 0.5f : rect.top + 0.5f;
        // The line covers only the straight part between the rounded corners. A button 8 wide with
        // a radius of 4 has no such part and gets none.
        if (rect.right - r > rect.left + r) StrokeLine({rect.left + r, y}, {rect.right - r, y}, line, 1);
    }

    IDWriteTextFormat* body = BodyTextFormat();
    // An estimate of the text height from the font size; without a format, 19 units stand in for
    // it.
    const float lineHeight = body ? 1.35f * body->GetFontSize() : 19 * s;
    const float height = rect.bottom - rect.top;
    float vInset = 4 * s;
    // A low button gives up its padding before its text. At scale 1 with a 14 unit font the line
    // is 18.9; a button 24 high has only 16 inside normal padding, so the inset drops to 2.55. The
    // floor of zero stops it from turning negative.
    if (lineHeight > height - 8 * s) vInset = std::max((height - lineHeight) / 2, 0.0f);
    const D2D1_RECT_F content{rect.left + 8 * s, rect.top + vInset, rect.right - 8 * s, rect.bottom - vInset};

    // An icon-only button gets the whole content box for its icon, and its label and chevron are
    // not drawn.
    if (spec.iconOnly) {
        if (!spec.iconDrawnByCaller && !spec.icon.empty()) DrawIcon(spec.icon, content, foreground, IconFormat());
    } else if (content.right > content.left && content.bottom > content.top) {
        D2D1_RECT_F labelRect = content;
        const bool hasIcon = !spec.icon.empty();
        if (hasIcon) {
            const D2D1_RECT_F iconBox{content.left, content.top, content.left + 20 * s, content.bottom};
            if (!spec.iconDrawnByCaller) DrawIcon(spec.icon, iconBox, foreground, IconFormat());
            // The icon's 20 units and a 4 unit gap are reserved even when the caller draws the
            // icon, so the label stays in the same place either way.
            labelRect.left += 20 * s + 4 * s;
        }
        if (spec.chevron) {
            const D2D1_RECT_F box{content.right - 16 * s, content.top, content.right, content.bottom};
            static constexpr wchar_t kChevronDown[] = {0xE70D, 0};
            // A turn of 0 points down, 0.5 is a quarter turn and 1 is upside down, at 180 degrees.
            // At zero the plain draw below avoids touching the transform.
            const float turn = std::clamp(spec.chevronTurn, 0.0f, 1.0f);
            if (turn > 0 && deviceContext) {
                D2D1_MATRIX_3X2_F saved{};
                deviceContext->GetTransform(&saved);
                const D2D1_POINT_2F centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
                // The rotation comes first in the product, so the glyph turns about its box in the
                // button's own coordinates and is then placed by the transform already in force.
                // The reverse order would turn it about the wrong point.
                deviceContext->SetTransform(D2D1::Matrix3x2F::Rotation(turn * 180.0f, centre) *
                                            *D2D1::Matrix3x2F::ReinterpretBaseType(&saved));
                DrawIcon(kChevronDown, box, foreground, IconFormat());
                // Without this, the label, the focus ring and whatever is drawn next would be
                // rotated too.
                deviceContext->SetTransform(saved);
            } else {
                DrawIcon(kChevronDown, box, foreground, IconFormat());
            }
            labelRect.right -= 4 * s + 16 * s;
        }
        // Icon and chevron may have used up the whole width of a narrow button, which leaves the
        // label rectangle empty or inverted.
        if (!spec.label.empty() && body && labelRect.right > labelRect.left) {
            // A caption stays on one line even in a narrow button; the format is shared, so its own
            // wrapping is put back afterwards.
            const DWRITE_WORD_WRAPPING previous = body->GetWordWrapping();
            body->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
            DrawText(spec.label, labelRect, body, foreground, (hasIcon || spec.chevron) ? 0 : 1);
            body->SetWordWrapping(previous);
        }
    }

    // Drawn last so that it lies over the button's own border.
    if (spec.focused) DrawFocusRing(rect, r);
}

void Painter::DrawCheckBox(const D2D1_RECT_F& rect, std::wstring_view label, const ToggleState& state) {
    if (!theme || !compositor) return;
    const Theme& t = *theme;
    const float s = scale;
    const float cy = (rect.top + rect.bottom) / 2;
    // The box is 18 units square at the left edge, centred on the row, so its size does not depend
    // on the height of the rectangle.
    const D2D1_RECT_F box{rect.left, cy - 9 * s, rect.left + 18 * s, cy + 9 * s};
    const float radius = 4.5f * s;

    // Both start at alpha zero, which means not drawn. A checked disabled box sets only its fill
    // and an unchecked disabled one only its outline, outside high contrast.
    D2D1_COLOR_F fill{}, outline{};
    if (highContrast) {
        if (!state.enabled) {
            outline = t.textTertiary;
            fill = state.checked ? t.textTertiary : t.controlFill;
        } else {
            outline = state.checked ? t.accent : t.strongStroke;
            fill = state.checked ? t.accent : t.controlFill;
        }
    } else if (state.checked && state.enabled) {
        const std::array<D2D1_COLOR_F, 6> shade = AccentShades(t.accent);
        // Pressed is tested before hover, because a box being pressed is usually hovered as well.
        fill = state.pressed ? (dark ? shade[1] : shade[4]) : state.hover ? (dark ? shade[2] : shade[3]) : t.accent;
        outline = fill;
    } else if (state.checked) {
        fill = dark ? White(41 / 255.0f) : Black(56 / 255.0f);
    } else if (!state.enabled) {
        outline = dark ? White(41 / 255.0f) : Black(56 / 255.0f);
    } else if (dark) {
        // The outline fades while pressed as the fill changes, so the box seems to sink instead of
        // lighting up.
        outline = White(state.pressed ? 40 / 255.0f : 141 / 255.0f);
        fill = state.pressed ? White(18 / 255.0f) : state.hover ? White(11 / 255.0f) : Black(26 / 255.0f);
    } else {
        outline = Black((state.pressed ? 69 : state.hover ? 143 : 122) / 255.0f);
        fill = Black((state.pressed ? 31 : state.hover ? 13 : 6) / 255.0f);
    }

    if (fill.a > 0) FillRoundedRect(box, radius, fill);
    if (outline.a > 0) StrokeRoundedRect(box, radius, outline, 1);

    if (state.checked) {
        // The mark must contrast with the accent fill: black in dark mode, white in light mode,
        // and the theme's colour for text on the accent in high contrast.
        D2D1_COLOR_F mark = highContrast ? t.textOnAccent : dark ? Black(1) : White(1);
        if (!state.enabled) mark = ScaleAlpha(mark, 0.8f);
        const float width = std::max(1.7f * s, 1.0f);
        const D2D1_POINT_2F a{box.left + 4.2f * s, cy};
        const D2D1_POINT_2F b{box.left + 7.6f * s, box.bottom - 4.2f * s};
        const D2D1_POINT_2F c{box.right - 3.5f * s, box.top + 4 * s};
        // Two strokes that meet at b form the tick. For a box from 0 to 18 at scale 1 they go from
        // 4.2, 9 down to 7.6, 13.8 and up to 14.5, 4.
        StrokeLine(a, b, mark, width);
        StrokeLine(b, c, mark, width);
    }

    if (!label.empty()) {
        // The label starts 8 units right of the box and uses the full row height, so it can line
        // up with the centred box.
        DrawText(label, {box.right + 8 * s, rect.top, rect.right, rect.bottom}, BodyTextFormat(),
                 state.enabled ? t.text : t.textTertiary, 0);
    }
    // The ring surrounds the box alone, not the label.
    if (state.focused) DrawFocusRing(box, radius);
}

void Painter::DrawRadioButton(const D2D1_RECT_F& rect, std::wstring_view label, const ToggleState& state) {
    if (!theme || !compositor) return;
    const Theme& t = *theme;
    const float s = scale;
    const D2D1_POINT_2F centre{rect.left + 10 * s, (rect.top + rect.bottom) / 2};
    const D2D1_COLOR_F dimRing = dark ? White(40 / 255.0f) : Black(55 / 255.0f);

    D2D1_COLOR_F ring{}, inner{};
    // Ring width. It also sets the size of the dot, because what the ring leaves open in the
    // middle is the dot.
    float w = 1 * s;
    if (highContrast) {
        ring = !state.enabled ? t.textTertiary : state.checked ? t.accent : t.strongStroke;
        if (state.checked) {
            inner = t.background;
            w = 5 * s;
        } else {
            inner = t.controlFill;
        }
    } else if (state.checked) {
        ring = state.enabled ? t.accent : dimRing;
        inner = dark ? Black(1) : White(1);
        // Hover thins the ring from 5 to 4 units, so the dot grows from radius 5 to 6; pressing
        // brings it back to 5.
        w = (state.hover && !state.pressed) ? 4 * s : 5 * s;
    } else if (!state.enabled) {
        ring = dimRing;
    } else {
        ring = state.pressed ? dimRing : dark ? White(0.6f) : Black(0.6f);
        if (dark) {
            inner = state.pressed ? Black(1) : state.hover ? White(11 / 255.0f) : Black(26 / 255.0f);
        } else {
            inner = state.pressed ? White(1) : state.hover ? Black(15 / 255.0f) : Black(6 / 255.0f);
        }
    }

    // The ring is drawn as a wide stroke over the inner disc, so a checked button shows the accent
    // ring around a small dot of the inner colour.
    const float radius = 10 * s - w / 2;
    FillCircle(centre, radius, inner);
    // Must follow the disc, whose outer part lies under the inner half of the ring.
    StrokeCircle(centre, radius, ring, w, false);
    // A press on an unchecked button hints at the checked look: this band covers 5 to 9 units,
    // just inside the thin ring, and leaves a dot of radius 5 as a checked button has.
    if (!state.checked && state.enabled && state.pressed) {
        StrokeCircle(centre, 7 * s, dark ? White(40 / 255.0f) : Black(24 / 255.0f), 4 * s, false);
    }

    if (!label.empty()) {
        DrawText(label, {rect.left + 20 * s + 8 * s, rect.top, rect.right, rect.bottom}, BodyTextFormat(),
                 state.enabled ? t.text : t.textTertiary, 0);
    }
    if (state.focused) {
        // A square of 20 units with a corner radius of 10 makes the focus ring a circle around the
        // button.
        DrawFocusRing({centre.x - 10 * s, centre.y - 10 * s, centre.x + 10 * s, centre.y + 10 * s}, 10 * s);
    }
}

void Painter::DrawToggleSwitch(const D2D1_RECT_F& rect, std::wstring_view label, const SwitchState& state) {
    if (!theme || !compositor) return;
    const Theme& t = *theme;
    const float s = scale;
    // Size and position are rounded to whole units so that the track's edges stay sharp. At scale
    // 1.25 the 52.5 by 27.5 track becomes 53 by 28.
    const float trackWidth = std::round(42 * s);
    const float trackHeight = std::round(22 * s);
    const float left = std::round(rect.left);
    const float top = std::round(rect.top + (rect.bottom - rect.top - trackHeight) / 2);
    const D2D1_RECT_F track{left, top, left + trackWidth, top + trackHeight};
    // The border width, a whole number of at least 1, which is also how far the track's shape is
    // drawn in from its outer bounds.
    const float u = std::max(std::round(s), 1.0f);
    const D2D1_RECT_F inner = Inflate(track, -u);
    // Half the inner height serves both as the radius of the round ends and as the knob's distance
    // from either end.
    const float c = (inner.bottom - inner.top) / 2;
    const bool on = state.checked;

    D2D1_COLOR_F fill{}, outline{}, thumb{};
    if (highContrast) {
        if (state.enabled) {
            fill = on ? t.accent : t.controlFill;
            outline = on ? t.accent : t.strongStroke;
            thumb = on ? t.textOnAccent : t.text;
        } else {
            fill = t.controlFill;
            outline = thumb = t.textTertiary;
        }
    } else if (on && state.enabled) {
        const std::array<D2D1_COLOR_F, 6> shade = AccentShades(t.accent);
        // Fill and outline are the same here, so a switch that is on shows no separate border.
        fill = outline = state.pressed ? shade[4] : state.hover ? shade[3] : t.accent;
        thumb = dark ? Black(1) : White(1);
    } else if (on) {
        fill = dark ? White(41 / 255.0f) : Black(56 / 255.0f);
        thumb = dark ? White(77 / 255.0f) : White(1);
    } else if (dark) {
        if (state.enabled) {
            // The empty colour has alpha zero, so an idle switch that is off gets only its outline
            // and knob.
            fill = state.pressed ? White(18 / 255.0f) : state.hover ? White(10 / 255.0f) : D2D1_COLOR_F{};
            outline = White(0.6f);
            thumb = White(201 / 255.0f);
        } else {
            outline = White(41 / 255.0f);
            thumb = White(96 / 255.0f);
        }
    } else {
        if (state.enabled) {
            fill = state.pressed ? Black(23 / 255.0f) : state.hover ? Black(15 / 255.0f) : D2D1_COLOR_F{};
            outline = Black(133 / 255.0f);
            thumb = Black(156 / 255.0f);
        } else {
            outline = Black(56 / 255.0f);
            thumb = Black(91 / 255.0f);
        }
    }

    if (fill.a > 0) FillRoundedRect(inner, c, fill);
    if (outline.a > 0) StrokeRoundedRect(inner, c - u / 2, outline, u);

    // A negative position means the caller is not animating, and the knob goes to the end that
    // checked names. Otherwise the position sets only where the knob is; the colours still follow
    // checked.
    const float p = state.knobPosition < 0 ? (on ? 1.0f : 0.0f) : std::clamp(state.knobPosition, 0.0f, 1.0f);
    const float innerWidth = inner.right - inner.left;
    // The knob's centre travels between the centres of the two round ends. At scale 1 with the
    // track at 0, the inner part runs from 1 to 41 and c is 10, so the centre is at 11 for 0, 21
    // for 0.5 and 31 for 1.
    FillCircle({inner.left + c + (innerWidth - 2 * c) * p, top + trackHeight / 2}, 6 * s, thumb);

    if (!label.empty()) {
        DrawText(label, {track.right + 12 * s, rect.top, rect.right, rect.bottom}, BodyTextFormat(),
                 state.enabled ? t.text : t.textTertiary, 0);
    }
    if (state.focused) DrawFocusRing(track, trackHeight / 2);
}

void Painter::DrawCaptionButton(const D2D1_RECT_F& rect, int kind, std::wstring_view glyph,
                                const CaptionButtonState& state) {
    if (!theme || !compositor) return;
    const Theme& t = *theme;
    const float s = scale;
    D2D1_COLOR_F glyphColour = state.enabled ? t.text : t.textTertiary;

    // A disabled button gets no background for any state, only its glyph in the dimmer text
    // colour.
    if (state.enabled) {
        D2D1_COLOR_F background{};
        if (state.hover || state.pressed) {
            // Tested before high contrast, so the close button turns red with a white glyph there
            // as well, and looks the same hovered and pressed.
            if (kind == kCaptionClose) {
                background = Rgb(196, 43, 28);
                glyphColour = White(1);
            } else if (highContrast) {
                background = state.pressed ? t.pressedFill : t.hoverFill;
            } else {
                const float a = (state.pressed ? 7 : 10) / 255.0f;
                background = dark ? White(a) : Black(a);
            }
        } else if (state.checked) {
            // The checked look shows only while the button is neither hovered nor pressed.
            background = highContrast ? t.selectionFill : dark ? White(12 / 255.0f) : Black(12 / 255.0f);
        }
        // A radius of zero keeps the corners square, so the fill covers the button's whole
        // rectangle.
        if (background.a > 0) FillRoundedRect(rect, 0, background);
    }

    static constexpr wchar_t kMinimize[] = {0xE921, 0};
    static constexpr wchar_t kMaximize[] = {0xE922, 0};
    static constexpr wchar_t kRestore[] = {0xE923, 0};
    static constexpr wchar_t kClose[] = {0xE8BB, 0};
    // The caller's glyph is used only for kinds the switch does not list; the four window buttons
    // replace it with their own.
    std::wstring_view text = glyph;
    switch (kind) {
        case kCaptionMinimize: text = kMinimize; break;
        case kCaptionMaximize: text = kMaximize; break;
        case kCaptionRestore: text = kRestore; break;
        case kCaptionClose: text = kClose; break;
        default: break;
    }
    // Tested after the background has been painted, so a button without a glyph still shows its
    // hover and checked states.
    if (text.empty()) return;
    // Falls back to the general icon format when the 12 format has not been created.
    IDWriteTextFormat* format = textFormats[kFormatIcon12] ? textFormats[kFormatIcon12].Get() : IconFormat();
    // A negative inflate shrinks the rectangle: at scale 1 a button of 46 by 32 leaves a box of 22
    // by 8 for the glyph.
    DrawIcon(text, Inflate(rect, -12 * s), glyphColour, format);
}

void Painter::DrawBadge(const BadgeSpec& spec) {
    if (!theme || !compositor) return;
    const D2D1_RECT_F& rect = spec.rect;
    // Negated comparisons also refuse a rectangle whose edges are not numbers.
    if (!(rect.right > rect.left) || !(rect.bottom > rect.top)) return;
    const Theme& t = *theme;
    const float s = scale;

    D2D1_COLOR_F fill{}, text{}, outline{};
    // Custom colours come before everything else, even high contrast, and such a badge has no
    // outline because that colour stays at alpha zero.
    if (spec.useCustomColours) {
        fill = spec.customFill;
        text = spec.customText;
    } else if (highContrast) {
        // High contrast keeps only two looks, neutral and accent, so success, warning and error
        // badges share the same colours and differ only by their text.
        const bool neutral = spec.kind == kBadgePlain || spec.kind == kBadgeOutlined;
        fill = neutral ? t.controlFill : t.accent;
        text = neutral ? t.text : t.textOnAccent;
        outline = t.border;
    } else {
        switch (spec.kind) {
            case kBadgeAccent:
                // Scales the accent's own alpha instead of replacing it, which makes the badge
                // translucent; its text colours are fixed and do not follow the accent.
                fill = ScaleAlpha(t.accent, dark ? 0.24f : 0.16f);
                text = dark ? Rgb(105, 183, 255) : Rgb(0, 90, 158);
                break;
            case kBadgeSuccess:
                fill = dark ? Rgb(18, 61, 49) : Rgb(223, 246, 233);
                text = dark ? Rgb(69, 215, 164) : Rgb(16, 124, 90);
                break;
            case kBadgeWarning:
                fill = dark ? Rgb(68, 54, 22) : Rgb(255, 244, 206);
                text = dark ? Rgb(247, 209, 84) : Rgb(138, 85, 0);
                break;
            case kBadgeError:
                fill = dark ? Rgb(74, 31, 36) : Rgb(253, 231, 233);
                text = dark ? Rgb(255, 153, 164) : Rgb(196, 43, 28);
                break;
            case kBadgeOutlined:
                fill = dark ? Black(80 / 255.0f) : White(190 / 255.0f);
                text = t.textSecondary;
                outline = t.border;
                break;
            // Takes in plain badges and any kind value not listed above.
            default:
                fill = dark ? White(18 / 255.0f) : Black(14 / 255.0f);
                text = t.textSecondary;
                break;
        }
    }

    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    // A dot is centred in its rectangle, sized by the shorter side, and its text is ignored.
    if (spec.dot) {
        const float radius = std::min(width, height) / 2;
        const D2D1_POINT_2F centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        FillCircle(centre, radius, fill);
        if (outline.a > 0) {
            EnsureStrokeStyle();
            // Half a unit less keeps the one-wide outline inside the disc: with a radius of 4 it
            // covers 3 to 4.
            StrokeCircle(centre, radius - 0.5f, outline, 1, true);
        }
        return;
    }

    const float radius = height / 2;
    FillRoundedRect(rect, radius, fill);
    if (outline.a > 0) StrokeRoundedRect(rect, radius, outline, 1);
    if (!spec.text.empty()) {
        // DrawNoticeCard adds 14 units to its measured text for these two side insets, so the two
        // places must change together.
        const D2D1_RECT_F textRect{rect.left + 7 * s, rect.top + 1.5f * s, rect.right - 7 * s, rect.bottom - 1.5f * s};
        // The text is given the opaque colour a translucent fill makes over the theme background,
        // which takes the badge to lie on that background.
        DrawTextWithTint(spec.text, textRect, SmallTextFormat(), text, 1, Over(fill, t.background));
    }
}

}  // namespace quorl::ui::fluent
