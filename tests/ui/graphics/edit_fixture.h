#pragma once

// Real EDIT controls painted and driven by a ready text engine: a visible host window on the test's
// thread holds the EDITs, and a hook installed on each EDIT hands its mouse messages to the engine
// the way the window's own EDIT hooks do.

#include "tests/ui/offscreen_canvas.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/zintra_engine.h"

#include <windows.h>
#include <commctrl.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl::ui::edit_test {

using Microsoft::WRL::ComPtr;

// Prepares the engine for the tests: the stand-in library beside the program and its font files.
// False when the engine did not become ready.
bool InitializeEngine(ZintraTextEngine& engine, IDWriteFactory* factory, ID2D1DeviceContext* context);

// The pixels that the engine put into a device context, read from a DIB section selected into it.
class PixelDc {
public:
    PixelDc(int width, int height);
    ~PixelDc();
    PixelDc(const PixelDc&) = delete;
    PixelDc& operator=(const PixelDc&) = delete;
    HDC dc() const { return dc_; }
    // Fills every pixel with a colour the engine never paints, so that untouched pixels show.
    void Fill(uint32_t bgra);
    // Blue, green, red and alpha of a pixel.
    uint32_t At(int x, int y) const { return bits_[static_cast<size_t>(y) * width_ + x]; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* bits_ = nullptr;
};

class EngineEdits : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A child EDIT of the host window at (10, 10) with the given client size (no border).
    HWND CreateEdit(int width, int height, DWORD style = 0, const wchar_t* text = L"");
    // Paints the EDIT into a DC the test reads; false when the engine declined.
    bool Paint(HWND edit, PixelDc& pixels, const D2D1_COLOR_F& text = {0, 0, 0, 1},
               const D2D1_COLOR_F& background = {1, 1, 1, 1});
    // The client x of the caret at `position` as the engine places it (single-line, no scroll).
    int CaretClientX(HWND edit, int32_t position);
    static std::pair<int32_t, int32_t> NativeSelection(HWND edit);
    // A mouse message with the client point and key state, through the EDIT's hooks.
    static void Mouse(HWND edit, UINT message, int x, int y, WPARAM keys);

    ComPtr<IDWriteFactory> factory_;
    std::unique_ptr<test::OffscreenCanvas> canvas_;
    std::unique_ptr<ZintraTextEngine> engine_;
    ComPtr<IDWriteTextFormat> format_;
    HWND host_ = nullptr;
};

}  // namespace quorl::ui::edit_test
