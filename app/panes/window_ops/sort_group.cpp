#include "app/panes/window_ops/sort_group.h"

#include <windows.h>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/pane_search.h"
#include "app/settings/settings_store.h"
#include "app/commands/view_mode_command.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/window/window_repaint.h"
#include "fs/folder_group_modes.h"

namespace quorl {

namespace {

constexpr int kLastSortColumn = 6;
constexpr int kTagGroups = 5;
constexpr int kSixthGroupMode = 6;

// Where the pane's rows can be grouped, and which modes its location refuses.
enum class GroupingPlace { kNone, kFolder, kResults, kRecent };

GroupingPlace GroupingPlaceOf(const std::wstring& path) {
    std::wstring kind;
    if (!ParseVirtualLocation(path, &kind, nullptr)) return path.empty() ? GroupingPlace::kNone : GroupingPlace::kFolder;
    if (kind == L"search" || kind == L"saved-search" || kind == L"tag" || kind == L"recycle") {
        return GroupingPlace::kResults;
    }
    if (kind == L"recent") return GroupingPlace::kRecent;
    return GroupingPlace::kNone;
}

bool IsGroupModeRefused(GroupingPlace place, int mode) {
    switch (place) {
    case GroupingPlace::kFolder:
        return mode == kSixthGroupMode;
    case GroupingPlace::kResults:
        return mode == kTagGroups;
    case GroupingPlace::kRecent:
        return mode == kTagGroups || mode == kSixthGroupMode;
    case GroupingPlace::kNone:
        return true;
    }
    return true;
}

}  // namespace

void SetSortOrder(AppState& state, int column, int direction) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    // The starred and recent items are shown in the catalog's own order.
    if (pane->path == L"quorl:starred" || pane->path == L"quorl:recent") return;
    // A column or direction the worker pool does not know would reach it with every reload; such a
    // choice is ignored rather than stored.
    if (column < 0 || column > kLastSortColumn || direction < 0 || direction > 1) return;
    const bool first_choice = pane->sort_unset;
    pane->sort_unset = false;
    if (!first_choice && column == pane->sort_column && direction == pane->sort_direction) return;
    pane->sort_column = column;
    pane->sort_direction = direction;

    if (!pane->content_results) {
        if (!pane->content_search_running) {
            if (state.settings.folder_sort_defaults.Set(pane->path, column, direction)) {
                app::SaveAppSettings(state.settings);
            }
            // A live walk still delivers rows in the old order; the new listing replaces it.
            CancelLiveNetworkSearch(state, pane->search_session_id);
            ReloadTabsShowing(state, pane->path, 0);
        } else {
            // The result store that the running search delivers is sorted once it arrives.
            pane->resort_pending = true;
        }
    } else {
        // The focused result is found again by its path once the store has re-sorted its rows.
        if (pane->caret >= 0) pane->restore_path = pane->EntryAt(static_cast<uint64_t>(pane->caret)).path;
        pane->ClearSelection();
        pane->resort_pending = true;
    }
    Repaint(state);
}

void ToggleSortColumn(AppState& state, int column) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    const bool descending = pane->sort_column == column && pane->sort_direction == 0;
    SetSortOrder(state, column, descending ? 1 : 0);
}

void SetGroupMode(AppState& state, int mode) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || pane->content_results) return;
    const GroupingPlace place = GroupingPlaceOf(pane->path);
    if (place == GroupingPlace::kNone) return;
    if (mode < 1 || mode > kSixthGroupMode) mode = 0;
    if (IsGroupModeRefused(place, mode)) return;

    if (SetFolderGroupMode(state.settings.folder_group_modes, pane->path, static_cast<uint8_t>(mode))) {
        app::SaveAppSettings(state.settings);
    }

    const int32_t grouping_before = EffectiveGroupMode(*pane);
    bool reloaded = false;
    if (mode != 0 && pane->view_mode != ui::ViewMode::kDetails && pane->view_mode != ui::ViewMode::kContent) {
        // The view command reloads when the grouping it shows changes; with the new mode already in
        // place that one reload brings the new grouping, and the folder is not listed twice.
        pane->group_mode = mode;
        SetViewMode(state, static_cast<int>(ui::ViewMode::kDetails));
        reloaded = true;
    }
    pane->group_mode = mode;
    if (EffectiveGroupMode(*pane) != grouping_before) {
        pane->scroll_y = 0.0f;
        state.smoothScroll.targetY = 0.0f;
        state.smoothScroll.active = false;
        ++pane->view_serial;
        // A grouping change does not list the recent items again.
        if (place != GroupingPlace::kRecent) {
            CancelLiveNetworkSearch(state, pane->search_session_id);
            if (!reloaded) ReloadTabsShowing(state, pane->path, 0);
        }
    }
    Repaint(state);
}

}  // namespace quorl
