/*
 * Puts real EDIT controls under a text engine and lets tests read the painted pixels and the
 * resulting selection. Each test builds its own engine on its own canvas and text format, while
 * one host window serves the whole program. Mouse messages sent to an EDIT pass through a hook
 * that hands them to the engine, and painting goes into a DIB section whose memory is read
 * directly. The hooks hold plain pointers to the engine and the format, so the EDITs must be
 * destroyed before either of those goes.
 */
#include "tests/ui/graphics/edit_fixture.h"

#include <cstring>

namespace quorl::ui::edit_test {
namespace {

constexpr wchar_t kHostClass[] = L"QuorlEditTestHost";

// The window's own EDIT hooks hand these to the engine while the EDIT is composited.
LRESULT CALLBACK OwnerHook(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* fixture = reinterpret_cast<std::pair<ZintraTextEngine*, IDWriteTextFormat*>*>(data);
    switch (message) {
        // Only these mouse and capture messages go to the engine from here; keys and the rest pass
        // down the subclass chain.
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_CAPTURECHANGED:
            return fixture->first->EditMessage(edit, message, wParam, lParam, fixture->second);
        case WM_NCDESTROY:
            // WM_NCDESTROY is the last message a window gets. The hook owns the pair and frees it
            // here, so nothing may read it afterwards.
            RemoveWindowSubclass(edit, OwnerHook, 1);
            delete fixture;
            return DefSubclassProc(edit, message, wParam, lParam);
        default:
            return DefSubclassProc(edit, message, wParam, lParam);
    }
}

void RegisterHostClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kHostClass;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// One visible, active host window for the whole program.
HWND HostWindow() {
    static const HWND host = [] {
        RegisterHostClass();
        HWND window = CreateWindowExW(0, kHostClass, L"edits", WS_POPUP | WS_VISIBLE, 100, 100, 600, 300, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window) SetForegroundWindow(window);
        Pump();
        return window;
    }();
    return host;
}

}  // namespace

PixelDc::PixelDc(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, and 32-bit rows need no padding, so
    // pixel (x, y) lies at y * width + x. With a width of 300, pixel (5, 2) is entry 605.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
    EXPECT_TRUE(dc_ && bitmap_ && bits_) << "no DIB section of " << width << " x " << height;
}

PixelDc::~PixelDc() {
    // GDI does not delete a bitmap that is still selected into a device context, so the earlier
    // object goes back first.
    if (dc_ && previous_) SelectObject(dc_, previous_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
}

void PixelDc::Fill(uint32_t bgra) {
    // Drawing that GDI still holds in its batch must land before the memory is written directly,
    // or it would cover the fill.
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = bgra;
}

void EngineEdits::SetUp() {
    ASSERT_HRESULT_SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                 reinterpret_cast<IUnknown**>(factory_.GetAddressOf())));
    FontSpec spec;
    spec.size = 16;
    ASSERT_HRESULT_SUCCEEDED(CreateTextFormat(factory_.Get(), spec, &format_));
    canvas_ = std::make_unique<test::OffscreenCanvas>(8, 8);
    ASSERT_TRUE(canvas_->ok());
    engine_ = std::make_unique<ZintraTextEngine>();
    ASSERT_TRUE(InitializeEngine(*engine_, factory_.Get(), canvas_->dc())) << "the engine did not become ready";

    host_ = HostWindow();
    ASSERT_NE(host_, nullptr);
}

void EngineEdits::TearDown() {
    // A test may end in the middle of a drag. Losing the capture sends WM_CAPTURECHANGED through
    // the hook to the engine, which must therefore still exist.
    if (GetCapture()) ReleaseCapture();
    // The EDITs go with each test; the host window stays, since destroying an active window
    // under Wine waits about two seconds for the window manager.
    std::vector<HWND> edits;
    EnumChildWindows(
        host_,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&edits));
    // The handles are gathered first because destroying children during the enumeration would
    // change the list being walked.
    for (HWND edit : edits) DestroyWindow(edit);
    Pump();
    engine_.reset();
}

HWND EngineEdits::CreateEdit(int width, int height, DWORD style, const wchar_t* text) {
    HWND edit = CreateWindowExW(0, L"EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, 10, 10, width,
                                height, host_, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(edit, nullptr);
    if (!edit) return nullptr;
    // Installed when the EDIT is made, as the window's own hooks are, and so before the engine's
    // subclass, which the first paint installs.
    auto* data = new std::pair<ZintraTextEngine*, IDWriteTextFormat*>(engine_.get(), format_.Get());
    SetWindowSubclass(edit, OwnerHook, 1, reinterpret_cast<DWORD_PTR>(data));
    return edit;
}

bool EngineEdits::Paint(HWND edit, PixelDc& pixels, const D2D1_COLOR_F& text, const D2D1_COLOR_F& background) {
    const bool painted = engine_->PaintEdit(edit, pixels.dc(), format_.Get(), text, background);
    // Pending GDI output must reach the DIB section before the caller reads its memory.
    GdiFlush();
    return painted;
}

int EngineEdits::CaretClientX(HWND edit, int32_t position) {
    RECT client{};
    GetClientRect(edit, &client);
    const int n = GetWindowTextLengthW(edit);
    // The extra element takes the terminating null that GetWindowTextW writes: for "alpha" the
    // buffer holds 6 characters and is then cut to 5.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(edit, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    const ComPtr<IDWriteTextLayout> layout =
        engine_->GetEditLayout(text, format_.Get(), static_cast<float>(client.bottom), 0);
    EXPECT_NE(layout, nullptr);
    return static_cast<int>(ZintraTextEngine::EditCaretX(layout.Get(), position, n) + 2);
}

std::pair<int32_t, int32_t> EngineEdits::NativeSelection(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int32_t>(start), static_cast<int32_t>(end)};
}

void EngineEdits::Mouse(HWND edit, UINT message, int x, int y, WPARAM keys) {
    // SendMessageW returns only after the window procedure has run, so a test can check the
    // engine's state on the next line.
    SendMessageW(edit, message, keys, MAKELPARAM(x, y));
}

}  // namespace quorl::ui::edit_test
