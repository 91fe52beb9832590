// The duplicate files settings page: the scan card, the progress box, the group cards and the button
// that deletes every group's extras, one below the other.

#include "ui/settings_duplicates_layout.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr float kButtonHeightDip = 32.0f;

float ButtonWidth(const fluent::Painter* painter, int32_t textId, float s) {
    return MeasureButtonOrDefault(painter, LocalizedString(textId), s);
}

// One chip per drive, flowing in lines 36 DIP apart between left + 16 and right − 16 DIP. Returns the
// top of the last line.
float LayoutDriveChips(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float top, float s,
                       const fluent::Painter* painter) {
    const float minX = left + 16.0f * s;
    const float maxX = right - 16.0f * s;
    float x = minX;
    float line = top;
    out.drive_chips.reserve(vm.duplicate_drives.size());
    for (const DuplicateDriveRow& drive : vm.duplicate_drives) {
        // A label longer than the line keeps to the line, so that its chip stays inside the card.
        const float w = std::max(std::min(MeasureButtonOrDefault(painter, drive.label, s), maxX - minX), 48.0f * s);
        if (x > minX && x + w > maxX) {
            x = minX;
            line += 36.0f * s;
        }
        out.drive_chips.push_back({x, line, x + w, line + kButtonHeightDip * s});
        x += w + 8.0f * s;
    }
    return line;
}

// The scan card from the scope tabs' line to the Scan and Cancel buttons; returns the buttons' line.
float LayoutScanCard(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y, float s,
                     const fluent::Painter* painter) {
    const float tabs = y + 40.0f * s;
    // The scope tabs and the size chips share three columns 8 DIP apart inside the card's 16 DIP
    // padding.
    const float segment = (right - left - 48.0f * s) / 3.0f;
    const auto column = [&](size_t i) { return left + 16.0f * s + static_cast<float>(i) * (segment + 8.0f * s); };
    for (size_t i = 0; i < out.scope_tabs.size(); ++i) {
        out.scope_tabs[i] = {column(i), tabs, column(i) + segment, tabs + 36.0f * s};
    }

    float row = tabs + 48.0f * s;
    if (vm.duplicate_scan_scope == kDuplicateScopeFolder) {
        // The chosen folder's text is drawn left of the button.
        const float browseWidth = ButtonWidth(painter, kDuplicatesBrowseId, s);
        out.browse_folder_button = {right - 16.0f * s - browseWidth, row, right - 16.0f * s, row + kButtonHeightDip * s};
        row += 44.0f * s;
    } else if (vm.duplicate_scan_scope == kDuplicateScopeDrive) {
        row = LayoutDriveChips(out, vm, left, right, row, s, painter) + 40.0f * s;
    }

    const float sizes = row + 48.0f * s;
    for (size_t i = 0; i < out.min_size_chips.size(); ++i) {
        out.min_size_chips[i] = {column(i), sizes, column(i) + segment, sizes + kButtonHeightDip * s};
    }

    const float buttons = sizes + 44.0f * s;
    const float scanLeft = left + 16.0f * s;
    out.scan_button = {scanLeft, buttons, scanLeft + ButtonWidth(painter, kDuplicatesScanId, s),
                       buttons + kButtonHeightDip * s};
    const float cancelLeft = out.scan_button.right + 8.0f * s;
    out.cancel_scan_button = {cancelLeft, buttons, cancelLeft + ButtonWidth(painter, kDuplicatesCancelId, s),
                              buttons + kButtonHeightDip * s};
    out.duplicates_scan_card = {left, tabs - 12.0f * s, right, buttons + 48.0f * s};
    return buttons;
}

// The group cards from y: a header, one 32 DIP line per file and the "Delete extras" line. Returns
// the y below the last card and its gap.
float LayoutGroupCards(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y, float s,
                       const fluent::Painter* painter) {
    const std::vector<DuplicateGroupRow>& groups = vm.duplicate_groups;
    out.duplicate_group_cards.reserve(groups.size());
    out.group_delete_buttons.reserve(groups.size());
    // Measured once: every group's button carries the same text.
    const float deleteWidth = ButtonWidth(painter, kDeleteExtrasId, s);
    const float bandTop = out.viewport.top - kDuplicateFileBandDip * s;
    const float bandBottom = out.content_column.bottom + kDuplicateFileBandDip * s;
    for (size_t g = 0; g < groups.size(); ++g) {
        const size_t n = groups[g].files.size();
        const float files = 32.0f * static_cast<float>(n) * s;
        const float bottom = y + 96.0f * s + files;
        out.duplicate_group_cards.push_back({left, y, right, bottom});
        out.group_delete_buttons.push_back(
            {right - 16.0f * s - deleteWidth, y + 56.0f * s + files, right - 16.0f * s, y + 88.0f * s + files});
        if (bottom > bandTop && y < bandBottom && n > 0) {
            const size_t total = out.item_keep_boxes.size() + n;
            out.item_keep_boxes.reserve(total);
            out.item_keep_groups.reserve(total);
            out.item_keep_files.reserve(total);
            out.item_rows.reserve(total);
            out.item_row_groups.reserve(total);
            out.item_row_files.reserve(total);
            for (size_t f = 0; f < n; ++f) {
                const float rowTop = y + (48.0f + 32.0f * static_cast<float>(f)) * s;
                const float rowBottom = rowTop + kButtonHeightDip * s;
                out.item_keep_boxes.push_back({left + 16.0f * s, rowTop, left + 104.0f * s, rowBottom});
                out.item_keep_groups.push_back(static_cast<int32_t>(g));
                out.item_keep_files.push_back(static_cast<int32_t>(f));
                out.item_rows.push_back({left + 108.0f * s, rowTop, right - 16.0f * s, rowBottom});
                out.item_row_groups.push_back(static_cast<int32_t>(g));
                out.item_row_files.push_back(static_cast<int32_t>(f));
            }
        }
        y = bottom + 12.0f * s;
    }
    return y;
}

}  // namespace

const std::wstring& DuplicateDeleteAllLabel(const WindowViewModel& vm) {
    return vm.duplicate_delete_all_text.empty() ? LocalizedString(kDeleteAllExtrasId) : vm.duplicate_delete_all_text;
}

float LayoutSettingsDuplicates(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                               const fluent::Painter* painter) {
    const float s = scale;
    const float left = SettingsColumnLeft(out, s);
    const float right = SettingsColumnRight(out, s);
    y = LayoutScanCard(out, vm, left, right, y, s, painter) + 84.0f * s;
    if (vm.duplicate_running) {
        out.progress_box = {left, y, right, y + 72.0f * s};
        y += 84.0f * s;
    }
    // The result's text is drawn in the 36 DIP above the groups.
    if (!vm.duplicate_result_text.empty()) y += 36.0f * s;
    y = LayoutGroupCards(out, vm, left, right, y, s, painter);
    if (vm.duplicate_can_delete_all) {
        out.delete_all_button = {left, y, left + MeasureButtonOrDefault(painter, DuplicateDeleteAllLabel(vm), s),
                                 y + kButtonHeightDip * s};
        y += 48.0f * s;
    }
    return y;
}

}  // namespace quorl::ui
