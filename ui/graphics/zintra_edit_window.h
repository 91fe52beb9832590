#pragma once

// What the engine reads from an EDIT window when it paints it or handles its input.

#include "ui/graphics/edit_word_range.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace quorl::ui {

// Present (any value) on an EDIT whose owner wants its text wrapped.
inline constexpr wchar_t kEditWrapProperty[] = L"Quorl.EditWrap";

inline bool EditWraps(HWND edit) { return GetPropW(edit, kEditWrapProperty) != nullptr; }

inline std::wstring EditWindowText(HWND edit) {
    const int length = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    const int copied = GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::clamp(copied, 0, static_cast<int>(text.size()))));
    return text;
}

// The native selection as EM_GETSEL reports it: start and end, start never after end.
inline EditRange EditNativeSelection(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int32_t>(start), static_cast<int32_t>(end)};
}

}  // namespace quorl::ui
