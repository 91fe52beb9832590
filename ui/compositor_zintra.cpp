// The compositor's decisions about the optional zintra text engine. The engine is used only when
// it is attached and ready; otherwise every hook declines and the callers fall back to DirectWrite
// text and natively painted EDIT controls.

#include "ui/compositor.h"
#include "ui/theme.h"

#include "ui/text_formats.h"

#include <commctrl.h>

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

bool Compositor::EngineReady() const {
    // No engine binding is attached to the compositor in this build, so the engine is never
    // ready; this is the state in which the engine's library is missing.
    return false;
}

bool Compositor::UsesZintraEdit() const { return EngineReady() && !IsHighContrast(); }

bool Compositor::UsesZintraText() const { return EngineReady() && TextBackend() == 0 && !IsHighContrast(); }

bool Compositor::TryZintraDrawText(std::wstring_view, IDWriteTextFormat*, const D2D1_RECT_F&, const D2D1_COLOR_F&,
                                   const D2D1_COLOR_F*, uint32_t) {
    // Only a ready engine under text backend 0 draws here (high contrast does not stop it, the
    // engine draws with the caller's colours); no engine is attached, so the caller draws the
    // text with DirectWrite.
    return false;
}

bool Compositor::TryZintraMeasureText(std::wstring_view, IDWriteTextFormat*, float* widthOut, float* heightOut) {
    if (widthOut) *widthOut = 0;
    if (heightOut) *heightOut = 0;
    // Measured by the engine under the same conditions as drawing; without one the caller
    // measures with DirectWrite.
    return false;
}

LRESULT Compositor::ForwardEditMouseMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                            IDWriteTextFormat*) {
    // Without the engine the EDIT handles its own mouse input.
    return DefSubclassProc(edit, message, wParam, lParam);
}

void Compositor::NoteEditSelection(HWND, UINT, WPARAM, LPARAM) {
    // Only the engine keeps EDIT selections; without one there is nothing to record.
}

bool Compositor::PaintZintraEdit(HWND edit, IDWriteTextFormat*, const D2D1_COLOR_F&, const D2D1_COLOR_F&) {
    if (!edit) return false;
    if (NeedsWindowDc(edit)) {
        // The engine shows a translucent EDIT's pixels through its window DC.
        const WindowDc dc(edit);
        if (!dc.Get()) {
            ValidateRect(edit, nullptr);
            return false;
        }
    }
    // The engine paints only while it is ready and high contrast is off; none is attached, so
    // nothing was painted. The EDIT is validated in every case so that it does not repaint in a
    // loop.
    ValidateRect(edit, nullptr);
    return false;
}

const ZintraEngineState* Compositor::ZintraStats() const { return nullptr; }

}  // namespace quorl::ui
