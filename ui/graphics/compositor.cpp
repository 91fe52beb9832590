// Binding, the frame, device-loss recovery, DPI changes and rendering parameters.

#include "ui/graphics/compositor.h"

#include <d2d1helper.h>

#include "ui/graphics/compositor_hooks.h"
#include "ui/graphics/text_formats.h"

#include <algorithm>
#include <atomic>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Written when the settings change and read by the Present of every window, whichever thread each
// runs on; relaxed order is enough, a window only needs to see the change by a later frame.
std::atomic<bool> g_frameCopyEnabled{false};

// The result is at least 1 by 1. A minimised window has an empty client area, and a failed call
// leaves the zeroed rectangle, so both give 1 by 1 instead of 0.
void ClientSize(HWND window, int32_t& width, int32_t& height) {
    RECT client{};
    GetClientRect(window, &client);
    width = std::max<int32_t>(1, client.right - client.left);
    height = std::max<int32_t>(1, client.bottom - client.top);
}

}  // namespace

void SetFrameCopyEnabled(bool on) { g_frameCopyEnabled.store(on, std::memory_order_relaxed); }
bool FrameCopyEnabled() { return g_frameCopyEnabled.load(std::memory_order_relaxed); }

// HRESULT is signed and these codes have the top bit set, so the switch compares the unsigned
// value. Other failures answer false, and Present then leaves the device as it is.
bool IsDeviceLossResult(HRESULT result) {
    switch (static_cast<uint32_t>(result)) {
        case 0x8899000C:  // D2DERR_RECREATE_TARGET
        case 0x887A0005:  // DXGI_ERROR_DEVICE_REMOVED
        case 0x887A0007:  // DXGI_ERROR_DEVICE_RESET
        case 0x887A0020:  // DXGI_ERROR_DRIVER_INTERNAL_ERROR
            return true;
        default:
            return false;
    }
}

// The window is stored first because CreateDevice already looks up its monitor. After a false
// return the objects made so far stay until ReleaseDeviceResources or the destructor frees them.
bool Compositor::Init(HWND window) {
    lastError.clear();
    deviceLost = false;
    hwnd = window;
    if (!CreateDevice()) return false;
    ClientSize(hwnd, width, height);
    if (!CreateSwapChain()) return false;
    ResizeTarget();
    // ResizeTarget returns nothing, so the bitmap's existence is the only sign that it worked.
    return targetBitmap != nullptr;
}

void Compositor::Resize(int32_t newWidth, int32_t newHeight) {
    width = newWidth;
    height = newHeight;
    if (swapChain) ResizeTarget();
}

void Compositor::Present() {
    if (deviceLost) return;
    // Asked on every frame, so a window dragged to another monitor is noticed here; while nothing
    // has changed, the call returns early.
    if (hwnd) UpdateRenderingParams(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
    // Must come before the present: once a flip-model swap chain has presented, the back buffer no
    // longer reliably holds this frame.
    CaptureFrameCopy();
    HRESULT last = S_OK;
    if (swapChain) {
        last = compositor_hooks::Present(swapChain.Get());
        // Commit's result replaces the successful one of the present, so a device loss reported by
        // either call reaches the check below.
        if (SUCCEEDED(last) && compositionDevice) last = compositionDevice->Commit();
    }
    if (IsDeviceLossResult(last)) MarkDeviceLost();
}

void Compositor::MarkDeviceLost() {
    // Several calls during one loss ask for a single repaint.
    if (deviceLost) return;
    deviceLost = true;
    // The next paint rebuilds the devices before it draws.
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

bool Compositor::RecoverDevice() {
    if (!deviceLost) return true;
    if (!hwnd) return false;
    // ReleaseDeviceResources sets hwnd to null, so the handle is kept here and put back before
    // CreateDevice needs it. It stays set when the rebuild fails, which lets a later call get past
    // the null check above.
    const HWND window = hwnd;
    ReleaseDeviceResources();
    lastError.clear();
    deviceLost = false;
    hwnd = window;
    bool recovered = CreateDevice();
    if (recovered) {
        ClientSize(hwnd, width, height);
        recovered = CreateSwapChain();
    }
    if (recovered) {
        ResizeTarget();
        recovered = targetBitmap != nullptr;
    }
    // Still lost: the next frame tries again.
    if (!recovered) deviceLost = true;
    return recovered;
}

// Used both for a new scale and for the release of the device. A format added to the class needs
// its line here too, or it outlives both.
void Compositor::ReleaseTextFormats() {
    bodyFormat.Reset();
    secondaryFormat.Reset();
    smallFormat.Reset();
    titleFormat.Reset();
    labelFormat.Reset();
    wrapFormat.Reset();
    iconFormat.Reset();
}

// The sizes are multiplied by the scale: at 144 DPI it is 1.5, so body text becomes 21, small text
// 18 and icons 24.
void Compositor::OnDpiChanged(float scale) {
    UpdateRenderingParams(nullptr);
    BumpTextGeneration();
    ReleaseTextFormats();

    IDWriteFactory* factory = dwriteFactory.Get();
    CreateTrimmedTextFormat(factory, 14 * scale, DWRITE_FONT_WEIGHT_NORMAL, kUiText, &bodyFormat);
    CreateTrimmedTextFormat(factory, 13 * scale, DWRITE_FONT_WEIGHT_NORMAL, kUiText, &secondaryFormat);
    CreateTrimmedTextFormat(factory, 12 * scale, DWRITE_FONT_WEIGHT_NORMAL, kUiText, &smallFormat);
    CreateTrimmedTextFormat(factory, 14 * scale, DWRITE_FONT_WEIGHT_SEMI_BOLD, kDisplay, &titleFormat);
    CreateTrimmedTextFormat(factory, 13 * scale, DWRITE_FONT_WEIGHT_NORMAL, kUiText, &labelFormat);
    CreateTrimmedTextFormat(factory, 14 * scale, DWRITE_FONT_WEIGHT_NORMAL, kUiText, &wrapFormat);
    FontSpec icon;
    icon.role = kIcons;
    icon.size = 16 * scale;
    CreateTextFormat(factory, icon, &iconFormat);

    // titleFormat and wrapFormat are left out because they have to keep wrapping. A format that
    // could not be made is null and is skipped.
    for (IDWriteTextFormat* format : {bodyFormat.Get(), secondaryFormat.Get(), smallFormat.Get(), labelFormat.Get()}) {
        if (format) format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    }
    // Paragraph alignment is the vertical one. This centring is what sets labelFormat apart from
    // secondaryFormat, which has the same size, weight and wrapping.
    if (labelFormat) labelFormat->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    if (iconFormat) {
        iconFormat->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
        iconFormat->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    }
}

void Compositor::DrawWrappedText(IDWriteTextFormat* format, const D2D1_RECT_F& rect, const wchar_t* text,
                                 uint32_t length, const D2D1_COLOR_F& colour) {
    const float width = rect.right - rect.left;
    // Written as !(width > 0) so that a NaN width is refused along with zero and negative ones.
    if (!dwriteFactory || !deviceContext || format == nullptr || text == nullptr || length == 0 || !(width > 0)) return;
    ComPtr<IDWriteTextLayout> layout;
    // The height does not limit the text, since nothing is trimmed or clipped: three lines in a
    // rectangle one line high run on below its bottom edge.
    if (FAILED(dwriteFactory->CreateTextLayout(text, length, format, width, std::max(rect.bottom - rect.top, 1.0f),
                                               &layout)) ||
        !layout) {
        return;
    }
    // Set on the layout and not on the format, which other drawing code shares.
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    // The shared formats cut their single line; a wrapped block shows every line it has.
    const DWRITE_TRIMMING none{DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    layout->SetTrimming(&none, nullptr);
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(deviceContext->CreateSolidColorBrush(colour, &brush)) || !brush) return;
    deviceContext->DrawTextLayout(D2D1::Point2F(rect.left, rect.top), layout.Get(), brush.Get(),
                                  D2D1_DRAW_TEXT_OPTIONS_NONE);
}

ComPtr<IDWriteTextLayout> MakeTrimmedTextLayout(IDWriteFactory* factory, IDWriteTextFormat* format,
                                                const D2D1_RECT_F& rect, std::wstring_view text, bool wrap) {
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    // Unlike DrawWrappedText, this also needs a positive height, because the text is cut to fit
    // the rectangle.
    if (factory == nullptr || format == nullptr || text.empty() || !(width > 0) || !(height > 0)) return nullptr;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, width, height,
                                         &layout)) ||
        !layout) {
        return nullptr;
    }
    layout->SetWordWrapping(wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    ComPtr<IDWriteInlineObject> ellipsis;
    // Without the sign the text is still cut at a character, just with no ellipsis.
    if (FAILED(factory->CreateEllipsisTrimmingSign(format, &ellipsis))) ellipsis.Reset();
    const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    layout->SetTrimming(&trimming, ellipsis.Get());
    return layout;
}

void Compositor::DrawTrimmedText(IDWriteTextFormat* format, const D2D1_RECT_F& rect, std::wstring_view text,
                                 const D2D1_COLOR_F& colour, bool wrap) {
    if (!dwriteFactory || !deviceContext) return;
    const ComPtr<IDWriteTextLayout> layout = MakeTrimmedTextLayout(dwriteFactory.Get(), format, rect, text, wrap);
    // A null format, empty text and an empty rectangle all end here, since MakeTrimmedTextLayout
    // answers null for them.
    if (!layout) return;
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(deviceContext->CreateSolidColorBrush(colour, &brush)) || !brush) return;
    // Trimming does not shorten a line that is taller than the rectangle; the clip option cuts
    // that part off.
    deviceContext->DrawTextLayout(D2D1::Point2F(rect.left, rect.top), layout.Get(), brush.Get(),
                                  D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

bool Compositor::UpdateRenderingParams(HMONITOR monitor) {
    if (!dwriteFactory || !deviceContext) return false;
    if (!monitor) monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    const auto backend = static_cast<uint32_t>(TextBackend());
    // The monitor and the backend together are the key of the cached parameters.
    // ReleaseDeviceResources clears renderingParams, so a rebuilt device context does not take
    // this shortcut and gets its parameters set below.
    if (renderingParams && monitor == paramsMonitor && backend == paramsBackend) return true;

    ComPtr<IDWriteRenderingParams> made;
    // The old parameters and their key stay untouched on failure, so the next call tries again.
    if (FAILED(CreateRenderingParams(dwriteFactory.Get(), monitor, &made)) || !made) return false;
    // Null on the first call and after a release, when there is no earlier text to redraw.
    const HMONITOR previous = paramsMonitor;
    renderingParams = made;
    paramsMonitor = monitor;
    paramsBackend = backend;
    deviceContext->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    deviceContext->SetTextRenderingParams(renderingParams.Get());
    // Text drawn for the old monitor's parameters must be drawn again.
    if (previous && previous != monitor && hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return true;
}

}  // namespace quorl::ui
