/*
 * Gives drawing tests a window with a compositor bound to it and turns what was drawn into pixels
 * they can compare. A frame goes from the test's callback through the compositor's device context
 * into its target bitmap, and ReadBitmap copies that bitmap to memory the CPU can read. DecodePng
 * fills the same structure from an image file, so both sources can be checked alike. Failures
 * while reading or decoding come back as empty pixels.
 */
#include "tests/support/render_harness.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdlib>
#include <cstring>

namespace quorl::test {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kWindowClass[] = L"QuorlRenderHarness";

LRESULT CALLBACK HarnessWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterHarnessClass() {
    // The static local registers the class once per process, however many windows are made. A
    // failed registration shows up later, when CreateWindowExW returns null.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = HarnessWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace

uint32_t Pixels::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // Rows lie one after another without padding: in an image 64 wide, (10, 2) is element 2 * 64 +
    // 10 = 138.
    return bgra[static_cast<size_t>(y) * width + x];
}

int Pixels::Count(const std::function<bool(uint32_t)>& predicate) const {
    int count = 0;
    for (uint32_t pixel : bgra) {
        if (predicate(pixel)) ++count;
    }
    return count;
}

bool NearRgb(uint32_t pixel, uint32_t rgb, int tolerance) {
    // The shifts 0, 8 and 16 pick blue, green and red; alpha at 24 is left out. With tolerance 2,
    // 0xFF100000 matches 0x120000 but not 0x130000.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

ComApartment::ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

ComApartment::~ComApartment() {
    // Each successful CoInitializeEx needs its own CoUninitialize, including S_FALSE for a thread
    // that was already initialised. A failed call, such as one on a thread with another apartment
    // model, must not be balanced.
    if (SUCCEEDED(result_)) CoUninitialize();
}

RenderWindow::RenderWindow(int width, int height, float scale) {
    RegisterHarnessClass();
    // WS_POPUP without a border style has no frame, so the width and height given here are also
    // the client size.
    hwnd_ = CreateWindowExW(0, kWindowClass, L"Quorl render test", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) return;
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    PumpMessages();
    ready_ = compositor_.Init(hwnd_);
    compositor_.OnDpiChanged(scale);
}

RenderWindow::~RenderWindow() {
    // The device resources go while the window they were made for still exists; the compositor
    // object itself is destroyed only after this body.
    compositor_.ReleaseDeviceResources();
    if (hwnd_) DestroyWindow(hwnd_);
    PumpMessages();
}

HRESULT RenderWindow::Draw(const std::function<void(ID2D1DeviceContext*)>& draw) {
    ID2D1DeviceContext* context = compositor_.deviceContext.Get();
    // Without a context or target the callback is never called.
    if (!context || !compositor_.targetBitmap) return E_POINTER;
    context->BeginDraw();
    draw(context);
    // Direct2D drawing calls return no errors themselves; EndDraw reports the first one since
    // BeginDraw.
    return context->EndDraw();
}

HRESULT RenderWindow::DrawAndPresent(const std::function<void(ID2D1DeviceContext*)>& draw) {
    const HRESULT hr = Draw(draw);
    if (SUCCEEDED(hr)) compositor_.Present();
    return hr;
}

Pixels RenderWindow::ReadBack() {
    return ReadBitmap(compositor_.deviceContext.Get(), compositor_.targetBitmap.Get());
}

void RenderWindow::ResizeClient(int width, int height) {
    // The window takes its new size and handles the resulting messages before the compositor is
    // told.
    SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    compositor_.Resize(width, height);
}

void RenderWindow::PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

Pixels ReadBitmap(ID2D1DeviceContext* context, ID2D1Bitmap1* bitmap) {
    Pixels pixels;
    if (!context || !bitmap) return pixels;
    const D2D1_SIZE_U size = bitmap->GetPixelSize();
    // A bitmap can be mapped only if it was created with CPU_READ, which Direct2D accepts only
    // together with CANNOT_DRAW, so the source is copied into a second bitmap. That one takes the
    // source's pixel format because CopyFromBitmap does not convert.
    const D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, bitmap->GetPixelFormat(), 96.0f, 96.0f);
    ComPtr<ID2D1Bitmap1> readable;
    if (FAILED(context->CreateBitmap(size, nullptr, 0, &properties, &readable)) ||
        FAILED(readable->CopyFromBitmap(nullptr, bitmap, nullptr))) {
        return pixels;
    }
    D2D1_MAPPED_RECT mapped{};
    if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return pixels;
    pixels.width = static_cast<int>(size.width);
    pixels.height = static_cast<int>(size.height);
    pixels.bgra.resize(static_cast<size_t>(size.width) * size.height);
    for (UINT32 y = 0; y < size.height; ++y) {
        // The mapped pitch can be larger than a row's pixels, so rows are copied singly: 10 pixels
        // are 40 bytes, though the next row may start 256 bytes on. Four bytes per pixel are
        // assumed.
        std::memcpy(&pixels.bgra[static_cast<size_t>(y) * size.width], mapped.bits + static_cast<size_t>(y) * mapped.pitch,
                    size.width * 4);
    }
    readable->Unmap();
    return pixels;
}

Pixels DecodePng(const std::wstring& path) {
    Pixels pixels;
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    UINT width = 0;
    UINT height = 0;
    // Each step uses what the one before it produced, and the first failure skips the rest. Only
    // the first frame is read, converted to BGRA with straight alpha whatever format the file has.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))) ||
        FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&width, &height))) {
        return pixels;
    }
    std::vector<uint32_t> bgra(static_cast<size_t>(width) * height);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(bgra.size() * 4),
                                     reinterpret_cast<BYTE*>(bgra.data())))) {
        return pixels;
    }
    // The result is filled only after the copy succeeded, so a failed decode never leaves a size
    // without pixels.
    pixels.width = static_cast<int>(width);
    pixels.height = static_cast<int>(height);
    pixels.bgra = std::move(bgra);
    return pixels;
}

}  // namespace quorl::test
