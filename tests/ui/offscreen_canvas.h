#pragma once

// An offscreen Direct2D device context drawing into a bitmap, for tests that assert on pixels. Every
// canvas of the process draws on one Direct3D device: a device of its own costs about a second under
// Wine (its creation and the shaders of its first frame), a device context on the shared one a few
// milliseconds.

#include <windows.h>
#include <d2d1.h>
#include <d2d1_1.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

namespace quorl::test {

class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // straight, 0..1
};

// A width x height premultiplied BGRA bitmap cleared to transparent, so a pixel's alpha is the ink coverage.
class OffscreenCanvas {
public:
    // Uses the given factory (which must offer ID2D1Factory1), or a new single-threaded one.
    OffscreenCanvas(UINT width, UINT height, ID2D1Factory* factory = nullptr);

    // False (with a test failure already recorded) when any part could not be made.
    bool ok() const { return dc_ != nullptr; }
    ID2D1DeviceContext* dc() const { return dc_.Get(); }
    ID2D1Factory* factory() const { return factory_.Get(); }
    UINT width() const { return width_; }
    UINT height() const { return height_; }

    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> Brush(const D2D1_COLOR_F& colour) const;

    void Begin(const D2D1_COLOR_F& clear = D2D1_COLOR_F{0, 0, 0, 0});
    // Ends the frame and reads the pixels back; returns EndDraw's result.
    HRESULT End();

    // Alpha of a pixel, 0..255; 0 outside the bitmap.
    unsigned Alpha(int x, int y) const;
    Rgba Colour(int x, int y) const;
    // Pixels of at least this alpha count as ink.
    static constexpr unsigned kInk = 24;
    // Pixels of at least minAlpha whose centres lie inside [left, right) x [top, bottom), and outside it.
    int InkInside(float left, float top, float right, float bottom, unsigned minAlpha = kInk) const;
    int InkOutside(float left, float top, float right, float bottom, unsigned minAlpha = kInk) const;
    // Whether any ink pixel lies within `radius` pixels of (x, y).
    bool InkNear(float x, float y, float radius) const;
    // Writes the last frame as a PNG file, for looking at a drawing by eye.
    HRESULT SavePng(const wchar_t* path) const;
    // The pixels, premultiplied BGRA, row by row.
    const std::vector<uint32_t>& pixels() const { return pixels_; }

private:
    UINT width_;
    UINT height_;
    Microsoft::WRL::ComPtr<ID2D1Factory> factory_;
    Microsoft::WRL::ComPtr<ID2D1Device> device_;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> dc_;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> target_;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> readable_;  // CPU-readable copy of the target
    std::vector<uint32_t> pixels_;
};

// A new single-threaded Direct2D factory.
Microsoft::WRL::ComPtr<ID2D1Factory> NewD2DFactory();

// The reference count of a COM object, read by a balanced AddRef and Release.
ULONG RefCount(IUnknown* object);

}  // namespace quorl::test
