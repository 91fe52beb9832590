// Navigating a pane to a folder of 100,000 empty files, from NavigateTo until the listing is
// installed and the pane's first row presentation is built, against the worker pool's own
// enumeration and sort time of the same result in the same run (the goal is within 1.2 times).
// The folder's cached listing is dropped before every run, so each navigation lists the disk.
// Run by hand under Wine; prints its figures and never fails on speed. Making the files through
// Wine takes many minutes, so a folder that already holds them may be named as the only argument
// ("Quarterly report 0.txt" to "Quarterly report 99999.txt"); it is then left in place.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/row_presentation.h"
#include "bench/bench_clock.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"
#include "ui/view_model/pane_view.h"

namespace {

constexpr int kEntries = 100'000;
constexpr int kRuns = 7;

// A fresh folder under the temporary folder with `kEntries` empty files; removed by the caller.
std::wstring MakeFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"quorl_navigate_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < kEntries; ++i) {
        const std::wstring name = folder + L"\\Quarterly report " + std::to_wstring(i) + L".txt";
        quorl::common::UniqueFile file(
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    return folder;
}

void RemoveFolder(const std::wstring& folder) {
    for (int i = 0; i < kEntries; ++i) {
        DeleteFileW((folder + L"\\Quarterly report " + std::to_wstring(i) + L".txt").c_str());
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool given = argc > 1;
    if (!given) std::printf("creating %d files...\n", kEntries);
    const std::wstring folder = given ? std::wstring(argv[1]) : MakeFolder();
    const std::wstring target = quorl::fs::ToExtendedPath(folder);

    quorl::AppState state;
    state.searchHistory.persistent = false;
    quorl::common::UniqueKernelHandle arrived(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    std::atomic<double> pool_ms{0.0};
    std::atomic<size_t> pool_rows{0};
    const HANDLE event = arrived.Get();
    state.workerPool.Start([&state, &pool_ms, &pool_rows, event](quorl::app::WorkResult result) {
        pool_ms.store(result.enum_ms + result.sort_ms);
        pool_rows.store(result.entries ? result.entries->size() : 0);
        state.listingResults.Append(std::move(result));
        SetEvent(event);
    });

    auto tab = std::make_unique<quorl::app::LayoutTab>();
    tab->panes.push_back(std::make_unique<quorl::app::Pane>());
    state.tabs.tabs.push_back(std::move(tab));
    state.tabs.tabs[0]->SyncLayout();
    quorl::SyncActiveTab(state);
    quorl::app::Pane& pane = *state.activePane;

    std::vector<double> navigate_times;
    std::vector<double> pool_times;
    for (int run = 0; run <= kRuns; ++run) {
        // Start elsewhere, with nothing of the folder cached.
        pane.path = L"\\\\?\\C:\\";
        pane.SetListing(nullptr);
        pane.requested_generation = 0;
        state.listingCache.Erase(target);

        const double start = quorl::bench::NowMs();
        quorl::NavigateTo(state, folder);
        while (pane.requested_generation != 0) {
            WaitForSingleObject(event, INFINITE);
            quorl::ApplyListingResults(state);
        }
        quorl::ui::PaneView view;
        quorl::BuildRowPresentation(view, &pane, &state.places);
        const double elapsed = quorl::bench::NowMs() - start;
        if (pane.listing == nullptr || pane.listing->size() != static_cast<size_t>(kEntries)) {
            std::printf("run %d: the listing has %zu rows, expected %d\n", run,
                        pane.listing ? pane.listing->size() : size_t{0}, kEntries);
            break;
        }
        // The first run warms the file system's caches; it is not counted.
        if (run == 0) continue;
        navigate_times.push_back(elapsed);
        pool_times.push_back(pool_ms.load());
    }
    state.workerPool.Stop();
    if (!given) RemoveFolder(folder);
    if (navigate_times.empty()) return 1;

    const quorl::bench::Timing navigate = quorl::bench::Summary(navigate_times);
    const quorl::bench::Timing pool = quorl::bench::Summary(pool_times);
    std::printf("rows %zu, runs %zu\n", pool_rows.load(), navigate_times.size());
    std::printf("NavigateTo to installed listing and first row presentation: median %.1f ms, fastest %.1f ms\n",
                navigate.median_ms, navigate.min_ms);
    std::printf("pool enumeration and sort of the same results:            median %.1f ms, fastest %.1f ms\n",
                pool.median_ms, pool.min_ms);
    std::printf("ratio (median): %.2f  (goal: at most 1.20)\n", navigate.median_ms / pool.median_ms);
    return 0;
}
