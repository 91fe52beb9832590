// The face of the progress window: one frame for the displayed status, and the speed graph.

#include "ui/popups/operation_window.h"

#include "core/ui_language.h"
#include "ui/graphics/popup_window.h"
#include "ui/graphics/theme.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using ops::OpType;

// Draws the window from the status, samples and hover and press codes the object already holds.
// Paint first makes sure there is a device, then derives texts, buttons and rectangles from the
// status, and draws them from the header down to the footer between BeginPopupDraw and
// EndPopupDraw. Positions are mostly written in DIPs and scaled on the way, while the rectangles
// from LayoutOperationButtons are already pixels. DrawSpeedHistory depends only on its arguments,
// and the small helpers choose glyphs and colours by phase and operation type.
constexpr wchar_t kDeleteGlyph[] = L"\uE74D";
constexpr wchar_t kRestoreGlyph[] = L"\uE777";
constexpr wchar_t kMoveGlyph[] = L"\uE7C2";
constexpr wchar_t kCopyGlyph[] = L"\uE8C8";
constexpr wchar_t kSpeedHistoryGlyph[] = L"\uE8F1";
// The indeterminate bar's cycle in milliseconds.
constexpr uint64_t kIndeterminateCycle = 1952;

D2D1_COLOR_F Rgba(int r, int g, int b, float a) { return D2D1_COLOR_F{r / 255.0f, g / 255.0f, b / 255.0f, a}; }

D2D1_COLOR_F WithAlpha(D2D1_COLOR_F colour, float alpha) {
    colour.a = alpha;
    return colour;
}

D2D1_COLOR_F StatusBlue(bool dark) { return dark ? Rgba(56, 189, 248, 1) : Rgba(2, 132, 199, 1); }

// White over a dark window, black over a light one.
D2D1_COLOR_F Veil(bool dark, float alpha) { return dark ? Rgba(255, 255, 255, alpha) : Rgba(0, 0, 0, alpha); }

// The authorization test comes first, so a delete that waits for permission shows the permission
// glyph and not the bin. Types without a branch of their own get the copy glyph.
const wchar_t* HeaderGlyph(const ops::OpStatus& s) {
    if (s.authorizationState != 0) return kOperationPermissionGlyph;
    if (s.operationType == OpType::Delete || s.operationType == OpType::PermanentDelete ||
        s.operationType == OpType::EmptyRecycleBin) {
        return kDeleteGlyph;
    }
    if (s.operationType == OpType::Restore) return kRestoreGlyph;
    if (s.operationType == OpType::Move) return kMoveGlyph;
    return kCopyGlyph;
}

// Only the failed colour comes from the theme and so follows high contrast; the amber and blue are
// fixed. Paint uses this for the percent fill, not for the moving bar.
D2D1_COLOR_F FillColour(const ops::OpStatus& s, const Theme& theme) {
    if (s.phase == ops::kPhaseFailed) return theme.danger;
    if (s.phase == ops::kPhaseConflict || s.phase == ops::kPhasePaused) return Rgba(245, 158, 11, 1);
    return Rgba(14, 165, 233, 1);
}

}  // namespace

// State 1 decides alone, whatever the operation type; any other nonzero state is still judged by
// the second test. A negative percent means unknown, so emptying changes to the ordinary bar as
// soon as it reports 0.
bool ShowsIndeterminateBar(const ops::OpStatus& s) {
    if (s.authorizationState == 1) return true;
    return s.operationType == OpType::EmptyRecycleBin && s.active && s.phase != ops::kPhaseFinished &&
           s.phase != ops::kPhaseFailed && s.percent < 0;
}

void DrawSpeedHistory(ID2D1DeviceContext* context, const D2D1_RECT_F& rect, const std::deque<double>& samples,
                      const D2D1_COLOR_F& colour, float scale) {
    if (context == nullptr) return;
    ComPtr<ID2D1SolidColorBrush> brush;
    // One brush serves grid, area and line and is recoloured in between. The factors scale the
    // caller's own alpha, so a half-transparent colour stays proportionally fainter throughout.
    if (FAILED(context->CreateSolidColorBrush(WithAlpha(colour, colour.a * 0.08f), &brush)) || !brush) return;
    // Grid lines are one pixel thick at any scale. A graph 100 high at scale 1 gets five of them,
    // 12, 32, 52, 72 and 92 below its top.
    for (float y = rect.top + 12 * scale; y < rect.bottom; y += 20 * scale) {
        context->FillRectangle(D2D1_RECT_F{rect.left, y, rect.right, y + 1}, brush.Get());
    }
    const size_t n = samples.size();
    // Fewer than two samples leave just the grid. This also protects the code below, which divides
    // by n - 1 and dereferences the largest element.
    if (n < 2) return;
    // The floor of 1 avoids dividing by zero when all samples are 0, which then lie flat on the
    // bottom edge. It also keeps tiny rates low: a largest sample of 0.5 reaches only half the
    // rise.
    const double largest = std::max(1.0, *std::max_element(samples.begin(), samples.end()));
    const float width = rect.right - rect.left;
    // The 6 DIPs of headroom keep the dot, whose radius is 3.5, below the top edge when the last
    // sample is the peak.
    const float rise = (rect.bottom - rect.top) - 6 * scale;
    // Samples are spread over the full width however many there are. With 0, 50 and 100 in a
    // rectangle 200 wide and 100 high at scale 1, the points are (0, 100), (100, 53) and (200, 6).
    const auto point = [&](size_t i) {
        return D2D1_POINT_2F{rect.left + static_cast<float>(i) * width / static_cast<float>(n - 1),
                             rect.bottom - static_cast<float>(samples[i] / largest) * rise};
    };

    ComPtr<ID2D1Factory> factory;
    context->GetFactory(&factory);
    ComPtr<ID2D1PathGeometry> area;
    ComPtr<ID2D1GeometrySink> sink;
    // A failure here skips only the filled area; the line and the dot need nothing but the brush.
    if (factory && SUCCEEDED(factory->CreatePathGeometry(&area)) && area && SUCCEEDED(area->Open(&sink)) && sink) {
        sink->BeginFigure(point(0), D2D1_FIGURE_BEGIN_FILLED);
        for (size_t i = 1; i < n; ++i) sink->AddLine(point(i));
        // The two bottom corners turn the open curve into a closed shape, so the fill lies between
        // the line and the lower edge.
        sink->AddLine(D2D1_POINT_2F{rect.right, rect.bottom});
        sink->AddLine(D2D1_POINT_2F{rect.left, rect.bottom});
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        // Direct2D can fill the geometry only after its sink is closed, and Close is also where
        // errors of the preceding calls surface, since AddLine returns nothing.
        if (SUCCEEDED(sink->Close())) {
            brush->SetColor(WithAlpha(colour, colour.a * 0.28f));
            context->FillGeometry(area.Get(), brush.Get());
        }
    }
    brush->SetColor(colour);
    for (size_t i = 1; i < n; ++i) context->DrawLine(point(i - 1), point(i), brush.Get(), 2 * scale);
    const D2D1_POINT_2F last = point(n - 1);
    context->FillEllipse(D2D1_ELLIPSE{last, 3.5f * scale, 3.5f * scale}, brush.Get());
}

void OperationWindow::Paint() {
    // Resources of a lost device cannot be used with its replacement, so the drawing set-up is
    // repeated before anything is drawn. If recovery fails, this frame is dropped.
    if (compositor_.deviceLost) {
        if (!compositor_.RecoverDevice()) return;
        SetUpDrawing();
    }
    if (!compositor_.deviceContext) return;

    const float s = scale_;
    const float W = static_cast<float>(compositor_.width);
    const float H = static_cast<float>(compositor_.height);
    // Here w is the client width in DIPs and c the width between the 20 DIP side margins: 690
    // pixels at scale 1.5 give 460 and 420. The floor keeps w positive for an empty client area.
    const float w = std::max(W / s, 0.001f);
    const float c = w - 40;
    const auto at = [s](float x, float y, float width, float height) { return ScaledRect(s, x, y, width, height); };
    const ops::OpStatus& st = status_;
    // Any nonzero state counts as a prompt here, while ShowsIndeterminateBar asks for state 1 in
    // particular.
    const bool prompt = st.authorizationState != 0;

    // 1. Theme and frame.
    const bool highContrast = IsHighContrast();
    // In high contrast the accent has no part in the theme, but dark_ still selects the blue and
    // the veils below.
    const Theme theme = highContrast ? BuildHighContrastTheme() : BuildTheme(dark_, accent_);
    compositor_.BeginPopupDraw(painter_, theme, dark_, highContrast, backdrop_, s);
    fluent::Painter& p = painter_;
    IDWriteTextFormat* text = compositor_.smallFormat.Get();
    const D2D1_COLOR_F blue = StatusBlue(dark_);
    const OperationTexts texts = MakeOperationTexts(st);
    const OperationButtons buttons = MakeOperationButtons(st, expanded_);
    const OperationButtonRects rects = LayoutOperationButtons(buttons, p, W, H, s);

    // 2-4. Header: icon, title, caption boxes and the line under them.
    p.DrawIconGlyph(HeaderGlyph(st), at(14, 10, 16, 16), blue);
    // The minimise box is already in pixels, so its edge is not multiplied by the scale again.
    p.DrawText(texts.title, D2D1_RECT_F{36 * s, 0, rects.minimize.left - 8 * s, 36 * s}, text, theme.text, 0);
    p.DrawCaptionButton(rects.minimize, fluent::kCaptionMinimize, {},
                        fluent::CaptionButtonState{true, hovered_ == kOperationMinimize, pressed_ == kOperationMinimize});
    p.DrawCaptionButton(rects.close, fluent::kCaptionClose, {},
                        fluent::CaptionButtonState{true, hovered_ == kOperationClose, pressed_ == kOperationClose});
    p.FillRoundedRect(D2D1_RECT_F{0, 36 * s, W, 36 * s + 1}, 0, theme.divider);

    // 5-7. Subtitle, percent, status line and badge.
    compositor_.DrawTrimmedText(text, at(20, 48, c - 72, 18), texts.subtitle, theme.text, false);
    if (!texts.percent.empty()) {
        p.DrawText(texts.percent, at(w - 76, 46, 56, 20), compositor_.bodyFormat.Get(),
                   st.phase == ops::kPhaseFailed ? theme.danger : blue, 2);
    }
    // The measured width is in pixels and is divided by the scale because `at` multiplies it back.
    // In a 460 DIP window a 60 DIP badge spans 380 to 440, and the status line ends at 368, 12
    // before it.
    const float badge = std::max(p.MeasureChipWidth(texts.badge) / s, 48.0f);
    compositor_.DrawTrimmedText(text, at(20, 70, c - badge - 12, 20), texts.statusLine, theme.text, false);
    p.DrawBadge(fluent::BadgeSpec{at(w - 20 - badge, 70, badge, 18), texts.badge, texts.badgeKind});

    // 8. Progress track with its fill or the moving bar.
    const D2D1_RECT_F track = at(20, 98, c, 10);
    p.FillRoundedRect(track, 5 * s, Veil(dark_, 0.10f));
    if (ShowsIndeterminateBar(st)) {
        fluent::ProgressSpec bar;
        bar.rect = track;
        bar.indeterminate = true;
        // The position comes from the clock and not from a frame count, so late ticks do not slow
        // the bar. At 4880 ms the remainder is 976, which gives phase 0.5.
        bar.phase = static_cast<float>(Now() % kIndeterminateCycle) / static_cast<float>(kIndeterminateCycle);
        p.DrawProgressBar(bar);
    } else {
        // An unknown percent draws an empty track, and values above 100 are held at full. At width
        // 460 and scale 1 the fill runs from 22 to 440, so 50 percent ends at 231.
        const float f = st.percent < 0 ? 0.0f : std::clamp(st.percent / 100.0f, 0.0f, 1.0f);
        const D2D1_RECT_F inset{track.left + 2 * s, track.top + 2 * s, track.right, track.bottom - 2 * s};
        const float right = inset.left + f * (inset.right - inset.left);
        if (right > inset.left) {
            p.FillRoundedRect(D2D1_RECT_F{inset.left, inset.top, right, inset.bottom}, 3 * s, FillColour(st, theme));
        }
    }

    // 9-11. Information panel: the permission question, or the three figures.
    p.FillRoundedRect(at(20, 118, c, prompt ? 86.0f : 52.0f), 12 * s, Veil(dark_, 0.05f));
    if (prompt) {
        p.DrawIconGlyph(kOperationPermissionGlyph, at(30, 150, 22, 22), theme.accent);
        compositor_.DrawTrimmedText(text, at(62, 124, w - 94, 72), texts.prompt, theme.text, true);
    } else {
        // The three columns have fixed places that do not follow w; the last value ends at 440,
        // the right margin of a 460 DIP window.
        p.DrawText(LocalizedString(1664), at(32, 124, 120, 14), text, theme.textSecondary, 0);
        p.DrawText(LocalizedString(1665), at(176, 124, 140, 14), text, theme.textSecondary, 0);
        p.DrawText(LocalizedString(1666), at(328, 124, 110, 14), text, theme.textSecondary, 0);
        p.DrawText(texts.timeRemaining, at(32, 140, 136, 22), text,
                   st.phase == ops::kPhaseFailed ? theme.danger : theme.text, 0);
        p.DrawText(texts.itemsRemaining, at(176, 140, 148, 22), text, theme.text, 0);
        p.DrawText(texts.currentSpeed, at(328, 140, 112, 22), text, blue, 0);
    }

    // 12. The speed history.
    if (expanded_ && !prompt) {
        const D2D1_RECT_F panel = at(20, 180, c, 140);
        p.FillRoundedRect(panel, 12 * s, dark_ ? Rgba(0, 0, 0, 0.30f) : Rgba(0, 0, 0, 0.05f));
        p.StrokeRoundedRect(panel, 12 * s, theme.border, 1.0f);
        p.DrawIconGlyph(kSpeedHistoryGlyph, at(30, 188, 14, 14), blue);
        p.DrawText(LocalizedString(1667), at(48, 186, 220, 18), text, theme.textSecondary, 0);
        p.DrawText(texts.peak, at(280, 186, 156, 18), text, theme.textSecondary, 2);
        const D2D1_RECT_F graph = at(30, 208, c - 20, 100);
        p.FillRoundedRect(graph, 8 * s, dark_ ? Rgba(15, 23, 42, 0.6f) : Rgba(255, 255, 255, 0.5f));
        DrawSpeedHistory(compositor_.deviceContext.Get(), graph, samples_, blue, s);
    }

    // 13. Footer band.
    const float footer = H - 52 * s;
    p.FillRoundedRect(D2D1_RECT_F{0, footer, W, footer + 1}, 0, theme.divider);
    // Inside the window's one-pixel border, which stays visible round the band.
    p.FillRoundedRect(D2D1_RECT_F{1, footer + 1, W - 1, H - 1}, 0,
                      dark_ ? Rgba(32, 32, 34, 0.92f) : Rgba(0, 0, 0, 0.04f));

    // 14. Buttons.
    const auto button = [&](const D2D1_RECT_F& rect, std::wstring_view label, std::wstring_view icon, int32_t kind,
                            bool enabled, int32_t code) {
        fluent::ButtonSpec spec;
        spec.rect = rect;
        spec.label = label;
        spec.icon = icon;
        spec.kind = kind;
        spec.enabled = enabled;
        // hovered_ and pressed_ hold one element code each, so passing the wrong code here would
        // highlight a different button from the one under the pointer.
        spec.hover = hovered_ == code;
        spec.pressed = pressed_ == code;
        p.DrawButton(spec);
    };
    if (buttons.detailsShown) {
        button(rects.details, buttons.details, OperationDetailsChevron(buttons), fluent::kButtonSubtle, true,
               kOperationDetails);
    }
    if (buttons.pauseShown) {
        // Being paused does not disable the button, because the same button resumes.
        const bool enabled = st.active && st.phase != ops::kPhaseConflict && st.phase != ops::kPhaseCancelling &&
                             st.phase != ops::kPhaseFailed;
        button(rects.pause, buttons.pause, {}, fluent::kButtonStandard, enabled, kOperationPause);
    }
    if (buttons.retryShown) {
        button(rects.retry, buttons.retry, kOperationPermissionGlyph, fluent::kButtonAccent, buttons.retryEnabled,
               kOperationRetry);
    }
    if (buttons.skipShown) {
        button(rects.skip, buttons.skip, {}, fluent::kButtonStandard, buttons.retryEnabled, kOperationSkip);
    }
    // Cancel has no shown flag and is drawn in every state; it is only disabled once cancelling
    // has begun.
    button(rects.cancel, buttons.cancel, {}, fluent::kButtonStandard, st.phase != ops::kPhaseCancelling,
           kOperationCancel);

    // 15.
    compositor_.EndPopupDraw();
}

}  // namespace quorl::ui
