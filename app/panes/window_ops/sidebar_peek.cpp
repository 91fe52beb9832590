/*
 * Opens and closes the sidebar's peek in two stages. TrackSidebarPeek, fed by pointer moves,
 * records when a rest on the rail began, and UpdateSidebarPeek, fed by the timer, turns a long
 * enough rest into a shown peek. A tick of 0 means that no rest is pending. Toggling, leaving to
 * the right and cancelling all close through EndPeek.
 */
#include "app/panes/window_ops/sidebar_peek.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/input/hover_refresh.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_client.h"

namespace quorl {
namespace {

bool OnRail(const AppState& state, float x, float y) {
    const ui::MainRenderer& renderer = state.renderer;
    return x >= 0.0f && x < 48.0f * renderer.scale && y >= renderer.titleBarHeight;
}

// Ends a pending rest and a shown peek; the sidebar that peeked was scrolled as the expanded one, and
// the rail starts at its top again.
void EndPeek(AppState& state) {
    state.sidebarPeekHoverTick = 0;
    if (!state.renderer.sidebarPeekOpen) return;
    state.renderer.sidebarPeekOpen = false;
    state.sidebarScroll = 0.0f;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

}  // namespace

bool CanPeekSidebar(const AppState& state) {
    const ui::MainRenderer& renderer = state.renderer;
    // The width is compared after scaling: 1350 pixels at scale 1.5 make exactly 900 and pass.
    return state.settings.sidebar_collapsed && !renderer.collapseAnimating &&
           ClientWidthOf(state) / renderer.scale >= 900.0f && (GetKeyState(VK_LBUTTON) & 0x8000) == 0 &&
           !IsSettingsTab(state.activePane);
}

bool SidebarPeekShown(const AppState& state) { return state.renderer.SidebarPeeking(ClientWidthOf(state)); }

void TrackSidebarPeek(AppState& state, float x, float y) {
    ui::MainRenderer& renderer = state.renderer;
    if (!state.settings.sidebar_collapsed) {
        EndPeek(state);
        return;
    }
    if (!renderer.sidebarPeekOpen) {
        if (!OnRail(state, x, y) || !CanPeekSidebar(state)) {
            // Leaving the rail discards the time gathered, so short visits do not add up.
            state.sidebarPeekHoverTick = 0;
        } else if (state.sidebarPeekHoverTick == 0) {
            state.sidebarPeekHoverTick = GetTickCount64();
        }
        return;
    }
    if (x > renderer.ExpandedSidebarWidth(ClientWidthOf(state)) + 12.0f * renderer.scale) EndPeek(state);
}

bool UpdateSidebarPeek(AppState& state, uint64_t now) { return UpdateSidebarPeek(state, now, SystemCursorServices()); }

bool UpdateSidebarPeek(AppState& state, uint64_t now, const CursorServices& cursor) {
    const uint64_t since = state.sidebarPeekHoverTick;
    // A rest begun at 1000 is still too short at 1449 and counts at 1450. The test for an earlier
    // `now` keeps the unsigned difference from wrapping.
    if (since == 0 || state.renderer.sidebarPeekOpen || now < since || now - since <= 449) return false;
    // Cleared before the checks, so a refused rest is not tried again on every timer tick.
    state.sidebarPeekHoverTick = 0;
    if (!CanPeekSidebar(state) || cursor.getCursorPos == nullptr || cursor.screenToClient == nullptr) return false;
    // The cursor is asked again because the pointer may have left without a move being tracked.
    POINT point{};
    if (!cursor.getCursorPos(&point) || (state.hwnd != nullptr && !cursor.screenToClient(state.hwnd, &point))) {
        return false;
    }
    if (!OnRail(state, static_cast<float>(point.x), static_cast<float>(point.y))) return false;
    state.renderer.sidebarPeekOpen = true;
    return true;
}

void CancelSidebarPeek(AppState& state) { EndPeek(state); }

}  // namespace quorl
