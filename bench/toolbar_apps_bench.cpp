// A frame of a window with eight pinned toolbar applications and 2,000 selected rows, against the
// same window with no application pinned, in the same run. The buttons count at most 256 of the
// selected rows and ask only the cached answers, so the two frames should cost about the same
// (goal: within 1.1 times). The answers are put in the cache first, as the workers leave them after
// the first frames. Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "ui/popups/window_ops/toolbar_apps.h"
#include "bench/bench_clock.h"
#include "ui/popups/toolbar_app_cache.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

constexpr int kRuns = 200;
constexpr int kSelected = 2000;
const wchar_t* const kTypes[] = {L".txt", L".png", L".md", L".docx", L".pdf", L".cpp", L".json", L".jpg"};

quorl::app::ListingSnapshot MakeListing(size_t count) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    for (size_t i = 0; i < count; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"Item " + std::to_wstring(i) + kTypes[i % std::size(kTypes)];
        entry.is_directory = i % 50 == 7;
        entry.size = 4096 + i;
        listing->push_back(std::move(entry));
    }
    return listing;
}

void FillCache() {
    quorl::app::ToolbarAppCache& cache = quorl::app::TheToolbarAppCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    for (int i = 0; i < 8; ++i) {
        const std::wstring path = L"C:\\Programs\\Tool" + std::to_wstring(i) + L"\\tool" + std::to_wstring(i) + L".exe";
        cache.apps[quorl::app::ToolbarAppPathKey(path)] =
            quorl::app::ToolbarAppInfo{path, path, L"Tool " + std::to_wstring(i), nullptr, true};
    }
    for (size_t t = 0; t < std::size(kTypes); ++t) {
        std::vector<std::wstring> openers;
        for (int i = 0; i < 8; i += static_cast<int>(t % 3) + 1) openers.push_back(L"D:\\x\\tool" + std::to_wstring(i) + L".exe");
        cache.openers[kTypes[t]] = std::move(openers);
    }
    ++cache.generation;
}

std::vector<std::wstring> PinnedPaths() {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(L"C:\\Programs\\Tool" + std::to_wstring(i) + L"\\tool" + std::to_wstring(i) + L".exe");
    }
    return paths;
}

void Prepare(quorl::AppState& state) {
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    tab->panes.push_back(std::make_unique<quorl::app::Pane>());
    tab->panes.back()->path = L"C:\\Work";
    tab->panes.back()->SetListing(MakeListing(10'000));
    state.tabs.tabs.push_back(std::move(tab));
    quorl::SyncActiveTab(state);
    state.compositor.width = 1600;
    state.compositor.height = 960;
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < kSelected; ++i) rows.push_back(i * 3);
    state.activePane->SetSelectedRows(rows);
}

quorl::bench::Timing MeasureFrame(quorl::AppState& state) {
    quorl::BuildWindowViewModel(state, true);
    return quorl::bench::TimeRuns(kRuns, [&state] {
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, true);
        if (vm.panes.empty()) std::printf("unexpected: no pane\n");
    });
}

quorl::bench::Timing MeasureButtons(quorl::AppState& state) {
    return quorl::bench::TimeRuns(kRuns, [&state] {
        const std::vector<quorl::ui::ToolbarAppButton> buttons = quorl::BuildToolbarAppButtons(state);
        if (!state.settings.toolbar_apps.empty() && buttons.size() != 8) std::printf("unexpected: %zu\n", buttons.size());
    });
}

}  // namespace

int main() {
    FillCache();
    // The settings are shared by the windows of the process: the list is set before each measure.
    quorl::AppState state;
    Prepare(state);
    state.settings.toolbar_apps.clear();
    const quorl::bench::Timing none_frame = MeasureFrame(state);
    state.settings.toolbar_apps = PinnedPaths();
    const quorl::bench::Timing eight_frame = MeasureFrame(state);
    const quorl::bench::Timing buttons = MeasureButtons(state);
    std::printf("Frame record with %d selected rows, %d builds each\n", kSelected, kRuns);
    std::printf("  no application pinned:    median %.3f ms, fastest %.3f ms\n", none_frame.median_ms, none_frame.min_ms);
    std::printf("  eight applications:       median %.3f ms, fastest %.3f ms\n", eight_frame.median_ms, eight_frame.min_ms);
    std::printf("  the buttons alone:        median %.3f ms, fastest %.3f ms\n", buttons.median_ms, buttons.min_ms);
    std::printf("  ratio of the medians: %.2f (goal: at most 1.10)\n", eight_frame.median_ms / none_frame.median_ms);
    return 0;
}
