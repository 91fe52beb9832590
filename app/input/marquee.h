#pragma once

// The marquee: a press on empty list space dragged past the drag threshold draws a rectangle that
// selects every row it touches, and scrolls the list on its own while the pointer is at or beyond
// an edge of the list, faster the further beyond.

#include <windows.h>

#include <d2d1.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace quorl {

class AppState;

// Recomputes the active pane's selection from the marquee.
void ApplyMarqueeSelection(AppState& state);

// Makes `selected` hold exactly `rows` and, when given, the rows of `kept`. With `previous`, the
// rows that made `selected` (with `kept`) last time, only the rows that differ are changed.
void UpdateMarqueeRows(std::unordered_set<int32_t>& selected, const std::vector<int32_t>& rows,
                       const std::unordered_set<int32_t>* kept, const std::vector<int32_t>* previous = nullptr);

// The press point, moved by the active pane's scrolling since the press, so that it stays on the
// same content.
POINT MarqueeStartPoint(const AppState& state);

// The rectangle between the start point and the current pointer point.
D2D1_RECT_F MarqueeRect(const AppState& state);

// How far the current point lies beyond the edge zone of the active list (0 inside it).
void MarqueeEdgeOvershoot(const AppState& state, float* x, float* y);

// The auto-scroll speed in pixels per millisecond for a pointer `overshoot` pixels beyond the edge
// zone: faster the further out, within 0.125 and 3.75 pixels per millisecond at scale 1.
float MarqueeScrollSpeed(float overshoot, float scale);

// Starts or stops the auto-scroll timer after a pointer move.
void UpdateMarqueeAutoScroll(AppState& state);

// One scroll step of the auto-scroll, taken by every frame tick.
void StepMarqueeAutoScroll(AppState& state);

// Ends the empty-space press and the marquee.
void EndMarquee(AppState& state);

// Ends the empty-space press and the marquee when the active pane is no longer the pane they began
// in (another tab or pane was made active while the button was held). The rows they selected stay
// selected in their own pane. True when it ended them.
bool EndMarqueeOfOtherPane(AppState& state);

// Kills the auto-scroll timer when it runs.
void StopMarqueeTimer(AppState& state);

}  // namespace quorl
