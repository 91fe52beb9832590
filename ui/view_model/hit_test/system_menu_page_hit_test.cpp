// The hit order of the system context-menu page: the page card, the apply bar over everything below
// it, the top row, the scenes, the side panel with its sketch or details, the list's header, and
// then either the overview's buttons or the filter chips and the entry rows.

#include <algorithm>
#include <vector>

#include "ui/view_model/rect_contains.h"
#include "ui/view_model/hit_test/settings_hit_test.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/settings_system_menu_layout.h"
#include "ui/view_model/system_menu_sketch_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

namespace code = system_menu_hit;

bool In(const D2D1_RECT_F& rect, float x, float y) { return RectContainsNonEmpty(rect, x, y); }

// The position of the first rectangle of `rects` that holds the point, or -1.
int32_t FirstOf(const std::vector<D2D1_RECT_F>& rects, float x, float y) {
    for (size_t i = 0; i < rects.size(); ++i) {
        if (In(rects[i], x, y)) return static_cast<int32_t>(i);
    }
    return -1;
}

bool Ready(const SysCtxView& view) { return view.state == SysCtxView::kStateReady; }

// The side panel of a wide page: its two tabs, then the details of the selected entry or the
// sketch of the open scene's menu, whose entries are found where they stand, without a drag.
int32_t HitTestSidePanel(const SystemMenuPageLayout& page, const SysCtxView& view, float x, float y) {
    if (In(page.preview_tab, x, y)) return code::kPreviewTab;
    if (In(page.details_tab, x, y)) return code::kDetailsTab;
    if (view.panel_tab == 1) return HitTestSystemMenuEntryDetails(page.details, view, x, y);
    if (view.overview) return -1;
    SystemMenuSketchLayout sketch;
    LayoutSystemMenuEntries(sketch, view, page.side_panel_content, page.scale, false);
    const int32_t entry = FirstOf(sketch.entry_rects, x, y);
    return entry >= 0 ? code::kSketchEntry + entry : -1;
}

int32_t HitTestOverview(const SystemMenuOverviewLayout& overview, float x, float y) {
    const size_t slow = std::min(overview.skip_buttons.size(), overview.turn_off_buttons.size());
    for (size_t i = 0; i < slow; ++i) {
        if (In(overview.skip_buttons[i], x, y)) return code::kSkipInQuorl + static_cast<int32_t>(i);
        if (In(overview.turn_off_buttons[i], x, y)) return code::kTurnOff + static_cast<int32_t>(i);
    }
    const int32_t mark = FirstOf(overview.restore_buttons, x, y);
    return mark >= 0 ? code::kRestoreMark + mark : -1;
}

// The entry rows of the open scene. A row answers for its More button, its leftover button, its
// switch, then its upper 52 DIP (the part that selects it); the inline details below that on a
// narrow page answer for themselves.
int32_t HitTestEntryRows(const SystemMenuPageLayout& page, const SysCtxView& view, float x, float y) {
    const size_t count = std::min(page.entry_rows.size(), view.entries.size());
    for (size_t i = 0; i < count; ++i) {
        const D2D1_RECT_F& row = page.entry_rows[i];
        if (!In(row, x, y)) continue;
        const int32_t n = static_cast<int32_t>(i);
        const SysCtxView::Entry& entry = view.entries[i];
        if (i < page.entry_more_buttons.size() && In(page.entry_more_buttons[i], x, y)) return code::kEntryMore + n;
        if (i < page.entry_leftover_buttons.size() && In(page.entry_leftover_buttons[i], x, y)) {
            return Ready(view) ? code::kEntryLeftover + n : -1;
        }
        // Windows' own keys, protected ones and leftovers cannot be switched.
        const bool switchable = !entry.is_protected && !entry.owned_by_windows && !entry.leftover;
        if (switchable && i < page.entry_switches.size() && In(page.entry_switches[i], x, y)) {
            return code::kEntrySwitch + n;
        }
        if (y < row.top + 52.0f * page.scale) return code::kEntryRow + n;
        if (!page.wide && view.selected_entry == n) return HitTestSystemMenuEntryDetails(page.details, view, x, y);
        return -1;
    }
    return -1;
}

}  // namespace

int32_t HitTestSystemMenuEntryDetails(const SystemMenuEntryDetailsLayout& details, const SysCtxView& view, float x,
                                      float y) {
    if (In(details.windows_switch, x, y)) return code::kWindowsSwitch;
    if (In(details.quorl_switch, x, y)) return code::kQuorlSwitch;
    if (In(details.copy_path_button, x, y)) return code::kCopyPath;
    if (In(details.open_folder_button, x, y)) return code::kOpenFolder;
    if (Ready(view) && In(details.leftover_button, x, y)) return code::kDetailsLeftover;
    return -1;
}

int32_t HitTestSystemMenuPage(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y) {
    const SystemMenuPageLayout& page = layout.system_menu_layout;
    if (In(page.own_menu_card, x, y)) return code::kOwnMenuCard;
    if (!vm.system_menu_rows) return -1;
    const SysCtxView& view = *vm.system_menu_rows;

    // The apply bar floats over the list; a point on it is the bar's even between its buttons.
    if (In(page.apply_bar, x, y)) {
        if (In(page.apply_button, x, y)) return code::kApply;
        if (In(page.discard_button, x, y)) return code::kDiscard;
        return -1;
    }

    // Undo and Restore all are always laid out, but with nothing to undo they do nothing.
    if (In(page.undo_button, x, y)) return view.undo_count > 0 ? code::kUndo : -1;
    if (In(page.activity_log_button, x, y)) return code::kActivityLog;
    if (In(page.restore_all_button, x, y)) return view.undo_count > 0 ? code::kRestoreAll : -1;

    const int32_t scene = FirstOf(page.scene_rows, x, y);
    if (scene >= 0) return code::kScene + scene;
    if (In(page.overview_row, x, y)) return code::kOverviewRow;

    if (In(page.side_panel, x, y)) return HitTestSidePanel(page, view, x, y);

    if (In(page.refresh_button, x, y)) return code::kRefresh;
    if (In(page.clean_up_button, x, y)) return Ready(view) ? code::kCleanUp : -1;

    if (view.overview) return HitTestOverview(page.overview_content, x, y);

    const int32_t filter = FirstOf(page.filter_chips, x, y);
    if (filter >= 0) return code::kFilterChip + filter;
    const int32_t subScope = FirstOf(page.sub_scope_chips, x, y);
    if (subScope >= 0) return code::kSubScopeChip + subScope;
    return HitTestEntryRows(page, view, x, y);
}

}  // namespace quorl::ui
