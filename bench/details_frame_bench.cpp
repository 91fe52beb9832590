// The cost of a folder on screen: a warm frame of the renderer at 1280 x 800 showing one pane of a
// 10,000-row folder in the details view (chrome, pane header, column header and the rows the pane
// shows) against a bare frame of the same compositor that makes the same fills and draws the same
// number of texts as DrawTextLayout calls of layouts made once. Then the pane is scrolled one row per
// frame, and each frame counts the text layouts, measured widths and row presentations it made.
//
// Every frame is BeginDraw, the drawing, EndDraw and a read-back, so that the GPU's work is inside the
// measured time. Run by hand under Wine; prints its figures and never fails on speed.

#include "bench/bench_clock.h"
#include "bench/report_folder.h"
#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/pane_view.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/view_model/row_presentation_cache.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Microsoft::WRL::ComPtr;
using namespace quorl;
using namespace quorl::ui;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr size_t kRows = 10'000;
constexpr int kFrames = 40;
// The texts of a details row: the name, the date, the type, and the size's number and unit.
constexpr int kTextsPerRow = 5;
// The chrome's texts and the four column labels.
constexpr int kFixedTexts = 14 + 4;

WindowViewModel DetailsViewModel() { return bench::ReportsViewModel(bench::MakeReportListing(kRows, L"Quarterly report ")); }

struct Made {
    uint64_t layouts = 0;
    size_t widths = 0;
    size_t presentations = 0;
};

Made Snapshot(const PaneView& pane) {
    Made m;
    m.layouts = fluent::DrawLayoutCacheStats().created + fluent::MeasureLayoutCacheStats().created;
    m.widths = ThreadMeasuredWidthCount();
    m.presentations = pane.row_texts ? pane.row_texts->Size() : 0;
    return m;
}

}  // namespace

int main() {
    InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    test::ComApartment com;
    test::RenderWindow window(kWidth, kHeight);
    if (!window.Ready()) {
        std::fprintf(stderr, "no compositor: %ls\n", window.Compositor().lastError.c_str());
        return 1;
    }
    Compositor& compositor = window.Compositor();
    PreviewCacheBundle services;
    MainRenderer renderer(services);
    renderer.animationsQuery = [] { return false; };
    renderer.SetDpiScale(1.0f);
    renderer.AttachCompositor(&compositor);
    const Theme theme = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 1});
    WindowViewModel vm = DetailsViewModel();
    PaneView& pane = vm.active_pane;
    const D2D1_RECT_F client = D2D1::RectF(0, 0, kWidth, kHeight);
    const D2D1_RECT_F panes = renderer.PanesRect(kWidth, kHeight);
    const auto visibleRange = [&renderer](const PaneView& view, const D2D1_RECT_F& area) {
        return renderer.PaneVisibleRange(view, area);
    };

    const auto frame = [&] {
        window.Draw([&](ID2D1DeviceContext*) { renderer.DrawFrame(vm, client, theme); });
        window.ReadBack();
        EndRowPresentationFrame(vm, visibleRange);
    };
    for (int i = 0; i < 10; ++i) frame();
    const Made before = Snapshot(pane);
    frame();
    const Made after = Snapshot(pane);
    const bench::Timing warm = bench::TimeRuns(kFrames, frame);

    // The bare frame: the window's bands, the pane surface and column header, a stripe on every odd
    // row, and as many texts as the frame draws, on layouts made once.
    const std::pair<int32_t, int32_t> range = renderer.PaneVisibleRange(pane, panes);
    const int shown = range.first < 0 ? 0 : range.second - range.first + 1;
    ComPtr<ID2D1SolidColorBrush> fill, ink;
    compositor.deviceContext->CreateSolidColorBrush(theme.background, &fill);
    compositor.deviceContext->CreateSolidColorBrush(theme.text, &ink);
    std::vector<ComPtr<IDWriteTextLayout>> layouts;
    for (int i = 0; i < kFixedTexts + shown * kTextsPerRow; ++i) {
        const std::wstring text = i % kTextsPerRow == 0 ? L"Quarterly report " + std::to_wstring(i) + L".docx"
                                                         : L"2024-11-02 08:00";
        ComPtr<IDWriteTextLayout> layout;
        compositor.dwriteFactory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()),
                                                   compositor.bodyFormat.Get(), 240, 32, &layout);
        layouts.push_back(layout);
    }
    const float row = renderer.rowHeight;
    const auto bare = [&] {
        window.Draw([&](ID2D1DeviceContext* dc) {
            fill->SetColor(theme.chromeBackground);
            dc->FillRectangle(client, fill.Get());
            fill->SetColor(theme.layerBackground);
            dc->FillRectangle(D2D1::RectF(0, renderer.titleBarHeight, kWidth, kHeight), fill.Get());
            fill->SetColor(theme.cardBackground);
            dc->FillRoundedRectangle(D2D1::RoundedRect(panes, 8, 8), fill.Get());
            fill->SetColor(theme.controlFill);
            dc->FillRectangle(D2D1::RectF(panes.left, panes.top + 40, panes.right, panes.top + 72), fill.Get());
            fill->SetColor(D2D1_COLOR_F{theme.text.r, theme.text.g, theme.text.b, 0.025f});
            for (int r = 1; r < shown; r += 2) {
                const float top = panes.top + 72 + r * row;
                dc->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(panes.left + 4, top, panes.right - 4, top + row), 8, 8),
                                         fill.Get());
            }
            for (size_t i = 0; i < layouts.size(); ++i) {
                const float x = panes.left + 12 + static_cast<float>(i % kTextsPerRow) * 200;
                const float y = panes.top + 72 + static_cast<float>(i / kTextsPerRow) * row * 0.9f;
                if (layouts[i]) dc->DrawTextLayout(D2D1::Point2F(x, y), layouts[i].Get(), ink.Get());
            }
        });
        window.ReadBack();
    };
    for (int i = 0; i < 5; ++i) bare();
    const bench::Timing bareTime = bench::TimeRuns(kFrames, bare);

    // Scrolling one row per frame: what each frame makes.
    std::vector<Made> scrolled;
    std::vector<double> scrollTimes;
    for (int i = 0; i < kFrames; ++i) {
        pane.scroll_y += row;
        const Made start = Snapshot(pane);
        const double begin = bench::NowMs();
        window.Draw([&](ID2D1DeviceContext*) { renderer.DrawFrame(vm, client, theme); });
        window.ReadBack();
        scrollTimes.push_back(bench::NowMs() - begin);
        const Made end = Snapshot(pane);
        scrolled.push_back({end.layouts - start.layouts, end.widths - start.widths,
                            end.presentations - start.presentations});
        EndRowPresentationFrame(vm, visibleRange);
    }
    const bench::Timing scrollTime = bench::Summary(scrollTimes);
    Made most{};
    Made total{};
    for (const Made& m : scrolled) {
        most = {std::max(most.layouts, m.layouts), std::max(most.widths, m.widths),
                std::max(most.presentations, m.presentations)};
        total = {total.layouts + m.layouts, total.widths + m.widths, total.presentations + m.presentations};
    }

    std::printf("details frame benchmark, %d x %d at scale 1, a %zu-row folder, %d rows shown, %d frames each\n",
                kWidth, kHeight, kRows, shown, kFrames);
    std::printf("  warm details frame  median %8.3f ms  fastest %8.3f ms\n", warm.median_ms, warm.min_ms);
    std::printf("  bare frame          median %8.3f ms  fastest %8.3f ms  (%zu texts on cached layouts)\n",
                bareTime.median_ms, bareTime.min_ms, layouts.size());
    std::printf("  renderer's own share  median %5.1f %%  fastest %5.1f %%  (goal: at most 10 %%)\n",
                100.0 * (warm.median_ms - bareTime.median_ms) / warm.median_ms,
                100.0 * (warm.min_ms - bareTime.min_ms) / warm.min_ms);
    std::printf("  made in a warm frame: %llu text layouts, %lld measured widths, %lld row presentations\n",
                static_cast<unsigned long long>(after.layouts - before.layouts),
                static_cast<long long>(after.widths) - static_cast<long long>(before.widths),
                static_cast<long long>(after.presentations) - static_cast<long long>(before.presentations));
    std::printf("  scrolling a row per frame: median %8.3f ms; per frame at most %llu text layouts, %zu measured "
                "widths, %zu row presentations (in all %llu, %zu, %zu over %d frames)\n",
                scrollTime.median_ms, static_cast<unsigned long long>(most.layouts), most.widths, most.presentations,
                static_cast<unsigned long long>(total.layouts), total.widths, total.presentations, kFrames);
    renderer.AttachCompositor(nullptr);
    fluent::ClearLayoutCaches();
    return 0;
}
