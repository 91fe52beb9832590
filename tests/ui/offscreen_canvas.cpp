/*
 * Draws Direct2D content into an offscreen bitmap and brings the finished pixels into CPU memory,
 * where tests can measure them. The constructor builds a chain from the process-wide Direct3D
 * device to a Direct2D device, a context and two bitmaps, and stops at the first part that is
 * missing. Begin and End bracket a frame: End copies the drawn bitmap to a readable one and from
 * there into pixels_. The pixel queries and SavePng read that vector alone, so they see the last
 * ended frame and not drawing still in progress.
 */
#include "tests/ui/offscreen_canvas.h"

#include <gtest/gtest.h>

#include <d3d11.h>

#include <cmath>
#include <cstring>

namespace quorl::test {

using Microsoft::WRL::ComPtr;

ComPtr<ID2D1Factory> NewD2DFactory() {
    ComPtr<ID2D1Factory> factory;
    EXPECT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.GetAddressOf()));
    return factory;
}

// Release returns the count left after it, so the references already held are what is reported: an
// object held by one ComPtr goes to 2 and back to 1. The object must not be null.
ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

namespace {

// The Direct3D device under every canvas, made on first use and kept for the process. It is not made
// single-threaded: a test may draw on a canvas of another thread while this one waits.
IDXGIDevice* CanvasDevice() {
    // The static is initialised once even when several threads arrive together. A failed creation
    // is kept too, so later calls return null without trying again. The static owns the reference;
    // callers borrow the pointer.
    static const ComPtr<IDXGIDevice> device = [] {
        ComPtr<ID3D11Device> d3d;
        // Direct2D can share a Direct3D device only if it was created with BGRA support, so both
        // attempts pass that flag.
        HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                       nullptr, 0, D3D11_SDK_VERSION, &d3d, nullptr, nullptr);
        // Without a usable graphics adapter the software rasteriser WARP takes over, so the tests
        // can still draw.
        if (FAILED(hr)) {
            hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr,
                                   0, D3D11_SDK_VERSION, &d3d, nullptr, nullptr);
        }
        ComPtr<IDXGIDevice> dxgi;
        if (SUCCEEDED(hr)) d3d.As(&dxgi);
        return dxgi;
    }();
    return device.Get();
}

}  // namespace

OffscreenCanvas::OffscreenCanvas(UINT width, UINT height, ID2D1Factory* factory)
    : width_(width), height_(height), factory_(factory) {
    if (!factory_) factory_ = NewD2DFactory();
    IDXGIDevice* device = CanvasDevice();
    EXPECT_NE(device, nullptr) << "no Direct3D device for the canvases";
    ComPtr<ID2D1Factory1> factory1;
    if (factory_) {
        EXPECT_HRESULT_SUCCEEDED(factory_.As(&factory1));
    }
    // The expectations above only record a failure and carry on, so each stage checks its pointer
    // before the next one uses it. An early return leaves dc_ null, which is what ok() tests.
    if (!device || !factory1) return;
    EXPECT_HRESULT_SUCCEEDED(factory1->CreateDevice(device, &device_));
    if (!device_) return;
    ComPtr<ID2D1DeviceContext> dc;
    EXPECT_HRESULT_SUCCEEDED(device_->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc));
    if (!dc) return;
    const D2D1_PIXEL_FORMAT format = D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
    const D2D1_BITMAP_PROPERTIES1 target = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET, format);
    // Direct2D cannot map a render target for reading, and a CPU-readable bitmap must also be
    // marked as not drawable. Hence two bitmaps of the same size and format, with a copy between
    // them.
    const D2D1_BITMAP_PROPERTIES1 readable =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, format);
    EXPECT_HRESULT_SUCCEEDED(dc->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &target, &target_));
    EXPECT_HRESULT_SUCCEEDED(dc->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &readable, &readable_));
    if (!target_ || !readable_) return;
    dc->SetTarget(target_.Get());
    // Set last, so a non-null dc_ means that both bitmaps exist and the target is selected.
    dc_ = std::move(dc);
}

ComPtr<ID2D1SolidColorBrush> OffscreenCanvas::Brush(const D2D1_COLOR_F& colour) const {
    ComPtr<ID2D1SolidColorBrush> brush;
    if (dc_) {
        EXPECT_HRESULT_SUCCEEDED(dc_->CreateSolidColorBrush(colour, &brush));
    }
    return brush;
}

// Needs ok() to be true, as dc_ is used without a check. The transform stays in the context from
// frame to frame, so it is reset here; otherwise a shift left by one drawing would move the next.
void OffscreenCanvas::Begin(const D2D1_COLOR_F& clear) {
    dc_->BeginDraw();
    dc_->SetTransform(D2D1::Matrix3x2F::Identity());
    dc_->Clear(clear);
}

HRESULT OffscreenCanvas::End() {
    // Drawing is batched until EndDraw, so the copy below must come after it. The result is
    // returned at the end, while readback failures are reported as test failures only.
    const HRESULT hr = dc_->EndDraw();
    // Zeroed before the readback, so that a failed Map leaves a transparent frame and not the
    // pixels of the previous one.
    pixels_.assign(size_t{width_} * height_, 0);
    EXPECT_HRESULT_SUCCEEDED(readable_->CopyFromBitmap(nullptr, target_.Get(), nullptr));
    D2D1_MAPPED_RECT mapped{};
    const HRESULT mappedResult = readable_->Map(D2D1_MAP_OPTIONS_READ, &mapped);
    EXPECT_HRESULT_SUCCEEDED(mappedResult);
    if (SUCCEEDED(mappedResult)) {
        for (UINT y = 0; y < height_; ++y) {
            // Copied row by row because the mapped pitch may exceed the width times 4 bytes, while
            // pixels_ has no padding between rows.
            std::memcpy(&pixels_[size_t{y} * width_], mapped.bits + size_t{y} * mapped.pitch, size_t{width_} * 4);
        }
        readable_->Unmap();
    }
    return hr;
}

// COM must be initialised on the calling thread. Each step runs only if those before it succeeded,
// so the code returned is that of the first failure; before the first End it is E_FAIL.
HRESULT OffscreenCanvas::SavePng(const wchar_t* path) const {
    if (pixels_.empty()) return E_FAIL;
    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
    ComPtr<IWICBitmap> bitmap;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateBitmapFromMemory(width_, height_, GUID_WICPixelFormat32bppPBGRA, width_ * 4,
                                         static_cast<UINT>(pixels_.size() * 4),
                                         reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels_.data())), &bitmap);
    }
    ComPtr<IWICStream> stream;
    if (SUCCEEDED(hr)) hr = wic->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path, GENERIC_WRITE);
    ComPtr<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) hr = wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    ComPtr<IWICBitmapFrameEncode> frame;
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->WriteSource(bitmap.Get(), nullptr);
    // The frame has to be committed before the encoder, which then completes the file.
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    return hr;
}

// The range check comes before the indexing, so callers may pass coordinates off the bitmap. Alpha
// is the top byte of the little-endian BGRA word: 0x80402010 gives 0x80, or 128.
unsigned OffscreenCanvas::Alpha(int x, int y) const {
    if (x < 0 || y < 0 || x >= static_cast<int>(width_) || y >= static_cast<int>(height_) || pixels_.empty()) return 0;
    return pixels_[size_t(y) * width_ + size_t(x)] >> 24;
}

// Divides the premultiplied channels by alpha to get the straight colour: red 64 at alpha 128
// becomes 0.5. The early return for alpha 0 avoids a division by zero and also covers points
// outside the bitmap, so the index below is valid.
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

// The exact complement of InkInside: for the same arguments the two counts add up to all pixels of
// the bitmap that reach minAlpha.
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

// Scans the box of whole pixels around the circle, then tests each centre against the radius. With
// x 10 and radius 2 the columns are 8 to 12, but column 12 has its centre 2.5 away and is
// rejected. Parts of the box off the bitmap read as alpha 0, below kInk.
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
