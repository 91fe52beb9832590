/*
 * Works out the marquee rectangle of a press on empty space and clears the press state when the
 * gesture ends. Its start corner is derived again on every call from the press point and the
 * pane's scrolling, so scrolling moves it without a stored update. Applying the selection only
 * clears the dirty flag, the overshoot is zero, and the auto-scroll steps do nothing.
 */
#include "app/marquee.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/list_drag_scroll.h"

namespace quorl {

POINT MarqueeStartPoint(const AppState& state) {
    const EmptyPress& empty = state.pointer.empty;
    if (state.activePane == nullptr) return empty.press;
    // The start moves against the scrolling: a press at y 300 with scroll 100, now at scroll 150,
    // gives 300 - 50 = 250, which may go negative.
    const app::Tab& pane = *state.activePane;
    return POINT{empty.press.x - static_cast<LONG>(std::lround(pane.scroll_x - empty.scrollXAtPress)),
                 empty.press.y - static_cast<LONG>(std::lround(pane.scroll_y - empty.scrollYAtPress))};
}

D2D1_RECT_F MarqueeRect(const AppState& state) {
    const POINT start = MarqueeStartPoint(state);
    const POINT current = state.pointer.empty.current;
    return D2D1_RECT_F{static_cast<float>(std::min(start.x, current.x)), static_cast<float>(std::min(start.y, current.y)),
                       static_cast<float>(std::max(start.x, current.x)), static_cast<float>(std::max(start.y, current.y))};
}

void ApplyMarqueeSelection(AppState& state) { state.pointer.empty.dirty = false; }

void MarqueeEdgeOvershoot(const AppState&, float* x, float* y) {
    if (x != nullptr) *x = 0.0f;
    if (y != nullptr) *y = 0.0f;
}

void UpdateMarqueeAutoScroll(AppState&) {}

void StepMarqueeAutoScroll(AppState&) {}

void StopMarqueeTimer(AppState& state) {
    EmptyPress& empty = state.pointer.empty;
    // The timer id belongs to list drag scrolling, so it is killed only when this flag is set.
    if (!empty.autoScrollRunning) return;
    if (state.hwnd != nullptr) KillTimer(state.hwnd, kListDragScrollTimerId);
    empty.autoScrollRunning = false;
}

void EndMarquee(AppState& state) {
    StopMarqueeTimer(state);
    EmptyPress& empty = state.pointer.empty;
    empty.dirty = false;
    empty.pressed = false;
    empty.marqueeActive = false;
    empty.additive = false;
    empty.savedSelection.clear();
    empty.tabAtPress = nullptr;
    empty.doubleClickCandidate = nullptr;
    empty.generation = 0;
}

}  // namespace quorl
