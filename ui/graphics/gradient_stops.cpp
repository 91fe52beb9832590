/*
 * Finds out by a trial drawing how a device treats translucent gradient stops.
 * MeasureGradientStops draws, copies the pixels to readable memory and judges one of them.
 * GradientStopsDrawStraight keeps that answer in the thread's shared device record, filled on the
 * first question, and measures on each call for a device that is not the shared one.
 */
#include "ui/graphics/gradient_stops.h"

#include <d2d1helper.h>
#include <wrl/client.h>

#include <cstdint>

#include "ui/graphics/compositor.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

std::optional<bool> MeasureGradientStops(ID2D1Device* device) {
    if (device == nullptr) return std::nullopt;
    // A context of its own, so that the measurement never touches the target or the state of a
    // window's context, also when it runs while that one draws.
    ComPtr<ID2D1DeviceContext> context;
    if (FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context))) return std::nullopt;
    const D2D1_PIXEL_FORMAT format = D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
    const D2D1_SIZE_U size{4, 4};
    const D2D1_BITMAP_PROPERTIES1 targetProperties =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET, format, 96.0f, 96.0f);
    ComPtr<ID2D1Bitmap1> target;
    if (FAILED(context->CreateBitmap(size, nullptr, 0, &targetProperties, &target))) return std::nullopt;
    context->SetTarget(target.Get());

    // Both stops are equal, so the gradient has one colour throughout and the place of the pixel
    // read does not affect the result.
    const D2D1_COLOR_F half{1.0f, 1.0f, 1.0f, 0.5f};
    const D2D1_GRADIENT_STOP stops[2] = {{0.0f, half}, {1.0f, half}};
    ComPtr<ID2D1GradientStopCollection> collection;
    ComPtr<ID2D1LinearGradientBrush> gradient;
    if (FAILED(context->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection)) ||
        FAILED(context->CreateLinearGradientBrush(
            D2D1::LinearGradientBrushProperties(D2D1::Point2F(0.0f, 0.0f), D2D1::Point2F(4.0f, 0.0f)),
            collection.Get(), &gradient))) {
        return std::nullopt;
    }
    context->BeginDraw();
    context->Clear(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 1.0f});
    context->FillRectangle(D2D1::RectF(0.0f, 0.0f, 4.0f, 4.0f), gradient.Get());
    // The drawing calls return no result of their own; their errors are reported here.
    const HRESULT drawn = context->EndDraw();
    context->SetTarget(nullptr);
    if (FAILED(drawn)) return std::nullopt;

    // A target bitmap cannot be mapped, so the pixels go through a second bitmap. Direct2D accepts
    // CPU_READ only together with CANNOT_DRAW.
    const D2D1_BITMAP_PROPERTIES1 readProperties =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, format, 96.0f, 96.0f);
    ComPtr<ID2D1Bitmap1> readable;
    if (FAILED(context->CreateBitmap(size, nullptr, 0, &readProperties, &readable)) ||
        FAILED(readable->CopyFromBitmap(nullptr, target.Get(), nullptr))) {
        return std::nullopt;
    }
    // The pitch is the length of a row in bytes and may exceed the 16 that four pixels need. Pitch
    // + 4 + 1 is therefore row 1, column 1, second byte of B, G, R, A.
    D2D1_MAPPED_RECT mapped{};
    if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return std::nullopt;
    // A pixel inside, away from any edge; its green channel.
    const uint8_t green = mapped.bits[static_cast<size_t>(mapped.pitch) + 4 + 1];
    readable->Unmap();
    // Straight stops give about 128; stops taken as premultiplied add the full white, 255.
    return green < 192;
}

bool GradientStopsDrawStraight(ID2D1DeviceContext* context) {
    if (context == nullptr) return true;
    ComPtr<ID2D1Device> device;
    context->GetDevice(&device);
    if (!device) return true;
    SharedDevice* shared = ThreadSharedDevice();
    if (shared != nullptr && shared->d2dDevice.Get() == device.Get()) {
        // A failed measurement is stored as true as well, so it is not tried again for this
        // record.
        if (!shared->straightGradientStops) shared->straightGradientStops = MeasureGradientStops(device.Get()).value_or(true);
        return *shared->straightGradientStops;
    }
    return MeasureGradientStops(device.Get()).value_or(true);
}

}  // namespace quorl::ui
