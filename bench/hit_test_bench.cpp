// The whole-window hit test at a row of a details pane that lists 1,000,000 entries, against the same
// over a pane of 100 entries, in the same run. The test lays out only the band under the point and
// must not walk the rows, so the two should cost about the same (goal: within 1.2 times). Run by hand
// under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "ui/main_renderer.h"
#include "ui/preview_cache_bundle.h"
#include "ui/window_hit_test.h"
#include "ui/window_view_model.h"

namespace {

constexpr int kRuns = 60;
constexpr int kCallsPerRun = 20000;
constexpr float kWidth = 1600.0f;
constexpr float kHeight = 960.0f;

quorl::app::ListingSnapshot MakeListing(size_t count) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    listing->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"Quarterly Report " + std::to_wstring(i) + L".docx";
        entry.size = 4096 + i * 13;
        listing->push_back(std::move(entry));
    }
    return listing;
}

// A window of one details pane listing `count` entries, scrolled to the middle of them, with a few
// tabs and sidebar rows around it as a real frame has.
quorl::ui::WindowViewModel Window(quorl::ui::MainRenderer& renderer, size_t count) {
    quorl::ui::WindowViewModel vm;
    for (int i = 0; i < 6; ++i) {
        quorl::ui::TabStripEntry tab;
        tab.title = L"Folder " + std::to_wstring(i);
        tab.is_active = i == 2;
        vm.tabs.push_back(tab);
    }
    quorl::ui::SidebarSection places;
    places.kind = 0;
    places.title = L"Quick access";
    for (int i = 0; i < 8; ++i) {
        quorl::ui::SidebarEntry entry;
        entry.label = L"Place " + std::to_wstring(i);
        entry.location = L"C:\\Place" + std::to_wstring(i);
        places.entries.push_back(entry);
    }
    vm.sidebar_sections.push_back(places);

    quorl::ui::PaneView& pane = vm.active_pane;
    pane.view_mode = quorl::ui::ViewMode::kDetails;
    pane.listing = MakeListing(count);
    pane.address = L"C:\\Reports";
    pane.scroll_y = static_cast<float>(count / 2) * renderer.rowHeight;
    quorl::ui::PaneSlot slot;
    slot.view = pane;
    slot.rect = renderer.PanesRect(kWidth, kHeight);
    slot.is_active = true;
    vm.panes.push_back(std::move(slot));
    return vm;
}

// Microseconds per call: the median run and the fastest one.
struct PerCall {
    double median_us = 0;
    double min_us = 0;
};

PerCall Measure(quorl::ui::MainRenderer& renderer, const quorl::ui::WindowViewModel& vm) {
    const D2D1_RECT_F client{0.0f, 0.0f, kWidth, kHeight};
    const D2D1_RECT_F panes = renderer.PanesRect(kWidth, kHeight);
    // A point on a row well inside the list, below the pane header and the column header.
    const float x = (panes.left + panes.right) / 2.0f;
    const float y = panes.top + 200.0f;
    int32_t seen = 0;
    const quorl::bench::Timing timing = quorl::bench::TimeRuns(kRuns, [&] {
        for (int i = 0; i < kCallsPerRun; ++i) {
            seen += static_cast<int32_t>(quorl::ui::HitTestWindow(renderer, vm, client, x, y).element);
        }
    });
    if (seen == 0) std::printf("unexpected: the point hit nothing\n");
    return PerCall{timing.median_ms * 1000.0 / kCallsPerRun, timing.min_ms * 1000.0 / kCallsPerRun};
}

}  // namespace

int main() {
    quorl::ui::PreviewCacheBundle services;
    quorl::ui::MainRenderer renderer(services);
    const quorl::ui::WindowViewModel small = Window(renderer, 100);
    const quorl::ui::WindowViewModel large = Window(renderer, 1'000'000);
    const PerCall small_time = Measure(renderer, small);
    const PerCall large_time = Measure(renderer, large);
    std::printf("Window hit test at a row of a details pane, %d runs of %d calls\n", kRuns, kCallsPerRun);
    std::printf("  100 rows:       median %.3f us, fastest %.3f us per call\n", small_time.median_us, small_time.min_us);
    std::printf("  1,000,000 rows: median %.3f us, fastest %.3f us per call\n", large_time.median_us, large_time.min_us);
    std::printf("  ratio of the medians: %.2f (goal: at most 1.20)\n", large_time.median_us / small_time.median_us);
    return 0;
}
