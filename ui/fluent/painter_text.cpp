// The painter's text pipeline and icons. A text goes to the first of three drawers that takes it: the
// vector fallback of single icon-font glyphs (the icon font may be missing), the zintra engine, and a
// cached DirectWrite layout.

#include "ui/fluent/painter.h"

#include "ui/graphics/compositor.h"
#include "ui/fluent/icon_geometry.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <algorithm>

namespace quorl::ui::fluent {
namespace {

constexpr D2D1_COLOR_F kOpaqueWhite{1, 1, 1, 1};

// The painter's alignment codes (0 leading, 1 centre, 2 trailing) as DirectWrite's, whose order differs.
DWRITE_TEXT_ALIGNMENT ToDirectWrite(int alignment) {
    switch (alignment) {
        case 1: return DWRITE_TEXT_ALIGNMENT_CENTER;
        case 2: return DWRITE_TEXT_ALIGNMENT_TRAILING;
        default: return DWRITE_TEXT_ALIGNMENT_LEADING;
    }
}

// The side of the square DrawIcon gives an icon geometry.
float IconGeometrySide(IDWriteTextFormat* iconFormat, float scale) {
    return iconFormat ? std::min(1.2f * iconFormat->GetFontSize(), 20.0f * scale) : 18.0f * scale;
}

}  // namespace

void Painter::DrawText(std::wstring_view text, const D2D1_RECT_F& rect, IDWriteTextFormat* format,
                       const D2D1_COLOR_F& colour, int alignment) {
    DrawTextWithTint(text, rect, format, colour, alignment, theme ? theme->background : kOpaqueWhite);
}

void Painter::DrawTextWithTint(std::wstring_view text, const D2D1_RECT_F& rect, IDWriteTextFormat* format,
                               const D2D1_COLOR_F& colour, int alignment, const D2D1_COLOR_F& background) {
    if (!deviceContext || !format || text.empty() || !compositor || !compositor->dwriteFactory) return;
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    const float fontSize = format->GetFontSize();
    ID2D1SolidColorBrush* brush = SharedBrush(colour);
    if (!brush) return;

    if (DrawFallbackGlyph(deviceContext, factory, text, rect, brush, fontSize)) return;

    const D2D1_RECT_F snapped = SnapTextRect(rect);
    const float width = snapped.right - snapped.left;
    const float height = snapped.bottom - snapped.top;
    if (!(width > 0) || !(height > 0)) return;

    const DWRITE_TEXT_ALIGNMENT direct = ToDirectWrite(alignment);
    // High contrast keeps to DirectWrite, whose glyphs take the system colours exactly.
    if (!highContrast &&
        compositor->TryZintraDrawText(text, format, snapped, colour, &background, static_cast<uint32_t>(direct))) {
        return;
    }

    IDWriteTextLayout* layout = GetDrawLayout(compositor, format, text, width, height, direct);
    if (!layout) return;
    deviceContext->DrawTextLayout(D2D1::Point2F(snapped.left, snapped.top), layout, brush,
                                  D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

void Painter::DrawSmallText(std::wstring_view text, D2D1_POINT_2F origin, float maxWidth,
                            const D2D1_COLOR_F& colour) {
    if (!deviceContext) return;
    IDWriteTextLayout* layout = GetMeasureLayout(compositor, SmallTextFormat(), text, maxWidth);
    ID2D1SolidColorBrush* brush = SharedBrush(colour);
    if (layout && brush) deviceContext->DrawTextLayout(origin, layout, brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
}

void Painter::DrawIcon(std::wstring_view glyph, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour,
                       IDWriteTextFormat* iconFormat) {
    if (!deviceContext) return;
    const int id = IconGeometryForGlyph(glyph);
    if (id != 0) {
        EnsureStrokeStyle();
        const D2D1_RECT_F square = CenteredSquare(rect, IconGeometrySide(iconFormat, scale));
        ID2D1SolidColorBrush* brush = SharedBrush(colour);
        if (brush && DrawIconGeometry(deviceContext, brush, strokeStyle.Get(), id, square, 1.0f)) return;
    }
    DrawTextWithTint(glyph, rect, iconFormat, colour, 1, theme ? theme->background : kOpaqueWhite);
}

void Painter::DrawScaledIcon(std::wstring_view glyph, const D2D1_RECT_F& place, const D2D1_COLOR_F& colour,
                             IDWriteTextFormat* iconFormat, float iconScale) {
    if (!deviceContext) return;
    ID2D1SolidColorBrush* brush = SharedBrush(colour);
    IDWriteFactory* factory = compositor ? compositor->dwriteFactory.Get() : nullptr;
    if (!brush) return;
    // The place scaled about its centre: the vector drawings fit it as they fit the place at scale 1.
    const float cx = (place.left + place.right) / 2;
    const float cy = (place.top + place.bottom) / 2;
    const float halfWidth = (place.right - place.left) / 2 * iconScale;
    const float halfHeight = (place.bottom - place.top) / 2 * iconScale;
    const D2D1_RECT_F scaled{cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight};

    // A larger icon is cut at the place's edges, as its text would be.
    deviceContext->PushAxisAlignedClip(place, D2D1_ANTIALIAS_MODE_ALIASED);
    bool drawn = false;
    if (const int id = IconGeometryForGlyph(glyph); id != 0) {
        EnsureStrokeStyle();
        const D2D1_RECT_F square = CenteredSquare(scaled, IconGeometrySide(iconFormat, scale) * iconScale);
        drawn = DrawIconGeometry(deviceContext, brush, strokeStyle.Get(), id, square, 1.0f);
    }
    // Without the icon font the text would come out as the substitute font's box.
    if (!drawn && iconFormat && factory) {
        drawn = DrawFallbackGlyph(deviceContext, factory, glyph, scaled, brush, iconFormat->GetFontSize() * iconScale);
    }
    if (!drawn && iconFormat && factory) {
        // A scaled glyph is a one-off size, so its layout is made here rather than filling the thread's
        // cache with sizes nobody asks for again.
        Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
        if (SUCCEEDED(factory->CreateTextLayout(glyph.data(), static_cast<UINT32>(glyph.size()), iconFormat,
                                                place.right - place.left, place.bottom - place.top, &layout))) {
            layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
            layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            layout->SetFontSize(iconFormat->GetFontSize() * iconScale,
                                DWRITE_TEXT_RANGE{0, static_cast<UINT32>(glyph.size())});
            deviceContext->DrawTextLayout(D2D1::Point2F(place.left, place.top), layout.Get(), brush,
                                          D2D1_DRAW_TEXT_OPTIONS_CLIP);
            drawn = true;
        }
    }
    deviceContext->PopAxisAlignedClip();
    if (!drawn) DrawIcon(glyph, place, colour, iconFormat);
}

void Painter::DrawIconGlyph(std::wstring_view glyph, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour) {
    if (!compositor) return;
    DrawIcon(glyph, rect, colour, compositor->iconFormat.Get());
}

}  // namespace quorl::ui::fluent
