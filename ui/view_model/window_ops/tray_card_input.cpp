/*
 * Translates mouse input on the front tray card into the shared tray_drag record, which the
 * animation tick reads to place the card. A press stores the card's path and the pointer position
 * and captures the mouse; moves then update offset and speed; the release passes the record to
 * EndTrayCardDrag, which picks fling or spring-back. Moves and releases are ignored unless a press
 * came first. A card carried far enough out leaves this gesture and becomes a drag-out of the
 * tray.
 */
#include "ui/view_model/window_ops/tray_card_input.h"

#include <algorithm>
#include <cmath>

#include "app/window/app_state.h"
#include "app/input/drag_out.h"
#include "ui/view_model/window_ops/tray_card_motion.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

// Checks the owner first, so that a capture held by another window of this thread is left alone.
void ReleaseCardCapture(HWND window) {
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
}

}  // namespace

bool PressTrayFrontCard(AppState& state, HWND window, const ui::HitResult& hit, int x, int y, uint64_t now) {
    if (hit.element != ui::ElementId::TrayCard || hit.index != 0) return false;
    const std::vector<TrayCardRef> front =
        TrayCardsFrom(state.tray, static_cast<uint64_t>(TrayFrontIndex(state.tray, state.tray_rotation)), 1);
    if (front.empty()) return false;
    TrayCardDrag drag;
    drag.pressed = true;
    // The card is remembered by path, not by position, so the tick still finds it if the order
    // changes during the press.
    drag.path = front[0].entry->path;
    drag.start_x = x;
    drag.start_y = y;
    drag.last_x = x;
    drag.last_move_tick = now;
    state.tray_drag = std::move(drag);
    if (window != nullptr) SetCapture(window);
    return true;
}

bool MoveTrayFrontCard(AppState& state, HWND window, const ui::WindowViewModel& vm, bool left_button, int x, int y,
                       uint64_t now) {
    TrayCardDrag& drag = state.tray_drag;
    if (!drag.pressed) return false;
    if (!left_button) {
        // The release was lost outside the window.
        EndTrayCardDrag(state, false, now);
        ReleaseCardCapture(window);
        return true;
    }
    // Pixels are divided by this to get DIP; the floor of 0.5 rules out a division by zero.
    const float scale = std::max(state.dpiScale, 0.5f);
    // At least 1 ms, since two moves can carry the same tick count.
    const uint64_t elapsed = std::max<uint64_t>(now - std::min(now, drag.last_move_tick), 1);
    const float step = static_cast<float>(x - drag.last_x) / scale;
    // Smoothed speed in DIP per millisecond. Two moves of 12 DIP in 16 ms each (0.75) give 0.45
    // and then 0.45 + 0.18 = 0.63, which passes the fling limit of 0.55.
    drag.velocity = 0.6f * (step / static_cast<float>(elapsed)) + 0.4f * drag.velocity;
    drag.last_x = x;
    drag.last_move_tick = now;
    drag.dx = static_cast<float>(x - drag.start_x) / scale;
    drag.dy = static_cast<float>(y - drag.start_y) / scale;
    // Small jitter stays a plain press: offsets of 2 and 1.5 add up to 3.5 and start the drag.
    // Once set, the flag stays on even if the pointer returns.
    if (!drag.dragging && std::fabs(drag.dx) + std::fabs(drag.dy) > 3.0f) drag.dragging = true;
    if (drag.dragging && window != nullptr) {
        RECT client{};
        GetClientRect(window, &client);
        const float width = static_cast<float>(client.right - client.left);
        const float height = static_cast<float>(client.bottom - client.top);
        const D2D1_RECT_F block = state.renderer.TrayPanelRect(vm, width, height);
        const D2D1_RECT_F sidebar = state.renderer.SidebarRect(width, height);
        // Carried out of the sidebar to the right, or up out of the tray, the card becomes a drag
        // of all the tray's items to other windows.
        if (static_cast<float>(x) >= sidebar.right || static_cast<float>(y) < block.top - 16.0f * state.dpiScale) {
            // Ended without commit, so a fast exit springs the card back instead of flinging it.
            // The record is reset and the capture given up before the drag-out begins.
            EndTrayCardDrag(state, false, now);
            ReleaseCardCapture(window);
            StartTrayDragOut(state);
            return true;
        }
    }
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
    if (state.framePump.Running()) state.framePump.Wake();
    return true;
}

bool ReleaseTrayFrontCard(AppState& state, HWND window, uint64_t now) {
    if (!state.tray_drag.pressed) return false;
    // The record is cleared before the capture is released, so the capture-change message that
    // ReleaseCapture sends finds no press in progress.
    EndTrayCardDrag(state, true, now);
    ReleaseCardCapture(window);
    return true;
}

}  // namespace quorl
