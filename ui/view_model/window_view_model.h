#pragma once

// What one frame of a main window shows, built before the frame is drawn and read by the
// renderer and the window's hit test. A plain value: it owns copies of its texts and lists and
// shares only the large, immutable per-pane snapshots (listing, content results, row texts, list
// groups), so that copying it never copies per-row data.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/about.h"
#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/settings_page_rows.h"
#include "ui/view_model/sidebar_layout.h"
#include "ui/view_model/sidebar_view.h"
#include "ui/view_model/sys_ctx_view.h"
#include "ui/view_model/toolbar_entries.h"
#include "ui/view_model/tray_view.h"

namespace quorl::app {
struct WindowTabs;
struct UpdateInstallStatus;
}

namespace quorl::ui {

class Compositor;
struct MotionState;

// The id of the first entry row of the context-menu settings page; the ids below it name the settings
// pages' other switches.
inline constexpr int32_t kSettingsEntrySwitchFirst = 100;

// One layout tab of the title-bar strip.
struct TabStripEntry {
    std::wstring title;
    bool is_active = false;
    // Offset of the tab's reorder slide in tab slots, 0 when it does not slide.
    float slide_offset = 0.0f;
    // 0x00RRGGBB of the tab's group, 0 outside a group.
    uint32_t group_color = 0;
    uint32_t marker_color = 0;
    // Index into `tab_groups`, -1 for none.
    int32_t group_index = -1;
    bool group_collapsed = false;
    bool pinned = false;
    // How strongly the tab blinks after it was revealed, 0 to 1.
    float flash = 0.0f;
};

struct TabGroupEntry {
    int32_t group_id = 0;
    std::wstring name;
    uint32_t color = 0;
    bool collapsed = false;
    // Offset of the group chip's reorder slide in pixels.
    float slide_offset = 0.0f;
};

struct TagChip {
    std::wstring name;
    // The tag colour's bytes / 255 and alpha 1.
    std::array<float, 4> color{};
    int32_t tag_index = -1;
    // The item carries this tag.
    bool has_tag = false;
};

// One item property shown by the details pane.
struct DetailsProperty {
    std::wstring name;
    std::wstring value;
};

// What the details pane shows about the active pane's selection.
struct DetailsView {
    // Tags can be added to or removed from the item; while not, the tag chips and the add-tag
    // button are left out of the hit test.
    bool tags_editable = true;
    // The single selected item is a symbolic link, a junction or a shortcut file.
    bool is_link = false;
    bool has_selection = false;
    int32_t selected_count = 0;
    std::wstring name;
    // The item's full path, or its link target's.
    std::wstring path;
    std::wstring kind_text;
    std::wstring kind_size_text;
    // For a link: its target is a folder.
    bool is_directory = false;
    // 0 none, 1 symbolic link, 2 junction.
    int32_t link_kind = 0;
    uint32_t attributes = 0;
    // FILETIME and byte size, of the link target when there is one.
    uint64_t modified = 0;
    uint64_t size = 0;
    int32_t view_size = 1;
    // DIP; reset to 0 when another item becomes the single selection.
    float details_scroll = 0.0f;
    bool details_collapsed = false;
    bool preview_shown = true;
    float preview_expansion = 0.0f;
    // Bit k set: the details section of kind k is collapsed.
    int32_t collapsed_sections = 0;
    std::wstring location;
    std::wstring size_text;
    std::wstring totals_text;
    std::wstring created_text;
    std::wstring modified_text;
    std::wstring accessed_text;
    std::wstring attributes_text;
    std::vector<DetailsProperty> properties;
    // The owner, the current user's rights, the volume label, its file system and its usage, each
    // empty when it could not be read.
    std::wstring extra_1;
    std::wstring extra_2;
    std::wstring extra_3;
    std::wstring extra_4;
    std::wstring extra_5;
    // A folder is selected and its totals are not ready yet.
    bool totals_pending = false;
    bool starred = false;
    std::vector<TagChip> tags;
};

// The status bar.
struct StatusView {
    // The active pane's listing or search is still running.
    bool loading = false;
    bool progress_visible = false;
    float progress = -1.0f;
    std::wstring progress_text;
    std::wstring count_text;
    std::wstring selection_text;
    std::wstring hint_text;
    // The label of the hint's action link, ending " →", and which action it runs (0 none).
    std::wstring hint_action;
    int32_t hint_kind = 0;
    // The running file operation or background task, and its progress (-1 none).
    std::wstring task_text;
    float task_progress = -1.0f;
    bool task_is_background = false;
    bool op_running = false;
    bool op_has_detail = false;
    std::wstring perf_text;
    std::wstring perf_text2;

    // Shows an update install in the task place while nothing loads and no file operation runs.
    static void ShowInstallStatus(StatusView& status, const app::UpdateInstallStatus& install, bool op_running);
};

// The label that follows a dragged tab.
struct TabDragGhost {
    bool visible = false;
    float x = 0.0f;
    float y = 0.0f;
    std::wstring title;
    int32_t pane_count = 1;
    std::wstring path;
    // A highlighted span of `path`.
    uint64_t match_start = 0;
    uint64_t match_length = 0;
    std::wstring hint;
};

// The recent-changes card: its lines (separated by line feeds) below its anchor point, in client
// pixels.
struct ChangesCardView {
    bool visible = false;
    int32_t anchor_x = 0;
    int32_t anchor_y = 0;
    std::wstring text;

    // 1 + the line feeds of the text, at most the 8 lines the card shows.
    int32_t LineCount() const {
        const int32_t breaks = static_cast<int32_t>(std::count(text.begin(), text.end(), L'\n'));
        return std::min(breaks + 1, 8);
    }
};

struct WindowViewModel {
    // ---- Window identity ----------------------------------------------------------------------------
    // The window shows its name and colour chip: at least two main windows are open and its colour
    // index is 0 to 5.
    bool has_window_identity = false;
    std::wstring window_name;
    // 0xRRGGBB.
    uint32_t window_color = 0;

    // ---- Tab strip ----------------------------------------------------------------------------------
    std::vector<TabStripEntry> tabs;
    std::vector<TabGroupEntry> tab_groups;
    int32_t active_tab = 0;
    // The entry that shows a progress highlight (-1 none), and its progress 0..1.
    int32_t tab_progress_index = -1;
    float tab_progress = 0.0f;

    // ---- Active-pane commands -----------------------------------------------------------------------
    bool can_go_back = false;
    bool can_go_forward = false;
    bool can_go_up = false;
    bool can_paste = false;
    // The New button's two parts, the toolbar's "…" and the panes' "…" stand for commands that can
    // run; a part whose command cannot is drawn disabled and takes no hover.
    bool new_item_available = true;
    bool new_menu_available = true;
    bool toolbar_more_available = true;
    bool pane_more_available = true;
    // A search's filter chips open their menus: while not, the chips are drawn disabled and take
    // no hover. The search box's options button is left out while its menu cannot open.
    bool search_chips_available = true;
    // The chips past the size chip open the advanced search window.
    bool advanced_search_chips_available = true;
    bool search_options_available = true;
    // The duplicate finder's page answers its controls; while not, they are left out of the hit
    // test.
    bool duplicates_available = true;
    std::array<bool, 4> selection_traits{};
    std::vector<CommandEntry> selection_commands;
    std::vector<CommandEntry> toolbar_commands;
    std::vector<ToolbarAppButton> toolbar_apps;
    // Files are dragged over the toolbar's application area.
    bool app_drop_active = false;
    int32_t app_drop_target = -1;
    bool app_drop_forced = false;
    bool app_drop_pin = false;
    std::wstring app_drop_text;

    // ---- Panes --------------------------------------------------------------------------------------
    PaneView active_pane;
    std::vector<PaneSlot> panes;
    std::vector<DividerView> dividers;

    // ---- Sidebar ------------------------------------------------------------------------------------
    // In the order they are shown.
    std::vector<SidebarSection> sidebar_sections;
    // Pixels, clamped to [0, largest offset].
    float sidebar_scroll = 0.0f;
    // The two values of the sidebar scrollbar's show-and-hide animation.
    float sidebar_scrollbar_anim_a = 1.0f;
    float sidebar_scrollbar_anim_b = 1.0f;
    // The active pane's location as its pane holds it (a path, often in extended form, or a "quorl:"
    // location); the sidebar highlights the row that holds it.
    std::wstring active_location;

    TrayView tray;

    // ---- Details pane -------------------------------------------------------------------------------
    bool details_visible = false;
    int32_t layout_kind = 0;
    DetailsView details;

    StatusView status;

    // ---- Pointer and drag feedback ------------------------------------------------------------------
    int32_t breadcrumb_hover = -1;
    int32_t breadcrumb_drop_target = -1;
    int32_t press_index = -1;
    int32_t tab_insert_index = -1;
    int32_t sidebar_flash_index = -1;
    float sidebar_flash_progress = 0.0f;
    bool pane_drop_zones_visible = false;
    bool pane_drop_zone_kind = false;
    std::vector<D2D1_RECT_F> pane_drop_zones;
    TabDragGhost tab_drag_ghost;
    // The section whose entries are reordered by dragging, the dragged entry's position in the new
    // order, its vertical offset (the pointer y) and the y of the insertion line (0: none).
    int32_t sidebar_drag_section = -1;
    int32_t sidebar_drag_position = -1;
    float sidebar_drag_offset = 0.0f;
    float sidebar_drag_target = 0.0f;
    // Files dragged over the sidebar: the kind of the section under them and the ordinal of the row
    // under them (-1 none), each with the y of its insertion line (0: none).
    int32_t sidebar_drop_section = -1;
    float sidebar_drop_section_y = 0.0f;
    int32_t sidebar_drop_row = -1;
    float sidebar_drop_row_y = 0.0f;
    // The ordinal of the sidebar element that has the keyboard focus, -1 none.
    int32_t sidebar_focus = -1;
    // A tab strip drag: the first strip position and the number of the dragged tabs, the x of their
    // left edge (of the group's chip for a collapsed group), and whether a whole group is dragged by
    // its chip, which then moves with them. -1: no drag.
    int32_t tab_drag_first = -1;
    int32_t tab_drag_count = 1;
    bool tab_drag_detached = false;
    float tab_drag_offset = 0.0f;
    bool tab_drag_group = false;
    bool drop_hint_visible = false;
    std::wstring drop_hint_text;
    int32_t drop_hint_x = 0;
    int32_t drop_hint_y = 0;
    bool drop_hint_alternate = false;
    // The hint describes a move.
    bool drop_hint_move = false;
    int32_t hover_element = 0;
    int32_t hover_index = -1;
    int32_t hover_sub_index = -1;
    std::wstring hover_text;
    // The floating tips of the hovered element: the one-line tooltip beside the pointer (its card
    // outlined in amber with the warning flag), and the info tip of up to six lines. Client pixels.
    std::wstring tooltip_text;
    int32_t tooltip_x = 0;
    int32_t tooltip_y = 0;
    bool tooltip_warning = false;
    std::wstring info_tip_text;
    int32_t info_tip_x = 0;
    int32_t info_tip_y = 0;

    // ---- Tip card -----------------------------------------------------------------------------------
    bool tip_visible = false;
    std::wstring tip_title;
    std::wstring tip_text;
    std::wstring tip_action;
    std::wstring tip_dismiss;

    // ---- Recent-changes popup -----------------------------------------------------------------------
    ChangesCardView changes_popup;
    int32_t changes_popup_pane = 0;
    int32_t changes_popup_index = 0;

    // ---- Window appearance and state ----------------------------------------------------------------
    int32_t pointer_x = 0;
    int32_t pointer_y = 0;
    bool active_pane_focused = true;
    bool maximized = false;
    bool dark_theme = false;
    int32_t window_effect = 3;
    std::wstring background_image;
    int32_t panel_transparency = 50;
    int32_t wallpaper_blur_px = 14;
    bool reduced_graphics = false;
    // The system draws the window's backdrop material behind a client area left transparent.
    bool system_backdrop = false;

    // ---- Omnibar ------------------------------------------------------------------------------------
    // The omnibar EDIT is up, over the address box or the search box; and it edits a search.
    bool omnibar_open = false;
    bool omnibar_search_mode = false;
    // The omnibar is not up and the active pane shows a search: the search box keeps the look of a
    // search with that search's text and scope.
    bool search_tab = false;
    // The search is limited to the scope folder, and looks into file contents.
    bool omnibar_scope_current = false;
    bool omnibar_search_content = false;

    // ---- Settings page model, first block (filled only while the active pane shows a settings
    // location; defaults everywhere else) -----------------------------------------------------------
    bool search_pinyin = false;
    bool global_search_enabled = false;
    // The activation shortcut is being recorded; its text, and the hint or error while recording.
    bool hotkey_recording = false;
    std::wstring hotkey_text;
    std::wstring hotkey_message;
    // The status line of content search and the content index, and the roots and files line.
    std::wstring content_status_text;
    std::wstring content_summary_text;

    // The search tab's text, and whether it has any.
    std::wstring omnibar_text;
    bool omnibar_has_text = false;
    // The omnibar EDIT holds text.
    bool omnibar_edit_has_text = false;
    // The scope chip's text: the scope folder's name, or "All"; and the text of the idle search box,
    // "Search" with that name.
    std::wstring search_scope_label;
    std::wstring search_placeholder;
    // 0 to 1: the search box's widening towards search mode, and the flash after a scope was chosen.
    float omnibar_expansion = 0.0f;
    float omnibar_scope_flash = 0.0f;
    bool filter_open = false;
    bool splitter_dragging = false;
    bool details_splitter_dragging = false;
    bool column_resizing = false;
    int32_t hover_pane = -1;

    // ---- Settings page model, second block ----------------------------------------------------------
    std::vector<ContentRootRow> content_roots;
    bool content_paused = false;
    // Contents are searched on demand rather than through the resident content index.
    bool content_on_demand = false;
    // Bit set of the expanded sections of the settings pages (kept by the window).
    uint32_t expanded_sections = 0;
    // Packs page only: presence bits of the system codec extensions (bit 0 HEIF, 1 HEVC, 2 AV1,
    // 3 WebP, 31 checked), then the pack page state: the media engine in use (0 none, 1 the media
    // pack, 2 the user's FFmpeg), the "packs.json" switches, the installed packs and the packs.
    uint32_t system_extensions = 0;
    uint32_t media_engine_state = 0;
    bool ffmpeg_enabled = true;
    bool ffmpeg_use_custom = false;
    bool remove_on_uninstall = true;
    bool auto_update_packs = true;
    uint32_t installed_pack_count = 0;
    // Always true in a filled model: releases of the media pack (a) and of the image pack (b) exist.
    bool media_flag_a = false;
    bool media_flag_b = false;
    bool media_pack_present = false;
    uint64_t packs_folder_bytes = 0;
    std::wstring media_pack_path;
    std::wstring ffmpeg_custom_path;
    std::wstring system_ffmpeg_path;
    std::wstring packs_folder;
    std::wstring media_message;
    bool media_installing = false;
    float media_progress = 0.0f;
    // The installed pack's version.
    std::wstring media_status_text;
    bool image_pack_present = false;
    bool images_enabled = true;
    bool image_installing = false;
    float image_progress = 0.0f;
    std::wstring image_pack_path;
    std::wstring image_message;
    std::wstring image_status_text;
    bool raw_pack_present = false;
    bool raw_enabled = true;
    bool raw_installing = false;
    bool raw_flag = false;
    float raw_progress = 0.0f;
    std::wstring raw_pack_path;
    std::wstring raw_message;
    std::wstring raw_status_text;
    bool archive_pack_present = false;
    bool archive_enabled = true;
    bool archive_installing = false;
    bool archive_flag = false;
    float archive_progress = 0.0f;
    std::wstring archive_pack_path;
    std::wstring archive_message;
    std::wstring archive_status_text;
    // 0 follow Windows, 1 light, 2 dark.
    int32_t theme_mode = 0;
    // The active pane shows a settings location, and which page: 0 general, 1 "index", 2 "context",
    // 3 "about", 4 "duplicates", 5 "packs", 6 "system-menu".
    bool settings_shown = false;
    int32_t settings_page = 0;
    // The settings switches whose work is built, by switch id: ids below 100 each have their bit,
    // the context-menu page's entry rows (100 and up) share the last. Filled from the settings
    // controller's rule while a page shows; the hit test passes over a switch without its bit (an
    // entry row's switch is also drawn disabled), so a record that was not filled offers no switch.
    std::bitset<kSettingsEntrySwitchFirst + 1> settings_switches_built;
    // System context-menu page only: the editor's snapshot.
    std::shared_ptr<const SysCtxView> system_menu_rows;
    // The page's vertical scroll offset in pixels.
    float scroll_offset = 0.0f;
    bool launch_on_startup = false;
    bool start_in_tray = false;
    bool keep_running_on_close = false;
    bool show_hidden_files = false;
    bool show_protected_os_files = false;

    // ---- Settings snapshot: each carries the "app.json" value of the same name ----------------------
    bool show_pinned_tab_names = true;
    bool list_smart_date = true;
    bool list_zebra_rows = true;
    bool menu_acrylic = true;
    bool list_size_bar = false;
    bool list_tag_name_color = false;
    bool list_selection_outline = false;
    bool list_thumbnail_badges = true;
    bool vertical_tabs = false;
    bool show_hints = true;
    bool tips_seen_any = false;
    int32_t folder_sort_mode = 0;
    int32_t startup_open = 0;
    int32_t notify_icon_mode = 0;
    int32_t new_tab_open = 0;
    int32_t external_open = 0;
    bool close_window_with_last_tab = false;
    bool close_tab_on_double_click = false;
    bool confirm_recycle_delete = false;
    std::wstring home_folder;
    int32_t text_render = 0;
    int32_t ui_font_scale = 100;

    // ---- Settings page model, third block -----------------------------------------------------------
    // The live integration states: folders and drives, Win+E, This PC and the Recycle Bin on the
    // desktop open in this program; and "take_over_explorer_windows".
    bool takeover_folders = false;
    bool takeover_win_e = false;
    bool takeover_this_pc = false;
    bool takeover_recycle_bin = false;
    bool take_over_explorer_windows = false;
    // 0 none of the four live states on, 2 all four, 1 some.
    int32_t takeover_coverage = 0;
    std::wstring takeover_missing_text;
    // The saved integration switches.
    bool integration_enabled = false;
    bool integration_folders = false;
    bool integration_win_e = false;
    bool integration_this_pc = false;
    bool integration_recycle_bin = false;
    bool take_over_explorer_windows_saved = false;
    // The default-file-manager switch: 0 off, 1 on and in effect, 2 needs repair, 3 a task runs or
    // failed; its status line; whether it needs attention; whether anything is on.
    int32_t default_manager_state = 0;
    std::wstring default_manager_text;
    bool default_manager_attention = false;
    bool default_manager_any_on = false;
    bool default_manager_folders = false;
    bool default_manager_this_pc = false;
    bool default_manager_win_e = false;
    bool default_manager_just_enabled = false;
    std::wstring default_manager_drift_text;
    bool shell_tag_menu = false;
    int32_t blank_click_action = 0;
    int32_t preview_trigger = 0;
    int32_t hover_preview_delay_ms = 500;
    int32_t hover_card_size = 1;
    bool change_tracking_enabled = false;
    int32_t change_tracking_days = 3;
    int32_t row_height = 34;
    int32_t tray_icon_size = 48;
    // 1 zh-CN, 2 zh-TW, 3 en-US, 0 follow Windows.
    int32_t ui_language = 0;
    // The window's animation state, for animated switches; not owned.
    const MotionState* motion = nullptr;
    // The context-menu page: the section switches (0 other, 1 open with, 2 share, 3 extras,
    // 4 print), the menu edited (0 item, 1 background, 2 row buttons), the switched-off own
    // commands, the number of shell entries that lead `context_menu_entries`, the own-command
    // orders of the three menus, and the dragged entry (-1 none) with its position.
    std::array<bool, 5> menu_category_shown{true, true, false, false, true};
    int32_t context_menu_tab = 0;
    uint32_t own_items_disabled_mask = 0;
    uint64_t shell_entry_count = 0;
    std::vector<uint8_t> own_order_item;
    std::vector<uint8_t> own_order_background;
    std::vector<uint8_t> own_order_row_buttons;
    int32_t drag_entry_index = -1;
    float drag_x = 0.0f;
    float drag_y = 0.0f;
    std::vector<ContextMenuEntryRow> context_menu_entries;
    // The index page.
    bool index_service_connected = false;
    bool index_service_installed = false;
    std::wstring index_status_text;
    std::wstring index_path;
    bool index_migrating = false;
    std::wstring index_move_message;
    std::vector<IndexVolumeRow> index_volumes;
    std::vector<std::wstring> index_excluded_paths;
    bool system_exclusions_reported = false;
    bool system_exclusions_on = false;
    // "windows" 1, "temp" 2, "old" 4, "programdata" 8, "node_modules" 16.
    uint32_t system_exclusion_groups = 0;
    bool system_exclusions_expanded = false;
    std::vector<NetworkRootRow> network_roots;
    // The about page.
    std::wstring version_text;
    std::wstring build_text;
    std::vector<AboutRow> about_lines;
    // Not owned; they live as long as the program.
    const std::vector<ReleaseNote>* release_notes = nullptr;
    int32_t about_expanded_item = 0;
    // The update section.
    std::wstring update_status_text;
    std::wstring update_version;
    bool update_service_configured = false;
    bool update_checking = false;
    bool update_downloading = false;
    bool update_installing = false;
    bool update_available = false;
    bool auto_check_updates = true;
    bool diagnostics_exporting = false;
    bool show_status_performance = false;
    // The duplicate finder; the scan scope is one of the kDuplicateScope* of
    // ui/view_model/settings_duplicates_layout.h.
    int32_t duplicate_scan_scope = 0;
    std::wstring duplicate_scan_folder;
    std::vector<DuplicateDriveRow> duplicate_drives;
    // 0 at most 1 KiB, 1 at most 1 MiB, 2 above.
    int32_t duplicate_min_size_class = 0;
    bool duplicate_scan_running = false;
    bool duplicate_can_start = false;
    bool duplicate_running = false;
    bool duplicate_progress_indeterminate = false;
    float duplicate_progress = 0.0f;
    // The phase of the indeterminate bar's 1.952 s cycle, 0 to 1.
    float duplicate_anim_phase = 0.0f;
    std::wstring duplicate_progress_text;
    std::wstring duplicate_rate_text;
    std::wstring duplicate_scope_hint;
    std::wstring duplicate_result_text;
    bool duplicate_can_delete_all = false;
    std::wstring duplicate_delete_all_text;
    std::vector<DuplicateGroupRow> duplicate_groups;

    // The position of the first section of the kind, -1 when there is none.
    int32_t SidebarSectionIndex(int32_t kind) const {
        for (size_t i = 0; i < sidebar_sections.size(); ++i) {
            if (sidebar_sections[i].kind == kind) return static_cast<int32_t>(i);
        }
        return -1;
    }

    // Whether the settings switch `id` does its work (settings_switches_built).
    bool SettingsSwitchBuilt(int32_t id) const {
        if (id < 0) return false;
        return settings_switches_built[static_cast<size_t>(std::min(id, kSettingsEntrySwitchFirst))];
    }

    // Lays the sidebar out in `rect` (pixels) at scale `s`: the rail form when the rectangle is at most
    // 60 DIP wide, else the expanded form, which also appends each section's extent to `extents`.
    void LayoutSidebar(const D2D1_RECT_F& rect, float s, std::vector<SidebarElement>& out,
                       std::vector<SidebarSectionExtent>* extents = nullptr) const;
    // The height of the tray block in pixels; 0 when it is hidden.
    float TrayBlockHeight(float s) const;
    // The part of the status bar under (x, y): the cancel-search button, the hint's action link, the
    // operations summary, or the bar itself. Texts are measured with the compositor's small format;
    // without a compositor nothing is measured.
    ElementId HitTestStatusBar(const D2D1_RECT_F& client, float x, float y, float s, float statusHeight,
                               const Compositor* compositor) const;
};

// The search box shows the parts of a search (scope chip, text box, mode chip, buttons): while a
// search is edited, and for a search tab unless the window is `narrow` (under 480 DIP beside the
// sidebar), where only a search being edited may cover the navigation row.
inline bool SearchBoxShowsSearch(const WindowViewModel& vm, bool narrow) {
    return vm.omnibar_search_mode || (vm.search_tab && !narrow);
}

// The search box's last button clears text (else it leaves the search): the EDIT's text while a
// search is edited, a search tab's own text otherwise.
inline bool SearchLastButtonClears(const WindowViewModel& vm) {
    return vm.omnibar_search_mode ? vm.omnibar_edit_has_text : vm.search_tab && vm.omnibar_has_text;
}

// Fills `tabs`, `tab_groups` and `active_tab` from the window's tabs.
void FillTabStrip(WindowViewModel& vm, const app::WindowTabs& tabs);

// The sidebar's scroll bar for the rectangle at scale `s`, its offset clamped to what can scroll.
SidebarScrollState SidebarScrollStateOf(const WindowViewModel& vm, const D2D1_RECT_F& rect, float s);

}  // namespace quorl::ui
