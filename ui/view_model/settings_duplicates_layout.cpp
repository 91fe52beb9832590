// The duplicate files settings page: the scan card, the progress box, the group cards and the button
// that deletes every group's extras, one below the other.

#include "ui/view_model/settings_duplicates_layout.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr float kButtonHeightDip = 32.0f;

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
        const float browseWidth = MeasureButtonOrDefault(painter, kDuplicatesBrowseId, s);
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
    out.scan_button = {scanLeft, buttons, scanLeft + MeasureButtonOrDefault(painter, kDuplicatesScanId, s),
                       buttons + kButtonHeightDip * s};
    const float cancelLeft = out.scan_button.right + 8.0f * s;
    out.cancel_scan_button = {cancelLeft, buttons, cancelLeft + MeasureButtonOrDefault(painter, kDuplicatesCancelId, s),
                              buttons + kButtonHeightDip * s};
    out.duplicates_scan_card = {left, tabs - 12.0f * s, right, buttons + 48.0f * s};
    return buttons;
}

// Where a group's card ends: a 48 DIP header, one 32 DIP line per file and the 48 DIP line of its
// button.
float GroupCardBottom(float top, size_t files, float s) {
    return top + 96.0f * s + 32.0f * static_cast<float>(files) * s;
}

// The band of the page in which a group's files are laid out: the viewport widened by 64 DIP above
// and below.
struct FileBand {
    float top = 0.0f;
    float bottom = 0.0f;
    bool Holds(float cardTop, float cardBottom) const { return cardBottom > top && cardTop < bottom; }
};

// The groups whose cards reach into the band, [first, end), and how many files they hold. Cards
// only go down the page, so those groups follow each other.
struct GroupsInBand {
    size_t first = 0;
    size_t end = 0;
    size_t files = 0;
};

GroupsInBand FindGroupsInBand(const std::vector<DuplicateGroupRow>& groups, float y, const FileBand& band, float s) {
    GroupsInBand found;
    for (size_t g = 0; g < groups.size() && y < band.bottom; ++g) {
        const float bottom = GroupCardBottom(y, groups[g].files.size(), s);
        if (band.Holds(y, bottom)) {
            if (found.end == 0) found.first = g;
            found.end = g + 1;
            found.files += groups[g].files.size();
        }
        y = bottom + 12.0f * s;
    }
    return found;
}

// The group cards from y, each with its "Delete extras" button and, inside the band, a keep switch
// and an open row per file. Returns the y below the last card and its gap.
float LayoutGroupCards(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float y, float s,
                       const fluent::Painter* painter) {
    const std::vector<DuplicateGroupRow>& groups = vm.duplicate_groups;
    out.duplicate_group_cards.resize(groups.size());
    out.group_delete_buttons.resize(groups.size());
    const FileBand band{out.viewport.top - kDuplicateFileBandDip * s,
                        out.content_column.bottom + kDuplicateFileBandDip * s};
    // The file vectors take their final size at once and are filled in place: a long result lays
    // out only the files of the few groups in the band, and those without a check per element.
    const GroupsInBand inBand = FindGroupsInBand(groups, y, band, s);
    const size_t files = inBand.files;
    out.item_keep_boxes.resize(files);
    out.item_keep_groups.resize(files);
    out.item_keep_files.resize(files);
    out.item_rows.resize(files);
    out.item_row_groups.resize(files);
    out.item_row_files.resize(files);
    D2D1_RECT_F* keepBox = out.item_keep_boxes.data();
    int32_t* keepGroup = out.item_keep_groups.data();
    int32_t* keepFile = out.item_keep_files.data();
    D2D1_RECT_F* row = out.item_rows.data();
    int32_t* rowGroup = out.item_row_groups.data();
    int32_t* rowFile = out.item_row_files.data();
    // Measured once: every group's button carries the same text.
    const float deleteWidth = MeasureButtonOrDefault(painter, kDeleteExtrasId, s);
    const float keepLeft = left + 16.0f * s;
    const float keepRight = left + 104.0f * s;
    const float rowLeft = left + 108.0f * s;
    const float rowRight = right - 16.0f * s;
    for (size_t g = 0; g < groups.size(); ++g) {
        const size_t n = groups[g].files.size();
        const float bottom = GroupCardBottom(y, n, s);
        out.duplicate_group_cards[g] = {left, y, right, bottom};
        out.group_delete_buttons[g] = {rowRight - deleteWidth, bottom - 40.0f * s, rowRight, bottom - 8.0f * s};
        if (g >= inBand.first && g < inBand.end) {
            for (size_t f = 0; f < n; ++f) {
                const float rowTop = y + (48.0f + 32.0f * static_cast<float>(f)) * s;
                const float rowBottom = rowTop + kButtonHeightDip * s;
                *keepBox++ = {keepLeft, rowTop, keepRight, rowBottom};
                *row++ = {rowLeft, rowTop, rowRight, rowBottom};
                *keepGroup++ = *rowGroup++ = static_cast<int32_t>(g);
                *keepFile++ = *rowFile++ = static_cast<int32_t>(f);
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
