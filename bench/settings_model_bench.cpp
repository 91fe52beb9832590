// Building the frame record of a window that shows the packs page and one that shows the system
// context-menu page, against one that shows the general settings page, in the same run. Nothing
// slow runs in the build (the packs are probed, the system menu scanned and the codec extensions
// checked on workers), so each should cost about the same as the general page (goal: within 1.2
// times). Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/active_tab.h"
#include "app/app_state.h"
#include "app/system_ctx_model.h"
#include "bench/bench_clock.h"
#include "ui/system_extensions.h"
#include "ui/window_view_model_builder.h"

namespace {

constexpr int kRuns = 300;
constexpr int kRounds = 5;

void Prepare(quorl::AppState& state, const wchar_t* location) {
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    tab->panes.push_back(std::make_unique<quorl::app::Pane>());
    tab->panes.back()->path = location;
    tab->SyncLayout();
    state.tabs.tabs.push_back(std::move(tab));
    quorl::SyncActiveTab(state);
    state.compositor.width = 1600;
    state.compositor.height = 960;
}

// What the own menu has met: thirty shell entries and twenty handlers, some of them slow.
void FillMenus(quorl::AppState& state) {
    quorl::app::ContextMenuConfig& config = state.contextMenuConfig;
    for (int i = 0; i < 30; ++i) {
        const std::wstring key = L"v:entry" + std::to_wstring(i);
        config.seen.push_back({key, L"Entry " + std::to_wstring(i), static_cast<uint32_t>(i % 8), false, i % 3 == 0});
        if (i % 5 == 0) config.items[key] = false;
    }
    for (int i = 0; i < 20; ++i) {
        const std::wstring handler = L"{" + std::to_wstring(10000 + i) + L"}";
        state.shared.shellMenuModel.Record(handler, static_cast<uint32_t>(100 + i * 60));
        state.shared.shellMenuModel.Record(handler, static_cast<uint32_t>(50 + i * 70));
        if (i % 4 == 0) config.handlers[quorl::app::ContextMenuHandlerKey(handler)].skipped = true;
    }
}

quorl::bench::Timing Measure(quorl::AppState& state) {
    return quorl::bench::TimeRuns(kRuns, [&state] {
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, true);
        if (!vm.settings_shown) std::printf("unexpected: no settings page\n");
    });
}

// Waits, pumping nothing, until the workers the first builds started have published.
void SettleWorkers(quorl::AppState& packs, quorl::AppState& menus) {
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (GetTickCount64() < deadline) {
        const bool packs_done = !packs.settingsController.PackProbeRunning();
        const bool menus_done = !menus.settingsController.SystemCtxModel()->Scanning();
        const bool codecs_done = (quorl::ui::QuerySystemExtensions(false, nullptr) & quorl::ui::kExtensionsChecked) != 0;
        if (packs_done && menus_done && codecs_done) return;
        Sleep(10);
    }
    std::printf("the workers did not finish within 10 s\n");
}

}  // namespace

int main() {
    quorl::AppState general;
    quorl::AppState packs(general.shared);
    quorl::AppState menus(general.shared);
    FillMenus(general);
    Prepare(general, L"quorl:settings");
    Prepare(packs, L"quorl:settings:packs");
    Prepare(menus, L"quorl:settings:system-menu");
    for (quorl::AppState* state : {&general, &packs, &menus}) quorl::BuildWindowViewModel(*state, true);
    SettleWorkers(packs, menus);

    // Interleaved rounds, so that a slower spell of the machine falls on all three alike.
    quorl::bench::Timing general_time{1e9, 1e9};
    quorl::bench::Timing packs_time{1e9, 1e9};
    quorl::bench::Timing menus_time{1e9, 1e9};
    for (int round = 0; round < kRounds; ++round) {
        const quorl::bench::Timing a = Measure(general);
        const quorl::bench::Timing b = Measure(packs);
        const quorl::bench::Timing c = Measure(menus);
        if (a.median_ms < general_time.median_ms) general_time = a;
        if (b.median_ms < packs_time.median_ms) packs_time = b;
        if (c.median_ms < menus_time.median_ms) menus_time = c;
    }
    std::printf("Frame record of a settings page, %d builds a round, best of %d rounds\n", kRuns, kRounds);
    std::printf("  general page (0):      median %.4f ms, fastest %.4f ms\n", general_time.median_ms, general_time.min_ms);
    std::printf("  packs page (5):        median %.4f ms, fastest %.4f ms\n", packs_time.median_ms, packs_time.min_ms);
    std::printf("  system menu page (6):  median %.4f ms, fastest %.4f ms\n", menus_time.median_ms, menus_time.min_ms);
    std::printf("  ratio page 5 / page 0: %.2f (goal: at most 1.20)\n", packs_time.median_ms / general_time.median_ms);
    std::printf("  ratio page 6 / page 0: %.2f (goal: at most 1.20)\n", menus_time.median_ms / general_time.median_ms);
    std::printf("  ratios of the fastest builds: page 5 %.2f, page 6 %.2f\n", packs_time.min_ms / general_time.min_ms,
                menus_time.min_ms / general_time.min_ms);
    return 0;
}
