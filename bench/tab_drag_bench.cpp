// A drag across three shown windows of 30 tabs each: one update of the drag per pointer move (the
// window under the pointer found in z-order, its strip laid out from one view model, the markers
// and for a one-tab drag the hint card), against one view-model build and hit test of the target
// window in the same run (goal: within 1.5 times). The pointer alternates between the two other
// windows, so every move changes the target and repaints both. Three drags are timed: a 30-tab
// window moved by its title bar over the two strips (strip targets only) and along one strip, and
// a one-tab window over the strips and the panes.
// Each update is timed as WM_MOVING runs it, with the position of its move. Run by hand under Wine
// with a display (Xvfb); prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/panes/window_ops/drag_hint.h"
#include "app/window/main_window.h"
#include "app/panes/window_ops/tab_drag.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/panes/window_ops/tab_drop_target.h"
#include "app/window/window_registry.h"
#include "bench/bench_clock.h"
#include "core/ui_language.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

constexpr int kRuns = 40;
constexpr int kMovesPerRun = 20;
constexpr int kTabs = 30;

void Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageW(&message);
    }
}

// `count` tabs, each a pane whose empty listing has arrived.
void Fill(quorl::AppState& state, int count, const std::wstring& prefix) {
    state.tabs.tabs.clear();
    state.tabs.groups.clear();
    for (int i = 0; i < count; ++i) {
        auto tab = quorl::app::NewLayoutTab(L"C:\\" + prefix + std::to_wstring(i), nullptr);
        for (const auto& pane : tab->panes) {
            pane->SetListing(std::make_shared<std::vector<quorl::fs::DirEntry>>());
            pane->loading = false;
        }
        state.tabs.tabs.push_back(std::move(tab));
    }
    state.tabs.active_tab = 0;
    quorl::SyncActiveTab(state);
}

void Place(quorl::AppState& state, RECT where) {
    SetWindowPos(state.hwnd, HWND_TOP, where.left, where.top, where.right - where.left, where.bottom - where.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Pump();
}

RECT ClientRectOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

// Screen points on the strip of the window at the right edge of each shown tab from the third on,
// each a different insertion position.
std::vector<POINT> AlongStrip(quorl::AppState& state) {
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, false);
    const std::vector<std::optional<D2D1_RECT_F>> rects =
        quorl::ui::TabStripTabRects(state.renderer, vm, static_cast<float>(ClientRectOf(state.hwnd).right));
    std::vector<POINT> points;
    for (size_t i = 2; i < rects.size() && points.size() < 8; ++i) {
        if (!rects[i]) continue;
        POINT point{static_cast<LONG>(rects[i]->right) - 2, static_cast<LONG>((rects[i]->top + rects[i]->bottom) / 2)};
        ClientToScreen(state.hwnd, &point);
        points.push_back(point);
    }
    return points;
}

// A screen point on the strip of the window, between its third and fourth shown tab.
POINT OnStrip(quorl::AppState& state) {
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, false);
    const std::vector<std::optional<D2D1_RECT_F>> rects =
        quorl::ui::TabStripTabRects(state.renderer, vm, static_cast<float>(ClientRectOf(state.hwnd).right));
    POINT point{-1, -1};
    int shown = 0;
    for (const std::optional<D2D1_RECT_F>& rect : rects) {
        if (!rect || ++shown < 3) continue;
        point = POINT{static_cast<LONG>(rect->right), static_cast<LONG>((rect->top + rect->bottom) / 2)};
        break;
    }
    if (point.x >= 0) ClientToScreen(state.hwnd, &point);
    return point;
}

POINT InPanes(quorl::AppState& state) {
    const quorl::app::LayoutRect panes = quorl::ClientPanesRect(state);
    POINT point{static_cast<LONG>(panes.left + 8), static_cast<LONG>((panes.top + panes.bottom) / 2)};
    ClientToScreen(state.hwnd, &point);
    return point;
}

// One view-model build and hit test of the window at a screen point, as its input code does.
quorl::bench::Timing BuildAndHitTest(quorl::AppState& state, POINT screen) {
    POINT client = screen;
    ScreenToClient(state.hwnd, &client);
    const RECT size = ClientRectOf(state.hwnd);
    const D2D1_RECT_F bounds{0.0f, 0.0f, static_cast<float>(size.right), static_cast<float>(size.bottom)};
    return quorl::bench::TimeRuns(kRuns, [&] {
        for (int i = 0; i < kMovesPerRun; ++i) {
            const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, false);
            const quorl::ui::HitResult hit = quorl::ui::HitTestWindow(state.renderer, vm, bounds,
                                                                      static_cast<float>(client.x),
                                                                      static_cast<float>(client.y));
            if (hit.element == quorl::ui::ElementId::None && i < 0) std::printf("unexpected\n");
        }
    });
}

// Updates of the drag with the pointer alternating between the points, each as WM_MOVING runs it
// with the position of its move.
quorl::bench::Timing Updates(quorl::AppState& dragged, const std::vector<POINT>& points, int* targets) {
    return quorl::bench::TimeRuns(kRuns, [&] {
        for (int i = 0; i < kMovesPerRun; ++i) {
            quorl::UpdateDrag(dragged, points[static_cast<size_t>(i) % points.size()]);
            *targets += quorl::ProcessTabDrag().drop_target.window != nullptr;
        }
    });
}

void Report(const char* name, const quorl::bench::Timing& build, const quorl::bench::Timing& update, int targets,
            int moves) {
    const double per = kMovesPerRun;
    std::printf("%s (%d of %d moves found a target)\n", name, targets, moves);
    std::printf("  view model and hit test:  median %.3f ms, fastest %.3f ms per move\n", build.median_ms / per,
                build.min_ms / per);
    std::printf("  drag update:              median %.3f ms, fastest %.3f ms per move\n", update.median_ms / per,
                update.min_ms / per);
    std::printf("  ratio of the medians: %.2f, of the fastest %.2f (goal: at most 1.50)\n",
                update.median_ms / build.median_ms, update.min_ms / build.min_ms);
}

}  // namespace

int main() {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    quorl::RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
    auto first = std::make_unique<quorl::AppState>();
    first->testInstance = true;
    first->launch.testInstance = true;
    if (CreateWindowExW(quorl::kMainWindowExStyle, quorl::kMainWindowClass, quorl::kMainWindowTitle,
                        quorl::kMainWindowStyle, 0, 0, 800, 600, nullptr, nullptr, GetModuleHandleW(nullptr),
                        first.get()) == nullptr) {
        std::printf("no main window\n");
        return 1;
    }
    quorl::AppState* left = quorl::FindRegisteredWindow(quorl::CreateBrowserWindow(*first, quorl::NewWindowRequest{}));
    quorl::AppState* right = quorl::FindRegisteredWindow(quorl::CreateBrowserWindow(*first, quorl::NewWindowRequest{}));
    if (left == nullptr || right == nullptr) {
        std::printf("no further windows\n");
        return 1;
    }
    Fill(*left, kTabs, L"Left");
    Fill(*right, kTabs, L"Right");
    Fill(*first, kTabs, L"Moved");
    left->windowName = L"Left";
    right->windowName = L"Right";
    Place(*left, RECT{0, 0, 960, 700});
    Place(*right, RECT{960, 0, 1920, 700});
    Place(*first, RECT{600, 720, 1400, 1080});
    const POINT over_left = OnStrip(*left);
    const POINT over_right = OnStrip(*right);
    if (over_left.x < 0 || over_right.x < 0) {
        std::printf("no strip point\n");
        return 1;
    }


    const quorl::bench::Timing build = BuildAndHitTest(*left, over_left);
    const std::vector<POINT> strips{over_left, over_right};

    quorl::TabDragState& drag = quorl::ProcessTabDrag();
    drag.dragged_window = first->hwnd;
    drag.dragged_state = first.get();
    drag.window_move_active = true;
    int targets = 0;
    const quorl::bench::Timing moved = Updates(*first, strips, &targets);
    std::printf("Drag updates across three windows of %d tabs, %d runs of %d moves\n", kTabs, kRuns, kMovesPerRun);
    Report("A 30-tab window moved by its title bar over the two strips", build, moved, targets, kRuns * kMovesPerRun);

    targets = 0;
    const quorl::bench::Timing along = Updates(*first, AlongStrip(*left), &targets);
    Report("The same window moved along one strip, a new position at every move", build, along, targets,
           kRuns * kMovesPerRun);

    quorl::SetDropTarget(quorl::TabDropTarget{});
    drag.window_move_active = false;
    Fill(*first, 1, L"Only");
    const std::vector<POINT> mixed{over_left, InPanes(*right), over_right, InPanes(*left)};
    targets = 0;
    const quorl::bench::Timing one_tab = Updates(*first, mixed, &targets);
    Report("A one-tab window over the strips and the panes, with the hint card", build, one_tab, targets,
           kRuns * kMovesPerRun);

    // What the pieces cost that only the system answers: the pointer's position (read by the rest
    // timer's update) and one step of the z-order walk.
    const quorl::bench::Timing cursor = quorl::bench::TimeRuns(kRuns, [] {
        POINT p{};
        for (int i = 0; i < kMovesPerRun; ++i) GetCursorPos(&p);
    });
    const quorl::bench::Timing step = quorl::bench::TimeRuns(kRuns, [&] {
        for (int i = 0; i < kMovesPerRun; ++i) GetWindow(first->hwnd, GW_HWNDNEXT);
    });
    std::printf("System calls: GetCursorPos median %.3f ms, one z-order step median %.3f ms\n",
                cursor.median_ms / kMovesPerRun, step.median_ms / kMovesPerRun);

    quorl::SetDropTarget(quorl::TabDropTarget{});
    quorl::ClearDragHint();
    quorl::SetWindowAlpha(first->hwnd, 255);
    drag = quorl::TabDragState{};
    quorl::CloseExtraWindows();
    DestroyWindow(first->hwnd);
    Pump();
    return 0;
}
