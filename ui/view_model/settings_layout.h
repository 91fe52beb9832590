#pragma once

// Where everything of a settings page lies. While the active pane shows "quorl:settings[:<page>]",
// the area between the title bar and the status bar holds a navigation column and the page's
// content; LayoutSettingsPage computes, from the frame record alone, the rectangle of every row,
// card, button, segment, chip and list entry of the current page into one SettingsLayout. The
// settings drawing draws into those rectangles, the window hit test tests them in a fixed order and
// MainRenderer::SettingsSliderValue reads its tracks, so all three agree on what lies where.
//
// Nothing of a layout is kept: it is made on the caller's stack for one frame or one hit test. An
// all-zero rectangle is an element that the page does not show; it never holds a point, since
// RectContains is half-open.
//
// The fields keep one order, by block: the context-menu page's block, the duplicates page's scan
// card, the section titles, cards and footer that the general and index pages share, the general
// page's first block, the index page's file-name row, the default-file-manager card, the packs
// page's block, the index page's content-search block, the frame, the context-menu page's intro,
// the system context-menu page's record, the general page's rows and controls, the rest of the
// index page, the about page's block, the duplicates page's block, and the content's origin and
// height. A page writes only its own fields.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/system_menu_page_layout.h"

namespace quorl::ui {

namespace fluent {
class Painter;
}
struct WindowViewModel;

// The settings pages by number (the frame record's settings_page).
inline constexpr int kSettingsPageGeneral = 0;
inline constexpr int kSettingsPageIndex = 1;
inline constexpr int kSettingsPageContextMenu = 2;
inline constexpr int kSettingsPageAbout = 3;
inline constexpr int kSettingsPageDuplicates = 4;
inline constexpr int kSettingsPagePacks = 5;
inline constexpr int kSettingsPageSystemMenu = 6;
inline constexpr int kSettingsPageCount = 7;

// The six rectangles of a preview pack's card.
struct PackCardRects {
    D2D1_RECT_F card{};
    D2D1_RECT_F state_chip{};
    D2D1_RECT_F switch_rect{};
    D2D1_RECT_F main_button{};
    // Only while an update is offered.
    D2D1_RECT_F update_button{};
    D2D1_RECT_F message_box{};
};

struct SettingsLayout {
    // ---- Context-menu page ------------------------------------------------------------------------
    // One per entry of the frame record's context_menu_entries: set for the own entries of the menu
    // kind being edited, empty for the rest.
    std::vector<D2D1_RECT_F> menu_entry_rows;
    D2D1_RECT_F menu_items_card{};
    D2D1_RECT_F restore_defaults_button{};
    // "Everyday only", "Hide rarely used", "Show all · default" and the "Adjusted by hand" mark; the
    // mark is laid out like the buttons but is never hit (MenuPresetToggleIndex gives it -1).
    std::array<D2D1_RECT_F, 4> menu_preset_buttons{};
    D2D1_RECT_F menu_kind_frame{};
    // "On a file", "Blank area", "Row buttons".
    std::array<D2D1_RECT_F, 3> menu_kind_tabs{};
    std::array<D2D1_RECT_F, 2> menu_fixed_rows{};
    // The live preview of the own menu, in the wide layout only: as high as the entries that
    // LayoutOwnMenuPreview lays out in it, with its header and footer.
    D2D1_RECT_F own_menu_preview{};
    // Only beside the preview, and only while the order of the kind being edited was changed.
    D2D1_RECT_F restore_order_button{};
    D2D1_RECT_F system_menu_link{};

    // ---- Duplicates page --------------------------------------------------------------------------
    D2D1_RECT_F duplicates_scan_card{};

    // ---- Shared by the general and index pages ----------------------------------------------------
    std::array<D2D1_RECT_F, 3> section_titles{};
    // One card around the rows of each section.
    std::array<D2D1_RECT_F, 3> group_cards{};
    D2D1_RECT_F footer_text{};

    // ---- General page, first block ----------------------------------------------------------------
    D2D1_RECT_F theme_card{};
    // The tiles hit as theme choices 1, 2 and 0 (light, dark, follow Windows).
    std::array<D2D1_RECT_F, 3> theme_tiles{};
    // The first stays empty; the second is the language drop-down.
    std::array<D2D1_RECT_F, 2> language_controls{};
    D2D1_RECT_F performance_row{};
    // Collapsible sections: 0 the general page's "More options", 1 the index page's "Storage &
    // maintenance", 2 the packs page's supported formats; the fourth is never set.
    std::array<D2D1_RECT_F, 4> section_expanders{};

    // ---- Index page: the file-name index's status row ---------------------------------------------
    D2D1_RECT_F file_name_index_row{};

    // ---- General page: the default-file-manager card ----------------------------------------------
    D2D1_RECT_F default_manager_card{};
    // The box around the note and the try-it button.
    D2D1_RECT_F default_manager_note_box{};
    // The repair button ("Try again", "Use this one" or "Restore") and "Switch everything back to
    // File Explorer"; each only while the frame record offers it.
    std::array<D2D1_RECT_F, 2> default_manager_actions{};
    D2D1_RECT_F default_manager_title{};
    D2D1_RECT_F default_manager_status_chip{};
    // Only in the states that need attention (2 and 3).
    D2D1_RECT_F default_manager_attention_box{};
    D2D1_RECT_F default_manager_targets_label{};
    D2D1_RECT_F experimental_chip{};
    // "Double-clicking folders and drives", "This PC", "Win + E and the taskbar icon".
    std::array<D2D1_RECT_F, 3> default_manager_target_chips{};
    D2D1_RECT_F default_manager_also_label{};
    D2D1_RECT_F try_it_button{};
    D2D1_RECT_F default_manager_note{};
    // Where the switch row's title and description end, left of the status chip and the switch.
    float default_manager_text_right = 0.0f;

    // ---- Preview packs page -----------------------------------------------------------------------
    D2D1_RECT_F preview_trigger_title{};
    D2D1_RECT_F trigger_row{};
    // Press Space, or a hover card.
    std::array<D2D1_RECT_F, 2> trigger_segments{};
    D2D1_RECT_F hover_delay_row{};
    std::array<D2D1_RECT_F, 3> hover_delay_segments{};
    D2D1_RECT_F card_size_row{};
    std::array<D2D1_RECT_F, 3> card_size_segments{};
    D2D1_RECT_F formats_title{};
    D2D1_RECT_F formats_card{};
    // Where the format catalogue lays out its rows.
    D2D1_RECT_F format_table{};
    D2D1_RECT_F legend_line{};
    D2D1_RECT_F legend_note{};
    D2D1_RECT_F formats_heading{};
    D2D1_RECT_F formats_summary{};
    // "Built in", "Preview pack", "Pack or system extension".
    std::array<D2D1_RECT_F, 3> legend_chips{};
    D2D1_RECT_F extensions_title{};
    D2D1_RECT_F extensions_card{};
    D2D1_RECT_F extensions_note{};
    D2D1_RECT_F packs_title{};
    // HEIF, HEVC, AV1 and WebP: name and description, state chip, row and "Get" button.
    std::array<D2D1_RECT_F, 4> extension_texts{};
    std::array<D2D1_RECT_F, 4> extension_chips{};
    std::array<D2D1_RECT_F, 4> extension_rows{};
    std::array<D2D1_RECT_F, 4> extension_get_buttons{};
    D2D1_RECT_F packs_folder_row{};
    D2D1_RECT_F open_packs_folder_button{};
    D2D1_RECT_F media_title{};
    // The media pack's switch turns the media source on and off.
    PackCardRects media_pack_card;
    D2D1_RECT_F advanced_title{};
    D2D1_RECT_F custom_ffmpeg_row{};
    D2D1_RECT_F ffmpeg_path_row{};
    D2D1_RECT_F use_found_button{};
    D2D1_RECT_F browse_ffmpeg_button{};
    D2D1_RECT_F keep_packs_row{};
    D2D1_RECT_F advanced_card{};
    D2D1_RECT_F isolation_note{};
    D2D1_RECT_F media_source_card{};
    D2D1_RECT_F media_source_row{};
    D2D1_RECT_F auto_update_row{};
    // The measured heights of the packs' descriptions, so that drawing wraps them as measured.
    float media_pack_description_height = 0.0f;
    D2D1_RECT_F images_title{};
    PackCardRects image_pack_card;
    float image_pack_description_height = 0.0f;
    PackCardRects raw_pack_card;
    float raw_pack_description_height = 0.0f;
    D2D1_RECT_F archives_title{};
    PackCardRects archive_pack_card;
    float archive_pack_description_height = 0.0f;

    // ---- Index page: the content-search section ---------------------------------------------------
    D2D1_RECT_F content_summary_row{};
    D2D1_RECT_F content_types_box{};
    D2D1_RECT_F content_pause_button{};
    D2D1_RECT_F content_encoding_row{};
    D2D1_RECT_F content_rebuild_row{};
    // Shown while no local drive is indexed.
    D2D1_RECT_F content_empty_box{};

    // ---- Frame: written for every page ------------------------------------------------------------
    // The whole settings area, the navigation column and the content column.
    D2D1_RECT_F viewport{};
    D2D1_RECT_F nav_column{};
    D2D1_RECT_F content_column{};
    // The navigation entry of page i; the system context-menu page's (6) stays empty, since that
    // page is reached from the context-menu page.
    std::array<D2D1_RECT_F, kSettingsPageCount> nav_items{};

    // ---- Context-menu page: intro and the two page cards ------------------------------------------
    D2D1_RECT_F menu_intro_text{};
    // The own menu (this page) and the system context menu (a link to page 6).
    std::array<D2D1_RECT_F, 2> menu_summary_cards{};

    // ---- System context-menu page -----------------------------------------------------------------
    SystemMenuPageLayout system_menu_layout;

    // ---- General page: rows and controls ----------------------------------------------------------
    D2D1_RECT_F accent_row{};
    // The 72 × 72 DIP colour picker; the picker itself tells its swatches apart.
    D2D1_RECT_F accent_picker{};
    D2D1_RECT_F window_effect_row{};
    std::array<D2D1_RECT_F, 4> window_effect_tiles{};
    D2D1_RECT_F acrylic_menus_row{};
    D2D1_RECT_F row_height_row{};
    // "Friendly dates", "Zebra rows", "Size bars", "Tag-colored names", "Outline selected items",
    // "Show the opening app on thumbnails".
    std::array<D2D1_RECT_F, 6> file_list_switch_rows{};
    std::array<D2D1_RECT_F, 3> row_height_segments{};
    D2D1_RECT_F folders_first_row{};
    std::array<D2D1_RECT_F, 3> folders_first_segments{};
    D2D1_RECT_F default_location_row{};
    // "Choose folder…" and "This PC".
    std::array<D2D1_RECT_F, 2> default_location_buttons{};
    D2D1_RECT_F startup_row{};
    std::array<D2D1_RECT_F, 2> startup_segments{};
    D2D1_RECT_F tray_icon_row{};
    std::array<D2D1_RECT_F, 3> tray_icon_segments{};
    D2D1_RECT_F new_tabs_row{};
    std::array<D2D1_RECT_F, 2> new_tabs_segments{};
    D2D1_RECT_F external_folders_row{};
    std::array<D2D1_RECT_F, 3> external_folders_segments{};
    D2D1_RECT_F close_with_last_tab_row{};
    D2D1_RECT_F double_click_tab_row{};
    D2D1_RECT_F confirm_delete_row{};
    D2D1_RECT_F start_in_tray_row{};
    D2D1_RECT_F text_rendering_row{};
    std::array<D2D1_RECT_F, 3> text_rendering_segments{};
    D2D1_RECT_F font_size_row{};
    std::array<D2D1_RECT_F, 4> font_size_segments{};
    D2D1_RECT_F staging_icon_row{};
    std::array<D2D1_RECT_F, 3> staging_icon_segments{};
    D2D1_RECT_F language_row{};
    D2D1_RECT_F background_image_row{};
    // The 96 × 56 DIP thumbnail of the background image.
    D2D1_RECT_F background_image_thumb{};
    // "Choose image" and "Clear".
    std::array<D2D1_RECT_F, 2> background_image_buttons{};
    D2D1_RECT_F transparency_row{};
    // A slider's track, laid out as the three segments of a choice control.
    std::array<D2D1_RECT_F, 3> transparency_track{};
    D2D1_RECT_F blur_row{};
    std::array<D2D1_RECT_F, 3> blur_track{};
    D2D1_RECT_F launch_at_sign_in_row{};
    D2D1_RECT_F keep_running_row{};
    // "Show hidden files", "Show protected operating system files", "Show names on pinned tabs",
    // "Show tabs in the sidebar", "Show interaction tips", "Reset tips".
    std::array<D2D1_RECT_F, 6> more_options_switch_rows{};
    D2D1_RECT_F reset_tips_button{};
    D2D1_RECT_F blank_double_click_row{};
    std::array<D2D1_RECT_F, 3> blank_double_click_segments{};
    D2D1_RECT_F recycle_bin_row{};
    D2D1_RECT_F external_apps_row{};
    D2D1_RECT_F default_manager_switch_row{};
    D2D1_RECT_F shell_tag_menu_row{};
    D2D1_RECT_F change_tracking_row{};
    D2D1_RECT_F change_days_row{};
    std::array<D2D1_RECT_F, 3> change_days_segments{};

    // ---- Index page: file-name search and "Storage & maintenance" ---------------------------------
    D2D1_RECT_F pinyin_row{};
    D2D1_RECT_F global_search_row{};
    D2D1_RECT_F hotkey_row{};
    D2D1_RECT_F hotkey_box{};
    D2D1_RECT_F index_status_row{};
    D2D1_RECT_F index_location_row{};
    D2D1_RECT_F index_actions_card{};
    // "Rebuild", "Open location", "Change location" (or "Install service").
    std::array<D2D1_RECT_F, 3> index_action_buttons{};
    // One per entry of the frame record's index_volumes.
    std::vector<D2D1_RECT_F> volume_rows;
    D2D1_RECT_F add_exclusion_button{};
    D2D1_RECT_F exclusions_empty_box{};
    D2D1_RECT_F exclusions_card{};
    D2D1_RECT_F system_exclusions_row{};
    D2D1_RECT_F customize_chip{};
    // The seven system-folder categories: a chip each, and a row each while the list is expanded.
    std::array<D2D1_RECT_F, 7> system_exclusion_chips{};
    std::array<D2D1_RECT_F, 7> system_exclusion_rows{};
    // One per entry of index_excluded_paths, with its "Remove" button.
    std::vector<D2D1_RECT_F> excluded_path_rows;
    std::vector<D2D1_RECT_F> excluded_path_remove_buttons;
    // "Add folder" and "Rescan" of the server folders.
    std::array<D2D1_RECT_F, 2> server_folder_buttons{};
    // One per entry of network_roots, with its "Remove" button.
    std::vector<D2D1_RECT_F> server_folder_rows;
    std::vector<D2D1_RECT_F> server_folder_remove_buttons;

    // ---- About page -------------------------------------------------------------------------------
    D2D1_RECT_F about_card{};
    D2D1_RECT_F more_apps_card{};
    std::array<D2D1_RECT_F, 2> more_apps_rows{};
    D2D1_RECT_F diagnostics_card{};
    D2D1_RECT_F about_performance_row{};
    // "Open folder", "Clear diagnostics", "Export diagnostics".
    std::array<D2D1_RECT_F, 3> diagnostics_buttons{};
    D2D1_RECT_F update_card{};
    D2D1_RECT_F check_updates_button{};
    D2D1_RECT_F update_button{};
    D2D1_RECT_F auto_check_row{};
    D2D1_RECT_F copy_info_button{};
    D2D1_RECT_F project_page_button{};
    D2D1_RECT_F whats_new_card{};
    D2D1_RECT_F all_releases_button{};
    // One row per version of the release notes, and the notes of the one expanded.
    std::vector<D2D1_RECT_F> version_rows;
    D2D1_RECT_F expanded_notes{};

    // ---- Duplicates page --------------------------------------------------------------------------
    // "Folder", "Drive", "All local disks".
    std::array<D2D1_RECT_F, 3> scope_tabs{};
    D2D1_RECT_F browse_folder_button{};
    // "Scan" and "Cancel", hit as DuplicatesScanFolder (136) and DuplicatesStart (137): those element
    // names are older than the buttons, and their numbers stay as the input handlers know them.
    D2D1_RECT_F scan_button{};
    D2D1_RECT_F cancel_scan_button{};
    // "1 KB", "1 MB", "10 MB".
    std::array<D2D1_RECT_F, 3> min_size_chips{};
    // One per entry of duplicate_drives, in the drive scope only.
    std::vector<D2D1_RECT_F> drive_chips;
    D2D1_RECT_F progress_box{};
    D2D1_RECT_F delete_all_button{};
    // One card per group of identical files.
    std::vector<D2D1_RECT_F> duplicate_group_cards;
    // The keep switch of each laid-out file with its group and its file index, in parallel; groups far
    // from the viewport lay out no files.
    std::vector<D2D1_RECT_F> item_keep_boxes;
    std::vector<int32_t> item_keep_groups;
    std::vector<int32_t> item_keep_files;
    // The open row of each laid-out file with its group and its file index, in parallel.
    std::vector<D2D1_RECT_F> item_rows;
    std::vector<int32_t> item_row_groups;
    std::vector<int32_t> item_row_files;
    // "Delete extras" of each group.
    std::vector<D2D1_RECT_F> group_delete_buttons;

    // ---- Frame: the content's origin and height ---------------------------------------------------
    // The top of the viewport less the scroll offset, and the height of the laid-out page, from
    // which the scroll limit follows.
    float content_origin_y = 0.0f;
    float content_height = 0.0f;
};

// Lays out the current page (the frame record's settings_page) for the window's client rectangle:
// `top` is the y below the title bar, `bottomInset` the status bar's height, `scale` the pixels per
// DIP. `out` is made afresh first. The painter measures texts; without one every measurement takes
// its fixed fallback, so that a hit test needs no drawing device. A page number outside 0..6 lays
// out the frame alone. Should the layout throw (an allocation failure), `out` is emptied before the
// exception leaves.
void LayoutSettingsPage(SettingsLayout& out, const WindowViewModel& vm, const D2D1_RECT_F& client, float scale,
                        float top, float bottomInset, const fluent::Painter* painter);

// The largest scroll offset of a laid-out page: its content height less the viewport's, never below 0.
float SettingsScrollLimit(const SettingsLayout& layout);

// The column a page lays its content out in: the content column inset by 20 DIP on both sides.
float SettingsColumnLeft(const SettingsLayout& layout, float scale);
float SettingsColumnRight(const SettingsLayout& layout, float scale);

// ---- Layout steps that several pages share --------------------------------------------------------

// A button's width for its text: the painter's, or `fallbackDip` without a painter.
float MeasureButtonOrDefault(const fluent::Painter* painter, std::wstring_view text, float scale,
                             float fallbackDip = 88.0f);
// The same for the string-table text `textId`.
float MeasureButtonOrDefault(const fluent::Painter* painter, int32_t textId, float scale, float fallbackDip = 88.0f);
// A chip's width for its text: the painter's, or `fallbackDip` without a painter.
float MeasureChipOrDefault(const fluent::Painter* painter, std::wstring_view text, float scale, float fallbackDip);
// The height of small text wrapped in `width` pixels: the painter's, or `fallbackDip` without a
// painter or when the painter cannot measure it.
float WrappedTextHeightOrDefault(const fluent::Painter* painter, std::wstring_view text, float width, float scale,
                                 float fallbackDip);

// Where the next chip of a flow goes: its left edge and the top of its line.
struct FlowCursor {
    float x = 0.0f;
    float line_y = 0.0f;
};

// Places a chip of width `w` and height `h` (pixels) in a flow between minX and maxX: the width is
// capped at the flow's width; a chip that is not first on its line and would pass maxX starts a new
// line 28 DIP lower. The chip is centred on its line's 22 DIP band, and the cursor moves 6 DIP past it.
D2D1_RECT_F PlaceFlowChip(FlowCursor& cursor, float minX, float maxX, float w, float h, float scale);

// Equal segments of a choice control in a row, 32 DIP high with their bottom 12 DIP above the row's
// bottom. Wide, the control is `totalDip` wide and ends 16 DIP inside the row's right edge; narrow,
// it spans the row less 16 DIP on each side.
void LayoutSegments(std::span<D2D1_RECT_F> segments, const D2D1_RECT_F& row, float totalDip, bool narrow,
                    float scale);

// A row across the column from `left` to `right` at `top` whose description wraps from left + 112 DIP
// to `rightLimit` (at least 40 DIP; 42 DIP high without a painter): 31 DIP, the description and 12 DIP
// high, at least 52 DIP.
D2D1_RECT_F LayoutDescribedRow(float left, float right, float top, float rightLimit, std::wstring_view description,
                               const fluent::Painter* painter, float scale);

}  // namespace quorl::ui
