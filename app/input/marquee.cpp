/*
 * Turns a drag over empty list space into a row selection and scrolls the list when the pointer
 * nears its edge. The state lives in state.pointer.empty, which holds the press point, the current
 * point, the rows of the last pass and a dirty mark. UpdateMarqueeAutoScroll switches the timer,
 * and StepMarqueeAutoScroll moves the scroll offset by elapsed time and then recomputes the
 * selection if it is marked dirty. That pass hit-tests the rectangle and passes the rows on, so
 * that the pane's set changes only where they differ. The clock is set before the timer starts,
 * because the first step measures from it.
 */
#include "app/input/marquee.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "app/window/app_state.h"
#include "app/input/hover_refresh.h"
#include "app/input/list_drag_scroll.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/input/pane_scroll.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/panes/window_ops/row_presentation.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"

namespace quorl {

// Scrolling by some distance moves the start the opposite way: a press at y 300 with scroll_y 100,
// now 250, gives 300 - 150 = 150. The result may lie outside the list or be negative, which keeps
// rows that were scrolled away inside the rectangle.
POINT MarqueeStartPoint(const AppState& state) {
    const EmptyPress& empty = state.pointer.empty;
    if (state.activePane == nullptr) return empty.press;
    const app::Tab& pane = *state.activePane;
    return POINT{empty.press.x - static_cast<LONG>(std::lround(pane.scroll_x - empty.scrollXAtPress)),
                 empty.press.y - static_cast<LONG>(std::lround(pane.scroll_y - empty.scrollYAtPress))};
}

// Taking the minimum and maximum per axis keeps the rectangle ordered whichever way the drag goes.
// The pointer is not clamped to the list here, unlike in ApplyMarqueeSelection.
D2D1_RECT_F MarqueeRect(const AppState& state) {
    const POINT start = MarqueeStartPoint(state);
    const POINT current = state.pointer.empty.current;
    return D2D1_RECT_F{static_cast<float>(std::min(start.x, current.x)), static_cast<float>(std::min(start.y, current.y)),
                       static_cast<float>(std::max(start.x, current.x)), static_cast<float>(std::max(start.y, current.y))};
}

namespace {

// The active pane's view as a frame builds it, with the bands that move its list down.
ui::PaneView FreshActiveView(AppState& state, const D2D1_RECT_F& cell) {
    // The active pane is dereferenced below, so callers must have ruled out null.
    ui::PaneView view;
    BuildRowPresentation(view, state.activePane, &state.places);
    FillChangesView(state, *state.activePane, view, cell);
    return view;
}

// The list view scrolls sideways, every other view up and down.
bool ScrollsHorizontally(const AppState& state) {
    return state.activePane != nullptr && state.activePane->view_mode == ui::ViewMode::kList;
}

void WakeFrames(AppState& state) {
    if (state.framePump.Running()) {
        state.framePump.Wake();
    } else if (state.hwnd != nullptr) {
        InvalidateRect(state.hwnd, nullptr, FALSE);
    }
}

}  // namespace

namespace {

// Changes the set from the rows of the last time to the new ones: a row that left goes unless it is
// kept, a row that came joins.
void ChangeMarqueeRows(std::unordered_set<int32_t>& selected, const std::vector<int32_t>& rows,
                       const std::unordered_set<int32_t>* kept, const std::vector<int32_t>& previous) {
    // With no rows at all, highest stays -1 and the mark table is empty; the row >= 0 tests keep
    // negative rows from indexing it. Example: previous {2,3,4} and rows {3,4,5} give six marks,
    // row 2 is erased unless kept, row 5 is inserted, and 3 and 4 are not touched.
    int32_t highest = -1;
    for (const int32_t row : rows) highest = std::max(highest, row);
    for (const int32_t row : previous) highest = std::max(highest, row);
    constexpr uint8_t kBefore = 1;
    constexpr uint8_t kNow = 2;
    std::vector<uint8_t> marks(static_cast<size_t>(highest + 1), 0);
    for (const int32_t row : previous) {
        if (row >= 0) marks[static_cast<size_t>(row)] |= kBefore;
    }
    for (const int32_t row : rows) {
        if (row >= 0) marks[static_cast<size_t>(row)] |= kNow;
    }
    // Only rows listed in previous can be erased, so the set must still hold what the last pass
    // left; a row added from elsewhere would stay.
    for (const int32_t row : previous) {
        if (row >= 0 && (marks[static_cast<size_t>(row)] & kNow) == 0 && (kept == nullptr || !kept->contains(row))) {
            selected.erase(row);
        }
    }
    for (const int32_t row : rows) {
        if (row >= 0 && (marks[static_cast<size_t>(row)] & kBefore) == 0) selected.insert(row);
    }
}

}  // namespace

void UpdateMarqueeRows(std::unordered_set<int32_t>& selected, const std::vector<int32_t>& rows,
                       const std::unordered_set<int32_t>* kept, const std::vector<int32_t>* previous) {
    // Every move of the pointer recomputes the selection, and a move changes few rows of a large
    // one: the set is brought to the new rows rather than built again.
    if (previous != nullptr) {
        ChangeMarqueeRows(selected, rows, kept, *previous);
        return;
    }
    int32_t highest = -1;
    for (const int32_t row : rows) highest = std::max(highest, row);
    constexpr uint8_t kWanted = 1;
    constexpr uint8_t kPresent = 2;
    std::vector<uint8_t> marks(static_cast<size_t>(highest + 1), 0);
    for (const int32_t row : rows) {
        if (row >= 0) marks[static_cast<size_t>(row)] |= kWanted;
    }
    // Without a base the whole set is walked: wanted or kept rows stay, others go. Rows found here
    // are marked present, so the loop below inserts only the missing ones.
    for (auto it = selected.begin(); it != selected.end();) {
        const int32_t row = *it;
        const bool inside = row >= 0 && row <= highest;
        if ((inside && (marks[static_cast<size_t>(row)] & kWanted) != 0) || (kept != nullptr && kept->contains(row))) {
            if (inside) marks[static_cast<size_t>(row)] |= kPresent;
            ++it;
        } else {
            it = selected.erase(it);
        }
    }
    for (const int32_t row : rows) {
        if (row < 0) continue;
        uint8_t& mark = marks[static_cast<size_t>(row)];
        if ((mark & kPresent) != 0) continue;
        selected.insert(row);
        // Marked at once, so that a duplicate in rows is skipped.
        mark |= kPresent;
    }
    // Kept rows may be absent from the set at this point, so they are put in explicitly. The path
    // with a base relies on an earlier pass having done so.
    if (kept != nullptr) selected.insert(kept->begin(), kept->end());
}

void ApplyMarqueeSelection(AppState& state) {
    EmptyPress& empty = state.pointer.empty;
    // Cleared before the early returns, so that a pass that cannot select does not come back at
    // every frame.
    empty.dirty = false;
    // The rectangle belongs to the pane it was drawn in; it never selects in the next active one.
    if (EndMarqueeOfOtherPane(state)) return;
    app::Tab* pane = state.activePane;
    if (pane == nullptr || (!pane->listing && !pane->content_results)) return;

    // The row count has two uses: zero skips the hit test, and a selection of exactly n rows
    // becomes a select-all.
    uint64_t n = 0;
    if (pane->select_all && !pane->filter_text.empty() && pane->visible_rows) {
        n = pane->visible_rows->size();
    } else if (pane->content_results) {
        n = pane->content_results->VisibleCount();
    } else {
        n = pane->listing->size();
    }

    const D2D1_RECT_F list = ActivePaneListRect(state);
    // The pointer is held to the list, so with a bottom edge at 600 a pointer at y 750 counts as
    // 600. The inner maximum keeps the bounds ordered for an inverted rectangle, since std::clamp
    // requires that. The start point stays unclamped.
    const float cx = std::clamp(static_cast<float>(empty.current.x), list.left, std::max(list.left, list.right));
    const float cy = std::clamp(static_cast<float>(empty.current.y), list.top, std::max(list.top, list.bottom));
    const POINT start = MarqueeStartPoint(state);
    const D2D1_RECT_F r{std::min(static_cast<float>(start.x), cx), std::min(static_cast<float>(start.y), cy),
                        std::max(static_cast<float>(start.x), cx), std::max(static_cast<float>(start.y), cy)};

    const D2D1_RECT_F cell = ActivePaneRect(state);
    const ui::PaneView view = FreshActiveView(state, cell);
    std::vector<int32_t> rows;
    // A rectangle without width or height hits nothing; rows then stays empty and only the saved
    // rows of an additive drag remain selected.
    if (n > 0 && r.right > r.left && r.bottom > r.top) state.renderer.PaneItemsInRect(view, cell, r, rows);

    // The last rows are a base only while nothing but the marquee changed this tab's selection.
    const bool based = !pane->select_all && empty.marqueeTab == pane &&
                       empty.marqueeGeneration == pane->selection_generation;
    // Raised only after the comparison above, which would otherwise never match.
    ++pane->selection_generation;
    // A select-all holds no rows of its own to keep.
    if (pane->select_all) pane->selected_rows.clear();
    pane->select_all = false;
    UpdateMarqueeRows(pane->selected_rows, rows, empty.additive ? &empty.savedSelection : nullptr,
                      based ? &empty.marqueeRows : nullptr);
    // Replaced only now, because the update above still reads the old rows as its base.
    empty.marqueeRows = std::move(rows);

    if (pane->selected_rows.empty()) {
        pane->caret = -1;
    } else {
        const int32_t under = state.renderer.PaneItemAt(view, cell, cx, cy);
        // When the row under the pointer is not selected, the caret takes whichever row the
        // unordered set yields first. This must happen before a select-all empties the set.
        pane->caret = pane->selected_rows.contains(under) ? under : *pane->selected_rows.begin();
        if (pane->anchor < 0) pane->anchor = pane->caret;
        if (pane->selected_rows.size() == n) {
            pane->select_all = true;
            pane->selected_rows.clear();
        }
    }
    pane->SyncContentSelection();
    // Together with the generation this vouches for marqueeRows as the next base; a mismatch in
    // either makes the next pass go through the whole set.
    empty.marqueeTab = pane;
    empty.marqueeGeneration = pane->selection_generation;
}

// At scale 1, an overshoot of 2 gives 0.044, raised to 0.125; 50 gives 1.1; 200 gives 4.4, cut to
// 3.75. The sign is dropped, so the caller chooses the direction.
float MarqueeScrollSpeed(float overshoot, float scale) {
    return std::clamp(std::fabs(overshoot) * 0.022f, 0.125f * scale, 3.75f * scale);
}

// Values are negative towards the left and top, positive towards the right and bottom. The zone
// starts 12 scaled pixels inside the edge: with a bottom at 600 and scale 1, a pointer at 595
// gives 595 - 588 = 7. Either output may be null.
void MarqueeEdgeOvershoot(const AppState& state, float* x, float* y) {
    const D2D1_RECT_F list = ActivePaneListRect(state);
    const float m = 12.0f * state.dpiScale;
    const float px = static_cast<float>(state.pointer.empty.current.x);
    const float py = static_cast<float>(state.pointer.empty.current.y);
    float dx = 0.0f;
    float dy = 0.0f;
    if (px < list.left + m) {
        dx = px - (list.left + m);
    } else if (px > list.right - m) {
        dx = px - (list.right - m);
    }
    if (py < list.top + m) {
        dy = py - (list.top + m);
    } else if (py > list.bottom - m) {
        dy = py - (list.bottom - m);
    }
    if (x != nullptr) *x = dx;
    if (y != nullptr) *y = dy;
}

namespace {

// Only the axis in which the view scrolls counts, so leaving a list view at the bottom starts no
// scrolling.
float AxisOvershoot(const AppState& state) {
    float dx = 0.0f;
    float dy = 0.0f;
    MarqueeEdgeOvershoot(state, &dx, &dy);
    return ScrollsHorizontally(state) ? dx : dy;
}

}  // namespace

void UpdateMarqueeAutoScroll(AppState& state) {
    EmptyPress& empty = state.pointer.empty;
    const bool wanted = empty.marqueeActive && AxisOvershoot(state) != 0.0f;
    // Repeated moves in the same condition change nothing, so a running timer is not restarted and
    // its clock is not reset.
    if (wanted == empty.autoScrollRunning || state.hwnd == nullptr) return;
    if (!wanted) {
        StopMarqueeTimer(state);
        return;
    }
    empty.autoScrollRunning = true;
    empty.lastAutoScrollStep = std::chrono::steady_clock::now();
    SetTimer(state.hwnd, kListDragScrollTimerId, 16, nullptr);
    WakeFrames(state);
}

void StepMarqueeAutoScroll(AppState& state) {
    EmptyPress& empty = state.pointer.empty;
    if (empty.autoScrollRunning) {
        if (empty.marqueeActive && state.activePane != nullptr && GetKeyState(VK_LBUTTON) < 0) {
            POINT cursor{};
            // The cursor is read afresh, because a pointer resting beyond the edge sends no moves
            // while the list scrolls under it. If a call fails, the last point stays in use.
            if (state.hwnd != nullptr && GetCursorPos(&cursor) && ScreenToClient(state.hwnd, &cursor)) {
                empty.current = cursor;
            }
            const auto now = std::chrono::steady_clock::now();
            // The cap limits a late frame to 50 ms of scrolling instead of a long jump. At scale
            // 1, 16 ms with an overshoot of 50 moves 16 * 1.1 = 17.6 pixels.
            const double dt = std::clamp(
                std::chrono::duration<double, std::milli>(now - empty.lastAutoScrollStep).count(), 0.0, 50.0);
            empty.lastAutoScrollStep = now;
            const float e = AxisOvershoot(state);
            if (e != 0.0f) {
                StopSmoothScroll(state);
                app::Tab& pane = *state.activePane;
                const bool horizontal = ScrollsHorizontally(state);
                double& offset = horizontal ? pane.scroll_x : pane.scroll_y;
                const double before = offset;
                const double step = dt * MarqueeScrollSpeed(e, state.dpiScale);
                offset += e < 0.0f ? -step : step;
                ClampPaneScroll(state);
                // The targets follow the clamped offsets, so they do not keep a position from
                // before this step.
                state.smoothScroll.targetX = pane.scroll_x;
                state.smoothScroll.targetY = pane.scroll_y;
                // Compared after clamping: at the end of the content the offset does not move, and
                // no new selection is needed.
                if ((horizontal ? pane.scroll_x : pane.scroll_y) != before) {
                    empty.dirty = true;
                    RefreshHoverFromCursor(state, SystemCursorServices());
                    RefreshActiveTab(state);
                }
            }
        } else {
            StopMarqueeTimer(state);
        }
    }
    // Stands outside the auto-scroll branch, so a dirty mark is also served while the list is
    // still, once per step however often it was set.
    if (empty.dirty && empty.marqueeActive) {
        ApplyMarqueeSelection(state);
        // The new selection is drawn also when nothing else asks for a frame.
        if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    }
}

void StopMarqueeTimer(AppState& state) {
    EmptyPress& empty = state.pointer.empty;
    if (!empty.autoScrollRunning) return;
    if (state.hwnd != nullptr) KillTimer(state.hwnd, kListDragScrollTimerId);
    empty.autoScrollRunning = false;
}

// The pane's selection is left as it is. Dropping the base rows and their tab makes the next
// marquee start with a full pass.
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
    empty.marqueeRows.clear();
    empty.marqueeTab = nullptr;
    empty.marqueeGeneration = 0;
}

bool EndMarqueeOfOtherPane(AppState& state) {
    const EmptyPress& empty = state.pointer.empty;
    // Tabs are compared by address alone, and tabAtPress is not dereferenced. False also means
    // that no press or marquee is under way, so callers may simply go on.
    if (!(empty.pressed || empty.marqueeActive) || empty.tabAtPress == state.activePane) return false;
    EndMarquee(state);
    return true;
}

}  // namespace quorl
