// The item menu's half of the context-menu cost: a right click on 1,000 selected rows up to the
// menu's first shown picture (ShowItemContextMenu: the selection's paths and key, the own entries,
// the configuration, the opening record and the timing line, then the popup), against
// FluentMenu::Popup of the same entries, prebuilt, up to its first shown picture, in the same run and
// the same window. The goal is at most 10 % more for the whole right click.
//
// Both are ended at their first present the way bench/fluent_menu_bench does it: a message posted
// before the call is taken by the menu loop's first pump, right after the picture was shown, and a
// message hook ends the menu there. The two cases alternate, 40 runs each.

#include "bench/context_menu_open.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/context_menus.h"
#include "app/window/app_state.h"
#include "bench/bench_clock.h"
#include "fs/dir_entry.h"
#include "tests/app/shown_window.h"
#include "ui/popups/fluent_menu.h"

namespace {

constexpr int kSelectedRows = 1000;
constexpr int kRuns = 40;

struct PresentStop {
    quorl::ui::FluentMenu* menu = nullptr;
    double end = 0;
};
PresentStop* g_stop = nullptr;

LRESULT CALLBACK StopAtFirstPump(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && g_stop != nullptr && g_stop->end == 0 && g_stop->menu != nullptr && g_stop->menu->isOpen) {
        g_stop->end = quorl::bench::NowMs();
        g_stop->menu->isOpen = false;  // leave the loop at once, without the fade
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Milliseconds from the start of `open` to the first present of the menu it shows; 0 when no menu
// reached its loop.
template <typename Open>
double TimeToFirstPicture(quorl::AppState& state, Open&& open) {
    PresentStop stop;
    g_stop = &stop;
    PostMessageW(state.hwnd, WM_NULL, 0, 0);
    HHOOK hook = nullptr;
    const double start = quorl::bench::NowMs();
    // The menu exists after the first opening; the hook must see it from the first pump on.
    stop.menu = state.popupMenu.get();
    hook = SetWindowsHookExW(WH_GETMESSAGE, StopAtFirstPump, nullptr, GetCurrentThreadId());
    open();
    UnhookWindowsHookEx(hook);
    g_stop = nullptr;
    quorl::test::PumpWindowMessages();
    return stop.end > 0 ? stop.end - start : 0;
}

}  // namespace

int RunRightClickHalf() {
    quorl::test::ComApartment com;
    std::unique_ptr<quorl::AppState> state = quorl::test::MakeTestWindowState();
    HWND window = quorl::test::CreateTestMainWindow(*state, 0, 0, 1200, 800);
    if (window == nullptr || state->activePane == nullptr) {
        std::printf("no main window\n");
        return 1;
    }
    state->settings.save_blocked = true;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    quorl::test::PumpWindowMessages();

    quorl::app::Tab& pane = *state->activePane;
    pane.path = L"C:\\bench\\selected";
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    std::vector<int32_t> rows;
    for (int i = 0; i < kSelectedRows; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"report " + std::to_wstring(i) + L".txt";
        entry.size = 1000 + static_cast<uint64_t>(i);
        entries->push_back(std::move(entry));
        rows.push_back(i);
    }
    pane.SetListing(entries);
    pane.SetSelectedRows(rows);

    // The entries the right click shows, taken once through the menu's test hook.
    std::vector<quorl::ui::FluentMenuItem> shown;
    quorl::ui::SetFluentMenuPopupHookForTesting(
        [&shown](quorl::ui::FluentMenu&, POINT, const std::vector<quorl::ui::FluentMenuItem>& items) {
            shown = items;
            return 0u;
        });
    const POINT point{300, 300};
    quorl::ShowItemContextMenu(*state, point, false);
    quorl::ui::SetFluentMenuPopupHookForTesting({});
    if (shown.empty() || !state->popupMenu) {
        std::printf("the item menu showed nothing\n");
        return 1;
    }
    std::printf("item menu of %d selected rows: %zu entries\n", kSelectedRows, shown.size());

    std::vector<double> clicks, popups;
    for (int run = 0; run < kRuns * 2; ++run) {
        const bool click = (run % 2 == 0) == ((run / 2) % 2 == 0);
        if (click) {
            const double ms = TimeToFirstPicture(*state, [&] { quorl::ShowItemContextMenu(*state, point, false); });
            if (ms > 0) clicks.push_back(ms);
        } else {
            std::vector<quorl::ui::FluentMenuItem> copy = shown;
            const double ms = TimeToFirstPicture(*state, [&] { state->popupMenu->Popup(point, std::move(copy)); });
            if (ms > 0) popups.push_back(ms);
        }
    }
    DestroyWindow(window);
    quorl::test::PumpWindowMessages();
    if (clicks.empty() || popups.empty()) {
        std::printf("a menu never reached its loop\n");
        return 1;
    }
    const quorl::bench::Timing c = quorl::bench::Summary(clicks);
    const quorl::bench::Timing p = quorl::bench::Summary(popups);
    std::printf("right click to first picture   median %8.3f ms  fastest %8.3f ms  (%zu runs)\n", c.median_ms,
                c.min_ms, clicks.size());
    std::printf("Popup of the same entries      median %8.3f ms  fastest %8.3f ms  (%zu runs)\n", p.median_ms,
                p.min_ms, popups.size());
    std::printf("right click / Popup: median %.3fx, fastest %.3fx; goal: at most 1.10x\n", c.median_ms / p.median_ms,
                c.min_ms / p.min_ms);
    return 0;
}
