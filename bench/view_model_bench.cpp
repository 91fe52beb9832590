// Building the frame record of a window whose two panes list 100,000 entries each, against the same
// window with 10 entries per pane, in the same run. The record shares the listings with the panes,
// so the two should cost about the same (goal: within 1.2 times). Run by hand under Wine; prints its
// figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "bench/bench_clock.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

constexpr int kRuns = 200;

quorl::app::ListingSnapshot MakeListing(size_t count) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    listing->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"Quarterly Report " + std::to_wstring(i) + L".docx";
        entry.size = 4096 + i * 13;
        entry.attributes = i % 100 == 3 ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
        listing->push_back(std::move(entry));
    }
    return listing;
}

// A window of one layout tab with two panes side by side, each listing `count` entries, a few
// rows selected in the active one and the details panel open.
void Prepare(quorl::AppState& state, size_t count) {
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    for (const wchar_t* folder : {L"C:\\Left", L"C:\\Right"}) {
        tab->panes.push_back(std::make_unique<quorl::app::Pane>());
        tab->panes.back()->path = folder;
        tab->panes.back()->SetListing(MakeListing(count));
    }
    tab->layout_kind = 1;
    tab->SyncLayout();
    state.tabs.tabs.push_back(std::move(tab));
    quorl::SyncActiveTab(state);
    state.compositor.width = 1600;
    state.compositor.height = 960;
    state.detailsPanel = true;
    state.activePane->SetSelectedRows({1, 2, 5});
}

quorl::bench::Timing Measure(quorl::AppState& state) {
    // The first build makes the panes' cached rows; every later frame reuses them.
    quorl::BuildWindowViewModel(state, true);
    return quorl::bench::TimeRuns(kRuns, [&state] {
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, true);
        if (vm.panes.size() != 2) std::printf("unexpected: %zu pane slots\n", vm.panes.size());
    });
}

}  // namespace

int main() {
    quorl::AppState large;
    quorl::AppState small(large.shared);
    Prepare(large, 100'000);
    Prepare(small, 10);
    const quorl::bench::Timing small_time = Measure(small);
    const quorl::bench::Timing large_time = Measure(large);
    std::printf("Frame record of two panes, %d builds each\n", kRuns);
    std::printf("  10 entries per pane:      median %.3f ms, fastest %.3f ms\n", small_time.median_ms, small_time.min_ms);
    std::printf("  100,000 entries per pane: median %.3f ms, fastest %.3f ms\n", large_time.median_ms, large_time.min_ms);
    std::printf("  ratio of the medians: %.2f (goal: at most 1.20)\n", large_time.median_ms / small_time.median_ms);
    return 0;
}
