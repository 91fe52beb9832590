// The size column of a details row (a file's size with its optional size bar, or a folder's size
// states while the folder-size service works on it), and the row that stands for a content-search
// result whose page has not loaded yet.

#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ui_language.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/body_frame.h"
#include "ui/renderer/primitives.h"
#include "ui/renderer/size_states.h"
#include "ui/renderer/size_text_split.h"
#include "ui/renderer/text_fitting.h"
#include "ui/graphics/theme.h"
#include "ui/fluent/painter_colours.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

using fluent::paint_colours::WithAlpha;

// Times, colours and draws the size column, and draws the placeholder row. FolderSizeClock::Follow
// records when folders enter the calculating set; DrawSizeCell reads the elapsed time from that
// record, has FolderSizeStateOf choose text and colour, and then draws the calculating bar, the
// text and a file's size bar in that order. The cell recolours the body's shared secondary brush
// as it goes and puts the old colour back at the end. Follow has to run before Elapsed can report
// time for a new folder.
constexpr int32_t kTextLoading = 1131;
// The unit of a split size stands in the last 28 DIP of the cell, 4 DIP after the number's room.
constexpr float kUnitWidthDip = 28.0f;
constexpr float kUnitGapDip = 4.0f;
// The calculating bar: a pill at the right end of the cell.
constexpr float kCalculatingBarWidthDip = 46.0f;
constexpr float kCalculatingBarHeightDip = 9.0f;

// Whether a size text starts with a number: a decimal digit, or "≥" before a lower bound.
bool StartsWithNumber(std::wstring_view text) {
    // The empty number that SplitSizeText gives for a text without a space fails here, so such a
    // text is drawn whole.
    return !text.empty() && ((text.front() >= L'0' && text.front() <= L'9') || text.front() == L'\u2265');
}

}  // namespace

uint64_t SizeStateTicks() { return GetTickCount64(); }

bool FolderSizeClock::Follow(const std::unordered_set<std::wstring>& calculating, uint64_t nowMs) {
    std::erase_if(entered_, [&](const auto& entry) { return !calculating.contains(entry.first); });
    bool running = false;
    for (const std::wstring& name : calculating) {
        // try_emplace leaves an existing entry alone, so a folder already recorded keeps its first
        // tick and only a new one starts at nowMs.
        const uint64_t since = entered_.try_emplace(name, nowMs).first->second;
        // The comparison includes the timeout itself because FolderSizeStateOf gives up only
        // beyond it: at exactly 10000 ms the state has yet to change.
        if (nowMs - std::min(since, nowMs) <= kSizeCalculationTimeoutMs) running = true;
    }
    return running;
}

uint64_t FolderSizeClock::NextStillChange(uint64_t nowMs) const {
    uint64_t next = 0;
    for (const auto& [name, since] : entered_) {
        // A folder entered at tick 5000 is due at 5150 and 15001. Asked at 5150, the answer is
        // 15001, since only later ticks count. The extra 1 matches the strict comparison by which
        // a folder times out.
        for (const uint64_t due : {since + kCalculatingBarDelayMs, since + kSizeCalculationTimeoutMs + 1}) {
            if (due > nowMs && (next == 0 || due < next)) next = due;
        }
    }
    return next;
}

uint64_t FolderSizeClock::Elapsed(const std::wstring& name, uint64_t nowMs) const {
    const auto found = entered_.find(name);
    // An unknown folder reads as just queued, which is below both the bar's delay and the timeout.
    return found == entered_.end() ? 0 : nowMs - std::min(found->second, nowMs);
}

bool HasFolderSizeState(const PaneView& view, const std::wstring& name) {
    return view.folder_size_texts.contains(name) || view.folder_size_sets[kFolderSizeOfferedSet].contains(name) ||
           view.folder_size_sets[kFolderSizeCalculatingSet].contains(name);
}

FolderSizeState FolderSizeStateOf(const PaneView& view, const std::wstring& name, bool hovered, uint64_t elapsedMs,
                                  const std::wstring& clickToCalculate, const std::wstring& calculating,
                                  const Theme& theme) {
    FolderSizeState state;
    state.sizing = view.folder_size_sets[kFolderSizeCalculatingSet].contains(name);
    state.timedOut = state.sizing && elapsedMs > kSizeCalculationTimeoutMs;
    const bool clickable = view.folder_size_sets[kFolderSizeOfferedSet].contains(name) || state.timedOut;
    // A folder given up on drops its text even if the pane still holds one, so an old
    // "Calculating..." does not stay in the cell.
    if (!state.timedOut) {
        const auto text = view.folder_size_texts.find(name);
        if (text != view.folder_size_texts.end()) state.text = text->second;
    }
    // The order of these branches decides the look: the hover offer replaces any size text, and a
    // clickable folder never reaches the pulsing state.
    if (clickable && hovered) {
        state.text = clickToCalculate;
        state.colour = ThemeColour(theme, 23);
    } else if (!clickable && !calculating.empty() && state.text == calculating) {
        state.colour = ThemeColour(theme, 2);
        // The state is recognised by comparing the text itself, so the pane's text and the
        // caller's string must be identical. The check for an empty string keeps a blank cell from
        // counting as calculating.
        state.calculating = true;
    } else if (clickable) {
        state.colour = ThemeColour(theme, 2);
        state.colour.a *= 0.6f;
    } else if (view.folder_size_sets[kFolderSizeSecondarySet].contains(name)) {
        state.colour = ThemeColour(theme, 2);
    } else {
        state.colour = ThemeColour(theme, 1);
    }
    return state;
}

float CalculatingPulse(uint64_t nowMs) {
    // The remainder is taken on the integer ticks, so precision does not fall as the tick count
    // grows. At 300 ms the phase is 0.25 and the factor 0.725; at 600 ms it is 0.45.
    const double phase = static_cast<double>(nowMs % kCalculatingPulseMs) / static_cast<double>(kCalculatingPulseMs);
    return static_cast<float>(1.0 - (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * phase)) * 0.55);
}

float CalculatingBarFade(uint64_t elapsedMs, bool animations) {
    // Returning here also keeps the unsigned subtraction below from wrapping. After 250 ms the
    // fade is (250 - 150) / 200 = 0.5.
    if (elapsedMs < kCalculatingBarDelayMs) return 0.0f;
    if (!animations) return 1.0f;
    return std::min(static_cast<float>(elapsedMs - kCalculatingBarDelayMs) / kCalculatingBarFadeMs, 1.0f);
}

float CalculatingSweepCentre(float left, float width, uint64_t nowMs) {
    const float phase = static_cast<float>(nowMs % kCalculatingSweepMs) / static_cast<float>(kCalculatingSweepMs);
    // For left 100 and width 46 the centre starts at 54, is at 123 (the bar's middle) after 700 ms
    // and nears 192 at the end. The highlight reaches half a width to each side, so it is outside
    // the bar when the phase wraps and the jump back is not seen.
    return left - width + phase * 3.0f * width;
}

float SizeBarFraction(uint64_t bytes) {
    if (bytes == 0) return 0.02f;
    // One million bytes gives (6 - 3) / 8 = 0.375 of the cell.
    const double v = (std::log10(static_cast<double>(bytes)) - 3.0) * 0.125;
    return static_cast<float>(std::clamp(v, 0.02, 1.0));
}

void MainRenderer::DrawSizeCell(BodyFrame& frame, const BodyItemState& item, float x, float width) {
    if (!compositor || !compositor->deviceContext || item.row == nullptr || !frame.view || !frame.theme) return;
    ID2D1SolidColorBrush* secondary = bodySecondaryBrush.Get();
    if (!secondary) return;
    const PaneView& view = *frame.view;
    const Theme& theme = *frame.theme;
    const RowPresentation& row = *item.row;
    const float s = scale;
    const D2D1_RECT_F& r = item.item_rect;
    // The row's colour is kept before anything below changes the shared brush, and is restored
    // after the text.
    const D2D1_COLOR_F remembered = secondary->GetColor();

    // Files show their size in the colour the row left; folders the state of their size.
    std::wstring folderText;
    const std::wstring* text = &row.size_text;
    if (row.is_folder && HasFolderSizeState(view, row.name)) {
        // Without a clock the elapsed time stays 0, so the folder neither times out nor gets a
        // bar.
        const uint64_t elapsed = frame.size_clock ? frame.size_clock->Elapsed(row.name, frame.size_now_ms) : 0;
        FolderSizeState state = FolderSizeStateOf(view, row.name, item.hovered, elapsed, frame.click_to_calculate,
                                                  frame.calculating, theme);
        D2D1_COLOR_F colour = state.colour;
        if (state.calculating && frame.animations) {
            keepAnimatingBody = true;
            colour.a *= CalculatingPulse(frame.size_now_ms);
        }
        // The state's colour replaces the one the row left in the brush, so dimming is applied
        // here, on top of any pulse.
        if (item.dimmed) colour.a *= 0.55f;
        secondary->SetColor(colour);
        // The bar is drawn before the text so that the text lies over it.
        if (state.sizing && !state.timedOut && elapsed >= kCalculatingBarDelayMs && !highContrast && width > 0.0f) {
            DrawCalculatingBar(frame, r, x, width, CalculatingBarFade(elapsed, frame.animations));
        }
        // folderText is declared outside this block because text, and the views split from it
        // below, point into it until drawing is done.
        folderText = std::move(state.text);
        text = &folderText;
    }

    if (!text->empty()) {
        const auto [number, unit] = SplitSizeText(*text);
        const float unitWidth = kUnitWidthDip * s;
        // The split needs a cell wider than 1.8 unit widths (50.4 DIP) and a number that fits
        // beside the unit's 28 DIP. Other texts, such as "Click to calculate", are fitted and
        // right-aligned as one piece.
        if (StartsWithNumber(number) && width > 1.8f * unitWidth &&
            width - unitWidth >= MeasureText(number, kRowTextRole)) {
            DrawCellText(number, x, width - unitWidth, DWRITE_TEXT_ALIGNMENT_TRAILING, r);
            secondary->SetColor(WithAlpha(remembered, remembered.a * 0.72f));
            DrawCellText(unit, x + width - unitWidth + kUnitGapDip * s, unitWidth - kUnitGapDip * s,
                         DWRITE_TEXT_ALIGNMENT_LEADING, r);
        } else {
            const std::wstring shown =
                FitTextEnd(*text, width, [this](std::wstring_view t) { return MeasureText(t, kRowTextRole); });
            DrawCellText(shown, x, width, DWRITE_TEXT_ALIGNMENT_TRAILING, r);
        }
    }
    secondary->SetColor(remembered);

    if (listSizeBar && !row.is_folder && row.size > 0 && !highContrast) DrawSizeBar(r, x, width, row.size, theme);
}

// Relies on DrawSizeCell having checked the compositor, its device context and the theme.
void MainRenderer::DrawCalculatingBar(const BodyFrame& frame, const D2D1_RECT_F& item, float x, float width,
                                      float fade) {
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const Theme& theme = *frame.theme;
    const float s = scale;
    // In a cell narrower than 46 DIP the pill shrinks to the cell, and the sweep with it, as both
    // use barWidth.
    const float barWidth = std::min(kCalculatingBarWidthDip * s, width);
    const float right = x + width;
    const float left = right - barWidth;
    const float half = kCalculatingBarHeightDip * s / 2.0f;
    const float middle = (item.top + item.bottom) / 2.0f;
    const D2D1_ROUNDED_RECT pill = D2D1::RoundedRect(D2D1::RectF(left, middle - half, right, middle + half), half, half);
    const D2D1_COLOR_F& text = ThemeColour(theme, 1);
    const bool dark = frame.dark_by_red;
    if (ID2D1SolidColorBrush* track = SolidBrush(bodyFillBrush, WithAlpha(text, (dark ? 0.08f : 0.06f) * fade))) {
        dc->FillRoundedRectangle(pill, track);
    }
    if (!frame.animations) return;

    // The highlight that sweeps over the track; the bar goes without it when the brush cannot be made.
    const float centre = CalculatingSweepCentre(left, barWidth, frame.size_now_ms);
    // Both outer stops are transparent and the brush clamps, so nothing is added beyond the
    // highlight's band.
    const D2D1_GRADIENT_STOP stops[] = {
        {0.0f, WithAlpha(text, 0.0f)},
        {0.5f, WithAlpha(text, (dark ? 0.07f : 0.06f) * fade)},
        {1.0f, WithAlpha(text, 0.0f)},
    };
    ComPtr<ID2D1GradientStopCollection> collection;
    ComPtr<ID2D1LinearGradientBrush> sweep;
    if (FAILED(dc->CreateGradientStopCollection(stops, 3, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection)) ||
        FAILED(dc->CreateLinearGradientBrush(
            D2D1::LinearGradientBrushProperties(D2D1::Point2F(centre - barWidth / 2.0f, 0.0f),
                                                D2D1::Point2F(centre + barWidth / 2.0f, 0.0f)),
            collection.Get(), &sweep))) {
        return;
    }
    // Filling the same pill keeps the highlight inside the rounded ends.
    dc->FillRoundedRectangle(pill, sweep.Get());
}

void MainRenderer::DrawSizeBar(const D2D1_RECT_F& item, float x, float width, uint64_t bytes, const Theme& theme) {
    // Written as a negation so that a width that is not a number is turned away too.
    if (!(width > 0.0f)) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    const float fraction = SizeBarFraction(bytes);
    const float height = std::max(2.0f * s, 1.0f);
    const float top = item.bottom - 5.0f * s;
    const D2D1_COLOR_F& accent = ThemeColour(theme, 23);
    // The value grows from the right edge, under the right-aligned size.
    FillRoundedRect(dc, SolidBrush(bodyFillBrush, WithAlpha(accent, 0.14f)), x, top, width, height, height / 2.0f);
    // With a fraction of 0.375 and a width of 80, the filled part starts 50 from the left and is
    // 30 wide, ending at the cell's right edge.
    FillRoundedRect(dc, SolidBrush(bodyFillBrush, WithAlpha(accent, 0.7f)), x + (1.0f - fraction) * width, top,
                    fraction * width, height, height / 2.0f);
}

void MainRenderer::DrawLoadingRow(const D2D1_RECT_F& item, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    IDWriteTextFormat* format = compositor->secondaryFormat.Get();
    ID2D1SolidColorBrush* brush = SolidBrush(bodySecondaryBrush, ThemeColour(theme, 2));
    if (!format || !brush) return;
    const float s = scale;
    // The text format belongs to the compositor and is shared, so its paragraph alignment is kept
    // and put back after the row is drawn.
    const DWRITE_PARAGRAPH_ALIGNMENT paragraph = format->GetParagraphAlignment();
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    DrawTrimmedText(compositor->deviceContext.Get(), compositor->dwriteFactory.Get(), format, brush,
                    LocalizedString(kTextLoading), item.left + 40.0f * s, item.top, item.right - item.left - 40.0f * s,
                    item.bottom - item.top);
    format->SetParagraphAlignment(paragraph);
}

}  // namespace quorl::ui
