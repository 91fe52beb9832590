#include "app/panes/window_ops/tab_tear_out.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/panes/window_ops/tab_moves.h"
#include "app/input/tab_strip_drag.h"
#include "app/window/window_client.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

bool LeftButtonDown() { return GetKeyState(VK_LBUTTON) < 0; }

// Whether the pointer left the system's drag rectangle around the press.
bool LeftDragRectangle(POINT press, int x, int y) {
    return std::abs(x - press.x) >= GetSystemMetrics(SM_CXDRAG) || std::abs(y - press.y) >= GetSystemMetrics(SM_CYDRAG);
}

// The rectangle of the first strip entry that is drawn (tabs of a collapsed group are not).
std::optional<D2D1_RECT_F> FirstShownTabRect(const std::vector<std::optional<D2D1_RECT_F>>& rects) {
    for (const std::optional<D2D1_RECT_F>& rect : rects) {
        if (rect) return rect;
    }
    return std::nullopt;
}

}  // namespace

void ArmPaneDrag(AppState& state, const ui::HitResult& hit, int x, int y) {
    state.pane_drag_armed = false;
    if (hit.element != ui::ElementId::PaneHeader || hit.pane < 0) return;
    const app::LayoutTab* active = state.tabs.ActiveTab();
    app::Pane* pane = PaneTabAt(state, hit.pane);
    if (active == nullptr || pane == nullptr || ListLayoutPanes(*active).size() < 2) return;
    state.pane_drag_press = POINT{x, y};
    state.pane_drag_pane = pane;
    state.pane_drag_armed = true;
}

bool TryPaneTearOff(AppState& state, int x, int y) {
    if (!state.pane_drag_armed) return false;
    if (!LeftButtonDown()) {
        state.pane_drag_armed = false;
        return false;
    }
    const POINT press = state.pane_drag_press;
    if (!LeftDragRectangle(press, x, y)) return false;
    state.pane_drag_armed = false;

    app::Pane* const pane = state.pane_drag_pane;
    const size_t holder_index = state.tabs.active_tab;
    const app::LayoutTab* holder = holder_index < state.tabs.tabs.size() ? state.tabs.tabs[holder_index].get() : nullptr;
    if (holder == nullptr || pane == nullptr) return false;
    const std::vector<app::Pane*> shown = ListLayoutPanes(*holder);
    const auto place = std::find(shown.begin(), shown.end(), pane);
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const size_t cell = static_cast<size_t>(place - shown.begin());
    if (place == shown.end() || cell >= vm.panes.size()) return false;
    const std::optional<D2D1_RECT_F> first = FirstShownTabRect(ui::TabStripTabRects(state.renderer, vm, ClientWidthOf(state)));
    if (!first) return false;

    // The grab point is where the new window's first tab will sit under the pointer: as far into
    // that tab as the press was into the pane's header, kept clear of the tab's ends.
    const LONG pane_left = std::lround(vm.panes[cell].rect.left);
    const LONG o = ScaledPixels(kStripToleranceDip, state.dpiScale);
    const LONG last = std::max<LONG>(std::lround(first->right - first->left), 2 * o + 1) - o;
    const LONG into = std::clamp<LONG>(press.x - pane_left, o, last);
    const POINT grab{std::lround(first->left) + into, std::lround((first->top + first->bottom) * 0.5f)};

    const uint64_t holder_serial = holder->serial;
    app::DetachedPaneSlot slot;
    const auto [torn_index, torn] = DetachPaneToTab(state, pane, slot);
    state.pane_drag_pane = nullptr;
    if (!torn) return false;

    ReleaseCaptureOf(state.hwnd);
    if (TearOffTab(state, torn_index, grab) != nullptr) {
        ProcessTabDrag().pane_origin = TornPaneOrigin{state.hwnd, holder_serial, std::move(slot)};
    }
    // Without a new window the pane stays a tab of its own beside the one that held it.
    ActivateTab(state, holder_index);
    return true;
}

bool TryTabTearOff(AppState& state, int x, int y) {
    const PartPress& parts = state.pointer.parts;
    const TabStripDrag& strip = state.tabStrip;
    if (!(parts.tabPressed || parts.tabDragging) || strip.groupDrag || parts.pressedTab < 0 ||
        static_cast<size_t>(parts.pressedTab) >= state.tabs.tabs.size() || state.hwnd == nullptr) {
        return false;
    }
    // A release lost outside the window is the strip's to handle, never a tear-off.
    if (!LeftButtonDown()) return false;
    const POINT press = strip.press;

    if (state.tabs.tabs.size() == 1) {
        if (!LeftDragRectangle(press, x, y)) return false;
        // The window itself follows the pointer, grabbed where the tab was pressed.
        RECT frame{};
        POINT screen = press;
        if (!GetWindowRect(state.hwnd, &frame) || !ClientToScreen(state.hwnd, &screen)) return false;
        TabDragState& drag = ProcessTabDrag();
        drag.torn_window = state.hwnd;
        drag.pane_origin = TornPaneOrigin{};
        drag.grab_offset = POINT{screen.x - frame.left, screen.y - frame.top};
        ResetTabPress(state);
        PostMessageW(state.hwnd, AppMessage::TabDragDrop, 0, 0);
        return true;
    }

    if (std::abs(y - press.y) < ScaledPixels(kTearOffDistanceDip, state.dpiScale)) return false;
    const ui::WindowViewModel vm = BuildTitleBarViewModel(state);
    const std::vector<std::optional<D2D1_RECT_F>> rects = ui::TabStripTabRects(state.renderer, vm, ClientWidthOf(state));
    const std::optional<D2D1_RECT_F> first = FirstShownTabRect(rects);
    const auto pressed = static_cast<size_t>(parts.pressedTab);
    if (!first || pressed >= rects.size() || !rects[pressed]) return false;
    // The pointer keeps its place in the tab, which becomes the first tab of the new window.
    const POINT grab{press.x + std::lround(first->left) - std::lround(rects[pressed]->left), press.y};
    ResetTabPress(state);
    TearOffTab(state, pressed, grab);
    return true;
}

HWND TearOffTab(AppState& state, uint64_t index, POINT grab) {
    const app::WindowTabs& strip = state.tabs;
    if (state.hwnd == nullptr || index >= strip.tabs.size() || !strip.tabs[static_cast<size_t>(index)]) return nullptr;
    RECT frame{};
    POINT offset{};
    if (IsZoomed(state.hwnd)) {
        frame = NormalPlacementRect(state.hwnd);
    } else {
        POINT origin{};
        if (!GetWindowRect(state.hwnd, &frame) || !ClientToScreen(state.hwnd, &origin)) return nullptr;
        offset = POINT{origin.x - frame.left, origin.y - frame.top};
    }
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0) return nullptr;

    POINT pointer{};
    GetCursorPos(&pointer);
    const LONG left = pointer.x - offset.x - grab.x;
    const LONG top = pointer.y - offset.y - grab.y;

    NewWindowRequest request;
    if (const app::Pane* pane = strip.tabs[static_cast<size_t>(index)]->ActivePane(); pane != nullptr) {
        request.start_path = pane->path;
    }
    request.source_window = &state;
    request.source_tab = index;
    request.placement = RECT{left, top, left + width, top + height};
    const HWND made = CreateBrowserWindow(state, request);
    if (made == nullptr) return nullptr;

    TabDragState& drag = ProcessTabDrag();
    drag.torn_window = made;
    // A plain tab has no pane to put back; a pane tear-off fills this in after the window is made.
    drag.pane_origin = TornPaneOrigin{};
    drag.grab_offset = POINT{pointer.x - left, pointer.y - top};
    PostMessageW(made, AppMessage::TabDragDrop, reinterpret_cast<WPARAM>(state.hwnd), static_cast<LPARAM>(index));
    return made;
}

}  // namespace quorl
