#pragma once

// Colour and box helpers shared by the title bar and the status bar drawing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter_colours.h"

namespace quorl::ui {

namespace chrome {

// The theme colours the chrome is drawn in, by number.
inline constexpr size_t kText = 1;
inline constexpr size_t kSecondaryText = 2;
inline constexpr size_t kHoverFill = 4;
inline constexpr size_t kSeparator = 16;
inline constexpr size_t kWindowBackground = 20;
inline constexpr size_t kChrome = 21;
inline constexpr size_t kAccent = 23;
inline constexpr size_t kTextOnAccent = 26;
inline constexpr size_t kCloseRed = 27;
inline constexpr size_t kFolder = 38;


using fluent::paint_colours::FromRgb;

inline D2D1_RECT_F Box(float x, float y, float width, float height) { return D2D1_RECT_F{x, y, x + width, y + height}; }

// One line of text in the box with an end ellipsis, in the colour given.
inline void TrimmedText(MainRenderer& r, IDWriteTextFormat* format, const std::wstring& text, const D2D1_RECT_F& box,
                        const D2D1_COLOR_F& colour) {
    if (!r.compositor || text.empty()) return;
    DrawTrimmedText(r.compositor->deviceContext.Get(), r.compositor->dwriteFactory.Get(), format,
                    r.painter.SharedBrush(colour), text, box.left, box.top, box.right - box.left, box.bottom - box.top);
}

// Clipped text in the box with the format's alignment switched for the draw and put back to leading.
inline void AlignedText(MainRenderer& r, IDWriteTextFormat* format, std::wstring_view text, const D2D1_RECT_F& box,
                        const D2D1_COLOR_F& colour, DWRITE_TEXT_ALIGNMENT alignment) {
    if (!r.compositor || !format || text.empty()) return;
    format->SetTextAlignment(alignment);
    r.DrawIconText(r.compositor->deviceContext.Get(), format, r.painter.SharedBrush(colour), text, box.left, box.top,
                   box.right - box.left, box.bottom - box.top, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
}

}  // namespace chrome
}  // namespace quorl::ui
