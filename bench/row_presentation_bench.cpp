// The row presentations of a 3840 x 2160 small-icons view (about 2,000 items on screen): the
// first frame makes every visible row, the next frame finds them all kept. Goal: the second pass
// costs at most 10 % of the first. Run by hand under Wine; prints its figures and never fails on
// speed.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "core/ui_language.h"
#include "ui/pane_view.h"
#include "ui/row_presentation_cache.h"

namespace {

constexpr int kRuns = 25;
constexpr int64_t kVisibleItems = 2000;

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

// One frame's pass over the visible items; the sum keeps the work from being optimised away.
size_t Pass(const quorl::ui::PaneView& view) {
    size_t characters = 0;
    for (int64_t row = 0; row < kVisibleItems; ++row) {
        const quorl::ui::RowPresentation& presentation = view.RowPresentation(row);
        characters += presentation.size_text.size() + presentation.type_text.size() + presentation.modified_text.size();
    }
    return characters;
}

}  // namespace

int main() {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    quorl::ui::PaneView view;
    view.address = L"C:\\Reports";
    view.listing = MakeListing(100'000);
    std::vector<double> first_times;
    std::vector<double> second_times;
    size_t characters = 0;
    for (int run = 0; run < kRuns; ++run) {
        view.row_texts = std::make_shared<quorl::ui::RowPresentationCache>(view.listing);
        double start = quorl::bench::NowMs();
        characters += Pass(view);
        first_times.push_back(quorl::bench::NowMs() - start);
        view.row_texts->EndFrame(static_cast<size_t>(kVisibleItems));
        start = quorl::bench::NowMs();
        characters += Pass(view);
        second_times.push_back(quorl::bench::NowMs() - start);
        if (view.row_texts->Size() != static_cast<size_t>(kVisibleItems)) {
            std::printf("unexpected: %zu rows kept\n", view.row_texts->Size());
        }
    }
    const quorl::bench::Timing first = quorl::bench::Summary(first_times);
    const quorl::bench::Timing second = quorl::bench::Summary(second_times);
    std::printf("Row presentations of %lld visible items, %d runs (%zu characters)\n", static_cast<long long>(kVisibleItems),
                kRuns, characters);
    std::printf("  first pass (every row made): median %.3f ms, fastest %.3f ms\n", first.median_ms, first.min_ms);
    std::printf("  second pass (rows kept):     median %.3f ms, fastest %.3f ms\n", second.median_ms, second.min_ms);
    std::printf("  second / first: %.1f %% (goal: at most 10 %%)\n", 100.0 * second.median_ms / first.median_ms);
    return 0;
}
