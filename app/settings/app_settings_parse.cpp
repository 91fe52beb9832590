/*
 * Turns the text of app.json into a filled settings record. One walk over the text builds a table
 * of the wanted members. If the text is not one whole object, parsing stops there; otherwise the
 * folder defaults, the folder group modes and then the scalar fields are read. Each scalar getter
 * gets a default for a missing or mistyped value, and many results then pass through a range or
 * choice rule, so one bad value costs only its own field. Colours have two parsers that differ in
 * strictness.
 */
#include <cwchar>

#include "app/settings/app_settings.h"
#include "app/settings/app_settings_members.h"
#include "app/settings/app_settings_rules.h"

namespace quorl::app {

namespace {

using namespace settings_rules;

// Every top-level member that the reader asks for; the member table remembers these alone.
constexpr std::wstring_view kScalarMembers[] = {
    L"launch_on_startup",
    L"keep_running_on_close",
    L"notify_icon_mode",
    L"open_folders_in_quorl",
    L"integration_enabled",
    L"integration_folders",
    L"integration_win_e",
    L"integration_this_pc",
    L"integration_recycle_bin",
    L"take_over_explorer_windows",
    L"shell_tag_menu",
    L"verify_copies",
    L"show_status_performance",
    L"show_pinned_tab_names",
    L"list_smart_date",
    L"list_zebra_rows",
    L"list_size_bar",
    L"list_tag_name_color",
    L"list_selection_outline",
    L"list_thumbnail_badges",
    L"vertical_tabs",
    L"sidebar_collapsed",
    L"folder_sort_mode",
    L"details_columns",
    L"startup_open",
    L"new_tab_open",
    L"external_open",
    L"close_window_with_last_tab",
    L"close_tab_on_double_click",
    L"confirm_recycle_delete",
    L"start_in_tray",
    L"home_folder",
    L"text_render",
    L"ui_font_scale",
    L"show_hidden_files",
    L"show_protected_os_files",
    L"search_pinyin",
    L"global_search_enabled",
    L"global_search_modifiers",
    L"global_search_key",
    L"blank_click_action",
    L"blank_click_go_back",
    L"preview_trigger",
    L"hover_preview_delay_ms",
    L"hover_card_size",
    L"change_tracking_enabled",
    L"change_tracking_days",
    L"theme_mode",
    L"language",
    L"window_effect",
    L"menu_acrylic",
    L"background_image",
    L"row_height",
    L"sidebar_width",
    L"address_search_current",
    L"address_search_content",
    L"tray_icon_size",
    L"show_hints",
    L"auto_check_updates",
    L"tips_seen",
    L"toolbar_new_primary",
    L"toolbar_last_new",
    L"toolbar_pins",
    L"toolbar_apps",
    L"wallpaper_look",
    L"wallpaper_blur",
    L"panel_transparency",
    L"wallpaper_blur_px",
    L"accent_rgb",
    L"accent_follow_system",
    L"custom_tag_colors",
    L"duplicate_scan_scope",
    L"duplicate_scan_folder",
    L"duplicate_scan_drive",
    L"last_seen_version",
    L"tray_dests",
};

// Built on the first call and kept for the life of the process, because the member table stores
// views of these names and they must outlive it. A name left out of the list is still found, but
// through a full lookup over the whole text, which is the cost the table exists to avoid.
const std::vector<std::wstring_view>& WantedMembers() {
    static const std::vector<std::wstring_view> wanted = [] {
        std::vector<std::wstring_view> names(std::begin(kScalarMembers), std::end(kScalarMembers));
        for (std::wstring_view name : FolderDefaultsMemberNames()) names.push_back(name);
        return names;
    }();
    return wanted;
}

// The comparison is exact and case-sensitive, so "en-us" is refused and the reader falls back to
// "system".
bool IsLanguageSetting(std::wstring_view value) {
    return value == L"system" || value == L"zh-CN" || value == L"zh-TW" || value == L"en-US";
}

// The mask keeps the result at exactly six digits, which with the terminator fit the buffer:
// 0xFF00FF7F gives "00FF7F". Eight digits would leave no room for the terminator, and the
// formatting would fail.
std::wstring FormatColor(uint32_t value) {
    wchar_t buffer[8] = {};
    std::swprintf(buffer, std::size(buffer), L"%06X", static_cast<unsigned>(value & 0xFFFFFFu));
    return buffer;
}

// A tag colour is taken as the C library's base-16 conversion reads it, so the few texts that this
// accepts beyond six plain digits (leading blanks, a sign, a "0x" prefix) keep meaning what they
// always meant.
bool ParseTagColor(std::wstring_view text, uint32_t& value) {
    if (!text.empty() && text.front() == L'#') text.remove_prefix(1);
    if (text.size() != 6) return false;
    // The view need not end in a zero, but the conversion reads up to one; the seventh element
    // stays zero and stops it after the six copied units.
    wchar_t digits[7] = {};
    text.copy(digits, 6);
    wchar_t* end = nullptr;
    const unsigned long parsed = std::wcstoul(digits, &end, 16);
    // The end check refuses text that converts only in part: "12G4AB" stops after two digits. The
    // range check catches negated values, since "-00001" wraps to a huge unsigned number. "0x12AB"
    // passes both and gives 0x12AB.
    if (end != digits + 6 || parsed > 0xFFFFFFul) return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

void ReadToolbarApps(const SettingsMembers& members, std::vector<std::wstring>& apps) {
    // The visitor below is not called at all when the member is missing or is no array, so without
    // this the earlier entries would survive a reload.
    apps.clear();
    members.ForEachArrayString(L"toolbar_apps", [&](std::wstring&& app) {
        if (app.empty()) return true;
        for (const std::wstring& held : apps) {
            // Returning true skips this entry and goes on with the walk, so the first spelling
            // wins: "Tool.exe" followed by "tool.EXE" leaves only "Tool.exe".
            if (_wcsicmp(held.c_str(), app.c_str()) == 0) return true;
        }
        apps.push_back(std::move(app));
        // Returning false ends the walk once the list is full. Empty and repeated entries return
        // before this point and so use up none of the places.
        return apps.size() < static_cast<size_t>(kMaxToolbarApps);
    });
}

// Expects a table whose text is already known to be a whole object. A missing member gets the
// default written here, not the record's own initialiser, and the two differ in places, so a
// changed default has to be considered in both.
void ReadScalars(AppSettings& s, const SettingsMembers& m) {
    s.launch_on_startup = m.GetBool(L"launch_on_startup", false);
    s.keep_running_on_close = m.GetBool(L"keep_running_on_close", false);
    s.notify_icon_mode = NotifyIconMode(m.GetInt(L"notify_icon_mode", 0));
    s.open_folders_in_quorl = m.GetBool(L"open_folders_in_quorl", false);

    // Files written before the master switch existed carry no choices at all; the quoted name
    // anywhere in the text is what tells them apart.
    const bool has_master_switch = m.Text().find(L"\"integration_enabled\"") != std::wstring_view::npos;
    s.integration_choices_known = has_master_switch;
    s.integration_enabled = m.GetBool(L"integration_enabled", false);
    s.integration_folders = m.GetBool(L"integration_folders", true);
    s.integration_win_e = m.GetBool(L"integration_win_e", true);
    s.integration_this_pc = m.GetBool(L"integration_this_pc", true);
    // The default depends on the file: without the master switch a missing member reads as true,
    // like the three choices above, but with the switch present it reads as false.
    s.integration_recycle_bin = m.GetBool(L"integration_recycle_bin", !has_master_switch);

    s.take_over_explorer_windows = m.GetBool(L"take_over_explorer_windows", false);
    s.shell_tag_menu = m.GetBool(L"shell_tag_menu", false);
    s.verify_copies = m.GetBool(L"verify_copies", false);
    s.show_status_performance = m.GetBool(L"show_status_performance", false);
    s.show_pinned_tab_names = m.GetBool(L"show_pinned_tab_names", true);
    s.list_smart_date = m.GetBool(L"list_smart_date", true);
    s.list_zebra_rows = m.GetBool(L"list_zebra_rows", true);
    s.list_size_bar = m.GetBool(L"list_size_bar", false);
    s.list_tag_name_color = m.GetBool(L"list_tag_name_color", false);
    s.list_selection_outline = m.GetBool(L"list_selection_outline", false);
    s.list_thumbnail_badges = m.GetBool(L"list_thumbnail_badges", true);
    s.vertical_tabs = m.GetBool(L"vertical_tabs", false);
    s.sidebar_collapsed = m.GetBool(L"sidebar_collapsed", false);
    s.folder_sort_mode = FolderSortMode(m.GetInt(L"folder_sort_mode", 0));
    // The default 28 is 4 + 8 + 16, so bits 2, 3 and 4 are set. Reading through the signed getter
    // loses no bits, as the cast restores the same 32-bit pattern.
    s.details_columns = DetailsColumns(static_cast<uint32_t>(m.GetInt(L"details_columns", 28)));
    s.startup_open = OneOrZero(m.GetInt(L"startup_open", 0));
    s.new_tab_open = OneOrZero(m.GetInt(L"new_tab_open", 0));
    s.external_open = ExternalOpen(m.GetInt(L"external_open", 0));
    // Unlike a first run, an existing file without the member keeps the window open.
    s.close_window_with_last_tab = m.GetBool(L"close_window_with_last_tab", false);
    s.close_tab_on_double_click = m.GetBool(L"close_tab_on_double_click", false);
    s.confirm_recycle_delete = m.GetBool(L"confirm_recycle_delete", false);
    s.start_in_tray = m.GetBool(L"start_in_tray", false);
    s.home_folder = m.GetString(L"home_folder", L"");
    s.text_render = TextRender(m.GetInt(L"text_render", 0));
    s.ui_font_scale = UiFontScale(m.GetInt(L"ui_font_scale", 100));
    s.show_hidden_files = m.GetBool(L"show_hidden_files", false);
    s.show_protected_os_files = m.GetBool(L"show_protected_os_files", false);
    s.search_pinyin = m.GetBool(L"search_pinyin", true);
    s.global_search_enabled = m.GetBool(L"global_search_enabled", false);
    // The four flags add up to at most 15. Zero is outside the range, so a hot key without a
    // modifier is not accepted and falls back to 1, Alt.
    s.global_search_modifiers = static_cast<uint32_t>(InRangeOr(m.GetInt(L"global_search_modifiers", 1), 1, 15, 1));
    s.global_search_key = static_cast<uint32_t>(InRangeOr(m.GetInt(L"global_search_key", 32), 1, 254, 32));

    // This flag only supplies the default for the action. With it true and no blank_click_action
    // the result is 1, but a stored action of 0 wins and gives 0.
    const bool go_back = m.GetBool(L"blank_click_go_back", false);
    s.blank_click_action = OneOfOr(m.GetInt(L"blank_click_action", go_back ? 1 : 0), {1, 2}, 0);
    s.preview_trigger = OneOrZero(m.GetInt(L"preview_trigger", 0));
    s.hover_preview_delay_ms = HoverPreviewDelay(m.GetInt(L"hover_preview_delay_ms", 500));
    s.hover_card_size = HoverCardSize(m.GetInt(L"hover_card_size", 1));
    s.change_tracking_enabled = m.GetBool(L"change_tracking_enabled", false);
    s.change_tracking_days = ChangeTrackingDays(m.GetInt(L"change_tracking_days", 7));
    // The range starts at -1 so that "not chosen" survives a load and stays distinct from 0, which
    // follows Windows.
    s.theme_mode = InRangeOr(m.GetInt(L"theme_mode", -1), -1, 2, -1);

    s.language = m.GetString(L"language", L"system");
    if (!IsLanguageSetting(s.language)) s.language = L"system";
    s.window_effect = m.GetString(L"window_effect", L"mica-alt");
    if (s.window_effect == L"dwm-blur") s.window_effect = L"acrylic-material";
    // The getter's default covers only a missing or undecodable value, so a stored empty string
    // needs this check. Other unknown names are kept as they are.
    if (s.window_effect.empty()) s.window_effect = L"mica-alt";
    s.menu_acrylic = m.GetBool(L"menu_acrylic", true);
    s.background_image = m.GetString(L"background_image", L"");
    s.row_height = InRangeOr(m.GetInt(L"row_height", 34), 24, 48, 34);
    s.sidebar_width = InRangeOr(m.GetInt(L"sidebar_width", 224), 160, 4000, 224);
    // Read as a number, not as a boolean: any non-zero value turns it on, while a literal true has
    // no leading digit, gets the default 0 and reads as off.
    s.address_search_current = m.GetInt(L"address_search_current", 0) != 0;
    s.address_search_content = m.GetInt(L"address_search_content", 0) != 0;
    s.tray_icon_size = InRangeOr(m.GetInt(L"tray_icon_size", 48), 32, 64, 48);
    s.show_hints = m.GetBool(L"show_hints", true);
    s.auto_check_updates = m.GetBool(L"auto_check_updates", true);
    // The bit set is written unsigned, so it is read back unsigned: the tip of bit 31 must not
    // turn the whole set negative and reset it.
    s.tips_seen = m.GetUnsigned(L"tips_seen", 0);
    s.toolbar_new_primary = InRangeOr(m.GetInt(L"toolbar_new_primary", 0), 0, 2, 0);
    s.toolbar_last_new = OneOrZero(m.GetInt(L"toolbar_last_new", 0));
    const int32_t pins = m.GetInt(L"toolbar_pins", 0);
    // Negative values clear all pins, including large numbers that wrapped: 4294967295 arrives as
    // -1. Otherwise only the low five bits are kept, so 37 becomes 5.
    s.toolbar_pins = pins > 0 ? static_cast<uint32_t>(pins) & 0x1Fu : 0u;
    ReadToolbarApps(m, s.toolbar_apps);

    // The look is only a fallback for the exact percentage, used when panel_transparency is
    // missing or outside 0 to 90: 60 is kept, 95 gives way to the look's value. The blur pair
    // below works the same way, so each default must be worked out before the value that uses it.
    const int32_t look_default = TransparencyOfLook(m.GetInt(L"wallpaper_look", 1));
    s.panel_transparency = InRangeOr(m.GetInt(L"panel_transparency", look_default), 0, 90, look_default);
    const int32_t blur_default = BlurOfStep(m.GetInt(L"wallpaper_blur", 1));
    s.wallpaper_blur_px = InRangeOr(m.GetInt(L"wallpaper_blur_px", blur_default), 0, 40, blur_default);

    uint32_t accent = 0;
    // Parsing and formatting again brings accepted spellings to one form, "#a1b2c3" to "A1B2C3";
    // text that does not parse leaves the field empty.
    s.accent_rgb = ParseAccentColor(m.GetString(L"accent_rgb", L""), accent) ? FormatColor(accent) : std::wstring();
    s.accent_follow_system = m.GetInt(L"accent_follow_system", 0) != 0;
    s.custom_tag_colors.clear();
    m.ForEachArrayString(L"custom_tag_colors", [&](std::wstring&& text) {
        uint32_t color = 0;
        if (ParseTagColor(text, color)) s.custom_tag_colors.push_back(color);
        // Returned for refused texts too, so one bad colour is dropped without losing those after
        // it. Repeated colours are kept, in file order.
        return true;
    });
    s.duplicate_scan_scope = InRangeOr(m.GetInt(L"duplicate_scan_scope", 0), 0, 2, 0);
    s.duplicate_scan_folder = m.GetString(L"duplicate_scan_folder", L"");
    s.duplicate_scan_drive = m.GetString(L"duplicate_scan_drive", L"");
    s.last_seen_version = m.GetString(L"last_seen_version", L"");
    s.tray_dests = m.GetString(L"tray_dests", L"");
}

}  // namespace

// Stricter than the tag colour parser: each of the six units must be a hexadecimal digit, so
// "0x12AB" is refused here though accepted there. On failure value is left untouched.
bool ParseAccentColor(std::wstring_view text, uint32_t& value) {
    if (!text.empty() && text.front() == L'#') text.remove_prefix(1);
    if (text.size() != 6) return false;
    uint32_t parsed = 0;
    for (wchar_t unit : text) {
        uint32_t digit = 0;
        if (unit >= L'0' && unit <= L'9') {
            digit = static_cast<uint32_t>(unit - L'0');
        } else if (unit >= L'a' && unit <= L'f') {
            digit = static_cast<uint32_t>(unit - L'a' + 10);
        } else if (unit >= L'A' && unit <= L'F') {
            digit = static_cast<uint32_t>(unit - L'A' + 10);
        } else {
            return false;
        }
        // Each digit shifts the earlier ones up by one place: "1F" gives 1 * 16 + 15 = 31. Six
        // digits reach at most 0xFFFFFF, so this cannot overflow.
        parsed = parsed * 16 + digit;
    }
    value = parsed;
    return true;
}

bool ParseAppSettings(AppSettings& settings, std::wstring_view text) {
    // The table holds a view of text rather than a copy, so text must stay valid until the last
    // reader below has finished.
    const SettingsMembers members(text, WantedMembers());
    // Nothing is touched before the whole text is known to be one object, so a damaged file leaves
    // the record exactly as it was.
    if (!members.IsWholeObject()) return false;
    settings.folder_view_defaults.ReadJson(members);
    settings.folder_sort_defaults.ReadJson(members);
    // Takes the raw text instead of the table, so its lookups do not share the walk made above.
    LoadFolderGroupModes(settings.folder_group_modes, text);
    ReadScalars(settings, members);
    // True means only that the object was well formed; individual values may still have been
    // replaced by defaults. Neither loaded_from_file nor save_blocked is set by the scalar reader.
    return true;
}

}  // namespace quorl::app
