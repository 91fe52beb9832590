#pragma once

// What one drawing of the window overview or the window switcher draws with: the device context,
// the one brush the drawing made, recoloured for every shape, and the overlay's scale. Radii and
// lengths given in DIP are multiplied by the scale here; rectangles are pixels.

#include <d2d1.h>
#include <dwrite.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace quorl::ui {

inline constexpr D2D1_COLOR_F kOverlayBlack{0.0f, 0.0f, 0.0f, 1.0f};

// The colour with its alpha multiplied by k.
inline D2D1_COLOR_F Times(D2D1_COLOR_F colour, float k) {
    colour.a *= k;
    return colour;
}

// A 0x00RRGGBB window colour, opaque.
inline D2D1_COLOR_F WindowColour(uint32_t rgb) {
    return D2D1_COLOR_F{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

inline D2D1_RECT_F Grown(const D2D1_RECT_F& r, float by) {
    return D2D1_RECT_F{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

struct OverlayCanvas {
    ID2D1DeviceContext* dc;
    ID2D1SolidColorBrush* brush;
    float a;

    ID2D1SolidColorBrush* In(const D2D1_COLOR_F& colour) const {
        brush->SetColor(colour);
        return brush;
    }
    void Fill(const D2D1_RECT_F& r, float radius, const D2D1_COLOR_F& colour) const {
        dc->FillRoundedRectangle(D2D1::RoundedRect(r, radius * a, radius * a), In(colour));
    }
    void Stroke(const D2D1_RECT_F& r, float radius, const D2D1_COLOR_F& colour, float width,
                ID2D1StrokeStyle* style = nullptr) const {
        dc->DrawRoundedRectangle(D2D1::RoundedRect(r, radius * a, radius * a), In(colour), width, style);
    }
    // The outline of panels, buttons and cards: a DIP wide, at least a pixel.
    float Hairline() const { return std::max(a, 1.0f); }
    void Text(const std::wstring& text, IDWriteTextFormat* format, const D2D1_RECT_F& r,
              const D2D1_COLOR_F& colour) const {
        if (text.empty() || !format || !(r.right > r.left)) return;
        dc->DrawText(text.c_str(), static_cast<UINT32>(text.size()), format, r, In(colour), D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
    void Dot(float x, float y, float radius, const D2D1_COLOR_F& colour) const {
        dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), radius * a, radius * a), In(colour));
    }
    // The soft shadow under a panel: rounded rectangles from `steps` down to 1, the n-th grown by
    // n × `step` DIP on every side, moved `down` DIP and rounded `radius` + n × `step`, each in black at
    // `alpha`.
    void Shadow(const D2D1_RECT_F& r, int steps, float step, float down, float radius, float alpha) const {
        for (int n = steps; n >= 1; --n) {
            const float grow = static_cast<float>(n) * step;
            D2D1_RECT_F shadow = Grown(r, grow * a);
            shadow.top += down * a;
            shadow.bottom += down * a;
            Fill(shadow, radius + grow, Times(kOverlayBlack, alpha));
        }
    }
};

}  // namespace quorl::ui
