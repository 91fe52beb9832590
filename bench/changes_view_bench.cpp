// Filling a pane's recent-changes part of the frame, with the change badges of its folder rows,
// over a listing of 100,000 folders against one of 100 folders with the same rows in view. Badges
// are computed for the rows in view only, so the two should cost about the same (goal: within 1.1
// times). The two panes are filled in turns so that both see the same load. Run by hand under
// Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/panes/window_ops/row_presentation.h"
#include "app/places/change_summary.h"
#include "app/places/window_ops/recent_changes.h"
#include "app/window/app_state.h"
#include "bench/bench_clock.h"
#include "core/ui_language.h"
#include "ui/view_model/pane_view.h"

namespace {

constexpr int kRuns = 3000;
constexpr wchar_t kFolder[] = L"C:\\bench";

quorl::app::ListingSnapshot MakeListing(size_t count) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    listing->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"folder" + std::to_wstring(100000 + i);
        entry.is_directory = true;
        entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
        listing->push_back(std::move(entry));
    }
    return listing;
}

// Every folder of the first hundred changed a minute ago, as after a poll.
void FillCache(quorl::AppState& state) {
    const uint64_t now = quorl::UnixNow();
    for (size_t i = 0; i < 100; ++i) {
        quorl::index::FolderChangeState folder;
        folder.folder = std::wstring(kFolder) + L"\\folder" + std::to_wstring(100000 + i);
        folder.last_change = now - 60;
        folder.change_count = 2;
        folder.kind_counts[1] = 2;
        state.changeFeed.badge_cache[quorl::FolderChangeCacheKey(folder.folder, 7, now)] = folder;
    }
}

struct Run {
    quorl::app::Pane* pane = nullptr;
    size_t badges = 0;
};

quorl::bench::Timing Measure(quorl::AppState& state, Run& run, const D2D1_RECT_F& rect) {
    quorl::ui::PaneView base;
    quorl::BuildRowPresentation(base, run.pane, &state.places);
    return quorl::bench::TimeRuns(1, [&] {
        quorl::ui::PaneView view = base;
        quorl::FillChangesPaneView(state, *run.pane, view, rect);
        run.badges = view.row_path_chips ? view.row_path_chips->size() : 0;
        state.changeFeed.collected_folders.clear();
    });
}

}  // namespace

int main() {
    // The badge labels are the program's texts; without them no badge would show.
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    quorl::AppState state;
    state.settings.change_tracking_enabled = true;
    state.settings.change_tracking_days = 7;
    quorl::StartChangeFeed(state);
    FillCache(state);
    auto big = std::make_unique<quorl::app::Pane>();
    big->path = kFolder;
    big->SetListing(MakeListing(100000));
    auto small = std::make_unique<quorl::app::Pane>();
    small->path = kFolder;
    small->SetListing(MakeListing(100));
    const D2D1_RECT_F rect{0.0f, 0.0f, 1200.0f, 900.0f};

    Run big_run{big.get()};
    Run small_run{small.get()};
    std::vector<double> big_times;
    std::vector<double> small_times;
    for (int i = 0; i < kRuns; ++i) {
        small_times.push_back(Measure(state, small_run, rect).min_ms);
        big_times.push_back(Measure(state, big_run, rect).min_ms);
    }
    const quorl::bench::Timing b = quorl::bench::Summary(big_times);
    const quorl::bench::Timing s = quorl::bench::Summary(small_times);
    std::printf("changes_view_bench: badges in view %zu (100,000 rows) and %zu (100 rows)\n", big_run.badges,
                small_run.badges);
    std::printf("100,000 rows: median %.4f ms, fastest %.4f ms\n", b.median_ms, b.min_ms);
    std::printf("100 rows:     median %.4f ms, fastest %.4f ms\n", s.median_ms, s.min_ms);
    std::printf("ratio of medians %.3f (goal: within 1.1)\n", s.median_ms > 0 ? b.median_ms / s.median_ms : 0.0);
    return 0;
}
