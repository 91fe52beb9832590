// The whole-window hit test at a row of a details pane that lists 1,000,000 entries, against the same
// over a pane of 100 entries, in the same run. The pane test lays out the bands above the point and
// the one row under it (its name line measured with the prefix's fonts) and must not walk the rows,
// so the two should cost about the same (goal: within 1.2 times). Run by hand under Wine; prints its
// figures and never fails on speed.

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "ui/graphics/compositor.h"
#include "ui/renderer/main_renderer.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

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
    const D2D1_RECT_F rect = renderer.PanesRect(kWidth, kHeight);
    // The middle of the rows, or as far down as the short list goes.
    pane.scroll_y = std::min(static_cast<double>(count / 2) * renderer.rowHeight, renderer.PaneMaxScrollY(pane, rect));
    quorl::ui::PaneSlot slot;
    slot.view = pane;
    slot.rect = rect;
    slot.is_active = true;
    // The pointer rests on the row, so its name line lays out its buttons too.
    slot.view.hover_row = renderer.PaneItemAt(slot.view, rect, (rect.left + rect.right) / 2.0f, rect.top + 200.0f);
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
    const quorl::ui::HitResult first = quorl::ui::HitTestWindow(renderer, vm, client, x, y);
    if (first.element != quorl::ui::ElementId::Item || first.index != vm.panes[0].view.hover_row) {
        std::printf("unexpected: element %d, index %d instead of the row %d\n", static_cast<int>(first.element),
                    first.index, vm.panes[0].view.hover_row);
    }
    int64_t seen = 0;
    const quorl::bench::Timing timing = quorl::bench::TimeRuns(kRuns, [&] {
        for (int i = 0; i < kCallsPerRun; ++i) {
            seen += quorl::ui::HitTestWindow(renderer, vm, client, x, y).index;
        }
    });
    if (seen == 0) std::printf("unexpected: the point hit no row\n");
    return PerCall{timing.median_ms * 1000.0 / kCallsPerRun, timing.min_ms * 1000.0 / kCallsPerRun};
}

}  // namespace

int main() {
    quorl::ui::PreviewCacheBundle services;
    quorl::ui::MainRenderer renderer(services);
    // A compositor with the text factory and formats alone: the pane test measures the name line of
    // the row as a window does, with no drawing device.
    quorl::ui::Compositor compositor;
    Microsoft::WRL::ComPtr<IDWriteFactory2> factory;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                   reinterpret_cast<IUnknown**>(factory.GetAddressOf())))) {
        std::printf("no DirectWrite factory\n");
        return 1;
    }
    compositor.dwriteFactory = factory;
    compositor.OnDpiChanged(1.0f);
    renderer.AttachCompositor(&compositor);
    const quorl::ui::WindowViewModel small = Window(renderer, 100);
    const quorl::ui::WindowViewModel large = Window(renderer, 1'000'000);
    const PerCall small_time = Measure(renderer, small);
    const PerCall large_time = Measure(renderer, large);
    std::printf("Window hit test at a row of a details pane, %d runs of %d calls\n", kRuns, kCallsPerRun);
    std::printf("  100 rows:       median %.3f us, fastest %.3f us per call\n", small_time.median_us, small_time.min_us);
    std::printf("  1,000,000 rows: median %.3f us, fastest %.3f us per call\n", large_time.median_us, large_time.min_us);
    std::printf("  ratio of the medians: %.2f (goal: at most 1.20)\n", large_time.median_us / small_time.median_us);
    renderer.AttachCompositor(nullptr);
    return 0;
}
