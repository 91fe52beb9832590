// The about and diagnostics settings page: five cards one below the other, each 12 DIP below the
// last, their heights fixed by what they hold.

#include "ui/view_model/settings_about_layout.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr float kCardGapDip = 12.0f;
constexpr float kButtonHeightDip = 32.0f;

// The program card: title, tagline, the info lines and the buttons line below them. Returns the
// card's bottom.
float LayoutProgramCard(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y, float s,
                        const fluent::Painter* painter) {
    const float lines = static_cast<float>(AboutInfoRowCount(vm, right - left, s));
    const float buttons = y + (66.0f + 26.0f * lines + 10.0f) * s;
    const float copyWidth = MeasureButtonOrDefault(painter, kCopyInfoId, s);
    out.copy_info_button = {left + 16.0f * s, buttons, left + 16.0f * s + copyWidth, buttons + kButtonHeightDip * s};
    const float projectLeft = out.copy_info_button.right + 8.0f * s;
    out.project_page_button = {projectLeft, buttons, projectLeft + MeasureButtonOrDefault(painter, kProjectPageId, s),
                               buttons + kButtonHeightDip * s};
    out.about_card = {left, y, right, buttons + 48.0f * s};
    return out.about_card.bottom;
}

// The card of the maker's other applications: a 64 DIP header and one 52 DIP row for each.
float LayoutMoreAppsCard(SettingsLayout& out, float left, float right, float y, float s) {
    for (size_t i = 0; i < out.more_apps_rows.size(); ++i) {
        const float top = y + (64.0f + 52.0f * static_cast<float>(i)) * s;
        out.more_apps_rows[i] = {left + 8.0f * s, top, right - 8.0f * s, top + 52.0f * s};
    }
    out.more_apps_card = {left, y, right, y + (64.0f + 104.0f + 8.0f) * s};
    return out.more_apps_card.bottom;
}

// The diagnostics card: the performance switch row and the three folder actions, stacked in a narrow
// column and side by side in a wide one.
float LayoutDiagnosticsCard(SettingsLayout& out, float left, float right, float y, float s,
                            const fluent::Painter* painter) {
    const float width = right - left;
    const bool narrow = width < kDiagnosticsWideDip * s;
    out.diagnostics_card = {left, y, right, y + (narrow ? 288.0f : 208.0f) * s};
    out.about_performance_row = {left + 8.0f * s, y + 86.0f * s, right - 8.0f * s, y + 142.0f * s};

    constexpr int32_t kTexts[3] = {kOpenDiagnosticsFolderId, kClearDiagnosticsId, kExportDiagnosticsId};
    if (narrow) {
        for (size_t i = 0; i < out.diagnostics_buttons.size(); ++i) {
            const float top = y + (152.0f + 40.0f * static_cast<float>(i)) * s;
            out.diagnostics_buttons[i] = {left + 16.0f * s, top, right - 16.0f * s, top + kButtonHeightDip * s};
        }
        return out.diagnostics_card.bottom;
    }
    float widths[3];
    float total = 0.0f;
    for (size_t i = 0; i < 3; ++i) {
        widths[i] = MeasureButtonOrDefault(painter, kTexts[i], s);
        total += widths[i];
    }
    // Three buttons that do not fit on their line share it equally, gaps included.
    if (total + 16.0f * s > width - 32.0f * s) std::fill(std::begin(widths), std::end(widths), (width - 48.0f * s) / 3.0f);
    const float top = y + 160.0f * s;
    float x = left + 16.0f * s;
    for (size_t i = 0; i < 3; ++i) {
        out.diagnostics_buttons[i] = {x, top, x + widths[i], top + kButtonHeightDip * s};
        x += widths[i] + 8.0f * s;
    }
    return out.diagnostics_card.bottom;
}

// The software-update card: the version and status lines, the automatic-check switch while an update
// service is configured, and the buttons line at the card's bottom. "Update and restart" goes under
// "Check for updates" when an update is offered and the two do not fit side by side.
float LayoutUpdateCard(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y, float s,
                       const fluent::Painter* painter) {
    const float maxWidth = std::max(right - left - 32.0f * s, 0.0f);
    const float checkWidth = std::min(MeasureButtonOrDefault(painter, kCheckForUpdatesId, s), maxWidth);
    const float updateWidth = std::min(MeasureButtonOrDefault(painter, kUpdateAndRestartId, s), maxWidth);
    const bool twoLines = vm.update_available && checkWidth + 8.0f * s + updateWidth > maxWidth;
    float height = 174.0f;
    if (vm.update_service_configured) height += 56.0f;
    if (twoLines) height += 40.0f;
    out.update_card = {left, y, right, y + height * s};
    if (vm.update_service_configured) {
        out.auto_check_row = {left + 8.0f * s, y + 106.0f * s, right - 8.0f * s, y + 162.0f * s};
    }
    const float line = out.update_card.bottom - (twoLines ? 88.0f : 48.0f) * s;
    const float buttonLeft = left + 16.0f * s;
    out.check_updates_button = {buttonLeft, line, buttonLeft + checkWidth, line + kButtonHeightDip * s};
    if (twoLines) {
        out.update_button = {buttonLeft, line + 40.0f * s, buttonLeft + updateWidth, line + 72.0f * s};
    } else {
        const float updateLeft = buttonLeft + checkWidth + 8.0f * s;
        out.update_button = {updateLeft, line, updateLeft + updateWidth, line + kButtonHeightDip * s};
    }
    return out.update_card.bottom;
}

// The height of the expanded version's notes: 4 DIP and, per line, 6 DIP above its wrapped height.
// A line that measures nothing (an empty one, or no painter) still takes 20 DIP.
float ExpandedNotesHeight(const ReleaseNote& note, float width, float s, const fluent::Painter* painter) {
    const float wrapWidth = std::max(width - 62.0f * s, 40.0f * s);
    float height = 4.0f * s;
    for (const std::wstring& line : note.lines) {
        float lineHeight = painter ? painter->MeasureSmallTextHeight(line, wrapWidth) : 0.0f;
        if (!(lineHeight > 0.0f)) lineHeight = 20.0f * s;
        height += 6.0f * s + lineHeight;
    }
    return height;
}

// "What's new": the "All releases" button in the header, one row per version, and the notes of the
// expanded version below its row. Returns the page's bottom.
float LayoutWhatsNewCard(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y, float s,
                         const fluent::Painter* painter) {
    const float releasesWidth = MeasureButtonOrDefault(painter, kAllReleasesId, s);
    out.all_releases_button = {right - 16.0f * s - releasesWidth, y + 14.0f * s, right - 16.0f * s, y + 46.0f * s};
    float o = y + 70.0f * s;
    if (vm.release_notes && !vm.release_notes->empty()) {
        const std::vector<ReleaseNote>& notes = *vm.release_notes;
        out.version_rows.reserve(notes.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            out.version_rows.push_back({left + 8.0f * s, o, right - 8.0f * s, o + 36.0f * s});
            o += 36.0f * s;
            if (static_cast<int64_t>(i) != vm.about_expanded_item) continue;
            const float height = ExpandedNotesHeight(notes[i], right - left, s, painter);
            out.expanded_notes = {left + 8.0f * s, o, right - 8.0f * s, o + height};
            o += height + 4.0f * s;
        }
    }
    out.whats_new_card = {left, y, right, o + 10.0f * s};
    return o + 34.0f * s;
}

}  // namespace

int32_t AboutInfoRowCount(const WindowViewModel& vm, float width, float scale) {
    const auto lines = static_cast<int32_t>(vm.about_lines.size());
    return width >= kAboutTwoColumnsDip * scale ? (lines + 1) / 2 : lines;
}

float LayoutSettingsAbout(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                          const fluent::Painter* painter) {
    const float s = scale;
    const float left = SettingsColumnLeft(out, s);
    const float right = SettingsColumnRight(out, s);
    float bottom = LayoutProgramCard(out, vm, left, right, y, s, painter);
    bottom = LayoutMoreAppsCard(out, left, right, bottom + kCardGapDip * s, s);
    bottom = LayoutDiagnosticsCard(out, left, right, bottom + kCardGapDip * s, s, painter);
    bottom = LayoutUpdateCard(out, vm, left, right, bottom + kCardGapDip * s, s, painter);
    float notesTop = bottom + kCardGapDip * s;
    // The settings controller's message stands between the update card and "What's new".
    if (!vm.index_move_message.empty()) notesTop += 44.0f * s;
    return LayoutWhatsNewCard(out, vm, left, right, notesTop, s, painter);
}

}  // namespace quorl::ui
