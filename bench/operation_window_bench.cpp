// The cost of a progress-window frame: the window's own Paint of a running copy with the speed
// history shown (120 samples) against a bare frame on the same compositor and painter that makes the
// same drawing calls with the texts, theme and button rectangles worked out once. The difference is
// the window's own work per frame (texts, footer layout, theme); it should stay within 15 % of the
// bare frame. Both frames are presented, so the GPU's work is inside the measured time; the two
// are drawn in turn.

#include "bench/bench_clock.h"
#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/theme.h"
#include "ui/popups/operation_window.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

using namespace quorl;
using namespace quorl::ui;

// Fixed state of a running copy, shown by the window and, through Displayed(), by the bare frame.
// The figures are independent of each other: percent is set directly and not worked out from 770
// of 1840 items or 4 of 9 GiB.
ops::OpStatus CopyStatus() {
    ops::OpStatus s;
    s.active = true;
    s.cancellable = true;
    s.operationType = ops::OpType::Copy;
    s.phase = ops::kPhaseRunning;
    s.taskSeq = 3;
    // The bare frame fills its progress bar to a literal 0.42f, so the two must change together.
    s.percent = 42;
    s.sourceText = L"Holiday photos 2025";
    s.destinationText = L"Backup";
    s.currentItem = L"IMG_20250812_181512.jpg";
    s.itemsTotal = 1840;
    s.itemsDone = 770;
    // The ull suffix is needed: 9 shifted left by 30 is 9,663,676,416, too large for a 32-bit int.
    s.bytesTotal = 9ull << 30;
    s.bytesDone = 4ull << 30;
    s.byteRate = 96.0 * 1024 * 1024;
    s.peakByteRate = 131.0 * 1024 * 1024;
    s.progressUnit = ops::kUnitBytes;
    s.secondsRemaining = 125;
    return s;
}

}  // namespace

// Brings the window into its expanded state with a full speed history, warms up and times both
// frames in turn, then times the text and theme work alone. Returns 1 only when the window or its
// history cannot be set up; exceeding the 15 % limit is only printed.
int main() {
    // Declared first so that it is destroyed last, after the windows that hold graphics objects.
    test::ComApartment com;
    InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    // Holds the thread's device for the window.
    test::RenderWindow keeper(8, 8);
    OperationWindow window;
    uint64_t now = 1000;
    // The clock reads now by reference, so adding to now is all it takes to move the window's
    // time.
    window.SetClockForTesting([&now] { return now; });
    if (!keeper.Ready() || !window.Create(keeper.Hwnd(), {})) {
        std::fprintf(stderr, "no progress window\n");
        return 1;
    }
    // The same two arguments build the bare frame's theme below; different ones would compare
    // different drawings.
    window.SetTheme(false, kOperationDefaultAccent);
    window.Show(false);
    ops::OpStatus status = CopyStatus();
    window.SetStatus(status);
    // The details toggle of the footer, clicked: the speed history is drawn from here on.
    {
        RECT client{};
        GetClientRect(window.Handle(), &client);
        const float s = window.Scale();
        // The footer is 52 DIPs high, so 26 above the client bottom is its middle. At scale 1.5
        // the click lands at x 60 and 39 pixels above the bottom.
        const LPARAM point = MAKELPARAM(static_cast<int>(40 * s), static_cast<int>(client.bottom - 26 * s));
        SendMessageW(window.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(window.Handle(), WM_LBUTTONUP, 0, point);
    }
    // 130 rounds are ten more than the 120 samples wanted, so the history is full. The sine moves
    // the rate between 20 and 100 MiB/s, which gives the graph a varied curve: i = 0 gives 60, i =
    // 11 about 100.
    for (int i = 0; i < 130; ++i) {
        status.byteRate = (60 + 40 * std::sin(i / 7.0)) * 1024 * 1024;
        window.SetStatus(status);
        now += 250;
        // Sent directly, the timer message is handled before the call returns, so 130 steps of 250
        // ms (32.5 s of window time) pass without waiting.
        SendMessageW(window.Handle(), WM_TIMER, 1, 0);
    }
    // Catches a click that missed the toggle or a history of another length; either would make the
    // window draw something other than the bare frame.
    if (!window.Expanded() || window.Samples().size() != 120) {
        std::fprintf(stderr, "the speed history is not shown\n");
        return 1;
    }
    Compositor& compositor = window.Graphics();
    fluent::Painter& painter = window.Drawing();
    constexpr int kFrames = 300;

    const auto own = [&] { window.Paint(); };
    // Untimed warm-up, so that work done only in the first frames stays out of the samples.
    for (int i = 0; i < 30; ++i) own();

    // The same drawing with everything the window works out per frame made once.
    const float s = window.Scale();
    // W and H are in pixels, w and c in DIPs; c is the content width between side margins of 20.
    // For example, 690 pixels at scale 1.5 give w = 460 and c = 420.
    const float W = static_cast<float>(compositor.width);
    const float H = static_cast<float>(compositor.height);
    const float w = W / s;
    const float c = w - 40;
    const auto at = [s](float x, float y, float width, float height) { return ScaledRect(s, x, y, width, height); };
    const Theme theme = BuildTheme(false, kOperationDefaultAccent);
    // Neither the status nor the clock changes from here on, so these texts stay valid for every
    // timed frame.
    const OperationTexts texts = MakeOperationTexts(window.Displayed());
    const OperationButtons buttons = MakeOperationButtons(window.Displayed(), true);
    painter.EnsureTextFormats();
    const OperationButtonRects rects = LayoutOperationButtons(buttons, painter, W, H, s);
    // The measured width is in pixels and is divided by the scale because at() multiplies by it
    // again. At scale 1.5 a chip of 60 pixels gives 40 and is raised to 48; one of 90 gives 60.
    const float badge = std::max(painter.MeasureChipWidth(texts.badge) / s, 48.0f);
    const D2D1_COLOR_F blue{2 / 255.0f, 132 / 255.0f, 199 / 255.0f, 1};
    const D2D1_COLOR_F fill{14 / 255.0f, 165 / 255.0f, 233 / 255.0f, 1};
    const std::deque<double> samples = window.Samples();
    IDWriteTextFormat* text = compositor.smallFormat.Get();
    const std::wstring labels[] = {LocalizedString(1664), LocalizedString(1665), LocalizedString(1666),
                                   LocalizedString(1667)};
    // Has to mirror the drawing calls of Paint: a call added there but not here would be counted
    // as the window's own work.
    const auto bare = [&] {
        compositor.BeginPopupDraw(painter, theme, false, false, false, s);
        painter.DrawIconGlyph(L"\uE8C8", at(14, 10, 16, 16), blue);
        painter.DrawText(texts.title, D2D1_RECT_F{36 * s, 0, rects.minimize.left - 8 * s, 36 * s}, text, theme.text, 0);
        painter.DrawCaptionButton(rects.minimize, fluent::kCaptionMinimize, {}, fluent::CaptionButtonState{});
        painter.DrawCaptionButton(rects.close, fluent::kCaptionClose, {}, fluent::CaptionButtonState{});
        painter.FillRoundedRect(D2D1_RECT_F{0, 36 * s, W, 36 * s + 1}, 0, theme.divider);
        // Ends at w - 92, which leaves 16 DIPs before the percentage at w - 76.
        compositor.DrawTrimmedText(text, at(20, 48, c - 72, 18), texts.subtitle, theme.text, false);
        painter.DrawText(texts.percent, at(w - 76, 46, 56, 20), compositor.bodyFormat.Get(), blue, 2);
        // Ends 12 DIPs before the badge, whatever the badge's width.
        compositor.DrawTrimmedText(text, at(20, 70, c - badge - 12, 20), texts.statusLine, theme.text, false);
        painter.DrawBadge(fluent::BadgeSpec{at(w - 20 - badge, 70, badge, 18), texts.badge, texts.badgeKind});
        const D2D1_RECT_F track = at(20, 98, c, 10);
        painter.FillRoundedRect(track, 5 * s, D2D1_COLOR_F{0, 0, 0, 0.10f});
        // With c = 420 at scale 1 the fill runs from 22 to 22 + 0.42 * 418 = 197.56.
        painter.FillRoundedRect(D2D1_RECT_F{track.left + 2 * s, track.top + 2 * s,
                                            track.left + 2 * s + 0.42f * (track.right - track.left - 2 * s),
                                            track.bottom - 2 * s},
                                3 * s, fill);
        painter.FillRoundedRect(at(20, 118, c, 52), 12 * s, D2D1_COLOR_F{0, 0, 0, 0.05f});
        painter.DrawText(labels[0], at(32, 124, 120, 14), text, theme.textSecondary, 0);
        painter.DrawText(labels[1], at(176, 124, 140, 14), text, theme.textSecondary, 0);
        painter.DrawText(labels[2], at(328, 124, 110, 14), text, theme.textSecondary, 0);
        painter.DrawText(texts.timeRemaining, at(32, 140, 136, 22), text, theme.text, 0);
        painter.DrawText(texts.itemsRemaining, at(176, 140, 148, 22), text, theme.text, 0);
        painter.DrawText(texts.currentSpeed, at(328, 140, 112, 22), text, blue, 0);
        const D2D1_RECT_F panel = at(20, 180, c, 140);
        painter.FillRoundedRect(panel, 12 * s, D2D1_COLOR_F{0, 0, 0, 0.05f});
        painter.StrokeRoundedRect(panel, 12 * s, theme.border, 1.0f);
        painter.DrawIconGlyph(L"\uE8F1", at(30, 188, 14, 14), blue);
        painter.DrawText(labels[3], at(48, 186, 220, 18), text, theme.textSecondary, 0);
        painter.DrawText(texts.peak, at(280, 186, 156, 18), text, theme.textSecondary, 2);
        const D2D1_RECT_F graph = at(30, 208, c - 20, 100);
        painter.FillRoundedRect(graph, 8 * s, D2D1_COLOR_F{1, 1, 1, 0.5f});
        DrawSpeedHistory(compositor.deviceContext.Get(), graph, samples, blue, s);
        const float footer = H - 52 * s;
        painter.FillRoundedRect(D2D1_RECT_F{0, footer, W, footer + 1}, 0, theme.divider);
        painter.FillRoundedRect(D2D1_RECT_F{1, footer + 1, W - 1, H - 1}, 0, D2D1_COLOR_F{0, 0, 0, 0.04f});
        fluent::ButtonSpec details;
        details.rect = rects.details;
        details.label = buttons.details;
        details.icon = OperationDetailsChevron(buttons);
        details.kind = fluent::kButtonSubtle;
        painter.DrawButton(details);
        fluent::ButtonSpec pause;
        pause.rect = rects.pause;
        pause.label = buttons.pause;
        painter.DrawButton(pause);
        fluent::ButtonSpec cancel;
        cancel.rect = rects.cancel;
        cancel.label = buttons.cancel;
        painter.DrawButton(cancel);
        compositor.EndPopupDraw();
    };
    // The same warm-up as the window's frame had, so neither starts the timing colder.
    for (int i = 0; i < 30; ++i) bare();
    // The two frames take turns, so that a machine that gets busier or quieter during the run
    // weighs on both alike.
    std::vector<double> ownTimes;
    std::vector<double> bareTimes;
    for (int i = 0; i < kFrames; ++i) {
        double start = bench::NowMs();
        own();
        ownTimes.push_back(bench::NowMs() - start);
        start = bench::NowMs();
        bare();
        bareTimes.push_back(bench::NowMs() - start);
    }
    const bench::Timing ownTime = bench::Summary(std::move(ownTimes));
    const bench::Timing bareTime = bench::Summary(std::move(bareTimes));

    // The window's own work alone, 1000 times.
    const auto texts1000 = [&] {
        // One run repeats the work 1000 times because a single pass is very short against the
        // timer; the printout divides by 1000 again, so a run of 25 ms reads as 0.025 ms per
        // frame.
        for (int i = 0; i < 1000; ++i) {
            const OperationTexts t = MakeOperationTexts(window.Displayed());
            const OperationButtons b = MakeOperationButtons(window.Displayed(), true);
            const OperationButtonRects r = LayoutOperationButtons(b, painter, W, H, s);
            // Uses the results, so that the optimizer cannot drop the work being timed.
            if (t.title.empty() || r.cancel.right <= 0) std::abort();
        }
    };
    const bench::Timing textTime = bench::TimeRuns(10, texts1000);
    const auto theme1000 = [&] {
        for (int i = 0; i < 1000; ++i) {
            // The high-contrast query is inside the loop because its cost counts towards the theme
            // figure.
            const bool contrast = IsHighContrast();
            const Theme t = contrast ? BuildHighContrastTheme() : BuildTheme(false, kOperationDefaultAccent);
            if (t.text.a < 0) std::abort();
        }
    };
    const bench::Timing themeTime = bench::TimeRuns(10, theme1000);

    std::printf("progress window frame benchmark, %d x %d at scale %.2f, speed history of %zu samples, %d frames each\n",
                compositor.width, compositor.height, s, samples.size(), kFrames);
    std::printf("  window's Paint      median %7.3f ms  fastest %7.3f ms\n", ownTime.median_ms, ownTime.min_ms);
    std::printf("  bare painter calls  median %7.3f ms  fastest %7.3f ms\n", bareTime.median_ms, bareTime.min_ms);
    // The extra time as a share of the bare frame: 5.75 ms against 5.00 ms gives 15 %. Noise can
    // make it negative when the own work is small.
    std::printf("  own work            median %6.1f %%   fastest %6.1f %%  (limit 15 %%)\n",
                100.0 * (ownTime.median_ms - bareTime.median_ms) / bareTime.median_ms,
                100.0 * (ownTime.min_ms - bareTime.min_ms) / bareTime.min_ms);
    std::printf("  texts and footer    median %7.4f ms  fastest %7.4f ms  per frame\n", textTime.median_ms / 1000,
                textTime.min_ms / 1000);
    std::printf("  theme               median %7.4f ms  fastest %7.4f ms  per frame\n", themeTime.median_ms / 1000,
                themeTime.min_ms / 1000);
    // The window goes first, then the cached layouts, both while COM is still initialized.
    window.Destroy();
    fluent::ClearLayoutCaches();
    return 0;
}
