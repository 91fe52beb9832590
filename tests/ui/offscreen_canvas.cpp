#include "tests/ui/offscreen_canvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorl::test {

using Microsoft::WRL::ComPtr;

ComPtr<ID2D1Factory> NewD2DFactory() {
    ComPtr<ID2D1Factory> factory;
    EXPECT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.GetAddressOf()));
    return factory;
}

ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

OffscreenCanvas::OffscreenCanvas(UINT width, UINT height, ID2D1Factory* factory)
    : width_(width), height_(height), factory_(factory) {
    if (!factory_) factory_ = NewD2DFactory();
    EXPECT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic_)));
    if (!wic_ || !factory_) return;
    EXPECT_HRESULT_SUCCEEDED(
        wic_->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap_));
    if (!bitmap_) return;
    const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    EXPECT_HRESULT_SUCCEEDED(factory_->CreateWicBitmapRenderTarget(bitmap_.Get(), props, &target_));
    if (!target_) return;
    EXPECT_HRESULT_SUCCEEDED(target_.As(&dc_));
}

ComPtr<ID2D1SolidColorBrush> OffscreenCanvas::Brush(const D2D1_COLOR_F& colour) const {
    ComPtr<ID2D1SolidColorBrush> brush;
    if (dc_) {
        EXPECT_HRESULT_SUCCEEDED(dc_->CreateSolidColorBrush(colour, &brush));
    }
    return brush;
}

void OffscreenCanvas::Begin(const D2D1_COLOR_F& clear) {
    dc_->BeginDraw();
    dc_->SetTransform(D2D1::Matrix3x2F::Identity());
    dc_->Clear(clear);
}

HRESULT OffscreenCanvas::End() {
    const HRESULT hr = dc_->EndDraw();
    pixels_.assign(size_t{width_} * height_, 0);
    EXPECT_HRESULT_SUCCEEDED(bitmap_->CopyPixels(nullptr, width_ * 4, width_ * height_ * 4,
                                                 reinterpret_cast<BYTE*>(pixels_.data())));
    return hr;
}

HRESULT OffscreenCanvas::SavePng(const wchar_t* path) const {
    if (!wic_ || !bitmap_) return E_FAIL;
    ComPtr<IWICStream> stream;
    HRESULT hr = wic_->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path, GENERIC_WRITE);
    ComPtr<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) hr = wic_->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    ComPtr<IWICBitmapFrameEncode> frame;
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->WriteSource(bitmap_.Get(), nullptr);
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    return hr;
}

unsigned OffscreenCanvas::Alpha(int x, int y) const {
    if (x < 0 || y < 0 || x >= static_cast<int>(width_) || y >= static_cast<int>(height_) || pixels_.empty()) return 0;
    return pixels_[size_t(y) * width_ + size_t(x)] >> 24;
}

Rgba OffscreenCanvas::Colour(int x, int y) const {
    const unsigned a = Alpha(x, y);
    if (a == 0) return Rgba{};
    const uint32_t p = pixels_[size_t(y) * width_ + size_t(x)];
    const float alpha = a / 255.0f;
    return Rgba{((p >> 16) & 0xFF) / 255.0f / alpha, ((p >> 8) & 0xFF) / 255.0f / alpha, (p & 0xFF) / 255.0f / alpha,
                alpha};
}

int OffscreenCanvas::InkInside(float left, float top, float right, float bottom, unsigned minAlpha) const {
    int ink = 0;
    for (UINT y = 0; y < height_; ++y) {
        for (UINT x = 0; x < width_; ++x) {
            const float cx = x + 0.5f;
            const float cy = y + 0.5f;
            if (cx >= left && cx < right && cy >= top && cy < bottom && Alpha(x, y) >= minAlpha) ++ink;
        }
    }
    return ink;
}

int OffscreenCanvas::InkOutside(float left, float top, float right, float bottom, unsigned minAlpha) const {
    int ink = 0;
    for (UINT y = 0; y < height_; ++y) {
        for (UINT x = 0; x < width_; ++x) {
            const float cx = x + 0.5f;
            const float cy = y + 0.5f;
            const bool inside = cx >= left && cx < right && cy >= top && cy < bottom;
            if (!inside && Alpha(x, y) >= minAlpha) ++ink;
        }
    }
    return ink;
}

bool OffscreenCanvas::InkNear(float x, float y, float radius) const {
    const int x0 = static_cast<int>(std::floor(x - radius));
    const int x1 = static_cast<int>(std::ceil(x + radius));
    const int y0 = static_cast<int>(std::floor(y - radius));
    const int y1 = static_cast<int>(std::ceil(y + radius));
    for (int py = y0; py <= y1; ++py) {
        for (int px = x0; px <= x1; ++px) {
            const float dx = px + 0.5f - x;
            const float dy = py + 0.5f - y;
            if (dx * dx + dy * dy <= radius * radius && Alpha(px, py) >= kInk) return true;
        }
    }
    return false;
}

}  // namespace quorl::test
