/*
 * Works out what lies under the pointer and turns moves, wheel turns and leaving the window into
 * changes of hover, scroll offset, zoom and view mode. HitTestClientPoint builds a view model and
 * runs the window hit test on it; HoverOnPointerMove and HandleMouseLeave pass such a result to
 * ApplyHover. The wheel goes to the first region that claims the point, and to the active pane
 * when none does. The widening scroll bar is shared through state.hover: moves set
 * scrollbar_strip, and StepScrollbarStrip lets extra_scrollbar_width follow it.
 */
#include "app/input/pane_hover.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "app/window/app_state.h"
#include "ui/view_model/window_ops/column_view_input.h"
#include "app/input/hover_refresh.h"
#include "app/places/window_ops/network_locations.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/input/pane_input.h"
#include "app/input/pane_scroll.h"
#include "app/panes/window_ops/sidebar_peek.h"
#include "app/panes/window_ops/tab_commands.h"
#include "ui/view_model/window_ops/tray_card_motion.h"
#include "app/commands/view_mode_command.h"
#include "app/panes/window_ops/virtual_location.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/graphics/view_mode.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

// The list view's sideways step of one notch, and the step of the sidebar, settings page and
// details pane, in DIP.
constexpr float kListWheelStepDip = 220.0f;
constexpr float kPageWheelStepDip = 48.0f;
// The band along the panes' right edge where the scroll bar widens, the bar's resting width and
// the location banner's height when the renderer has not measured one.
constexpr float kScrollbarStripDip = 14.0f;
constexpr float kScrollbarWidthDip = 14.0f;
constexpr float kBannerHeightDip = 36.0f;
// Extra height below the headers of a tab at quorl:recent. OverScrollbarStrip adds it, so the
// strip starts 40 DIP lower there, which is 60 pixels at scale 1.5.
constexpr float kRecentStripDip = 40.0f;

struct ClientSize {
    float width = 0.0f;
    float height = 0.0f;
};

// The client size in pixels. Without a window, or when GetClientRect fails, the compositor's size
// stands in.
ClientSize ClientSizeOf(const AppState& state) {
    RECT client{};
    if (state.hwnd != nullptr && GetClientRect(state.hwnd, &client)) {
        return ClientSize{static_cast<float>(client.right - client.left), static_cast<float>(client.bottom - client.top)};
    }
    return ClientSize{static_cast<float>(state.compositor.width), static_cast<float>(state.compositor.height)};
}

// Two sidebar entries share one element id and differ in index, text or key, so the whole target
// is compared; a move from one to the other counts as a new hover.
bool SameHover(const HoverStore& hover, const ui::HitResult& hit) {
    return hover.element == hit.element && hover.index == hit.index && hover.sub_index == hit.sub_index &&
           hover.pane == hit.pane && hover.text == hit.text && hover.key == hit.key;
}

// Half-open on the right and bottom edges, so a point on the border of two adjoining rectangles
// belongs to one of them, not both.
bool Contains(const D2D1_RECT_F& rect, float x, float y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

void Repaint(HWND window) {
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

// Whether the point lies over the right edge of the panes, below their headers, where the scroll
// bar widens.
bool OverScrollbarStrip(const AppState& state, int x, int y) {
    // At scale 1.5 the strip is 21 pixels wide: with the panes ending at 1200 it covers x from
    // 1179 to 1199. Its top moves down by the banner and the recent strip when the active pane
    // shows them.
    const ClientSize size = ClientSizeOf(state);
    const ui::MainRenderer& renderer = state.renderer;
    const float s = renderer.scale;
    const D2D1_RECT_F panes = renderer.PanesRect(size.width, size.height);
    float header = renderer.paneHeaderHeight + renderer.columnHeaderHeight;
    if (state.activePane != nullptr && !state.activePane->banner_text.empty()) {
        header += renderer.noticeBarHeight > 0.0f ? renderer.noticeBarHeight : kBannerHeightDip * s;
    }
    if (state.activePane != nullptr && state.activePane->path == L"quorl:recent") header += kRecentStripDip * s;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return panes.right - kScrollbarStripDip * s <= fx && fx < panes.right && panes.top + header <= fy &&
           fy < panes.bottom;
}

float ScrollbarStripTarget(const AppState& state) {
    // The extra width in pixels that the bar moves towards. At scale 1 it is 1.5 * 14 - 6 = 15
    // over the strip and 0 elsewhere.
    const float s = state.renderer.scale;
    return state.hover.scrollbar_strip ? 1.5f * kScrollbarWidthDip * s - 6.0f * s : 0.0f;
}

// The staging tray's card stack takes whole notches; what is left of a turn waits for the next.
void WheelTrayStack(AppState& state, int delta) {
    // The remainder lives in the state because fine wheels send less than a notch at a time. From
    // 0, a delta of -180 gives one step and leaves -60; another -60 completes the next. A large
    // turn swaps three cards at most, yet its whole notches are used up, so no swaps are left over
    // for later.
    int32_t& remainder = state.tray_wheel_remainder;
    remainder += delta;
    int32_t toward = 0;
    int32_t away = 0;
    while (remainder <= -WHEEL_DELTA) {
        remainder += WHEEL_DELTA;
        ++toward;
    }
    while (remainder >= WHEEL_DELTA) {
        remainder -= WHEEL_DELTA;
        ++away;
    }
    for (int32_t i = 0; i < std::min(toward, 3); ++i) StartTrayCardSwap(state, -1, -30.0f, -10.0f);
    for (int32_t i = 0; i < std::min(away, 3); ++i) TrayCardBack(state);
}

// The active pane's step for one notch: the list view scrolls sideways; the others by the user's
// wheel lines or, set to a screen per notch, by nine tenths of the list.
void WheelActivePane(AppState& state, float notches) {
    if (state.activePane == nullptr) return;
    const float s = state.renderer.scale;
    if (state.activePane->view_mode == ui::ViewMode::kList) {
        ScrollActivePaneBy(state, -notches * kListWheelStepDip * s, true);
        return;
    }
    // Three lines is the value kept if the system call fails. WHEEL_PAGESCROLL is a marker rather
    // than a count, so it has to be tested before the number is multiplied by the row height.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    float step = 0.0f;
    if (lines == WHEEL_PAGESCROLL) {
        const D2D1_RECT_F list = ActivePaneListRect(state);
        step = 0.9f * (list.bottom - list.top);
    } else {
        step = static_cast<float>(lines) * state.renderer.rowHeight;
    }
    ScrollActivePaneBy(state, -notches * step, false);
}

}  // namespace

ui::HitResult HitTestClientPoint(AppState& state, int x, int y) {
    const ClientSize size = ClientSizeOf(state);
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    return ui::HitTestWindow(state.renderer, vm, D2D1_RECT_F{0.0f, 0.0f, size.width, size.height},
                             static_cast<float>(x), static_cast<float>(y));
}

ui::HitResult HitInWindowPart(AppState& state, HWND window, bool client, POINT* point) {
    // The pointer is read afresh, not taken from a message. WindowFromPoint rejects a point where
    // another window covers this one, and WM_NCHITTEST, which expects screen coordinates, then
    // tells client area from frame. `point` is written only on success, so callers must give it a
    // value of their own.
    POINT screen{};
    if (!GetCursorPos(&screen) || WindowFromPoint(screen) != window) return ui::HitResult{};
    const LRESULT code = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if ((code == HTCLIENT) != client) return ui::HitResult{};
    POINT local = screen;
    if (!ScreenToClient(window, &local)) return ui::HitResult{};
    if (point != nullptr) *point = local;
    return HitTestClientPoint(state, local.x, local.y);
}

void BeginPointerMove(AppState& state, HWND window, int x, int y) {
    state.hover.last_point = POINT{x, y};
    state.motion.SetPointer(static_cast<float>(x), static_cast<float>(y), true);
    // Tab widths held for closing tabs one after another are let go once the pointer leaves the
    // tab strip.
    if (static_cast<float>(y) >= state.renderer.titleBarHeight && state.renderer.UnfreezeTabWidths()) Repaint(window);
}

void HoverOnPointerMove(AppState& state, HWND window, int x, int y) {
    // Leaving the client area must clear the hover, which only a leave notice tells.
    TRACKMOUSEEVENT track{};
    // Windows drops a leave request once it has delivered the notice, so the request is renewed on
    // each hover move.
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    track.dwHoverTime = 0;
    TrackMouseEvent(&track);

    const ui::HitResult hit = HitTestClientPoint(state, x, y);
    // Compared with the old hover before ApplyHover is given the new hit, so a network path is
    // remembered when the pointer arrives on the entry, not again on each move within it.
    if (!SameHover(state.hover, hit) && hit.element == ui::ElementId::SidebarItem && fs::IsUncPath(hit.text)) {
        RememberNetworkLocation(state, hit.text);
    }
    bool repaint = ApplyHover(state, hit, POINT{x, y});
    if (hit.element == ui::ElementId::ChangesPathChip || hit.element == ui::ElementId::ChangesPopup) {
        // `before` must be a copy: HoverChangeBadge can change the card in place, and `after` is a
        // reference to that same card.
        const index::ChangeCard before = state.changeFeed.card;
        HoverChangeBadge(state, hit, POINT{x, y});
        const index::ChangeCard& after = state.changeFeed.card;
        if (after.visible != before.visible || after.folder != before.folder || after.detail != before.detail) repaint = true;
    }
    if (repaint) Repaint(window);

    const bool strip = OverScrollbarStrip(state, x, y);
    if (strip != state.hover.scrollbar_strip) {
        state.hover.scrollbar_strip = strip;
        Repaint(window);
    }
}

void StepScrollbarStrip(AppState& state) {
    float& extra = state.hover.extra_scrollbar_width;
    const float target = ScrollbarStripTarget(state);
    const float step = (target - extra) / 4.0f;
    // Each tick covers a quarter of what is left: 0, 3.75, 6.56 on the way to 15. Within 0.4
    // pixels of the target it snaps, since quarter steps alone would hardly ever arrive.
    if (std::fabs(step) <= 0.1f) {
        extra = target;
    } else {
        extra += step;
    }
}

// The exact comparison of floats works because StepScrollbarStrip ends by assigning the target
// itself.
bool PointerAnimating(const AppState& state) { return state.hover.extra_scrollbar_width != ScrollbarStripTarget(state); }

LRESULT HandleMouseWheel(AppState& state, HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    // The regions are asked in a fixed order: tab strip, settings page, column view, staging tray,
    // sidebar, details pane, then the panes. The first to take the turn returns, so moving a test
    // changes who wins where regions overlap.
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    const float notches = static_cast<float>(delta) / static_cast<float>(WHEEL_DELTA);
    ClearPressState(state);
    // Wheel messages carry screen coordinates, unlike button and move messages, so the point is
    // converted before any test.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window, &point);
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    const ClientSize size = ClientSizeOf(state);
    ui::MainRenderer& renderer = state.renderer;
    const float s = renderer.scale;

    ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    if (y >= 0.0f && y < renderer.titleBarHeight && renderer.ScrollTabStripByWheel(vm, size.width, x, y, notches)) {
        Repaint(window);
        return 0;
    }
    if (IsSettingsTab(state.activePane)) {
        state.settingsController.ScrollPage(notches, s, renderer.SettingsScrollLimit(vm, size.width, size.height));
        Repaint(window);
        return 0;
    }

    const ui::HitResult hit =
        ui::HitTestWindow(renderer, vm, D2D1_RECT_F{0.0f, 0.0f, size.width, size.height}, x, y);
    if (HandleColumnViewWheel(state, vm, hit, delta)) {
        RefreshHoverFromCursor(state, SystemCursorServices());
        return 0;
    }
    if (state.tray.ItemCount() >= 2 && Contains(renderer.TrayPanelRect(vm, size.width, size.height), x, y)) {
        WheelTrayStack(state, delta);
        Repaint(window);
        return 0;
    }
    const D2D1_RECT_F sidebar = renderer.SidebarRect(size.width, size.height);
    // A sidebar of 60 DIP or less does not take the wheel. sidebarScroll is kept in pixels, so the
    // step is scaled: 72 pixels a notch at scale 1.5.
    if (Contains(sidebar, x, y) && sidebar.right - sidebar.left > 60.0f * s) {
        const float range = std::max(0.0f, renderer.SidebarScrollRange(vm, size.width, size.height));
        state.sidebarScroll = std::clamp(state.sidebarScroll - notches * kPageWheelStepDip * s, 0.0f, range);
        Repaint(window);
        return 0;
    }
    const D2D1_RECT_F details = renderer.DetailsPaneRect(size.width, size.height);
    if (details.right > details.left && details.bottom > details.top && Contains(details, x, y)) {
        const bool list_content = vm.details.selected_count > 1 || !vm.details.preview_shown;
        if (list_content || hit.element != ui::ElementId::DetailsPreviewBox) {
            // detailsScroll is kept in DIP, unlike sidebarScroll: the viewport is divided by the
            // scale and the step stays at 48 whatever the scale.
            const float viewport = (details.bottom - details.top) / s;
            const float range =
                std::max(renderer.DetailsContentHeight(vm, size.width, size.height) - viewport, 0.0f);
            state.detailsScroll = std::clamp(state.detailsScroll - notches * kPageWheelStepDip, 0.0f, range);
        } else {
            renderer.ZoomPreview(notches, x, y, false);
        }
        Repaint(window);
        return 0;
    }

    // During a press or marquee on empty space the active pane must not change, since the marquee
    // belongs to it. Ctrl then means an additive marquee, so the wheel scrolls instead of changing
    // the view mode.
    const bool busy = state.pointer.empty.marqueeActive || state.pointer.empty.pressed;
    if (hit.pane >= 0 && !busy) SetActivePane(state, PaneTabAt(state, hit.pane));
    const bool ctrl = (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0;
    if (!ctrl || busy) {
        WheelActivePane(state, notches);
    } else if (state.activePane != nullptr) {
        // Runs after the pane under the pointer became active, so the mode changes there. Turning
        // towards the user goes one mode up: from 3 to 4, while 7 stays at 7.
        const int current =
            static_cast<int>(ui::NormalizeViewModeByte(static_cast<uint8_t>(state.activePane->view_mode)));
        SetViewMode(state, std::clamp(current + (delta <= 0 ? 1 : -1), 0, 7));
    }
    return 0;
}

LRESULT HandleMouseLeave(AppState& state, HWND window, UINT, WPARAM, LPARAM) {
    state.renderer.UnfreezeTabWidths();
    // The old hover is cleared before the frame is tested below; the other way round, this would
    // wipe out the hover that ApplyHover had just set on a caption button.
    HoverStore& hover = state.hover;
    hover.scrollbar_strip = false;
    hover.row = -1;
    hover.row_pane = -1;
    hover.row_since = 0;
    hover.pending_tooltip.clear();
    hover.text.clear();
    hover.key.clear();
    hover.sidebar_bar = false;
    hover.breadcrumb = -1;
    hover.element = ui::ElementId::None;
    hover.index = -1;
    hover.sub_index = -1;
    hover.pane = -1;
    hover.start_tick = 0;
    state.motion.SetPointer(0.0f, 0.0f, false);
    // A press whose capture this window still holds goes on outside it; without the capture its
    // release will never come here.
    if (GetCapture() != window) state.pointer.row.pressed = false;
    // Into the frame (the caption buttons and the tab strip's free space), the pointer is still
    // over the window, and the frame sends no further move until it moves again.
    POINT point{};
    const ui::HitResult frame = HitInWindowPart(state, window, false, &point);
    if (frame.element != ui::ElementId::None) ApplyHover(state, frame, point);
    CancelSidebarPeek(state);
    Repaint(window);
    return 0;
}

}  // namespace quorl
