// The program's own popup menu: its rounded frame and its items, with their check dots, switches,
// swatches, layout glyphs, images, submenu chevrons, badges and shortcuts.

#include "ui/fluent/painter.h"
#include "ui/fluent/painter_colours.h"

#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui::fluent {

using namespace paint_colours;

namespace {

D2D1_POINT_2F Centre(const D2D1_RECT_F& rect) {
    return D2D1::Point2F((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// A menu's texts must stay on one line and end in an ellipsis when they do not fit, while the same
// formats wrap everywhere else; the format's own settings are put back when the scope ends.
class OneLineTrimmed {
public:
    // Changes the shared format itself, so the object must live across the draw call.
    // GetLineLayout reads wrapping and trimming into its key, so a layout requested inside this
    // scope does not match one cached under the format's other settings.
    OneLineTrimmed(IDWriteTextFormat* format, IDWriteInlineObject* sign) : format_(format) {
        if (!format_) return;
        wrapping_ = format_->GetWordWrapping();
        // The old sign is held here because SetTrimming makes the format drop its own reference to
        // it.
        saved_ = SUCCEEDED(format_->GetTrimming(&trimming_, &sign_));
        DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        format_->SetTrimming(&trimming, sign);
        format_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    }
    ~OneLineTrimmed() {
        if (!format_) return;
        if (saved_) format_->SetTrimming(&trimming_, sign_.Get());
        format_->SetWordWrapping(wrapping_);
    }
    // A copy would put the settings back a second time, perhaps while another scope still relies
    // on its own.
    OneLineTrimmed(const OneLineTrimmed&) = delete;
    OneLineTrimmed& operator=(const OneLineTrimmed&) = delete;

private:
    // Borrowed without a reference, so the format must outlive this object.
    IDWriteTextFormat* format_;
    DWRITE_WORD_WRAPPING wrapping_ = DWRITE_WORD_WRAPPING_WRAP;
    DWRITE_TRIMMING trimming_{};
    Microsoft::WRL::ComPtr<IDWriteInlineObject> sign_;
    // Set when GetTrimming succeeded, so that the destructor does not write a zeroed trimming_
    // into the format.
    bool saved_ = false;
};

}  // namespace

// skipFill leaves out the fill alone; the border is still stroked, for a menu whose backdrop is
// already there.
void Painter::DrawMenuBackground(const D2D1_RECT_F& rect, bool skipFill) {
    if (!theme || !deviceContext || !HasArea(rect)) return;
    const float rc = theme->metrics[Theme::cardCornerRadius] * scale;
    // High contrast always paints its own flyout colour: a caller's translucent backdrop would not
    // keep the system colours' contrast.
    if (!skipFill || highContrast) {
        const D2D1_COLOR_F fill = highContrast ? theme->flyoutBackground
                                  : dark       ? Rgb(43, 43, 43)
                                               : Rgb(249, 249, 249);
        FillRoundedRect(rect, rc, fill);
    }
    StrokeRoundedRect(rect, rc, highContrast ? theme->border : (dark ? White(0.055f) : Black(0.055f)), 1);
}

// Space is handed out from both ends: the switch takes from the right, the check column and icon
// place from the left, then a submenu chevron, badge or shortcut limits the label, which gets the
// rest. At scale 1, an item from 0 to 300 with a check column has the column at 10 to 22, the icon
// at 22 to 38 and the label from 46 to at most 284.
void Painter::DrawMenuItem(const MenuItemSpec& spec) {
    if (!theme || !deviceContext || !HasArea(spec.rect)) return;
    const float s = scale;
    const D2D1_RECT_F& rect = spec.rect;

    // Disabled items get no highlight. Pressed wins over hover: it is fainter than hover on dark,
    // but stronger on light, where a keyboard highlight is slightly weaker than the mouse's.
    if (spec.enabled && (spec.hover || spec.keyboardHot || spec.pressed)) {
        D2D1_COLOR_F fill{};
        if (highContrast) fill = spec.pressed ? theme->pressedFill : theme->hoverFill;
        else if (dark) fill = White(spec.pressed ? 0.06f : 0.08f);
        else fill = Black(spec.pressed ? 0.06f : spec.keyboardHot ? 7 / 255.0f : 9 / 255.0f);
        FillRoundedRect(D2D1_RECT_F{rect.left + 6 * s, rect.top + 2 * s, rect.right - 6 * s, rect.bottom - 2 * s},
                        5 * s, fill);
    }

    D2D1_COLOR_F foreground{};
    if (!spec.enabled) {
        foreground = dark ? White(0.4f) : Black(112 / 255.0f);
    } else {
        foreground = spec.secondary ? theme->textSecondary : theme->text;
        if (spec.pressed) foreground.a *= 0.7f;
    }
    // Comes last, so the accent also replaces the disabled and pressed colours.
    if (spec.accentText) foreground = theme->accent;

    D2D1_RECT_F content{rect.left + 6 * s + (spec.checkColumn ? 4 * s : 10 * s), rect.top + 2 * s,
                        rect.right - 16 * s, rect.bottom - 2 * s};
    const float centreY = (rect.top + rect.bottom) / 2;

    if (spec.toggle) {
        SwitchState state;
        state.enabled = spec.enabled;
        state.hover = spec.hover;
        state.pressed = spec.pressed;
        state.checked = spec.checked;
        state.focused = false;
        state.knobPosition = spec.toggleKnob;
        // The switch gets an empty text because the item draws its own label below. It is 40 DIP
        // wide, and taking 52 from the content leaves a gap of 12.
        DrawToggleSwitch(D2D1_RECT_F{content.right - 40 * s, centreY - 10 * s, content.right, centreY + 10 * s},
                         std::wstring_view(), state);
        content.right -= 52 * s;
    }

    ID2D1SolidColorBrush* brush = nullptr;
    if (spec.checkColumn) {
        const D2D1_RECT_F column{content.left, content.top, content.left + 12 * s, content.bottom};
        if (spec.showCheckDot && (brush = SharedBrush(foreground))) {
            deviceContext->FillEllipse(D2D1::Ellipse(Centre(column), 3 * s, 3 * s), brush);
        }
        // The column is taken even when no dot is drawn, so checked and unchecked items keep their
        // labels aligned.
        content.left = column.right;
    }

    // This 16 DIP place is reserved whether or not something fills it. The chain below draws at
    // most one thing in it, in order of precedence: a bitmap hides a swatch, and a dot without a
    // check column hides the icon.
    const D2D1_RECT_F place{content.left, content.top, content.left + 16 * s, content.bottom};
    IDWriteTextFormat* iconFormat = textFormats[kFormatIcon14] ? textFormats[kFormatIcon14].Get()
                                    : compositor              ? compositor->iconFormat.Get()
                                                              : nullptr;
    if (spec.bitmap) {
        // Side and origin are rounded to whole units so that the image's edges do not fall between
        // pixels and blur.
        const float side = std::round(std::min(16 * s, content.bottom - content.top));
        const D2D1_POINT_2F c = Centre(place);
        const float left = std::round(c.x - side / 2);
        const float top = std::round(c.y - side / 2);
        const D2D1_RECT_F target{left, top, left + side, top + side};
        if (side > 0) {
            deviceContext->DrawBitmap(spec.bitmap, &target, spec.enabled ? 1.0f : 0.45f,
                                      D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
        }
    } else if (spec.swatch) {
        DrawColorSwatch(Centre(place), 5, spec.swatchColour, spec.checked, spec.swatchHovered || spec.partial, false);
    } else if (spec.layoutGlyph != 0) {
        DrawLayoutGlyph(place, spec.layoutGlyph, foreground);
    } else if (spec.showCheckDot && !spec.checkColumn) {
        if ((brush = SharedBrush(foreground))) {
            deviceContext->FillEllipse(D2D1::Ellipse(Centre(place), 3 * s, 3 * s), brush);
        }
    } else if (!spec.icon.empty()) {
        const float iconScale = std::clamp(spec.iconScale, 0.6f, 1.2f);
        if (std::fabs(iconScale - 1.0f) > 0.001f) {
            DrawScaledIcon(spec.icon, place, foreground, iconFormat, iconScale);
        } else {
            DrawIcon(spec.icon, place, foreground, iconFormat);
        }
    }
    const float labelLeft = place.right + 8 * s;
    float labelRight = content.right;

    IDWriteTextFormat* small = SmallTextFormat();
    // Submenu, badge and shortcut exclude one another in this order, so a submenu item shows
    // neither of the other two. Whichever is drawn pulls labelRight in to keep the label clear of
    // it.
    if (spec.submenu) {
        static constexpr wchar_t kChevronRight[] = L"\uE76C";
        const D2D1_RECT_F chevron{content.right - 22 * s, content.top, content.right, content.bottom};
        DrawIcon(kChevronRight, chevron, foreground, textFormats[kFormatIcon12].Get());
        labelRight = chevron.left - 4 * s;
    } else if (!spec.badge.empty()) {
        const float measured =
            MeasureTextWidth(compositor ? compositor->dwriteFactory.Get() : nullptr, small, spec.badge);
        const float w = std::max(std::ceil(measured) + 14 * s, 28 * s);
        const float h = std::max(content.bottom - content.top - 3 * s, 20 * s);
        BadgeSpec badge;
        badge.rect = D2D1_RECT_F{content.right - w, centreY - h / 2, content.right, centreY + h / 2};
        badge.text = spec.badge;
        badge.kind = 0;
        DrawBadge(badge);
        labelRight = badge.rect.left - 8 * s;
    } else if (!spec.shortcut.empty()) {
        const float start = labelLeft;
        const float width = content.right - labelLeft;
        D2D1_RECT_F box{0, content.top, content.right, content.bottom};
        int alignment = 2;
        if (!spec.shortcutAtColumn) {
            // The upper bound leaves 88 DIP for the label and the gap; the inner max keeps it from
            // dropping below 24, since std::clamp needs ordered bounds. At scale 1, with a width
            // of 238, a shortcut of 60 gets 64: its box runs from 220 to 284 and the label ends at
            // 212.
            const float w = std::clamp(CachedTextWidth(compositor, small, spec.shortcut) + 4 * s, 24 * s,
                                       std::max(width - 88 * s, 24 * s));
            box.left = content.right - w;
            labelRight = box.left - 8 * s;
        } else {
            // The column is an offset from the label's start, in the same units as the rectangle
            // and not scaled here. With a width of 238 the gap f is 24, so a column of 120 ends
            // the label at 166 and starts the shortcut at 190. The cap on k keeps the box from
            // starting beyond the content's right edge.
            const float f = std::min(width / 4, 24 * s);
            const float k = std::min(std::max(spec.shortcutColumn, 0.0f), width - f);
            labelRight = start + k;
            box.left = start + k + f;
            alignment = 0;
        }
        OneLineTrimmed oneLine(small, trimmingSigns[0].Get());
        DrawText(spec.shortcut, box, small, theme->textSecondary, alignment);
    }

    if (!spec.label.empty()) {
        IDWriteTextFormat* body = BodyFormat();
        // The second sign is preferred for the label; the first one stands in when it is missing.
        IDWriteInlineObject* sign = trimmingSigns[1] ? trimmingSigns[1].Get() : trimmingSigns[0].Get();
        OneLineTrimmed oneLine(body, sign);
        DrawText(spec.label, D2D1_RECT_F{labelLeft, content.top, labelRight, content.bottom}, body, foreground, 0);
    }

    if (spec.separatorBelow) {
        if (ID2D1SolidColorBrush* divider = brushes[kBrushDivider].Get()) {
            deviceContext->DrawLine(D2D1::Point2F(rect.left + 12 * s, rect.bottom - 0.5f),
                                    D2D1::Point2F(rect.right - 12 * s, rect.bottom - 0.5f), divider, 1.0f);
        }
    }
}

}  // namespace quorl::ui::fluent
