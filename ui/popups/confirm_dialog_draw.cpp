// One frame of the confirm dialog.

#include "ui/popups/confirm_dialog.h"

#include "ui/graphics/popup_window.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <algorithm>

namespace quorl::ui {
namespace {

// Draws the whole dialog from state handed in: the spec gives texts and choices, the layout gives
// rectangles in client pixels, and the visual gives hover, press and focus. Small helpers first
// settle the tone, its colour and its glyph, then one function paints from back to front in a
// fixed order. Nothing here changes the spec, layout or visual, so a changed look needs another
// frame with a changed visual. The layout must come from the same spec, since rows and buttons are
// matched to their rectangles by position.
constexpr wchar_t kInformationGlyph[] = L"\uE946";
constexpr wchar_t kWarningGlyph[] = L"\uE7BA";
constexpr wchar_t kQuestionGlyph[] = L"\uE9CE";
constexpr wchar_t kDetailGlyph[] = L"\uE8A5";

// An explicit tone wins over the destructive flag: tone 1 with destructive set shows the
// information icon beside a danger-filled button. With tone 0 the result is 4 or 2, so the helpers
// below never receive 0 from here.
int32_t EffectiveTone(const ConfirmDialogSpec& spec) {
    if (spec.tone != 0) return spec.tone;
    return spec.destructive ? 4 : 2;
}

// High contrast is tested first so that the fixed warning colours cannot reach such a scheme.
// Warning has its own pair, bright yellow on dark and brown on light; information, question and
// any unknown tone share the accent.
D2D1_COLOR_F ToneColour(int32_t tone, const Theme& theme, bool dark, bool highContrast) {
    if (highContrast) return theme.text;
    if (tone == 3) {
        return dark ? D2D1_COLOR_F{252 / 255.0f, 225 / 255.0f, 0, 1} : D2D1_COLOR_F{157 / 255.0f, 93 / 255.0f, 0, 1};
    }
    if (tone == 4) return theme.danger;
    return theme.accent;
}

// Warning and danger share a glyph and differ by colour alone. The returned pointer refers to a
// static array, so a view made from it stays valid.
const wchar_t* ToneGlyph(int32_t tone) {
    if (tone == 1) return kInformationGlyph;
    if (tone == 3 || tone == 4) return kWarningGlyph;
    return kQuestionGlyph;
}

D2D1_COLOR_F WithAlpha(D2D1_COLOR_F colour, float alpha) {
    colour.a = alpha;
    return colour;
}

void DrawBlock(Compositor& compositor, IDWriteTextFormat* format, const D2D1_RECT_F& rect, const std::wstring& text,
              const D2D1_COLOR_F& colour) {
    compositor.DrawWrappedText(format, rect, text.c_str(), static_cast<uint32_t>(text.size()), colour);
}

}  // namespace

void DrawConfirmDialog(Compositor& compositor, fluent::Painter& painter, const Theme& theme,
                       const ConfirmDialogSpec& spec, const ConfirmDialogLayout& layout,
                       const ConfirmDialogFormats& formats, const ConfirmDialogVisual& visual, bool dark,
                       bool highContrast) {
    const float s = painter.scale;
    const int32_t tone = EffectiveTone(spec);
    const D2D1_COLOR_F toneColour = ToneColour(tone, theme, dark, highContrast);

    fluent::CaptionButtonState close;
    close.hover = visual.hovered == kConfirmClose;
    close.pressed = visual.pressed == kConfirmClose;
    painter.DrawCaptionButton(layout.close_button, fluent::kCaptionClose, {}, close);

    // High contrast outlines the plate instead of tinting it: a tint would be a colour the scheme
    // does not hold.
    if (highContrast) {
        painter.StrokeRoundedRect(layout.icon, 10 * s, theme.text, 1.0f);
    } else {
        // Only the plate is made translucent; the glyph drawn over it keeps the full tone colour.
        painter.FillRoundedRect(layout.icon, 10 * s, WithAlpha(toneColour, dark ? 0.18f : 0.12f));
    }
    painter.DrawIconGlyph(spec.icon_glyph.empty() ? std::wstring_view(ToneGlyph(tone)) : spec.icon_glyph, layout.icon,
                          toneColour);

    DrawBlock(compositor, formats.title.Get(), layout.title_rect, spec.title, theme.text);
    DrawBlock(compositor, formats.body.Get(), layout.message_rect, spec.message,
             highContrast ? theme.text : theme.textSecondary);

    const std::vector<std::wstring> lines = ConfirmDisplayLines(spec);
    if (!lines.empty() && !layout.detail_rows.empty()) {
        const float radius = theme.metrics[Theme::controlCornerRadius] * s;
        painter.FillRoundedRect(layout.detail_rect, radius, theme.cardBackground);
        painter.StrokeRoundedRect(layout.detail_rect, radius, theme.border, 1.0f);
        // A card that does not show every line ends in the "more" row, drawn without a glyph.
        const bool truncated = lines.size() != spec.detail_lines.size();
        IDWriteTextFormat* rowFormat = compositor.bodyFormat.Get();
        const std::wstring_view glyph = spec.detail_glyph.empty() ? std::wstring_view(kDetailGlyph) : spec.detail_glyph;
        // The smaller count keeps the index inside both vectors if the layout holds fewer rows
        // than there are lines.
        const size_t count = std::min(lines.size(), layout.detail_rows.size());
        for (size_t i = 0; i < count; ++i) {
            const D2D1_RECT_F& row = layout.detail_rows[i];
            const bool moreRow = truncated && i + 1 == lines.size();
            // The first row needs no divider because the card's border already runs along its top.
            if (i > 0) {
                painter.FillRoundedRect(D2D1_RECT_F{row.left + 12 * s, row.top, row.right - 12 * s, row.top + 1}, 0,
                                        theme.divider);
            }
            if (!moreRow) {
                painter.DrawIconGlyph(glyph, D2D1_RECT_F{row.left + 10 * s, row.top, row.left + 30 * s, row.bottom},
                                      theme.textSecondary);
            }
            // Leaves room for the glyph, which ends at 30, and a margin on the right: a row 400
            // wide at scale 1 gives the text 400 - 40 - 12 = 348.
            const D2D1_RECT_F textRect{row.left + 40 * s, row.top, row.right - 12 * s, row.bottom};
            std::wstring text = lines[i];
            if (!moreRow) {
                // Widths are measured in the same format the row is drawn with; another format
                // here would make the shortened path too long or too short for its rectangle.
                text = FitPathMiddle(text, textRect.right - textRect.left, [&](std::wstring_view part) {
                    return CachedTextWidth(&compositor, rowFormat, part);
                });
            }
            painter.DrawTextWithTint(text, textRect, rowFormat, moreRow ? theme.textSecondary : theme.text, 0,
                                     theme.cardBackground);
        }
    }

    DrawBlock(compositor, formats.smallText.Get(), layout.footnote_rect, spec.footnote,
             highContrast ? theme.text : theme.textSecondary);

    // The footer band goes down before the buttons, which would otherwise be painted over.
    painter.FillRoundedRect(layout.footer_rect, 0, theme.layerBackground);
    painter.FillRoundedRect(D2D1_RECT_F{0, layout.footer_rect.top, layout.width, layout.footer_rect.top + 1}, 0,
                            theme.divider);

    const auto button = [&](uint32_t id, const std::wstring& label, const D2D1_RECT_F& rect, int32_t kind) {
        fluent::ButtonSpec b;
        b.rect = rect;
        b.label = label;
        b.kind = kind;
        b.enabled = true;
        b.hover = visual.hovered == id;
        b.pressed = visual.pressed == id;
        // Focus shows only while focus_visible is set, so the focused id can be tracked without a
        // ring appearing.
        b.focused = visual.focus_visible && visual.focused == id;
        painter.DrawButton(b);
    };
    button(kConfirmSecondary, spec.secondary_label, layout.secondary_rect, fluent::kButtonStandard);
    if (!spec.alternate_label.empty()) {
        button(kConfirmAlternate, spec.alternate_label, layout.alternate_rect, fluent::kButtonStandard);
    }
    // The fill follows the destructive flag, not the tone, so a danger tone alone leaves the
    // accent button.
    button(kConfirmPrimary, spec.primary_label, layout.primary_rect,
           spec.destructive ? fluent::kButtonDanger : fluent::kButtonAccent);

    // The default answer carries a second ring clear of the button, so that the keyboard's target
    // stands out from the filled button itself.
    if (visual.focus_visible && visual.focused == kConfirmPrimary) {
        const D2D1_RECT_F& r = layout.primary_rect;
        // The radius grows by the same 3 as the rectangle, which keeps the ring's corners parallel
        // to an inner corner of 8; at scale 2 the ring lies 6 pixels out with radius 22.
        painter.StrokeRoundedRect(D2D1_RECT_F{r.left - 3 * s, r.top - 3 * s, r.right + 3 * s, r.bottom + 3 * s},
                                  (8 + 3) * s, theme.text, 1.5f * s);
    }

    // The window outline comes last so that the square-cornered footer fill does not cover it.
    painter.StrokeRoundedRect(D2D1_RECT_F{0, 0, layout.width, layout.height}, 12 * s, theme.border, 1.0f);
}

}  // namespace quorl::ui
