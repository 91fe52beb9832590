// Building the frame record of a window that shows the packs page and one that shows the system
// context-menu page, against one that shows the general settings page, in the same run. Nothing
// slow runs in the build (the packs are probed, the system menu scanned and the codec extensions
// checked on workers), so each should cost about the same as the general page (goal: within 1.2
// times). Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/integration/system_ctx_model.h"
#include "bench/bench_clock.h"
#include "ui/view_model/builder/settings_page_model.h"
#include "ui/preview/system_extensions.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

constexpr int kRuns = 3000;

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

double TimeBuild(quorl::AppState& state) {
    const double start = quorl::bench::NowMs();
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, true);
    const double elapsed = quorl::bench::NowMs() - start;
    if (!vm.settings_shown) std::printf("unexpected: no settings page\n");
    return elapsed;
}

// The settings step alone, the only step of the build that differs between the pages.
double TimeSettingsStep(quorl::AppState& state) {
    quorl::ui::WindowViewModel vm;
    const double start = quorl::bench::NowMs();
    quorl::FillSettingsPageModel(state, vm);
    return quorl::bench::NowMs() - start;
}

// One build of each window in turn, the order rotating, so that a slower spell of the machine
// falls on all three alike.
template <typename Time>
std::vector<quorl::bench::Timing> Interleaved(const std::vector<quorl::AppState*>& states, Time time) {
    std::vector<std::vector<double>> times(states.size());
    for (int run = 0; run < kRuns; ++run) {
        for (size_t k = 0; k < states.size(); ++k) {
            const size_t which = (k + static_cast<size_t>(run)) % states.size();
            times[which].push_back(time(*states[which]));
        }
    }
    std::vector<quorl::bench::Timing> summaries;
    for (std::vector<double>& list : times) summaries.push_back(quorl::bench::Summary(std::move(list)));
    return summaries;
}

void Report(const char* title, const std::vector<quorl::bench::Timing>& t) {
    std::printf("%s, %d builds each\n", title, kRuns);
    std::printf("  general page (0):      median %.4f ms, fastest %.4f ms\n", t[0].median_ms, t[0].min_ms);
    std::printf("  packs page (5):        median %.4f ms, fastest %.4f ms\n", t[1].median_ms, t[1].min_ms);
    std::printf("  system menu page (6):  median %.4f ms, fastest %.4f ms\n", t[2].median_ms, t[2].min_ms);
    std::printf("  ratio page 5 / page 0: %.2f\n", t[1].median_ms / t[0].median_ms);
    std::printf("  ratio page 6 / page 0: %.2f\n", t[2].median_ms / t[0].median_ms);
}

// Waits, pumping nothing, until the workers the first builds started have published.
void SettleWorkers(quorl::AppState& packs, quorl::AppState& menus) {
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (GetTickCount64() < deadline) {
        const bool packs_done = !packs.settingsController.PackProbeRunning();
        const bool menus_done = !menus.settingsController.SystemCtxModel()->Scanning();
        const bool codecs_done =
            (quorl::ui::QuerySystemExtensions(false, nullptr, quorl::AppMessage::SettingsSnapshotReady) &
             quorl::ui::kExtensionsChecked) != 0;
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

    const std::vector<quorl::AppState*> states{&general, &packs, &menus};
    Report("Frame record of a settings page (goal: pages 5 and 6 at most 1.20 times page 0)",
           Interleaved(states, TimeBuild));
    Report("The settings step of that build alone", Interleaved(states, TimeSettingsStep));
    return 0;
}
