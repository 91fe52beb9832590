// The compositor's decisions about its zintra text engine. The engine is used only when it exists
// and is ready; otherwise every hook declines and the callers fall back to DirectWrite text and
// natively painted EDIT controls.

#include "ui/graphics/compositor.h"
#include "ui/graphics/theme.h"

#include "ui/graphics/text_formats.h"
#include "ui/graphics/zintra_engine.h"

#include <commctrl.h>

#include <optional>

namespace quorl::ui {
namespace {

// The window DC of an EDIT, released on scope exit.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A layered EDIT whose layered attributes carry an alpha value is shown through its window DC.
bool NeedsWindowDc(HWND edit) {
    if ((GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) return false;
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    return GetLayeredWindowAttributes(edit, &key, &alpha, &flags) && (flags & LWA_ALPHA) != 0;
}

}  // namespace

bool Compositor::EngineReady() const { return textEngine && textEngine->IsReady(); }

bool Compositor::UsesZintraEdit() const { return EngineReady() && !IsHighContrast(); }

bool Compositor::UsesZintraText() const { return EngineReady() && TextBackend() == 0 && !IsHighContrast(); }

bool Compositor::TryZintraDrawText(std::wstring_view text, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
                                   const D2D1_COLOR_F& textColor, const D2D1_COLOR_F* background,
                                   uint32_t alignment) {
    // High contrast does not stop this path: the engine draws with the caller's colours. After a
    // failure the caller draws the text with DirectWrite, and the next text tries the engine again.
    if (!EngineReady() || TextBackend() != 0) return false;
    return textEngine->DrawText(text.data(), text.size(), format, rect, textColor, background, alignment);
}

bool Compositor::TryZintraMeasureText(std::wstring_view text, IDWriteTextFormat* format, float* widthOut,
                                      float* heightOut) {
    if (widthOut) *widthOut = 0;
    if (heightOut) *heightOut = 0;
    if (!EngineReady() || TextBackend() != 0) return false;
    return textEngine->MeasureText(text.data(), text.size(), format, widthOut, heightOut);
}

LRESULT Compositor::ForwardEditMouseMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                            IDWriteTextFormat* format) {
    if (UsesZintraEdit()) return textEngine->EditMessage(edit, message, wParam, lParam, format);
    // Without the engine the EDIT handles its own mouse input.
    return DefSubclassProc(edit, message, wParam, lParam);
}

void Compositor::NoteEditSelection(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (textEngine) textEngine->NoteEditSelection(edit, message, wParam, lParam);
}

bool Compositor::PaintZintraEdit(HWND edit, IDWriteTextFormat* format, const D2D1_COLOR_F& textColor,
                                 const D2D1_COLOR_F& background) {
    if (!edit) return false;
    // The engine shows a translucent EDIT's pixels through its window DC; the other EDITs get
    // their layered image from the engine itself.
    std::optional<WindowDc> dc;
    if (NeedsWindowDc(edit)) {
        dc.emplace(edit);
        if (!dc->Get()) {
            ValidateRect(edit, nullptr);
            return false;
        }
    }
    const bool painted = UsesZintraEdit() &&
                         textEngine->PaintEdit(edit, dc ? dc->Get() : nullptr, format, textColor, background);
    dc.reset();
    // Validated in every case, so that an EDIT the engine did not paint does not repaint in a loop.
    ValidateRect(edit, nullptr);
    return painted;
}

const ZintraEngineState* Compositor::ZintraStats() const { return textEngine ? &textEngine->State() : nullptr; }

}  // namespace quorl::ui
