// The compositor's hooks for the EDIT controls of the drawn windows. Until the engine-drawn path is
// wired up every EDIT is drawn by the system: nothing is handled here and the default processing
// is the subclass chain's.

#include "ui/compositor.h"

#include <commctrl.h>

namespace quorl::ui {

bool Compositor::SyncEditRenderMode(HWND) { return false; }

bool Compositor::IsEditComposited(HWND edit) { return edit != nullptr && SyncEditRenderMode(edit); }

bool Compositor::HandleEditMessage(IDWriteTextFormat*, const D2D1_COLOR_F&, const D2D1_COLOR_F&, HWND, UINT, WPARAM,
                                   LPARAM, LRESULT*) {
    return false;
}

LRESULT Compositor::ForwardEditMessage(IDWriteTextFormat*, const D2D1_COLOR_F&, const D2D1_COLOR_F&, HWND edit,
                                       UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(edit, message, wParam, lParam);
}

bool Compositor::DrawEdit(IDWriteTextFormat*, const D2D1_COLOR_F&, const D2D1_COLOR_F&, HWND) { return false; }

bool Compositor::RepaintEdit(HWND, IDWriteTextFormat*, const D2D1_COLOR_F&, const D2D1_COLOR_F&) { return false; }

void RestoreNativeCaret(HWND) {}

}  // namespace quorl::ui
