// The compositor's hooks for the EDIT controls of the drawn windows. While the text engine may draw
// an EDIT, the system's painting of it is suppressed, the caret blinks on timer 71 and the engine
// paints after every message that can change what the EDIT shows. Whenever the engine may not draw
// it (high contrast, engine not ready) the EDIT is handed back to the system's drawing until it
// may again; after a failed engine paint it stays with the system for the rest of its life. The
// EDIT's window properties record which drawing is in force, so that every hooked message can
// re-decide it without any state in the compositor. A system-drawn EDIT is also noted before and
// after each message that may change its look, for the window frames that draw pictures of EDITs
// whose own painting reaches no pixels (edit_picture.h).

#include "ui/graphics/compositor.h"

#include "ui/graphics/edit_picture.h"
#include "ui/graphics/text_formats.h"

#include <commctrl.h>

namespace quorl::ui {
namespace {

constexpr wchar_t kNativeEditFallback[] = L"Quorl.NativeEditFallback";
constexpr wchar_t kNativeEditPolicy[] = L"Quorl.NativeEditPolicy";
constexpr wchar_t kEditRestoreUploaded[] = L"Quorl.EditRestoreUploaded";
constexpr wchar_t kEditMigrating[] = L"Quorl.EditMigrating";

constexpr UINT_PTR kCaretBlinkTimer = 71;

bool HasProp(HWND edit, const wchar_t* name) { return GetPropW(edit, name) != nullptr; }

void MarkProp(HWND edit, const wchar_t* name) { SetPropW(edit, name, reinterpret_cast<HANDLE>(1)); }

// Fully opaque alpha-attribute mode: the layered window then shows what the system paints into it.
void MakeOpaqueAttributeMode(HWND edit) { SetLayeredWindowAttributes(edit, 0, 255, LWA_ALPHA); }

void StartCaretBlink(HWND edit) { SetTimer(edit, kCaretBlinkTimer, GetCaretBlinkTime(), nullptr); }

// Messages after which an EDIT may show other text, another selection or another caret place.
bool ChangesWhatTheEditShows(UINT message) {
    switch (message) {
        case WM_SIZE:
        case WM_SETTEXT:
        case WM_SETFONT:
        case EM_SETSEL:
        case EM_REPLACESEL:
        case EM_UNDO:
        case EM_SETMARGINS:
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_CUT:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
        case EM_SETCUEBANNER:
            return true;
        default:
            return false;
    }
}

// Messages before and after which a system-drawn EDIT may look different besides those that change
// its text or selection: focus (caret and selection highlight), mouse selection, enabling, showing.
// A paint is none: it draws what is already there.
bool MayChangeTheSystemDrawing(HWND edit, UINT message, LPARAM lParam) {
    switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_CAPTURECHANGED:
        case WM_ENABLE:
            return true;
        case WM_MOUSEMOVE:
            return GetCapture() == edit;
        case WM_WINDOWPOSCHANGED:
            return (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) != 0;
        default:
            return ChangesWhatTheEditShows(message) || message == TextBackendChangedMessage();
    }
}

bool IsEngineMouseMessage(UINT message) {
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_CAPTURECHANGED:
            return true;
        default:
            return false;
    }
}

// After a failed engine paint the EDIT is the system's for good. The policy property is left to the
// next SyncEditRenderMode, which sees the fallback and completes the switch; since the EDIT is in
// alpha-attribute mode by then, that switch has no layered image to restore later.
void FallBackToSystemDrawing(HWND edit) {
    MarkProp(edit, kNativeEditFallback);
    MakeOpaqueAttributeMode(edit);
    KillTimer(edit, kCaretBlinkTimer);
    RestoreNativeCaret(edit);
    InvalidateRect(edit, nullptr, TRUE);
}

}  // namespace

bool Compositor::SyncEditRenderMode(HWND edit) {
    if (edit == nullptr) return false;
    const bool wanted = UsesZintraEdit() && !HasProp(edit, kNativeEditFallback);
    // The style and attribute changes below send messages to the EDIT, whose hooks come back here.
    if (HasProp(edit, kEditMigrating)) return wanted;
    const bool systemDrawn = HasProp(edit, kNativeEditPolicy);
    if (wanted != systemDrawn) return wanted;

    MarkProp(edit, kEditMigrating);
    if (wanted) {
        // The engine draws it from now on.
        ForgetEditPicture(edit);
        // An EDIT whose layered image the engine supplied was put into attribute mode for the
        // system; taking the layered style off and on again leaves attribute mode, so that the
        // engine's images show once more.
        if (RemovePropW(edit, kEditRestoreUploaded) != nullptr) {
            const LONG_PTR style = GetWindowLongPtrW(edit, GWL_EXSTYLE);
            SetWindowLongPtrW(edit, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
            SetWindowLongPtrW(edit, GWL_EXSTYLE, style | WS_EX_LAYERED);
        }
        RemovePropW(edit, kNativeEditPolicy);
        if (GetFocus() == edit) {
            HideCaret(edit);
            StartCaretBlink(edit);
        }
        InvalidateRect(edit, nullptr, FALSE);
    } else {
        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        if (!GetLayeredWindowAttributes(edit, &key, &alpha, &flags) || (flags & LWA_ALPHA) == 0) {
            MarkProp(edit, kEditRestoreUploaded);
        }
        MarkProp(edit, kNativeEditPolicy);
        MakeOpaqueAttributeMode(edit);
        KillTimer(edit, kCaretBlinkTimer);
        RestoreNativeCaret(edit);
        InvalidateRect(edit, nullptr, TRUE);
        NoteEditLookChanged(edit);
    }
    RemovePropW(edit, kEditMigrating);
    return wanted;
}

bool Compositor::IsEditComposited(HWND edit) { return edit != nullptr && SyncEditRenderMode(edit); }

bool Compositor::HandleEditMessage(IDWriteTextFormat* format, const D2D1_COLOR_F& text,
                                   const D2D1_COLOR_F& background, HWND edit, UINT message, WPARAM wParam,
                                   LPARAM lParam, LRESULT* result) {
    if (edit == nullptr || result == nullptr) return false;
    // Looked at before the drawing is decided: a dying EDIT is not migrated.
    if (message == WM_NCDESTROY) {
        NoteEditSelection(edit, message, wParam, lParam);
        ForgetEditPicture(edit);
        RemovePropW(edit, kNativeEditFallback);
        RemovePropW(edit, kNativeEditPolicy);
        RemovePropW(edit, kEditRestoreUploaded);
        RemovePropW(edit, kEditMigrating);
        return false;
    }

    const bool engineDrawn = SyncEditRenderMode(edit);
    // Noted before the message is handled and again after it (ForwardEditMessage), so that a frame
    // made while it is handled does not keep a picture of the state before it.
    if (!engineDrawn && MayChangeTheSystemDrawing(edit, message, lParam)) NoteEditLookChanged(edit);

    if (message == TextBackendChangedMessage()) {
        if (engineDrawn && IsWindowVisible(edit)) RepaintEdit(edit, format, text, background);
        *result = 0;
        return true;
    }

    switch (message) {
        case WM_NCPAINT:
        case WM_PRINT:
        case WM_PRINTCLIENT:
            if (!engineDrawn) return false;
            *result = 0;
            return true;
        case WM_ERASEBKGND:
            if (!engineDrawn) return false;
            *result = 1;
            return true;
        case WM_SETFOCUS:
            *result = DefSubclassProc(edit, message, wParam, lParam);
            if (engineDrawn) {
                // The EDIT made and showed its system caret; the engine draws the caret instead.
                HideCaret(edit);
                StartCaretBlink(edit);
                RepaintEdit(edit, format, text, background);
            } else {
                InvalidateRect(edit, nullptr, FALSE);
            }
            return true;
        case WM_KILLFOCUS:
            NoteEditSelection(edit, WM_KILLFOCUS, wParam, lParam);
            KillTimer(edit, kCaretBlinkTimer);
            return false;
        case WM_PAINT:
            if (!engineDrawn) return false;
            HideCaret(edit);
            RepaintEdit(edit, format, text, background);
            *result = 0;
            return true;
        case WM_TIMER:
            if (wParam != kCaretBlinkTimer) return false;
            // While a mouse selection runs the engine repaints on every move.
            if (GetCapture() != edit) {
                if (engineDrawn) {
                    RepaintEdit(edit, format, text, background);
                } else {
                    InvalidateRect(edit, nullptr, FALSE);
                }
            }
            *result = 0;
            return true;
        default:
            break;
    }

    if (IsEngineMouseMessage(message)) {
        if (!engineDrawn) return false;
        *result = ForwardEditMouseMessage(edit, message, wParam, lParam, format);
        // A move without a button held changes nothing the engine draws.
        if (message == WM_MOUSEMOVE && GetCapture() != edit) return true;
        RepaintEdit(edit, format, text, background);
        return true;
    }
    return false;
}

LRESULT Compositor::ForwardEditMessage(IDWriteTextFormat* format, const D2D1_COLOR_F& text,
                                       const D2D1_COLOR_F& background, HWND edit, UINT message, WPARAM wParam,
                                       LPARAM lParam) {
    if (message == WM_IME_STARTCOMPOSITION) {
        // A composition replaces the selection, as typing does; the input method itself only inserts.
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (start != end) SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
        return DefSubclassProc(edit, message, wParam, lParam);
    }
    if (!ChangesWhatTheEditShows(message)) {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        // The message may have ended the EDIT.
        if (MayChangeTheSystemDrawing(edit, message, lParam) && IsWindow(edit) && !IsEditComposited(edit)) {
            NoteEditLookChanged(edit);
        }
        return result;
    }

    if (IsEditComposited(edit) && IsWindowVisible(edit)) {
        // The system must not paint the intermediate state; the engine paints once afterwards.
        SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        NoteEditSelection(edit, message, wParam, lParam);
        // The parent's answer to a change notification may have destroyed the EDIT.
        if (!IsWindow(edit)) return result;
        SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
        HideCaret(edit);
        if (!PaintZintraEdit(edit, format, text, background)) FallBackToSystemDrawing(edit);
        return result;
    }
    const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
    NoteEditSelection(edit, message, wParam, lParam);
    if (IsWindow(edit) && !IsEditComposited(edit)) NoteEditLookChanged(edit);
    return result;
}

bool Compositor::DrawEdit(IDWriteTextFormat* format, const D2D1_COLOR_F& text, const D2D1_COLOR_F& background,
                          HWND edit) {
    if (edit == nullptr || !SyncEditRenderMode(edit)) return false;
    HideCaret(edit);
    return RepaintEdit(edit, format, text, background);
}

bool Compositor::RepaintEdit(HWND edit, IDWriteTextFormat* format, const D2D1_COLOR_F& text,
                             const D2D1_COLOR_F& background) {
    if (edit == nullptr) return false;
    // Only a paint the engine was allowed to make and did not counts as the EDIT's failure: with the
    // engine away or high contrast on, the EDIT goes to system drawing for the while, not for good.
    if (!SyncEditRenderMode(edit)) return false;
    if (PaintZintraEdit(edit, format, text, background)) return true;
    FallBackToSystemDrawing(edit);
    return false;
}

void RestoreNativeCaret(HWND edit) {
    if (edit == nullptr || GetFocus() != edit) return;
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == edit) {
        // A new caret starts with a fresh hide count: the engine's HideCaret calls are not matched
        // one by one, so the old caret may be hidden several times over.
        const RECT& caret = info.rcCaret;
        const int caretWidth = caret.right - caret.left > 1 ? caret.right - caret.left : 1;
        const int caretHeight = caret.bottom - caret.top > 1 ? caret.bottom - caret.top : 1;
        if (CreateCaret(edit, nullptr, caretWidth, caretHeight)) SetCaretPos(caret.left, caret.top);
    }
    ShowCaret(edit);
}

}  // namespace quorl::ui
