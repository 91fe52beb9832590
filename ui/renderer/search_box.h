#pragma once

// The small buttons and toggles of the search box's editing look.

#include <cstdint>
#include <string_view>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

class MainRenderer;
struct Theme;
struct WindowViewModel;

// What one search box drawing shares: the frame's view model, renderer and theme.
struct SearchBoxPainter {
    const WindowViewModel& vm;
    MainRenderer& renderer;
    const Theme& theme;

    // A subtle push button with its glyph on top: centred without a label, else centred 18 DIP in.
    void DrawButton(const D2D1_RECT_F& rect, std::wstring_view label, std::wstring_view glyph, int32_t element,
                    bool on);
    // The rounded background of a toggle: the accent when on, a faint text tint when off, a little
    // stronger while hovered.
    void DrawToggleFill(const D2D1_RECT_F& rect, bool on, int32_t element);
};

// The search progress of the view model (0..1), drawn as a line along the box's bottom edge.
float SearchBoxProgress(const WindowViewModel& vm);

}  // namespace quorl::ui
