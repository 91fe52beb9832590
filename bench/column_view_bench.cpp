// Building the frame record of a window whose four panes show folders six levels deep in column view,
// each with a folder selected so that its preview column shows too, against the same window with
// column view off, in the same run. Once the columns are built and listed nothing changes between
// builds, so the column refresh returns early, the frames share the columns' record, and the two
// should cost about the same (goal: within 1.2 times). The two windows are built in turns so that
// both see the same load. Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "bench/bench_clock.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

constexpr int kRuns = 2000;
constexpr int kPanes = 4;
constexpr size_t kEntries = 2000;

quorl::app::ListingSnapshot MakeListing(const std::wstring& prefix) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    listing->reserve(kEntries);
    for (size_t i = 0; i < kEntries; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = prefix + std::to_wstring(i);
        entry.is_directory = i % 4 == 0;
        entry.attributes = entry.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        if (i % 100 == 3) entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
        listing->push_back(std::move(entry));
    }
    return listing;
}

// Four panes in a grid; pane k shows \\?\C:\bench\k\l1\...\l5 and selects the folder "f0". Every
// ancestor and every selected folder is in the listing cache, as after the listings arrived.
void Prepare(quorl::AppState& state, bool column_view) {
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    for (int k = 0; k < kPanes; ++k) {
        std::wstring path = L"\\\\?\\C:\\bench\\" + std::to_wstring(k);
        state.listingCache.Put(L"\\\\?\\C:\\bench", MakeListing(L"d"));
        state.listingCache.Put(L"\\\\?\\C:\\", MakeListing(L"r"));
        for (int level = 1; level <= 5; ++level) {
            state.listingCache.Put(path, MakeListing(L"l"));
            path += L"\\l" + std::to_wstring(level);
        }
        state.listingCache.Put(path + L"\\f0", MakeListing(L"p"));
        auto pane = std::make_unique<quorl::app::Pane>();
        pane->path = path;
        pane->SetListing(MakeListing(L"f"));
        pane->column_view_on = column_view;
        tab->panes.push_back(std::move(pane));
    }
    tab->layout_kind = 4;
    tab->SyncLayout();
    state.tabs.tabs.push_back(std::move(tab));
    quorl::SyncActiveTab(state);
    state.compositor.width = 2400;
    state.compositor.height = 1400;
    for (const auto& pane : state.tabs.tabs.back()->panes) pane->SelectOnly(0);
}

// Times builds of both windows in turns, so that both see the same machine load; returns the
// timings of `off` and of `on`.
std::pair<quorl::bench::Timing, quorl::bench::Timing> MeasureInTurns(quorl::AppState& off, quorl::AppState& on) {
    // The first build makes the columns, their rows and the panes' cached rows; later frames reuse them.
    quorl::BuildWindowViewModel(off, false);
    quorl::BuildWindowViewModel(on, false);
    std::vector<double> off_times;
    std::vector<double> on_times;
    for (int i = 0; i < kRuns; ++i) {
        for (quorl::AppState* state : {&off, &on}) {
            const double start = quorl::bench::NowMs();
            const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(*state, false);
            (state == &off ? off_times : on_times).push_back(quorl::bench::NowMs() - start);
            if (vm.panes.size() != kPanes) std::printf("unexpected: %zu pane slots\n", vm.panes.size());
        }
    }
    return {quorl::bench::Summary(std::move(off_times)), quorl::bench::Summary(std::move(on_times))};
}

}  // namespace

int main() {
    quorl::AppState off;
    quorl::AppState on(off.shared);
    Prepare(off, false);
    Prepare(on, true);
    quorl::BuildWindowViewModel(on, false);
    size_t columns = 0;
    for (const auto& pane : on.tabs.tabs.back()->panes) {
        columns += pane->column_state.ancestor_columns.size() + (pane->column_state.preview_column.path.empty() ? 0 : 1);
    }
    const auto [off_time, on_time] = MeasureInTurns(off, on);
    std::printf("Frame record of four panes, %d builds each\n", kRuns);
    std::printf("  column view off:                  median %.3f ms, fastest %.3f ms\n", off_time.median_ms,
                off_time.min_ms);
    std::printf("  column view on (%zu columns):     median %.3f ms, fastest %.3f ms\n", columns, on_time.median_ms,
                on_time.min_ms);
    std::printf("  ratio of the medians: %.2f (goal: at most 1.20)\n", on_time.median_ms / off_time.median_ms);
    return 0;
}
