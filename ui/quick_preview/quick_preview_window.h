#pragma once

// The quick-preview window of a main window. Built without a window, with its own compositor and
// its own preview client; the window is created on first use.

#include "ui/preview/preview_client.h"
#include "ui/graphics/compositor.h"
#include "common/owned_window.h"

namespace quorl::ui {

class QuickPreviewWindow {
public:
    QuickPreviewWindow() = default;
    QuickPreviewWindow(const QuickPreviewWindow&) = delete;
    QuickPreviewWindow& operator=(const QuickPreviewWindow&) = delete;

    // Whether the preview window exists and is shown.
    bool IsOpen() const {
        const HWND shown = window.Get();
        return shown != nullptr && IsWindow(shown) && IsWindowVisible(shown);
    }
    // Hides an open preview; the window stays made for its next use.
    void Close() {
        if (IsOpen()) ShowWindow(window.Get(), SW_HIDE);
    }

    // 48 MiB and 192 entries: paging through a folder keeps its neighbours at hand.
    preview::PreviewClient previews{0x3000000, 192};
    Compositor compositor;
    // Declared last, so the window goes before the compositor and client it draws with.
    OwnedWindow window;
};

}  // namespace quorl::ui
