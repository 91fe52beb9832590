// The colour picker's picture: its layout and hit test, the drawing into an off-screen bitmap on the
// caller's compositor, the read-back into a DIB section shown with UpdateLayeredWindow, the placing of
// its EDIT controls, and the picture written as PNG for the capture switch.

#include "ui/popups/color_picker.h"

#include "ui/graphics/accent_shades.h"
#include "ui/graphics/card_colors.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/png_writer.h"

#include <d2d1effects.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Renders the picker and puts it on screen. Layout turns the scale into part rectangles that the
// drawing, HitTest and PlaceEdits share, so what is drawn and what reacts to the mouse agree.
// Render draws a frame into a Direct2D bitmap through PickerDrawing, reads it back and copies it
// into a DIB section held by the state; Present hands that DIB to the layered window and moves the
// EDIT controls along. The capture path runs Layout and Render without a window and writes the
// same DIB pixels to a PNG. Layout must therefore come before Render, and a successful Render
// before Present.
constexpr float kMargin = 20.0f;  // window pixels around the card, not scaled
constexpr D2D1_MATRIX_3X2_F kIdentity{1, 0, 0, 1, 0, 0};

// Splits 0xRRGGBB into fractions: 0x2FDFF1 becomes 47 / 255, 223 / 255 and 241 / 255. Any bits
// above the low 24 are ignored, so alpha has to be passed separately.
D2D1_COLOR_F Rgb(uint32_t rgb, float alpha = 1.0f) {
    return D2D1_COLOR_F{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}
D2D1_COLOR_F White(float alpha) { return D2D1_COLOR_F{1, 1, 1, alpha}; }
D2D1_COLOR_F Black(float alpha) { return D2D1_COLOR_F{0, 0, 0, alpha}; }

// At 96 DPI one Direct2D unit is one pixel, so the window-pixel rectangles from Layout can be used
// as they are. Premultiplied BGRA is also what UpdateLayeredWindow expects, which lets Render copy
// rows without converting them.
D2D1_BITMAP_PROPERTIES1 BitmapProperties(D2D1_BITMAP_OPTIONS options) {
    return {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
}

float MiddleY(const D2D1_RECT_F& r) { return (r.top + r.bottom) / 2; }

// A pill of the given height centred vertically on `r`, from `left` to `right`.
D2D1_ROUNDED_RECT Pill(const D2D1_RECT_F& r, float left, float right, float pillHeight) {
    const float middle = MiddleY(r);
    // Half the height doubles as the corner radius, which makes the ends full semicircles.
    const float half = pillHeight / 2;
    return D2D1_ROUNDED_RECT{{left, middle - half, right, middle + half}, half, half};
}

// A horizontal gradient in window coordinates, from `left` to `right`; outside that span the end
// colours continue. Returns null when a step fails, and the callers then leave that fill out.
ComPtr<ID2D1LinearGradientBrush> GradientBrush(ID2D1DeviceContext* dc, const std::vector<D2D1_GRADIENT_STOP>& stops,
                                               float left, float right, float middle) {
    ComPtr<ID2D1GradientStopCollection> collection;
    if (FAILED(dc->CreateGradientStopCollection(stops.data(), static_cast<UINT32>(stops.size()), D2D1_GAMMA_2_2,
                                                D2D1_EXTEND_MODE_CLAMP, &collection)) ||
        !collection) {
        return nullptr;
    }
    ComPtr<ID2D1LinearGradientBrush> brush;
    const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES line{{left, middle}, {right, middle}};
    if (FAILED(dc->CreateLinearGradientBrush(line, collection.Get(), &brush))) return nullptr;
    return brush;
}

void FillCircle(fluent::Painter& painter, ID2D1DeviceContext* dc, float cx, float cy, float radius,
                const D2D1_COLOR_F& colour) {
    // SharedBrush can yield null, in which case the circle is skipped and the rest of the frame
    // goes on.
    if (ID2D1SolidColorBrush* brush = painter.SharedBrush(colour)) {
        dc->FillEllipse(D2D1_ELLIPSE{{cx, cy}, radius, radius}, brush);
    }
}

void StrokeCircle(fluent::Painter& painter, ID2D1DeviceContext* dc, float cx, float cy, float radius,
                  const D2D1_COLOR_F& colour, float strokeWidth) {
    if (ID2D1SolidColorBrush* brush = painter.SharedBrush(colour)) {
        dc->DrawEllipse(D2D1_ELLIPSE{{cx, cy}, radius, radius}, brush, strokeWidth);
    }
}

// The card's soft shadow: its shape recorded into a command list and fed to the shadow effect. A step
// that fails leaves the shadow out.
void DrawCardShadow(ID2D1DeviceContext* dc, ID2D1Image* picture, const D2D1_RECT_F& card, float radius, float s) {
    ComPtr<ID2D1CommandList> shape;
    if (FAILED(dc->CreateCommandList(&shape)) || !shape) return;
    ComPtr<ID2D1SolidColorBrush> black;
    if (FAILED(dc->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, &black)) || !black) return;
    // The context records into the command list while that is its target. The picture must be the
    // target again before the list is closed and drawn, and also before any early return, or the
    // rest of the frame would go into the list.
    dc->SetTarget(shape.Get());
    dc->FillRoundedRectangle(D2D1_ROUNDED_RECT{card, radius, radius}, black.Get());
    dc->SetTarget(picture);
    // A command list can serve as an effect input only after it has been closed.
    if (FAILED(shape->Close())) return;
    ComPtr<ID2D1Effect> shadow;
    if (FAILED(dc->CreateEffect(CLSID_D2D1Shadow, &shadow)) || !shadow) return;
    shadow->SetInput(0, shape.Get());
    // The blur is in window pixels, like the margin around the card, and does not grow with the
    // scale; the downward offset of 4 units does.
    shadow->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, 7.0f);
    shadow->SetValue(D2D1_SHADOW_PROP_COLOR, D2D1_VECTOR_4F{0, 0, 0, 0.36f});
    DrawEffectOutput(dc, shadow.Get(), D2D1_POINT_2F{0, 4 * s}, D2D1_INTERPOLATION_MODE_LINEAR,
                     D2D1_COMPOSITE_MODE_SOURCE_OVER);
}

// The hue and saturation square: hue across, saturation falling downwards, value 255, with the coverage
// of a rounded square so that its corners are transparent and antialiased.
ComPtr<ID2D1Bitmap> MakeFieldBitmap(ID2D1DeviceContext* dc, int32_t n, float s) {
    std::vector<uint32_t> pixels(static_cast<size_t>(n) * static_cast<size_t>(n));
    const double c = n / 2.0;
    const double r = 5.6 * s;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t saturation = static_cast<int32_t>(std::lround((1.0 - static_cast<double>(j) / (n - 1)) * 255.0));
        // First half of the signed distance to a rounded square: how far the pixel centre lies
        // beyond the straight part of the edge, measured from the middle. With n = 256 and s = 1,
        // c is 128, r is 5.6 and c - r is 122.4.
        const double qy = std::fabs(j + 0.5 - c) - (c - r);
        for (int32_t i = 0; i < n; ++i) {
            // Integer division rounds down, matching the floor in ApplyDrag, so the hue shown in a
            // column is close to the one a click there selects. Column 128 of 256 gives 128 * 359
            // / 255 = 180.
            const int32_t hue = i * 359 / (n - 1);
            const uint32_t rgb = HsvToRgb(hue, saturation, 255);
            const double qx = std::fabs(i + 0.5 - c) - (c - r);
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
            // Negative inside the shape, positive outside. For the corner pixel of the 256 square
            // both q values are 5.1, so the distance is 7.21 - 5.6 = 1.61 and the pixel is
            // transparent. Half way down the left edge it is 5.1 - 5.6 = -0.5, which gives full
            // coverage.
            const double distance = outside + std::min(std::max(qx, qy), 0.0) - r;
            // Spreads the edge over one pixel: coverage falls from 1 to 0 as the distance goes
            // from -0.5 to 0.5.
            const double alpha = std::clamp(0.5 - distance, 0.0, 1.0);
            const auto scaled = [alpha](uint32_t channel) {
                return static_cast<uint32_t>(std::lround(alpha * static_cast<double>(channel)));
            };
            // Each channel is multiplied by the coverage because the bitmap is declared
            // premultiplied. The word 0xAARRGGBB lies in memory as B, G, R, A on a little-endian
            // machine, which is the bitmap's byte order.
            pixels[static_cast<size_t>(j) * n + i] = (scaled(255) << 24) | (scaled((rgb >> 16) & 0xFF) << 16) |
                                                     (scaled((rgb >> 8) & 0xFF) << 8) | scaled(rgb & 0xFF);
        }
    }
    const D2D1_BITMAP_PROPERTIES properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
    ComPtr<ID2D1Bitmap> bitmap;
    if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(n), static_cast<UINT32>(n)}, pixels.data(),
                                static_cast<UINT32>(n) * 4, &properties, &bitmap))) {
        return nullptr;
    }
    return bitmap;
}

// Puts the device context's target, transform and text antialiasing back however a render ends.
class TargetScope {
public:
    // Holds a reference to the previous target, so it stays alive until it is put back. The
    // context is borrowed from the caller; a target left behind would send the caller's next
    // drawing into the picker's bitmap.
    explicit TargetScope(ID2D1DeviceContext* dc) : dc_(dc) {
        dc_->GetTarget(&target_);
        dc_->GetTransform(&transform_);
        antialias_ = dc_->GetTextAntialiasMode();
    }
    ~TargetScope() {
        dc_->SetTextAntialiasMode(antialias_);
        dc_->SetTransform(transform_);
        dc_->SetTarget(target_.Get());
    }
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;

private:
    ID2D1DeviceContext* dc_;
    ComPtr<ID2D1Image> target_;
    D2D1_MATRIX_3X2_F transform_{};
    D2D1_TEXT_ANTIALIAS_MODE antialias_ = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
};

// Drawing of one frame, with the state's painter bound to the compositor's device context.
class PickerDrawing {
public:
    // Keeps references to the state and its painter, so an instance must not outlive the frame it
    // is made for. Render calls its methods from back to front, because later parts paint over
    // earlier ones.
    PickerDrawing(ColorPickerState& state, ID2D1DeviceContext* dc)
        : p_(state), dc_(dc), painter_(state.painter), s_(state.scale) {}

    void Card() { painter_.DrawMenuBackground(p_.card, false); }

    void Field() {
        const D2D1_RECT_F& f = p_.field_rect;
        // The field is 256 units wide in Layout, so the bitmap has about one pixel for each window
        // pixel and can be drawn without smoothing.
        const int32_t n = std::max(16, static_cast<int32_t>(std::lround(256.0 * s_)));
        const uint64_t device = p_.compositor->deviceGeneration;
        // A bitmap belongs to the device it was made on. The cache is therefore dropped when the
        // compositor's device generation changes, as well as on a new size; a failed attempt
        // leaves it null, so the next frame tries again.
        if (!p_.field_bitmap || p_.field_bitmap_size != n || p_.field_bitmap_device != device) {
            p_.field_bitmap = MakeFieldBitmap(dc_, n, s_);
            p_.field_bitmap_size = p_.field_bitmap ? n : 0;
            p_.field_bitmap_device = device;
        }
        if (p_.field_bitmap) {
            dc_->DrawBitmap(p_.field_bitmap.Get(), f, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
        }
        painter_.StrokeRoundedRect(f, 5.6f * s_, Black(15 / 255.0f), 2.4f * s_);
        // The inverse of the mapping in ApplyDrag, with the same width less one, so the ring sits
        // where the user clicked. At scale 1, hue 359 puts it at 38 + 255 = 293.
        const float cx = f.left + (f.right - f.left - 1) * static_cast<float>(p_.hue) / 359.0f;
        const float cy = f.top + (f.bottom - f.top - 1) * static_cast<float>(255 - p_.saturation) / 255.0f;
        // Picks the ring colour by hue and saturation: hue 200 at saturation 153 gets the
        // near-white ring, at 154 the black one, while hues 41 to 179 get black at any saturation.
        const bool darkRing = p_.saturation > 153 || (p_.hue >= 41 && p_.hue <= 179);
        const D2D1_COLOR_F ring = darkRing ? Black(1) : D2D1_COLOR_F{1.0f, 0.9922f, 0.9961f, 1.0f};
        StrokeCircle(painter_, dc_, cx, cy, 8 * s_, ring, 3 * s_);
    }

    void ValueSlider() {
        const D2D1_RECT_F& r = p_.value_slider;
        const D2D1_ROUNDED_RECT pill = Pill(r, r.left, r.right, 12 * s_);
        // Runs from the current hue and saturation at value 0 to the same at value 255, so the
        // track previews what the slider would give.
        const std::vector<D2D1_GRADIENT_STOP> stops{{0, Rgb(HsvToRgb(p_.hue, p_.saturation, 0))},
                                                    {1, Rgb(HsvToRgb(p_.hue, p_.saturation, 255))}};
        if (auto brush = GradientBrush(dc_, stops, r.left, r.right, MiddleY(r))) dc_->FillRoundedRectangle(pill, brush.Get());
        const float fraction = static_cast<float>(p_.value) / 255.0f;
        // The centre travels between points 8 units inside each end, equal to the thumb's radius,
        // so the thumb does not stick out of the slider at 0 or 255.
        const float cx = r.left + 8 * s_ + (r.right - r.left - 16 * s_) * fraction;
        const float cy = MiddleY(r);
        const bool dark = p_.dark;
        // Three circles painted from large to small: the first remains visible as a thin rim, the
        // second as the body and the third as the dot.
        FillCircle(painter_, dc_, cx, cy, 8 * s_, dark ? Rgb(0x373737) : Rgb(0xDEDEDE));
        FillCircle(painter_, dc_, cx, cy, 7 * s_, dark ? Rgb(0x454545) : White(1));
        FillCircle(painter_, dc_, cx, cy, 4.4f * s_, dark ? White(1) : Black(1));
    }

    // A number box, the hexadecimal box or the mode button.
    void FieldBox(const D2D1_RECT_F& r, bool hovered, bool focused) {
        const bool dark = p_.dark;
        const D2D1_COLOR_F fill = dark ? Rgb(hovered ? 0x3F3F3F : 0x2D2D2D) : Rgb(hovered ? 0xFAFAFA : 0xFFFFFF);
        painter_.FillRoundedRect(r, 5 * s_, fill);
        painter_.StrokeRoundedRect(r, 5 * s_, dark ? White(0.053f) : Black(0.08f), s_);
        if (focused) {
            // The accent line is the bottom 2 units of a taller rounded rectangle. Clipping that,
            // and not filling a flat strip, makes the line's ends follow the box's round corners.
            dc_->PushAxisAlignedClip(D2D1_RECT_F{r.left, r.bottom - 2 * s_, r.right, r.bottom},
                                     D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
            painter_.FillRoundedRect(D2D1_RECT_F{r.left, r.bottom - 10 * s_, r.right, r.bottom}, 5 * s_, p_.accent);
            dc_->PopAxisAlignedClip();
        } else if (!dark) {
            // In the light theme an unfocused box gets a darker bottom edge by stroking the same
            // outline again, clipped to its lowest line. Each clip has to be popped before the
            // next part is drawn.
            dc_->PushAxisAlignedClip(D2D1_RECT_F{r.left + 1, r.bottom - s_, r.right - 1, r.bottom},
                                     D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
            painter_.StrokeRoundedRect(r, 5 * s_, Black(0.2f), s_);
            dc_->PopAxisAlignedClip();
        }
    }

    void Text(std::wstring_view text, const D2D1_RECT_F& r) {
        painter_.DrawText(text, r, p_.compositor->bodyFormat.Get(), p_.theme.text, 0);
    }

    void ModeButton() {
        const D2D1_RECT_F& r = p_.mode_button;
        FieldBox(r, p_.hovered == kPickerPartMode, false);
        // The right inset of 26 units keeps the label clear of the glyph, which is centred 14
        // units from the right edge.
        Text(p_.hsv_mode ? L"HSV" : L"RGB", D2D1_RECT_F{r.left + 12 * s_, r.top, r.right - 26 * s_, r.bottom});
        const float cx = r.right - 14 * s_;
        const float cy = MiddleY(r);
        const float half = 8 * s_;
        painter_.DrawIconGlyph(L"\uE70D", D2D1_RECT_F{cx - half, cy - half, cx + half, cy + half},
                               p_.theme.textSecondary);
    }

    void HexBox() {
        const D2D1_RECT_F& r = p_.hex_box;
        FieldBox(r, false, p_.focused_field == kPickerHexField);
        wchar_t text[16]{};
        // The same format as in UpdateEdits, so the drawn text and the EDIT over it agree. The
        // drawn one is what shows during the slide-in, in the capture, or when the control could
        // not be created.
        std::swprintf(text, 16, L"#%08x", p_.color);
        Text(text, D2D1_RECT_F{r.left + 12 * s_, r.top, r.right - 12 * s_, r.bottom});
    }

    void RowLabelsAndBoxes() {
        static constexpr const wchar_t* kRgb[] = {L"R", L"G", L"B", L"A"};
        static constexpr const wchar_t* kHsv[] = {L"H", L"S", L"V", L"A"};
        for (int32_t k = 0; k < 4; ++k) {
            Text(p_.hsv_mode ? kHsv[k] : kRgb[k], p_.row_labels[k]);
            const D2D1_RECT_F& box = p_.row_boxes[k];
            FieldBox(box, false, p_.focused_field == k);
            // The 12-unit inset matches the one in PlaceEdits, so the text does not jump sideways
            // when the real control appears over it.
            Text(std::to_wstring(p_.RowNumber(k)), D2D1_RECT_F{box.left + 12 * s_, box.top, box.right - 12 * s_, box.bottom});
        }
    }

    // The stops show what changing this row alone would do to the current colour, so they have to
    // be rebuilt for each frame.
    std::vector<D2D1_GRADIENT_STOP> RowStops(int32_t k) const {
        const uint32_t rgb = p_.color & 0xFFFFFF;
        if (k == 3) return {{0, D2D1_COLOR_F{0, 0, 0, 0}}, {1, Rgb(rgb)}};
        if (!p_.hsv_mode) {
            const int shift = 16 - 8 * k;
            // For 0x2FDFF1 and row 0 the track runs from 0x00DFF1 to 0xFFDFF1: one channel sweeps
            // while the other two stay.
            const uint32_t cleared = rgb & ~(0xFFu << shift);
            return {{0, Rgb(cleared)}, {1, Rgb(cleared | (0xFFu << shift))}};
        }
        if (k == 0) {
            std::vector<D2D1_GRADIENT_STOP> stops;
            // Seven stops, one every 60 degrees. Between two multiples of 60 a single RGB channel
            // changes, and it does so linearly, so the gradient follows the true hues; two stops
            // would blend straight past them.
            for (int32_t i = 0; i <= 6; ++i) {
                stops.push_back({static_cast<float>(i) / 6.0f, Rgb(HsvToRgb(60 * i, p_.saturation, p_.value))});
            }
            return stops;
        }
        if (k == 1) {
            return {{0, Rgb(HsvToRgb(p_.hue, 0, p_.value))}, {1, Rgb(HsvToRgb(p_.hue, 255, p_.value))}};
        }
        return {{0, Rgb(HsvToRgb(p_.hue, p_.saturation, 0))}, {1, Rgb(HsvToRgb(p_.hue, p_.saturation, 255))}};
    }

    // Grey with white squares, the first at the left of even rows; drawn as one geometry, since every
    // separate primitive inside a masked layer costs a pass of its own.
    void Checkerboard(const D2D1_RECT_F& track) {
        painter_.FillRoundedRect(track, 0, D2D1_COLOR_F{0.8f, 0.8f, 0.8f, 1});
        const float square = 4 * s_;
        // The loops below advance by this size, so zero or NaN would keep them from ending. The
        // negated comparison catches both.
        if (!(square > 0)) return;
        ComPtr<ID2D1Factory> factory;
        dc_->GetFactory(&factory);
        ComPtr<ID2D1PathGeometry> squares;
        ComPtr<ID2D1GeometrySink> sink;
        if (!factory || FAILED(factory->CreatePathGeometry(&squares)) || FAILED(squares->Open(&sink))) return;
        int32_t row = 0;
        for (float top = track.top; top < track.bottom; top += square, ++row) {
            // Squares at the bottom and right are cut to the track. At scale 1 the track is 10
            // high, which gives rows of 4, 4 and 2.
            const float bottom = std::min(top + square, track.bottom);
            int32_t column = 0;
            for (float left = track.left; left < track.right; left += square, ++column) {
                // Row and column are added so that each row starts one square later than the one
                // above; the skipped places show the grey underneath.
                if ((row + column) % 2 != 0) continue;
                const float right = std::min(left + square, track.right);
                sink->BeginFigure(D2D1_POINT_2F{left, top}, D2D1_FIGURE_BEGIN_FILLED);
                const D2D1_POINT_2F corners[] = {{right, top}, {right, bottom}, {left, bottom}};
                sink->AddLines(corners, 3);
                sink->EndFigure(D2D1_FIGURE_END_CLOSED);
            }
        }
        // If the geometry cannot be finished, the plain grey track remains as the backdrop.
        if (FAILED(sink->Close())) return;
        if (ID2D1SolidColorBrush* white = painter_.SharedBrush(White(1))) dc_->FillGeometry(squares.Get(), white);
    }

    void RowSliders() {
        for (int32_t k = 0; k < 4; ++k) {
            const D2D1_RECT_F& r = p_.row_sliders[k];
            // The inset leaves room for the thumb at both ends: radius 10 plus half the outline is
            // 10.5 units, within the 11 kept free. ApplyDrag uses the same figure and has to
            // change together with it.
            const float left = r.left + 11 * s_;
            const float right = r.right - 11 * s_;
            const D2D1_ROUNDED_RECT pill = Pill(r, left, right, 10 * s_);
            auto brush = GradientBrush(dc_, RowStops(k), left, right, MiddleY(r));
            // The alpha track lets the checkerboard show through its transparent end. Both are
            // square-cornered drawings, so a layer with the pill as its mask rounds them together.
            // Without the mask the track is left out, but the thumb is still drawn.
            if (k == 3) {
                ComPtr<ID2D1Factory> factory;
                dc_->GetFactory(&factory);
                ComPtr<ID2D1RoundedRectangleGeometry> mask;
                if (factory && SUCCEEDED(factory->CreateRoundedRectangleGeometry(pill, &mask)) && mask) {
                    const D2D1_LAYER_PARAMETERS1 layer{D2D1::InfiniteRect(), mask.Get(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                                       kIdentity, 1.0f, nullptr, D2D1_LAYER_OPTIONS1_NONE};
                    dc_->PushLayer(&layer, nullptr);
                    Checkerboard(pill.rect);
                    if (brush) dc_->FillRectangle(pill.rect, brush.Get());
                    dc_->PopLayer();
                }
            } else if (brush) {
                dc_->FillRoundedRectangle(pill, brush.Get());
            }
            const uint32_t part = kPickerPartRow0 + static_cast<uint32_t>(k);
            // RowMaximum is 359 or 255, so the division is sound, and RowNumber uses the same
            // mode, which keeps the fraction within the track.
            const float fraction = static_cast<float>(p_.RowNumber(k)) / static_cast<float>(p_.RowMaximum(k));
            const float cx = left + (right - left) * fraction;
            const float cy = MiddleY(r);
            const bool dark = p_.dark;
            FillCircle(painter_, dc_, cx, cy, 10 * s_, dark ? Rgb(0x454545) : White(1));
            StrokeCircle(painter_, dc_, cx, cy, 10 * s_, Black((dark ? 90 : 25) / 255.0f), s_);
            // Dragging is tested before hovering because the hovered part keeps its last value
            // during a drag. The dot thus shrinks to 4 units when held, grows to 6.5 under the
            // pointer and rests at 5.
            const float dot = p_.dragging == part ? 4 * s_ : p_.hovered == part ? 6.5f * s_ : 5 * s_;
            FillCircle(painter_, dc_, cx, cy, dot, p_.accent);
        }
    }

    void Divider() { painter_.FillRoundedRect(p_.divider, 0, p_.dark ? White(0.08f) : Black(0.08f)); }

    void IconButton(const D2D1_RECT_F& r, std::wstring_view glyph, bool hovered, bool pressed) {
        if (hovered || pressed) {
            // Pressed wins over hovered. A held button keeps its pressed fill even when the
            // pointer moves off it, until the release or the loss of capture clears the flag.
            painter_.FillRoundedRectSlot(D2D1_RECT_F{r.left + 3 * s_, r.top + 3 * s_, r.right - 3 * s_, r.bottom - 3 * s_},
                                         4.5f * s_, pressed ? fluent::kBrushPressedFill : fluent::kBrushHoverFill);
        }
        const float cx = (r.left + r.right) / 2;
        const float cy = MiddleY(r);
        const float half = 8 * s_;
        painter_.DrawIconGlyph(glyph, D2D1_RECT_F{cx - half, cy - half, cx + half, cy + half}, p_.theme.text);
    }

    void Buttons() {
        IconButton(p_.accept_button, L"\uE73E", p_.hovered == kPickerPartAccept, p_.accept_pressed);
        IconButton(p_.cancel_button, L"\uE8BB", p_.hovered == kPickerPartCancel, p_.cancel_pressed);
    }

private:
    ColorPickerState& p_;
    ID2D1DeviceContext* dc_;
    fluent::Painter& painter_;
    float s_;
};

// Left and top belong to the rectangle, right and bottom do not. The accept and cancel buttons
// share an edge, and a point exactly on it therefore counts as cancel alone.
bool Contains(const D2D1_RECT_F& r, float px, float py) {
    return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
}

}  // namespace

// Maps design units to window pixels as margin + units * scale; at scale 1.5 the field's left edge
// is 20 + 18 * 1.5 = 47. Depends on nothing but the scale and has to run again if that changes,
// before the next Render or HitTest.
void ColorPickerState::Layout() {
    const float s = scale;
    const auto at = [s](float left, float top, float right, float bottom) {
        return D2D1_RECT_F{kMargin + left * s, kMargin + top * s, kMargin + right * s, kMargin + bottom * s};
    };
    card = at(0, 0, 292, 599);
    field_rect = at(18, 14, 274, 270);
    value_slider = at(18, 280, 274, 304);
    mode_button = at(18, 314, 102, 350);
    hex_box = at(112, 314, 274, 350);
    for (int32_t k = 0; k < 4; ++k) {
        // Rows are 36 units high and 46 apart, with tops at 360, 406, 452 and 498. The last one
        // ends at 534, ten units above the divider.
        const float t = 360.0f + 46.0f * static_cast<float>(k);
        row_labels[k] = at(18, t, 30, t + 36);
        row_boxes[k] = at(40, t, 118, t + 36);
        row_sliders[k] = at(128, t, 274, t + 36);
    }
    divider = at(18, 544, 274, 545);
    accept_button = at(18, 555, 146, 591);
    cancel_button = at(146, 555, 274, 591);
    // The 40 is the unscaled margin on both sides, so a change of kMargin has to be repeated here.
    // At scale 1 the window measures 332 by 639.
    width = static_cast<int32_t>(std::lround(292.0 * s)) + 40;
    height = static_cast<int32_t>(std::lround(599.0 * s)) + 40;
}

// The part rectangles do not overlap, so the order of the tests does not affect the result. The
// number and hexadecimal boxes, the labels and the margin give kPickerPartNone; clicks on the
// boxes go to the EDIT controls covering them.
uint32_t ColorPickerState::HitTest(float px, float py) const {
    if (Contains(field_rect, px, py)) return kPickerPartField;
    if (Contains(value_slider, px, py)) return kPickerPartValue;
    for (uint32_t k = 0; k < 4; ++k) {
        if (Contains(row_sliders[k], px, py)) return kPickerPartRow0 + k;
    }
    if (Contains(mode_button, px, py)) return kPickerPartMode;
    if (Contains(accept_button, px, py)) return kPickerPartAccept;
    if (Contains(cancel_button, px, py)) return kPickerPartCancel;
    return kPickerPartNone;
}

// The popup has no frame, so its client coordinates equal the pixels of the picture and the drawn
// boxes can be used directly. Fields without a control are skipped.
void ColorPickerState::PlaceEdits() {
    for (int32_t i = 0; i < kPickerEditCount; ++i) {
        const HWND edit = edits[i];
        if (edit == nullptr) continue;
        const D2D1_RECT_F& box = i == kPickerHexField ? hex_box : row_boxes[i];
        const int32_t left = static_cast<int32_t>(std::lround(box.left + 12 * scale));
        const int32_t boxWidth = std::max(20, static_cast<int32_t>(std::lround(box.right - box.left - 24 * scale)));
        const int32_t boxHeight = static_cast<int32_t>(box.bottom - box.top);
        // The control is only as tall as one line of text and is centred, because a single-line
        // EDIT puts its text at the top. With a text height of 19 in a box of 36 it moves down by
        // (36 - 19) / 2 = 8.
        const int32_t editHeight = std::min(text_height, boxHeight);
        int32_t top = static_cast<int32_t>(std::lround(box.top));
        const int32_t half = (boxHeight - editHeight) / 2;
        if (half >= 1) top += half;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (edits_shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
        SetWindowPos(edit, nullptr, left, top, boxWidth, editHeight, flags);
    }
}

// Returns true only when the DIB holds the complete new frame; callers present or save on that
// condition. A failure before the copy leaves the previous frame's pixels in place.
bool ColorPickerState::Render() {
    if (compositor == nullptr || !compositor->deviceContext || width <= 0 || height <= 0) return false;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const D2D1_SIZE_U size{static_cast<UINT32>(width), static_cast<UINT32>(height)};
    const D2D1_BITMAP_PROPERTIES1 targetProperties = BitmapProperties(D2D1_BITMAP_OPTIONS_TARGET);
    ComPtr<ID2D1Bitmap1> target;
    if (FAILED(dc->CreateBitmap(size, nullptr, 0, &targetProperties, &target)) || !target) return false;

    // Declared outside the block so that the result survives it, while TargetScope restores the
    // context before the read-back starts.
    HRESULT drawn = S_OK;
    {
        const TargetScope scope(dc);
        dc->SetTarget(target.Get());
        dc->SetTransform(kIdentity);
        // ClearType needs a known opaque background, whereas this bitmap starts out transparent
        // and ends up blended with whatever is behind the window.
        dc->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
        dc->BeginDraw();
        dc->Clear(D2D1_COLOR_F{0, 0, 0, 0});
        DrawCardShadow(dc, target.Get(), card, theme.metrics[Theme::cardCornerRadius] * scale, scale);
        painter.Attach(compositor);
        painter.SetScale(scale);
        if (!painter.BeginFrame(theme, capture ? false : IsHighContrast())) {
            // BeginDraw has already been called, so this exit needs a matching EndDraw before
            // TargetScope restores the context.
            dc->EndDraw();
            return false;
        }
        PickerDrawing drawing(*this, dc);
        drawing.Card();
        drawing.Field();
        drawing.ValueSlider();
        drawing.ModeButton();
        drawing.HexBox();
        drawing.RowLabelsAndBoxes();
        drawing.RowSliders();
        drawing.Divider();
        drawing.Buttons();
        drawn = dc->EndDraw();
    }
    if (FAILED(drawn)) {
        // Direct2D reports a lost device at EndDraw. Marking it on the compositor passes the news
        // on; this frame is given up.
        if (IsDeviceLossResult(drawn)) compositor->MarkDeviceLost();
        return false;
    }

    // A render target cannot be mapped for reading, so the frame goes through a second bitmap.
    // Direct2D accepts CPU_READ only together with CANNOT_DRAW.
    const D2D1_BITMAP_PROPERTIES1 readableProperties =
        BitmapProperties(static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW));
    ComPtr<ID2D1Bitmap1> readable;
    if (FAILED(dc->CreateBitmap(size, nullptr, 0, &readableProperties, &readable)) || !readable) return false;
    if (FAILED(readable->CopyFromBitmap(nullptr, target.Get(), nullptr))) return false;
    D2D1_MAPPED_RECT mapped{};
    if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return false;
    if (!memory_dc) memory_dc.Reset(CreateCompatibleDC(nullptr));
    // The DIB is kept between frames and replaced only when the size changes. Its size fields are
    // reset first, so a failed creation cannot pass for a usable buffer on the next call.
    if (memory_dc && (!dib || dib_width != width || dib_height != height)) {
        dib.Reset();
        dib_bits = nullptr;
        dib_width = 0;
        dib_height = 0;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so its first row is the top of the picture, as
        // in the mapped bitmap.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        dib.Reset(CreateDIBSection(memory_dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (dib && bits) {
            dib_bits = bits;
            dib_width = width;
            dib_height = height;
        } else {
            dib.Reset();
        }
    }
    const bool ready = memory_dc && dib && dib_bits;
    if (ready) {
        const size_t row = static_cast<size_t>(width) * 4;
        auto* destination = static_cast<uint8_t*>(dib_bits);
        // Copied line by line because the mapped pitch may be larger than width * 4, while a
        // 32-bit DIB has no padding at the end of its rows.
        for (int32_t line = 0; line < height; ++line) {
            std::memcpy(destination + row * static_cast<size_t>(line),
                        mapped.bits + static_cast<size_t>(mapped.pitch) * static_cast<size_t>(line), row);
        }
    }
    readable->Unmap();
    return ready;
}

// Sets position, size and picture in one call, so the window does not show an old picture at a new
// place. The opacity multiplies each pixel's own alpha, which is how Glide fades the card and its
// shadow together.
void ColorPickerState::Present(uint8_t opacity, int32_t slideOffset) {
    if (!dib || !memory_dc) return;
    const HGDIOBJ previous = SelectObject(memory_dc.Get(), dib.Get());
    POINT position{x + slideOffset, y};
    SIZE size{width, height};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, nullptr, &position, &size, memory_dc.Get(), &source, 0, &blend, ULW_ALPHA);
    // The DIB must not stay selected in the DC, because a selected bitmap cannot be deleted when
    // Render replaces it.
    SelectObject(memory_dc.Get(), previous);
    // Remembered so that Refresh presents again at the same offset and SwitchMode can place its
    // menu correctly.
    slide = slideOffset;
    if (edits_shown) PlaceEdits();
}

// Works without a window: it fills the state by hand, renders once and saves the pixels straight
// from the DIB, so neither Present nor the EDIT controls are involved.
bool RenderColorPickerToPng(Compositor* compositor, const std::wstring& path, bool dark, const D2D1_COLOR_F& accent,
                            float scale) {
    if (compositor == nullptr || !compositor->deviceContext || path.empty()) return false;
    ColorPickerState state;
    // Keeps Render from asking for the system's high contrast setting, so the picture depends on
    // the arguments and not on the user's settings.
    state.capture = true;
    state.compositor = compositor;
    state.scale = std::max(scale, 0.5f);
    state.dark = dark;
    state.accent = accent;
    state.theme = BuildTheme(dark, accent);
    state.color = 0xFF2FDFF1u;
    // The triple has to be derived from the colour before rendering, since the field's ring and
    // the brightness slider are drawn from it even in RGB mode.
    RgbToHsv(state.color & 0xFFFFFF, state.hue, state.saturation, state.value);
    state.hsv_mode = false;
    state.hovered = kPickerPartAccept;
    state.painter.Attach(compositor);
    state.painter.SetScale(state.scale);
    state.Layout();
    if (!state.Render()) return false;
    return WritePixelsPng(path, static_cast<UINT>(state.width), static_cast<UINT>(state.height),
                          static_cast<UINT>(state.width) * 4, state.dib_bits, true);
}

}  // namespace quorl::ui
