/*
 * Pins the default values and small rules of the settings code with GoogleTest, so that a changed
 * default or limit shows up as a failed check. Settings are checked through their written form: a
 * record is serialized to JSON and RawMember cuts out one member's text for comparison. Other
 * tests build default records directly, or call the helper functions for ignored folders,
 * duplicate scans, menu handlers and sidebar order. Most cases sit in tables whose loops use
 * EXPECT checks labelled with the row, so one mismatch does not hide the rest. The tests share no
 * state; each builds its own records and can run in any order.
 */
#include "app/settings/default_settings.h"
#include "app/settings/session_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings/app_settings.h"
#include "app/shell_menus/context_menu_config.h"
#include "app/file_tools/duplicate_finder.h"
#include "common/json.h"
#include "common/utf8.h"
#include "app/index_clients/content_search_client.h"
#include "tests/support/text.h"

namespace {

using quorl::test::Narrow;
using quorl::app::AppSettings;
using quorl::app::SerializeAppSettings;

// The raw JSON text of a member's value, or "<missing>".
std::wstring RawMember(const std::wstring& text, const std::wstring& key) {
    // A negative offset means the key is absent. It has to be ruled out before the cast below,
    // since a negative number turned into size_t would become a huge position.
    const int64_t offset = quorl::JsonFindMemberIn(text, key);
    if (offset < 0) return L"<missing>";
    size_t at = static_cast<size_t>(offset);
    std::wstring_view raw;
    // A separate marker for a value that is found but cannot be read keeps that case apart from an
    // absent key, so a row that expects "<missing>" cannot pass on broken JSON.
    if (!quorl::JsonRawValueAt(text, at, raw)) return L"<unreadable>";
    // Copies the characters out of the view, so the result does not depend on how long the JSON
    // text lives. One caller passes a temporary string.
    return std::wstring(raw);
}

// What a first run without "app.json" writes, key by key.
TEST(DefaultSettingsTest, FreshSettingsRecordWritesEveryDefault) {
    // A value-initialized record is serialized without a settings file being read, so the table
    // below depends only on the member defaults and on the writer.
    const std::wstring text = SerializeAppSettings(AppSettings{});
    // Values are raw JSON text, so the type is checked along with the value: false, 0 and "\"\""
    // are three different results, and strings keep their quotes. The last row expects
    // "<missing>", which means that the writer leaves folder_group_default out of a fresh record
    // altogether.
    struct Row {
        const wchar_t* key;
        const wchar_t* value;
    } rows[] = {
        {L"launch_on_startup", L"false"},
        {L"keep_running_on_close", L"false"},
        {L"notify_icon_mode", L"0"},
        {L"open_folders_in_quorl", L"false"},
        {L"integration_enabled", L"false"},
        {L"integration_folders", L"true"},
        {L"integration_win_e", L"true"},
        {L"integration_this_pc", L"true"},
        {L"integration_recycle_bin", L"true"},
        {L"take_over_explorer_windows", L"false"},
        {L"shell_tag_menu", L"false"},
        {L"verify_copies", L"false"},
        {L"show_status_performance", L"false"},
        {L"show_pinned_tab_names", L"true"},
        {L"list_smart_date", L"true"},
        {L"list_zebra_rows", L"true"},
        {L"list_size_bar", L"false"},
        {L"list_tag_name_color", L"false"},
        {L"list_selection_outline", L"false"},
        {L"list_thumbnail_badges", L"true"},
        {L"vertical_tabs", L"false"},
        {L"sidebar_collapsed", L"false"},
        {L"folder_sort_mode", L"0"},
        {L"details_columns", L"28"},
        {L"startup_open", L"0"},
        {L"new_tab_open", L"0"},
        {L"external_open", L"0"},
        {L"close_window_with_last_tab", L"true"},
        {L"close_tab_on_double_click", L"false"},
        {L"confirm_recycle_delete", L"false"},
        {L"start_in_tray", L"false"},
        {L"home_folder", L"\"\""},
        {L"text_render", L"0"},
        {L"ui_font_scale", L"100"},
        {L"show_hidden_files", L"false"},
        {L"show_protected_os_files", L"false"},
        {L"search_pinyin", L"true"},
        {L"global_search_enabled", L"false"},
        {L"global_search_modifiers", L"1"},
        {L"global_search_key", L"32"},
        {L"blank_click_action", L"0"},
        {L"blank_click_go_back", L"false"},
        {L"preview_trigger", L"0"},
        {L"hover_preview_delay_ms", L"500"},
        {L"hover_card_size", L"1"},
        {L"change_tracking_enabled", L"false"},
        {L"change_tracking_days", L"7"},
        {L"theme_mode", L"-1"},
        {L"language", L"\"system\""},
        {L"window_effect", L"\"mica-alt\""},
        {L"menu_acrylic", L"true"},
        {L"background_image", L"\"\""},
        {L"row_height", L"34"},
        {L"sidebar_width", L"224"},
        {L"address_search_current", L"0"},
        {L"address_search_content", L"0"},
        {L"tray_icon_size", L"48"},
        {L"show_hints", L"true"},
        {L"auto_check_updates", L"true"},
        {L"tips_seen", L"0"},
        {L"toolbar_new_primary", L"0"},
        {L"toolbar_last_new", L"0"},
        {L"toolbar_pins", L"0"},
        {L"toolbar_apps", L"[]"},
        {L"wallpaper_look", L"1"},
        {L"wallpaper_blur", L"1"},
        {L"panel_transparency", L"50"},
        {L"wallpaper_blur_px", L"14"},
        {L"accent_rgb", L"\"\""},
        {L"accent_follow_system", L"0"},
        {L"custom_tag_colors", L"[]"},
        {L"duplicate_scan_scope", L"0"},
        {L"duplicate_scan_folder", L"\"\""},
        {L"duplicate_scan_drive", L"\"\""},
        {L"last_seen_version", L"\"\""},
        {L"tray_dests", L"\"\""},
        {L"folder_view_this_pc", L"-1"},
        {L"sort_default_column", L"0"},
        {L"sort_default_direction", L"0"},
        {L"folder_group_default", L"<missing>"},
    };
    for (const Row& row : rows) {
        // Compares the characters, because one side is a std::wstring. Narrow turns the wide key
        // into text that can be streamed into the failure message.
        EXPECT_EQ(RawMember(text, row.key), row.value) << Narrow(row.key);
    }
}

// Covers members that the key table above does not look up: two flags about loading and saving,
// and the nested folder view mode, which starts at 5.
TEST(DefaultSettingsTest, RecordValuesOutsideTheFileStartAsDocumented) {
    const AppSettings settings;
    EXPECT_FALSE(settings.loaded_from_file);
    EXPECT_FALSE(settings.save_blocked);
    EXPECT_EQ(settings.folder_view_defaults.default_mode, 5);
}

// Values that the writer maps instead of writing them as they are.
TEST(DefaultSettingsTest, WriterMapsOutOfRangeValues) {
    // Each row changes one member and reads one key, which need not be the same one. Unaccepted
    // numbers fall back to the default, not to the nearest choice: 14 tracking days become 7 and a
    // 400 ms hover delay becomes 500. For details_columns, 0xFF is 255 and comes out as 124, so
    // bits 0, 1 and 7 are dropped. The last five rows check keys derived from another member:
    // transparency 37, 50 and 63 give wallpaper_look 0, 1 and 2, with the 50 taken from the
    // defaults table.
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they change only
        // the record passed to them.
        void (*set)(AppSettings&);
        const wchar_t* key;
        const wchar_t* written;
    } rows[] = {
        {"font scale 110", [](AppSettings& s) { s.ui_font_scale = 110; }, L"ui_font_scale", L"100"},
        {"font scale 112", [](AppSettings& s) { s.ui_font_scale = 112; }, L"ui_font_scale", L"112"},
        {"hover delay 400", [](AppSettings& s) { s.hover_preview_delay_ms = 400; }, L"hover_preview_delay_ms", L"500"},
        {"hover delay 800", [](AppSettings& s) { s.hover_preview_delay_ms = 800; }, L"hover_preview_delay_ms", L"800"},
        {"tracking 14 days", [](AppSettings& s) { s.change_tracking_days = 14; }, L"change_tracking_days", L"7"},
        {"tracking 3 days", [](AppSettings& s) { s.change_tracking_days = 3; }, L"change_tracking_days", L"3"},
        {"notify icon 5", [](AppSettings& s) { s.notify_icon_mode = 5; }, L"notify_icon_mode", L"0"},
        {"details columns", [](AppSettings& s) { s.details_columns = 0xFF; }, L"details_columns", L"124"},
        {"startup open 2", [](AppSettings& s) { s.startup_open = 2; }, L"startup_open", L"0"},
        {"blank click 2", [](AppSettings& s) { s.blank_click_action = 2; }, L"blank_click_go_back", L"true"},
        {"transparency 37", [](AppSettings& s) { s.panel_transparency = 37; }, L"wallpaper_look", L"0"},
        {"transparency 63", [](AppSettings& s) { s.panel_transparency = 63; }, L"wallpaper_look", L"2"},
        {"blur 0", [](AppSettings& s) { s.wallpaper_blur_px = 0; }, L"wallpaper_blur", L"0"},
        {"blur 22", [](AppSettings& s) { s.wallpaper_blur_px = 22; }, L"wallpaper_blur", L"2"},
    };
    for (const Row& row : rows) {
        // A new record for each row keeps one row's change from reaching the next.
        AppSettings settings;
        row.set(settings);
        EXPECT_EQ(RawMember(SerializeAppSettings(settings), row.key), row.written) << row.name;
    }
}

TEST(DefaultSettingsTest, PartialFileKeepsTheDefaultsOfAbsentKeys) {
    AppSettings settings;
    // ASSERT ends the test here if parsing fails, since the checks below would then say nothing
    // about a partial file. The record already holds its defaults, and parsing must replace only
    // the two members named in the text.
    ASSERT_TRUE(quorl::app::ParseAppSettings(settings, L"{\"row_height\":40,\"language\":\"en-US\"}"));
    EXPECT_EQ(settings.row_height, 40);
    EXPECT_EQ(settings.language, L"en-US");
    EXPECT_EQ(settings.sidebar_width, 224);
    EXPECT_EQ(settings.window_effect, L"mica-alt");
    EXPECT_EQ(settings.theme_mode, -1);
    EXPECT_TRUE(settings.list_zebra_rows);
    EXPECT_FALSE(settings.show_hidden_files);
}

TEST(DefaultSettingsTest, ContentIndexConfigDefaults) {
    const quorl::index::ContentIndexConfig config;
    EXPECT_EQ(config.excludedNames, (std::vector<std::wstring>{L".git", L"node_modules", L"target", L"build", L"dist"}));
    // The same five names come from two places, the index configuration and the settings helper.
    // Vector equality includes order, so an edit to one list has to be made in the other at the
    // same position.
    EXPECT_EQ(config.excludedNames, quorl::app::DefaultIgnoredFolderNames());
    EXPECT_TRUE(config.roots.empty());
    EXPECT_TRUE(config.excludedPaths.empty());
    EXPECT_FALSE(config.sharedScope);
    EXPECT_EQ(config.defaultEncoding, 0u);
    // The file limit is 67,108,864 bytes, and the document limit on the next line is eight times
    // that, 536,870,912.
    EXPECT_EQ(config.maximumFileBytes, 64ull * 1024 * 1024);
    EXPECT_EQ(config.maximumDocumentBytes, 512ull * 1024 * 1024);
}

TEST(DefaultSettingsTest, ContextMenuConfigDefaults) {
    const quorl::app::ContextMenuConfig config;
    EXPECT_EQ(config.openWithMru, 2);
    // The flags are copied into the table when it is built, so the loop compares a snapshot of the
    // default configuration. Three of the nine categories start switched on: software, open_with
    // and print.
    struct Row {
        const char* name;
        bool value;
        bool expected;
    } rows[] = {
        {"software", config.categories.software, true},
        {"share", config.categories.share, false},
        {"wallpaper", config.categories.wallpaper, false},
        {"rotate", config.categories.rotate, false},
        {"shortcut", config.categories.shortcut, false},
        {"open_with", config.categories.openWith, true},
        {"open_with_com", config.categories.openWithCom, false},
        {"system_extra", config.categories.systemExtra, false},
        {"print", config.categories.print, true},
    };
    for (const Row& row : rows) EXPECT_EQ(row.value, row.expected) << row.name;
    EXPECT_TRUE(config.handlers.empty());
}

TEST(DefaultSettingsTest, DuplicateFinderAndSessionDefaults) {
    const quorl::app::DuplicateFinderState duplicates;
    EXPECT_EQ(duplicates.scope, 0);
    EXPECT_TRUE(duplicates.folder.empty());
    EXPECT_TRUE(duplicates.drive.empty());
    // Equals what DuplicateScanMinSize returns for 0, which is checked in the next test, so the
    // two have to change together.
    EXPECT_EQ(duplicates.minimumSize, 1024u);
    EXPECT_TRUE(duplicates.candidates.empty());
    EXPECT_TRUE(duplicates.groups.empty());

    const quorl::app::SessionData session;
    // The bitwise OR of the four numbers is 0 only when each of them is 0, so one check covers the
    // whole rectangle.
    EXPECT_EQ(session.left | session.top | session.right | session.bottom, 0);
    EXPECT_FALSE(session.maximized);
    EXPECT_FALSE(session.dark);
    EXPECT_TRUE(session.path.empty());
    EXPECT_EQ(session.tray.next_id, 1u);
    EXPECT_TRUE(session.tray.groups.empty());
    EXPECT_TRUE(session.undo.empty());
    EXPECT_EQ(session.sidebar_collapsed, 0u);
    EXPECT_EQ(session.sidebar_hidden, 0u);
    // A new session stores no order of its own. NormalizeSidebarOrder turns an empty list into the
    // same sequence that DefaultSidebarOrder returns at the end of this test.
    EXPECT_TRUE(session.sidebar_order.empty());
    EXPECT_EQ(session.quick_access_hidden, 0u);
    EXPECT_TRUE(session.starred_expanded);
    EXPECT_FALSE(session.details_panel);
    EXPECT_EQ(session.details_panel_width, 340);
    EXPECT_FALSE(session.details_preview_only);
    EXPECT_TRUE(session.details_preview);
    EXPECT_TRUE(session.layout_tabs.empty());
    EXPECT_TRUE(session.tab_groups.empty());
    EXPECT_EQ(session.active_tab, 0);
    EXPECT_TRUE(session.windows.empty());
    EXPECT_TRUE(session.closed_windows.empty());
    EXPECT_EQ(quorl::app::DefaultSidebarOrder(), (std::vector<int32_t>{6, 7, 1, 0, 2, 4, 3, 5}));
}

TEST(DefaultSettingsTest, DuplicateScanRules) {
    // An argument of 0 gives 1 KiB, while both 1 and -1 give 1 MiB (1024 * 1024 = 1048576). A
    // negative argument is therefore not treated like 0.
    EXPECT_EQ(quorl::app::DuplicateScanMinSize(0), 1024u);
    EXPECT_EQ(quorl::app::DuplicateScanMinSize(1), 1048576u);
    EXPECT_EQ(quorl::app::DuplicateScanMinSize(-1), 1048576u);
    // A path with a drive letter is cut to its root, with the letter in upper case and a backslash
    // added when there is none, so "C:" becomes "C:\". Text without a drive and colon comes back
    // unchanged: a network share, a lone letter or an empty string.
    struct Row {
        const wchar_t* text;
        const wchar_t* root;
    } rows[] = {
        {L"d:\\photos\\2024", L"D:\\"}, {L"C:", L"C:\\"}, {L"\\\\server\\share", L"\\\\server\\share"}, {L"", L""},
        {L"x", L"x"},
    };
    for (const Row& row : rows) EXPECT_EQ(quorl::app::DriveRootFromPath(row.text), row.root) << Narrow(row.text);
}

TEST(DefaultSettingsTest, HandlerKeysAreLowerCaseAndOneHandlerIsExcludedInAnyCase) {
    // The key is "h:" followed by the name in lower case, so two spellings of one name share an
    // entry. Braces are kept, and an empty name still yields the bare prefix.
    struct KeyRow {
        const wchar_t* name;
        const wchar_t* key;
    } keys[] = {
        {L"Contoso.Menu", L"h:contoso.menu"},
        {L"contoso.menu", L"h:contoso.menu"},
        {L"{ABCDEF01-AB}", L"h:{abcdef01-ab}"},
        {L"", L"h:"},
    };
    for (const KeyRow& row : keys) {
        EXPECT_EQ(quorl::app::ContextMenuHandlerKey(row.name), row.key) << Narrow(row.name);
    }
    // Letter case is ignored, but the rest must match exactly. The same id without braces, with a
    // trailing space or with a different last digit is not excluded.
    struct ExcludedRow {
        const wchar_t* clsid;
        bool excluded;
    } clsids[] = {
        {L"{7ba4c740-9e81-11cf-99d3-00aa004ae837}", true},
        {L"{7BA4C740-9E81-11CF-99D3-00AA004AE837}", true},
        {L"{7Ba4c740-9e81-11Cf-99d3-00aa004ae837}", true},
        {L"7ba4c740-9e81-11cf-99d3-00aa004ae837", false},
        {L"{7ba4c740-9e81-11cf-99d3-00aa004ae837} ", false},
        {L"{7ba4c740-9e81-11cf-99d3-00aa004ae838}", false},
        {L"", false},
    };
    for (const ExcludedRow& row : clsids) {
        EXPECT_EQ(quorl::app::IsExcludedMenuHandler(row.clsid), row.excluded) << Narrow(row.clsid);
    }
    // The key of the excluded handler, from its name in capitals, records no timings.
    quorl::app::ContextMenuConfig config;
    const std::wstring key = quorl::app::ContextMenuHandlerKey(L"{7BA4C740-9E81-11CF-99D3-00AA004AE837}");
    // An answer of 5000 ms would count as slow for an ordinary handler, so the false result and
    // the empty map come from the exclusion alone.
    EXPECT_FALSE(quorl::app::RecordHandlerTiming(config, key, 5000));
    EXPECT_TRUE(config.handlers.empty());
}

TEST(DefaultSettingsTest, HandlerTimingsCountSlowAndMediumAnswers) {
    // The rows fix the limits: 499 ms is not counted, 500 to 999 is medium, and 1000 or more is
    // slow. Three counted answers set delayed, and three slow ones also set skipped, while two
    // slow ones set neither.
    struct Row {
        const char* name;
        const wchar_t* key;
        std::vector<uint32_t> answers;
        bool lastCounted;
        bool delayed;
        bool skipped;
    } rows[] = {
        {"three slow answers", L"h:a", {1000, 1500, 4000}, true, true, true},
        {"two slow answers", L"h:b", {1000, 1000}, true, false, false},
        {"three medium answers", L"h:c", {500, 999, 700}, true, true, false},
        {"fast answers", L"h:d", {10, 499, 0, 100}, false, false, false},
        {"empty key", L"", {5000, 5000, 5000}, false, false, false},
        {"always-fast handler", L"h:{7ba4c740-9e81-11cf-99d3-00aa004ae837}", {5000, 5000, 5000}, false, false, false},
    };
    for (const Row& row : rows) {
        // Counts build up inside the configuration, so each row needs an empty one; otherwise
        // answers from earlier rows could affect its result.
        quorl::app::ContextMenuConfig config;
        bool counted = false;
        // The result is overwritten on each call, so only the answer to the last timing is
        // compared with lastCounted.
        for (uint32_t ms : row.answers) counted = quorl::app::RecordHandlerTiming(config, row.key, ms);
        EXPECT_EQ(counted, row.lastCounted) << row.name;
        auto it = config.handlers.find(row.key);
        const bool kept = it != config.handlers.end();
        // Works out from the key whether an entry should exist. The length test comes first so
        // that index 2 is not read from the empty key, and a brace at index 2 marks the excluded
        // handler in this table. The row of fast answers still expects an entry, although nothing
        // in it was counted.
        EXPECT_EQ(kept, std::wstring(row.key).size() > 2 && row.key[2] != L'{') << row.name;
        if (kept) {
            // The entry holds the latest answer, not the longest: 500, 999, 700 must leave 700.
            EXPECT_EQ(it->second.lastMs, row.answers.back()) << row.name;
            EXPECT_EQ(it->second.delayed, row.delayed) << row.name;
            EXPECT_EQ(it->second.skipped, row.skipped) << row.name;
        }
    }
}

}  // namespace

TEST(DefaultSettingsTest, SidebarOrderIsNormalisedToEachSectionOnce) {
    // Valid ids run from 0 to 7. The first appearance of each is kept in place, repeats and other
    // numbers are dropped, and missing ids follow in ascending order: {8, 2, -4, 2, 0} keeps 2, 0
    // and then gains 1, 3, 4, 5, 6, 7. When no valid id is left, the result is the default order
    // instead of the ascending one.
    const struct {
        const char* name;
        std::vector<int32_t> order;
        std::vector<int32_t> normal;
    } rows[] = {
        {"empty", {}, {6, 7, 1, 0, 2, 4, 3, 5}},
        {"no valid id", {9, -1}, {6, 7, 1, 0, 2, 4, 3, 5}},
        {"repeats dropped, missing ids ascending", {3, 3, 1}, {3, 1, 0, 2, 4, 5, 6, 7}},
        {"complete order kept", {7, 6, 5, 4, 3, 2, 1, 0}, {7, 6, 5, 4, 3, 2, 1, 0}},
        {"out-of-range ids among valid ones", {8, 2, -4, 2, 0}, {2, 0, 1, 3, 4, 5, 6, 7}},
    };
    for (const auto& row : rows) EXPECT_EQ(quorl::app::NormalizeSidebarOrder(row.order), row.normal) << row.name;
}
