#pragma once

// The host of the shell's preview handlers in the details pane. Until previews are hosted it only
// keeps its owner window and placement; an empty path shows nothing.

#include <windows.h>
#include <d2d1.h>

#include <string>

namespace quorl::ui {

struct Theme;

class PreviewHandlerHost {
public:
    // A null owner unloads the handler.
    void SetOwner(HWND window) {
        owner = window;
        if (!window) Reset();
    }
    void Show(HWND window, const D2D1_RECT_F& rect, const std::wstring& path, bool dark, const Theme& theme) {
        (void)dark, (void)theme;
        owner = window;
        placement = path.empty() ? D2D1_RECT_F{} : rect;
        shownPath = path;
    }
    // Unloads the handler and forgets its placement.
    void Reset() {
        placement = D2D1_RECT_F{};
        shownPath.clear();
    }

    HWND owner = nullptr;
    D2D1_RECT_F placement{};
    std::wstring shownPath;
};

}  // namespace quorl::ui
