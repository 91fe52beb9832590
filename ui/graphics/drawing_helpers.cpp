#include "ui/graphics/drawing_helpers.h"

#include "ui/graphics/material_effects.h"

#include <d2d1effects.h>
#include <wrl/client.h>

#include <algorithm>

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

void DrawShadow(ID2D1DeviceContext* dc, ID2D1Image* shape, float standardDeviation, float offsetY,
                const D2D1_COLOR_F& colour) {
    if (!dc || !shape || colour.a <= 0) return;
    ComPtr<ID2D1Effect> shadow;
    if (FAILED(dc->CreateEffect(CLSID_D2D1Shadow, &shadow)) || !shadow) return;
    shadow->SetInput(0, shape);
    shadow->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, standardDeviation);
    const D2D1_VECTOR_4F rgba{colour.r, colour.g, colour.b, colour.a};
    shadow->SetValue(D2D1_SHADOW_PROP_COLOR, rgba);
    DrawEffectOutput(dc, shadow.Get(), D2D1_POINT_2F{0, offsetY}, D2D1_INTERPOLATION_MODE_LINEAR,
                     D2D1_COMPOSITE_MODE_SOURCE_OVER);
}

void DrawElevatedCard(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, float radius, const CardColors& colours,
                      float scale, bool flat) {
    if (!dc || !(rect.right > rect.left) || !(rect.bottom > rect.top)) return;
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(dc->CreateSolidColorBrush(colours.fill, &brush)) || !brush) return;
    const D2D1_ROUNDED_RECT card{rect, radius, radius};
    const D2D1_ROUNDED_RECT border{{rect.left + 0.5f, rect.top + 0.5f, rect.right - 0.5f, rect.bottom - 0.5f},
                                   radius - 0.5f, radius - 0.5f};
    D2D1_COLOR_F fill = colours.fill;
    if (!flat) {
        // What lies beneath the card is copied before its shadows darken it.
        const float d = 16 * scale;
        CapturedRegion beneath;
        const bool captured = CaptureTargetRegion(dc, rect, 2 * d, beneath);
        // One command list holds the card's shape for both shadows. Where command lists do not record
        // (Wine), the list is empty and the shadows draw nothing; the card still gets its fill and border.
        ComPtr<ID2D1CommandList> shape;
        if (SUCCEEDED(dc->CreateCommandList(&shape)) && shape) {
            ComPtr<ID2D1Image> target;
            dc->GetTarget(&target);
            dc->SetTarget(shape.Get());
            brush->SetColor(D2D1_COLOR_F{0, 0, 0, 1});
            dc->FillRoundedRectangle(card, brush.Get());
            dc->SetTarget(target.Get());
            if (SUCCEEDED(shape->Close())) {
                DrawShadow(dc, shape.Get(), 8 * scale, 6 * scale, colours.shadowLarge);
                DrawShadow(dc, shape.Get(), 1 * scale, 0.5f * scale, colours.shadowSmall);
            }
        }
        // Over the material the card is translucent; where the material cannot be made (a refused
        // capture, or a system without the blur, as under Wine) it keeps its opaque colour.
        if (captured && DrawCardMaterial(dc, beneath, rect, radius, colours.dark, d)) fill = colours.fillOverMaterial;
    }
    brush->SetColor(fill);
    dc->FillRoundedRectangle(card, brush.Get());
    brush->SetColor(colours.border);
    dc->DrawRoundedRectangle(border, brush.Get(), 1.0f);
}

void AddCornerArc(fluent::IconFigureWriter& writer, float x, float y, float radius, D2D1_SWEEP_DIRECTION sweep) {
    if (radius >= 0.5f) {
        writer.ArcTo(x, y, radius, sweep);
    } else {
        writer.LineTo(x, y);
    }
}

HRESULT RoundedRectGeometry(ID2D1Factory* factory, const D2D1_RECT_F& rect, const CornerRadii& radii,
                            ID2D1Geometry** out) {
    if (!factory || !out) return E_POINTER;
    *out = nullptr;
    const float w = rect.right - rect.left;
    const float h = rect.bottom - rect.top;
    if (!(w >= 2) || !(h >= 2)) return E_INVALIDARG;
    const float a = std::min({radii.topRadius, w / 2, h / 2});
    if (!radii.flaredBottom) {
        ComPtr<ID2D1RoundedRectangleGeometry> rounded;
        const HRESULT hr = factory->CreateRoundedRectangleGeometry(D2D1_ROUNDED_RECT{rect, a, a}, &rounded);
        if (FAILED(hr)) return hr;
        *out = rounded.Detach();
        return S_OK;
    }
    const float b = std::min({radii.bottomRadius, w / 2, h / 2});
    ComPtr<ID2D1PathGeometry> path;
    HRESULT hr = factory->CreatePathGeometry(&path);
    if (FAILED(hr)) return hr;
    ComPtr<ID2D1GeometrySink> sink;
    hr = path->Open(&sink);
    if (FAILED(hr)) return hr;
    // Where the factory would store an arc as its chord, the corners are written as Bezier arcs.
    fluent::IconFigureWriter writer(sink.Get(), true, !fluent::GeometrySinkKeepsArcs(factory));
    constexpr auto kClockwise = D2D1_SWEEP_DIRECTION_CLOCKWISE;
    constexpr auto kCounter = D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE;
    writer.Begin(rect.left - b, rect.bottom);
    AddCornerArc(writer, rect.left, rect.bottom - b, b, kCounter);
    writer.LineTo(rect.left, rect.top + a);
    AddCornerArc(writer, rect.left + a, rect.top, a, kClockwise);
    writer.LineTo(rect.right - a, rect.top);
    AddCornerArc(writer, rect.right, rect.top + a, a, kClockwise);
    writer.LineTo(rect.right, rect.bottom - b);
    AddCornerArc(writer, rect.right + b, rect.bottom, b, kCounter);
    writer.End(true);
    hr = sink->Close();
    if (FAILED(hr)) return hr;
    *out = path.Detach();
    return S_OK;
}

void FillRoundedRectGeometry(ID2D1RenderTarget* dc, ID2D1Brush* brush, const D2D1_RECT_F& rect,
                             const CornerRadii& radii) {
    if (!dc || !brush) return;
    ComPtr<ID2D1Factory> factory;
    dc->GetFactory(&factory);
    ComPtr<ID2D1Geometry> geometry;
    if (SUCCEEDED(RoundedRectGeometry(factory.Get(), rect, radii, &geometry))) dc->FillGeometry(geometry.Get(), brush);
}

void FillRoundedRectEdgeBand(ID2D1DeviceContext* dc, ID2D1Brush* brush, const D2D1_RECT_F& rect,
                             const CornerRadii& radii, float thickness, bool bottomEdge) {
    if (!dc || !brush || !(thickness >= 0.5f)) return;
    ComPtr<ID2D1Factory> factory;
    dc->GetFactory(&factory);
    ComPtr<ID2D1Geometry> geometry;
    if (FAILED(RoundedRectGeometry(factory.Get(), rect, radii, &geometry))) return;
    const D2D1_RECT_F band{rect.left - radii.bottomRadius, bottomEdge ? rect.bottom - thickness : rect.top,
                           rect.right + radii.bottomRadius, bottomEdge ? rect.bottom : rect.top + thickness};
    // The outline filled under an axis-aligned clip of the band paints exactly the band's part of the outline.
    // A layer with the outline as geometric mask would give the same pixels, but some Direct2D implementations
    // (Wine's) ignore the mask and paint the whole band.
    dc->PushAxisAlignedClip(band, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    dc->FillGeometry(geometry.Get(), brush);
    dc->PopAxisAlignedClip();
}

}  // namespace quorl::ui
