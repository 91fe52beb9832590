// The status bar: its layout, shared with the window's hit test, and its drawing.

#include "ui/renderer/status_bar.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/path_text.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter_colours.h"
#include "ui/renderer/chrome_draw.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using namespace chrome;  // the theme colour numbers

// The percentage is negative while unknown, so a known 0 percent counts as data and an unknown one
// does not. Layout and drawing both use this test to decide whether the selection summary must
// stop at the activity rectangle.
bool HasOperationData(const StatusView& status) {
    return status.loading || !status.task_text.empty() || status.task_progress >= 0.0f;
}

// The info text for the window width: the short form in a window below 1100 DIP.
const std::wstring& InfoText(const StatusView& status, const D2D1_RECT_F& client, float s) {
    // The limit grows with the scale: at 1.5 the short form is chosen below 1650 pixels. The right
    // edge stands for the width, which holds for a client rectangle that begins at 0.
    return client.right < 1100.0f * s ? status.perf_text2 : status.perf_text;
}

// A missing factory or format gives width 0, so callers add their paddings without testing for
// either one.
float Width(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& text) {
    return factory && format ? MeasureTextWidthCached(factory, format, text) : 0.0f;
}

// An unused rectangle gives 0, and one whose right edge lies left of its left edge gives a
// negative width, so callers compare or clamp the result.
float RectWidth(const D2D1_RECT_F& r) { return r.right - r.left; }

}  // namespace

// LayoutStatusBar and DrawStatusBar both branch on this test, which keeps the drawn parts matched
// to the rectangles laid out for them.
bool StatusShowsProgressGroup(const StatusView& status) { return status.loading || status.task_is_background; }

// Works inwards from the right end: `reserve` starts as the plain pad and grows with each part
// placed there, so a step that reads it must come after the steps that add to it. The centred
// group comes last and replaces the activity and button rectangles set before.
StatusBarLayout LayoutStatusBar(const WindowViewModel& vm, const D2D1_RECT_F& client, float s, float height,
                                IDWriteFactory* factory, IDWriteTextFormat* format) {
    const StatusView& status = vm.status;
    StatusBarLayout out;
    out.bar = D2D1_RECT_F{client.left, client.bottom - height, client.right, client.bottom};
    out.pad = out.reserve = 12.0f * s;
    const bool shown = StatusShowsProgressGroup(status);
    const bool measuring = factory != nullptr && format != nullptr;
    const bool cancel = status.progress_visible;

    const std::wstring* right = nullptr;
    bool rightIsHint = false;
    if (!shown) {
        // One text at most takes the right end, and the info text wins over the hint.
        // DrawStatusBar makes the same choice again, so both places have to change together.
        if (!status.perf_text.empty()) {
            right = &InfoText(status, client, s);
        } else if (!status.hint_text.empty()) {
            right = &status.hint_text;
            rightIsHint = true;
        }
    }
    if (right && measuring) {
        // The text gets at most half the client width, then the pad is added. At scale 1 in a 1200
        // pixel client, a text of 200 gives min(216, 600) + 12 = 228, and one of 700 gives 612.
        out.reserve = std::min(Width(factory, format, *right) + 16.0f * s, client.right * 0.5f) + 12.0f * s;
    }
    // The badge and the cancel button end at the same right edge, so the badge gives way while the
    // button is present.
    if (rightIsHint && !status.hint_action.empty() && !cancel && measuring) {
        const float o = Width(factory, format, status.hint_action) + 16.0f * s;
        // An action text 60 pixels wide at scale 1 makes a badge of 76, and `reserve` grows by 84
        // with the gap of 8.
        out.reserve += 8.0f * s + o;
        out.badge = D2D1_RECT_F{std::max(client.right - out.pad - o, client.left), out.bar.top + 5.0f * s,
                                client.right - out.pad, out.bar.bottom - 5.0f * s};
    }
    if (cancel) {
        // In a very narrow window the left edge stops at the client's left edge instead of passing
        // it.
        out.button = D2D1_RECT_F{std::max(client.right - out.pad - 22.0f * s, client.left), out.bar.top + 2.0f * s,
                                 client.right - out.pad, out.bar.bottom - 2.0f * s};
        out.reserve += 8.0f * s + 22.0f * s;
    }
    if (HasOperationData(status)) {
        // Read after the last addition to `reserve`, so the right edge stays clear of the text,
        // the badge and the button. The place begins further left when the button takes room.
        out.activity = D2D1_RECT_F{client.right * (cancel ? 0.4f : 0.48f), out.bar.top, client.right - out.reserve,
                                   out.bar.bottom};
    }
    if (shown) {
        // The button's 22 DIP and the 8 DIP gap before it count as part of the group, so both are
        // centred together with the text and the bar.
        const float o = cancel ? 30.0f * s : 0.0f;
        const std::wstring& text = status.loading ? status.progress_text : status.task_text;
        // The 112 DIP hold the bar, its gap and a small margin. At scale 1 in a 1200 pixel client,
        // a text of 200 without a button gives a group of 312 from 444 to 756.
        const float r = std::min(Width(factory, format, text) + 112.0f * s + o,
                                 std::max(client.right - client.left - 2.0f * out.pad, 0.0f));
        const float x = (client.right + client.left - r) / 2.0f;
        out.activity = D2D1_RECT_F{x, out.bar.top, x + r - o, out.bar.bottom};
        if (cancel) {
            // Moves the button from the bar's right end to the group's. With the text of 200 from
            // above, the group is 342 wide from 429, the activity ends at 741 and the button spans
            // 749 to 771.
            out.button = D2D1_RECT_F{x + r - o + 8.0f * s, out.bar.top + 2.0f * s, x + r, out.bar.bottom - 2.0f * s};
        }
    }
    return out;
}

// The state moves on only when this is called, so the done mark needs further frames to fade and
// vanish. After a busy period the mark stands in full for 1600 ms, fades over the next 300 ms when
// animations are on, and is then forgotten.
OperationIndicatorLook StepOperationIndicator(OperationIndicatorState& state, bool busy, float percentage,
                                              bool withMessage, uint64_t now, bool animationsOn) {
    OperationIndicatorLook look;
    if (busy) {
        state.wasBusy = true;
        // A new busy period drops a done mark that is still showing, so the next completion starts
        // its own count.
        state.completedAt = 0;
        look.phase = OperationPhase::kBusy;
        look.indeterminate = percentage < 0.0f;
        look.presence = 1.0f;
        return look;
    }
    // Taken once per busy period, on the first step after it, because the flag is cleared here.
    if (state.wasBusy) {
        state.wasBusy = false;
        // With a detail message no done mark is started: the zero makes the next test return the
        // empty look.
        state.completedAt = withMessage ? 0 : now;
        state.animationsEnabled = animationsOn;
    }
    if (state.completedAt == 0) return look;
    // A clock that went back counts as just finished.
    const uint64_t since = now >= state.completedAt ? now - state.completedAt : 0;
    if (since < 1600) {
        look.phase = OperationPhase::kDone;
        look.presence = 1.0f;
    } else if (state.animationsEnabled && since < 1900) {
        // The fade is cubic and drops quickly at first: 1750 ms after the end, t is 0.5 and the
        // presence is 0.125.
        const float t = std::clamp(static_cast<float>(since - 1600) / 300.0f, 0.0f, 1.0f);
        look.phase = OperationPhase::kDone;
        look.presence = (1.0f - t) * (1.0f - t) * (1.0f - t);
    } else {
        // Without animations this is reached at 1600 ms, so the mark disappears at once. The look
        // returned is the empty one.
        state.completedAt = 0;
    }
    return look;
}

SpinnerArc OperationSpinnerArc(float percentage, uint64_t now) {
    // 250 ms into a second the arc starts at 90 degrees.
    if (percentage < 0.0f) return SpinnerArc{static_cast<float>(now % 1000) * 0.36f, 90.0f};
    // 25 percent gives 90 degrees, 2 percent would give 7.2 and is raised to 12, and values above
    // 100 stay at the full circle.
    return SpinnerArc{0.0f, std::max(12.0f, std::clamp(percentage / 100.0f, 0.0f, 1.0f) * 360.0f)};
}

void MainRenderer::DrawStatusBar(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    const StatusView& status = vm.status;
    const float s = scale;
    const float H = statusBarHeight;
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    IDWriteTextFormat* format = compositor->smallFormat.Get();
    const StatusBarLayout L = LayoutStatusBar(vm, client, s, H, factory, format);
    const bool shown = StatusShowsProgressGroup(status);
    const D2D1_COLOR_F& secondary = ThemeColour(theme, kSecondaryText);
    const D2D1_COLOR_F& accent = ThemeColour(theme, kAccent);

    // The location, then the selection summary after it.
    const std::wstring location = PlainPathsInText(status.count_text);
    // The location may reach 30 percent of the client width, or 16 DIP before a centred group that
    // starts earlier. The pad comes off because the text itself starts at the pad.
    float a = client.right * 0.3f;
    if (shown && L.activity.left - 16.0f * s < a) a = L.activity.left - 16.0f * s;
    a -= L.pad;
    const float w1 = std::min(Width(factory, format, location), std::max(a, 0.0f));
    chrome::TrimmedText(*this, format, location, chrome::Box(L.pad, L.bar.top, w1, H), secondary);

    const float x = w1 + L.pad + 16.0f * s;
    // The summary ends before the operation's place when there is one, else before the part
    // reserved at the right end.
    const float e = HasOperationData(status) ? L.activity.left : client.right - L.reserve;
    chrome::TrimmedText(*this, format, status.selection_text,
                        chrome::Box(x, L.bar.top, std::max(e - 16.0f * s - x, 0.0f), H), secondary);

    if (status.progress_visible) {
        const D2D1_COLOR_F fill = vm.hover_element == static_cast<int32_t>(ElementId::StatusCancelSearch)
                                      ? ThemeColour(theme, kHoverFill)
                                      : D2D1_COLOR_F{0, 0, 0, 0};
        DrawIconButton(L.button, theme, fill, L"\uE711", L"\u00D7", secondary, 0.62f);
    }

    if (!shown) {
        if (!status.perf_text.empty()) {
            const std::wstring& text = InfoText(status, client, s);
            // The same width as in LayoutStatusBar. The box starts at the reserve's left edge and
            // leaves out the pad and any button, so the trailing text ends clear of both.
            const float width = std::min(Width(factory, format, text) + 16.0f * s, client.right * 0.5f);
            chrome::AlignedText(*this, format, text, chrome::Box(client.right - L.reserve, L.bar.top, width, H),
                                secondary, DWRITE_TEXT_ALIGNMENT_TRAILING);
        } else if (!status.hint_text.empty()) {
            // The layout leaves this rectangle at zero unless it placed a badge, so its width
            // tells whether there is one to draw.
            const bool badge = RectWidth(L.badge) > 0.0f;
            const float d = status.progress_visible ? RectWidth(L.button) + 8.0f * s : 0.0f;
            const float f = badge ? RectWidth(L.badge) + 8.0f * s : 0.0f;
            chrome::AlignedText(
                *this, format, status.hint_text,
                chrome::Box(client.right - L.reserve, L.bar.top, std::max(L.reserve - L.pad - d - f, 0.0f), H),
                secondary, DWRITE_TEXT_ALIGNMENT_TRAILING);
            if (badge) {
                const bool hovered = vm.hover_element == static_cast<int32_t>(ElementId::StatusSideText);
                FillRoundedRect(compositor->deviceContext.Get(),
                                painter.SharedBrush(fluent::paint_colours::ScaleAlpha(accent, hovered ? 0.26f : 0.14f)), L.badge.left,
                                L.badge.top, RectWidth(L.badge), L.badge.bottom - L.badge.top, 5.0f * s);
                chrome::AlignedText(*this, format, status.hint_action, L.badge, accent, DWRITE_TEXT_ALIGNMENT_CENTER);
            }
        }
    }

    if (shown) {
        const std::wstring& text = status.loading ? status.progress_text : status.task_text;
        // The two sources use different units: a fraction for a search, a percentage for a task.
        // Dividing keeps a negative value negative, so an unknown task percentage still counts as
        // unknown below.
        const float value = status.loading ? status.progress : status.task_progress / 100.0f;
        const float I = std::max(RectWidth(L.activity), 0.0f);
        // The bar takes 30 percent of the group, at most 100 DIP. For a group of 312 pixels at
        // scale 1 it is 93.6 wide, and a text of 200 begins 10.4 pixels inside the group's left
        // edge.
        const float b = std::min(0.3f * I, 100.0f * s);
        const float g = std::min(I - b, 8.0f * s);
        const float M = std::min(std::max(I - b - g, 0.0f), Width(factory, format, text));
        const float X = L.activity.right - b;
        const float textX = std::max(X - g - M, L.activity.left);
        chrome::TrimmedText(*this, format, text, chrome::Box(textX, L.bar.top, M, H), accent);
        fluent::ProgressSpec bar;
        bar.rect = D2D1_RECT_F{X, L.bar.top, std::min(X + b, L.activity.right), L.bar.top + H};
        bar.value = std::clamp(value, 0.0f, 1.0f);
        bar.indeterminate = value < 0.0f;
        // The phase runs from 0 to 1 every 1952 ms by the system's tick count, so the bar's speed
        // does not depend on the frame rate.
        bar.phase = static_cast<float>(GetTickCount64() % 1952) / 1952.0f;
        painter.DrawProgressBar(bar);
    } else if (!status.task_text.empty() || status.task_progress >= 0.0f || status.op_running) {
        DrawOperationIndicator(vm, D2D1_RECT_F{L.activity.left, L.bar.top, L.activity.right, L.bar.top + H}, theme);
    } else {
        // Nothing is left to show, so the busy flag and the done mark are forgotten. A flag left
        // set would make the next text appear with a done mark for an operation that ended long
        // before.
        statusWasBusy = false;
        statusCompletionMs = 0;
    }
}

// Copies the indicator's members into a state, steps it, and writes it back before anything is
// drawn. The pill is anchored at the area's right edge and grows to the left.
void MainRenderer::DrawOperationIndicator(const WindowViewModel& vm, const D2D1_RECT_F& area, const Theme& theme) {
    const StatusView& status = vm.status;
    const uint64_t now = GetTickCount64();
    OperationIndicatorState state{statusWasBusy, statusCompletionMs, statusAnimationsEnabled};
    // The system's animation setting is read once, as a busy period ends.
    const bool ending = statusWasBusy && !status.op_running;
    const OperationIndicatorLook look =
        StepOperationIndicator(state, status.op_running, status.task_progress, status.op_has_detail, now,
                               ending ? AnimationsEnabled() : statusAnimationsEnabled);
    statusWasBusy = state.wasBusy;
    statusCompletionMs = state.completedAt;
    statusAnimationsEnabled = state.animationsEnabled;
    // Only the arc without a percentage depends on the time; a known percentage gives the same
    // picture until it changes.
    statusSpinnerRunning = look.phase == OperationPhase::kBusy && look.indeterminate;
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();

    const float s = scale;
    const bool dark = vm.dark_theme;
    const bool busy = look.phase == OperationPhase::kBusy;
    const bool done = look.phase == OperationPhase::kDone;
    const float c = look.presence;
    const float y0 = (area.top + area.bottom) / 2.0f;
    const float ph = std::min(22.0f * s, area.bottom - area.top - 4.0f * s);
    const float m = 10.0f * s * c;
    // The mark's width, its gap and the margins all shrink with the presence, so the pill closes
    // around the text while it fades.
    const float o = busy ? 12.0f * s : done ? 12.0f * s * c : 0.0f;
    const float t = busy ? 1.0f : done ? c : 0.0f;
    const float lead = 7.0f * s * c;
    const float gap = 6.0f * s * t;
    IDWriteTextFormat* format = compositor->smallFormat.Get();
    const float tw = Width(compositor->dwriteFactory.Get(), format, status.task_text);
    // Busy at scale 1 with a text of 100: 7 + 12 + 6 + 100 + 10 + 1 = 136 pixels. The text box
    // below then comes to 102, enough to show the text untrimmed.
    const float W = std::min(lead + o + gap + tw + m + 1.0f, std::max(area.right - area.left, 0.0f));
    const float x0 = area.right - W;
    const D2D1_COLOR_F& accent = ThemeColour(theme, kAccent);
    const D2D1_COLOR_F& text = ThemeColour(theme, kText);

    if (c > 0.0f) {
        const bool hovered = vm.hover_element == static_cast<int32_t>(ElementId::StatusOperations);
        // The done tint takes precedence over the hover tint, and it is the one that fades with
        // the presence.
        const float alpha = done      ? (dark ? 0.24f : 0.14f) * c
                            : hovered ? (dark ? 0.12f : 0.08f)
                                      : (dark ? 0.07f : 0.045f);
        FillRoundedRect(dc, painter.SharedBrush(fluent::paint_colours::ScaleAlpha(done ? accent : text, alpha)), x0, y0 - ph / 2.0f, W, ph,
                        ph / 2.0f);
    }
    float x = x0 + lead;
    // Under half a pixel the mark is left out together with its gap.
    if (o > 0.5f) {
        const float e = o / 2.0f;
        if (done) {
            DrawIconGlyph(x - 2.0f * s, y0 - e - 2.0f * s, o + 4.0f * s, o + 4.0f * s, L"\uE73E", L"\u2713",
                          fluent::paint_colours::ScaleAlpha(accent, std::max(c, 0.0f)), 0.82f);
        } else {
            const D2D1_POINT_2F centre{x + e, y0};
            // At 12 DIP the radius is 5 DIP, so with half the 1.75 DIP stroke the ring reaches
            // 5.875 and stays inside the mark's 6.
            const float radius = e - s;
            if (ID2D1SolidColorBrush* track = painter.SharedBrush(fluent::paint_colours::ScaleAlpha(text, dark ? 0.2f : 0.16f))) {
                dc->DrawEllipse(D2D1_ELLIPSE{centre, radius, radius}, track, 1.75f * s);
            }
            const SpinnerArc arc = OperationSpinnerArc(status.task_progress, now);
            DrawArc(dc, painter.SharedBrush(accent), centre, radius, arc.start, arc.sweep, 1.75f * s);
        }
        x += gap + o;
    }
    // The detail message of an operation that has ended is written in the secondary colour; other
    // texts here use the accent.
    const bool quiet = status.op_has_detail && !status.op_running;
    chrome::TrimmedText(*this, format, status.task_text,
                        chrome::Box(x, area.top, std::max(area.right - x - m + 1.0f, 0.0f), statusBarHeight),
                        quiet ? ThemeColour(theme, kSecondaryText) : accent);
}

}  // namespace quorl::ui
