/*
 * Turns a screen point into a drop target and marks that target in its window. The search finds
 * the window below the dragged one, tries its tab strip first and its panes second, and holds back
 * a drop on the source window's panes until the pointer has rested. The rest lives in the
 * process's drag record, and a one-shot timer runs the drag's update again so that a motionless
 * pointer can still arm the drop. Moving the marker clears the previous window before it sets the
 * new one.
 */
#include "app/panes/window_ops/tab_drop_target.h"

#include <dwmapi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/tab_drag.h"
#include "app/panes/window_ops/tab_moves.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_registry.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

// A null window or a failed query gives 0 by 0.
SIZE ClientSize(HWND window) {
    RECT client{};
    if (window == nullptr || !GetClientRect(window, &client)) return SIZE{0, 0};
    return SIZE{client.right - client.left, client.bottom - client.top};
}

// A window that the desktop manager keeps out of sight; a failed query counts as shown.
bool IsCloaked(HWND window) {
    DWORD cloaked = 0;
    return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) && cloaked != 0;
}

// The first top-level window below `above` in z-order that is shown, not minimized, not cloaked
// and whose rectangle holds the point; null when there is none.
HWND WindowBelowAt(HWND above, POINT point) {
    // The walk starts below the dragged window, which lies under the pointer itself and would
    // otherwise be found first.
    for (HWND window = GetWindow(above, GW_HWNDNEXT); window != nullptr; window = GetWindow(window, GW_HWNDNEXT)) {
        if (!IsWindowVisible(window) || IsIconic(window) || IsCloaked(window)) continue;
        RECT rect{};
        // This may be another program's window. It still ends the walk, so a window of this
        // program covered at that point is not found.
        if (GetWindowRect(window, &rect) && PtInRect(&rect, point)) return window;
    }
    return nullptr;
}

// Empty slots do not count: a strip holding a null and one tab still yields that tab.
const app::LayoutTab* OnlyLayoutTab(const AppState& state) {
    if (LayoutTabCount(state) != 1) return nullptr;
    for (const std::unique_ptr<app::LayoutTab>& tab : state.tabs.tabs) {
        if (tab) return tab.get();
    }
    return nullptr;
}

bool ShowsSettings(const app::LayoutTab& tab) {
    return std::any_of(tab.panes.begin(), tab.panes.end(),
                       [](const std::unique_ptr<app::Pane>& pane) { return IsSettingsTab(pane.get()); });
}

// A tab strip's rectangle in whole pixels, with its tab index.
struct StripSlot {
    size_t index = 0;
    RECT rect{};
};

std::vector<StripSlot> StripSlots(AppState& state, float client_width) {
    const ui::WindowViewModel vm = BuildTitleBarViewModel(state);
    const std::vector<std::optional<D2D1_RECT_F>> rects = ui::TabStripTabRects(state.renderer, vm, client_width);
    std::vector<StripSlot> slots;
    for (size_t i = 0; i < rects.size(); ++i) {
        // A tab without a rectangle is skipped, but the others keep their strip index: if only tab
        // 0 has none, the slots begin with index 1.
        if (!rects[i]) continue;
        const D2D1_RECT_F& r = *rects[i];
        slots.push_back({i, RECT{std::lround(r.left), std::lround(r.top), std::lround(r.right), std::lround(r.bottom)}});
    }
    return slots;
}

// The insertion position of a drop into the strip at client point `p`, or none when the strip does
// not take the point: it must lie between the first tab's left edge (less the tolerance) and the
// caption buttons' band, and no further above or below the tabs than the tolerance.
std::optional<uint64_t> StripInsertion(AppState& state, POINT p, LONG client_width) {
    const std::vector<StripSlot> slots = StripSlots(state, static_cast<float>(client_width));
    if (slots.empty()) return std::nullopt;
    LONG left = LONG_MAX, top = LONG_MAX, bottom = LONG_MIN;
    for (const StripSlot& slot : slots) {
        left = std::min(left, slot.rect.left);
        top = std::min(top, slot.rect.top);
        bottom = std::max(bottom, slot.rect.bottom);
    }
    // At scale 1.5 the tolerance is 18 pixels and the button band 207, so a client 1000 pixels
    // wide takes drops up to x = 793.
    const LONG tolerance = ScaledPixels(kStripToleranceDip, state.dpiScale);
    const LONG buttons = ScaledPixels(kCaptionButtonBandDip, state.dpiScale);
    if (p.x < left - tolerance || p.x > client_width - buttons || p.y < top - tolerance || p.y > bottom + tolerance) {
        return std::nullopt;
    }
    // The first tab whose middle lies right of the pointer is the one to insert before. With tabs
    // at 0 to 100 and 100 to 200, x = 40 gives 0, x = 60 gives 1 and x = 160 falls through to the
    // end position.
    for (const StripSlot& slot : slots) {
        if ((slot.rect.left + slot.rect.right) / 2 > p.x) return slot.index;
    }
    return state.tabs.tabs.size();
}

// The panes area of the window at that client width and its present client height.
app::LayoutRect PanesRectAt(AppState& state, float client_width) {
    const D2D1_RECT_F panes = state.renderer.PanesRect(client_width, static_cast<float>(ClientSize(state.hwnd).cy));
    return app::LayoutRect{panes.left, panes.top, panes.right, panes.bottom};
}

TabDropTarget HoverOnly(HWND window) {
    TabDropTarget target;
    target.hover_window = window;
    return target;
}

// Whether the pointer left the place where the rest began: more than twice the system's drag
// distance either way.
bool MovedFromRest(POINT p, POINT rest) {
    // The limit itself still counts as resting: with a system distance of 4, a shift of 8 pixels
    // keeps the rest and 9 restarts it.
    return std::abs(p.x - rest.x) > 2 * GetSystemMetrics(SM_CXDRAG) ||
           std::abs(p.y - rest.y) > 2 * GetSystemMetrics(SM_CYDRAG);
}

// Returned by reference so that SetDragClock can assign to it.
DragClock& TheDragClock() {
    static DragClock clock = nullptr;
    return clock;
}

uint64_t DragClockNow() {
    const DragClock clock = TheDragClock();
    return clock != nullptr ? clock() : GetTickCount64();
}

}  // namespace

app::LayoutRect ClientPanesRect(AppState& state) {
    return PanesRectAt(state, static_cast<float>(ClientSize(state.hwnd).cx));
}

TabDropTarget FindDropTarget(AppState& dragged, POINT screen_point, bool allow_panes) {
    return FindDropTarget(dragged, screen_point, allow_panes, DragClockNow());
}

void SetDragClock(DragClock clock) { TheDragClock() = clock; }

TabDropTarget FindDropTarget(AppState& dragged, POINT screen_point, bool allow_panes, uint64_t now) {
    TabDragState& drag = ProcessTabDrag();
    const HWND under = WindowBelowAt(dragged.hwnd, screen_point);
    if (under == nullptr) {
        CancelDwell();
        return {};
    }
    // Null for a window that is not registered with this program, such as another program's.
    AppState* target = FindWindowState(dragged, under);
    if (target == nullptr || target == &dragged || under == dragged.hwnd) {
        CancelDwell();
        return {};
    }

    // Converted in a copy, because the rest below is measured in screen coordinates.
    POINT client = screen_point;
    ScreenToClient(under, &client);
    const SIZE size = ClientSize(under);
    // The strip goes before the panes and needs no rest, even in the source window.
    if (const std::optional<uint64_t> index = StripInsertion(*target, client, size.cx)) {
        CancelDwell();
        TabDropTarget found;
        found.window = under;
        found.index = *index;
        found.kind = kDropIntoStrip;
        found.hover_window = under;
        return found;
    }
    if (!allow_panes) return HoverOnly(under);

    TabDropTarget panes = FindPaneDropTarget(dragged, *target, client, static_cast<float>(size.cx));
    panes.hover_window = under;
    if (panes.window == nullptr) {
        CancelDwell();
        return HoverOnly(under);
    }
    if (under != drag.source_window) {
        CancelDwell();
        return panes;
    }

    // Over the panes of the window the tab came from: a release there would put the tab straight
    // back, so the drop waits until the pointer has rested.
    if (drag.dwell_window != under || (!drag.dwell_armed && MovedFromRest(screen_point, drag.dwell_point))) {
        drag.dwell_window = under;
        drag.dwell_point = screen_point;
        drag.dwell_start = now;
        drag.dwell_armed = false;
        // A still pointer causes no moves, so the timer brings the next check, set 15 ms later
        // than the rest needs. Setting it again under the same id restarts its countdown.
        if (dragged.hwnd != nullptr) SetTimer(dragged.hwnd, kDwellTimerId, kDwellTimerMs, DwellTimerProc);
    } else if (!drag.dwell_armed && now - drag.dwell_start >= kDwellMs) {
        drag.dwell_armed = true;
    }
    if (!drag.dwell_armed) {
        // The target window stays null, so no marker is shown while the rest is pending.
        TabDropTarget resting = HoverOnly(under);
        resting.rest_here = true;
        return resting;
    }
    return panes;
}

TabDropTarget FindPaneDropTarget(AppState& dragged, AppState& target, POINT client_point, float client_width) {
    const app::LayoutRect panes = PanesRectAt(target, client_width);
    const app::LayoutTab* own = OnlyLayoutTab(dragged);
    app::LayoutTab* active = target.tabs.ActiveTab();
    if (app::DropZoneInRect(panes, client_point.x, client_point.y, kPaneDropEdgeBand) == app::kDropNone ||
        own == nullptr || active == nullptr) {
        return {};
    }

    // The result starts as a new tab covering the whole panes area. The checks below either record
    // why no split is offered or turn it into an edge drop.
    TabDropTarget found;
    found.window = target.hwnd;
    found.index = target.tabs.active_tab + 1;
    found.kind = kDropAsNewTab;
    found.preview = {panes};
    found.split_status = 0;
    const uint64_t count = app::ConsistentPaneCount(*own);
    // Settings on either side, or a pane count of 0, leave only the new tab.
    if (IsSettingsTab(target.activePane) || ShowsSettings(*own) || count == 0) {
        found.split_status = 2;
        return found;
    }
    if (!active->CanAbsorb(*own)) {
        found.split_status = 1;
        return found;
    }
    const float scale = KnownScale(target.dpiScale);
    int32_t zone = 0;
    const app::SplitDropPlan plan =
        app::PlanSplitDrop(*active, count, panes, scale, client_point.x, client_point.y, &zone);
    // A plan comes in two forms: with a target pane it needs an edge zone, without one it needs a
    // layout kind and at least one insert position.
    const bool usable = plan.target_pane != nullptr ? plan.zone >= app::kDropLeft && plan.zone <= app::kDropBottom
                                                    : plan.layout_kind != 0 && !plan.insert_positions.empty();
    const bool edge = zone >= static_cast<int32_t>(app::kDropLeft) && zone <= static_cast<int32_t>(app::kDropBottom);
    // DropTabPanesInto asks CanMergeTab again before it moves anything, so asking here keeps the
    // preview from offering a merge that would be refused.
    if (usable && edge && active->CanMergeTab(*own, plan)) {
        found.kind = zone;
        found.plan = plan;
        found.preview = app::PreviewSplitDrop(*active, plan, panes, scale, *own);
    }
    return found;
}

void SetDropTarget(const TabDropTarget& target) {
    TabDragState& drag = ProcessTabDrag();
    // Without this, each pointer move over an unchanged target would repaint its window.
    if (SameDropTarget(target, drag.drop_target)) return;
    // Looked up by handle, since the window may have closed since. Clearing has to come first:
    // when a target moves from strip to panes within one window, the later order would wipe the
    // new marker.
    if (AppState* previous = FindRegisteredWindow(drag.drop_target.window); previous != nullptr) {
        previous->drop_insert_index = -1;
        previous->drop_on_panes = false;
        previous->drop_preview.clear();
        RepaintForDrag(previous->hwnd);
    }
    drag.drop_target = target;
    if (AppState* next = FindRegisteredWindow(target.window); next != nullptr) {
        if (target.kind == kDropIntoStrip) {
            // The marker is a signed 32-bit value with -1 for none, so the cap keeps a large index
            // from turning negative.
            next->drop_insert_index = static_cast<int32_t>(std::min<uint64_t>(target.index, INT32_MAX));
        } else {
            next->drop_on_panes = true;
            next->drop_as_new_tab = target.kind == kDropAsNewTab;
            next->drop_preview = target.preview;
        }
        RepaintForDrag(next->hwnd);
    }
}

void CancelDwell() {
    TabDragState& drag = ProcessTabDrag();
    // The timer is killed before the fields are reset, because dwell_window tells whether a rest
    // is pending.
    if (drag.dwell_window != nullptr && drag.dragged_window != nullptr && IsWindow(drag.dragged_window)) {
        KillTimer(drag.dragged_window, kDwellTimerId);
    }
    drag.dwell_window = nullptr;
    drag.dwell_point = POINT{};
    drag.dwell_start = 0;
    drag.dwell_armed = false;
}

void CALLBACK DwellTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    // Windows timers repeat until killed. Killing comes before the update, which may begin a new
    // rest and set the same id again.
    KillTimer(window, id);
    const TabDragState& drag = ProcessTabDrag();
    // A tick can still arrive after the drag has ended or passed to another window, and is then
    // ignored.
    if (window == drag.dragged_window && drag.dragged_state != nullptr) UpdateDrag(*drag.dragged_state);
}

}  // namespace quorl
