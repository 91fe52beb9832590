// Mouse selection, selection direction and vertical caret moves of the engine-drawn EDIT controls.
// The native EDIT reports a selection only as start and end, so the engine keeps which end is the
// caret; it hit-tests clicks against the layout it paints, selects words with its own classes and
// leaves the native selection alone during a drag until the button comes up, so that the EDIT does
// not scroll or repaint itself under the mouse.

#include "ui/graphics/zintra_engine.h"

#include "ui/graphics/zintra_edit_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

bool Spans(const EditSelection& selection, const EditRange& range) {
    return std::min(selection.anchor, selection.caret) == range.start &&
           std::max(selection.anchor, selection.caret) == range.end;
}

// Messages that act on the selection the user sees: during a drag the dragged selection is
// applied before the EDIT handles them.
bool AppliesDragFirst(UINT message) {
    switch (message) {
        case WM_KILLFOCUS:
        case WM_SETTEXT:
        case EM_REPLACESEL:
        case EM_UNDO:
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_IME_STARTCOMPOSITION:
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
            return true;
        default:
            return false;
    }
}

// Messages after which the native selection may have moved.
bool MayMoveSelection(UINT message) {
    switch (message) {
        case EM_SETSEL:
        case EM_REPLACESEL:
        case EM_UNDO:
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_SETTEXT:
        case WM_CUT:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
            return true;
        default:
            return false;
    }
}

void Track(ZintraEditState& s, HWND edit, int32_t anchor, int32_t caret) {
    s.trackedEdit = edit;
    s.anchor = anchor;
    s.caret = caret;
}

// Which end of the native selection is the caret after `message`. An EM_SETSEL names both ends
// itself; otherwise a non-empty selection runs backwards after a key that moves left or up, or
// when the tracked anchor already sat at its end. `keys` is false for the compositor's notes,
// which come after the key's own handling was already recorded.
EditSelection DeriveSelection(const ZintraEditState& s, HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                              bool keys) {
    const EditRange native = EditNativeSelection(edit);
    if (message == EM_SETSEL && static_cast<int32_t>(wParam) >= 0) {
        const int32_t n = std::max(GetWindowTextLengthW(edit), 0);
        const int32_t anchor = std::min(static_cast<int32_t>(wParam), n);
        const int32_t caret = static_cast<int32_t>(lParam) < 0 ? n : std::min(static_cast<int32_t>(lParam), n);
        return {anchor, caret};
    }
    if (native.start != native.end) {
        const bool backwardKey =
            keys && message == WM_KEYDOWN && (wParam == VK_HOME || wParam == VK_LEFT || wParam == VK_UP);
        if (backwardKey || (s.trackedEdit == edit && s.anchor == native.end)) return {native.end, native.start};
    }
    return {native.start, native.end};
}

void RememberTracked(ZintraEditState& s, HWND edit) {
    if (s.trackedEdit == edit && IsWindow(edit)) s.rememberedSelections[edit] = {s.anchor, s.caret};
}

}  // namespace

bool ZintraTextEngine::EnsureEditSubclass(HWND edit) {
    if (!edit) return false;
    if (std::find(subclassedEdits_.begin(), subclassedEdits_.end(), edit) != subclassedEdits_.end()) return true;
    if (!SetWindowSubclass(edit, ZintraEditSubclassProc, reinterpret_cast<UINT_PTR>(this),
                           reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    subclassedEdits_.push_back(edit);
    return true;
}

void ZintraTextEngine::ApplyTrackedSelection(HWND edit) {
    ZintraEditState& s = state_->edit;
    s.selfSet = 1;
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(s.anchor), static_cast<LPARAM>(s.caret));
    s.selfSet = 0;
}

void ZintraTextEngine::EndDrag(HWND edit) {
    ZintraEditState& s = state_->edit;
    if (!s.dragging || s.trackedEdit != edit) return;
    s.dragging = 0;
    if (IsWindow(edit)) ApplyTrackedSelection(edit);
}

LRESULT ZintraTextEngine::EditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                      IDWriteTextFormat* format) {
    ZintraEditState& s = state_->edit;
    if (format && IsReady()) {
        EnsureEditSubclass(edit);
        s.inMessage = 1;
        HideCaret(edit);
        bool handled = true;
        switch (message) {
            case WM_MOUSEMOVE:
                if (GetCapture() == edit) HandleEditMouse(edit, message, wParam, lParam, format);
                break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                SetCapture(edit);
                HandleEditMouse(edit, message, wParam, lParam, format);
                if (GetFocus() != edit) SetFocus(edit);
                HideCaret(edit);
                break;
            case WM_LBUTTONUP:
                EndDrag(edit);
                if (GetCapture() == edit) ReleaseCapture();
                break;
            case WM_CAPTURECHANGED:
                EndDrag(edit);
                break;
            default:
                handled = false;
                break;
        }
        s.inMessage = 0;
        RememberTracked(s, edit);
        if (handled) return 0;
    }
    // The EDIT would repaint itself natively while it handles the message; the engine paints it.
    SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
    const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
    SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
    HideCaret(edit);
    return result;
}

void ZintraTextEngine::HandleEditMouse(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                       IDWriteTextFormat* format) {
    ZintraEditState& s = state_->edit;
    if (message == WM_MOUSEMOVE) {
        if (GetCapture() != edit || (wParam & MK_LBUTTON) == 0) return;
    } else if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) {
        return;
    }
    const std::wstring text = EditWindowText(edit);
    const int32_t n = static_cast<int32_t>(text.size());
    const EditRange native = EditNativeSelection(edit);
    if (s.trackedEdit != edit) {
        const auto remembered = s.rememberedSelections.find(edit);
        if (remembered != s.rememberedSelections.end() && Spans(remembered->second, native)) {
            Track(s, edit, remembered->second.anchor, remembered->second.caret);
        }
    }
    const bool tracked = s.trackedEdit == edit;
    const int32_t scrollCaret =
        std::clamp(tracked && (s.caret == native.start || s.caret == native.end) ? s.caret : native.end, 0, n);

    RECT client{};
    GetClientRect(edit, &client);
    const bool wraps = EditWraps(edit);
    const float wrapWidth = wraps ? static_cast<float>(std::max<LONG>(client.right - 4, 1)) : 0.0f;
    const ComPtr<IDWriteTextLayout> layout = GetEditLayout(text, format, static_cast<float>(client.bottom), wrapWidth);
    if (!layout) return;
    const float caretX = EditCaretX(layout.Get(), scrollCaret, n);

    const float pointX = static_cast<float>(static_cast<int16_t>(LOWORD(lParam)));
    const float pointY = static_cast<float>(static_cast<int16_t>(HIWORD(lParam)));
    float x = 0;
    float y = 1;
    if (wraps) {
        float padX = 2;
        float padY = 0;
        if (const auto wrapped = s.wrappedLayouts.find(edit); wrapped != s.wrappedLayouts.end()) {
            padX = wrapped->second.padX;
            padY = wrapped->second.padY;
        }
        x = pointX - padX;
        y = pointY - padY;
    } else {
        const auto stored = s.scrollOffsets.find(edit);
        const float scroll = stored != s.scrollOffsets.end()
                                 ? stored->second
                                 : EditScrollOffset(edit, layout.Get(), caretX, static_cast<float>(client.right));
        x = pointX - 2 + scroll;
    }
    const int32_t p = EditPositionHitTest(layout.Get(), x, y, n);

    if (message == WM_LBUTTONDBLCLK) {
        const EditRange word = EditWordRange(text, EditCharacterHitTest(layout.Get(), x, y, n));
        Track(s, edit, word.start, word.end);
        s.dragging = 0;
        s.wordDrag = 1;
        s.word = word;
        ApplyTrackedSelection(edit);
    } else if (message == WM_LBUTTONDOWN) {
        s.wordDrag = 0;
        int32_t anchor = p;
        if ((wParam & MK_SHIFT) != 0) anchor = tracked ? s.anchor : native.start;
        Track(s, edit, anchor, p);
        s.dragging = 0;
        ApplyTrackedSelection(edit);
    } else if (s.wordDrag && tracked) {
        // Dragging after a double-click extends by whole words, keeping the clicked word selected.
        const EditRange word = EditWordRange(text, EditCharacterHitTest(layout.Get(), x, y, n));
        if (word.start < s.word.start) {
            Track(s, edit, s.word.end, word.start);
        } else {
            Track(s, edit, s.word.start, std::max(word.end, s.word.end));
        }
        s.dragging = 1;
    } else {
        if (!tracked) Track(s, edit, native.start, p);
        s.dragging = 1;
        s.wordDrag = 0;
        s.caret = p;
    }
}

void ZintraTextEngine::AfterEditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    ZintraEditState& s = state_->edit;
    if (message == WM_NCDESTROY || message == WM_KILLFOCUS) {
        if (s.trackedEdit == edit) {
            s.trackedEdit = nullptr;
            s.dragging = 0;
        }
        if (message == WM_NCDESTROY) {
            s.rememberedSelections.erase(edit);
            s.scrollOffsets.erase(edit);
            s.wrappedLayouts.erase(edit);
        }
        return;
    }
    // New text starts scrolled to its beginning.
    if (message == WM_SETTEXT) s.scrollOffsets.erase(edit);
    if (s.inMessage || !MayMoveSelection(message)) return;
    const EditSelection selection = DeriveSelection(s, edit, message, wParam, lParam, true);
    Track(s, edit, selection.anchor, selection.caret);
    s.rememberedSelections[edit] = selection;
}

void ZintraTextEngine::NoteEditSelection(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    ZintraEditState& s = state_->edit;
    if (s.selfSet) return;
    if (message == WM_NCDESTROY || message == WM_KILLFOCUS) {
        if (s.trackedEdit == edit) s.trackedEdit = nullptr;
        return;
    }
    if (!IsWindow(edit)) return;
    const EditSelection selection = DeriveSelection(s, edit, message, wParam, lParam, false);
    Track(s, edit, selection.anchor, selection.caret);
}

bool ZintraTextEngine::MoveCaretVertically(HWND edit, bool down, bool extend) {
    ZintraEditState& s = state_->edit;
    if (!EditWraps(edit)) return false;
    const auto wrapped = s.wrappedLayouts.find(edit);
    if (wrapped == s.wrappedLayouts.end() || !wrapped->second.layout) return false;
    IDWriteTextLayout* layout = wrapped->second.layout.Get();

    const int32_t n = std::max(GetWindowTextLengthW(edit), 0);
    const EditRange native = EditNativeSelection(edit);
    int32_t anchor = native.start;
    int32_t caret = native.end;
    if (const auto remembered = s.rememberedSelections.find(edit);
        remembered != s.rememberedSelections.end() && Spans(remembered->second, native)) {
        anchor = remembered->second.anchor;
        caret = remembered->second.caret;
    }
    // Without Shift a selection collapses to the end it moves away from.
    if (!extend && native.start != native.end) caret = down ? native.end : native.start;
    caret = std::clamp(caret, 0, n);

    const EditCaretPlace place = EditCaretPlaceAt(layout, caret, n);
    float x = place.x;
    // Repeated moves keep the column they started in, even across shorter lines.
    if (s.verticalMove.edit == edit && s.verticalMove.caret == caret) x = s.verticalMove.stickyX;
    const float lineHeight = std::max(place.height, 1.0f);
    const float targetY = down ? place.top + 1.5f * lineHeight : place.top - 0.5f * lineHeight;
    DWRITE_TEXT_METRICS metrics{};
    const float layoutHeight = SUCCEEDED(layout->GetMetrics(&metrics)) ? metrics.top + metrics.height : 0.0f;
    int32_t position = 0;
    if (targetY < 0) {
        position = 0;
    } else if (targetY >= layoutHeight) {
        position = n;
    } else {
        position = EditPositionHitTest(layout, x, targetY, n);
    }
    // Sent as any outside EM_SETSEL, so that the engine's own procedures record the new caret.
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(extend ? anchor : position), static_cast<LPARAM>(position));
    s.verticalMove = EditVerticalMove{edit, position, x};
    return true;
}

LRESULT CALLBACK ZintraEditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data) {
    auto* engine = reinterpret_cast<ZintraTextEngine*>(data);
    ZintraEditState& s = engine->State().edit;
    if (s.dragging && s.trackedEdit == edit) {
        if (AppliesDragFirst(message)) {
            // The edit, copy or focus change acts on the selection the user sees.
            s.dragging = 0;
            if (IsWindow(edit)) engine->ApplyTrackedSelection(edit);
        } else if (message == EM_SETSEL && !s.selfSet) {
            // A selection set from outside cancels the drag and stands.
            s.dragging = 0;
        }
    }
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && GetKeyState(VK_CONTROL) >= 0 &&
        engine->MoveCaretVertically(edit, wParam == VK_DOWN, GetKeyState(VK_SHIFT) < 0)) {
        return 0;
    }
    const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
    engine->AfterEditMessage(edit, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, ZintraEditSubclassProc, id);
        auto& edits = engine->SubclassedEdits();
        edits.erase(std::remove(edits.begin(), edits.end(), edit), edits.end());
    }
    return result;
}

}  // namespace quorl::ui
