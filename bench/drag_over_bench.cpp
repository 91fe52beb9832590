// A drag of 10,000 files over a pane header: one drag-over evaluation against one view-model build
// and hit test of the same window, in the same run (goal: within 1.5 times). What the dragged items
// are (whether one is a folder or a shortcut, their comparison forms) is worked out at the drag's
// first evaluation and kept; that first evaluation is reported on its own. Run by hand under Wine;
// prints its figures and never fails on speed.

#include <windows.h>
#include <oleidl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/input/file_drop.h"
#include "bench/bench_clock.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace {

constexpr int kRuns = 200;
constexpr size_t kDragged = 10'000;
constexpr float kWidth = 1600.0f;
constexpr float kHeight = 960.0f;

quorl::app::ListingSnapshot MakeListing(size_t count) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    for (size_t i = 0; i < count; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"Item " + std::to_wstring(i) + L".txt";
        entry.size = 4096 + i;
        listing->push_back(std::move(entry));
    }
    return listing;
}

void Prepare(quorl::AppState& state) {
    auto tab = std::make_unique<quorl::app::LayoutTab>();
    tab->panes.push_back(std::make_unique<quorl::app::Pane>());
    tab->panes.back()->path = L"C:\\Work";
    tab->panes.back()->SetListing(MakeListing(2'000));
    state.tabs.tabs.push_back(std::move(tab));
    quorl::SyncActiveTab(state);
    state.compositor.width = static_cast<int>(kWidth);
    state.compositor.height = static_cast<int>(kHeight);
}

// A point of the pane header band, found as the window's hit test finds it.
POINT HeaderPoint(quorl::AppState& state) {
    const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, false);
    const D2D1_RECT_F client{0.0f, 0.0f, kWidth, kHeight};
    for (LONG y = 2; y < static_cast<LONG>(kHeight); y += 2) {
        for (LONG x = 2; x < static_cast<LONG>(kWidth); x += 4) {
            const quorl::ui::HitResult hit =
                quorl::ui::HitTestWindow(state.renderer, vm, client, static_cast<float>(x), static_cast<float>(y));
            if (hit.element == quorl::ui::ElementId::PaneHeader) return POINT{x, y};
        }
    }
    return POINT{-1, -1};
}

}  // namespace

int main() {
    quorl::AppState state;
    Prepare(state);
    const POINT header = HeaderPoint(state);
    if (header.x < 0) {
        std::printf("no pane header found\n");
        return 1;
    }
    std::vector<std::wstring> dragged;
    dragged.reserve(kDragged);
    for (size_t i = 0; i < kDragged; ++i) dragged.push_back(L"D:\\Source\\part " + std::to_wstring(i) + L"\\file.txt");

    const D2D1_RECT_F client{0.0f, 0.0f, kWidth, kHeight};
    const quorl::bench::Timing build = quorl::bench::TimeRuns(kRuns, [&state, header, &client] {
        const quorl::ui::WindowViewModel vm = quorl::BuildWindowViewModel(state, false);
        const quorl::ui::HitResult hit = quorl::ui::HitTestWindow(state.renderer, vm, client,
                                                                  static_cast<float>(header.x), static_cast<float>(header.y));
        if (hit.element != quorl::ui::ElementId::PaneHeader) std::printf("unexpected hit\n");
    });

    const double first_start = quorl::bench::NowMs();
    quorl::HandleFileDragOver(state, dragged, header, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, 0, 1000);
    const double first_ms = quorl::bench::NowMs() - first_start;
    uint64_t tick = 1000;
    const quorl::bench::Timing over = quorl::bench::TimeRuns(kRuns, [&state, &dragged, header, &tick] {
        const DWORD effect = quorl::HandleFileDragOver(state, dragged, header, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, 0, ++tick);
        if (effect != DROPEFFECT_COPY) std::printf("unexpected effect %lu\n", effect);
    });
    quorl::ClearDropFeedback(state);

    std::printf("Drag of %zu files over a pane header, %d runs each\n", kDragged, kRuns);
    std::printf("  view model and hit test:   median %.3f ms, fastest %.3f ms\n", build.median_ms, build.min_ms);
    std::printf("  drag-over evaluation:      median %.3f ms, fastest %.3f ms\n", over.median_ms, over.min_ms);
    std::printf("  the drag's first evaluation: %.3f ms\n", first_ms);
    std::printf("  ratio of the medians: %.2f (goal: at most 1.50)\n", over.median_ms / build.median_ms);
    return 0;
}
