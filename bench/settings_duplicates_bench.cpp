// Laying out the duplicate files settings page with the largest result it shows (80 groups of 40
// files) scrolled to its middle, against the page with one group of 40 files, in the same run. Only
// the groups near the viewport get rectangles for their files; the others cost their card and button,
// so the long page should cost about what the short one costs (goal: within 1.5 times). Measured
// without a painter (the fallback sizes) and with one that measures with the prefix's fonts. Run by
// hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <string>

#include "bench/bench_clock.h"
#include "tests/ui/view_model/settings_page_samples.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace {

constexpr int kRuns = 60;
constexpr int kCallsPerRun = 2000;
constexpr int kRounds = 15;
constexpr float kWidth = 1600.0f;
constexpr float kHeight = 960.0f;
constexpr float kTitleBar = 48.0f;
constexpr float kStatusBar = 28.0f;

quorl::ui::DuplicateGroupRow Group(size_t g, size_t files) {
    quorl::ui::DuplicateGroupRow group;
    group.header = L"2.4 MB · " + std::to_wstring(files) + L" copies";
    for (size_t f = 0; f < files; ++f) {
        const std::wstring path =
            L"C:\\Users\\Ada\\Pictures\\Trip " + std::to_wstring(g) + L"\\IMG_" + std::to_wstring(4000 + f) + L".jpg";
        group.files.push_back({path, path, path + L" · 2026-10-16 00:50", f == 0});
    }
    return group;
}

quorl::ui::WindowViewModel Page(size_t groups) {
    quorl::ui::WindowViewModel vm;
    vm.settings_shown = true;
    vm.settings_page = quorl::ui::kSettingsPageDuplicates;
    vm.duplicate_scan_scope = 2;
    for (size_t g = 0; g < groups; ++g) vm.duplicate_groups.push_back(Group(g, 40));
    vm.duplicate_can_delete_all = true;
    vm.duplicate_delete_all_text = L"Delete all extras · 3,120";
    return vm;
}

const D2D1_RECT_F kClient{0.0f, 0.0f, kWidth, kHeight};

size_t LaidOutFiles(const quorl::ui::WindowViewModel& vm, const quorl::ui::fluent::Painter* painter,
                    const D2D1_RECT_F& client = kClient) {
    quorl::ui::SettingsLayout layout;
    quorl::ui::LayoutSettingsPage(layout, vm, client, 1.0f, kTitleBar, kStatusBar, painter);
    return layout.item_rows.size();
}

// The median and the fastest cost of one call, in microseconds.
quorl::bench::Timing Measure(const quorl::ui::WindowViewModel& vm, const quorl::ui::fluent::Painter* painter,
                             const D2D1_RECT_F& client = kClient) {
    quorl::ui::SettingsLayout layout;
    size_t sink = 0;
    const quorl::bench::Timing t = quorl::bench::TimeRuns(kRuns, [&] {
        for (int i = 0; i < kCallsPerRun; ++i) {
            quorl::ui::LayoutSettingsPage(layout, vm, client, 1.0f, kTitleBar, kStatusBar, painter);
            sink += layout.item_rows.size();
        }
    });
    if (sink == 0) std::printf("unexpected: no file rows laid out\n");
    return {t.median_ms * 1000.0 / kCallsPerRun, t.min_ms * 1000.0 / kCallsPerRun};
}

void Compare(const char* what, const quorl::ui::fluent::Painter* painter) {
    const quorl::ui::WindowViewModel one = Page(1);
    quorl::ui::WindowViewModel many = Page(80);
    // Scrolled so that the middle of the page is in the middle of the viewport.
    quorl::ui::SettingsLayout first;
    quorl::ui::LayoutSettingsPage(first, many, kClient, 1.0f, kTitleBar, kStatusBar, painter);
    many.scroll_offset = quorl::ui::SettingsScrollLimit(first) / 2.0f;

    // Interleaved rounds, so that a slower spell of the machine falls on both alike; the ratio of
    // each round's pair is kept too, and their median is the least disturbed figure.
    quorl::bench::Timing oneTime{1e9, 1e9};
    quorl::bench::Timing manyTime{1e9, 1e9};
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const quorl::bench::Timing a = Measure(one, painter);
        const quorl::bench::Timing b = Measure(many, painter);
        ratios.push_back(b.median_ms / a.median_ms);
        if (a.median_ms < oneTime.median_ms) oneTime = a;
        if (b.median_ms < manyTime.median_ms) manyTime = b;
    }
    std::sort(ratios.begin(), ratios.end());
    // For scale: the same long page in a window tall enough to show every group, so that each one
    // lays out its files.
    quorl::ui::WindowViewModel unscrolled = many;
    unscrolled.scroll_offset = 0.0f;
    const D2D1_RECT_F tall{0.0f, 0.0f, kWidth, first.content_height + kTitleBar + kStatusBar};
    const quorl::bench::Timing allTime = Measure(unscrolled, painter, tall);
    std::printf("%s\n", what);
    std::printf("  one group of 40 files (%zu file rows):           median %.2f us, fastest %.2f us\n",
                LaidOutFiles(one, painter), oneTime.median_ms, oneTime.min_ms);
    std::printf("  80 groups of 40, scrolled to the middle (%zu rows): median %.2f us, fastest %.2f us\n",
                LaidOutFiles(many, painter), manyTime.median_ms, manyTime.min_ms);
    std::printf("  80 groups of 40, every group in view (%zu rows):  median %.2f us, fastest %.2f us\n",
                LaidOutFiles(unscrolled, painter, tall), allTime.median_ms, allTime.min_ms);
    std::printf("  ratio of the best medians: %.2f, of the fastest: %.2f, median of the rounds' ratios: %.2f "
                "(goal: at most 1.50)\n",
                manyTime.median_ms / oneTime.median_ms, manyTime.min_ms / oneTime.min_ms, ratios[ratios.size() / 2]);
}

}  // namespace

int main() {
    std::printf("LayoutSettingsPage of the duplicate files page at 1600 x 960, %d calls a run, best of %d interleaved rounds\n",
                kCallsPerRun, kRounds);
    Compare("without a painter (fallback sizes):", nullptr);
    quorl::test::TextMeasuringPainter measuring(1.0f);
    if (!measuring.Ready()) {
        std::printf("no fonts: the measuring painter could not be made\n");
        return 0;
    }
    Compare("with a painter measuring with the fonts:", measuring.Get());
    return 0;
}
