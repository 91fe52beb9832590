// Rectangle fills, the file-name drawer, arcs and trimmed one-line text, and the renderer's glyph, icon
// button and clipped text drawers with the brushes and stroke style they draw with.

#include "ui/renderer/primitives.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/fluent/icon_figures.h"
#include "ui/fluent/icon_geometry.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The longest extension, its dot included, that a name keeps in sight.
constexpr size_t kKeptExtensionLength = 12;

// `text` in the box as one cached layout with the format's alignments; DrawText when no layout can be
// made.
void DrawLine(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format, ID2D1Brush* brush,
              std::wstring_view text, const D2D1_RECT_F& box, D2D1_DRAW_TEXT_OPTIONS options) {
    // The layout has the size of the box and is drawn from its top left corner. It takes the
    // alignments the format has at this moment, so a caller may change them around the call. The
    // final `false` asks for no trimming, and the layout is not released here.
    if (IDWriteTextLayout* layout = fluent::GetLineLayout(factory, format, text, box.right - box.left,
                                                          box.bottom - box.top, format->GetTextAlignment(),
                                                          format->GetParagraphAlignment(), false)) {
        dc->DrawTextLayout(D2D1::Point2F(box.left, box.top), layout, brush, options);
        return;
    }
    // DrawText gets pointer and length, so a view into a longer string works without a terminating
    // zero.
    dc->DrawText(text.data(), static_cast<UINT32>(text.size()), format, box, brush, options,
                 DWRITE_MEASURING_MODE_NATURAL);
}

// One line of `text` trimmed with an ellipsis into the width, paragraph centred in the height; the plain
// clipped text when no layout can be made.
void DrawTrimmedInto(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format, ID2D1Brush* brush,
                     std::wstring_view text, float x, float y, float width, float height) {
    // Written as a negation so that a NaN width is turned away as well.
    if (!(width > 1) || !factory) return;
    const D2D1_RECT_F box = D2D1::RectF(x, y, x + width, y + height);
    // The final `true` asks for the ellipsis. The paragraph is centred whatever the format says.
    if (IDWriteTextLayout* layout = fluent::GetLineLayout(factory, format, text, width, height,
                                                          format->GetTextAlignment(),
                                                          DWRITE_PARAGRAPH_ALIGNMENT_CENTER, true)) {
        // An explicit clip as well: where the layout's own clip is not honoured, the stem must still end
        // before the extension that follows it.
        dc->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_ALIASED);
        dc->DrawTextLayout(D2D1::Point2F(x, y), layout, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
        // Every pushed clip must be popped before the return; Direct2D reports unbalanced pairs as
        // an error when drawing ends.
        dc->PopAxisAlignedClip();
        return;
    }
    // This fallback follows the format's own alignments and cuts the text without an ellipsis.
    dc->DrawText(text.data(), static_cast<UINT32>(text.size()), format, box, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

}  // namespace

// Accepts a null brush, so the result of SolidBrush can be passed straight in even when no brush
// could be made.
void FillRect(ID2D1DeviceContext* dc, ID2D1Brush* brush, float x, float y, float width, float height) {
    if (!dc || !brush) return;
    dc->FillRectangle(D2D1::RectF(x, y, x + width, y + height), brush);
}

// Ignores a null context or brush as FillRect does; one radius serves both axes.
void FillRoundedRect(ID2D1DeviceContext* dc, ID2D1Brush* brush, float x, float y, float width, float height,
                     float radius) {
    if (!dc || !brush) return;
    dc->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x, y, x + width, y + height), radius, radius), brush);
}

// Gives the index of the dot that begins a short extension, or npos when the name has none worth
// keeping. "report.pdf" gives 6, and "archive.tar.gz" gives 11, because the last dot counts.
size_t KeptExtensionStart(std::wstring_view name) {
    const size_t dot = name.rfind(L'.');
    // A leading dot, as in ".gitignore", starts a name and not an extension, and a trailing dot
    // has nothing after it.
    if (dot == std::wstring_view::npos || dot == 0 || dot + 1 >= name.size()) return std::wstring_view::npos;
    // The dot is counted: ".properties" has 11 characters and is kept, while a dot with 12 letters
    // makes 13 and is trimmed like the rest of the name.
    return name.size() - dot <= kKeptExtensionLength ? dot : std::wstring_view::npos;
}

// Draws a file name on one line in one of three ways: whole when it fits, as a trimmed stem
// followed by its extension when there is room for both, or else trimmed as a whole.
void DrawNameKeepingExtension(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format,
                              ID2D1Brush* brush, const std::wstring& name, float x, float y, float width,
                              float height, float scale) {
    if (!dc || !format || !brush || name.empty() || !(width > 1) || !(height > 1)) return;
    // Most work ends here: a name that fits needs neither a split nor an ellipsis.
    if (width >= MeasureTextWidthCached(factory, format, name)) {
        DrawLine(dc, factory, format, brush, name, D2D1::RectF(x, y, x + width, y + height),
                 D2D1_DRAW_TEXT_OPTIONS_CLIP);
        return;
    }
    const size_t dot = KeptExtensionStart(name);
    if (dot != std::wstring::npos) {
        const std::wstring extension = name.substr(dot);
        const float extensionWidth = MeasureTextWidthCached(factory, format, extension);
        // The stem must keep more than 20 DIP, or the split would show little but the extension.
        // At scale 1, with a width of 100 and an extension of 30, the test is 100 > 50, so the
        // stem gets 70 and the extension starts at x + 70.
        if (width > 20.0f * scale + extensionWidth) {
            // The stem stops before the dot, which is drawn with the extension, so no character
            // appears twice.
            DrawTrimmedInto(dc, factory, format, brush, std::wstring_view(name).substr(0, dot), x, y,
                            width - extensionWidth, height);
            DrawLine(dc, factory, format, brush, extension,
                     D2D1::RectF(x + width - extensionWidth, y, x + width, y + height), D2D1_DRAW_TEXT_OPTIONS_CLIP);
            return;
        }
    }
    // Reached without a short extension or with too little room for one; the ellipsis may then
    // swallow the extension.
    DrawTrimmedInto(dc, factory, format, brush, name, x, y, width, height);
}

// Strokes part of a circle. Angles are in degrees, 0 at the top and growing clockwise, so start 0
// with sweep 90 runs from twelve to three o'clock.
void DrawArc(ID2D1DeviceContext* dc, ID2D1Brush* brush, D2D1_POINT_2F centre, float radius, float startDegrees,
             float sweepDegrees, float strokeWidth) {
    // Sweeps of half a degree or less, negative ones and NaN draw nothing.
    if (!dc || !brush || !(sweepDegrees > 0.5f)) return;
    // A nearly full sweep has start and end points that almost coincide, which an arc segment
    // cannot describe reliably, so a whole circle is drawn instead.
    if (sweepDegrees >= 359.5f) {
        dc->DrawEllipse(D2D1::Ellipse(centre, radius, radius), brush, strokeWidth);
        return;
    }
    ComPtr<ID2D1Factory> factory;
    // The path comes from the context's own factory, because Direct2D does not mix resources of
    // different factories.
    dc->GetFactory(&factory);
    if (!factory) return;
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return;
    // Subtracting 90 moves zero from three o'clock to the top. Start 0 gives cosine 0 and sine -1,
    // a point one radius above the centre, as y grows downwards.
    const double first = (startDegrees - 90.0) * std::numbers::pi / 180.0;
    const double last = (startDegrees + sweepDegrees - 90.0) * std::numbers::pi / 180.0;
    const D2D1_POINT_2F from{centre.x + radius * static_cast<float>(std::cos(first)),
                             centre.y + radius * static_cast<float>(std::sin(first))};
    const D2D1_POINT_2F to{centre.x + radius * static_cast<float>(std::cos(last)),
                           centre.y + radius * static_cast<float>(std::sin(last))};
    if (fluent::GeometrySinkKeepsArcs(factory.Get())) {
        sink->BeginFigure(from, D2D1_FIGURE_BEGIN_HOLLOW);
        // Two end points and a radius fit both a short and a long arc, so the size flag must say
        // which is meant: a sweep of 270 needs the large one.
        sink->AddArc(D2D1::ArcSegment(to, D2D1::SizeF(radius, radius), 0, D2D1_SWEEP_DIRECTION_CLOCKWISE,
                                      sweepDegrees > 180.0f ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL));
        // The figure is hollow and left open, so the stroke has no chord joining its ends.
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
    } else {
        // Where the sink keeps an arc as its chord, the same circle as cubic Beziers.
        fluent::IconFigureWriter writer(sink.Get(), false, true);
        // The writer gets the same angles, shifted by 90 as above, so both branches trace the same
        // arc.
        writer.BezierArc(centre.x, centre.y, radius, startDegrees - 90.0f, startDegrees + sweepDegrees - 90.0f);
    }
    // A path geometry can be drawn only once its sink has been closed successfully.
    if (FAILED(sink->Close())) return;
    dc->DrawGeometry(path.Get(), brush, strokeWidth);
}

// Draws one line and adds an ellipsis when it is too wide. Unlike DrawTrimmedInto it keeps the
// format's own vertical alignment.
void DrawTrimmedText(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format, ID2D1Brush* brush,
                     const std::wstring& text, float x, float y, float width, float height) {
    if (!dc || !format || !brush || text.empty() || !(width > 1) || !(height > 0)) return;
    const D2D1_RECT_F box = D2D1::RectF(x, y, x + width, y + height);
    // Without a factory the text cannot be measured or trimmed, so it goes the same way as text
    // that fits and is clipped to the box.
    if (!factory || width >= MeasureTextWidthCached(factory, format, text)) {
        DrawLine(dc, factory, format, brush, text, box, D2D1_DRAW_TEXT_OPTIONS_CLIP);
        return;
    }
    if (IDWriteTextLayout* layout = fluent::GetLineLayout(factory, format, text, width, height,
                                                          format->GetTextAlignment(),
                                                          format->GetParagraphAlignment(), true)) {
        dc->DrawTextLayout(D2D1::Point2F(x, y), layout, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
        return;
    }
    // No trimming layout could be made, so the text is clipped without an ellipsis.
    DrawLine(dc, factory, format, brush, text, box, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

// ---- The renderer's brushes, stroke style and glyph drawers --------------------------------------------

namespace {

// Brush n (1..20) shows theme colour kThemeBrushColours[n - 1].
constexpr int kThemeBrushColours[MainRenderer::kThemeBrushCount] = {0,  1,  2,  3,  4,  5,  6,  11, 15, 16,
                                                                    23, 24, 26, 27, 28, 33, 38, 39, 40, 41};

}  // namespace


// Lets go of what was made on the old device. Raw pointers handed out earlier by SolidBrush or
// StrokeStyle must not be used after this. A new device-bound member has to be released here too,
// or it would outlive its device.
void MainRenderer::DropDeviceResources() {
    for (auto& brush : themeBrushes) brush.Reset();
    for (auto& brush : spareBrushes) brush.Reset();
    roundStroke.Reset();
    dashedStroke.Reset();
    svgDocuments.clear();
    // The record of failures goes with the documents, so the new device starts without the old
    // one's failures.
    failedSvgIcons.clear();
    svgContext.Reset();
    DropAppIconBitmaps();
    stripFade.Reset();
    tabOutlines.clear();
    badgeBrush.Reset();
    chipTextBrush.Reset();
    nameDimBrush.Reset();
    playGlyph.Reset();
    bodyNameBrush.Reset();
    bodySecondaryBrush.Reset();
    bodyHoverBrush.Reset();
    bodySelectionBrush.Reset();
    bodyFillBrush.Reset();
    bodyAccentBrush.Reset();
    bodyTagBrush.Reset();
    listThumbBrush.Reset();
    paneBrush.Reset();
    chipBrush.Reset();
    linkArrow.Reset();
    popupList.ReleaseDeviceResources();
    removedGlyphBrush.Reset();
    folderGlyphBrush.Reset();
    for (auto& glyph : folderGlyphs) glyph.Reset();
    // The empty states' pictures, with what failed to load on the old device, and the skeleton's shimmer.
    for (auto& document : illustrations) document.Reset();
    failedIllustrations = 0;
    skeletonShimmer.Reset();
    // Records the generation that new resources will belong to. Without this FollowDevice would
    // drop everything again on each call.
    brushGeneration = compositor ? compositor->deviceGeneration : 0;
}

void MainRenderer::FollowDevice() {
    // Brushes, strokes and bitmaps belong to the device that made them; a new device (a recovered one can
    // reuse the old context's address, hence the generation) needs its own.
    if (compositor && compositor->deviceGeneration != brushGeneration) DropDeviceResources();
}

// Gives the slot's brush in the wanted colour, creating it on first use. The slot holds one brush,
// so a pointer taken earlier from the same slot changes colour too; what has already been drawn
// with it does not.
ID2D1SolidColorBrush* MainRenderer::SolidBrush(ComPtr<ID2D1SolidColorBrush>& slot, const D2D1_COLOR_F& colour) {
    if (!compositor || !compositor->deviceContext) return nullptr;
    // Must come before the slot is looked at: after a device change it empties the slot, so a
    // brush of the old device is not recoloured and returned.
    FollowDevice();
    if (slot) {
        slot->SetColor(colour);
    } else if (FAILED(compositor->deviceContext->CreateSolidColorBrush(colour, &slot))) {
        // A failed creation leaves the slot empty; the caller gets null and the next call tries
        // again.
        slot.Reset();
    }
    return slot.Get();
}

// Gives each slot its theme colour; slot 7, for instance, takes colour 11. It has to run before
// ThemeBrush is used, and again after a theme or device change.
void MainRenderer::BindThemeBrushes(const Theme& theme) {
    for (int n = 0; n < kThemeBrushCount; ++n) SolidBrush(themeBrushes[n], ThemeColour(theme, kThemeBrushColours[n]));
}

// Finds the slot by searching the colour table: colour 23 is in slot 10. It neither creates nor
// recolours, so the result is null for a colour outside the table and for a slot not yet bound.
ID2D1SolidColorBrush* MainRenderer::ThemeBrush(int themeColour) const {
    for (int n = 0; n < kThemeBrushCount; ++n) {
        if (kThemeBrushColours[n] == themeColour) return themeBrushes[n].Get();
    }
    return nullptr;
}

// Brushes for colours outside the theme table. An index out of range gives null, and two users of
// one index share its brush.
ID2D1SolidColorBrush* MainRenderer::SpareBrush(int index, const D2D1_COLOR_F& colour) {
    if (index < 0 || index >= kSpareBrushCount) return nullptr;
    return SolidBrush(spareBrushes[index], colour);
}

// Creates the style on first use and keeps it. The properties count only while the slot is empty,
// so a slot must be used with one set of properties.
ID2D1StrokeStyle* MainRenderer::StrokeStyle(ComPtr<ID2D1StrokeStyle>& slot, const D2D1_STROKE_STYLE_PROPERTIES& properties) {
    if (!compositor || !compositor->deviceContext) return nullptr;
    FollowDevice();
    if (!slot) {
        ComPtr<ID2D1Factory> factory;
        compositor->deviceContext->GetFactory(&factory);
        // No dash array is passed, which suits the predefined dash styles; a custom one would need
        // its lengths here.
        if (!factory || FAILED(factory->CreateStrokeStyle(properties, nullptr, 0, &slot))) slot.Reset();
    }
    return slot.Get();
}

ID2D1StrokeStyle* MainRenderer::RoundStrokeStyle() {
    return StrokeStyle(roundStroke, D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                                D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 10.0f,
                                                                D2D1_DASH_STYLE_SOLID, 0.0f));
}

ID2D1StrokeStyle* MainRenderer::DashedStrokeStyle() {
    return StrokeStyle(dashedStroke, D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                                 D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 0.0f,
                                                                 D2D1_DASH_STYLE_DASH, 0.0f));
}

// Borrows slot 1 of the theme brushes, so ThemeBrush(1) shows this colour until BindThemeBrushes
// runs again.
ID2D1SolidColorBrush* MainRenderer::TextBrush(const D2D1_COLOR_F& colour) { return SolidBrush(themeBrushes[1], colour); }

// Tries three ways in turn: the glyph's own vector figure, the icon font, and the fallback text in
// the body font.
void MainRenderer::DrawIconGlyph(float x, float y, float width, float height, std::wstring_view glyph,
                                 std::wstring_view fallback, const D2D1_COLOR_F& colour, float factor) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    // Zero means that there is no figure for this glyph, and the font takes over.
    const int icon = fluent::IconGeometryForGlyph(glyph);
    if (icon != 0) {
        ID2D1StrokeStyle* stroke = RoundStrokeStyle();
        ID2D1SolidColorBrush* brush = TextBrush(colour);
        // The figure measures 20 DIP times the factor but stays inside the cell. At scale 1.5 and
        // factor 0.75 that is 22.5 pixels, reduced to 18 in a cell 18 wide.
        const float side = std::max(0.0f, std::min({20.0f * scale * factor, width, height}));
        const D2D1_RECT_F box = fluent::CenteredSquare(D2D1::RectF(x, y, x + width, y + height), side);
        // A figure that could not be drawn falls through to the font.
        if (brush && fluent::DrawIconGeometry(dc, brush, stroke, icon, box, 1.0f)) return;
    }
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    // Without the icon font the compositor still holds a format for the missing family, which would draw
    // nothing; the fallback text shows instead.
    IDWriteTextFormat* format = IconFontAvailable(factory) ? compositor->iconFormat.Get() : nullptr;
    // Text and format are switched together, because the glyph belongs to the icon font and the
    // fallback to the body font.
    std::wstring_view text = glyph;
    if (!format) {
        format = compositor->bodyFormat.Get();
        text = fallback;
    } else if (factor != 1.0f) {
        // Formats are kept by the factor in thousandths, 750 for 0.75, which gives a whole number
        // as key instead of comparing floats.
        const int key = static_cast<int>(std::lround(factor * 1000.0f));
        auto found = glyphFormats.find(key);
        if (found == glyphFormats.end()) {
            ComPtr<IDWriteTextFormat> made;
            FontSpec spec;
            spec.role = kIcons;
            spec.size = 16.0f * scale * factor;
            if (SUCCEEDED(CreateTextFormat(factory, spec, &made)) && made) {
                made->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
                made->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
                found = glyphFormats.emplace(key, std::move(made)).first;
            }
        }
        // If no format of that size could be made, the icon format chosen above stays in use at
        // its own size.
        if (found != glyphFormats.end()) format = found->second.Get();
    }
    if (!format || text.empty()) return;
    ID2D1SolidColorBrush* brush = TextBrush(colour);
    DrawIconText(dc, format, brush, text, x, y, width, height, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

// Paints the button's rounded background and then its glyph centred on top. A fill with zero alpha
// skips the background.
void MainRenderer::DrawIconButton(const D2D1_RECT_F& rect, const Theme& theme, const D2D1_COLOR_F& fill,
                                  std::wstring_view glyph, std::wstring_view fallback, const D2D1_COLOR_F& colour,
                                  float factor) {
    if (!compositor || !compositor->deviceContext) return;
    if (fill.a > 0.0f) {
        const float radius = theme.metrics[Theme::controlCornerRadius] * scale;
        FillRoundedRect(compositor->deviceContext.Get(), SpareBrush(kSpareButtonFill, fill), rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, radius);
    }
    DrawIconGlyph(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, glyph, fallback, colour, factor);
}

// Offers the text to three drawers in turn, the fallback glyph figures, the text engine and
// DirectWrite, and stops at the first that takes it.
void MainRenderer::DrawIconText(ID2D1DeviceContext* dc, IDWriteTextFormat* format, ID2D1SolidColorBrush* brush,
                                std::wstring_view text, float x, float y, float width, float height,
                                D2D1_DRAW_TEXT_OPTIONS options) {
    if (!dc || !format || !brush || text.empty()) return;
    // Snapped once at the start, so whichever drawer takes the text works in the same box.
    const D2D1_RECT_F box = SnapTextRect(D2D1::RectF(x, y, x + width, y + height));
    if (compositor && fluent::DrawFallbackGlyph(dc, compositor->dwriteFactory.Get(), text, box, brush,
                                                format->GetFontSize())) {
        return;
    }
    // High contrast bypasses the engine and goes straight to DirectWrite.
    if (!highContrast && compositor) {
        // The engine counts alignment 0 leading, 1 trailing, 2 centre, as DirectWrite does.
        if (compositor->TryZintraDrawText(text, format, box, brush->GetColor(), &textBackground,
                                          static_cast<uint32_t>(format->GetTextAlignment()))) {
            return;
        }
    }
    // The draw options take effect only here; neither drawer above receives them.
    DrawLine(dc, compositor ? compositor->dwriteFactory.Get() : nullptr, format, brush, text, box, options);
}

// Draws the figure for a pane glyph kind, centred and at most 18 DIP large. There is no font
// fallback, so without a brush nothing appears.
void MainRenderer::DrawPaneGlyph(const D2D1_RECT_F& rect, int kind, const D2D1_COLOR_F& colour) {
    // The kind is the position in this table, so a new figure belongs at the end; inserting one
    // earlier would shift the kinds after it.
    static constexpr int kIcons[] = {6, 7, 8, 40, 38, 37, 36, 56, 39, 57, 58, 59, 60, 62, 63};
    // The table has 15 entries, so kinds 0 to 14 are accepted and others draw nothing.
    if (!compositor || !compositor->deviceContext || kind < 0 || kind >= static_cast<int>(std::size(kIcons))) return;
    ID2D1SolidColorBrush* brush = TextBrush(colour);
    if (!brush) return;
    const float side = std::max(0.0f, std::min({18.0f * scale, rect.right - rect.left, rect.bottom - rect.top}));
    fluent::DrawIconGeometry(compositor->deviceContext.Get(), brush, RoundStrokeStyle(), kIcons[kind],
                             fluent::CenteredSquare(rect, side), 1.0f);
}

}  // namespace quorl::ui
