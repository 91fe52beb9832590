#pragma once

// How much of the window's tints lies over its background: the frame tint (theme colour 20 over the
// whole client area), the content tint (theme colour 21 below the title bar) and the pane surface.

namespace quorl::ui {

struct SurfaceAlphas {
    float frameTint = 1.0f;
    float contentTint = 1.0f;
    float paneSurface = 1.0f;
};

// `imageMode`: the window shows the user's background image (effect "none", an image path, no high
// contrast); `drawn`: the image or the material was drawn; `systemBackdrop`: the window is transparent
// and the system draws its backdrop. The tint percentage counts in 0..90, the blur (DIP) in 0..40.
SurfaceAlphas ComputeSurfaceAlphas(bool imageMode, bool drawn, bool systemBackdrop, bool dark, float tintPercent,
                                   float blur);

}  // namespace quorl::ui
