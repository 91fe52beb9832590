// The default-file-manager card of the general settings page: the switch row with its status chip,
// the attention box with the repair buttons while the switch needs them, the chips of what opens in
// Quorl, the Recycle Bin and other-apps rows, and the note with the try-it button.

#include "ui/view_model/settings_general_layout.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr int32_t kDescriptionText = 2461;
constexpr int32_t kOffText = 2468;
constexpr int32_t kOnText = 2469;
constexpr int32_t kNeedsAttentionText = 2470;
constexpr int32_t kNotAppliedText = 2471;
constexpr int32_t kRightNowExplorerText = 2472;
constexpr int32_t kTryAgainText = 2474;
constexpr int32_t kSwitchBackText = 2475;
constexpr int32_t kExperimentalText = 2480;
constexpr int32_t kKeepRunningOnlyText = 2484;
constexpr int32_t kNotKeptRunningText = 2485;
constexpr int32_t kWindowsChangedItText = 2488;
constexpr int32_t kRestoreText = 2489;
constexpr int32_t kRecycleBinDescriptionText = 2578;
constexpr int32_t kExternalAppsDescriptionText = 2467;
constexpr int32_t kTryItText = 2721;
constexpr int32_t kChangedYourMindText = 2722;
constexpr int32_t kDoneText = 2723;
constexpr int32_t kUseThisOneText = 2726;
// "Double-clicking folders and drives", "This PC", "Win + E and the taskbar icon".
constexpr int32_t kTargetTexts[3] = {2464, 1048, 2067};

// States in which the switch needs the user: 2 something was changed back, 3 a task runs or failed.
bool NeedsAttention(const WindowViewModel& vm) {
    return vm.default_manager_state == 2 || vm.default_manager_state == 3;
}

// The box with the message and the repair buttons, from y; returns the y below it.
float LayoutAttentionBox(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y, float s,
                         const fluent::Painter* painter) {
    const float width = right - left;
    const float messageHeight = WrappedTextHeightOrDefault(painter, DefaultManagerAttentionText(vm),
                                                           std::max(width - 92.0f * s, 40.0f * s), s, 42.0f);
    const bool hasRepair = vm.default_manager_attention;
    const bool hasSwitchBack = vm.default_manager_any_on;
    const float repairWidth =
        hasRepair ? MeasureButtonOrDefault(painter, DefaultManagerRepairTextId(vm), s, 96.0f) : 0.0f;
    const float switchBackWidth =
        hasSwitchBack ? MeasureButtonOrDefault(painter, kSwitchBackText, s, 200.0f) : 0.0f;

    const float bx = left + 68.0f * s;
    const float bRight = right - 28.0f * s;
    const bool twoLines = hasRepair && hasSwitchBack && bx + repairWidth + 8.0f * s + switchBackWidth > bRight;
    const float band = twoLines ? 72.0f * s : (hasRepair || hasSwitchBack ? 32.0f * s : 0.0f);

    const float boxTop = y + 4.0f * s;
    const float boxBottom = boxTop + 32.0f * s + messageHeight + (band > 0.0f ? 10.0f * s + band : 0.0f) + 12.0f * s;
    out.default_manager_attention_box = {left + 16.0f * s, boxTop, right - 16.0f * s, boxBottom};

    const float buttonTop = boxTop + 32.0f * s + messageHeight + 10.0f * s;
    if (hasRepair) {
        out.default_manager_actions[0] = {bx, buttonTop, std::min(bRight, bx + repairWidth), buttonTop + 32.0f * s};
    }
    if (hasSwitchBack) {
        const bool besideRepair = hasRepair && !twoLines;
        const float x = besideRepair ? out.default_manager_actions[0].right + 8.0f * s : bx;
        const float top = hasRepair && twoLines ? buttonTop + 40.0f * s : buttonTop;
        out.default_manager_actions[1] = {x, top, std::min(bRight, x + switchBackWidth), top + 32.0f * s};
    }
    return boxBottom + 12.0f * s;
}

// The chips of what opens in Quorl, 36 DIP high and 8 DIP apart in lines 44 DIP apart; returns the
// y below the last chip.
float LayoutTargetChips(SettingsLayout& out, float left, float right, float y, float s,
                        const fluent::Painter* painter) {
    const float start = left + 54.0f * s;
    const float end = right - 16.0f * s;
    float x = start;
    float lineTop = y;
    for (size_t i = 0; i < out.default_manager_target_chips.size(); ++i) {
        const float width = std::min(64.0f * s + MeasureButtonOrDefault(painter, kTargetTexts[i], s, 140.0f),
                                     end - start);
        if (x > start && x + width > end) {
            x = start;
            lineTop += 44.0f * s;
        }
        out.default_manager_target_chips[i] = {x, lineTop, x + width, lineTop + 36.0f * s};
        x += width + 8.0f * s;
    }
    return out.default_manager_target_chips.back().bottom + 6.0f * s;
}

// The note with the try-it button before it, from y; returns the y below the note's box.
float LayoutNote(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y, float s,
                 const fluent::Painter* painter) {
    y += 6.0f * s;
    const float boxTop = y;
    float line = y + 12.0f * s;
    float noteTop = y + 18.0f * s;
    float noteLeft = left + 54.0f * s;
    const float end = right - 16.0f * s;
    if (vm.integration_enabled && !NeedsAttention(vm)) {
        const float width = MeasureButtonOrDefault(painter, kTryItText, s, 180.0f);
        out.try_it_button = {left + 54.0f * s, line, std::min(end, left + 54.0f * s + width), line + 32.0f * s};
        line = out.try_it_button.bottom;
        // The note stands beside the button while 200 DIP remain for it there, else below it.
        if (end - (out.try_it_button.right + 12.0f * s) >= 200.0f * s) {
            noteLeft = out.try_it_button.right + 12.0f * s;
        } else {
            noteTop = line + 8.0f * s;
        }
    }
    // Room for the check mark before the note that confirms the switch was just turned on.
    if (vm.default_manager_just_enabled) noteLeft += 24.0f * s;
    const float noteHeight = WrappedTextHeightOrDefault(painter, LocalizedString(DefaultManagerNoteTextId(vm)),
                                                        std::max(end - noteLeft, 40.0f * s), s, 42.0f);
    out.default_manager_note = {noteLeft, noteTop, end, noteTop + noteHeight};
    out.default_manager_note_box = {left, boxTop, right, std::max(noteTop + noteHeight, line) + 14.0f * s};
    return out.default_manager_note_box.bottom;
}

}  // namespace

int32_t DefaultManagerChipTextId(const WindowViewModel& vm) {
    if (vm.default_manager_state == 3) return kNotAppliedText;
    if (vm.default_manager_state == 2) return kNeedsAttentionText;
    return vm.integration_enabled ? kOnText : kOffText;
}

int32_t DefaultManagerRepairTextId(const WindowViewModel& vm) {
    if (!vm.default_manager_attention) return 0;
    if (vm.default_manager_state == 3) return kTryAgainText;
    // The text of state 2 names another installed copy when one holds the integration; the button
    // then hands it to this one.
    return vm.default_manager_drift_text.empty() ? kRestoreText : kUseThisOneText;
}

int32_t DefaultManagerNoteTextId(const WindowViewModel& vm) {
    if (!vm.integration_enabled) return kRightNowExplorerText;
    if (vm.default_manager_just_enabled) return kDoneText;
    if (!vm.take_over_explorer_windows_saved) return kChangedYourMindText;
    if (!vm.keep_running_on_close) return kNotKeptRunningText;
    return vm.launch_on_startup ? kChangedYourMindText : kKeepRunningOnlyText;
}

std::wstring DefaultManagerAttentionText(const WindowViewModel& vm) {
    if (vm.default_manager_state == 3) {
        return vm.default_manager_text.empty() ? LocalizedString(kNotAppliedText) : vm.default_manager_text;
    }
    if (vm.default_manager_state == 2) {
        return vm.default_manager_drift_text.empty() ? LocalizedString(kWindowsChangedItText)
                                                     : vm.default_manager_drift_text;
    }
    return {};
}

float LayoutDefaultManagerCard(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y,
                               float scale, const fluent::Painter* painter) {
    const float s = scale;
    const float cardTop = y;

    // The switch row: title and description left of the status chip and the switch; when less than
    // 220 DIP would remain for them there, the chip moves under the description.
    const float chipWidth = MeasureChipOrDefault(painter, LocalizedString(DefaultManagerChipTextId(vm)), s, 96.0f);
    float textRight = right - 60.0f * s - 24.0f * s - chipWidth;
    const bool chipBelow = textRight - (left + 54.0f * s) < 220.0f * s;
    if (chipBelow) textRight = right - 72.0f * s;
    out.default_manager_text_right = textRight;
    const float descriptionHeight = WrappedTextHeightOrDefault(
        painter, LocalizedString(kDescriptionText), std::max(textRight - left - 54.0f * s, 40.0f * s), s, 42.0f);
    const float rowHeight =
        std::max(35.0f * s + descriptionHeight + (chipBelow ? 30.0f * s : 0.0f) + 14.0f * s, 64.0f * s);
    out.default_manager_switch_row = {left, y, right, y + rowHeight};
    if (chipBelow) {
        const float chipTop = y + 35.0f * s + descriptionHeight + 6.0f * s;
        out.default_manager_status_chip = {left + 54.0f * s, chipTop, left + 54.0f * s + chipWidth, chipTop + 22.0f * s};
    } else {
        out.default_manager_status_chip = {textRight + 12.0f * s, y + 21.0f * s, textRight + 12.0f * s + chipWidth,
                                           y + 43.0f * s};
    }
    y += rowHeight;

    if (NeedsAttention(vm)) y = LayoutAttentionBox(out, vm, left, right, y, s, painter);

    out.default_manager_targets_label = {left, y, right, y + 32.0f * s};
    y = LayoutTargetChips(out, left, right, out.default_manager_targets_label.bottom, s, painter);

    out.default_manager_also_label = {left, y, right, y + 32.0f * s};
    y = out.default_manager_also_label.bottom;
    out.recycle_bin_row =
        LayoutDescribedRow(left, right, y, right - 16.0f * s, LocalizedString(kRecycleBinDescriptionText), painter, s);
    out.external_apps_row = LayoutDescribedRow(left, right, out.recycle_bin_row.bottom, right - 16.0f * s,
                                               LocalizedString(kExternalAppsDescriptionText), painter, s);
    const float experimentalWidth = MeasureChipOrDefault(painter, LocalizedString(kExperimentalText), s, 60.0f);
    out.experimental_chip = {right - 16.0f * s - experimentalWidth, out.external_apps_row.top + 9.0f * s,
                             right - 16.0f * s, out.external_apps_row.top + 31.0f * s};
    y = out.external_apps_row.bottom;

    y = LayoutNote(out, vm, left, right, y, s, painter);
    out.default_manager_card = {left, cardTop, right, y};
    return y;
}

}  // namespace quorl::ui
