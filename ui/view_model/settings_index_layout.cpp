// The search and indexing page's layout: the file-name rows, the storage and maintenance section
// while it is open, and the content-search section. The section headings of the storage part
// ("Local drives", "Exclusions", "Server folders") are drawn in the 44 DIP bands left for them.

#include "ui/view_model/settings_index_layout.h"

#include <algorithm>

#include "core/ui_language.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr int32_t kIndexActionTexts[3] = {1154, 1155, 1156};
constexpr int32_t kInstallServiceText = 1157;
constexpr int32_t kSystemExclusionTexts[7] = {2540, 2541, 2542, 2543, 2572, 2544, 2545};
// Categories from this one on (system restore, the component store) are always excluded.
constexpr int32_t kFirstAlwaysExcluded = 5;

constexpr float kChipFallbackDip = 120.0f;
constexpr float kCustomizeFallbackDip = 60.0f;
constexpr float kPauseFallbackDip = 150.0f;

// The file-name rows from the section title down to the storage expander, and their card.
float LayoutFileNameSection(SettingsLayout& out, float left, float right, float s, float y) {
    out.section_titles[0] = {left, y + 30.0f * s, right, y + 58.0f * s};
    out.global_search_row = {left, y + 60.0f * s, right, y + 148.0f * s};
    const float hotkeyTop = out.global_search_row.bottom;
    out.hotkey_row = {left, hotkeyTop, right, hotkeyTop + 108.0f * s};
    out.hotkey_box = {left + 54.0f * s, hotkeyTop + 62.0f * s, right - 16.0f * s, hotkeyTop + 98.0f * s};
    out.pinyin_row = {left, out.hotkey_row.bottom, right, out.hotkey_row.bottom + 68.0f * s};
    out.file_name_index_row = {left, out.pinyin_row.bottom, right, out.pinyin_row.bottom + 72.0f * s};
    out.section_expanders[1] = {left, out.file_name_index_row.bottom, right, out.file_name_index_row.bottom + 64.0f * s};
    out.group_cards[0] = {left, out.global_search_row.top, right, out.section_expanders[1].bottom};
    return out.section_expanders[1].bottom + 10.0f * s;
}

// The index's status and location rows and the card of its three actions: right-aligned beside the
// card's text from 650 DIP on, else three equal buttons on the card's second line.
float LayoutIndexActions(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float s, float y,
                         const fluent::Painter* painter) {
    out.index_status_row = {left, y, right, y + 58.0f * s};
    out.index_location_row = {left, y + 70.0f * s, right, y + 152.0f * s};
    y += 164.0f * s;

    const float width = right - left;
    const bool wide = width >= 650.0f * s;
    out.index_actions_card = {left, y, right, y + (wide ? 64.0f : 116.0f) * s};
    if (wide) {
        float x = right - 12.0f * s;
        for (int32_t action = 0; action < 3; ++action) {
            const float w = MeasureButtonOrDefault(painter, IndexActionTextId(vm, action), s);
            out.index_action_buttons[action] = {x - w, y + 16.0f * s, x, y + 48.0f * s};
            x -= w + 8.0f * s;
        }
    } else {
        // The same order from right to left as in the wide card: Rebuild stays rightmost.
        const float w = (width - 48.0f * s) / 3.0f;
        for (int32_t action = 0; action < 3; ++action) {
            const float x = left + 16.0f * s + static_cast<float>(2 - action) * (w + 8.0f * s);
            out.index_action_buttons[action] = {x, y + 68.0f * s, x + w, y + 100.0f * s};
        }
    }
    return out.index_actions_card.bottom + 44.0f * s;
}

// The system-folder exclusions while the index reports them: the switch row, the chips of the
// excluded categories with "Customize" after them, and the seven category rows while expanded.
float LayoutSystemExclusions(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float s,
                             float y, const fluent::Painter* painter) {
    out.system_exclusions_row = {left, y, right, y + 64.0f * s};
    const float minX = left + 48.0f * s;
    const float maxX = right - 16.0f * s;
    FlowCursor cursor{minX, y + 60.0f * s};
    for (int32_t category = 0; category < 7; ++category) {
        if (!SystemExclusionChipShown(vm, category)) continue;
        const float w = MeasureChipOrDefault(painter, LocalizedString(SystemExclusionChipTextId(category)), s,
                                             kChipFallbackDip);
        out.system_exclusion_chips[category] = PlaceFlowChip(cursor, minX, maxX, w, 22.0f * s, s);
    }
    const float customize =
        16.0f * s + MeasureChipOrDefault(painter, LocalizedString(kCustomizeTextId), s, kCustomizeFallbackDip);
    out.customize_chip = PlaceFlowChip(cursor, minX, maxX, customize, 28.0f * s, s);
    y = cursor.line_y + (22.0f + 14.0f) * s;

    if (vm.system_exclusions_expanded) {
        for (D2D1_RECT_F& row : out.system_exclusion_rows) {
            row = {left + 36.0f * s, y, right - 12.0f * s, y + 52.0f * s};
            y = row.bottom;
        }
        y += 8.0f * s;
    }
    return y;
}

// The storage and maintenance section: the index actions, the local drives, the exclusions and the
// server folders.
float LayoutStorageSection(SettingsLayout& out, const WindowViewModel& vm, float left, float right, float s, float y,
                           const fluent::Painter* painter) {
    y = LayoutIndexActions(out, vm, left, right, s, y, painter);

    out.volume_rows.reserve(vm.index_volumes.size());
    for (size_t i = 0; i < vm.index_volumes.size(); ++i) {
        out.volume_rows.push_back({left, y, right, y + 58.0f * s});
        y += 58.0f * s;
    }

    // The "Exclusions" heading's band, with its "Add folder" button at the right.
    y += 44.0f * s;
    const float addWidth = MeasureButtonOrDefault(painter, kAddFolderTextId, s);
    out.add_exclusion_button = {right - addWidth, y - 36.0f * s, right, y - 4.0f * s};
    const float exclusionsTop = y;
    if (vm.system_exclusions_reported) y = LayoutSystemExclusions(out, vm, left, right, s, y, painter);

    const float removeWidth = MeasureButtonOrDefault(painter, kRemoveTextId, s);
    out.excluded_path_rows.reserve(vm.index_excluded_paths.size());
    out.excluded_path_remove_buttons.reserve(vm.index_excluded_paths.size());
    for (size_t i = 0; i < vm.index_excluded_paths.size(); ++i) {
        out.excluded_path_rows.push_back({left, y, right, y + 56.0f * s});
        out.excluded_path_remove_buttons.push_back(
            {right - 12.0f * s - removeWidth, y + 12.0f * s, right - 12.0f * s, y + 44.0f * s});
        y += 56.0f * s;
    }
    if (vm.system_exclusions_reported) {
        out.exclusions_card = {left, exclusionsTop, right, y + 4.0f * s};
        y += 4.0f * s;
    } else if (vm.index_excluded_paths.empty()) {
        out.exclusions_empty_box = {left, y, right, y + 168.0f * s};
        y += 168.0f * s;
    }

    // The "Server folders" heading's band, with "Add folder" and "Rescan" at the right.
    y += 44.0f * s;
    out.server_folder_buttons[0] = {out.add_exclusion_button.left, y - 36.0f * s, right, y - 4.0f * s};
    const float rescanRight = out.server_folder_buttons[0].left - 8.0f * s;
    out.server_folder_buttons[1] = {rescanRight - MeasureButtonOrDefault(painter, kRescanTextId, s), y - 36.0f * s, rescanRight,
                                    y - 4.0f * s};
    out.server_folder_rows.reserve(vm.network_roots.size());
    out.server_folder_remove_buttons.reserve(vm.network_roots.size());
    for (size_t i = 0; i < vm.network_roots.size(); ++i) {
        out.server_folder_rows.push_back({left, y, right, y + 64.0f * s});
        out.server_folder_remove_buttons.push_back(
            {right - 12.0f * s - removeWidth, y + 16.0f * s, right - 12.0f * s, y + 48.0f * s});
        y += 64.0f * s;
    }
    // Without a server folder, the band of the note that says none was added.
    if (vm.network_roots.empty()) y += 44.0f * s;
    return y + 24.0f * s;
}

}  // namespace

int32_t IndexActionTextId(const WindowViewModel& vm, int32_t action) {
    if (action == 2 && !vm.index_service_connected) return kInstallServiceText;
    return kIndexActionTexts[std::clamp(action, 0, 2)];
}

int32_t ContentPauseTextId(const WindowViewModel& vm) { return vm.content_paused ? 1811 : 1810; }

int32_t IndexFooterTextId(const WindowViewModel& vm) { return vm.content_on_demand ? 1940 : 1914; }

int32_t SystemExclusionChipTextId(int32_t category) { return kSystemExclusionTexts[std::clamp(category, 0, 6)]; }

bool SystemExclusionChipShown(const WindowViewModel& vm, int32_t category) {
    if (category < 0 || category > 6) return false;
    return category >= kFirstAlwaysExcluded || (vm.system_exclusion_groups & (1u << category)) != 0;
}

float LayoutIndexContentSection(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                                const fluent::Painter* painter) {
    const float s = scale;
    const float left = SettingsColumnLeft(out, s);
    const float right = SettingsColumnRight(out, s);
    out.section_titles[1] = {left, y + 14.0f * s, right, y + 42.0f * s};
    out.content_summary_row = {left, y + 42.0f * s, right, y + 114.0f * s};
    y = out.content_summary_row.bottom;
    // The four lines of document types wrap into more below 560 DIP.
    out.content_types_box = {left, y, right, y + (right - left < 560.0f * s ? 236.0f : 160.0f) * s};
    y = out.content_types_box.bottom;

    const bool hasRoots = !vm.content_roots.empty();
    if (!hasRoots) {
        out.content_empty_box = {left, y, right, y + 84.0f * s};
        y = out.content_empty_box.bottom;
    } else if (!vm.content_on_demand) {
        const float w = MeasureButtonOrDefault(painter, ContentPauseTextId(vm), s, kPauseFallbackDip);
        out.content_pause_button = {left + 16.0f * s, y + 10.0f * s, left + 16.0f * s + w, y + 42.0f * s};
        y += 52.0f * s;
    }
    out.content_encoding_row = {left, y, right, y + 64.0f * s};
    y = out.content_encoding_row.bottom;
    // On demand there is no resident content index to rebuild.
    if (hasRoots && !vm.content_on_demand) {
        out.content_rebuild_row = {left, y, right, y + 64.0f * s};
        y = out.content_rebuild_row.bottom;
    }
    out.group_cards[1] = {left, out.content_summary_row.top, right, y};
    out.footer_text = {left, y + 8.0f * s, right, y + 48.0f * s};
    return y + 72.0f * s;
}

float LayoutSettingsIndex(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                          const fluent::Painter* painter) {
    const float left = SettingsColumnLeft(out, scale);
    const float right = SettingsColumnRight(out, scale);
    y = LayoutFileNameSection(out, left, right, scale, y);
    if ((vm.expanded_sections & 2u) != 0) y = LayoutStorageSection(out, vm, left, right, scale, y, painter);
    return LayoutIndexContentSection(out, vm, scale, y, painter);
}

}  // namespace quorl::ui
