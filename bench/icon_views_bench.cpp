// The cost of the large-icons view: a warm frame of the renderer at 1280 x 800 showing one pane of a
// 10,000-item folder in large icons against the warm details frame of the same folder in the same
// run, then every frame of a switch from details to large icons and back, each against the warm
// frame of the view it switches to. Also counts what a warm large-icons frame lays out anew.
//
// Every frame is BeginDraw, the drawing, EndDraw and a read-back, so that the GPU's work is inside the
// measured time. Run by hand under Wine; prints its figures and never fails on speed.

#include "bench/bench_clock.h"
#include "bench/report_folder.h"
#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/renderer/icon_names.h"
#include "ui/view_model/row_presentation_cache.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorl;
using namespace quorl::ui;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr size_t kItems = 10'000;
constexpr int kFrames = 40;
// A switch is followed for at least this long, longer than any view-mode transition runs, and
// then on while the renderer asks for further frames, up to kSwitchLimitMs.
constexpr double kSwitchMs = 900.0;
constexpr double kSwitchLimitMs = 4000.0;

WindowViewModel FolderViewModel() { return bench::ReportsViewModel(bench::MakeReportListing(kItems, L"Quarterly report of the northern region ")); }

}  // namespace

int main() {
    InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    test::ComApartment com;
    test::RenderWindow window(kWidth, kHeight);
    if (!window.Ready()) {
        std::fprintf(stderr, "no compositor: %ls\n", window.Compositor().lastError.c_str());
        return 1;
    }
    PreviewCacheBundle services;
    MainRenderer renderer(services);
    // The switch runs with animations, as a user sees it.
    renderer.animationsQuery = [] { return true; };
    renderer.SetDpiScale(1.0f);
    renderer.AttachCompositor(&window.Compositor());
    renderer.SetNotifyWindow(window.Hwnd());
    const Theme theme = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 1});
    WindowViewModel vm = FolderViewModel();
    PaneView& pane = vm.active_pane;
    const D2D1_RECT_F client = D2D1::RectF(0, 0, kWidth, kHeight);

    const auto frame = [&] {
        window.Draw([&](ID2D1DeviceContext*) { renderer.DrawFrame(vm, client, theme); });
        window.ReadBack();
        EndRowPresentationFrame(vm, [&](const PaneView& view, const D2D1_RECT_F& pane) {
            return renderer.PaneVisibleRange(view, pane);
        });
        test::RenderWindow::PumpMessages();
    };
    // Frames until the shell icon cache has looked up and converted every icon on screen.
    const auto warmUp = [&] {
        const double deadline = bench::NowMs() + 20'000.0;
        for (int i = 0; i < 10 || bench::NowMs() < deadline; ++i) {
            frame();
            const ShellIconCache::Snapshot state = services.shellIcons.Inspect();
            if (i >= 10 && state.indexQueue.empty() && state.bitmapQueue.empty() && state.pendingPixels == 0) break;
            Sleep(5);
        }
        for (int i = 0; i < 5; ++i) frame();
    };

    pane.view_mode = ViewMode::kDetails;
    warmUp();
    const bench::Timing details = bench::TimeRuns(kFrames, frame);

    pane.view_mode = ViewMode::kLargeIcons;
    warmUp();
    const uint64_t layoutsBefore = renderer.wrappedNameLayouts.Made();
    const size_t wrapsBefore = IconNameCacheSize();
    frame();
    const uint64_t layoutsMade = renderer.wrappedNameLayouts.Made() - layoutsBefore;
    const long long wrapsMade = static_cast<long long>(IconNameCacheSize()) - static_cast<long long>(wrapsBefore);
    const bench::Timing large = bench::TimeRuns(kFrames, frame);

    // A switch: the first frame in the new view mode and every frame after it that the switch draws.
    struct Switch {
        std::vector<double> frames;
        double worst = 0;
    };
    const auto switchTo = [&](ViewMode mode) {
        Switch result;
        pane.view_mode = mode;
        const double start = bench::NowMs();
        for (;;) {
            const double begin = bench::NowMs();
            frame();
            result.frames.push_back(bench::NowMs() - begin);
            const double elapsed = bench::NowMs() - start;
            const bool wanted = renderer.keepAnimating || renderer.keepAnimatingBody;
            if (elapsed >= kSwitchLimitMs || (elapsed >= kSwitchMs && !wanted)) break;
        }
        result.worst = *std::max_element(result.frames.begin(), result.frames.end());
        return result;
    };
    pane.view_mode = ViewMode::kDetails;
    warmUp();
    const Switch toLarge = switchTo(ViewMode::kLargeIcons);
    warmUp();
    const Switch toDetails = switchTo(ViewMode::kDetails);

    std::printf("icon views benchmark, %d x %d at scale 1, a %zu-item folder, %d frames each\n", kWidth, kHeight,
                kItems, kFrames);
    std::printf("  warm details frame      median %8.3f ms  fastest %8.3f ms\n", details.median_ms, details.min_ms);
    std::printf("  warm large-icons frame  median %8.3f ms  fastest %8.3f ms\n", large.median_ms, large.min_ms);
    std::printf("  large icons / details   median %5.2f x   fastest %5.2f x  (goal: at most 1.5 x)\n",
                large.median_ms / details.median_ms, large.min_ms / details.min_ms);
    std::printf("  made in a warm large-icons frame: %llu name layouts, %lld wrapped names\n",
                static_cast<unsigned long long>(layoutsMade), wrapsMade);
    std::printf("  switch to large icons: %zu frames, first %8.3f ms, worst %8.3f ms = %4.2f x the warm large-icons "
                "frame (goal: at most 2.5 x)\n",
                toLarge.frames.size(), toLarge.frames.front(), toLarge.worst, toLarge.worst / large.median_ms);
    std::printf("  switch to details:     %zu frames, first %8.3f ms, worst %8.3f ms = %4.2f x the warm details "
                "frame (goal: at most 2.5 x)\n",
                toDetails.frames.size(), toDetails.frames.front(), toDetails.worst,
                toDetails.worst / details.median_ms);
    renderer.SetNotifyWindow(nullptr);
    renderer.AttachCompositor(nullptr);
    return 0;
}
