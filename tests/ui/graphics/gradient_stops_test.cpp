// The measurement of how a device's linear gradients draw translucent stops, checked against what the
// same device draws in a window: whatever the answer, it has to describe the picture.

#include "ui/graphics/gradient_stops.h"

#include <windows.h>
#include <d2d1helper.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/support/render_harness.h"
#include "ui/graphics/compositor.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// The channel of `colour` at `alpha` over an opaque `ground`, blended as straight colour.
int Over(float colour, float alpha, float ground) {
    return static_cast<int>((colour * alpha + ground * (1.0f - alpha)) * 255.0f + 0.5f);
}

TEST(GradientStopsTest, TheMeasurementDescribesWhatTheDeviceDraws) {
    test::ComApartment com;
    test::RenderWindow window(64, 8);
    ASSERT_TRUE(window.Ready());
    ID2D1DeviceContext* dc = window.Compositor().deviceContext.Get();
    ComPtr<ID2D1Device> device;
    dc->GetDevice(&device);
    const std::optional<bool> measured = MeasureGradientStops(device.Get());
    ASSERT_TRUE(measured.has_value()) << "the measurement draws and reads back on a window's device";

    // A selection's accent at alpha 0.3 over a light pane surface, through a gradient of that one colour.
    const D2D1_COLOR_F ground{0.97f, 0.97f, 0.96f, 1.0f};
    const D2D1_COLOR_F accent{0.0f, 0.47f, 0.83f, 0.3f};
    ASSERT_HRESULT_SUCCEEDED(window.Draw([&](ID2D1DeviceContext* context) {
        context->Clear(ground);
        const D2D1_GRADIENT_STOP stops[2] = {{0.0f, accent}, {1.0f, accent}};
        ComPtr<ID2D1GradientStopCollection> collection;
        ComPtr<ID2D1LinearGradientBrush> brush;
        ASSERT_HRESULT_SUCCEEDED(
            context->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection));
        ASSERT_HRESULT_SUCCEEDED(context->CreateLinearGradientBrush(
            D2D1::LinearGradientBrushProperties(D2D1::Point2F(0, 0), D2D1::Point2F(64, 0)), collection.Get(), &brush));
        context->FillRectangle(D2D1::RectF(0, 0, 64, 8), brush.Get());
    }));
    const test::Pixels p = window.ReadBack();
    ASSERT_FALSE(p.Empty());
    const uint32_t pixel = p.At(32, 4);
    const int red = Over(accent.r, accent.a, ground.r);
    const int blue = Over(accent.b, accent.a, ground.b);
    const bool straight = std::abs(Channel(pixel, 16) - red) <= 6 && std::abs(Channel(pixel, 0) - blue) <= 6;
    EXPECT_EQ(straight, *measured) << std::hex << pixel;

    // The window's context answers with the measurement its shared device took when it was made.
    const SharedDevice* shared = ThreadSharedDevice();
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->straightGradientStops.has_value());
    EXPECT_EQ(*shared->straightGradientStops, *measured);
    EXPECT_EQ(GradientStopsDrawStraight(dc), *measured);
}

TEST(GradientStopsTest, NoDeviceIsMeasuredAndNoContextCountsAsStraight) {
    EXPECT_FALSE(MeasureGradientStops(nullptr).has_value());
    EXPECT_TRUE(GradientStopsDrawStraight(nullptr));
}

}  // namespace
}  // namespace quorl::ui
