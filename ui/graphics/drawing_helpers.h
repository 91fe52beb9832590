#pragma once

// Small Direct2D helpers shared by the main renderer, the toast, the hover card and the search popup: the
// floating card with its border and shadows, the tab outline (a rounded rectangle, or one whose bottom
// corners flare outwards), its fill and a band along its top or bottom edge. They draw into the caller's
// device context between its BeginDraw and EndDraw, in the caller's units, and report nothing: an element
// whose brush, effect or geometry cannot be made is left out.

#include <d2d1_1.h>

#include <cstdint>

#include "ui/graphics/card_colors.h"
#include "ui/fluent/icon_figures.h"

namespace quorl::ui {

struct CornerRadii {
    float topRadius = 0;      // the two top corners; all four when not flared
    float bottomRadius = 0;   // the two concave bottom flares
    bool flaredBottom = false;
};

// A floating card: two soft shadows of its shape (unless flat), the fill and a 1-pixel border inside it. A
// raised card is filled translucently over the material made from what lies beneath it, or with its opaque
// colour where that material cannot be made.
void DrawElevatedCard(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, float radius, const CardColors& colours,
                      float scale, bool flat);

// The shadow of `shape`, blurred by the standard deviation and moved down by offsetY; nothing for a
// transparent colour.
void DrawShadow(ID2D1DeviceContext* dc, ID2D1Image* shape, float standardDeviation, float offsetY,
                const D2D1_COLOR_F& colour);

// A corner of an outline from the writer's current point to (x, y): a small arc of the radius, or a straight
// line when the radius is below half a pixel.
void AddCornerArc(fluent::IconFigureWriter& writer, float x, float y, float radius, D2D1_SWEEP_DIRECTION sweep);

// The tab outline. E_POINTER without a factory or output, E_INVALIDARG for a side shorter than 2; the radii
// are limited to half the width and height. A flared outline is wider than `rect` by the bottom radius on
// each side at the bottom.
HRESULT RoundedRectGeometry(ID2D1Factory* factory, const D2D1_RECT_F& rect, const CornerRadii& radii,
                            ID2D1Geometry** out);

void FillRoundedRectGeometry(ID2D1RenderTarget* dc, ID2D1Brush* brush, const D2D1_RECT_F& rect,
                             const CornerRadii& radii);

// Paints the part of the outline that lies in a band of the given thickness along its top (or bottom) edge;
// nothing for a thickness below half a pixel.
void FillRoundedRectEdgeBand(ID2D1DeviceContext* dc, ID2D1Brush* brush, const D2D1_RECT_F& rect,
                             const CornerRadii& radii, float thickness, bool bottomEdge);

// Renders the SVG document of an RCDATA resource of the program, with its element "background" hidden,
// into a bitmap of pixelSize on the caller's device, the viewport scaled to fill it. The drawing happens on
// a private software device, so the caller's context keeps its state. E_INVALIDARG without a context or
// output or for an empty viewport, E_FAIL for a missing resource, E_NOINTERFACE where Direct2D has no SVG
// documents.
HRESULT RenderSvgResource(ID2D1RenderTarget* dc, uint16_t resourceId, D2D1_SIZE_U pixelSize, D2D1_SIZE_F viewportSize,
                          ID2D1Bitmap** out);

}  // namespace quorl::ui
