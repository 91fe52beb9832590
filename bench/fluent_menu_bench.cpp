// The popup menu's cost: one Render of a 200-entry scrolling menu against a 20-entry menu of the same
// width (a long list should cost what its visible rows cost), and Popup up to its first shown picture
// against one Render of the same menu.

#include "bench/bench_clock.h"
#include "tests/support/render_harness.h"
#include "ui/popups/fluent_menu.h"
#include "ui/graphics/text_formats.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using quorl::bench::NowMs;
using quorl::bench::Timing;
using quorl::bench::TimeRuns;
using quorl::ui::FluentMenu;
using quorl::ui::FluentMenuItem;

std::vector<FluentMenuItem> Entries(int count) {
    std::vector<FluentMenuItem> items;
    for (int i = 0; i < count; ++i) {
        FluentMenuItem item;
        item.id = static_cast<uint32_t>(i + 1);
        item.label = L"Menu entry number " + std::to_wstring(i + 1);
        item.detail = L"Ctrl+" + std::to_wstring(i % 10);
        item.icon = L"\uE8A5";
        item.separatorAfter = i % 7 == 6;
        items.push_back(std::move(item));
    }
    return items;
}

void Print(const char* what, const Timing& timing) {
    std::printf("%-52s median %8.3f ms   fastest %8.3f ms\n", what, timing.median_ms, timing.min_ms);
}

// The time of one Render of the entries, the menu placed as Popup would place it.
Timing RenderTiming(FluentMenu& menu, int count, int width, int runs) {
    menu.mainLayout.items = Entries(count);
    menu.mainLayout.fixedWidth = width;
    menu.mainLayout.Measure(menu.compositor->dwriteFactory.Get(), menu.scale, 0);
    menu.mainLayout.fixedWidth = 0;
    menu.scrollOffset = 0;
    menu.Place(POINT{100, 0});
    ShowWindow(menu.window.Get(), SW_HIDE);
    std::printf("  %d entries: %s, %.0f px of list shown\n", count, menu.scrollable ? "scrolling" : "all shown",
                menu.VisibleListHeight());
    return TimeRuns(runs, [&] { menu.RenderMain(); });
}

}  // namespace

int main() {
    quorl::test::ComApartment com;
    quorl::test::RenderWindow owner(800, 600);
    if (!owner.Ready()) {
        std::printf("no compositor: %ls\n", owner.Compositor().lastError.c_str());
        return 1;
    }
    FluentMenu menu;
    if (!menu.Create(owner.Hwnd(), &owner.Compositor(), 1.0f)) return 1;
    const int runs = 60;

    // Both at the width the longer list measures to.
    menu.mainLayout.items = Entries(200);
    menu.mainLayout.Measure(menu.compositor->dwriteFactory.Get(), menu.scale, 0);
    const int width = menu.mainLayout.width;
    const Timing few = RenderTiming(menu, 20, width, runs);
    const Timing many = RenderTiming(menu, 200, width, runs);
    Print("Render, 20 entries", few);
    Print("Render, 200 entries (scrolling)", many);
    std::printf("  ratio 200 / 20: %.2f (fastest %.2f)\n", many.median_ms / few.median_ms, many.min_ms / few.min_ms);

    // Popup up to its first present: the first message the loop dispatches comes right after it, and
    // ends the menu. One Render of the same menu for comparison.
    std::vector<double> popupTimes;
    struct Context {
        FluentMenu* menu;
        double end;
    } context{&menu, 0};
    HWND owner_window = owner.Hwnd();
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        // A message waiting in the queue is taken by the loop's first pump, right after the picture was
        // shown; a message hook notes the time and ends the menu there.
        PostMessageW(owner_window, WM_NULL, 0, 0);
        context.end = 0;
        static Context* current = nullptr;
        current = &context;
        const auto hook = SetWindowsHookExW(
            WH_GETMESSAGE,
            [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (code >= 0 && current && current->end == 0 && current->menu->isOpen) {
                    current->end = NowMs();
                    current->menu->isOpen = false;  // leave the loop at once, without the fade
                }
                return CallNextHookEx(nullptr, code, wParam, lParam);
            },
            nullptr, GetCurrentThreadId());
        menu.Popup(POINT{100, 100}, Entries(20));
        UnhookWindowsHookEx(hook);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (context.end > 0) popupTimes.push_back(context.end - start);
    }
    if (popupTimes.empty()) {
        std::printf("Popup never reached its loop\n");
        return 1;
    }
    const Timing popup = quorl::bench::Summary(popupTimes);
    menu.mainLayout.items = Entries(20);
    menu.mainLayout.Measure(menu.compositor->dwriteFactory.Get(), menu.scale, 0);
    menu.Place(POINT{100, 100});
    ShowWindow(menu.window.Get(), SW_HIDE);
    const Timing render = TimeRuns(runs, [&] { menu.RenderMain(); });
    // The steps of an opening besides the Render, for where the time goes.
    const Timing measure = TimeRuns(runs, [&] {
        menu.mainLayout.items = Entries(20);
        menu.mainLayout.Measure(menu.compositor->dwriteFactory.Get(), menu.scale, 0, menu.painter.BodyFormat(),
                                menu.painter.SmallTextFormat());
    });
    const Timing place = TimeRuns(runs, [&] { menu.Place(POINT{100, 100}); });
    const Timing present = TimeRuns(runs, [&] { menu.Present(255, 0); });
    ShowWindow(menu.window.Get(), SW_HIDE);
    Print("  Measure, 20 entries", measure);
    Print("  Place (SetWindowPos, shown)", place);
    Print("  Present (UpdateLayeredWindow)", present);
    Print("Popup to first present, 20 entries", popup);
    Print("Render, 20 entries", render);
    std::printf("  ratio Popup / Render: %.2f (fastest %.2f)\n", popup.median_ms / render.median_ms,
                popup.min_ms / render.min_ms);
    return 0;
}
