#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/window/app_state.h"
#include "app/input/filter_edit.h"
#include "app/input/inline_edits.h"
#include "app/window/main_window.h"
#include "app/input/pane_hover.h"
#include "ui/graphics/window_dpi.h"
#include "app/panes/window_tabs.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/edit_paint_probe.h"
#include "ui/graphics/edit_picture.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/row_presentation_cache.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/tray_cards.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/graphics/window_material.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace {

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool HiddenShotRequested() {
    wchar_t value[4] = {};
    return GetEnvironmentVariableW(L"QUORL_TEST_HIDDEN_SHOT", value, 4) == 1 && value[0] == L'1';
}

void SampleProcessStatistics(FrameStats& stats) {
    const uint64_t now = GetTickCount64();
    if (stats.statsSampleTick != 0 && now - stats.statsSampleTick < 500) return;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        const uint64_t total = ((static_cast<uint64_t>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime) +
                               ((static_cast<uint64_t>(user.dwHighDateTime) << 32) | user.dwLowDateTime);
        if (stats.statsSampleTick != 0 && total >= stats.cpuTimeTotal) {
            const DWORD processors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
            const double span = static_cast<double>(now - stats.statsSampleTick) * 10000.0 *
                                static_cast<double>(processors < 1 ? 1 : processors);
            stats.cpuPercent = static_cast<double>(total - stats.cpuTimeTotal) * 100.0 / span;
        }
        stats.cpuTimeTotal = total;
    }
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters))) {
        stats.workingSetMb = static_cast<double>(counters.WorkingSetSize) / 1048576.0;
    }
    stats.statsSampleTick = now;
}

}  // namespace

void NoteFrameEnd(FrameStats& stats, int64_t end_ns) {
    auto& times = stats.frameEndTimes;
    if (!times.empty() && static_cast<double>(end_ns - times.back()) / 1e9 > 0.25) times.clear();
    times.push_back(end_ns);
    while (times.size() > 2 && static_cast<double>(end_ns - times.front()) / 1e9 > 1.0) times.pop_front();
    if (times.size() >= 3) {
        const double span = static_cast<double>(end_ns - times.front()) / 1e9;
        if (span >= 0.05) stats.framesPerSecond = static_cast<double>(times.size() - 1) / span;
    }
    stats.lastFrameEnd = end_ns;
}

void RenderWindowFrame(AppState& state) {
    const int64_t start = SteadyNs();
    ui::Compositor& compositor = state.compositor;
    FrameStats& stats = state.frameStats;
    if (compositor.deviceLost) {
        if (!compositor.RecoverDevice()) return;
        compositor.OnDpiChanged(state.dpiScale);
        state.renderer.AttachCompositor(&compositor);
        state.renderer.SetDpiScale(state.dpiScale);
    }
    if (state.hwnd != nullptr) {
        RECT client{};
        GetClientRect(state.hwnd, &client);
        if (client.right != compositor.width || client.bottom != compositor.height) {
            compositor.Resize(client.right, client.bottom);
        }
    }
    ID2D1DeviceContext* context = compositor.deviceContext.Get();
    if (context == nullptr) return;

    // The staging tray's cards move once per drawn frame, before the record that shows them; while
    // they move, the frame clock keeps running.
    state.tray_moving = TickTrayAnimations(state);
    // The frame's record, built once per frame: it also keeps the caption, the details panel's item
    // and the folder-totals request current.
    const ui::WindowViewModel vm = BuildWindowViewModel(state, true);
    {
        // What the edit boxes do from here to their picturing is pictured by this frame.
        const ui::EditPictureFrame placing;
        // The edit boxes follow the fields this frame draws.
        PlaceOpenInlineEdits(state);
        // Whether the edit boxes' own painting shows is measured once, before this frame gives the
        // device more work; where it does not, the frame draws their pictures.
        ui::MeasureEditPaintingOnce(state.hwnd, compositor.d3dDevice.Get());
        ui::RefreshChangedEditPictures(state.hwnd);
    }

    const int64_t draw_start = SteadyNs();
    context->BeginDraw();
    context->Clear(D2D1::ColorF(0, 0, 0, 0));
    const bool high_contrast = state.highContrastForced || ui::IsHighContrast();
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    const ui::Theme theme = high_contrast ? ui::BuildHighContrastTheme() : ui::BuildTheme(state.dark, accent);
    SampleProcessStatistics(stats);
    state.renderer.DrawFrame(vm,
                             D2D1::RectF(0, 0, static_cast<float>(compositor.width), static_cast<float>(compositor.height)),
                             theme);
    ui::DrawEditPictures(context, compositor.deviceGeneration, state.hwnd);
    state.toast.Draw(compositor, theme, state.dpiScale, high_contrast);
    const HRESULT drawn = context->EndDraw();
    // Nothing reads this frame's row presentations any more.
    ui::EndRowPresentationFrame(vm, [&](const ui::PaneView& view, const D2D1_RECT_F& pane) {
        return state.renderer.PaneVisibleRange(view, pane);
    });
    const int64_t draw_end = SteadyNs();
    stats.drawMs = static_cast<double>(draw_end - draw_start) / 1e6;
    if (ui::IsDeviceLossResult(drawn)) {
        compositor.MarkDeviceLost();
        return;
    }
    if (state.shotCapture.requested) {
        // Before Present: afterwards a flip-model swap chain's back buffer holds no defined picture.
        state.shotCapture.requested = false;
        compositor.EncodeBackBufferPng(state.shotCapture.png);
    }
    const bool hidden = state.launch.shot && HiddenShotRequested();
    if (!hidden) compositor.Present();
    const int64_t present_end = SteadyNs();
    if (state.testInstance && !stats.firstPresentLogged && !hidden) {
        stats.firstPresentLogged = true;
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        wchar_t line[96] = {};
        std::swprintf(line, std::size(line), L"QuorlFirstPresent hwnd=%p qpc=%lld\n", static_cast<void*>(state.hwnd),
                      static_cast<long long>(counter.QuadPart));
        OutputDebugStringW(line);
    }
    stats.presentMs = static_cast<double>(present_end - draw_end) / 1e6;
    if (state.launch.shot && !stats.firstFrameRecorded) {
        const auto launched = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  state.launch.launchTime.time_since_epoch())
                                  .count();
        stats.firstFrameMs = static_cast<double>(SteadyNs() - launched) / 1e6;
        stats.firstFrameRecorded = true;
    }
    const int64_t end = SteadyNs();
    stats.frameMs = static_cast<double>(end - start) / 1e6;
    NoteFrameEnd(stats, end);
    WakePumpAfterFrame(state.framePump, WindowWantsFrame(state, static_cast<uint64_t>(QpcMilliseconds())));
}

bool RendererWantsFrame(ui::MainRenderer& renderer, uint64_t nowMs) {
    // The popup list steps its fade and wheel on every call, so it is asked before anything can
    // short-circuit the question.
    const bool listMoving = renderer.popupList.Tick(nowMs);
    bool wanted = listMoving || renderer.collapseAnimating || renderer.keepAnimating || renderer.keepAnimatingBody ||
                  renderer.statusSpinnerRunning || renderer.loadingPlaceholderMoving;
    if (renderer.statusCompletionMs != 0 && nowMs - std::min(nowMs, renderer.statusCompletionMs) < 2000) wanted = true;
    if (renderer.clickFlashElement >= 0) {
        const uint64_t age = nowMs - std::min(nowMs, renderer.clickFlashMs);
        if (age > 1200) {
            // An old flash is cleared; the frame that takes it away is the last one it asks for.
            renderer.clickFlashElement = -1;
            wanted = true;
        } else if (age < 272) {
            wanted = true;
        }
    }
    return wanted;
}

void WakePumpAfterFrame(FramePump& pump, bool animating) {
    // While something still moves the frame clock keeps delivering frames, also when it went to
    // sleep before this frame; otherwise it stays idle until the window is invalidated.
    if (animating && pump.Running()) pump.Wake();
}

bool WindowWantsFrame(AppState& state, uint64_t nowMs) {
    const bool pointerMoving = state.smoothScroll.active || state.pointer.empty.autoScrollRunning ||
                               PointerAnimating(state);
    // Asked first: the popup list steps on every call.
    const bool rendererMoving = RendererWantsFrame(state.renderer, nowMs);
    return rendererMoving || pointerMoving || state.tray_moving || FilterBoxesWantFrames(state);
}

}  // namespace quorl
