// Painting of the native EDIT controls by the text engine: the EDIT keeps its text, selection and
// keyboard editing, while its pixels come from the engine's own Direct2D device context and
// DirectWrite layouts, so that a composited window's edit boxes look like the rest of its text.

#include "ui/graphics/zintra_engine.h"

#include "ui/graphics/text_formats.h"
#include "ui/graphics/text_hit_test.h"
#include "ui/graphics/zintra_edit_window.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Counted without the terminator, for which the buffer and the size passed with the message add
// one.
constexpr size_t kCueBannerLimit = 256;

// The input context of an EDIT, released on scope exit.
class InputContext {
public:
    explicit InputContext(HWND window) : window_(window), context_(ImmGetContext(window)) {}
    ~InputContext() {
        if (context_) ImmReleaseContext(window_, context_);
    }
    // A copy would release the same input context twice.
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;
    HIMC Get() const { return context_; }

private:
    HWND window_;
    HIMC context_;
};

// The target and read-back bitmaps at the EDIT's client size, made again only when it changes.
bool EnsureEditBitmaps(ZintraEditState& s, int width, int height) {
    // The bitmaps belong to the engine's one edit state, so EDITs of different sizes painted in
    // turn make them again at each switch.
    if (s.targetBitmap && s.readBitmap && s.bitmapWidth == width && s.bitmapHeight == height) return true;
    s.targetBitmap.Reset();
    s.readBitmap.Reset();
    // Cleared before the creation, so that after a failure no old size stands beside missing
    // bitmaps.
    s.bitmapWidth = 0;
    s.bitmapHeight = 0;
    const D2D1_SIZE_U size{static_cast<UINT32>(width), static_cast<UINT32>(height)};
    const D2D1_PIXEL_FORMAT pixelFormat{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    // At 96 DPI one Direct2D unit is one pixel, so client coordinates can be used for drawing
    // unchanged.
    const D2D1_BITMAP_PROPERTIES1 targetProperties{pixelFormat, 96, 96, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
    // Direct2D lets the CPU map only a bitmap that cannot be drawn to, which is why a second
    // bitmap is needed beside the target.
    const D2D1_BITMAP_PROPERTIES1 readProperties{
        pixelFormat, 96, 96, D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    if (FAILED(s.deviceContext->CreateBitmap(size, nullptr, 0, &targetProperties, &s.targetBitmap)) ||
        FAILED(s.deviceContext->CreateBitmap(size, nullptr, 0, &readProperties, &s.readBitmap))) {
        s.targetBitmap.Reset();
        s.readBitmap.Reset();
        return false;
    }
    s.bitmapWidth = width;
    s.bitmapHeight = height;
    return true;
}

// The memory DC (made once) and the DIB section selected into it, made again only when the size
// changes.
bool EnsureEditDib(EditGdiSurface& gdi, const BITMAPINFO& info, int32_t width, int32_t height) {
    if (!gdi.memoryDc) gdi.memoryDc = CreateCompatibleDC(nullptr);
    if (!gdi.memoryDc) return false;
    if (gdi.dib && gdi.width == width && gdi.height == height) return true;
    // A bitmap cannot be deleted while it is selected into a DC, so the DC's earlier bitmap goes
    // back in first.
    if (gdi.previousBitmap) SelectObject(gdi.memoryDc, gdi.previousBitmap);
    if (gdi.dib) DeleteObject(gdi.dib);
    gdi.dib = nullptr;
    gdi.previousBitmap = nullptr;
    gdi.bits = nullptr;
    gdi.width = 0;
    gdi.height = 0;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(gdi.memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib) DeleteObject(dib);
        return false;
    }
    gdi.dib = dib;
    gdi.bits = bits;
    gdi.previousBitmap = SelectObject(gdi.memoryDc, dib);
    gdi.width = width;
    gdi.height = height;
    return true;
}

}  // namespace

// Settles selection and caret, lays out the text, draws into the target bitmap, copies that to the
// readable one and hands the pixels to PresentEditPixels. On the way it stores the scroll offset
// and wrapped layout that mouse and caret handling read later. False means that nothing was
// presented. The DC may be null for a layered EDIT.
bool ZintraTextEngine::PaintEdit(HWND edit, HDC dc, IDWriteTextFormat* format, const D2D1_COLOR_F& textColor,
                                 const D2D1_COLOR_F& backgroundColor) {
    if (edit) EnsureEditSubclass(edit);
    ZintraEditState& s = state_->edit;
    if (!edit || !IsWindow(edit) || !format || !s.deviceContext || !s.dwriteFactory) return false;
    RECT client{};
    if (!GetClientRect(edit, &client) || client.right <= 0 || client.bottom <= 0) return false;
    const int width = client.right;
    const int height = client.bottom;
    if (!EnsureEditBitmaps(s, width, height)) return false;

    const std::wstring text = EditWindowText(edit);
    const int32_t n = static_cast<int32_t>(text.size());
    const EditRange native = EditNativeSelection(edit);
    int32_t start = native.start;
    int32_t end = native.end;
    const bool dragging = s.dragging && s.trackedEdit == edit;
    // The native selection is left behind during a drag, so the tracked ends are shown instead.
    // They are clamped because they were recorded against an earlier reading of the text.
    if (dragging) {
        start = std::clamp(s.anchor, 0, n);
        end = std::clamp(s.caret, 0, n);
    }
    const int32_t lo = std::min(start, end);
    const int32_t hi = std::max(start, end);

    // The EDIT does not say which end is the caret. For a selection of 3 to 8, a tracked caret of
    // 3 is used because it matches an end; a tracked 5 is stale, and the remembered selection is
    // tried next, if both its ends match. Failing that, the caret goes to 8.
    int32_t caret = end;
    if (dragging) {
        caret = s.caret;
    } else if (s.trackedEdit == edit && (s.caret == lo || s.caret == hi)) {
        caret = s.caret;
    } else if (const auto remembered = s.rememberedSelections.find(edit);
               remembered != s.rememberedSelections.end() &&
               std::min(remembered->second.anchor, remembered->second.caret) == lo &&
               std::max(remembered->second.anchor, remembered->second.caret) == hi) {
        caret = remembered->second.caret;
    }
    caret = std::clamp(caret, 0, n);

    const bool wraps = EditWraps(edit);
    // Leaves 2 pixels on either side. The mouse handler computes the same width, so both get the
    // same layout.
    const float wrapWidth = wraps ? static_cast<float>(std::max(width - 4, 1)) : 0.0f;
    const ComPtr<IDWriteTextLayout> layout = GetEditLayout(text, format, static_cast<float>(height), wrapWidth);

    const HMONITOR monitor = MonitorFromWindow(edit, MONITOR_DEFAULTTONEAREST);
    // The parameters depend on the monitor and on the text settings generation. If making them
    // fails the pointer stays null, so this paint returns false and the next one tries again.
    if (!s.renderingParams || s.paramsGeneration != TextGeneration() || s.paramsMonitor != monitor) {
        s.renderingParams.Reset();
        if (SUCCEEDED(CreateRenderingParams(s.dwriteFactory.Get(), monitor, &s.renderingParams))) {
            s.paramsGeneration = TextGeneration();
            s.paramsMonitor = monitor;
        }
    }
    if (!layout || !s.renderingParams) return false;
    const float caretX = EditCaretX(layout.Get(), caret, n);

    const bool focused = GetFocus() == edit;
    float offsetY = 0;
    float scroll = 0;
    float caretTop = 2;
    float caretBottom = static_cast<float>(height - 2);
    if (wraps) {
        DWRITE_TEXT_METRICS metrics{};
        if (SUCCEEDED(layout->GetMetrics(&metrics))) {
            // std::round takes halves away from zero.
            offsetY = std::round((static_cast<float>(height) - metrics.height) / 2) - metrics.top;
        }
        const EditCaretPlace place = EditCaretPlaceAt(layout.Get(), caret, n);
        caretTop = place.top + offsetY + 1;
        caretBottom = place.top + offsetY + std::max(place.height, 2.0f) - 1;
        // Keeps the layout and its padding as painted. Mouse hits subtract this padding, and
        // vertical caret moves do nothing until a layout is stored here.
        s.wrappedLayouts[edit] = EditWrappedLayout{layout, 2.0f, offsetY};
        if (focused) SetCaretPos(static_cast<int>(std::floor(caretX + 2)), static_cast<int>(caretTop));
    } else {
        scroll = EditScrollOffset(edit, layout.Get(), caretX, static_cast<float>(width));
    }
    // The next paint starts from this offset, so the text stays still while the caret remains in
    // view. A mouse hit adds it back to find the character under the pointer.
    s.scrollOffsets[edit] = scroll;

    ID2D1DeviceContext* target = s.deviceContext.Get();
    target->SetTarget(s.targetBitmap.Get());
    target->BeginDraw();
    target->Clear(backgroundColor);
    ComPtr<ID2D1SolidColorBrush> brush;
    // From here to EndDraw a failure is recorded in this flag instead of returning, so that the
    // drawing is closed and the target released in every case.
    bool painted = SUCCEEDED(target->CreateSolidColorBrush(textColor, &brush));

    // The highlight goes under the text, so it is filled first, and an EDIT without focus shows
    // none. The brush is shared, so each later step sets its own colour.
    if (painted && lo < hi && focused) {
        brush->SetColor(D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 0.35f});
        std::vector<DWRITE_HIT_TEST_METRICS> boxes;
        if (FAILED(LayoutHitTestRange(layout.Get(), static_cast<uint32_t>(lo), static_cast<uint32_t>(hi - lo),
                                      2 - scroll, offsetY, boxes))) {
            painted = false;
        }
        for (const DWRITE_HIT_TEST_METRICS& box : boxes) {
            // Wrapped text gets a box for each line it covers. A single line is highlighted over
            // the full height less one pixel at top and bottom, whatever its font height.
            const D2D1_RECT_F rect = wraps ? D2D1_RECT_F{box.left, box.top, box.left + box.width, box.top + box.height}
                                           : D2D1_RECT_F{box.left, 1, box.left + box.width,
                                                         static_cast<float>(height - 1)};
            target->FillRectangle(rect, brush.Get());
        }
    }

    if (painted) {
        IDWriteTextLayout* shown = nullptr;
        ComPtr<IDWriteTextLayout> cueLayout;
        D2D1_COLOR_F shownColor = textColor;
        if (!text.empty()) {
            shown = layout.Get();
        } else {
            wchar_t cue[kCueBannerLimit + 1] = {};
            if (SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), kCueBannerLimit + 1) && cue[0]) {
                // The cue is laid out on one line even in a wrapping EDIT. The caret still comes
                // from the empty text's layout.
                cueLayout = GetEditLayout(cue, format, static_cast<float>(height), 0);
                shown = cueLayout.Get();
                if (!shown) painted = false;
                shownColor.a *= 0.45f;
            }
        }
        if (shown) {
            DWRITE_TEXT_METRICS metrics{};
            if (FAILED(shown->GetMetrics(&metrics))) {
                painted = false;
            } else {
                brush->SetColor(shownColor);
                // ClearType needs an opaque background to blend with, while grayscale antialiasing
                // also works where the background is translucent.
                target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
                target->SetTextRenderingParams(s.renderingParams.Get());
                // Whole pixels keep the glyphs sharp. For wrapped text the vertical formula
                // repeats the one behind offsetY, so text, highlight and caret line up.
                const D2D1_POINT_2F origin{std::round(2 - scroll),
                                           std::round((static_cast<float>(height) - metrics.height) / 2) - metrics.top};
                target->DrawTextLayout(origin, shown, brush.Get());
                target->SetTextRenderingParams(nullptr);
            }
        }
    }

    // The caret is left out while the EDIT has the mouse captured, as during a drag.
    if (painted && focused && GetCapture() != edit) {
        const UINT blink = GetCaretBlinkTime();
        // The blink phase comes from the clock, not from stored state: with a blink time of 530
        // ms, ticks 0 to 529 show the caret and 530 to 1059 hide it. The change appears only when
        // the EDIT is painted again. INFINITE means that the caret does not blink.
        if (blink == INFINITE || (GetTickCount() / std::max<UINT>(blink, 1)) % 2 == 0) {
            DWORD caretWidth = 1;
            SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &caretWidth, 0);
            const float left = std::floor(caretX + 2 - scroll);
            brush->SetColor(textColor);
            target->FillRectangle(D2D1_RECT_F{left, caretTop, left + static_cast<float>(std::max<DWORD>(caretWidth, 1)),
                                              caretBottom},
                                  brush.Get());
        }
    }
    // Drawing calls report no errors themselves; they surface here, so this result is checked
    // together with the flag.
    const HRESULT drawn = target->EndDraw();
    target->SetTarget(nullptr);
    if (!painted || FAILED(drawn)) return false;

    const D2D1_POINT_2U origin{0, 0};
    const D2D1_RECT_U whole{0, 0, static_cast<UINT32>(width), static_cast<UINT32>(height)};
    if (FAILED(s.readBitmap->CopyFromBitmap(&origin, s.targetBitmap.Get(), &whole))) return false;
    D2D1_MAPPED_RECT mapped{};
    if (FAILED(s.readBitmap->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return false;
    bool shown = false;
    const UINT32 packedPitch = static_cast<UINT32>(width) * 4;
    // A mapped row may be padded: 5 pixels take 20 bytes, but the pitch can be larger.
    // PresentEditPixels takes rows without gaps, so padded ones are copied together first.
    if (mapped.pitch == packedPitch) {
        shown = PresentEditPixels(edit, dc, mapped.bits, width, height, backgroundColor.a < 1);
    } else {
        std::vector<BYTE> packed(static_cast<size_t>(packedPitch) * static_cast<size_t>(height));
        for (int row = 0; row < height; ++row) {
            std::memcpy(packed.data() + static_cast<size_t>(row) * packedPitch,
                        mapped.bits + static_cast<size_t>(row) * mapped.pitch, packedPitch);
        }
        shown = PresentEditPixels(edit, dc, packed.data(), width, height, backgroundColor.a < 1);
    }
    // Must follow the presenting, which may read straight from the mapped memory.
    s.readBitmap->Unmap();

    // Places the input method's windows at the painted caret, since the native EDIT does not know
    // the engine's scrolling or centring. This happens even if presenting failed.
    const InputContext context(edit);
    if (context.Get()) {
        const LONG x = static_cast<LONG>(caretX + 2 - scroll);
        const LONG y = wraps ? static_cast<LONG>(caretTop - 1) : 0;
        COMPOSITIONFORM composition{};
        composition.dwStyle = CFS_POINT;
        composition.ptCurrentPos = POINT{x, y};
        ImmSetCompositionWindow(context.Get(), &composition);
        CANDIDATEFORM candidate{};
        candidate.dwIndex = 0;
        candidate.dwStyle = CFS_EXCLUDE;
        candidate.ptCurrentPos = POINT{x, y};
        // A strip one pixel wide over the caret's line, which the candidate list must not cover.
        // For wrapped text, adding 1 at the bottom and taking 1 from the top undo the caret's
        // shortening.
        candidate.rcArea = RECT{x, y, x + 1, wraps ? static_cast<LONG>(std::ceil(caretBottom + 1)) : height};
        ImmSetCandidateWindow(context.Get(), &candidate);
    }
    return shown;
}

// A layered EDIT painted without a DC goes through UpdateLayeredWindow; with a DC the pixels are
// copied to it. A null DC on an EDIT that is not layered returns false. The pixels must be
// premultiplied BGRA rows with no padding, as the whole block is copied at once.
bool ZintraTextEngine::PresentEditPixels(HWND edit, HDC dc, const uint8_t* pixels, int32_t width, int32_t height,
                                         bool translucent) {
    ZintraEditState& s = state_->edit;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows, as the read-back bitmap holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if ((GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_LAYERED) != 0 && !dc) {
        if (!EnsureEditDib(s.gdi, info, width, height)) return false;
        std::memcpy(s.gdi.bits, pixels, bytes);
        if (!translucent) {
            auto* bgra = static_cast<BYTE*>(s.gdi.bits);
            // The layered window blends by each pixel's alpha, the fourth byte, so an opaque
            // background has it forced to 255 to keep the desktop from showing through.
            for (size_t i = 3; i < bytes; i += 4) bgra[i] = 255;
        }
        RECT window{};
        GetWindowRect(edit, &window);
        POINT position{window.left, window.top};
        const bool child = (GetWindowLongPtrW(edit, GWL_STYLE) & WS_CHILD) != 0;
        SIZE size{width, height};
        POINT source{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // GetWindowRect gives screen coordinates, but a child is placed relative to its parent.
        // Passing null leaves a child where it is instead of moving it by the parent's offset.
        return UpdateLayeredWindow(edit, nullptr, child ? nullptr : &position, &size, s.gdi.memoryDc, &source, 0,
                                   &blend, ULW_ALPHA) != FALSE;
    }
    if (!dc) return false;
    // The result is the number of rows copied, so 0 counts as failure. The alpha byte has no
    // effect on this path, as BI_RGB ignores it.
    return SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                             static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS) > 0;
}

}  // namespace quorl::ui
