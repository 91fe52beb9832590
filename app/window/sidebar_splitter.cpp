/*
 * Turns a press near the sidebar's right edge, and the captured moves after it, into a new sidebar
 * width. The hit test compares in pixels, while the width is stored and handed to the renderer in
 * DIP. The drag flag in the window's state links the messages: without it, moves and end messages
 * pass through untouched.
 */
#include "app/window/sidebar_splitter.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/window/app_state.h"
#include "app/settings/settings_store.h"

namespace quorl {

namespace {

constexpr float kMinimumSidebarDip = 160.0f;
// A sidebar this narrow or narrower is the collapsed rail, which has no splitter.
constexpr float kSplitterMinimumSidebarDip = 60.0f;
constexpr float kSplitterReachDip = 4.0f;

bool SaveWithStore(const app::AppSettings& settings) { return app::SaveAppSettings(settings); }

SidebarWidthSaver& CurrentSaver() {
    static SidebarWidthSaver saver = SaveWithStore;
    return saver;
}

void EndDrag(AppState& state, HWND window) {
    // Cleared before the capture goes: ReleaseCapture sends WM_CAPTURECHANGED back into the
    // handler, which would otherwise end the drag and save a second time.
    state.sidebarDragging = false;
    // After a lost capture another window may already hold it, and must keep it.
    if (GetCapture() == window) ReleaseCapture();
    // A failed save keeps the width in memory; the next settings save writes it.
    if (!state.testInstance) CurrentSaver()(state.settings);
}

}  // namespace

SidebarWidthSaver ReplaceSidebarWidthSaver(SidebarWidthSaver saver) {
    SidebarWidthSaver previous = CurrentSaver();
    CurrentSaver() = saver != nullptr ? saver : SaveWithStore;
    return previous;
}

bool HitSidebarSplitter(AppState& state, int x, int y) {
    const float s = state.dpiScale;
    const D2D1_RECT_F rect = state.renderer.SidebarRect(static_cast<float>(state.compositor.width),
                                                        static_cast<float>(state.compositor.height));
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // At scale 1.5 the reach is 6 pixels to either side, and the sidebar must be wider than 90
    // pixels.
    return rect.right > kSplitterMinimumSidebarDip * s && std::fabs(fx - rect.right) <= kSplitterReachDip * s &&
           rect.top <= fy && fy < rect.bottom;
}

bool HandleSidebarSplitterMouse(AppState* state, HWND window, UINT message, LPARAM lParam) {
    if (state == nullptr) return false;
    // Signed, because captured moves can lie left of the client area; a negative x ends at the
    // minimum width.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    if (message == WM_LBUTTONDOWN && HitSidebarSplitter(*state, x, y)) {
        state->sidebarDragging = true;
        SetCapture(window);
        return true;
    }
    if (!state->sidebarDragging) return false;
    switch (message) {
        case WM_MOUSEMOVE: {
            const float s = state->dpiScale > 0.0f ? state->dpiScale : 1.0f;
            const long max = std::lround(state->renderer.MaxSidebarWidth(static_cast<float>(state->compositor.width)));
            const long wanted = std::lround(static_cast<float>(x) / s);
            // At scale 1.5, x = 450 asks for 300 DIP, kept if the maximum allows; x = 150 asks for
            // 100 and gets 160.
            const long width = wanted > max ? max : std::max(wanted, static_cast<long>(kMinimumSidebarDip));
            state->settings.sidebar_width = static_cast<int32_t>(width);
            state->renderer.SetSidebarWidth(static_cast<float>(width));
            InvalidateRect(window, nullptr, FALSE);
            return true;
        }
        case WM_LBUTTONUP:
            EndDrag(*state, window);
            return true;
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            EndDrag(*state, window);
            return false;
        default:
            return false;
    }
}

}  // namespace quorl
