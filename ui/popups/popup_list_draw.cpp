// The popup list's card: shadow, fill, the wheel of rows, the preview, the sort controls and the footer.

#include "ui/popups/popup_list.h"

#include "ui/graphics/popup_window.h"
#include "ui/graphics/window_dpi.h"
#include "ui/fluent/icon_geometry.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

constexpr size_t kBackgroundSlot = 0;
constexpr size_t kTextSlot = 1;
constexpr size_t kSecondarySlot = 2;
constexpr size_t kBorderSlot = 15;
constexpr size_t kLayerSlot = 18;
constexpr size_t kAccentSlot = 23;

constexpr uint32_t kPreviewPalette[] = {0x60A5FA, 0xF472B6, 0xFBBF24, 0x34D399, 0xA78BFA, 0xF87171, 0x22D3EE};
constexpr size_t kPaletteSize = std::size(kPreviewPalette);

// The drum: radius and viewing distance in DIP, the angle between rows and the angle past which a row
// has turned out of sight.
constexpr float kPopupListDrawWheelRadius = 115.0f;
constexpr float kViewDistance = 520.0f;
constexpr float kPopupListDrawRowAngleDegrees = 32.0f;
constexpr float kHiddenAngleDegrees = 88.0f;
constexpr float kPopupListDrawWheelColumnShare = 0.56f;

// What the operations of one Draw share: its context, its one brush and the text factory.
struct DrawScratch {
    ID2D1DeviceContext* dc = nullptr;
    ID2D1SolidColorBrush* brush = nullptr;
    IDWriteFactory* factory = nullptr;
};
// Draw fills this once its brush exists and clears it before returning. The drawing helpers use
// the context and the brush without checking them, so they may run only in between. ListTextWidth
// does check the factory, which is why a measurement outside a draw gives 0. As there is a single
// instance, two draws must not overlap.
DrawScratch g_scratch;

// Fading is done by multiplying alpha, so a theme colour that is already translucent stays in
// proportion.
D2D1_COLOR_F Scaled(D2D1_COLOR_F colour, float k) {
    colour.a *= k;
    return colour;
}

D2D1_COLOR_F Slot(const Theme& theme, size_t n, float k) { return Scaled(ThemeColour(theme, n), k); }

D2D1_COLOR_F FromRgb(uint32_t rgb, float alpha) {
    return D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// The negated comparisons also treat a rectangle with a not-a-number edge as empty, besides
// inverted ones.
bool Empty(const D2D1_RECT_F& r) { return !(r.right > r.left) || !(r.bottom > r.top); }

// Recolours the one shared brush and hands it out, so the result is good for the next drawing call
// only. Holding two results at once would give both the later colour.
ID2D1SolidColorBrush* Brush(const D2D1_COLOR_F& colour) {
    g_scratch.brush->SetColor(colour);
    return g_scratch.brush;
}

void FillRounded(const D2D1_RECT_F& r, float radius, const D2D1_COLOR_F& colour) {
    if (Empty(r)) return;
    g_scratch.dc->FillRoundedRectangle(D2D1::RoundedRect(r, radius, radius), Brush(colour));
}

void StrokeRounded(const D2D1_RECT_F& r, float radius, const D2D1_COLOR_F& colour, float width) {
    if (Empty(r)) return;
    g_scratch.dc->DrawRoundedRectangle(D2D1::RoundedRect(r, radius, radius), Brush(colour), width);
}

// The width of one line of the text in the format, measured by DirectWrite; 0 when it cannot be.
float ListTextWidth(std::wstring_view text, IDWriteTextFormat* format) {
    if (text.empty() || format == nullptr || g_scratch.factory == nullptr) return 0.0f;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(g_scratch.factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, 4096.0f,
                                                   256.0f, &layout))) {
        return 0.0f;
    }
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(layout->GetMetrics(&metrics))) return 0.0f;
    // Trailing spaces are counted, so a text that ends in blanks keeps its spacing when items are
    // laid side by side.
    return metrics.widthIncludingTrailingWhitespace;
}

// The text in its box on one line. A text wider than the box is cut at its end with an ellipsis
// here: the format's trimming and the clip option are not kept everywhere (Wine keeps neither), and
// a title would run on under the badge beside it and past the card's edge.
void Text(const std::wstring& text, const D2D1_RECT_F& r, IDWriteTextFormat* format, const D2D1_COLOR_F& colour) {
    if (text.empty() || format == nullptr || Empty(r)) return;
    // Each candidate piece is measured in the same format it will be drawn in, so the cut falls
    // where the real glyphs reach the edge of the box.
    const std::wstring fitted =
        FitTextEnd(text, r.right - r.left, [format](std::wstring_view part) { return ListTextWidth(part, format); });
    if (fitted.empty()) return;
    g_scratch.dc->DrawText(fitted.c_str(), static_cast<UINT32>(fitted.size()), format, r, Brush(colour),
                           D2D1_DRAW_TEXT_OPTIONS_CLIP, DWRITE_MEASURING_MODE_NATURAL);
}

// `out` is written only on success, so a failure leaves it as it was. Wrapping is switched off and
// the paragraph centred vertically, which lets callers place a line by giving a box taller than
// the text.
HRESULT MakeFormat(IDWriteFactory* factory, const wchar_t* family, const wchar_t* locale, DWRITE_FONT_WEIGHT weight,
                   float size, DWRITE_TEXT_ALIGNMENT alignment, ComPtr<IDWriteTextFormat>& out) {
    ComPtr<IDWriteTextFormat> format;
    HRESULT hr = factory->CreateTextFormat(family, nullptr, weight, DWRITE_FONT_STYLE_NORMAL,
                                           DWRITE_FONT_STRETCH_NORMAL, size, locale, &format);
    if (FAILED(hr)) return hr;
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    format->SetTextAlignment(alignment);
    const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    format->SetTrimming(&trimming, nullptr);
    out = std::move(format);
    return S_OK;
}

}  // namespace

// Drops the formats and the stroke style and zeroes the recorded scale; the next Draw makes them
// again on demand.
void PopupList::ReleaseDeviceResources() {
    titleFormat.Reset();
    bodyFormat.Reset();
    groupHeaderFormat.Reset();
    keyCapFormat.Reset();
    segmentFormat.Reset();
    strokeStyle.Reset();
    fontScale = 0.0f;
}

void PopupList::EnsureTextFormats(IDWriteFactory* factory, IDWriteTextFormat* baseFormat) {
    const float f = TextScale() * scale;
    // The presence of the title format stands for the whole set. That holds because a set with a
    // missing member records a scale of 0, which does not match a real scale and so leads to a
    // rebuild.
    if (titleFormat && std::fabs(fontScale - f) < 0.001f) return;
    titleFormat.Reset();
    bodyFormat.Reset();
    groupHeaderFormat.Reset();
    keyCapFormat.Reset();
    segmentFormat.Reset();

    wchar_t family[129] = L"Segoe UI";
    wchar_t locale[86] = L"zh-cn";
    if (baseFormat != nullptr) {
        // The name is read into a buffer of its own, so a failed or empty answer leaves the
        // default family untouched. The locale is handled the same way, except that an empty one
        // is accepted.
        wchar_t name[129] = {};
        if (SUCCEEDED(baseFormat->GetFontFamilyName(name, 129)) && name[0] != 0) {
            std::copy(std::begin(name), std::end(name), family);
        }
        wchar_t place[86] = {};
        if (SUCCEEDED(baseFormat->GetLocaleName(place, 86))) std::copy(std::begin(place), std::end(place), locale);
    }
    // The chain stops at the first failure and leaves the later formats null. For that frame their
    // texts measure 0 and are not drawn, while the rest of the card still appears.
    const bool made = SUCCEEDED(MakeFormat(factory, family, locale, DWRITE_FONT_WEIGHT_SEMI_BOLD, 14 * f,
                                           DWRITE_TEXT_ALIGNMENT_LEADING, titleFormat)) &&
                      SUCCEEDED(MakeFormat(factory, family, locale, DWRITE_FONT_WEIGHT_NORMAL, 12 * f,
                                           DWRITE_TEXT_ALIGNMENT_LEADING, bodyFormat)) &&
                      SUCCEEDED(MakeFormat(factory, family, locale, DWRITE_FONT_WEIGHT_SEMI_BOLD, 12 * f,
                                           DWRITE_TEXT_ALIGNMENT_LEADING, groupHeaderFormat)) &&
                      SUCCEEDED(MakeFormat(factory, L"Consolas", locale, DWRITE_FONT_WEIGHT_NORMAL, 11.5f * f,
                                           DWRITE_TEXT_ALIGNMENT_CENTER, keyCapFormat)) &&
                      SUCCEEDED(MakeFormat(factory, family, locale, DWRITE_FONT_WEIGHT_NORMAL, 11.5f * f,
                                           DWRITE_TEXT_ALIGNMENT_CENTER, segmentFormat));
    // A set with a missing format is made again on the next frame.
    fontScale = made ? f : 0.0f;
}

float PopupList::MeasureTextWidth(const std::wstring& text, IDWriteTextFormat* format) const {
    return ListTextWidth(text, format);
}

void PopupList::Draw(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* baseFormat,
                     const Theme& theme) {
    if (dc == nullptr || factory == nullptr || (!open && !closing) || rows.empty()) return;
    // Without animation the card is drawn at full opacity whatever `fade` holds. With it, nothing
    // appears until Tick has raised `fade` above zero.
    const float a = animated ? fade : 1.0f;
    if (a <= 0.001f) return;

    EnsureTextFormats(factory, baseFormat);
    if (!strokeStyle) {
        ComPtr<ID2D1Factory> d2d;
        dc->GetFactory(&d2d);
        const D2D1_STROKE_STYLE_PROPERTIES properties{D2D1_CAP_STYLE_ROUND,
                                                      D2D1_CAP_STYLE_ROUND,
                                                      D2D1_CAP_STYLE_ROUND,
                                                      D2D1_LINE_JOIN_ROUND,
                                                      10.0f,
                                                      D2D1_DASH_STYLE_SOLID,
                                                      0.0f};
        if (d2d) d2d->CreateStrokeStyle(properties, nullptr, 0, &strokeStyle);
    }
    ComPtr<ID2D1SolidColorBrush> brush;
    // This is the last early return. After it the transform, the clips and the shared scratch are
    // changed, and each has to be put back further down.
    if (FAILED(dc->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, &brush))) return;
    g_scratch = DrawScratch{dc, brush.Get(), factory};

    const float s = scale;
    const float L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const float w = R - L;

    D2D1_MATRIX_3X2_F kept{};
    dc->GetTransform(&kept);
    // The card slides down into place as it fades in: at scale 1 it sits 6 pixels high at opacity
    // 0, 3 at one half and in place at 1. The shift is multiplied in front of the caller's
    // transform, so it is measured in the card's own units.
    const D2D1_MATRIX_3X2_F card =
        D2D1::Matrix3x2F::Translation(0, -6 * s * (1 - a)) * *D2D1::Matrix3x2F::ReinterpretBaseType(&kept);
    dc->SetTransform(card);

    // Six widening layers of faint black make a soft shadow 8 DIP under the card.
    for (int n = 6; n >= 1; --n) {
        // At scale 1 the layers reach from 15 down to 2.5 pixels beyond the card. They overlap
        // most close to it, where six of them add up to about 0.19 opacity at full fade, and they
        // thin out towards the rim.
        const float e = 2.5f * static_cast<float>(n) * s;
        FillRounded(D2D1_RECT_F{L - e, T - e + 8 * s, R + e, B + e + 8 * s}, e + 14 * s,
                    D2D1_COLOR_F{0, 0, 0, 0.035f * a});
    }

    const D2D1_COLOR_F& base = ThemeColour(theme, kBackgroundSlot);
    const D2D1_COLOR_F& layer = ThemeColour(theme, kLayerSlot);
    // The layer colour may be translucent, so it is blended over the background by hand. The fill
    // then has only the fade as its alpha, and a fully open card does not let the window show
    // through. A layer alpha of 0.25 takes three quarters from the background.
    const float mix = std::clamp(layer.a, 0.0f, 1.0f);
    const D2D1_COLOR_F fill{(1 - mix) * base.r + mix * layer.r, (1 - mix) * base.g + mix * layer.g,
                            (1 - mix) * base.b + mix * layer.b, a};
    const float line = std::max(s, 1.0f);
    FillRounded(rect, 14 * s, fill);
    StrokeRounded(rect, 14 * s, Slot(theme, kBorderSlot, a), line);

    const float wheelRight = L + kPopupListDrawWheelColumnShare * w;
    // The centre line leaves out the 40 DIP footer band. PointerUp measures clicks from the same
    // line, so the two must stay equal.
    const float cy = (T + B - 40 * s) / 2;
    // The clip is pushed under the card's transform, before any row sets its own, so tilted rows
    // are cut at the wheel column and above the footer.
    dc->PushAxisAlignedClip(D2D1_RECT_F{L, T, wheelRight, B - 40 * s}, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    const D2D1_RECT_F band{L + 12 * s, cy - 29 * s, wheelRight - 12 * s, cy + 29 * s};
    FillRounded(band, 10 * s, Slot(theme, kAccentSlot, 0.1f * a));
    StrokeRounded(band, 10 * s, Slot(theme, kAccentSlot, 0.38f * a), line);
    FillRounded(D2D1_RECT_F{L + 11 * s, cy - 15 * s, L + 15 * s, cy + 15 * s}, 2 * s, Slot(theme, kAccentSlot, a));

    // The farthest rows first, so that the centre row lies over its neighbours.
    std::vector<int32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Being stable, the sort keeps index order between equally distant rows: at position 1.5 rows
    // 1 and 2 tie, and row 2 is drawn last.
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        return std::fabs(static_cast<float>(x) - position) > std::fabs(static_cast<float>(y) - position);
    });
    for (const int32_t i : order) DrawWheelRow(theme, i, a);
    dc->SetTransform(card);
    dc->PopAxisAlignedClip();

    const float x0 = wheelRight;
    // Room for the sort controls. At scale 1 the preview then ends 142 above the card's bottom,
    // while the first caption starts 133 above it, leaving a gap of 9.
    const float h = sortMode ? 98 * s : 0.0f;
    const D2D1_RECT_F area{x0 + 22 * s, T + 22 * s, R - 22 * s, B - 44 * s - h};
    // A preview of 40 DIP or less in either direction is left out, because its margins would use
    // up most of it.
    if (area.right - area.left > 40 * s && area.bottom - area.top > 40 * s) {
        FillRounded(area, 12 * s, Slot(theme, kTextSlot, 0.035f * a));
        dc->PushAxisAlignedClip(area, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        // Tick may have stamped the change slightly later than this reading, so the difference is
        // taken as signed and clamped to 0 below.
        const int64_t e = static_cast<int64_t>(static_cast<uint64_t>(QpcMilliseconds()) - shownChangedAt);
        if (animated && previousIndex >= 0 && e < 320) {
            const float ef = static_cast<float>(std::max<int64_t>(e, 0));
            // The two glows cross over for 300 ms, but the contents take turns so that two lists
            // of text never overlap. The old one fades out during the first 120 ms and the new one
            // fades in over the next 150. At 60 ms the old content is at half strength, and at 195
            // ms the new one is.
            const float t = std::clamp(ef / 300.0f, 0.0f, 1.0f);
            DrawPreviewGlow(theme, area, previousIndex, (1 - t) * a);
            DrawPreviewGlow(theme, area, shownIndex, t * a);
            if (ef < 120) {
                DrawPreview(theme, area, previousIndex, (1 - ef / 120.0f) * a);
            } else {
                DrawPreview(theme, area, shownIndex, std::clamp((ef - 120) / 150.0f, 0.0f, 1.0f) * a);
            }
        } else {
            DrawPreviewGlow(theme, area, shownIndex, a);
            DrawPreview(theme, area, shownIndex, a);
        }
        dc->PopAxisAlignedClip();
    }

    if (sortMode) DrawSortControls(theme, a);
    DrawFooter(theme, a);

    dc->SetTransform(kept);
    // The scratch holds plain pointers, and the brush is released when this method returns, so
    // they are cleared here.
    g_scratch = DrawScratch{};
}

// Draws one row as if it lay on a drum seen from the front. The distance from the centre becomes
// an angle, and the angle gives the row's height on the drum, its shrinking and its squashing. The
// row is then drawn flat around y = 0, and the transform does the rest.
void PopupList::DrawWheelRow(const Theme& theme, int32_t i, float a) {
    const float s = scale;
    const float d = static_cast<float>(i) - position;
    // With 32 degrees to a row, the limit of 88 is reached 2.75 rows from the centre, so at most a
    // handful of rows get any further however long the list is.
    if (std::fabs(kPopupListDrawRowAngleDegrees * d) >= kHiddenAngleDegrees) return;
    // Opacity falls by 0.22 for each row of distance: the next row has 0.78 and the one after it
    // 0.56, both times the card's own fade.
    const float r = std::max(0.0f, 1.0f - 0.22f * std::fabs(d)) * a;
    if (r <= 0.01f) return;
    const float theta = kPopupListDrawRowAngleDegrees * d * std::numbers::pi_v<float> / 180.0f;
    // Perspective: a row turned away lies deeper and shrinks. One row off, the depth is about 17.5
    // DIP, so the factor is 520 / 537.5, or 0.97.
    const float p = kViewDistance * s / (kViewDistance * s + (1 - std::cos(theta)) * kPopupListDrawWheelRadius * s);
    // The tilt shortens the height further, to about 0.82 of the full size one row from the
    // centre.
    const float v = p * std::cos(theta);
    if (v <= 0.05f) return;

    const float L = rect.left, w = rect.right - rect.left;
    const float cx = (2 * L + kPopupListDrawWheelColumnShare * w) / 2;
    const float cy = (rect.top + rect.bottom - 40 * s) / 2;
    ID2D1DeviceContext* dc = g_scratch.dc;
    D2D1_MATRIX_3X2_F card{};
    dc->GetTransform(&card);
    // Shifting by cx * (1 - p) keeps the column's middle in place while the width shrinks.
    // Vertically, the row's own zero line moves to its point on the drum, about 59 DIP below the
    // centre for the next row.
    const D2D1::Matrix3x2F drum(p, 0, 0, v, cx * (1 - p), cy + std::sin(theta) * kPopupListDrawWheelRadius * s * p);
    dc->SetTransform(drum * *D2D1::Matrix3x2F::ReinterpretBaseType(&card));

    const PopupListRow& row = rows[static_cast<size_t>(i)];
    // SelectedIndex clamps, so the end row stays highlighted while the wheel is pulled past it.
    const bool selected = i == SelectedIndex();
    const D2D1_RECT_F tile{L + 24 * s, -16 * s, L + 56 * s, 16 * s};
    FillRounded(tile, 8 * s, Slot(theme, kTextSlot, 0.06f * r));
    const float mx = (tile.left + tile.right) / 2;
    const D2D1_RECT_F icon{mx - 9 * s, -9 * s, mx + 9 * s, 9 * s};
    fluent::DrawIconGeometry(dc, Brush(Slot(theme, selected ? kAccentSlot : kSecondarySlot, r)), strokeStyle.Get(),
                             row.icon, icon, 1.0f);

    // The right limit for the title and subtitle. A badge moves it left by its text width plus 26
    // DIP, which is 16 of padding and a gap of 10, so the text beside it is cut before the pill.
    float e = L + kPopupListDrawWheelColumnShare * w - 24 * s;
    if (!sortMode && !row.badge.empty()) {
        const float bw = MeasureTextWidth(row.badge, bodyFormat.Get());
        FillRounded(D2D1_RECT_F{e - bw - 16 * s, -10 * s, e, 10 * s}, 10 * s,
                    selected ? Slot(theme, kAccentSlot, 0.14f * r) : Slot(theme, kTextSlot, 0.07f * r));
        // The text box runs on to the pill's right edge, 8 DIP wider than the measured text, so
        // rounding cannot make the badge end in an ellipsis.
        Text(row.badge, D2D1_RECT_F{e - bw - 8 * s, -10 * s, e, 10 * s}, bodyFormat.Get(),
             Slot(theme, selected ? kAccentSlot : kSecondarySlot, r));
        e -= bw + 26 * s;
    }
    Text(row.title, D2D1_RECT_F{L + 68 * s, -21 * s, e, 0}, titleFormat.Get(), Slot(theme, kTextSlot, r));
    std::wstring subtitle = row.subtitle;
    if (i == currentIndex && !currentLabel.empty()) {
        subtitle = subtitle.empty() ? currentLabel : currentLabel + L" \u00B7 " + subtitle;
    }
    Text(subtitle, D2D1_RECT_F{L + 68 * s, s, e, 19 * s}, bodyFormat.Get(), Slot(theme, kSecondarySlot, r));

    // Put back for the next row, which reads the current transform as its base. The early returns
    // above happen before the transform is changed.
    dc->SetTransform(card);
}

void PopupList::DrawPreviewGlow(const Theme& theme, const D2D1_RECT_F& area, int32_t k, float g) {
    // The shown index is still -1 if a draw comes before the first Tick after Show, and an index
    // from former content may exceed the rows. Both simply draw nothing.
    if (k < 0 || static_cast<size_t>(k) >= rows.size() || g <= 0.01f) return;
    const D2D1_COLOR_F& bg = ThemeColour(theme, kBackgroundSlot);
    // A background whose three channels sum to less than 1.5 is taken as dark and gets the
    // stronger glow.
    const float q = bg.r + bg.g + bg.b < 1.5f ? 0.55f : 0.35f;
    const float aw = area.right - area.left, ah = area.bottom - area.top;
    struct Glow {
        uint32_t colour;
        float cx, cy, rx, ry;
    };
    const PopupListRow& row = rows[static_cast<size_t>(k)];
    // Centres and radii are fractions of the preview area, so the two spots, one at the upper left
    // and one at the lower right, stretch with it.
    const Glow glows[] = {{row.glowColor, 0.30f, 0.32f, 0.62f, 0.72f}, {row.glowColor2, 0.76f, 0.80f, 0.55f, 0.62f}};
    ID2D1DeviceContext* dc = g_scratch.dc;
    for (const Glow& glow : glows) {
        // The outer stop keeps the colour and drops only the alpha, so the glow thins out instead
        // of turning towards black.
        const D2D1_GRADIENT_STOP stops[] = {{0.0f, FromRgb(glow.colour, q * g)}, {1.0f, FromRgb(glow.colour, 0.0f)}};
        ComPtr<ID2D1GradientStopCollection> collection;
        if (FAILED(dc->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection)))
            continue;
        ComPtr<ID2D1RadialGradientBrush> radial;
        const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES properties{
            D2D1_POINT_2F{area.left + glow.cx * aw, area.top + glow.cy * ah}, D2D1_POINT_2F{0, 0}, glow.rx * aw,
            glow.ry * ah};
        if (FAILED(dc->CreateRadialGradientBrush(properties, collection.Get(), &radial))) continue;
        const float radius = 12 * scale;
        // Each glow fills the whole rounded area with the same 12 DIP corners as the panel below,
        // so no square corner shows.
        dc->FillRoundedRectangle(D2D1::RoundedRect(area, radius, radius), radial.Get());
    }
}

void PopupList::DrawPreview(const Theme& theme, const D2D1_RECT_F& area, int32_t k, float g) {
    if (k < 0 || static_cast<size_t>(k) >= rows.size() || g <= 0.01f) return;
    const float s = scale;
    const PopupListRow& row = rows[static_cast<size_t>(k)];
    const float x = area.left + 14 * s;
    float y = area.top + 12 * s;
    const float W = area.right - area.left - 28 * s;

    // Draws one bar covering the share `u` of the width and moves `y` down by 20 DIP. It captures
    // `y` by reference, so the fit checks in the loops below see the new height.
    const auto placeholder = [&](float u, uint32_t colour) {
        FillRounded(D2D1_RECT_F{x, y, x + u * W, y + 15 * s}, 4 * s, Slot(theme, kTextSlot, 0.08f * g));
        FillRounded(D2D1_RECT_F{x + 4 * s, y + 3.5f * s, x + 12 * s, y + 11.5f * s}, 2 * s, FromRgb(colour, g));
        y += 20 * s;
    };

    if (sortMode) {
        const int32_t mode = std::clamp(foldersMode, 0, 2);
        // Clamping the mode and reducing the direction to 0 or 1 keeps the index within 0 to 5.
        // The second direction with mode 2 gives 1 * 3 + 2 = 5.
        const auto& entries = row.samples[static_cast<size_t>((direction != 0 ? 1 : 0) * 3 + mode)];
        for (const PopupListSampleEntry& entry : entries) {
            // Stops at the first entry that would not fit whole, so no line is sliced by the clip.
            if (y + 20 * s > area.bottom - 6 * s) break;
            FillRounded(D2D1_RECT_F{x, y + 5 * s, x + 11 * s, y + 16 * s}, 3 * s, FromRgb(entry.colour, g));
            // The detail takes what it needs up to 55 % of the width and the name gets the rest.
            // At scale 1 with a width of 200, a long detail is held to 110 and the name keeps 64
            // between its square and the gap.
            const float t = std::min(0.55f * W, MeasureTextWidth(entry.detail, bodyFormat.Get()));
            Text(entry.detail, D2D1_RECT_F{x + W - t, y, x + W + 2 * s, y + 21 * s}, bodyFormat.Get(),
                 Slot(theme, kAccentSlot, g));
            Text(entry.name, D2D1_RECT_F{x + 18 * s, y, x + W - t - 8 * s, y + 21 * s}, bodyFormat.Get(),
                 Slot(theme, kTextSlot, g));
            y += 22 * s;
        }
        return;
    }
    if (row.groups.empty()) {
        // A flat listing: bars of varied length.
        for (int k2 = 0; k2 < 11; ++k2) {
            if (!(y + 15 * s < area.bottom - 8 * s)) break;
            // The lengths look irregular but depend only on the index, so they hold still from
            // frame to frame. They range from 58 to 95 %: the first bars get 58, 95 and 94.
            const int o = 37 * k2;
            placeholder(static_cast<float>(o % 38 + 58) / 100.0f,
                        kPreviewPalette[static_cast<size_t>(k2) % kPaletteSize]);
        }
        return;
    }
    for (size_t j = 0; j < row.groups.size(); ++j) {
        if (y + 24 * s > area.bottom - 8 * s) break;
        const PopupListGroupPreview& group = row.groups[j];
        const float nw = MeasureTextWidth(group.name, groupHeaderFormat.Get());
        // A long name is cut at the preview's width. The count and the rule are placed by the full
        // measured width, so they then fall outside: the clip hides the count and the check below
        // skips the rule.
        Text(group.name, D2D1_RECT_F{x, y, x + std::min(W, nw + 2 * s), y + 20 * s}, groupHeaderFormat.Get(),
             Slot(theme, kAccentSlot, g));
        const std::wstring count = std::to_wstring(group.count);
        const float cw = MeasureTextWidth(count, bodyFormat.Get());
        Text(count, D2D1_RECT_F{x + nw + 6 * s, y, x + nw + 8 * s + cw, y + 20 * s}, bodyFormat.Get(),
             Slot(theme, kSecondarySlot, g));
        const float ruleLeft = x + nw + cw + 14 * s;
        if (ruleLeft < x + W) {
            FillRounded(D2D1_RECT_F{ruleLeft, y + 10 * s, x + W, y + 10 * s + std::max(s, 1.0f)}, 0.0f,
                        Slot(theme, kAccentSlot, 0.3f * g));
        }
        y += 24 * s;
        // No more than two bars stand for a group, and a count of zero or less draws the header
        // alone.
        const int shown = std::min(group.count, 2);
        const int ji = static_cast<int>(j);
        for (int i = 0; i < shown; ++i) {
            if (!(y + 15 * s < area.bottom - 8 * s)) break;
            // Again fixed by the indices, from 52 to 93 % of the width. The second bar of the
            // second group gives (13 + 29) % 42 = 0, hence 52 %, and takes colour 3 of the
            // palette.
            placeholder(static_cast<float>((13 * ji + 29 * i) % 42 + 52) / 100.0f,
                        kPreviewPalette[static_cast<size_t>(2 * ji + i) % kPaletteSize]);
        }
        y += 4 * s;
    }
}

void PopupList::DrawSortControls(const Theme& theme, float a) {
    const float s = scale;
    const int32_t shown = SelectedIndex();
    // The order labels belong to the row under the centre, so they change as the wheel turns and
    // not only when a row is chosen.
    const PopupListRow* row = rows.empty() ? nullptr : &rows[static_cast<size_t>(shown)];
    for (int control = 0; control < 2; ++control) {
        const D2D1_RECT_F whole = SegmentRect(control, -1);
        Text(control == 0 ? directionCaption : foldersCaption,
             D2D1_RECT_F{whole.left + 2 * s, whole.top - 17 * s, whole.right, whole.top - s}, bodyFormat.Get(),
             Slot(theme, kSecondarySlot, a));
        FillRounded(whole, 8 * s, Slot(theme, kTextSlot, 0.05f * a));
        const int count = control == 0 ? 2 : 3;
        const int selected = control == 0 ? (direction != 0 ? 1 : 0) : std::clamp(foldersMode, 0, 2);
        // The highlight and the labels come from SegmentRect, as do the hit tests in PointerDown,
        // so what is drawn is what can be pressed. An out-of-range folders mode is shown clamped
        // without changing the stored value.
        FillRounded(SegmentRect(control, selected), 6 * s, Slot(theme, kAccentSlot, 0.18f * a));
        for (int i = 0; i < count; ++i) {
            std::wstring label;
            if (control == 1) {
                label = foldersLabels[static_cast<size_t>(i)];
            } else if (row != nullptr) {
                label = (i == 0 ? L"\u2191 " : L"\u2193 ") + row->directionLabels[static_cast<size_t>(i)];
            }
            Text(label, SegmentRect(control, i), segmentFormat.Get(),
                 Slot(theme, i == selected ? kAccentSlot : kSecondarySlot, a));
        }
    }
}

void PopupList::DrawFooter(const Theme& theme, float a) {
    const float s = scale;
    const float L = rect.left, R = rect.right, B = rect.bottom;
    const float y0 = B - 32 * s, y1 = B - 12 * s;
    // The right limit for the key hints; the chip, when there is one, takes its space from here
    // first.
    float c = R - 22 * s;

    // Cleared on every draw and set again only with the chip, so HitFooterAction cannot match a
    // chip that is no longer shown. Pointer tests therefore go by the last frame drawn.
    footerActionRect = D2D1_RECT_F{};
    if (!footerAction.empty() && !sortMode) {
        const float cw = MeasureTextWidth(footerAction, bodyFormat.Get()) + 20 * s;
        const D2D1_RECT_F chip{c - cw, y0 - 5 * s, c, y1 + 5 * s};
        FillRounded(chip, 6 * s, Slot(theme, kAccentSlot, (footerActionHover ? 0.18f : 0.09f) * a));
        // The box extends through the chip's right padding, which leaves 10 DIP of slack against
        // an unwanted ellipsis.
        Text(footerAction, D2D1_RECT_F{c - cw + 10 * s, y0, c, y1}, bodyFormat.Get(), Slot(theme, kAccentSlot, a));
        footerActionRect = chip;
        c -= cw + 10 * s;
    }

    struct Item {
        bool key;
        std::wstring text;
    };
    const std::wstring dot = L"  \u00B7";
    std::vector<Item> full{{true, L"\u2191"}, {true, L"\u2193"}, {false, scrollHint + dot}};
    if (sortMode) {
        full.push_back({true, L"\u2190"});
        full.push_back({true, L"\u2192"});
        full.push_back({false, directionCaption + dot});
    }
    full.push_back({true, L"Enter"});
    full.push_back({false, applyHint + dot});
    full.push_back({true, L"Esc"});
    full.push_back({false, cancelHint});
    const std::vector<Item> compact{{true, L"\u2191"}, {true, L"\u2193"},  {false, L"\u00B7"},
                                    {true, L"Enter"},  {false, L"\u00B7"}, {true, L"Esc"}};

    const auto widthOf = [&](const Item& item) {
        // A key cap has 12 DIP of padding and is at least 20 wide, so single arrows do not end up
        // narrower than they are tall.
        if (item.key) return std::max(MeasureTextWidth(item.text, keyCapFormat.Get()) + 12 * s, 20 * s);
        return MeasureTextWidth(item.text, bodyFormat.Get());
    };
    const auto totalOf = [&](const std::vector<Item>& items) {
        float total = 0;
        for (const Item& item : items) total += widthOf(item);
        // The gaps lie between items, one fewer than the items. The size is tested first because
        // subtracting from an unsigned zero would wrap.
        return total + 4 * s * static_cast<float>(items.size() > 0 ? items.size() - 1 : 0);
    };
    const float left = L + 16 * s;
    // The full hints are used only if they fit whole between the left margin and the chip;
    // otherwise the short form keeps the keys and drops the words.
    const std::vector<Item>& items = totalOf(full) <= c - left ? full : compact;

    float x = left;
    for (const Item& item : items) {
        const float width = widthOf(item);
        // Even the short form may be too wide, so drawing ends before the first item that would
        // run into the chip. Half a pixel is allowed for rounding in the summed widths.
        if (x + width > c + 0.5f) break;
        if (item.key) {
            const D2D1_RECT_F cap{x, y0, x + width, y1};
            StrokeRounded(cap, 4 * s, Slot(theme, kSecondarySlot, 0.45f * a), std::max(s, 1.0f));
            Text(item.text, cap, keyCapFormat.Get(), Slot(theme, kSecondarySlot, a));
        } else {
            Text(item.text, D2D1_RECT_F{x, y0, x + width + 2 * s, y1}, bodyFormat.Get(),
                 Slot(theme, kSecondarySlot, a));
        }
        // The same 4 DIP gap as in totalOf; if they differed, the choice between the two forms
        // would no longer match what is drawn.
        x += width + 4 * s;
    }
}

}  // namespace quorl::ui
