#pragma once

// The drawing primitives of the main renderer that need no renderer state: rectangle fills, a file name
// that keeps its extension in sight, an arc for spinners and progress rings, and one line of text with an
// end ellipsis. They draw into the caller's device context between its BeginDraw and EndDraw, in its
// units, and draw nothing when a device object, brush or format is missing or the box is degenerate.

#include <d2d1_1.h>
#include <dwrite.h>

#include <string>
#include <string_view>

namespace quorl::ui {

// Fills (x, y, x + width, y + height).
void FillRect(ID2D1DeviceContext* dc, ID2D1Brush* brush, float x, float y, float width, float height);
// The same rectangle with both corner radii equal to `radius`.
void FillRoundedRect(ID2D1DeviceContext* dc, ID2D1Brush* brush, float x, float y, float width, float height,
                     float radius);

// Where the extension that a too wide name keeps in sight starts (its dot), or npos when the name has
// none to keep: no dot, a leading or trailing dot, or more than 12 characters from the last dot on.
size_t KeptExtensionStart(std::wstring_view name);

// One line of a file name. When the name is too wide and its extension (the last dot and what follows,
// at most 12 characters, not a leading dot) leaves more than 20 DIP for the stem, the stem is trimmed
// with an ellipsis and the extension stays flush with the right edge; otherwise the whole name is
// trimmed at its end.
void DrawNameKeepingExtension(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format,
                              ID2D1Brush* brush, const std::wstring& name, float x, float y, float width,
                              float height, float scale);

// An arc of the circle (cx, cy, radius) stroked with `strokeWidth`. Angles in degrees, 0 at 12 o'clock,
// growing clockwise. Nothing for a sweep of 0.5 degrees or less; a full circle from 359.5 on.
void DrawArc(ID2D1DeviceContext* dc, ID2D1Brush* brush, D2D1_POINT_2F centre, float radius, float startDegrees,
             float sweepDegrees, float strokeWidth);

// The text as it is when it fits the width, else cut with an ellipsis at the end of what fits; in the
// format's font and alignment, clipped to the box.
void DrawTrimmedText(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* format, ID2D1Brush* brush,
                     const std::wstring& text, float x, float y, float width, float height);

}  // namespace quorl::ui
