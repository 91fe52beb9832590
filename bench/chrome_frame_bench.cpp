// The cost of the main window's chrome: a warm frame of the renderer at 1280 x 800 (background and
// tints, title bar, toolbar and status bar over a window of one tab) against a bare frame of the same
// compositor that fills the same bands and draws the chrome's texts as DrawTextLayout calls of layouts
// made once; the layouts of the title bar, toolbar and breadcrumbs alone; and what a warm frame creates:
// text layouts (the painter's draw and measure caches and the per-thread width table), brushes and text
// formats.
//
// Every frame is BeginDraw, the drawing, EndDraw and a read-back of the frame, so that the GPU's work is
// inside the measured time.

#include "bench/bench_clock.h"
#include "tests/support/render_harness.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Microsoft::WRL::ComPtr;
using namespace quorl;
using namespace quorl::ui;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

WindowViewModel ChromeViewModel() {
    WindowViewModel vm;
    TabStripEntry tab;
    tab.title = L"Documents";
    tab.is_active = true;
    vm.tabs.push_back(tab);
    vm.active_tab = 0;
    vm.can_go_up = true;
    vm.active_pane.address = L"C:\\Users\\Quorl\\Documents";
    vm.active_pane.title = L"Documents";
    vm.search_placeholder = L"Search";
    vm.status.count_text = L"12 items";
    return vm;
}

// The texts the chrome shows for that view model.
const std::vector<std::wstring>& ChromeTexts() {
    static const std::vector<std::wstring> texts = {
        L"Quorl File Manager", L"Documents", L"C:", L"Users", L"Quorl", L"Documents", L"Search", L"Ctrl+K",
        L"New folder",         L"Sort",      L"Filter", L"Group", L"C:\\Users\\Quorl\\Documents", L"12 items"};
    return texts;
}

struct Counts {
    uint64_t drawLayouts = 0;
    uint64_t measureLayouts = 0;
    size_t widths = 0;
    size_t glyphFormats = 0;
    std::vector<void*> objects;  // the renderer's and the painter's brushes and formats
};

Counts Snapshot(const MainRenderer& renderer) {
    Counts c;
    c.drawLayouts = fluent::DrawLayoutCacheStats().created;
    c.measureLayouts = fluent::MeasureLayoutCacheStats().created;
    c.widths = ThreadMeasuredWidthCount();
    c.glyphFormats = renderer.glyphFormats.size();
    for (const auto& b : renderer.themeBrushes) c.objects.push_back(b.Get());
    for (const auto& b : renderer.spareBrushes) c.objects.push_back(b.Get());
    for (const auto& b : renderer.painter.brushes) c.objects.push_back(b.Get());
    c.objects.push_back(renderer.painter.sharedBrush.Get());
    for (const auto& f : renderer.painter.textFormats) c.objects.push_back(f.Get());
    return c;
}

}  // namespace

int main() {
    test::ComApartment com;
    test::RenderWindow window(kWidth, kHeight);
    if (!window.Ready()) {
        std::fprintf(stderr, "no compositor: %ls\n", window.Compositor().lastError.c_str());
        return 1;
    }
    Compositor& compositor = window.Compositor();
    PreviewCacheBundle services;
    MainRenderer renderer(services);
    renderer.SetDpiScale(1.0f);
    renderer.AttachCompositor(&compositor);
    const Theme theme = BuildTheme(false, D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 1});
    const WindowViewModel vm = ChromeViewModel();
    const D2D1_RECT_F client = D2D1::RectF(0, 0, kWidth, kHeight);
    constexpr int kFrames = 200;

    const auto chrome = [&] {
        window.Draw([&](ID2D1DeviceContext*) { renderer.DrawFrame(vm, client, theme); });
        window.ReadBack();
    };
    for (int i = 0; i < 30; ++i) chrome();
    const Counts before = Snapshot(renderer);
    chrome();
    const Counts after = Snapshot(renderer);
    const bench::Timing chromeTime = bench::TimeRuns(kFrames, chrome);

    // The bare frame: the same band fills and the chrome's texts on layouts made once.
    ComPtr<ID2D1SolidColorBrush> fill, ink;
    compositor.deviceContext->CreateSolidColorBrush(theme.background, &fill);
    compositor.deviceContext->CreateSolidColorBrush(theme.text, &ink);
    std::vector<ComPtr<IDWriteTextLayout>> layouts;
    for (const std::wstring& text : ChromeTexts()) {
        ComPtr<IDWriteTextLayout> layout;
        compositor.dwriteFactory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()),
                                                   compositor.bodyFormat.Get(), 240, 32, &layout);
        layouts.push_back(layout);
    }
    const auto bare = [&] {
        window.Draw([&](ID2D1DeviceContext* dc) {
            fill->SetColor(theme.background);
            dc->FillRectangle(client, fill.Get());
            fill->SetColor(theme.chromeBackground);
            dc->FillRectangle(client, fill.Get());
            fill->SetColor(theme.layerBackground);
            dc->FillRectangle(D2D1::RectF(0, renderer.titleBarHeight, kWidth, kHeight), fill.Get());
            float x = 8;
            for (const auto& layout : layouts) {
                if (layout) dc->DrawTextLayout(D2D1::Point2F(x, 60), layout.Get(), ink.Get());
                x += 80;
            }
        });
        window.ReadBack();
    };
    for (int i = 0; i < 30; ++i) bare();
    const bench::Timing bareTime = bench::TimeRuns(kFrames, bare);

    // The layouts alone.
    WindowViewModel layoutModel = vm;
    ToolbarLayout toolbar;
    std::vector<BreadcrumbItem> crumbs;
    BreadcrumbLocation location;
    location.location = vm.active_pane.address;
    const auto layoutsOnly = [&] {
        for (int i = 0; i < 100; ++i) {
            renderer.LayoutTitleBar(layoutModel, kWidth, TitleBarPass::kFrame);
            renderer.LayoutToolbar(toolbar, kWidth, renderer.NewButtonWidth(false), 0.0f);
            renderer.LayoutBreadcrumbs(location, kWidth, crumbs);
        }
    };
    layoutsOnly();
    const bench::Timing layoutTime = bench::TimeRuns(50, layoutsOnly);

    std::printf("chrome frame benchmark, %d x %d at scale 1, %d frames each\n", kWidth, kHeight, kFrames);
    std::printf("  warm chrome frame   median %7.3f ms  fastest %7.3f ms\n", chromeTime.median_ms, chromeTime.min_ms);
    std::printf("  bare frame          median %7.3f ms  fastest %7.3f ms  (%zu texts on cached layouts)\n",
                bareTime.median_ms, bareTime.min_ms, layouts.size());
    std::printf("  chrome / bare       median %7.2f x   fastest %7.2f x\n", chromeTime.median_ms / bareTime.median_ms,
                chromeTime.min_ms / bareTime.min_ms);
    std::printf("  layouts alone       median %7.4f ms  fastest %7.4f ms  (title bar, toolbar, breadcrumbs)\n",
                layoutTime.median_ms / 100, layoutTime.min_ms / 100);
    size_t changedObjects = 0;
    for (size_t i = 0; i < before.objects.size(); ++i) changedObjects += before.objects[i] != after.objects[i];
    std::printf("  created in a warm frame: %llu draw layouts, %llu measure layouts, %lld measured widths, "
                "%lld glyph formats, %zu brushes or painter formats replaced\n",
                static_cast<unsigned long long>(after.drawLayouts - before.drawLayouts),
                static_cast<unsigned long long>(after.measureLayouts - before.measureLayouts),
                static_cast<long long>(after.widths) - static_cast<long long>(before.widths),
                static_cast<long long>(after.glyphFormats) - static_cast<long long>(before.glyphFormats),
                changedObjects);
    renderer.SetNotifyWindow(nullptr);
    renderer.AttachCompositor(nullptr);
    fluent::ClearLayoutCaches();
    return 0;
}
