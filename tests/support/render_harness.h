#pragma once

// A small harness for tests that draw: a real top-level window on the test display with a
// `quorl::ui::Compositor` bound to it, one frame drawn by a callback, and the frame read back as
// BGRA pixels for assertions.
//
//     quorl::test::ComApartment com;
//     quorl::test::RenderWindow window(64, 32);
//     ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
//     window.Draw([](ID2D1DeviceContext* dc) { dc->Clear(D2D1::ColorF(1, 0, 0)); });
//     quorl::test::Pixels pixels = window.ReadBack();
//     EXPECT_EQ(quorl::test::Rgb(pixels.At(10, 10)), 0xFF0000u);
//
// Pixels are read from the compositor's target bitmap (the back buffer) after EndDraw and before
// Present, through a CPU-readable Direct2D bitmap. `DecodePng` reads a file written by
// `Compositor::SaveBackBufferPng` back into the same form.

#include "ui/graphics/compositor.h"

#include <windows.h>
#include <d2d1_1.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorl::test {

// Top-down 32-bit pixels, each 0xAARRGGBB (B, G, R, A in memory).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bgra;

    bool Empty() const { return bgra.empty(); }
    // The pixel at (x, y); 0 outside the image.
    uint32_t At(int x, int y) const;
    // How many pixels satisfy the predicate.
    int Count(const std::function<bool(uint32_t)>& predicate) const;
};

// The colour of a pixel without its alpha, as 0xRRGGBB.
inline uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFFu; }
// True when every colour channel differs by at most `tolerance`.
bool NearRgb(uint32_t pixel, uint32_t rgb, int tolerance);

// COM initialised (apartment-threaded) for the scope, as on the program's UI thread; WIC and
// SaveBackBufferPng need it.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};

// A visible, non-activated popup window with the given client size and a compositor bound to it
// (Init, then OnDpiChanged with `scale`). Destruction releases the compositor's device resources
// and destroys the window. Use on one thread.
class RenderWindow {
public:
    RenderWindow(int width, int height, float scale = 1.0f);
    ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    HWND Hwnd() const { return hwnd_; }
    ui::Compositor& Compositor() { return compositor_; }
    // Whether Init returned true.
    bool Ready() const { return ready_; }

    // BeginDraw, the callback, EndDraw; returns EndDraw's result (E_POINTER without a context).
    // Does not present.
    HRESULT Draw(const std::function<void(ID2D1DeviceContext*)>& draw);
    // Draw, then Present when EndDraw succeeded.
    HRESULT DrawAndPresent(const std::function<void(ID2D1DeviceContext*)>& draw);
    // The pixels of the compositor's target bitmap; empty without one.
    Pixels ReadBack();
    // Resizes the window's client area and tells the compositor.
    void ResizeClient(int width, int height);
    // Dispatches every queued message of the calling thread.
    static void PumpMessages();

private:
    HWND hwnd_ = nullptr;
    ui::Compositor compositor_;
    bool ready_ = false;
};

// The pixels of any Direct2D bitmap of the context's device; empty when it cannot be read.
Pixels ReadBitmap(ID2D1DeviceContext* context, ID2D1Bitmap1* bitmap);

// A PNG file decoded to 32-bit BGRA; empty when it cannot be decoded. Needs COM.
Pixels DecodePng(const std::wstring& path);

}  // namespace quorl::test
