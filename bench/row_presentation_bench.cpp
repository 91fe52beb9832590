// The row presentations of a 3840 x 2160 window showing one small-icons pane (about 2,000 items on
// screen): the first frame makes every row its viewport shows, the frame boundary sizes the cache for
// that viewport, and the next frame finds every row kept. Goal: the second pass costs at most 10 % of
// the first. Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_clock.h"
#include "core/ui_language.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/view_model/row_presentation_cache.h"
#include "ui/view_model/window_view_model.h"

namespace {

constexpr int kRuns = 25;
constexpr float kWidth = 3840.0f;
constexpr float kHeight = 2160.0f;

quorl::app::ListingSnapshot MakeListing(size_t count) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    listing->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        quorl::fs::DirEntry entry;
        entry.name = L"Quarterly Report " + std::to_wstring(i) + (i % 7 == 0 ? L".lnk" : L".docx");
        entry.size = 4096 + i * 13;
        entry.is_directory = i % 11 == 0;
        entry.attributes = entry.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        const uint64_t time = 133000000000000000ull + i * 10000000ull;
        entry.modified = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        entry.created = entry.modified;
        listing->push_back(std::move(entry));
    }
    return listing;
}

// One frame's pass over the items the viewport shows; the sum keeps the work from being optimised
// away.
size_t Pass(const quorl::ui::PaneView& view, std::pair<int32_t, int32_t> range) {
    size_t characters = 0;
    for (int32_t row = range.first; row <= range.second; ++row) {
        const quorl::ui::RowPresentation& presentation = view.RowPresentation(row);
        characters += presentation.size_text.size() + presentation.type_text.size() + presentation.modified_text.size();
    }
    return characters;
}

}  // namespace

int main() {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    quorl::ui::PreviewCacheBundle services;
    quorl::ui::MainRenderer renderer(services);
    const auto visibleRange = [&renderer](const quorl::ui::PaneView& pane, const D2D1_RECT_F& rect) {
        return renderer.PaneVisibleRange(pane, rect);
    };

    quorl::ui::WindowViewModel vm;
    quorl::ui::PaneSlot slot;
    slot.rect = renderer.PanesRect(kWidth, kHeight);
    slot.is_active = true;
    slot.view.view_mode = quorl::ui::ViewMode::kSmallIcons;
    slot.view.address = L"C:\\Reports";
    slot.view.listing = MakeListing(100'000);
    // Scrolled into the listing, so that the rows shown are not the first ones.
    slot.view.scroll_y = 20'000.0 * renderer.scale;
    vm.panes.push_back(std::move(slot));
    quorl::ui::PaneView& view = vm.panes[0].view;
    const std::pair<int32_t, int32_t> range = renderer.PaneVisibleRange(view, vm.panes[0].rect);
    const size_t shown = range.first < 0 ? 0 : static_cast<size_t>(range.second - range.first) + 1;

    std::vector<double> first_times;
    std::vector<double> second_times;
    size_t characters = 0;
    for (int run = 0; run < kRuns; ++run) {
        view.row_texts.reset();
        double start = quorl::bench::NowMs();
        characters += Pass(view, range);
        first_times.push_back(quorl::bench::NowMs() - start);
        // The frame boundary of the window, as a drawn frame ends.
        quorl::ui::EndRowPresentationFrame(vm, visibleRange);
        start = quorl::bench::NowMs();
        characters += Pass(view, range);
        second_times.push_back(quorl::bench::NowMs() - start);
        quorl::ui::EndRowPresentationFrame(vm, visibleRange);
        if (!view.row_texts || view.row_texts->Size() != shown) {
            std::printf("unexpected: %zu rows kept of %zu shown\n", view.row_texts ? view.row_texts->Size() : 0,
                        shown);
        }
    }
    const quorl::bench::Timing first = quorl::bench::Summary(first_times);
    const quorl::bench::Timing second = quorl::bench::Summary(second_times);
    std::printf("Row presentations of a %.0f x %.0f small-icons pane: rows %d to %d (%zu shown), cache of %zu, %d runs "
                "(%zu characters)\n",
                kWidth, kHeight, range.first, range.second, shown, view.row_texts ? view.row_texts->Capacity() : 0,
                kRuns, characters);
    std::printf("  first pass (every row made): median %.3f ms, fastest %.3f ms\n", first.median_ms, first.min_ms);
    std::printf("  second pass (rows kept):     median %.3f ms, fastest %.3f ms\n", second.median_ms, second.min_ms);
    std::printf("  second / first: %.1f %% (goal: at most 10 %%)\n", 100.0 * second.median_ms / first.median_ms);
    return 0;
}
