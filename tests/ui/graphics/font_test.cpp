// The program draws every text with DirectWrite families ("Segoe UI", "Microsoft YaHei UI") that
// a test machine may lack. This checks that text in those families really produces ink, in Latin
// and in Chinese, in an offscreen Direct2D bitmap.

#include "tests/ui/offscreen_canvas.h"

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Microsoft::WRL::ComPtr;
using quorl::test::OffscreenCanvas;

constexpr UINT kWidth = 480;
constexpr UINT kHeight = 80;

struct Rendered {
    std::vector<uint32_t> pixels;  // premultiplied BGRA, kWidth * kHeight
    float text_width = 0;
};

// Draws the text in black on white on the canvas and returns the pixels and the layout's measured width.
Rendered DrawText(OffscreenCanvas& canvas, IDWriteFactory* dwrite, const wchar_t* family, const std::wstring& text,
                  const wchar_t* locale) {
    Rendered result;
    ComPtr<IDWriteTextFormat> format;
    EXPECT_HRESULT_SUCCEEDED(dwrite->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                      DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 32.0f,
                                                      locale, &format));
    if (!format) return result;
    ComPtr<IDWriteTextLayout> layout;
    EXPECT_HRESULT_SUCCEEDED(dwrite->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format.Get(),
                                                      static_cast<float>(kWidth), static_cast<float>(kHeight),
                                                      &layout));
    if (!layout) return result;
    DWRITE_TEXT_METRICS metrics{};
    EXPECT_HRESULT_SUCCEEDED(layout->GetMetrics(&metrics));
    result.text_width = metrics.width;

    ComPtr<ID2D1SolidColorBrush> brush = canvas.Brush(D2D1::ColorF(D2D1::ColorF::Black));
    if (!brush) return result;
    canvas.Begin(D2D1::ColorF(D2D1::ColorF::White));
    canvas.dc()->DrawTextLayout(D2D1::Point2F(8.0f, 8.0f), layout.Get(), brush.Get());
    EXPECT_HRESULT_SUCCEEDED(canvas.End());
    result.pixels = canvas.pixels();
    return result;
}

// Counts dark pixels in the columns [x0, x1).
int InkInColumns(const Rendered& r, UINT x0, UINT x1) {
    int ink = 0;
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = x0; x < x1 && x < kWidth; ++x) {
            uint32_t p = r.pixels[y * kWidth + x];
            unsigned green = (p >> 8) & 0xFF;
            if (green < 128) ++ink;
        }
    }
    return ink;
}

TEST(Fonts, ProgramFamiliesDrawLatinAndChineseText) {
    OffscreenCanvas canvas(kWidth, kHeight);
    ASSERT_TRUE(canvas.ok());
    ComPtr<IDWriteFactory> dwrite;
    ASSERT_HRESULT_SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                 reinterpret_cast<IUnknown**>(dwrite.GetAddressOf())));
    struct Case {
        const char* name;
        const wchar_t* family;
        std::wstring text;
        const wchar_t* locale;
    };
    const Case cases[] = {
        {"latin in Segoe UI", L"Segoe UI", L"Quorl Files", L"en-us"},
        {"chinese in Segoe UI", L"Segoe UI", L"\u6587\u4EF6\u7BA1\u7406", L"zh-cn"},
        {"chinese in Microsoft YaHei UI", L"Microsoft YaHei UI", L"\u6587\u4EF6\u7BA1\u7406", L"zh-cn"},
        {"traditional in Microsoft JhengHei UI", L"Microsoft JhengHei UI", L"\u6A94\u6848\u7E3D\u7BA1", L"zh-tw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rendered r = DrawText(canvas, dwrite.Get(), c.family, c.text, c.locale);
        ASSERT_EQ(r.pixels.size(), size_t{kWidth} * kHeight);
        // A family that does not resolve lays out with zero width and draws nothing.
        EXPECT_GT(r.text_width, 40.0f);
        const UINT text_end = 8 + static_cast<UINT>(r.text_width);
        // Ink stands where the text is, in its first and its last quarter, and nowhere far right of it.
        const UINT quarter = static_cast<UINT>(r.text_width / 4);
        EXPECT_GT(InkInColumns(r, 8, 8 + quarter), 20);
        EXPECT_GT(InkInColumns(r, text_end - quarter, text_end), 20);
        EXPECT_EQ(InkInColumns(r, text_end + 16, kWidth), 0);
    }
}

}  // namespace
