#pragma once

// The settings record of the main program and the text form of app.json.
//
// One record exists per process; every window reads its fields directly. The record is filled from
// app.json in the data folder and written back whole after every change (app/settings/settings_store.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/folder_defaults.h"
#include "fs/folder_group_modes.h"

namespace quorl::app {

inline constexpr int32_t kAppSettingsVersion = 4;

// The integration targets of the default-file-manager integration.
inline constexpr int kIntegrationFolders = 0;
inline constexpr int kIntegrationWinE = 1;
inline constexpr int kIntegrationThisPc = 2;
inline constexpr int kIntegrationRecycleBin = 5;

struct AppSettings {
    // False for a read-only copy, which never writes the file or the registry.
    bool persistent = true;
    bool launch_on_startup = false;
    bool keep_running_on_close = false;
    int32_t notify_icon_mode = 0;  // 0 always, 1 in background, 2 never
    // Live state of the folders-and-drives target; the file's value is replaced at load.
    bool open_folders_in_quorl = false;
    // Live states of three more integration targets; not stored.
    bool win_e_applied = false;
    bool this_pc_applied = false;
    bool recycle_bin_applied = false;
    // The user's integration choices.
    bool integration_enabled = false;
    bool integration_folders = true;
    bool integration_win_e = true;
    bool integration_this_pc = true;
    bool integration_recycle_bin = true;
    // Not stored: whether the choices are known, and what the registry probes found.
    bool integration_choices_known = false;
    bool integration_upgrade_pending = false;
    bool integration_repair_needed = false;
    // Not stored: what the load's probe wrote about integration entries it found altered.
    std::wstring integration_drift_text;
    std::wstring other_install_path;
    bool take_over_explorer_windows = false;
    bool shell_tag_menu = false;
    bool verify_copies = false;
    bool show_status_performance = false;
    bool show_pinned_tab_names = true;
    bool list_smart_date = true;
    bool list_zebra_rows = true;
    bool list_size_bar = false;
    bool list_tag_name_color = false;
    bool list_selection_outline = false;
    bool list_thumbnail_badges = true;
    bool vertical_tabs = false;
    bool sidebar_collapsed = false;
    // Placement of folders among files, handed to SetFolderSortMode: 0 on top, 1 following the
    // sort order, 2 mixed with files.
    int32_t folder_sort_mode = 0;
    uint32_t details_columns = 28;  // bits 2 to 6: optional Details-view columns
    int32_t startup_open = 0;       // 0 reopen the last tabs, 1 the default location only
    int32_t new_tab_open = 0;       // 0 the current folder, 1 the default location
    int32_t external_open = 0;      // 0 smart, 1 in a tab, 2 in a new window
    bool close_window_with_last_tab = true;
    bool close_tab_on_double_click = false;
    bool confirm_recycle_delete = false;
    bool start_in_tray = false;
    std::wstring home_folder;
    int32_t text_render = 0;
    int32_t ui_font_scale = 100;  // 90, 100, 112 or 125 percent
    FolderViewDefaults folder_view_defaults;
    FolderSortDefaults folder_sort_defaults;
    FolderGroupModes folder_group_modes;
    bool search_pinyin = true;
    bool global_search_enabled = false;
    uint32_t global_search_modifiers = 1;  // hot-key flags: 1 Alt, 2 Ctrl, 4 Shift, 8 Win
    uint32_t global_search_key = 32;       // virtual-key code
    bool show_hidden_files = false;
    bool show_protected_os_files = false;
    int32_t blank_click_action = 0;  // 0 nothing, 1 back, 2 up
    int32_t preview_trigger = 0;     // 0 hovering starts the preview, 1 it does not
    int32_t hover_preview_delay_ms = 500;
    int32_t hover_card_size = 1;
    bool change_tracking_enabled = false;
    int32_t change_tracking_days = 7;
    int32_t theme_mode = -1;  // -1 not chosen, 0 follow Windows, 1 light, 2 dark
    std::wstring language = L"system";
    std::wstring window_effect = L"mica-alt";
    bool menu_acrylic = true;
    std::wstring background_image;
    int32_t panel_transparency = 50;  // percent
    int32_t wallpaper_blur_px = 14;
    int32_t row_height = 34;
    int32_t sidebar_width = 224;
    bool address_search_current = false;
    bool address_search_content = false;
    int32_t tray_icon_size = 48;
    bool show_hints = true;
    bool auto_check_updates = true;
    uint32_t tips_seen = 0;  // bit set of one-time tips already shown
    int32_t toolbar_new_primary = 0;
    int32_t toolbar_last_new = 0;
    uint32_t toolbar_pins = 0;
    std::vector<std::wstring> toolbar_apps;  // at most 8, no two equal ignoring case
    std::wstring accent_rgb;                 // "RRGGBB" in upper case, or empty
    bool accent_follow_system = false;
    std::vector<uint32_t> custom_tag_colors;  // 0xRRGGBB
    int32_t duplicate_scan_scope = 0;
    std::wstring duplicate_scan_folder;
    std::wstring duplicate_scan_drive;
    std::wstring last_seen_version;
    std::wstring tray_dests;  // newest first, joined by '|'
    // Not stored: whether the user's file was read, and whether saving is refused because an
    // existing file could not be read or parsed.
    bool loaded_from_file = false;
    bool save_blocked = false;

    // Applies or takes back one integration target and re-probes it (app/settings/settings_store.cpp). True
    // when the integration call succeeded and the live state now equals the request. They do not
    // save.
    bool SetOpenFoldersInQuorl(bool enable);
    bool SetWinEIntegration(bool enable);
    bool SetThisPcIntegration(bool enable);
    bool SetRecycleBinIntegration(bool enable);

    // 0 when none of the four targets is applied, 2 when all are, 1 otherwise.
    int IntegrationCoverage() const;

    // Derives the integration choices from what is applied, once per record; nothing when the
    // choices are already known.
    void InferIntegrationChoices();
};

// Fills the record from the text of app.json. False, with the record untouched, when the text is
// not exactly one well-formed object; inside such an object every missing, mistyped or out-of-range
// value falls back to its default, so nothing else fails.
bool ParseAppSettings(AppSettings& settings, std::wstring_view text);

// The whole text of app.json for the record: "{", one member per line indented by two blanks in a
// fixed order, "}" and a line feed.
std::wstring SerializeAppSettings(const AppSettings& settings);

// True when the text is six hexadecimal digits, optionally after one "#"; value is then the colour.
bool ParseAccentColor(std::wstring_view text, uint32_t& value);

}  // namespace quorl::app
