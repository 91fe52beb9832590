// Drawing of the toolbar customise window: caption, texts, the three sections' rows, the add row,
// the footer with its buttons and the border.

#include <algorithm>
#include <cmath>

#include "ui/fluent/painter_colours.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/popups/toolbar_customize.h"

namespace quorl::ui {

using namespace fluent;

namespace {

// What one drawing pass shares with the row and button helpers. The painter and theme are
// references and the formats are borrowed pointers, so a Frame must not outlive the
// DrawToolbarCustomize call that builds it. hover, pressed and focus hold element ids, which the
// helpers compare with the id of the element they draw.
struct Frame {
    fluent::Painter& painter;
    const Theme& theme;
    float s;
    int hover;
    int pressed;
    int focus;
    bool focus_visible;
    IDWriteTextFormat* main_format;
    IDWriteTextFormat* small_format;
};

// A rectangle of zero or negative width or height counts as absent.
bool Shown(const D2D1_RECT_F& r) { return r.left < r.right && r.top < r.bottom; }

// Takes the colour by value, so the theme's own entry stays as it is. The factor scales the
// existing alpha rather than replacing it: 0.5 with a factor of 0.14 gives 0.07.
D2D1_COLOR_F WithAlpha(D2D1_COLOR_F colour, float factor) {
    colour.a *= factor;
    return colour;
}

// Empty text is zero wide without a lookup. Otherwise the compositor is passed on unchecked, which
// relies on the null test at the start of DrawToolbarCustomize.
float Width(const Frame& f, IDWriteTextFormat* format, const std::wstring& text) {
    return text.empty() ? 0.0f : CachedTextWidth(f.painter.compositor, format, text);
}

// Wrapped text from the rectangle's top-left corner, clipped to the rectangle.
void DrawWrapped(const Frame& f, const std::wstring& text, const D2D1_RECT_F& rect, IDWriteTextFormat* format,
                 const D2D1_COLOR_F& colour) {
    if (text.empty() || format == nullptr || f.painter.deviceContext == nullptr || !Shown(rect)) return;
    ID2D1SolidColorBrush* brush = f.painter.SharedBrush(colour);
    if (brush == nullptr) return;
    f.painter.deviceContext->DrawTextW(text.c_str(), static_cast<UINT32>(text.size()), format, rect, brush,
                                       D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

// Returns the bitmap for an icon, creating it on first use. The pointer is borrowed from the cache
// and must not be kept past the next change to it. Null means a missing, malformed or failed icon,
// for which DrawRow draws a glyph instead.
ID2D1Bitmap* IconBitmap(fluent::Painter& painter, ToolbarIconBitmaps& cache,
                        const std::shared_ptr<const common::MenuIconPixels>& icon) {
    ID2D1DeviceContext* dc = painter.deviceContext;
    // CreateBitmap reads height rows of width * 4 bytes from the pixel array, so the count must
    // match exactly: a 16 by 16 icon needs 256 entries. A shorter array would be read past its
    // end.
    if (dc == nullptr || !icon || icon->width < 1 || icon->width > 64 || icon->height < 1 || icon->height > 64 ||
        icon->pixels.size() != static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height)) {
        return nullptr;
    }
    // Bitmaps can't be carried over to an unrelated device, so a different context empties the
    // cache. The test compares addresses only, which a new context could reuse; Paint therefore
    // also clears the cache after a device recovery.
    if (cache.context != dc) {
        cache.bitmaps.clear();
        cache.context = dc;
    }
    // Icons match by pointer, not by content, so equal pixels in two allocations get two entries.
    // Each entry shares ownership of its icon, so that address can't be reused by another icon
    // while the entry stands.
    for (const auto& [pixels, bitmap] : cache.bitmaps) {
        if (pixels == icon) return bitmap.Get();
    }
    // The pixels must already be premultiplied by their alpha, in blue, green, red, alpha byte
    // order.
    const D2D1_BITMAP_PROPERTIES properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
    const auto w = static_cast<UINT32>(icon->width);
    const auto h = static_cast<UINT32>(icon->height);
    if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{w, h}, icon->pixels.data(), w * 4, &properties, bitmap.GetAddressOf()))) {
        bitmap.Reset();
    }
    // A failed creation is stored as a null bitmap, so later paints find it and don't try again
    // until the cache is cleared.
    cache.bitmaps.emplace_back(icon, bitmap);
    return cache.bitmaps.back().second.Get();
}

// Chooses the mark and the source of the icon: kRadio draws a radio button, the other two a check
// box, and only kApp uses the row's bitmap.
enum class RowKind { kRadio, kCheck, kApp };

// Fills the row from both ends: the mark and icon move x to the right, the detail text moves r to
// the left, and the badge and label share what is left between them. e is the row's element id.
void DrawRow(const Frame& f, const ToolbarCustomizeRow& row, const D2D1_RECT_F& R, int e, RowKind kind,
             ToolbarIconBitmaps& icons) {
    const float s = f.s;
    const bool active = e == f.hover || e == f.pressed;
    // The hit test filters out locked rows in the second section only, so this check keeps the
    // highlight off locked rows in the other sections too.
    if (!row.locked && active) f.painter.FillRoundedRect(R, 7 * s, f.theme.hoverFill);
    if (f.focus_visible && e == f.focus) f.painter.DrawFocusRing(R, 7 * s);
    ToggleState toggle;
    toggle.enabled = !row.locked;
    // A locked row is drawn as checked whatever its stored state.
    toggle.checked = row.checked || row.locked;
    toggle.hover = e == f.hover;
    toggle.pressed = e == f.pressed;
    // The mark gets an empty label because the row's own label is drawn last, once the room for it
    // is known.
    const D2D1_RECT_F box{R.left + 10 * s, R.top, R.left + 30 * s, R.bottom};
    if (kind == RowKind::kRadio) {
        f.painter.DrawRadioButton(box, L"", toggle);
    } else {
        f.painter.DrawCheckBox(box, L"", toggle);
    }
    float x = R.left + 42 * s;
    const float cy = (R.top + R.bottom) / 2;
    if (kind == RowKind::kApp) {
        if (ID2D1Bitmap* bitmap = IconBitmap(f.painter, icons, row.icon)) {
            const float side = 16 * s;
            // Centres the 16-unit icon in the same 20-unit slot that a glyph fills, at x + 2 for
            // scale 1. Rounding puts it on whole pixels, which avoids blur from a fractional
            // offset.
            const float left = std::round(x + 10 * s - side / 2);
            const float top = std::round(cy - side / 2);
            f.painter.deviceContext->DrawBitmap(bitmap, D2D1_RECT_F{left, top, left + side, top + side}, 1.0f,
                                                D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        } else {
            f.painter.DrawIconGlyph(L"\uECAA", D2D1_RECT_F{x, cy - 10 * s, x + 20 * s, cy + 10 * s},
                                    f.theme.textSecondary);
        }
        // The 20-unit slot plus a gap of 8. An app row moves on even without a bitmap, so the
        // labels of that section line up; other rows without a glyph start their label at the old
        // x.
        x += 28 * s;
    } else if (!row.glyph.empty()) {
        f.painter.DrawIconGlyph(row.glyph, D2D1_RECT_F{x, cy - 10 * s, x + 20 * s, cy + 10 * s}, f.theme.textSecondary);
        x += 28 * s;
    }
    float r = R.right - 10 * s;
    if (!row.detail.empty()) {
        const float w = Width(f, f.small_format, row.detail);
        f.painter.DrawText(row.detail, D2D1_RECT_F{r - w, R.top, r, R.bottom}, f.small_format, f.theme.textSecondary, 2);
        // With R.right at 400, scale 1 and a detail 50 wide, r goes from 390 to 328.
        r -= w + 12 * s;
    }
    // A very wide detail can push r left of x; the clamp then leaves the label an empty rectangle
    // instead of an inverted one.
    float L = std::max(r, x);
    if (!row.badge.empty()) {
        const float b = Width(f, f.small_format, row.badge) + 12 * s;
        // The badge follows the label by 8 units, or slides left to end at L when the label is
        // long. With x 42, L 328 and a badge 50 wide, a label of 100 puts it at 150, while a label
        // of 300 puts it at 278.
        const float edge = std::min(L - b, x + Width(f, f.main_format, row.label) + 8 * s);
        // The badge is dropped if it would leave the label 40 units or less, and the label then
        // keeps the full width up to L.
        if (edge > x + 40 * s) {
            const D2D1_RECT_F pill{edge, cy - 9 * s, edge + b, cy + 9 * s};
            f.painter.FillRoundedRect(pill, 4 * s, WithAlpha(f.theme.accent, 0.14f));
            f.painter.DrawText(row.badge, pill, f.small_format, f.theme.accent, 1);
            L = edge - 6 * s;
        }
    }
    f.painter.DrawText(row.label, D2D1_RECT_F{x, R.top, L, R.bottom}, f.main_format,
                       row.locked ? f.theme.textSecondary : f.theme.text, 0);
}

void DrawButton(const Frame& f, const D2D1_RECT_F& rect, const std::wstring& text, int e, int kind) {
    ButtonSpec button;
    button.rect = rect;
    button.label = text;
    button.kind = kind;
    button.hover = e == f.hover;
    button.pressed = e == f.pressed;
    button.focused = f.focus_visible && e == f.focus;
    f.painter.DrawButton(button);
}

}  // namespace

// Paints back to front, so the border comes last and lies over the footer. The layout must have
// been computed for this spec and scale, because the rectangles are used as they stand.
void DrawToolbarCustomize(fluent::Painter& painter, const Theme& theme, const ToolbarCustomizeSpec& spec,
                          const ToolbarCustomizeLayout& layout, IDWriteTextFormat* title_format,
                          IDWriteTextFormat* body_format, int hover, int pressed, int focus, bool focus_visible,
                          bool high_contrast, ToolbarIconBitmaps& icons) {
    if (painter.deviceContext == nullptr || painter.compositor == nullptr) return;
    const float s = painter.scale;
    Frame f{painter, theme, s, hover, pressed, focus, focus_visible,
            painter.compositor->bodyFormat.Get(), painter.compositor->smallFormat.Get()};
    // The close button has no focus state because the focus order leaves it out.
    CaptionButtonState close;
    close.hover = hover == kCustomizeClose;
    close.pressed = pressed == kCustomizeClose;
    painter.DrawCaptionButton(layout.close_button, kCaptionClose, L"", close);
    DrawWrapped(f, spec.title, layout.title, title_format, theme.text);
    DrawWrapped(f, spec.description, layout.description, body_format, high_contrast ? theme.text : theme.textSecondary);

    painter.DrawText(spec.first_heading, layout.first_heading, f.small_format, theme.textSecondary, 0);
    // Stops at the shorter of the two lists, so a row that has no rectangle yet is skipped. Base
    // plus index gives the same id that the hit test returns.
    for (size_t i = 0; i < spec.first_rows.size() && i < layout.first_rows.size(); ++i) {
        DrawRow(f, spec.first_rows[i], layout.first_rows[i], kCustomizeFirstBase + static_cast<int>(i), RowKind::kRadio,
                icons);
    }
    painter.DrawText(spec.second_heading, layout.second_heading, f.small_format, theme.textSecondary, 0);
    for (size_t i = 0; i < spec.second_rows.size() && i < layout.second_rows.size(); ++i) {
        DrawRow(f, spec.second_rows[i], layout.second_rows[i], kCustomizeSecondBase + static_cast<int>(i),
                RowKind::kCheck, icons);
    }
    // An empty heading removes the whole section, including its rows, just as the layout then
    // places none of it.
    if (!spec.app_heading.empty()) {
        const D2D1_RECT_F& h = layout.app_heading;
        painter.DrawText(spec.app_heading, h, f.small_format, theme.textSecondary, 0);
        if (!spec.app_subheading.empty()) {
            // The subheading continues on the heading's line and is left out when the heading
            // already fills it.
            const float start = h.left + Width(f, f.small_format, spec.app_heading) + 8 * s;
            if (start < h.right) {
                painter.DrawText(spec.app_subheading, D2D1_RECT_F{start, h.top, h.right, h.bottom}, f.small_format,
                                 WithAlpha(theme.textSecondary, 0.75f), 0);
            }
        }
        for (size_t i = 0; i < spec.app_rows.size() && i < layout.app_rows.size(); ++i) {
            DrawRow(f, spec.app_rows[i], layout.app_rows[i], kCustomizeAppBase + static_cast<int>(i), RowKind::kApp,
                    icons);
        }
    }
    const D2D1_RECT_F& add = layout.add_row;
    if (spec.add && Shown(add)) {
        if (hover == kCustomizeAddRow || pressed == kCustomizeAddRow) painter.FillRoundedRect(add, 7 * s, theme.hoverFill);
        if (focus_visible && focus == kCustomizeAddRow) painter.DrawFocusRing(add, 7 * s);
        const float cy = (add.top + add.bottom) / 2;
        painter.DrawIconGlyph(L"\uE710", D2D1_RECT_F{add.left + 10 * s, cy - 10 * s, add.left + 30 * s, cy + 10 * s},
                              theme.accent);
        float text_right = add.right - 10 * s;
        if (!spec.add_hint.empty()) {
            const float w = Width(f, f.small_format, spec.add_hint);
            painter.DrawText(spec.add_hint, D2D1_RECT_F{add.right - 10 * s - w, add.top, add.right - 10 * s, add.bottom},
                             f.small_format, theme.textSecondary, 2);
            // Ends the text 12 units before the hint, but never left of its own start. For a row
            // from 0 to 432 at scale 1 with a hint 80 wide, that is 330.
            text_right = std::max(add.left + 42 * s, add.right - 10 * s - w - 12 * s);
        }
        painter.DrawText(spec.add_text, D2D1_RECT_F{add.left + 42 * s, add.top, text_right, add.bottom}, f.main_format,
                         theme.accent, 0);
    }
    if (layout.app_note.bottom > layout.app_note.top) {
        DrawWrapped(f, spec.app_note, layout.app_note, body_format, high_contrast ? theme.text : theme.textSecondary);
    }
    const D2D1_RECT_F& footer = layout.footer;
    painter.FillRoundedRect(footer, 0, theme.layerBackground);
    // The divider is one pixel at every scale and must follow the footer's fill, which would cover
    // it.
    painter.FillRoundedRect(D2D1_RECT_F{footer.left, footer.top, footer.right, footer.top + 1}, 0, theme.divider);
    DrawButton(f, layout.secondary_button, spec.secondary_text, kCustomizeSecondary, kButtonStandard);
    DrawButton(f, layout.primary_button, spec.primary_text, kCustomizePrimary, kButtonAccent);
    if (focus_visible && focus == kCustomizePrimary) {
        const D2D1_RECT_F& p = layout.primary_button;
        // The ring lies 3 units outside the button, and its corner radius grows by the same amount
        // to keep the two curves concentric.
        const float grow = 3 * s;
        painter.StrokeRoundedRect(D2D1_RECT_F{p.left - grow, p.top - grow, p.right + grow, p.bottom + grow},
                                  theme.metrics[Theme::controlCornerRadius] * s + grow, theme.text, 1.5f * s);
    }
    // The painter insets a stroke by half its width: the border lies half a pixel inside the edge.
    painter.StrokeRoundedRect(D2D1_RECT_F{0, 0, layout.width, layout.height}, 12 * s, theme.border, 1);
}

}  // namespace quorl::ui
