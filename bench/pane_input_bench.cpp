// What a key and a marquee cost on a 100,000-entry folder in the details view, in one run:
// - one Down key through the key handler against one build of the window's frame record, which the
//   key needs anyway (goal: within 2 times);
// - recomputing the selection of a marquee over half the rows against the renderer's query for the
//   rows in the same rectangle (goal: within 2 times).
// Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/input/key_input.h"
#include "app/input/marquee.h"
#include "app/panes/window_ops/row_presentation.h"
#include "bench/bench_clock.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

constexpr int kRuns = 60;
constexpr size_t kRows = 100'000;

quorl::app::ListingSnapshot MakeListing(size_t count) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    listing->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"Quarterly Report " + std::to_wstring(i) + L".docx";
        entry.size = 4096 + i * 13;
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        listing->push_back(std::move(entry));
    }
    return listing;
}

// A plain window for the key handler's repaint, and a window state of one pane in details view.
HWND MakeWindow() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuorlPaneInputBench";
    RegisterClassW(&window_class);
    return CreateWindowExW(0, window_class.lpszClassName, L"", WS_POPUP, 0, 0, 1600, 960, nullptr, nullptr,
                           window_class.hInstance, nullptr);
}

void Prepare(quorl::AppState& state, HWND window) {
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    tab->panes.push_back(std::make_unique<quorl::app::Pane>());
    tab->panes.back()->path = L"C:\\Reports";
    tab->panes.back()->SetListing(MakeListing(kRows));
    tab->panes.back()->view_mode = quorl::ui::ViewMode::kDetails;
    tab->SyncLayout();
    state.tabs.tabs.push_back(std::move(tab));
    quorl::SyncActiveTab(state);
    state.hwnd = window;
    state.compositor.width = 1600;
    state.compositor.height = 960;
}

// Holds Down alone in the thread's key state, so that the handler reads no modifier.
void PlainKeyState() {
    BYTE keys[256]{};
    SetKeyboardState(keys);
}

}  // namespace

int main() {
    const HWND window = MakeWindow();
    quorl::AppState state;
    Prepare(state, window);
    PlainKeyState();
    quorl::app::Pane& pane = *state.activePane;

    // Warm the pane's cached rows once, as the first frame would.
    quorl::BuildWindowViewModel(state, true);
    const quorl::bench::Timing build = quorl::bench::TimeRuns(kRuns, [&state] {
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, true);
        if (vm.panes.empty()) std::printf("unexpected: no pane slot\n");
    });
    pane.SelectOnly(kRows / 2);
    const quorl::bench::Timing key = quorl::bench::TimeRuns(kRuns, [&state, window] {
        quorl::HandleKeyDown(&state, window, WM_KEYDOWN, VK_DOWN, 0);
    });
    ValidateRect(window, nullptr);
    std::printf("Down key on %zu rows in details view, %d runs each\n", kRows, kRuns);
    std::printf("  frame record build: median %.3f ms, fastest %.3f ms\n", build.median_ms, build.min_ms);
    std::printf("  Down key:           median %.3f ms, fastest %.3f ms (caret now at row %d)\n", key.median_ms,
                key.min_ms, pane.caret);
    std::printf("  ratio of the medians: %.2f (goal: at most 2.00)\n", key.median_ms / build.median_ms);

    // A marquee from the list's top-left corner to the middle row's bottom edge, scrolled so that
    // half of the rows lie between.
    // From the top of the list, so that the middle row's place is its distance from the first.
    pane.scroll_y = 0.0;
    quorl::ui::PaneView view;
    quorl::BuildRowPresentation(view, &pane, &state.places);
    const D2D1_RECT_F cell = quorl::ActivePaneRect(state);
    const D2D1_RECT_F list = quorl::ActivePaneListRect(state);
    const D2D1_RECT_F middle = state.renderer.PaneItemRect(view, cell, static_cast<int32_t>(kRows / 2));
    quorl::EmptyPress& empty = state.pointer.empty;
    empty.marqueeActive = true;
    empty.press = POINT{static_cast<LONG>(list.left + 4), static_cast<LONG>(list.top + 2)};
    empty.scrollYAtPress = pane.scroll_y;
    empty.scrollXAtPress = pane.scroll_x;
    empty.current = POINT{static_cast<LONG>(list.right - 4), static_cast<LONG>(list.top + 2)};
    // The start point moves up with the content: scrolling down by the middle row's distance puts it
    // half the listing above the current point.
    pane.scroll_y += middle.bottom - list.top;
    const D2D1_RECT_F rect = quorl::MarqueeRect(state);
    std::vector<int32_t> rows;
    const quorl::bench::Timing query = quorl::bench::TimeRuns(kRuns, [&] {
        quorl::ui::PaneView fresh;
        quorl::BuildRowPresentation(fresh, &pane, &state.places);
        rows.clear();
        state.renderer.PaneItemsInRect(fresh, cell, rect, rows);
    });
    const quorl::bench::Timing marquee = quorl::bench::TimeRuns(kRuns, [&state] { quorl::ApplyMarqueeSelection(state); });
    // The pointer moving one row down and back: every run changes one row of the selection.
    const LONG still = empty.current.y;
    const LONG below = still + static_cast<LONG>(middle.bottom - middle.top);
    const quorl::bench::Timing moving = quorl::bench::TimeRuns(kRuns, [&state, &empty, still, below] {
        empty.current.y = empty.current.y == still ? below : still;
        quorl::ApplyMarqueeSelection(state);
    });
    empty.current.y = still;
    std::printf("Marquee over half of %zu rows, %d runs each\n", kRows, kRuns);
    std::printf("  rows in the rectangle: median %.3f ms, fastest %.3f ms (%zu rows)\n", query.median_ms, query.min_ms,
                rows.size());
    std::printf("  marquee selection:     median %.3f ms, fastest %.3f ms (%zu rows selected, all %d)\n",
                marquee.median_ms, marquee.min_ms, pane.selected_rows.size(), pane.select_all ? 1 : 0);
    std::printf("  ratio of the medians: %.2f (goal: at most 2.00)\n", marquee.median_ms / query.median_ms);
    std::printf("  moving one row a run:  median %.3f ms, fastest %.3f ms, ratio %.2f\n", moving.median_ms,
                moving.min_ms, moving.median_ms / query.median_ms);
    DestroyWindow(window);
    return 0;
}
