// The hit orders of the search-and-indexing, about and duplicate-files pages.

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/view_model/settings_layout.h"
#include "ui/view_model/hit_test/settings_page_hit_tests.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using settings_hit::Element;
using settings_hit::One;
using settings_hit::Segments;
using settings_hit::Switch;

// `element` with the position of the first rectangle of a list that holds the point.
bool Listed(const std::vector<D2D1_RECT_F>& rects, ElementId element, float x, float y, HitResult& out) {
    // The list is walked from its start, so where two rectangles overlap the earlier one answers.
    // The hit carries the position in the list, not an identifier; an empty list or a miss leaves
    // `out` untouched.
    for (size_t i = 0; i < rects.size(); ++i) {
        if (RectContains(rects[i], x, y)) {
            out = Element(element, static_cast<int32_t>(i));
            return true;
        }
    }
    return false;
}

// A duplicate file's control: its group and its file index come from the parallel lists.
bool DuplicateFile(const std::vector<D2D1_RECT_F>& rects, const std::vector<int32_t>& groups,
                   const std::vector<int32_t>& files, ElementId element, float x, float y, HitResult& out) {
    // The shortest of the three lists bounds the loop, so a rectangle without a group or file
    // number is never tested: 5 rectangles with 4 groups and 5 files give 4 tests.
    const size_t count = std::min({rects.size(), groups.size(), files.size()});
    for (size_t i = 0; i < count; ++i) {
        if (RectContains(rects[i], x, y)) {
            // The group number goes into `index` and the file number into `sub_index`, both as
            // stored in the lists; the position i is not passed on.
            out = Element(element, groups[i], files[i]);
            return true;
        }
    }
    return false;
}

}  // namespace

bool HitTestIndexPage(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y, HitResult& out) {
    if (Switch(vm, layout.global_search_row, 15, x, y, out)) return true;
    // The box does not go through Switch, so it answers whatever the frame record says, and its
    // hit keeps the index -1.
    if (RectContains(layout.hotkey_box, x, y)) {
        out = Element(ElementId::SettingsHotkeyBox);
        return true;
    }
    if (Switch(vm, layout.pinyin_row, 9, x, y, out)) return true;
    if (Segments(layout.index_action_buttons, ElementId::SettingsIndexChoice, x, y, out)) return true;
    if (Listed(layout.volume_rows, ElementId::SettingsVolumeRow, x, y, out)) return true;
    // SettingsExclusion is shared by several controls that only the index tells apart: 0 for this
    // button, 1 for the system row, 2 for the chip.
    if (One(layout.add_exclusion_button, ElementId::SettingsExclusion, 0, x, y, out)) return true;
    if (One(layout.customize_chip, ElementId::SettingsExclusion, 2, x, y, out)) return true;
    if (One(layout.system_exclusions_row, ElementId::SettingsExclusion, 1, x, y, out)) return true;
    // The last two categories (System Restore and the component store) are always excluded; their
    // rows only inform.
    for (int32_t i = 0; i < 5; ++i) {
        // The categories start at 10 to stay clear of the indexes 0 to 2 of the same element: the
        // first answers as 10, the fifth as 14.
        if (One(layout.system_exclusion_rows[static_cast<size_t>(i)], ElementId::SettingsExclusion, 10 + i, x, y,
                out)) {
            return true;
        }
    }
    if (Listed(layout.excluded_path_remove_buttons, ElementId::SettingsExclusionRemove, x, y, out)) return true;
    if (Segments(layout.server_folder_buttons, ElementId::SettingsContentRootButton, x, y, out)) return true;
    return Listed(layout.server_folder_remove_buttons, ElementId::SettingsContentRow, x, y, out);
}

bool HitTestAboutPage(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y, HitResult& out) {
    if (One(layout.copy_info_button, ElementId::SettingsAboutLink, 0, x, y, out)) return true;
    if (One(layout.project_page_button, ElementId::SettingsAboutLink, 1, x, y, out)) return true;
    if (One(layout.all_releases_button, ElementId::SettingsAboutLink, 2, x, y, out)) return true;
    for (int32_t i = 0; i < 2; ++i) {
        // The two rows continue the numbering of the three buttons above, as 3 and 4.
        if (One(layout.more_apps_rows[static_cast<size_t>(i)], ElementId::SettingsAboutLink, 3 + i, x, y, out)) {
            return true;
        }
    }
    if (Listed(layout.version_rows, ElementId::SettingsAboutRow, x, y, out)) return true;
    if (Switch(vm, layout.about_performance_row, 4, x, y, out)) return true;
    // While diagnostics are exported, the folder must not be opened, cleared or exported again.
    if (!vm.diagnostics_exporting && Segments(layout.diagnostics_buttons, ElementId::SettingsAboutChoice, x, y, out)) {
        return true;
    }
    // Any of the three stages takes the check button out of the test, so a second check cannot be
    // started from here while one of them runs.
    const bool updating = vm.update_checking || vm.update_downloading || vm.update_installing;
    if (vm.update_service_configured && !updating &&
        One(layout.check_updates_button, ElementId::SettingsUpdate, 0, x, y, out)) {
        return true;
    }
    // Only a running installation blocks this button. It still answers during a check or a
    // download, unlike the check button, as long as an update is available.
    if (vm.update_available && !vm.update_installing &&
        One(layout.update_button, ElementId::SettingsUpdate, 1, x, y, out)) {
        return true;
    }
    return Switch(vm, layout.auto_check_row, 31, x, y, out);
}

// No view model is consulted here: a control answers whenever the layout gave it a rectangle, so
// hiding one means leaving its rectangle zero.
bool HitTestDuplicatesPage(const SettingsLayout& layout, float x, float y, HitResult& out) {
    if (Segments(layout.scope_tabs, ElementId::DuplicatesScope, x, y, out)) return true;
    if (RectContains(layout.browse_folder_button, x, y)) {
        out = Element(ElementId::DuplicatesChooseFolder);
        return true;
    }
    if (Listed(layout.drive_chips, ElementId::DuplicatesFolder, x, y, out)) return true;
    if (Segments(layout.min_size_chips, ElementId::DuplicatesMinSize, x, y, out)) return true;
    // The Scan and Cancel buttons keep the element numbers of the folder button and of start or stop.
    if (RectContains(layout.scan_button, x, y)) {
        out = Element(ElementId::DuplicatesScanFolder);
        return true;
    }
    if (RectContains(layout.cancel_scan_button, x, y)) {
        out = Element(ElementId::DuplicatesStart);
        return true;
    }
    // The keep boxes come before the rows, so where a box and a row overlap the point ticks the
    // file instead of opening it.
    if (DuplicateFile(layout.item_keep_boxes, layout.item_keep_groups, layout.item_keep_files,
                      ElementId::DuplicatesItemCheck, x, y, out)) {
        return true;
    }
    if (DuplicateFile(layout.item_rows, layout.item_row_groups, layout.item_row_files, ElementId::DuplicatesItemOpen,
                      x, y, out)) {
        return true;
    }
    // The index is the button's position in its own list; unlike the file controls above, no
    // parallel list translates it into a group number.
    if (Listed(layout.group_delete_buttons, ElementId::DuplicatesGroupAction, x, y, out)) return true;
    if (RectContains(layout.delete_all_button, x, y)) {
        out = Element(ElementId::DuplicatesApply);
        return true;
    }
    return false;
}

}  // namespace quorl::ui
