#include "app/commands/settings_change.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/theme_colours.h"
#include "app/input/inline_edits.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/window_ops/network_locations.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "app/window/tray_icon.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "fs/sort_listing.h"
#include "ui/graphics/text_formats.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {

namespace {

std::function<void(uint32_t)>& GroupObserver() {
    static std::function<void(uint32_t)> observer;
    return observer;
}

// The order in which a change is applied: the panes' visibility first, the colours and materials,
// then the metrics that the fonts decide (the text scale before the row height it changes), the
// list and its listings, and the window's outer services last.
constexpr uint32_t kSettingsGroupOrder[] = {
    kSettingsHiddenFiles,  kSettingsAccent,        kSettingsBackdrop,       kSettingsTranslucency,
    kSettingsTextScale,    kSettingsRowHeight,     kSettingsListDisplay,    kSettingsFolderSorting,
    kSettingsTextBackend,  kSettingsTrayIconSize,  kSettingsNotificationIcon, kSettingsGlobalSearchKey,
    kSettingsStatus,       kSettingsLanguage,
};

constexpr int32_t kSettingsTabTitle = 1000;

// Fonts and everything measured with them are made again at the window's scale.
void RebuildWindowFonts(AppState& state) {
    ui::ResetFontFallback();
    state.compositor.OnDpiChanged(state.dpiScale);
    state.renderer.InvalidateDetailsNaturalWidths();
    RefreshEditFonts(state);
}

void ApplyRowHeight(AppState& state) {
    const app::AppSettings& settings = state.settings;
    state.renderer.SetRowHeightSetting(settings.row_height, settings.ui_font_scale);
    if (state.popupMenu) state.popupMenu->SetRowHeight(state.renderer.rowHeightSettingDip);
}


// Every folder the window's tabs show is listed again with the new placement of folders.
void ReloadShownFolders(AppState& state) {
    const int32_t mode = state.settings.folder_sort_mode;
    app::SetFolderSortMode(static_cast<uint8_t>(mode >= 0 && mode <= 2 ? mode : 0));
    std::vector<std::wstring> folders;
    for (const app::Pane* pane : state.tabs.Panes()) {
        if (pane->path.empty() || fs::IsVirtualPath(pane->path)) continue;
        if (std::find(folders.begin(), folders.end(), pane->path) == folders.end()) folders.push_back(pane->path);
    }
    for (const std::wstring& folder : folders) {
        state.listingCache.MarkStale(folder);
        ReloadTabsShowing(state, folder, 0);
    }
}

void ApplyHiddenFiles(AppState& state) {
    for (app::Pane* pane : state.tabs.Panes()) {
        pane->SetShowHidden(state.settings.show_hidden_files);
        pane->SetShowProtectedOsFiles(state.settings.show_protected_os_files);
    }
}

void ApplyLanguage(AppState& state) {
    ui::SetUiLanguage(state.settings.language);
    RequestSidebarRefresh(state, true);
    // The rows that open in Windows carry a translated detail; only a list read before is read again.
    if (NetworkLocationsLoaded(state)) RequestNetworkLocations(state);
    RebuildWindowFonts(state);
    // A settings tab keeps the title it was opened with until it is given the new language's.
    for (app::Pane* pane : state.tabs.Panes()) {
        if (IsSettingsTab(pane)) pane->title_override = ui::LocalizedString(kSettingsTabTitle);
    }
}

void ApplyGroup(AppState& state, uint32_t group) {
    const app::AppSettings& settings = state.settings;
    switch (group) {
        case kSettingsHiddenFiles: ApplyHiddenFiles(state); break;
        case kSettingsAccent: ApplyAccentColor(state, true); break;
        case kSettingsBackdrop: RefreshWindowBackdrop(state); break;
        case kSettingsTranslucency:
            // A run that had to start without its heavier effects keeps the popups opaque as well.
            ui::SetPopupTranslucency(settings.menu_acrylic && !state.crashLoop);
            break;
        case kSettingsTextScale:
            ui::SetTextScalePercent(settings.ui_font_scale);
            RebuildWindowFonts(state);
            ApplyRowHeight(state);
            break;
        case kSettingsRowHeight: ApplyRowHeight(state); break;
        case kSettingsListDisplay: WriteListDisplaySettings(state); break;
        case kSettingsFolderSorting: ReloadShownFolders(state); break;
        case kSettingsTextBackend:
            ui::SetTextBackend(settings.text_render);
            state.compositor.UpdateRenderingParams(nullptr);
            RebuildWindowFonts(state);
            break;
        case kSettingsTrayIconSize: state.renderer.SetTrayIconSize(settings.tray_icon_size); break;
        case kSettingsNotificationIcon: state.trayIcon.SetShown(WantsTrayIcon(state, false)); break;
        case kSettingsStatus:
            state.launch.framesShown = state.launch.framesForced || settings.show_status_performance;
            break;
        case kSettingsLanguage: ApplyLanguage(state); break;
        // The global search key is registered by nothing in the program yet, so there is nothing
        // to register again.
        case kSettingsGlobalSearchKey: break;
        default: break;
    }
}

}  // namespace

void WriteListDisplaySettings(AppState& state) {
    const app::AppSettings& settings = state.settings;
    ui::MainRenderer& renderer = state.renderer;
    renderer.listSmartDate = settings.list_smart_date;
    renderer.listZebraRows = settings.list_zebra_rows;
    renderer.listSizeBar = settings.list_size_bar;
    renderer.listTagNameColor = settings.list_tag_name_color;
    renderer.listSelectionOutline = settings.list_selection_outline;
    renderer.listThumbnailBadges = settings.list_thumbnail_badges;
    renderer.detailsColumns = settings.details_columns & 0x7C;
    WriteRowButtonsMask(state);
    renderer.InvalidateDetailsNaturalWidths();
}

void AppState::ApplySettingsChange(uint32_t groups) {
    for (const uint32_t group : kSettingsGroupOrder) {
        if ((groups & group) == 0) continue;
        if (GroupObserver()) GroupObserver()(group);
        ApplyGroup(*this, group);
    }
    if (hwnd != nullptr) InvalidateRect(hwnd, nullptr, FALSE);
}

uint32_t SettingsChangeGroups(const app::AppSettings& a, const app::AppSettings& b) {
    uint32_t groups = 0;
    const auto mark = [&groups](bool differs, uint32_t group) {
        if (differs) groups |= group;
    };
    mark(a.accent_rgb != b.accent_rgb || a.accent_follow_system != b.accent_follow_system, kSettingsAccent);
    mark(a.window_effect != b.window_effect || a.background_image != b.background_image, kSettingsBackdrop);
    mark(a.row_height != b.row_height, kSettingsRowHeight);
    mark(a.tray_icon_size != b.tray_icon_size, kSettingsTrayIconSize);
    mark(a.keep_running_on_close != b.keep_running_on_close || a.notify_icon_mode != b.notify_icon_mode,
         kSettingsNotificationIcon);
    mark(a.language != b.language, kSettingsLanguage);
    mark(a.show_status_performance != b.show_status_performance, kSettingsStatus);
    mark(a.show_hidden_files != b.show_hidden_files || a.show_protected_os_files != b.show_protected_os_files,
         kSettingsHiddenFiles);
    mark(a.global_search_enabled != b.global_search_enabled ||
             a.global_search_modifiers != b.global_search_modifiers || a.global_search_key != b.global_search_key,
         kSettingsGlobalSearchKey);
    mark(a.list_smart_date != b.list_smart_date || a.list_zebra_rows != b.list_zebra_rows ||
             a.list_size_bar != b.list_size_bar || a.list_tag_name_color != b.list_tag_name_color ||
             a.list_selection_outline != b.list_selection_outline ||
             a.list_thumbnail_badges != b.list_thumbnail_badges || a.details_columns != b.details_columns,
         kSettingsListDisplay);
    mark(a.folder_sort_mode != b.folder_sort_mode, kSettingsFolderSorting);
    mark(a.text_render != b.text_render, kSettingsTextBackend);
    mark(a.ui_font_scale != b.ui_font_scale, kSettingsTextScale);
    mark(a.menu_acrylic != b.menu_acrylic, kSettingsTranslucency);
    return groups;
}

void BroadcastSettingsChange(AppState& state, uint32_t groups) {
    if (groups == 0) return;
    bool reached_self = false;
    // The registry is copied first: applying a group never closes a window, but it must not matter
    // if one registers or leaves meanwhile.
    const std::vector<WindowRegistry::Entry> windows = state.shared.windows.Entries();
    for (const WindowRegistry::Entry& entry : windows) {
        if (entry.second == nullptr) continue;
        reached_self = reached_self || entry.second == &state;
        entry.second->ApplySettingsChange(groups);
    }
    if (!reached_self) state.ApplySettingsChange(groups);
}

// The filter box's edit takes the new font with the other three.
void RefreshEditFonts(AppState& state) { RefreshInlineEditFonts(state); }

void SetSettingsGroupObserverForTesting(std::function<void(uint32_t group)> observer) {
    GroupObserver() = std::move(observer);
}

}  // namespace quorl
