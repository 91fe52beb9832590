// Placeholder definitions of the engine's EDIT members until the engine-drawn edit controls are
// built: every member declines, so a compositor whose engine is ready still leaves its EDIT
// controls to paint themselves and to handle their own mouse input.

#include "ui/zintra_engine.h"

#include <commctrl.h>

namespace quorl::ui {

EditCharClass EditCharClassAt(std::wstring_view, int32_t) { return EditCharClass::Punctuation; }

EditRange EditWordRange(std::wstring_view, int32_t) { return {}; }

LRESULT CALLBACK ZintraEditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    return DefSubclassProc(edit, message, wParam, lParam);
}

bool ZintraTextEngine::PaintEdit(HWND, HDC, IDWriteTextFormat*, const D2D1_COLOR_F&, const D2D1_COLOR_F&) {
    return false;
}

Microsoft::WRL::ComPtr<IDWriteTextLayout> ZintraTextEngine::GetEditLayout(std::wstring_view, IDWriteTextFormat*,
                                                                          float, float) {
    return nullptr;
}

float ZintraTextEngine::EditScrollOffset(HWND, IDWriteTextLayout*, float, float) { return 0; }

float ZintraTextEngine::EditCaretX(IDWriteTextLayout*, int32_t, int32_t) { return 0; }

bool ZintraTextEngine::PresentEditPixels(HWND, HDC, const uint8_t*, int32_t, int32_t, bool) { return false; }

LRESULT ZintraTextEngine::EditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, IDWriteTextFormat*) {
    return DefSubclassProc(edit, message, wParam, lParam);
}

void ZintraTextEngine::NoteEditSelection(HWND, UINT, WPARAM, LPARAM) {}

bool ZintraTextEngine::EnsureEditSubclass(HWND) { return false; }

void ZintraTextEngine::HandleEditMouse(HWND, UINT, WPARAM, LPARAM, IDWriteTextFormat*) {}

void ZintraTextEngine::ApplyTrackedSelection(HWND) {}

void ZintraTextEngine::EndDrag(HWND) {}

void ZintraTextEngine::AfterEditMessage(HWND, UINT, WPARAM, LPARAM) {}

bool ZintraTextEngine::MoveCaretVertically(HWND, bool, bool) { return false; }

int32_t ZintraTextEngine::EditPositionHitTest(IDWriteTextLayout*, float, float, int32_t length) {
    return length < 1 ? 0 : length;
}

int32_t ZintraTextEngine::EditCharacterHitTest(IDWriteTextLayout*, float, float, int32_t length) {
    return length < 1 ? 0 : length - 1;
}

}  // namespace quorl::ui
