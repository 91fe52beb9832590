/*
 * Turns a settings record into the full text of app.json. The version opens the object, a flat run
 * of scalars and lists follows through MemberWriter, and the folder view, sort and group records
 * then append their own members before the closing brace. All of them append to one string, and
 * members bring their comma in front, so something must already stand in the object before
 * MemberWriter is used. Many settings with a small set of choices pass through the shared rules on
 * the way out; others are written as the record holds them.
 */
#include <cwchar>

#include "app/settings/app_settings.h"
#include "app/settings/app_settings_rules.h"
#include "common/json.h"

namespace quorl::app {

namespace {

using namespace settings_rules;

// Appends the members after the first, each on its own line: a comma, a line feed, two blanks,
// the quoted key, a colon and the value.
class MemberWriter {
public:
    // Only a reference is kept, so the string must outlive the writer. SerializeAppSettings relies
    // on this sharing when it goes on appending to the same string after the last member written
    // here.
    explicit MemberWriter(std::wstring& out) : out_(out) {}

    void Bool(std::wstring_view key, bool value) {
        Key(key);
        out_ += value ? L"true" : L"false";
    }
    void Int(std::wstring_view key, int32_t value) {
        Key(key);
        out_ += std::to_wstring(value);
    }
    void Unsigned(std::wstring_view key, uint32_t value) {
        Key(key);
        out_ += std::to_wstring(value);
    }
    void String(std::wstring_view key, std::wstring_view value) {
        Key(key);
        Quoted(value);
    }
    void StringList(std::wstring_view key, const std::vector<std::wstring>& values) {
        Key(key);
        out_ += L'[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out_ += L',';
            Quoted(values[i]);
        }
        out_ += L']';
    }
    // Writes each colour as a quoted string of six uppercase hexadecimal digits, so 0x00FF80
    // becomes "00FF80" with its leading zeros. An empty list gives [].
    void ColorList(std::wstring_view key, const std::vector<uint32_t>& colors) {
        Key(key);
        out_ += L'[';
        for (size_t i = 0; i < colors.size(); ++i) {
            if (i > 0) out_ += L',';
            wchar_t digits[8] = {};
            // The mask drops the top byte, so the result is six digits and a terminating null,
            // seven of the eight units. Unmasked, 0xFF336699 would need eight digits and leave no
            // room for the null.
            std::swprintf(digits, std::size(digits), L"%06X", static_cast<unsigned>(colors[i] & 0xFFFFFFu));
            out_ += L'"';
            out_ += digits;
            out_ += L'"';
        }
        out_ += L']';
    }

private:
    // The key goes in unescaped, so callers must pass names without quotes, backslashes or control
    // characters, as the literals below are.
    void Key(std::wstring_view key) {
        out_ += L",\n  \"";
        out_ += key;
        out_ += L"\":";
    }
    // Escaping matters for ordinary values too: a Windows path holds backslashes, which JSON does
    // not accept unescaped inside a string.
    void Quoted(std::wstring_view value) {
        out_ += L'"';
        JsonAppendEscaped(value, out_);
        out_ += L'"';
    }

    std::wstring& out_;
};

}  // namespace

std::wstring SerializeAppSettings(const AppSettings& s) {
    std::wstring out;
    // About 3 KB of scalars plus the remembered folders; one reservation avoids most regrowth.
    size_t folders = 0;
    // The 3 covers the two quotes and the comma around each array element.
    for (const auto& entry : s.folder_view_defaults.by_folder) folders += entry.first.size() + 3;
    for (const auto& entry : s.folder_sort_defaults.by_folder) folders += entry.first.size() + 3;
    for (const auto& entry : s.folder_group_modes.modes) folders += entry.first.size() + 3;
    // The extra eighth leaves room for backslashes, which take two units once escaped. The figure
    // is only an estimate; the string still grows if it falls short.
    out.reserve(4096 + folders + folders / 8);

    out += L"{\n  \"version\":";
    out += std::to_wstring(kAppSettingsVersion);
    MemberWriter w(out);
    w.Bool(L"launch_on_startup", s.launch_on_startup);
    w.Bool(L"keep_running_on_close", s.keep_running_on_close);
    // The rules change only what is written, not the record. A mode outside 0 to 2 is written as
    // 0.
    w.Int(L"notify_icon_mode", NotifyIconMode(s.notify_icon_mode));
    w.Bool(L"open_folders_in_quorl", s.open_folders_in_quorl);
    w.Bool(L"integration_enabled", s.integration_enabled);
    w.Bool(L"integration_folders", s.integration_folders);
    w.Bool(L"integration_win_e", s.integration_win_e);
    w.Bool(L"integration_this_pc", s.integration_this_pc);
    w.Bool(L"integration_recycle_bin", s.integration_recycle_bin);
    w.Bool(L"take_over_explorer_windows", s.take_over_explorer_windows);
    w.Bool(L"shell_tag_menu", s.shell_tag_menu);
    w.Bool(L"verify_copies", s.verify_copies);
    w.Bool(L"show_status_performance", s.show_status_performance);
    w.Bool(L"show_pinned_tab_names", s.show_pinned_tab_names);
    w.Bool(L"list_smart_date", s.list_smart_date);
    w.Bool(L"list_zebra_rows", s.list_zebra_rows);
    w.Bool(L"list_size_bar", s.list_size_bar);
    w.Bool(L"list_tag_name_color", s.list_tag_name_color);
    w.Bool(L"list_selection_outline", s.list_selection_outline);
    w.Bool(L"list_thumbnail_badges", s.list_thumbnail_badges);
    w.Bool(L"vertical_tabs", s.vertical_tabs);
    w.Bool(L"sidebar_collapsed", s.sidebar_collapsed);
    w.Int(L"folder_sort_mode", FolderSortMode(s.folder_sort_mode));
    // Only bits 2 to 6 survive the mask: 0xFF is written as 124 (0x7C).
    w.Unsigned(L"details_columns", DetailsColumns(s.details_columns));
    w.Int(L"startup_open", OneOrZero(s.startup_open));
    w.Int(L"new_tab_open", OneOrZero(s.new_tab_open));
    w.Int(L"external_open", ExternalOpen(s.external_open));
    w.Bool(L"close_window_with_last_tab", s.close_window_with_last_tab);
    w.Bool(L"close_tab_on_double_click", s.close_tab_on_double_click);
    w.Bool(L"confirm_recycle_delete", s.confirm_recycle_delete);
    w.Bool(L"start_in_tray", s.start_in_tray);
    w.String(L"home_folder", s.home_folder);
    w.Int(L"text_render", TextRender(s.text_render));
    // A scale that is not in the list falls back to 100 instead of moving to the nearest step, so
    // 120 is written as 100, not 125.
    w.Int(L"ui_font_scale", UiFontScale(s.ui_font_scale));
    w.Bool(L"show_hidden_files", s.show_hidden_files);
    w.Bool(L"show_protected_os_files", s.show_protected_os_files);
    w.Bool(L"search_pinyin", s.search_pinyin);
    w.Bool(L"global_search_enabled", s.global_search_enabled);
    w.Unsigned(L"global_search_modifiers", s.global_search_modifiers);
    w.Unsigned(L"global_search_key", s.global_search_key);
    w.Int(L"blank_click_action", s.blank_click_action);
    // Older versions know only this form of the setting.
    w.Bool(L"blank_click_go_back", s.blank_click_action != 0);
    w.Int(L"preview_trigger", OneOrZero(s.preview_trigger));
    w.Int(L"hover_preview_delay_ms", HoverPreviewDelay(s.hover_preview_delay_ms));
    // The fallback here is the middle size, 1, not 0 as for the modes above.
    w.Int(L"hover_card_size", HoverCardSize(s.hover_card_size));
    w.Bool(L"change_tracking_enabled", s.change_tracking_enabled);
    w.Int(L"change_tracking_days", ChangeTrackingDays(s.change_tracking_days));
    w.Int(L"theme_mode", s.theme_mode);
    w.String(L"language", s.language);
    w.String(L"window_effect", s.window_effect);
    w.Bool(L"menu_acrylic", s.menu_acrylic);
    w.String(L"background_image", s.background_image);
    w.Int(L"row_height", s.row_height);
    w.Int(L"sidebar_width", s.sidebar_width);
    // Written as the number 0 or 1, not as true or false; accent_follow_system below has the same
    // form. Changing either to Bool changes the JSON type that a reader meets.
    w.Int(L"address_search_current", s.address_search_current ? 1 : 0);
    w.Int(L"address_search_content", s.address_search_content ? 1 : 0);
    w.Int(L"tray_icon_size", s.tray_icon_size);
    w.Bool(L"show_hints", s.show_hints);
    w.Bool(L"auto_check_updates", s.auto_check_updates);
    w.Unsigned(L"tips_seen", s.tips_seen);
    w.Int(L"toolbar_new_primary", s.toolbar_new_primary);
    w.Int(L"toolbar_last_new", s.toolbar_last_new);
    w.Unsigned(L"toolbar_pins", s.toolbar_pins);
    w.StringList(L"toolbar_apps", s.toolbar_apps);
    // The coarse steps are derived from the fine values written just below, so the two forms
    // cannot disagree within one file. A transparency of 60 gives look 1, which alone would read
    // back as 50; a blur of 20 gives step 1, which stands for 14.
    w.Int(L"wallpaper_look", LookOfTransparency(s.panel_transparency));
    w.Int(L"wallpaper_blur", StepOfBlur(s.wallpaper_blur_px));
    w.Int(L"panel_transparency", s.panel_transparency);
    w.Int(L"wallpaper_blur_px", s.wallpaper_blur_px);
    w.String(L"accent_rgb", s.accent_rgb);
    w.Int(L"accent_follow_system", s.accent_follow_system ? 1 : 0);
    w.ColorList(L"custom_tag_colors", s.custom_tag_colors);
    w.Int(L"duplicate_scan_scope", s.duplicate_scan_scope);
    w.String(L"duplicate_scan_folder", s.duplicate_scan_folder);
    w.String(L"duplicate_scan_drive", s.duplicate_scan_drive);
    w.String(L"last_seen_version", s.last_seen_version);
    w.String(L"tray_dests", s.tray_dests);

    // No separator is added between these calls, so each must start its members with a comma and
    // leave none behind before the closing brace.
    s.folder_view_defaults.AppendJson(out);
    s.folder_sort_defaults.AppendJson(out);
    SaveFolderGroupModes(s.folder_group_modes, out);
    out += L"\n}\n";
    return out;
}

}  // namespace quorl::app
