// One card of the staging tray's stack: placed by its transform, with its shadows, its icon tile with
// the thumbnail or shell icon, three lines of text, the copy/move pill, the dim of the cards behind and
// the front card's remove button. The colours and parts of a card are here too.

#include "ui/renderer/tray_panel.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/size_and_date_text.h"
#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/view_model/file_kind.h"
#include "ui/view_model/file_type_label.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter_colours.h"
#include "ui/renderer/badges_and_chips.h"
#include "ui/renderer/primitives.h"
#include "ui/renderer/text_fitting.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using fluent::paint_colours::Rgb;
using fluent::paint_colours::White;
using fluent::paint_colours::Black;

// Draws one tray card from the state prepared in trayPaint, and holds the colour and geometry
// helpers it uses. DrawTrayCard works in the card's own untransformed rectangle and lets a
// transform and an optional opacity layer place, scale and fade the result. It paints from back to
// front: shadows, body, icon tile, text and pill, then the shade and last the remove button. The
// helpers are pure functions of the card rectangle, scale and theme flags, so the same numbers can
// be had without drawing. Each layer, clip and transform set along the way must be undone before
// the function ends.
constexpr int32_t kTextCopy = 2124;
constexpr int32_t kTextMove = 2125;


D2D1_ROUNDED_RECT Rounded(const D2D1_RECT_F& rect, float radius) { return D2D1::RoundedRect(rect, radius, radius); }

// The rectangle moved inwards by `inset` on every side.
D2D1_RECT_F Inset(const D2D1_RECT_F& rect, float inset) {
    return D2D1_RECT_F{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
}

}  // namespace

// High contrast takes each colour from the theme and leaves this function early, so the fixed
// light and dark colours never mix with the user's scheme. The secondary and tertiary texts share
// one colour there.
TrayCardColours TrayCardColoursFor(const Theme& theme, bool dark, bool highContrast) {
    TrayCardColours out;
    if (highContrast) {
        out.fill = theme.flyoutBackground;
        out.border = theme.text;
        out.primary = theme.text;
        out.secondary = theme.textSecondary;
        out.tertiary = theme.textSecondary;
        return out;
    }
    out.fill = dark ? Rgb(29, 38, 53) : Rgb(255, 255, 255);
    out.border = dark ? White(0.07f) : Black(0.06f);
    out.primary = dark ? Rgb(238, 243, 249) : Rgb(27, 31, 36);
    out.secondary = dark ? Rgb(159, 176, 196) : Rgb(91, 102, 117);
    out.tertiary = dark ? Rgb(113, 130, 154) : Rgb(138, 149, 163);
    return out;
}

// Move gets an amber pill and copy a neutral one, and hovering only raises the fill's opacity. In
// high contrast the move label switches to the theme's text colour, while the copy label uses a
// theme colour in each mode.
TrayPillColours TrayPillColoursFor(const Theme& theme, bool move, bool hovered, bool dark, bool highContrast) {
    TrayPillColours out;
    if (move) {
        out.fill = dark ? Rgb(255, 170, 60, hovered ? 0.30f : 0.18f) : Rgb(214, 120, 0, hovered ? 0.22f : 0.12f);
        out.outline = dark ? Rgb(255, 180, 84, 0.55f) : Rgb(178, 94, 0, 0.45f);
        out.label = highContrast ? theme.text : dark ? Rgb(255, 180, 84) : Rgb(178, 94, 0);
    } else {
        out.fill = dark ? White(hovered ? 0.16f : 0.08f) : Black(hovered ? 0.10f : 0.05f);
        out.outline = theme.textSecondary;
        out.label = theme.textSecondary;
    }
    return out;
}

// Builds three growing, overlapping rectangles that together pass for a soft shadow. The widest
// comes first, so drawing in array order darkens towards the card. At scale 1 in dark mode it
// grows by 4.8, moves down 6.5 and has alpha 0.56 * 0.11 = 0.0616.
std::array<TrayCardShadow, 3> TrayCardShadows(const D2D1_RECT_F& card, float s, bool dark) {
    std::array<TrayCardShadow, 3> out{};
    for (int n = 3; n >= 1; --n) {
        const float v = 1.6f * static_cast<float>(n) * s;
        const float down = (1.5f * static_cast<float>(n) + 2.0f) * s;
        TrayCardShadow& shadow = out[static_cast<size_t>(3 - n)];
        // The shift down is larger than the growth, so the shadow's top edge stays hidden behind
        // the card and it shows only at the sides and below.
        shadow.rect = D2D1_RECT_F{card.left - v, card.top - v + down, card.right + v, card.bottom + v + down};
        shadow.radius = 12.0f * s + v;
        shadow.alpha = (1.0f - static_cast<float>(n - 1) * 0.22f) * (dark ? 0.11f : 0.05f);
    }
    return out;
}

D2D1_RECT_F TrayCardIconBox(const D2D1_RECT_F& card, float iconSizeDip, float s) {
    // The tile is 2 DIP larger than the icon size and stays within 40 to 66 DIP; an icon size of
    // 48 gives a 50 DIP tile.
    const float side = std::clamp(iconSizeDip + 2.0f, 40.0f, 66.0f) * s;
    const float left = card.left + 10.0f * s;
    const float top = (card.top + card.bottom - side) / 2.0f;
    return D2D1_RECT_F{left, top, left + side, top + side};
}

// A 40 by 18 DIP pill, 8 DIP in from the bottom right corner of the card.
D2D1_RECT_F TrayCardPillRect(const D2D1_RECT_F& card, float s) {
    const float right = card.right - 8.0f * s;
    const float bottom = card.bottom - 8.0f * s;
    return D2D1_RECT_F{right - 40.0f * s, bottom - 18.0f * s, right, bottom};
}

// The button drawn here has a radius of 10 DIP, so it keeps 7 DIP from the card's top and right
// edges.
D2D1_POINT_2F TrayCardRemoveCentre(const D2D1_RECT_F& card, float s) {
    return D2D1::Point2F(card.right - 17.0f * s, card.top + 17.0f * s);
}

// An interactive card gives up to 20 DIP of text width to the remove button as the hover fades in.
// At scale 1, a 300 pixel card with a 50 pixel tile has 300 - 10 - 70 = 220 for text and 200 at
// full hover, where the text ends 3 pixels before the button.
float TrayCardTextWidth(const D2D1_RECT_F& card, const D2D1_RECT_F& iconBox, bool interactive, float hover, float s) {
    const float x = iconBox.right + 10.0f * s;
    const float room = interactive ? 20.0f * s * std::clamp(hover, 0.0f, 1.0f) : 0.0f;
    return std::max(0.0f, card.right - 10.0f * s - room - x);
}

// trayPaint has to be filled before this call: the view model and brush are tested, but the theme
// is used without a test and must be set along with them. interactive enables the hover parts, and
// the caller decides which card gets it.
void MainRenderer::DrawTrayCard(const TrayCardView& card, bool interactive) {
    if (!trayPaint.vm || !trayPaint.brush || !compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    ID2D1Factory* d2d = compositor->d2dFactory.Get();
    const WindowViewModel& vm = *trayPaint.vm;
    const Theme& theme = *trayPaint.theme;
    const TrayView& tray = vm.tray;
    ID2D1SolidColorBrush* brush = trayPaint.brush;
    const bool dark = trayPaint.dark;
    const bool highContrast = trayPaint.highContrast;
    const float s = scale;
    const D2D1_RECT_F& rect = trayPaint.card;

    const TrayCardTransform xf = TrayCardTransformFor(rect, card, tray.hover_amount, s);
    // A practically invisible card is skipped before any device state changes, so there is nothing
    // to restore. The negated test also catches an opacity that is not a number.
    if (!(xf.opacity > 0.005f)) return;
    // The card's matrix is applied first and then the transform that was active before, so the
    // card moves along with the tray.
    dc->SetTransform(xf.matrix * trayPaint.saved);
    // The layer fades the card as a whole; fading each part by itself would let the shadows and
    // the fill show through one another. A nearly opaque card does without it. From here on
    // nothing may return before the matching PopLayer.
    const bool layered = xf.opacity < 0.995f;
    if (layered) {
        dc->PushLayer(D2D1::LayerParameters1(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                             D2D1::IdentityMatrix(), xf.opacity),
                      nullptr);
    }
    const float hover = std::clamp(card.highlight, 0.0f, 1.0f);
    const TrayCardColours colours = TrayCardColoursFor(theme, dark, highContrast);

    if (!highContrast) {
        for (const TrayCardShadow& shadow : TrayCardShadows(rect, s, dark)) {
            dc->FillRoundedRectangle(Rounded(shadow.rect, shadow.radius), TintBrush(brush, Black(shadow.alpha), 1.0f));
        }
    }
    dc->FillRoundedRectangle(Rounded(rect, 12.0f * s), TintBrush(brush, colours.fill, 1.0f));
    // Half a pixel of inset keeps the one pixel stroke, which is centred on its outline, inside
    // the card's edge.
    dc->DrawRoundedRectangle(Rounded(Inset(rect, 0.5f), 12.0f * s), TintBrush(brush, colours.border, 1.0f), 1.0f);

    // The icon tile, clipped to its rounded box so that a square thumbnail keeps the corners.
    const D2D1_RECT_F box = TrayCardIconBox(rect, tray.icon_size, s);
    ComPtr<ID2D1RoundedRectangleGeometry> clip;
    // If the geometry cannot be made the tile is still drawn, only without the rounded clip.
    if (d2d && FAILED(d2d->CreateRoundedRectangleGeometry(Rounded(box, 9.0f * s), &clip))) clip.Reset();
    if (clip) {
        dc->PushLayer(D2D1::LayerParameters1(D2D1::InfiniteRect(), clip.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE),
                      nullptr);
    }
    // The colour is packed as 0xRRGGBB and split into channels below: 0xF5B942 becomes 245, 185
    // and 66, each divided by 255. The low alpha leaves a faint tint of the file type behind the
    // picture.
    const uint32_t typeColour = card.is_folder ? 0xF5B942u : KindColorForExtension(TypeChipText(card.name, false));
    D2D1_COLOR_F tile{static_cast<float>((typeColour >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((typeColour >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(typeColour & 0xFF) / 255.0f, dark ? 0.16f : 0.12f};
    dc->FillRoundedRectangle(Rounded(box, 9.0f * s), TintBrush(brush, tile, 1.0f));
    const float boxPixels = box.right - box.left;
    bool thumbnail = false;
    // Folders and missing files skip the preview and go straight to the icon.
    if (!card.is_folder && !card.missing) {
        // Asks for a thumbnail about as large as the tile in pixels, within 32 to 256; a 66 DIP
        // tile at scale 1.5 asks for 99.
        const int32_t requested = std::clamp(static_cast<int32_t>(std::lround(boxPixels)), 32, 256);
        thumbnail =
            previews.DrawPreview(dc, box, card.path, preview::kPreviewThumbnail, requested) == preview::kThumbnailDrawn;
    }
    // This also covers a preview that is not drawn by this call, so the tile does not stay empty.
    // The icon fills 72 percent of it: 36 of 50 pixels.
    if (!thumbnail) {
        const float side = std::round(0.72f * boxPixels);
        const float left = (box.left + box.right - side) / 2.0f;
        const float top = (box.top + box.bottom - side) / 2.0f;
        // A missing card shows the icon of its type, not what the shell says of a path that is gone.
        const std::wstring_view path = card.missing ? std::wstring_view() : std::wstring_view(card.path);
        shellIcons.DrawIcon(dc, D2D1_RECT_F{left, top, left + side, top + side}, path, card.name, card.is_folder,
                            card.missing ? 0.45f : 1.0f);
    }
    // The clip ends here, before the text, which lies outside the tile and would otherwise be cut
    // away.
    if (clip) dc->PopLayer();

    // Three lines, 49 DIP together, centred on the card.
    const float x = box.right + 10.0f * s;
    const float width = TrayCardTextWidth(rect, box, interactive, hover, s);
    // 24.5 is half of the three line heights 18 + 16 + 15; the lines start at 0, 18 and 34 DIP
    // below this top.
    const float top = (rect.top + rect.bottom) / 2.0f - 24.5f * s;
    // Clipped as well as trimmed: where a text engine does not trim, a long name must still stop
    // before the remove button and the card's edge.
    const auto line = [&](IDWriteTextFormat* format, const D2D1_COLOR_F& colour, const std::wstring& text, float y,
                          float lineWidth, float lineHeight) {
        if (!(lineWidth > 0.0f)) return;
        dc->PushAxisAlignedClip(D2D1_RECT_F{x, y, x + lineWidth, y + lineHeight}, D2D1_ANTIALIAS_MODE_ALIASED);
        DrawTrimmedText(dc, factory, format, TintBrush(brush, colour, 1.0f), text, x, y, lineWidth, lineHeight);
        dc->PopAxisAlignedClip();
    };
    line(TrayTitleFormat(), card.missing ? theme.textTertiary : colours.primary, card.name, top, width, 18.0f * s);

    // A negative group means that the card has no copy or move mode, so it gets no pill and its
    // folder line keeps the full width.
    const bool pillShown = card.group >= 0;
    const D2D1_RECT_F pill = TrayCardPillRect(rect, s);
    if (pillShown) {
        // hover_element names a kind of element and not a card, so without the interactive test
        // the pills of the other cards would light up too.
        const bool hovered = interactive && vm.hover_element == static_cast<int32_t>(ElementId::TrayCardMode);
        const TrayPillColours pillColours = TrayPillColoursFor(theme, card.move_group, hovered, dark, highContrast);
        dc->FillRoundedRectangle(Rounded(pill, 9.0f * s), TintBrush(brush, pillColours.fill, 1.0f));
        if (interactive && hover > 0.01f && !highContrast) {
            dc->DrawRoundedRectangle(Rounded(Inset(pill, 0.5f), 9.0f * s),
                                     TintBrush(brush, pillColours.outline, 0.6f * hover), 1.0f);
        }
        const std::wstring& label = LocalizedString(card.move_group ? kTextMove : kTextCopy);
        ComPtr<IDWriteTextLayout> layout;
        IDWriteTextFormat* detail = TrayDetailFormat();
        if (factory && detail && !label.empty() &&
            SUCCEEDED(factory->CreateTextLayout(label.c_str(), static_cast<UINT32>(label.size()), detail,
                                                pill.right - pill.left, pill.bottom - pill.top, &layout)) &&
            layout) {
            // Alignment and weight are set on this one layout, so the detail format, which also
            // draws the folder line, stays as it is.
            layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
            layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            layout->SetFontWeight(DWRITE_FONT_WEIGHT_SEMI_BOLD,
                                  DWRITE_TEXT_RANGE{0, static_cast<UINT32>(label.size())});
            dc->DrawTextLayout(D2D1::Point2F(pill.left, pill.top), layout.Get(),
                               TintBrush(brush, pillColours.label, 1.0f), D2D1_DRAW_TEXT_OPTIONS_CLIP);
        }
    }

    std::wstring details;
    // A size of zero is left out with its separator, and the line then holds the type alone.
    if (!card.is_folder && card.size > 0) details = FormatByteSize(card.size, false, kByteSizeCompact) + L" \u00B7 ";
    details += FileTypeLabel(card.name, card.is_folder);
    line(compositor->smallFormat.Get(), colours.secondary, details, top + 18.0f * s, width, 16.0f * s);

    IDWriteTextFormat* detail = TrayDetailFormat();
    if (!card.folder.empty() && factory && detail) {
        float limit = width;
        // The folder line runs at the height of the pill and has to end 6 DIP before it. With the
        // 300 pixel card at scale 1, the pill starts at 252, so the limit is 252 - 6 - 70 = 176
        // instead of 220.
        if (pillShown) limit = std::min(limit, pill.left - 6.0f * s - x);
        // The path is shortened with the same format that draws it; measuring with another would
        // leave it too long or cut it too early.
        const FittedPath fitted = FitPathParts(card.folder, limit, [&](std::wstring_view text) {
            return MeasureTextWidthCached(factory, detail, std::wstring(text));
        });
        line(detail, colours.tertiary, fitted.folderPart + fitted.namePart, top + 34.0f * s, limit, 15.0f * s);
    }

    // The cards behind the front one sink into the stack, texts and pill included.
    if (xf.shade > 0.001f && !highContrast) {
        // Drawn over the finished card so that the content darkens with it, but before the remove
        // button, which keeps its full colours.
        dc->FillRoundedRectangle(Rounded(rect, 12.0f * s),
                                 TintBrush(brush, Black(xf.shade * (dark ? 0.22f : 0.035f)), 1.0f));
    }

    // The button fades in with the hover amount, and below 0.01 it is not drawn at all.
    if (interactive && hover > 0.01f) {
        const bool hovered = vm.hover_element == static_cast<int32_t>(ElementId::TrayCardRemove);
        const D2D1_POINT_2F centre = TrayCardRemoveCentre(rect, s);
        const D2D1_COLOR_F fill = hovered ? theme.danger : dark ? White(0.09f) : Black(0.06f);
        dc->FillEllipse(D2D1::Ellipse(centre, 10.0f * s, 10.0f * s), TintBrush(brush, fill, hover));
        D2D1_COLOR_F glyph = hovered ? White(1.0f) : theme.textSecondary;
        // The circle gets the hover amount as brush opacity; the glyph has to carry it in its own
        // alpha to fade at the same rate.
        glyph.a *= hover;
        DrawIconGlyph(centre.x - 10.0f * s, centre.y - 10.0f * s, 20.0f * s, 20.0f * s, L"\uE711", L"x", glyph, 0.55f);
    }

    // Ends the opacity layer and then restores the transform, so that what is drawn next is
    // neither faded nor moved by this card.
    if (layered) dc->PopLayer();
    dc->SetTransform(trayPaint.saved);
}

}  // namespace quorl::ui
