#pragma once

#include <d2d1.h>
#include <d2d1_1.h>
#include <dwrite.h>

#include <string_view>

namespace quorl::ui::fluent {

// Icon geometries are designed in a 24 x 24 box, x to the right and y down.
inline constexpr float kIconDesignSize = 24.0f;
inline constexpr int kIconGeometryCount = 63;

// The built-in geometry id (1..63) for an icon-font glyph, or 0 when the text is not exactly one listed
// UTF-16 unit.
int IconGeometryForGlyph(std::wstring_view text);

// Builds the path geometry of an id in design units; the caller owns the returned reference. Null when the
// geometry cannot be made. An id outside 1..63 gives an empty geometry.
ID2D1PathGeometry* BuildIconGeometry(ID2D1Factory* factory, int id);

// Draws the geometry of an id into the largest square centred in rect, stroked (and filled for the solid
// icons) with the brush at its opacity times `opacity` clamped to 0..1. The geometry is built once per thread
// and factory. False when it could not draw, so the caller draws the glyph as text; true when it drew or when
// there was nothing to draw.
bool DrawIconGeometry(ID2D1DeviceContext* dc, ID2D1Brush* brush, ID2D1StrokeStyle* strokeStyle, int id,
                      const D2D1_RECT_F& rect, float opacity);

// The square of side min(size, width, height), never negative, centred in rect.
D2D1_RECT_F CenteredSquare(const D2D1_RECT_F& rect, float size);

// Draws a single icon-font character as vectors when the icon font is missing or QUORL_COMPAT_81 is "1".
// True when the text was fully handled (drawn, or nothing to draw); false when the caller must draw it as text.
bool DrawFallbackGlyph(ID2D1DeviceContext* dc, IDWriteFactory* factory, std::wstring_view text,
                       const D2D1_RECT_F& rect, ID2D1Brush* brush, float fontSize);

}  // namespace quorl::ui::fluent
