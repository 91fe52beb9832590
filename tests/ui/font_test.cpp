// The program draws every text with DirectWrite families ("Segoe UI", "Microsoft YaHei UI") that
// a test machine may lack. This checks that text in those families really produces ink, in Latin
// and in Chinese, in an offscreen Direct2D bitmap.

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Microsoft::WRL::ComPtr;

constexpr UINT kWidth = 480;
constexpr UINT kHeight = 80;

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

struct Rendered {
    std::vector<uint32_t> pixels;  // premultiplied BGRA, kWidth * kHeight
    float text_width = 0;
};

// Draws the text in black on white and returns the pixels and the layout's measured width.
Rendered DrawText(const wchar_t* family, const std::wstring& text, const wchar_t* locale) {
    Rendered result;
    ComPtr<IWICImagingFactory> wic;
    EXPECT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
    if (!wic) return result;
    ComPtr<IWICBitmap> bitmap;
    EXPECT_HRESULT_SUCCEEDED(
        wic->CreateBitmap(kWidth, kHeight, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap));
    ComPtr<ID2D1Factory> d2d;
    EXPECT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, d2d.GetAddressOf()));
    ComPtr<IDWriteFactory> dwrite;
    EXPECT_HRESULT_SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                 reinterpret_cast<IUnknown**>(dwrite.GetAddressOf())));
    if (!bitmap || !d2d || !dwrite) return result;

    D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ComPtr<ID2D1RenderTarget> target;
    EXPECT_HRESULT_SUCCEEDED(d2d->CreateWicBitmapRenderTarget(bitmap.Get(), props, &target));
    ComPtr<IDWriteTextFormat> format;
    EXPECT_HRESULT_SUCCEEDED(dwrite->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                      DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 32.0f,
                                                      locale, &format));
    if (!target || !format) return result;
    ComPtr<IDWriteTextLayout> layout;
    EXPECT_HRESULT_SUCCEEDED(dwrite->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format.Get(),
                                                      static_cast<float>(kWidth), static_cast<float>(kHeight),
                                                      &layout));
    if (!layout) return result;
    DWRITE_TEXT_METRICS metrics{};
    EXPECT_HRESULT_SUCCEEDED(layout->GetMetrics(&metrics));
    result.text_width = metrics.width;

    ComPtr<ID2D1SolidColorBrush> brush;
    EXPECT_HRESULT_SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(D2D1::ColorF::Black), &brush));
    if (!brush) return result;
    target->BeginDraw();
    target->Clear(D2D1::ColorF(D2D1::ColorF::White));
    target->DrawTextLayout(D2D1::Point2F(8.0f, 8.0f), layout.Get(), brush.Get());
    EXPECT_HRESULT_SUCCEEDED(target->EndDraw());

    result.pixels.assign(kWidth * kHeight, 0);
    EXPECT_HRESULT_SUCCEEDED(bitmap->CopyPixels(nullptr, kWidth * 4, kWidth * kHeight * 4,
                                                reinterpret_cast<BYTE*>(result.pixels.data())));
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
    ComScope com;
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
        Rendered r = DrawText(c.family, c.text, c.locale);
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
