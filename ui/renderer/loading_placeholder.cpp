// The placeholder a pane body shows while its first listing is read: up to ten skeleton rows of an
// icon box and two bars, faded in once the loading has lasted a moment and swept by a shimmer.

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter_colours.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using fluent::paint_colours::WithAlpha;

// A listing that arrives sooner never shows the skeleton; it then fades in over kFadeMs.
constexpr uint64_t kHiddenMs = 150;
constexpr float kFadeMs = 200.0f;
constexpr uint64_t kShimmerPeriodMs = 1400;
constexpr int kMaxRows = 10;
// The name bars' lengths as parts of the pane width, before their factor of 0.8.
constexpr std::array<float, kMaxRows> kNameBarLengths{0.46f, 0.34f, 0.52f, 0.4f, 0.3f, 0.48f, 0.38f, 0.56f, 0.33f, 0.44f};

bool SameColour(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

void MainRenderer::DrawLoadingSkeleton(int slot, const D2D1_RECT_F& body, const Theme& theme) {
    loadingPlaceholderDrawn = true;
    if (slot < 0 || slot >= kBodySlots) return;
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();

    const uint64_t now = skeletonClock ? skeletonClock() : 0;
    uint64_t& start = loadingStartTicks[static_cast<size_t>(slot)];
    if (start == 0) {
        start = now;
        skeletonAnimations = animationsQuery ? animationsQuery() : true;
    }
    const uint64_t elapsed = now - std::min(now, start);
    // Frames keep coming while the rows are still to appear and, with animations, while they fade
    // in and the shimmer sweeps. Rows at full strength without a shimmer stand still: a pane that
    // never finishes loading then costs no frames. High contrast never shows them.
    if (highContrast) return;
    if (elapsed < kHiddenMs || skeletonAnimations) loadingPlaceholderMoving = true;
    if (elapsed < kHiddenMs) return;

    const bool animate = skeletonAnimations;
    const float fade = animate ? std::min(static_cast<float>(elapsed - kHiddenMs) / kFadeMs, 1.0f) : 1.0f;
    const float s = scale;
    const float left = body.left;
    const float width = body.right - body.left;
    const float rowPx = s * rowHeightSettingDip;
    if (!(rowPx > 0.0f) || !(width > 0.0f)) return;
    const int rows = static_cast<int>(std::min(std::floor((body.bottom - body.top) / rowPx), float{kMaxRows}));
    if (rows <= 0) return;

    const bool dark = theme.background.r < 0.5f;
    const D2D1_COLOR_F& text = theme.text;
    ID2D1SolidColorBrush* fill = SpareBrush(kSpareButtonFill, WithAlpha(text, 0.0f));
    if (!fill) return;

    ID2D1LinearGradientBrush* shimmer = nullptr;
    if (animate) {
        const D2D1_COLOR_F peak = WithAlpha(text, dark ? 0.07f : 0.06f);
        if (skeletonShimmer && !SameColour(skeletonShimmerColour, peak)) skeletonShimmer.Reset();
        if (!skeletonShimmer) {
            const D2D1_GRADIENT_STOP stops[] = {{0.0f, WithAlpha(text, 0.0f)}, {0.5f, peak}, {1.0f, WithAlpha(text, 0.0f)}};
            ComPtr<ID2D1GradientStopCollection> collection;
            if (SUCCEEDED(dc->CreateGradientStopCollection(stops, 3, &collection)) &&
                SUCCEEDED(dc->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties({}, {}), collection.Get(),
                                                        &skeletonShimmer))) {
                skeletonShimmerColour = peak;
            } else {
                skeletonShimmer.Reset();
            }
        }
        if (skeletonShimmer) {
            // The band sweeps from beyond the left edge to beyond the right one in each period.
            const float band = 160.0f * s;
            const float phase = static_cast<float>(elapsed % kShimmerPeriodMs);
            const float p = phase * (2.0f * band + width) / static_cast<float>(kShimmerPeriodMs) + left - band;
            skeletonShimmer->SetStartPoint(D2D1::Point2F(p - band, body.top));
            skeletonShimmer->SetEndPoint(D2D1::Point2F(p + band, body.top));
            shimmer = skeletonShimmer.Get();
        }
    }

    for (int i = 0; i < rows; ++i) {
        const float u = (1.0f - 0.07f * static_cast<float>(i)) * fade;
        fill->SetColor(WithAlpha(text, (dark ? 0.08f : 0.06f) * u));
        const float y = body.top + 6.0f * s + (static_cast<float>(i) + 0.5f) * rowPx;
        const D2D1_RECT_F shapes[] = {
            {left + 16.0f * s, y - 8.0f * s, left + 32.0f * s, y + 8.0f * s},
            {left + 44.0f * s, y - 5.0f * s, left + 44.0f * s + width * kNameBarLengths[static_cast<size_t>(i)] * 0.8f,
             y + 5.0f * s},
            {left + 0.6f * width, y - 5.0f * s, left + 0.72f * width, y + 5.0f * s},
        };
        for (const D2D1_RECT_F& shape : shapes) {
            const float h = shape.bottom - shape.top;
            if (!(shape.right > shape.left) || !(h > 0.0f)) continue;
            // The bars are exactly 10 DIP high; the tolerance keeps rounding from giving them the box's radius.
            const float radius = (h <= 10.0f * s + 0.01f ? 5.0f : 4.0f) * s;
            const D2D1_ROUNDED_RECT rounded = D2D1::RoundedRect(shape, radius, radius);
            dc->FillRoundedRectangle(rounded, fill);
            if (shimmer) {
                shimmer->SetOpacity(u);
                dc->FillRoundedRectangle(rounded, shimmer);
            }
        }
    }
}

}  // namespace quorl::ui
