/*
 * Checks how application settings turn into JSON text and back. The tests go from the member
 * lookup table, compared with the plain JSON getters, through the reader's rules for single values
 * and its refusal of malformed text, to the writer's exact output and full round trips between the
 * two. Expected and actual records are flattened by one helper into named text fields, and a
 * second helper reports only the fields that differ, so a failure names the setting. Two builders
 * supply the common starting points: the record an empty object yields, and one filled with
 * unusual but accepted values. Most cases sit in tables whose name is printed on failure.
 */
#include "app/settings/app_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/app_settings_members.h"
#include "common/json.h"
#include "common/utf8.h"
#include "tests/support/text.h"

namespace {

using quorl::test::Narrow;
using quorl::app::AppSettings;
using quorl::app::ParseAccentColor;
using quorl::app::ParseAppSettings;
using quorl::app::SerializeAppSettings;
using quorl::app::SettingsMembers;

// Puts each item in brackets so that the borders between items stay visible: {"a", "b"} gives
// "[a][b]". An empty list gives an empty text while a list holding one empty string gives "[]", so
// the two do not compare equal. Order counts, which suits lists whose order is part of the
// setting.
std::wstring Join(const std::vector<std::wstring>& items) {
    std::wstring joined;
    for (const std::wstring& item : items) joined += L"[" + item + L"]";
    return joined;
}

// Turns a per-folder map into one comparable text, entry by entry in the map's own iteration
// order. It serves two shapes of value: a single mode, as in "[C:\Users=0]", and a pair of sort
// column and direction, as in "[C:\Users=1/1]".
template <typename Map>
std::wstring MapText(const Map& map) {
    std::wstring text;
    for (const auto& [key, value] : map) {
        text += L"[" + key + L"=";
        // The choice has to be made at compile time. With an ordinary if, the pair branch would
        // also be compiled for a map of uint8_t, which has no first or second.
        if constexpr (std::is_same_v<typename Map::mapped_type, uint8_t>) {
            text += std::to_wstring(value);
        } else {
            text += std::to_wstring(value.first) + L"/" + std::to_wstring(value.second);
        }
        text += L"]";
    }
    return text;
}

// Every field of the record by name, so that a failing comparison names the fields that differ.
std::vector<std::pair<std::string, std::wstring>> Fields(const AppSettings& s) {
    // Each entry below is added unconditionally and in a fixed order, whatever the values are.
    // Differences relies on that: it pairs the entries of two records by position. A setting that
    // is not added here is not compared by name, so a new member of AppSettings needs its line in
    // this list.
    std::vector<std::pair<std::string, std::wstring>> f;
    const auto b = [&f](const char* name, bool value) { f.emplace_back(name, value ? L"true" : L"false"); };
    // Numbers pass through int64_t, so a full 32-bit unsigned value keeps its sign: tips_seen of
    // 0x80000001 prints as 2147483649 and not as a negative number.
    const auto i = [&f](const char* name, int64_t value) { f.emplace_back(name, std::to_wstring(value)); };
    const auto t = [&f](const char* name, const std::wstring& value) { f.emplace_back(name, value); };
    b("persistent", s.persistent);
    b("launch_on_startup", s.launch_on_startup);
    b("keep_running_on_close", s.keep_running_on_close);
    i("notify_icon_mode", s.notify_icon_mode);
    b("open_folders_in_quorl", s.open_folders_in_quorl);
    b("win_e_applied", s.win_e_applied);
    b("this_pc_applied", s.this_pc_applied);
    b("recycle_bin_applied", s.recycle_bin_applied);
    b("integration_enabled", s.integration_enabled);
    b("integration_folders", s.integration_folders);
    b("integration_win_e", s.integration_win_e);
    b("integration_this_pc", s.integration_this_pc);
    b("integration_recycle_bin", s.integration_recycle_bin);
    b("integration_choices_known", s.integration_choices_known);
    b("integration_upgrade_pending", s.integration_upgrade_pending);
    b("integration_repair_needed", s.integration_repair_needed);
    t("other_install_path", s.other_install_path);
    b("take_over_explorer_windows", s.take_over_explorer_windows);
    b("shell_tag_menu", s.shell_tag_menu);
    b("verify_copies", s.verify_copies);
    b("show_status_performance", s.show_status_performance);
    b("show_pinned_tab_names", s.show_pinned_tab_names);
    b("list_smart_date", s.list_smart_date);
    b("list_zebra_rows", s.list_zebra_rows);
    b("list_size_bar", s.list_size_bar);
    b("list_tag_name_color", s.list_tag_name_color);
    b("list_selection_outline", s.list_selection_outline);
    b("list_thumbnail_badges", s.list_thumbnail_badges);
    b("vertical_tabs", s.vertical_tabs);
    b("sidebar_collapsed", s.sidebar_collapsed);
    i("folder_sort_mode", s.folder_sort_mode);
    i("details_columns", s.details_columns);
    i("startup_open", s.startup_open);
    i("new_tab_open", s.new_tab_open);
    i("external_open", s.external_open);
    b("close_window_with_last_tab", s.close_window_with_last_tab);
    b("close_tab_on_double_click", s.close_tab_on_double_click);
    b("confirm_recycle_delete", s.confirm_recycle_delete);
    b("start_in_tray", s.start_in_tray);
    t("home_folder", s.home_folder);
    i("text_render", s.text_render);
    i("ui_font_scale", s.ui_font_scale);
    t("folder_view_defaults.by_folder", MapText(s.folder_view_defaults.by_folder));
    // An absent choice prints as -1, the number the writer also uses for it in
    // folder_view_this_pc. No stored mode can look the same, so "no choice" and "mode 0" stay
    // apart.
    i("folder_view_defaults.this_pc", s.folder_view_defaults.this_pc ? *s.folder_view_defaults.this_pc : -1);
    i("folder_view_defaults.default_mode", s.folder_view_defaults.default_mode);
    t("folder_sort_defaults.by_folder", MapText(s.folder_sort_defaults.by_folder));
    i("folder_sort_defaults.default_column", s.folder_sort_defaults.default_column);
    i("folder_sort_defaults.default_direction", s.folder_sort_defaults.default_direction);
    t("folder_group_modes.modes", MapText(s.folder_group_modes.modes));
    // The default mode counts only while has_default is set. Two records without a default
    // therefore compare equal even if their default_mode members hold different leftovers.
    i("folder_group_modes.default_mode", s.folder_group_modes.has_default ? s.folder_group_modes.default_mode : -1);
    b("search_pinyin", s.search_pinyin);
    b("global_search_enabled", s.global_search_enabled);
    i("global_search_modifiers", s.global_search_modifiers);
    i("global_search_key", s.global_search_key);
    b("show_hidden_files", s.show_hidden_files);
    b("show_protected_os_files", s.show_protected_os_files);
    i("blank_click_action", s.blank_click_action);
    i("preview_trigger", s.preview_trigger);
    i("hover_preview_delay_ms", s.hover_preview_delay_ms);
    i("hover_card_size", s.hover_card_size);
    b("change_tracking_enabled", s.change_tracking_enabled);
    i("change_tracking_days", s.change_tracking_days);
    i("theme_mode", s.theme_mode);
    t("language", s.language);
    t("window_effect", s.window_effect);
    b("menu_acrylic", s.menu_acrylic);
    t("background_image", s.background_image);
    i("panel_transparency", s.panel_transparency);
    i("wallpaper_blur_px", s.wallpaper_blur_px);
    i("row_height", s.row_height);
    i("sidebar_width", s.sidebar_width);
    b("address_search_current", s.address_search_current);
    b("address_search_content", s.address_search_content);
    i("tray_icon_size", s.tray_icon_size);
    b("show_hints", s.show_hints);
    b("auto_check_updates", s.auto_check_updates);
    i("tips_seen", s.tips_seen);
    i("toolbar_new_primary", s.toolbar_new_primary);
    i("toolbar_last_new", s.toolbar_last_new);
    i("toolbar_pins", s.toolbar_pins);
    t("toolbar_apps", Join(s.toolbar_apps));
    t("accent_rgb", s.accent_rgb);
    b("accent_follow_system", s.accent_follow_system);
    // Colours are listed in decimal and in their stored order, so 0xFF0000 followed by 0x000001
    // becomes "[16711680][1]". The same colours in another order count as a difference.
    std::vector<std::wstring> colors;
    for (uint32_t color : s.custom_tag_colors) colors.push_back(std::to_wstring(color));
    t("custom_tag_colors", Join(colors));
    i("duplicate_scan_scope", s.duplicate_scan_scope);
    t("duplicate_scan_folder", s.duplicate_scan_folder);
    t("duplicate_scan_drive", s.duplicate_scan_drive);
    t("last_seen_version", s.last_seen_version);
    t("tray_dests", s.tray_dests);
    b("loaded_from_file", s.loaded_from_file);
    b("save_blocked", s.save_blocked);
    return f;
}

// The differences between two records, one line per field; empty when they are the same.
std::string Differences(const AppSettings& got, const AppSettings& want) {
    const auto a = Fields(got);
    const auto b = Fields(want);
    std::string out;
    // One index serves both lists because Fields returns the same names in the same order for
    // every record. A row height that was read wrongly would appear as: row_height: got "30", want
    // "34".
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].second != b[k].second) {
            out += "  " + a[k].first + ": got \"" + Narrow(a[k].second) + "\", want \"" + Narrow(b[k].second) + "\"\n";
        }
    }
    return out;
}

// What a well-formed object without any member gives: every field from the Missing rules.
AppSettings MissingRecord() {
    AppSettings s;
    // The one setting for which a member left out of the file means something else than a fresh
    // record does. AppSettings starts with true here, as FreshRecordLayout shows, but the reader
    // takes false when the text has no such member.
    s.close_window_with_last_tab = false;
    return s;
}

// A record that differs from the defaults almost everywhere, with every value in its accepted form.
AppSettings PopulatedRecord() {
    // The values are chosen so that the reader accepts them unchanged and the writer has nothing
    // to normalise; the round-trip test depends on this. Whoever adds a setting should give it a
    // value here that is not its default, since a default would hide a reader or writer that
    // forgets the member.
    AppSettings s;
    s.launch_on_startup = true;
    s.keep_running_on_close = true;
    s.notify_icon_mode = 2;
    s.open_folders_in_quorl = true;
    s.integration_enabled = true;
    // Must be true for the round trip to match: the writer puts integration_enabled into every
    // text it makes, and the reader marks the choices as known whenever it meets that member.
    s.integration_choices_known = true;
    s.integration_folders = false;
    s.integration_win_e = false;
    s.integration_this_pc = false;
    s.integration_recycle_bin = false;
    s.take_over_explorer_windows = true;
    s.shell_tag_menu = true;
    s.verify_copies = true;
    s.show_status_performance = true;
    s.show_pinned_tab_names = false;
    s.list_smart_date = false;
    s.list_zebra_rows = false;
    s.list_size_bar = true;
    s.list_tag_name_color = true;
    s.list_selection_outline = true;
    s.list_thumbnail_badges = false;
    s.vertical_tabs = true;
    s.sidebar_collapsed = true;
    s.folder_sort_mode = 2;
    // 0x54 sets bits 2, 4 and 6, all inside the mask of bits 2 to 6 that reader and writer apply.
    // A bit outside it would be lost on the way and make the round trip fail.
    s.details_columns = 0x54;
    s.startup_open = 1;
    s.new_tab_open = 1;
    s.external_open = 2;
    s.close_window_with_last_tab = false;
    s.close_tab_on_double_click = true;
    s.confirm_recycle_delete = true;
    s.start_in_tray = true;
    // Brings together what the string escaping has to handle: quotes, a backslash, a tab,
    // characters outside ASCII, and one beyond 16 bits that takes two wchar_t units on Windows.
    s.home_folder = L"D:\\Home \"quoted\"\\\u4e2d\u6587\t\U0001F600";
    s.text_render = 2;
    s.ui_font_scale = 125;
    s.folder_view_defaults.Reset(1);
    s.folder_view_defaults.SetViewMode(L"", 3);
    s.folder_view_defaults.SetViewMode(L"C:\\Users", 0);
    s.folder_view_defaults.SetViewMode(L"\\\\srv\\share", 7);
    s.folder_sort_defaults.Reset(3, 1);
    s.folder_sort_defaults.Set(L"C:\\Users", 1, 1);
    s.folder_sort_defaults.Set(L"E:\\", 6, 0);
    quorl::app::SetDefaultFolderGroupMode(s.folder_group_modes, 4);
    quorl::app::SetFolderGroupMode(s.folder_group_modes, L"C:\\Users", 3);
    quorl::app::SetFolderGroupMode(s.folder_group_modes, L"D:\\Data", 6);
    quorl::app::SetFolderGroupMode(s.folder_group_modes, L"F:\\Media", 1);
    s.search_pinyin = false;
    s.global_search_enabled = true;
    // The highest accepted hot key values; 16 and 255 would already fall back to the defaults 1
    // and 32.
    s.global_search_modifiers = 15;
    s.global_search_key = 254;
    s.show_hidden_files = true;
    s.show_protected_os_files = true;
    s.blank_click_action = 2;
    s.preview_trigger = 1;
    s.hover_preview_delay_ms = 800;
    s.hover_card_size = 2;
    s.change_tracking_enabled = true;
    s.change_tracking_days = 3;
    s.theme_mode = 2;
    s.language = L"zh-TW";
    s.window_effect = L"acrylic-material";
    s.menu_acrylic = false;
    s.background_image = L"C:\\Pictures\\sky.png";
    s.panel_transparency = 90;
    s.wallpaper_blur_px = 40;
    s.row_height = 48;
    s.sidebar_width = 4000;
    s.address_search_current = true;
    s.address_search_content = true;
    s.tray_icon_size = 64;
    s.show_hints = false;
    s.auto_check_updates = false;
    // Bits 31 and 0. The high bit is lost or turns negative if the number ever goes through a
    // signed 32-bit read, so this value guards the unsigned path.
    s.tips_seen = 0x80000001u;
    s.toolbar_new_primary = 2;
    s.toolbar_last_new = 1;
    s.toolbar_pins = 0x1F;
    s.toolbar_apps = {L"C:\\Tools\\a.exe", L"notepad.exe", L"C:\\\u5de5\u5177\\b.exe"};
    s.accent_rgb = L"0A1B2C";
    s.accent_follow_system = true;
    // The small middle value shows that leading zeros survive. Colours are written with six
    // digits, and the reader drops a plain "1" or any other entry that is not six characters long
    // after an optional hash.
    s.custom_tag_colors = {0xFF0000, 0x000001, 0xABCDEF};
    s.duplicate_scan_scope = 2;
    s.duplicate_scan_folder = L"C:\\Photos";
    s.duplicate_scan_drive = L"D:\\";
    s.last_seen_version = L"1.0.55";
    s.tray_dests = L"C:\\A|D:\\B";
    return s;
}

// Uses the plain JSON getters as the reference for the table, also on text that is not valid JSON.
// What matters is agreement and not a particular answer, so a change to the lookup rules has to be
// made on both sides.
TEST(SettingsMembers, AnswersLikeTheMemberGetters) {
    // Texts that exercise the lookup rules; every getter of the table must agree with the JSON getter
    // on the same text for every key.
    const std::wstring texts[] = {
        L"{}",
        L"  {\"a\":1}  \r\n\t",
        L"{\"a\":1,\"a\":2,\"b\":true,\"c\":\"x\\u00e9\\ud83d\\ude00\",\"d\":[\"p\",[\"q\"],\"r\",1]}",
        L"{\"a\":12.7,\"b\":-42,\"c\":4294967297,\"d\":0x1F,\"e\":\"5\",\"g\":1e3}",
        L"{\"f\":-}",
        L"{\"a\":1} x",
        L"{\"a\":1}{}",
        L"{\"a\":[1,],\"b\":2}",
        L"{\"a\":1,}",
        L"{\"\\ud800\":1,\"a\":2}",
        L"{\"a\":\"\\ud800\",\"b\":[\"\\udc00\",\"z\"],\"c\":[{\"k\":\"v\"}]}",
        L"{\"a\":[\"x\" \"y\"],\"b\":1}",
        L"{\"b\":{\"a\":5},\"a\":6}",
        L"{\"a\":tru}",
        L"{\"a\":[\"unterminated]}",
        L"[\"a\",1]",
        L"",
        L"{\"a\":true,\"b\":false,\"c\":null,\"d\":\"true\"}",
        L"{\"a\":[ , \"x\" ]}",
        L"{\"a\"  :  [ \"s1\" , \"s2\" ] , \"b\" : -0 }",
    };
    const std::wstring_view keys[] = {L"a", L"b", L"c", L"d", L"e", L"f", L"g"};
    for (const std::wstring& text : texts) {
        // Only the first four keys, a to d, are handed to the table, while the loop below asks for
        // all seven. The keys e, f and g thus check that a name the table was not built for gets
        // the same answer as from the plain getters.
        const SettingsMembers members(text, std::span<const std::wstring_view>(keys, 4));
        EXPECT_EQ(members.IsWholeObject(), quorl::JsonIsObjectText(text, true)) << Narrow(text);
        for (std::wstring_view key : keys) {
            const std::string where = Narrow(text) + " key " + Narrow(std::wstring(key));
            EXPECT_EQ(members.Find(key), quorl::JsonFindMemberIn(text, key)) << where;
            // Asked with both fallbacks on purpose. With one alone, a value that was really read
            // could not be told from a fallback that happens to be equal. The fallbacks -7 and
            // "dflt" below do the same job by occurring in none of the texts.
            EXPECT_EQ(members.GetBool(key, true), quorl::JsonGetBool(text, key, true)) << where;
            EXPECT_EQ(members.GetBool(key, false), quorl::JsonGetBool(text, key, false)) << where;
            EXPECT_EQ(members.GetInt(key, -7), quorl::JsonGetInt(text, key, -7)) << where;
            EXPECT_EQ(members.GetString(key, L"dflt"), quorl::JsonGetString(text, key, L"dflt")) << where;
            std::vector<std::wstring> strings;
            // The callback answers true for each string so that the walk runs to the end of the
            // array, as JsonGetStringArray does. The list is created anew for each key, so strings
            // found under one key cannot leak into the next comparison.
            members.ForEachArrayString(key, [&strings](std::wstring&& s) {
                strings.push_back(std::move(s));
                return true;
            });
            EXPECT_EQ(strings, quorl::JsonGetStringArray(text, key)) << where;
        }
    }
}

// Covers the reader for bit sets, where bit 31 is a valid flag and must not turn into a sign.
TEST(SettingsMembers, UnsignedReadKeepsBit31) {
    struct Case {
        const char* name;
        std::wstring value;
        uint32_t expected;
    };
    // The fallback 77 marks the texts that hold no number at all: a quoted 5 and a minus without
    // digits. The others do yield a number. 4294967297 is 2^32 + 1 and keeps its low 32 bits,
    // giving 1; -5 gives 0 and not a huge wrapped value; 0x10 stops at the x and gives 0; 12.9
    // loses its fraction.
    const Case cases[] = {
        {"bit 31", L"2147483648", 0x80000000u},
        {"all bits", L"4294967295", 0xFFFFFFFFu},
        {"wraps like the signed reader", L"4294967297", 1u},
        {"negative", L"-5", 0u},
        {"minus without digits", L"-x", 77u},
        {"string", L"\"5\"", 77u},
        {"hex reads its leading zero", L"0x10", 0u},
        {"fraction", L"12.9", 12u},
    };
    for (const Case& c : cases) {
        const std::wstring text = L"{\"v\":" + c.value + L"}";
        const std::wstring_view key = L"v";
        // The table is built over a span of the single local key, so key and text are declared
        // before it and live as long as it does.
        const SettingsMembers members(text, std::span<const std::wstring_view>(&key, 1));
        EXPECT_EQ(members.GetUnsigned(L"v", 77u), c.expected) << c.name;
    }
}

// Each case states only how its result departs from MissingRecord, so an empty function means that
// the member was ignored or replaced by its fallback. Custom tag colours are more lenient than the
// accent colour: of six characters, " 1234F", "0x1234" and "+0ABCD" are accepted as numbers, while
// a minus sign, a wrong length, a blank inside or an entry that is no string drops just that entry
// and keeps the others.
TEST(ParseAppSettings, ValuesFollowTheirRules) {
    struct Case {
        const char* name;
        std::wstring members;  // inside the braces
        std::function<void(AppSettings&)> expect;  // applied to MissingRecord()
    };
    // Range checks come after the conversion to 32 bits: 4294967456 minus 2^32 is 160, a valid
    // sidebar width. The older three-step members only supply a fallback for the newer exact ones.
    // Steps 0, 1 and 2 mean a transparency of 25, 50 or 75 and a blur of 0, 14 or 28 pixels, and a
    // step outside 0 to 2 counts as 1. So a panel_transparency of 95 with step 0 gives 25, while
    // 90 is in range and wins over the step.
    const Case cases[] = {
        {"empty object takes every missing value", L"", [](AppSettings&) {}},
        {"master switch without the recycle bin choice", L"\"integration_enabled\":true",
         [](AppSettings& s) {
             // A text that has the master switch but not the recycle bin choice reads that choice
             // as off, although it is on both in a fresh record and in a text without the switch.
             // The other three integration choices keep their usual value of true.
             s.integration_enabled = true;
             s.integration_choices_known = true;
             s.integration_recycle_bin = false;
         }},
        {"master switch of another type still counts as present", L"\"integration_enabled\":\"yes\"",
         [](AppSettings& s) {
             // Presence of the name decides here, not its value: the mistyped "yes" leaves
             // integration_enabled at false and still marks the choices as known. The next case
             // shows that even the name inside a nested object is enough for this mark.
             s.integration_choices_known = true;
             s.integration_recycle_bin = false;
         }},
        {"master switch quoted inside a nested object counts as present",
         L"\"x\":{\"integration_enabled\":true},\"integration_recycle_bin\":true",
         [](AppSettings& s) { s.integration_choices_known = true; }},
        {"interface scale not offered", L"\"ui_font_scale\":110", [](AppSettings&) {}},
        {"interface scale offered", L"\"ui_font_scale\":112", [](AppSettings& s) { s.ui_font_scale = 112; }},
        {"row height above range", L"\"row_height\":60", [](AppSettings&) {}},
        {"row height at both ends", L"\"row_height\":24,\"sidebar_width\":4000",
         [](AppSettings& s) {
             // 24 is the lowest accepted row height and 4000 the highest accepted sidebar width.
             // One step further, 23 or 4001, is not clamped to the limit but replaced by the
             // default, 34 or 224.
             s.row_height = 24;
             s.sidebar_width = 4000;
         }},
        {"row height below range", L"\"row_height\":23", [](AppSettings&) {}},
        {"sidebar below range", L"\"sidebar_width\":100", [](AppSettings&) {}},
        {"sidebar above range", L"\"sidebar_width\":4001", [](AppSettings&) {}},
        {"wrapping number lands in range", L"\"sidebar_width\":4294967456",
         [](AppSettings& s) { s.sidebar_width = 160; }},
        {"fraction keeps its integer part", L"\"row_height\":30.9", [](AppSettings& s) { s.row_height = 30; }},
        {"hex number reads as its leading zero", L"\"row_height\":0x20,\"tray_icon_size\":0x30,\"tips_seen\":0xFF",
         [](AppSettings&) {}},
        {"number as string is mistyped", L"\"row_height\":\"30\",\"notify_icon_mode\":\"1\"", [](AppSettings&) {}},
        {"bool as number is mistyped", L"\"show_hints\":0,\"keep_running_on_close\":1,\"search_pinyin\":\"false\"",
         [](AppSettings&) {}},
        {"null is mistyped", L"\"show_hints\":null,\"home_folder\":null,\"row_height\":null", [](AppSettings&) {}},
        {"first of duplicate members wins", L"\"row_height\":30,\"row_height\":40,\"language\":\"en-US\",\"language\":5",
         [](AppSettings& s) {
             // The first member decides even when a later one has another type: the 5 given for
             // language at the end neither replaces "en-US" nor turns it into a mistyped value.
             s.row_height = 30;
             s.language = L"en-US";
         }},
        {"unknown member nested 63 deep is accepted",
         L"\"deep\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]],"
         L"\"row_height\":25",
         [](AppSettings& s) { s.row_height = 25; }},
        {"unknown members are ignored", L"\"future_setting\":{\"deep\":[1,2,{\"x\":null}]},\"row_height\":26",
         [](AppSettings& s) { s.row_height = 26; }},
        {"three-step transparency supplies the default", L"\"wallpaper_look\":2",
         [](AppSettings& s) { s.panel_transparency = 75; }},
        {"transparency out of range takes the step's value", L"\"panel_transparency\":95,\"wallpaper_look\":0",
         [](AppSettings& s) { s.panel_transparency = 25; }},
        {"transparency wins over its step", L"\"panel_transparency\":90,\"wallpaper_look\":0",
         [](AppSettings& s) { s.panel_transparency = 90; }},
        {"step out of range means the middle", L"\"wallpaper_look\":3,\"wallpaper_blur\":-1", [](AppSettings&) {}},
        {"three-step blur supplies the default", L"\"wallpaper_blur\":0", [](AppSettings& s) { s.wallpaper_blur_px = 0; }},
        {"blur out of range takes the step's value", L"\"wallpaper_blur_px\":41,\"wallpaper_blur\":2",
         [](AppSettings& s) { s.wallpaper_blur_px = 28; }},
        {"accent with hash and lower case", L"\"accent_rgb\":\"#0a1b2c\"",
         [](AppSettings& s) { s.accent_rgb = L"0A1B2C"; }},
        {"accent of five digits", L"\"accent_rgb\":\"12345\"", [](AppSettings&) {}},
        {"accent of seven digits after hash", L"\"accent_rgb\":\"#1234567\"", [](AppSettings&) {}},
        {"accent with a non-digit", L"\"accent_rgb\":\"12345G\"", [](AppSettings&) {}},
        {"accent with a sign", L"\"accent_rgb\":\"+12345\"", [](AppSettings&) {}},
        {"toolbar apps: first eight distinct, no empties, case-insensitive duplicates dropped",
         L"\"toolbar_apps\":[\"a\",\"\",\"b\",\"A\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\"]",
         [](AppSettings& s) { s.toolbar_apps = {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}; }},
        {"toolbar apps that are no array", L"\"toolbar_apps\":\"a\"", [](AppSettings&) {}},
        {"window effect of older versions", L"\"window_effect\":\"dwm-blur\"",
         [](AppSettings& s) { s.window_effect = L"acrylic-material"; }},
        {"empty window effect", L"\"window_effect\":\"\"", [](AppSettings&) {}},
        {"unknown window effect is kept", L"\"window_effect\":\"mica\"", [](AppSettings& s) { s.window_effect = L"mica"; }},
        {"language in other letter case", L"\"language\":\"ZH-cn\"", [](AppSettings&) {}},
        {"language accepted", L"\"language\":\"zh-CN\"", [](AppSettings& s) { s.language = L"zh-CN"; }},
        {"details columns keep bits 2 to 6", L"\"details_columns\":255", [](AppSettings& s) { s.details_columns = 124; }},
        {"negative details columns", L"\"details_columns\":-1", [](AppSettings& s) { s.details_columns = 124; }},
        {"tip bit 31 survives", L"\"tips_seen\":2147483649", [](AppSettings& s) { s.tips_seen = 0x80000001u; }},
        {"all tips seen", L"\"tips_seen\":4294967295", [](AppSettings& s) { s.tips_seen = 0xFFFFFFFFu; }},
        {"negative tips", L"\"tips_seen\":-5", [](AppSettings&) {}},
        {"toolbar pins keep bits 0 to 4", L"\"toolbar_pins\":33", [](AppSettings& s) { s.toolbar_pins = 1; }},
        {"negative toolbar pins", L"\"toolbar_pins\":-1", [](AppSettings&) {}},
        {"hot key out of range", L"\"global_search_modifiers\":16,\"global_search_key\":255", [](AppSettings&) {}},
        {"hot key zero", L"\"global_search_modifiers\":0,\"global_search_key\":0", [](AppSettings&) {}},
        {"hot key at the top of the range", L"\"global_search_modifiers\":15,\"global_search_key\":254",
         [](AppSettings& s) {
             // Both limits are accepted. The two cases before show the values just outside, 16
             // with 255 and 0 with 0, which give the defaults 1 and 32.
             s.global_search_modifiers = 15;
             s.global_search_key = 254;
         }},
        {"older go-back switch", L"\"blank_click_go_back\":true", [](AppSettings& s) { s.blank_click_action = 1; }},
        {"blank click action wins over the older switch", L"\"blank_click_go_back\":true,\"blank_click_action\":2",
         [](AppSettings& s) { s.blank_click_action = 2; }},
        {"blank click action out of range", L"\"blank_click_go_back\":true,\"blank_click_action\":3",
         [](AppSettings&) {}},
        {"mistyped blank click action falls back to the older switch",
         L"\"blank_click_go_back\":true,\"blank_click_action\":\"2\"",
         [](AppSettings& s) { s.blank_click_action = 1; }},
        {"theme out of range", L"\"theme_mode\":-2", [](AppSettings&) {}},
        {"theme chosen", L"\"theme_mode\":0", [](AppSettings& s) { s.theme_mode = 0; }},
        {"numbers for booleans of the omnibar", L"\"address_search_current\":5,\"address_search_content\":-1",
         [](AppSettings& s) {
             // The two address search members, like accent_follow_system, are stored as numbers.
             // Anything but zero means true, -1 included, while a JSON true is the wrong type for
             // them and reads as false.
             s.address_search_current = true;
             s.address_search_content = true;
         }},
        {"booleans for the omnibar numbers are mistyped",
         L"\"address_search_current\":true,\"accent_follow_system\":true", [](AppSettings&) {}},
        {"accent follows the system", L"\"accent_follow_system\":1", [](AppSettings& s) { s.accent_follow_system = true; }},
        {"tag colours as the C conversion reads them",
         L"\"custom_tag_colors\":[\"#FF0000\",\"00ff00\",\" 1234F\",\"0x1234\",\"+0ABCD\",\"-00001\",\"1234567\","
         L"\"GGGGGG\",\"#12345\",\"12 345\",5]",
         [](AppSettings& s) { s.custom_tag_colors = {0xFF0000, 0x00FF00, 0x1234F, 0x1234, 0xABCD}; }},
        {"choices of two, three and more",
         L"\"startup_open\":2,\"new_tab_open\":1,\"external_open\":3,\"preview_trigger\":-1,\"text_render\":2,"
         L"\"notify_icon_mode\":1,\"folder_sort_mode\":3,\"hover_card_size\":3,\"toolbar_new_primary\":-1,"
         L"\"toolbar_last_new\":2,\"duplicate_scan_scope\":2",
         [](AppSettings& s) {
             // Only four of the eleven members in this text hold an accepted choice. The rest lie
             // outside their range, such as 2 for startup_open, which knows 0 and 1, or -1 for
             // preview_trigger, and keep the default. A bad member does not affect its neighbours.
             s.new_tab_open = 1;
             s.text_render = 2;
             s.notify_icon_mode = 1;
             s.duplicate_scan_scope = 2;
         }},
        {"listed values", L"\"hover_preview_delay_ms\":300,\"change_tracking_days\":3,\"tray_icon_size\":32",
         [](AppSettings& s) {
             // These three settings accept listed numbers and not a range. The following case
             // gives 400, 2 and 65, and each falls back to its default of 500, 7 and 48 instead of
             // moving to the nearest entry.
             s.hover_preview_delay_ms = 300;
             s.change_tracking_days = 3;
             s.tray_icon_size = 32;
         }},
        {"unlisted values", L"\"hover_preview_delay_ms\":400,\"change_tracking_days\":2,\"tray_icon_size\":65",
         [](AppSettings&) {}},
        {"escaped strings decode", L"\"home_folder\":\"C:\\\\A \\\"b\\\"\\u00e9\\ud83d\\ude00\"",
         [](AppSettings& s) { s.home_folder = L"C:\\A \"b\"\u00e9\U0001F600"; }},
        {"a member name that does not decode hides every member", L"\"\\ud800\":1,\"row_height\":30",
         [](AppSettings&) {}},
    };
    for (const Case& c : cases) {
        const std::wstring text = L"{" + c.members + L"}";
        AppSettings got;
        // Starting from true is what gives the check its force: in the first case MissingRecord
        // expects false, so a reader that merely left the field alone would fail.
        got.integration_choices_known = true;  // the reader sets it either way
        // Wrong types, values out of range and even a member name that cannot be decoded still
        // count as a successful read; only the shape of the text can make it fail. A refusal here
        // ends the whole test, so the cases after it do not run.
        ASSERT_TRUE(ParseAppSettings(got, text)) << c.name;
        AppSettings want = MissingRecord();
        c.expect(want);
        EXPECT_EQ(Differences(got, want), "") << c.name;
    }
}

// A damaged file must be turned down as a whole and leave the record as it was, so a caller can go
// on with the settings it already has.
TEST(ParseAppSettings, RefusesAnythingButOneObject) {
    // The brackets balance, so only the depth is at fault. At 100000 levels a checker that calls
    // itself for each level without a limit could run out of stack instead of returning false.
    std::wstring deep = L"{\"a\":";
    for (int i = 0; i < 100000; ++i) deep += L'[';
    for (int i = 0; i < 100000; ++i) deep += L']';
    deep += L'}';
    // Also balanced, and far too shallow to exhaust a stack: it pins the nesting limit itself,
    // which a value inside 64 arrays within the object already exceeds.
    std::wstring nested_64 = L"{\"a\":";
    for (int i = 0; i < 64; ++i) nested_64 += L'[';
    nested_64 += L'1';
    for (int i = 0; i < 64; ++i) nested_64 += L']';
    nested_64 += L'}';
    struct Case {
        const char* name;
        std::wstring text;
    };
    // Several texts hold a readable member before or after the damage. In {"row_height":3 a value
    // could be picked up although the rest is cut off, and the trailing comma inside toolbar_apps
    // stands before a good row_height. Neither may reach the record. A byte-order mark is refused
    // too, so the caller has to remove it first.
    const Case cases[] = {
        {"empty", L""},
        {"blank", L" \r\n\t"},
        {"array", L"[]"},
        {"opening brace alone", L"{"},
        {"truncated member", L"{\"row_height\":3"},
        {"trailing garbage", L"{\"row_height\":30} x"},
        {"two objects", L"{}{}"},
        {"trailing comma", L"{\"row_height\":30,}"},
        {"trailing comma in a nested array", L"{\"toolbar_apps\":[\"a\",],\"row_height\":30}"},
        {"broken literal", L"{\"show_hints\":tru}"},
        {"unterminated string", L"{\"home_folder\":\"C:\\\\x}"},
        {"raw control character in a string", L"{\"home_folder\":\"a\tb\"}"},
        {"bad escape", L"{\"home_folder\":\"\\q\"}"},
        {"missing colon", L"{\"row_height\" 30}"},
        {"unquoted key", L"{row_height:30}"},
        {"a value inside 64 nested arrays", nested_64},
        {"nesting of 100000 levels", deep},
        {"null", L"null"},
        {"byte-order mark left in the text", L"\uFEFF{}"},
    };
    for (const Case& c : cases) {
        // A record full of unusual values is used because a reader that resets fields before it
        // finds the error would go unnoticed on a fresh one. The record is then compared both by
        // field and by its written text.
        AppSettings record = PopulatedRecord();
        const std::wstring before = SerializeAppSettings(record);
        EXPECT_FALSE(ParseAppSettings(record, c.text)) << c.name;
        EXPECT_EQ(Differences(record, PopulatedRecord()), "") << c.name;
        EXPECT_EQ(SerializeAppSettings(record), before) << c.name;
    }
}

// Pins the complete text, so adding, renaming or moving a member must be matched here.
TEST(SerializeAppSettings, FreshRecordLayout) {
    // Points that are easy to miss: the numeric switches such as address_search_current are
    // written as 0 and not false; the older members wallpaper_look, wallpaper_blur and
    // blank_click_go_back are written beside their successors; empty folder lists still appear;
    // and folder_group_default is left out while no default is set. Lines end in a bare line feed,
    // with one after the closing brace.
    const std::wstring expected =
        L"{\n"
        L"  \"version\":4,\n"
        L"  \"launch_on_startup\":false,\n"
        L"  \"keep_running_on_close\":false,\n"
        L"  \"notify_icon_mode\":0,\n"
        L"  \"open_folders_in_quorl\":false,\n"
        L"  \"integration_enabled\":false,\n"
        L"  \"integration_folders\":true,\n"
        L"  \"integration_win_e\":true,\n"
        L"  \"integration_this_pc\":true,\n"
        L"  \"integration_recycle_bin\":true,\n"
        L"  \"take_over_explorer_windows\":false,\n"
        L"  \"shell_tag_menu\":false,\n"
        L"  \"verify_copies\":false,\n"
        L"  \"show_status_performance\":false,\n"
        L"  \"show_pinned_tab_names\":true,\n"
        L"  \"list_smart_date\":true,\n"
        L"  \"list_zebra_rows\":true,\n"
        L"  \"list_size_bar\":false,\n"
        L"  \"list_tag_name_color\":false,\n"
        L"  \"list_selection_outline\":false,\n"
        L"  \"list_thumbnail_badges\":true,\n"
        L"  \"vertical_tabs\":false,\n"
        L"  \"sidebar_collapsed\":false,\n"
        L"  \"folder_sort_mode\":0,\n"
        L"  \"details_columns\":28,\n"
        L"  \"startup_open\":0,\n"
        L"  \"new_tab_open\":0,\n"
        L"  \"external_open\":0,\n"
        L"  \"close_window_with_last_tab\":true,\n"
        L"  \"close_tab_on_double_click\":false,\n"
        L"  \"confirm_recycle_delete\":false,\n"
        L"  \"start_in_tray\":false,\n"
        L"  \"home_folder\":\"\",\n"
        L"  \"text_render\":0,\n"
        L"  \"ui_font_scale\":100,\n"
        L"  \"show_hidden_files\":false,\n"
        L"  \"show_protected_os_files\":false,\n"
        L"  \"search_pinyin\":true,\n"
        L"  \"global_search_enabled\":false,\n"
        L"  \"global_search_modifiers\":1,\n"
        L"  \"global_search_key\":32,\n"
        L"  \"blank_click_action\":0,\n"
        L"  \"blank_click_go_back\":false,\n"
        L"  \"preview_trigger\":0,\n"
        L"  \"hover_preview_delay_ms\":500,\n"
        L"  \"hover_card_size\":1,\n"
        L"  \"change_tracking_enabled\":false,\n"
        L"  \"change_tracking_days\":7,\n"
        L"  \"theme_mode\":-1,\n"
        L"  \"language\":\"system\",\n"
        L"  \"window_effect\":\"mica-alt\",\n"
        L"  \"menu_acrylic\":true,\n"
        L"  \"background_image\":\"\",\n"
        L"  \"row_height\":34,\n"
        L"  \"sidebar_width\":224,\n"
        L"  \"address_search_current\":0,\n"
        L"  \"address_search_content\":0,\n"
        L"  \"tray_icon_size\":48,\n"
        L"  \"show_hints\":true,\n"
        L"  \"auto_check_updates\":true,\n"
        L"  \"tips_seen\":0,\n"
        L"  \"toolbar_new_primary\":0,\n"
        L"  \"toolbar_last_new\":0,\n"
        L"  \"toolbar_pins\":0,\n"
        L"  \"toolbar_apps\":[],\n"
        L"  \"wallpaper_look\":1,\n"
        L"  \"wallpaper_blur\":1,\n"
        L"  \"panel_transparency\":50,\n"
        L"  \"wallpaper_blur_px\":14,\n"
        L"  \"accent_rgb\":\"\",\n"
        L"  \"accent_follow_system\":0,\n"
        L"  \"custom_tag_colors\":[],\n"
        L"  \"duplicate_scan_scope\":0,\n"
        L"  \"duplicate_scan_folder\":\"\",\n"
        L"  \"duplicate_scan_drive\":\"\",\n"
        L"  \"last_seen_version\":\"\",\n"
        L"  \"tray_dests\":\"\",\n"
        L"  \"folder_view_default\":5,\n"
        L"  \"folder_view_this_pc\":-1,\n"
        L"  \"folder_view_extra-large-icons\":[],\n"
        L"  \"folder_view_large-icons\":[],\n"
        L"  \"folder_view_medium-icons\":[],\n"
        L"  \"folder_view_small-icons\":[],\n"
        L"  \"folder_view_list\":[],\n"
        L"  \"folder_view_details\":[],\n"
        L"  \"folder_view_tiles\":[],\n"
        L"  \"folder_view_content\":[],\n"
        L"  \"sort_default_column\":0,\n"
        L"  \"sort_default_direction\":0,\n"
        L"  \"folder_group_0\":[],\n"
        L"  \"folder_group_1\":[],\n"
        L"  \"folder_group_2\":[],\n"
        L"  \"folder_group_3\":[],\n"
        L"  \"folder_group_4\":[],\n"
        L"  \"folder_group_5\":[],\n"
        L"  \"folder_group_6\":[]\n"
        L"}\n";
    EXPECT_EQ(SerializeAppSettings(AppSettings()), expected);
}

TEST(SerializeAppSettings, WriterNormalisesWhereTheRulesSay) {
    struct Case {
        const char* name;
        std::function<void(AppSettings&)> change;
        std::wstring line;  // one member line as written
    };
    // The exact transparency and blur are turned back into the nearest of the three steps. The
    // steps 25, 50 and 75 meet at 37.5 and 62.5, hence 37 gives 0, 38 gives 1 and 63 gives 2; a
    // blur of 21 lies halfway between 14 and 28 and stays with step 1. Unlisted choices become the
    // default, so 501 is written as 500. Row height is not checked on writing, so its range is
    // enforced when the text is read.
    const Case cases[] = {
        {"icon mode out of range", [](AppSettings& s) { s.notify_icon_mode = 7; }, L"\"notify_icon_mode\":0"},
        {"scale not offered", [](AppSettings& s) { s.ui_font_scale = 111; }, L"\"ui_font_scale\":100"},
        {"details columns", [](AppSettings& s) { s.details_columns = 0xFFFFFFFF; }, L"\"details_columns\":124"},
        {"start-up choice", [](AppSettings& s) { s.startup_open = 5; }, L"\"startup_open\":0"},
        {"hover delay", [](AppSettings& s) { s.hover_preview_delay_ms = 501; }, L"\"hover_preview_delay_ms\":500"},
        {"row height is written as stored", [](AppSettings& s) { s.row_height = 99; }, L"\"row_height\":99"},
        {"tips are written unsigned", [](AppSettings& s) { s.tips_seen = 0xFFFFFFFF; }, L"\"tips_seen\":4294967295"},
        {"transparency 37 is the first step", [](AppSettings& s) { s.panel_transparency = 37; }, L"\"wallpaper_look\":0"},
        {"transparency 38 is the second step", [](AppSettings& s) { s.panel_transparency = 38; }, L"\"wallpaper_look\":1"},
        {"transparency 63 is the third step", [](AppSettings& s) { s.panel_transparency = 63; }, L"\"wallpaper_look\":2"},
        {"blur 0 is the first step", [](AppSettings& s) { s.wallpaper_blur_px = 0; }, L"\"wallpaper_blur\":0"},
        {"blur 21 is the second step", [](AppSettings& s) { s.wallpaper_blur_px = 21; }, L"\"wallpaper_blur\":1"},
        {"blur 22 is the third step", [](AppSettings& s) { s.wallpaper_blur_px = 22; }, L"\"wallpaper_blur\":2"},
        {"older go-back switch follows the action", [](AppSettings& s) { s.blank_click_action = 2; },
         L"\"blank_click_go_back\":true"},
        {"tag colours keep their low 24 bits", [](AppSettings& s) { s.custom_tag_colors = {0x12FF00FF, 0x0000AB}; },
         L"\"custom_tag_colors\":[\"FF00FF\",\"0000AB\"]"},
        {"toolbar apps escaped on one line", [](AppSettings& s) { s.toolbar_apps = {L"C:\\a.exe", L"b \"c\""}; },
         L"\"toolbar_apps\":[\"C:\\\\a.exe\",\"b \\\"c\\\"\"]"},
        {"strings escaped", [](AppSettings& s) { s.home_folder = L"\t\x01\U0001F600/"; },
         L"\"home_folder\":\"\\t\\u0001\\ud83d\\ude00/\""},
    };
    for (const Case& c : cases) {
        AppSettings record;
        c.change(record);
        const std::wstring text = SerializeAppSettings(record);
        // The search includes the line break and indent before the member and the comma and line
        // break after it. This way "ui_font_scale":100 cannot match the start of a longer number.
        // It also means that a case can only name a member that is not the last one of the object.
        EXPECT_NE(text.find(L"\n  " + c.line + L",\n"), std::wstring::npos) << c.name;
    }
}

// Compares the fields as well as the text. The text alone would miss a value that the writer drops
// or normalises, because both texts would then agree.
TEST(AppSettingsText, RoundTripIsByteIdentical) {
    const AppSettings original = PopulatedRecord();
    const std::wstring first = SerializeAppSettings(original);
    AppSettings read;
    ASSERT_TRUE(ParseAppSettings(read, first));
    // The live state of the integration and the non-stored fields do not travel through the file.
    AppSettings expected = original;
    // Nothing is adjusted before this comparison, so each field listed in Fields has to come back
    // from the text or already equal its default in the original.
    EXPECT_EQ(Differences(read, expected), "");
    EXPECT_EQ(SerializeAppSettings(read), first);
}

TEST(AppSettingsText, TextOfAReadRecordIsStable) {
    // A file with older keys, values out of range and unknown members settles after one read.
    const std::wstring file =
        L"\uFEFF"
        L"{\"version\":3,\"wallpaper_look\":0,\"wallpaper_blur\":2,\"blank_click_go_back\":true,"
        L"\"ui_font_scale\":111,\"accent_rgb\":\"#abcdef\",\"toolbar_apps\":[\"x\",\"X\",\"y\"],"
        L"\"window_effect\":\"dwm-blur\",\"folder_view_details\":[\"c:/data/\"],\"folder_group_3\":[\"C:\\\\G\"],"
        L"\"sort_by_folder_size_desc\":[\"\\\\\\\\?\\\\D:\\\\S\\\\\"],\"unknown\":[1,2,3]}";
    AppSettings first;
    // Text files may carry a byte-order mark; the file layer drops it before the reader sees the text.
    ASSERT_TRUE(ParseAppSettings(first, std::wstring_view(file).substr(1)));
    // The older members have filled in for their successors: look step 0 became 25, blur step 2
    // became 28, the go-back switch became action 1, and the accent lost its hash and went to
    // upper case.
    EXPECT_EQ(first.panel_transparency, 25);
    EXPECT_EQ(first.wallpaper_blur_px, 28);
    EXPECT_EQ(first.blank_click_action, 1);
    EXPECT_EQ(first.accent_rgb, L"ABCDEF");
    const std::wstring written = SerializeAppSettings(first);
    AppSettings second;
    ASSERT_TRUE(ParseAppSettings(second, written));
    // The old file had no master switch; the written one always has it.
    EXPECT_FALSE(first.integration_choices_known);
    // The only field that may differ between the two reads, so it is aligned before the
    // comparison. The recycle bin choice needs no such step: the written text states it outright,
    // and the rule that turns it off when it is left out does not apply.
    first.integration_choices_known = true;
    EXPECT_EQ(Differences(second, first), "");
    EXPECT_EQ(SerializeAppSettings(second), written);
}

// Covers the group modes on their own, with a drive path, a network share and a key that is not a
// file system path.
TEST(AppSettingsText, GroupModesTravelInsideTheFile) {
    AppSettings original;
    quorl::app::SetDefaultFolderGroupMode(original.folder_group_modes, 3);
    quorl::app::SetFolderGroupMode(original.folder_group_modes, L"C:\\Users\\Me", 2);
    quorl::app::SetFolderGroupMode(original.folder_group_modes, L"\\\\srv\\share", 6);
    quorl::app::SetFolderGroupMode(original.folder_group_modes, L"quorl:tag:red", 5);
    const std::wstring text = SerializeAppSettings(original);
    // The group members close the object.
    EXPECT_NE(text.find(L",\n  \"folder_group_default\":3\n}\n"), std::wstring::npos);
    AppSettings read;
    ASSERT_TRUE(ParseAppSettings(read, text));
    EXPECT_EQ(read.folder_group_modes.modes, original.folder_group_modes.modes);
    EXPECT_TRUE(read.folder_group_modes.has_default);
    EXPECT_EQ(read.folder_group_modes.default_mode, 3);
    // The lookup treats the long form \\?\UNC\srv\share as the same folder as \\srv\share and
    // finds its mode 6. A folder without an entry gets the default, here 3.
    EXPECT_EQ(quorl::app::FolderGroupModeFor(read.folder_group_modes, L"\\\\?\\UNC\\srv\\share"), 6);
    EXPECT_EQ(quorl::app::FolderGroupModeFor(read.folder_group_modes, L"C:\\Elsewhere"), 3);
    EXPECT_EQ(SerializeAppSettings(read), text);
}

TEST(AppSettingsText, AFolderNameWithAnUnpairedSurrogateCostsNoOtherFolderItsChoices) {
    // NTFS accepts such a name, but the file could hold it only as a lone \u escape, at which the
    // readers of the per-folder members stop. "D:\\later" sorts after it in every member.
    const std::wstring unpaired = L"C:\\bad\xD800" L"name";
    // The second name contains a proper surrogate pair and must be accepted, which shows that the
    // setters refuse unpaired halves only and not every character beyond 16 bits.
    const std::vector<std::wstring> folders = {L"C:\\alpha", L"C:\\\xD83D\xDE00 smile", L"D:\\later"};
    AppSettings original;
    // The name is turned away when it is set, before it can enter a map, so the writer has nothing
    // to filter. All three kinds of folder choice need this check, as each is stored in members of
    // its own.
    EXPECT_FALSE(original.folder_view_defaults.SetViewMode(unpaired, 1));
    EXPECT_FALSE(original.folder_sort_defaults.Set(unpaired, 3, 1));
    EXPECT_FALSE(quorl::app::SetFolderGroupMode(original.folder_group_modes, unpaired, 2));
    for (const std::wstring& folder : folders) {
        ASSERT_TRUE(original.folder_view_defaults.SetViewMode(folder, 1));
        ASSERT_TRUE(original.folder_sort_defaults.Set(folder, 3, 1));
        ASSERT_TRUE(quorl::app::SetFolderGroupMode(original.folder_group_modes, folder, 2));
    }
    const std::wstring text = SerializeAppSettings(original);
    EXPECT_EQ(text.find(L"\\ud800"), std::wstring::npos);

    AppSettings read;
    ASSERT_TRUE(ParseAppSettings(read, text));
    for (const std::wstring& folder : folders) {
        const std::string name = Narrow(folder);
        EXPECT_EQ(read.folder_view_defaults.Lookup(folder), std::optional<uint8_t>(1)) << name;
        EXPECT_EQ(read.folder_sort_defaults.Lookup(folder), std::optional<quorl::app::SortChoice>({3, 1})) << name;
        EXPECT_EQ(quorl::app::FolderGroupModeFor(read.folder_group_modes, folder), 2) << name;
    }
    EXPECT_FALSE(read.folder_view_defaults.this_pc.has_value()) << "no undecodable entry stands in for This PC";
    // Looking up the three folders would not reveal an additional entry. Comparing the whole maps
    // does, and it also proves that the refused name left nothing behind in the original.
    EXPECT_EQ(MapText(read.folder_view_defaults.by_folder), MapText(original.folder_view_defaults.by_folder));
    EXPECT_EQ(MapText(read.folder_sort_defaults.by_folder), MapText(original.folder_sort_defaults.by_folder));
    EXPECT_EQ(MapText(read.folder_group_modes.modes), MapText(original.folder_group_modes.modes));
}

// The accent colour takes exactly six hex digits after at most one hash. Signs, blanks and a 0x
// prefix are refused even when the length is right, unlike for the custom tag colours.
TEST(ParseAccentColor, SixHexDigits) {
    struct Case {
        const char* name;
        std::wstring text;
        bool accepted;
        uint32_t value;
    };
    const Case cases[] = {
        {"upper case", L"ABCDEF", true, 0xABCDEF},
        {"lower case with hash", L"#0a1b2c", true, 0x0A1B2C},
        {"zero", L"000000", true, 0},
        {"five digits", L"12345", false, 0},
        {"seven digits", L"1234567", false, 0},
        {"two hashes", L"##12345", false, 0},
        {"hash alone", L"#", false, 0},
        {"empty", L"", false, 0},
        {"prefix 0x", L"0x1234", false, 0},
        {"blank", L" 12345", false, 0},
        {"non-digit", L"12345g", false, 0},
    };
    for (const Case& c : cases) {
        // Starts from a number that no accepted case expects. Were it 0, the case "000000" would
        // pass even if the function accepted the text without storing a value. What the variable
        // holds after a refusal is left open.
        uint32_t value = 0xDEAD;
        EXPECT_EQ(ParseAccentColor(c.text, value), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
}

}  // namespace
