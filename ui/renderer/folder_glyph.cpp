// The program's own two-tone folder, drawn for folders known to be empty instead of the shell's
// icon: a back with its tab and a front, in a 24-unit design for small sizes and a 96-unit design
// with a highlight line for large ones.

#include <wrl/client.h>

#include <functional>

#include "ui/fluent/icon_figures.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

using FigureWriter = fluent::IconFigureWriter;

// The back fills x 2 to 22 and y 4 to 20. Its tab runs along y 4 and drops to the body's top edge
// at y 6 by x 12.
void Back24(FigureWriter& w) {
    w.Begin(2.0f, 6.6f);
    w.ArcTo(4.6f, 4.0f, 2.6f);
    w.LineTo(8.8f, 4.0f);
    w.CurveTo(9.5f, 4.0f, 10.1f, 4.3f, 10.6f, 4.8f);
    w.LineTo(12.0f, 6.0f);
    w.LineTo(19.4f, 6.0f);
    w.ArcTo(22.0f, 8.6f, 2.6f);
    w.LineTo(22.0f, 17.4f);
    w.ArcTo(19.4f, 20.0f, 2.6f);
    w.LineTo(4.6f, 20.0f);
    w.ArcTo(2.0f, 17.4f, 2.6f);
    w.End(true);
}

// The top edge lies at y 8.6, so that 2.6 units of the back stay visible over it. The lower
// corners repeat the back's arcs, which keeps the two outlines together at the bottom.
void Front24(FigureWriter& w) {
    w.Begin(2.0f, 10.4f);
    w.CurveTo(2.0f, 9.4f, 2.8f, 8.6f, 3.8f, 8.6f);
    w.LineTo(20.2f, 8.6f);
    w.CurveTo(21.2f, 8.6f, 22.0f, 9.4f, 22.0f, 10.4f);
    w.LineTo(22.0f, 17.4f);
    w.ArcTo(19.4f, 20.0f, 2.6f);
    w.LineTo(4.6f, 20.0f);
    w.ArcTo(2.0f, 17.4f, 2.6f);
    w.End(true);
}

// The same outer box as the small back times four (8 to 88 by 16 to 80), but not a scaled copy:
// the corners have radius 8 where scaling would give 10.4.
void Back96(FigureWriter& w) {
    w.Begin(8.0f, 24.0f);
    w.ArcTo(16.0f, 16.0f, 8.0f);
    w.LineTo(34.0f, 16.0f);
    w.CurveTo(36.6f, 16.0f, 38.6f, 17.0f, 40.4f, 18.8f);
    w.LineTo(46.0f, 24.0f);
    w.LineTo(80.0f, 24.0f);
    w.ArcTo(88.0f, 32.0f, 8.0f);
    w.LineTo(88.0f, 72.0f);
    w.ArcTo(80.0f, 80.0f, 8.0f);
    w.LineTo(16.0f, 80.0f);
    w.ArcTo(8.0f, 72.0f, 8.0f);
    w.End(true);
}

void Front96(FigureWriter& w) {
    w.Begin(8.0f, 40.0f);
    w.ArcTo(14.0f, 34.0f, 6.0f);
    w.LineTo(82.0f, 34.0f);
    w.ArcTo(88.0f, 40.0f, 6.0f);
    w.LineTo(88.0f, 72.0f);
    w.ArcTo(80.0f, 80.0f, 8.0f);
    w.LineTo(16.0f, 80.0f);
    w.ArcTo(8.0f, 72.0f, 8.0f);
    w.End(true);
}

D2D1_COLOR_F Rgb(int r, int g, int b, float a = 1.0f) { return D2D1::ColorF(r / 255.0f, g / 255.0f, b / 255.0f, a); }

}  // namespace

// Builds the four shapes on first use and keeps them. A failure returns false and leaves the
// members as they were, so the next draw tries again.
bool MainRenderer::MakeFolderGlyphs() {
    if (folderGlyphs[0] && folderGlyphs[1] && folderGlyphs[2] && folderGlyphs[3]) return true;
    if (!compositor || !compositor->d2dFactory) return false;
    ID2D1Factory1* factory = compositor->d2dFactory.Get();
    // Where the factory would store the rounded corners as straight chords, they are written as curves.
    const bool arcsAsBeziers = !fluent::GeometrySinkKeepsArcs(factory);
    // The order is a contract with DrawFolderGlyph, which picks 0 and 1 for the small back and
    // front, 2 and 3 for the large ones.
    const std::function<void(FigureWriter&)> figures[] = {Back24, Front24, Back96, Front96};
    std::array<ComPtr<ID2D1PathGeometry>, 4> made;
    for (size_t i = 0; i < made.size(); ++i) {
        ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(factory->CreatePathGeometry(&made[i])) || FAILED(made[i]->Open(&sink))) return false;
        FigureWriter writer(sink.Get(), true, arcsAsBeziers);
        figures[i](writer);
        // A path geometry can be drawn only after its sink is closed, and Close also reports
        // errors made while the figure was written.
        if (FAILED(sink->Close())) return false;
    }
    folderGlyphs = std::move(made);
    return true;
}

// Draws the glyph with its design square at x, y and `size` pixels wide. The negated comparisons
// also turn away a NaN size or opacity.
void MainRenderer::DrawFolderGlyph(float x, float y, float size, const Theme& theme, float opacity) {
    if (!compositor || !compositor->deviceContext || !(size > 0.0f) || !(opacity > 0.0f)) return;
    if (!MakeFolderGlyphs()) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    // Half a DIP of slack lets a 48 DIP icon take the large design even when its size was rounded
    // down: at scale 1.25 the limit is 59.375 pixels and the icon has 60.
    const bool fine = size >= 47.5f * s;
    const float units = fine ? 96.0f : 24.0f;
    ID2D1PathGeometry* back = folderGlyphs[fine ? 2 : 0].Get();
    ID2D1PathGeometry* front = folderGlyphs[fine ? 3 : 1].Get();
    ID2D1SolidColorBrush* brush = SolidBrush(folderGlyphBrush, ThemeColour(theme, 1));
    if (!brush) return;

    D2D1_MATRIX_3X2_F saved;
    dc->GetTransform(&saved);
    const float k = size / units;
    // Scale comes first, then the offset, then the caller's transform, so the glyph follows
    // whatever the caller has set. At size 48 and scale 1, k is 0.5 and the design's corner (88,
    // 80) lands at x + 44, y + 40.
    dc->SetTransform(D2D1::Matrix3x2F::Scale(k, k) * D2D1::Matrix3x2F::Translation(x, y) * saved);
    // The front overlaps the back, so fading has to happen on the finished pair; with translucent
    // brushes the back would show through the front.
    const bool layered = opacity < 0.999f;
    if (layered) {
        dc->PushLayer(D2D1::LayerParameters1(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                             D2D1::IdentityMatrix(), opacity),
                      nullptr);
    }
    if (highContrast) {
        // One device pixel (one DIP at least) in design units.
        const float stroke = std::max(s, 1.0f) * units / size;
        // The back is outlined first; the front's fill in the background colour then hides the
        // lines behind it before its own outline is drawn.
        dc->DrawGeometry(back, brush, stroke);
        brush->SetColor(ThemeColour(theme, 0));
        dc->FillGeometry(front, brush);
        brush->SetColor(ThemeColour(theme, 1));
        dc->DrawGeometry(front, brush, stroke);
    } else {
        const D2D1_COLOR_F& text = ThemeColour(theme, 1);
        // The theme is judged by the luminance of its text: white text gives 1.0 and so a dark
        // theme, black text gives 0.
        const bool dark = 0.2126f * text.r + 0.7152f * text.g + 0.0722f * text.b > 0.5f;
        brush->SetColor(dark ? Rgb(95, 110, 136) : Rgb(127, 141, 166));
        dc->FillGeometry(back, brush);
        brush->SetColor(dark ? Rgb(128, 144, 171) : Rgb(163, 175, 195));
        dc->FillGeometry(front, brush);
        if (fine) {
            brush->SetColor(dark ? Rgb(154, 168, 192, 0.7f) : Rgb(195, 204, 218, 0.7f));
            // With a width of 1.6 the line covers y 36.4 to 38, just inside the front's top edge
            // at 34.
            dc->DrawLine(D2D1::Point2F(13.0f, 37.2f), D2D1::Point2F(83.0f, 37.2f), brush, 1.6f);
        }
    }
    if (layered) dc->PopLayer();
    dc->SetTransform(saved);
}

}  // namespace quorl::ui
