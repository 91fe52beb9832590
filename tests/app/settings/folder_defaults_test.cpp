/*
 * Checks the records that remember a sort choice and a view mode for each folder, from the folder
 * key up to the JSON text they are stored as. A path first becomes a key, keys are compared
 * without regard to letter case, and the records store and find choices under them. AppendJson
 * adds a record's members to an object text that is already open, while ReadJson takes a whole
 * object text and replaces what the record held. The tests follow that path: keys, their order,
 * changes in memory, writing, reading and a round trip. The JSON stays in strings throughout.
 */
#include "app/settings/folder_defaults.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorl::app::FolderSortDefaults;
using quorl::app::FolderViewDefaults;
using quorl::app::MakeFolderKey;
using quorl::app::SortChoice;

// An app.json text around the members that the records write, framed the way the settings writer
// frames them.
template <typename Record>
std::wstring FileText(const Record& record) {
    // The version member has to stand first, because AppendJson begins each member with a comma
    // and a line break. Without a member before it the object would open with a comma, which is
    // not valid JSON.
    std::wstring text = L"{\n  \"version\":4";
    record.AppendJson(text);
    text += L"\n}\n";
    return text;
}

// An empty result means that the path has no key, which is how relative paths, virtual locations
// and broken UTF-16 are turned away. Different spellings of one folder have to end in the same
// form, apart from letter case, which FolderKeyOrder deals with.
TEST(MakeFolderKey, KeysOfPaths) {
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring expected;
    };
    // The extended share \\?\UNC\s\sh loses its prefix and gets two leading backslashes, giving
    // \\s\sh. Trailing separators go, but a drive root keeps one, since C: without it is a
    // drive-relative path and has no key. Some surrogate rows split their literal before the "b",
    // because a hex escape would otherwise take that letter as one more digit.
    const Case cases[] = {
        {"extended drive path with trailing backslash", L"\\\\?\\C:\\Foo\\", L"C:\\Foo"},
        {"forward slashes and trailing slash", L"C:/Foo/", L"C:\\Foo"},
        {"extended share", L"\\\\?\\UNC\\s\\sh", L"\\\\s\\sh"},
        {"plain share with trailing backslashes", L"\\\\s\\sh\\\\", L"\\\\s\\sh"},
        {"drive root keeps its backslash", L"C:\\", L"C:\\"},
        {"drive root with extra backslashes", L"C:\\\\\\", L"C:\\"},
        {"extended drive root", L"\\\\?\\D:\\", L"D:\\"},
        {"letter case is kept", L"c:\\Data\\MiXeD", L"c:\\Data\\MiXeD"},
        {"bare drive letter", L"C:", L""},
        {"drive-relative path", L"C:Foo", L""},
        {"relative path", L"Users\\x", L""},
        {"single leading backslash", L"\\Users\\x", L""},
        {"empty path", L"", L""},
        {"virtual location", L"quorl:recent", L""},
        {"virtual prefix alone", L"quorl:", L""},
        {"upper-case prefix is no virtual location, and no folder either", L"QUORL:recent", L""},
        {"a supplementary character keeps its pair", L"C:\\\xD83D\xDE00\\", L"C:\\\xD83D\xDE00"},
        {"lone high surrogate", L"C:\\a\xD800" L"b", L""},
        {"lone low surrogate", L"C:\\a\xDC00" L"b", L""},
        {"high surrogate at the end", L"C:\\a\xDBFF", L""},
        {"pair in the wrong order", L"C:\\\xDE00\xD83D", L""},
        {"lone surrogate in a long-path share", L"\\\\?\\UNC\\s\\\xDFFF", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeFolderKey(c.path), c.expected) << c.name;
}

// The records find their entries through this order, so a wrong answer for one pair could hide an
// entry or store a folder twice. CompareStringOrdinal with letter case ignored is the reference.
TEST(FolderKeyOrder, AgreesWithTheSystemComparison) {
    // Units around the ASCII letters, letters whose upper case lies elsewhere or in ASCII, and
    // surrogates, combined into many short keys; every ordered pair must compare as the system does.
    const wchar_t alphabet[] = {L'a', L'A', L'z', L'Z', L'_', L'[', L'`', L'{', L'\\', L'1', 0x00E9, 0x00C9, 0x0131,
                                0x0130, 0x212A, 0x00DF, 0x03C3, 0x03A3, 0x017F, 0xD83D, 0xDE00, 0xFF41, 0xFF21};
    // The fixed keys bring in the empty key, keys that differ only in letter case and keys that
    // are the beginning of others. With the 300 generated ones that makes 306 keys and 93,636
    // ordered pairs.
    std::vector<std::wstring> keys = {L"", L"C:\\", L"c:\\", L"C:\\Data", L"c:\\DATA", L"C:\\Data\\x"};
    // A fixed start value gives the same keys on every run, so a mismatch can be reproduced. The
    // arithmetic relies on unsigned overflow wrapping around.
    uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        std::wstring key;
        state = state * 1103515245u + 12345u;
        // The upper half of the state is used because the low bits of such a generator repeat
        // after short periods. Lengths run from 0 to 4, short enough for common beginnings to turn
        // up often.
        const size_t length = (state >> 16) % 5;
        for (size_t k = 0; k < length; ++k) {
            state = state * 1103515245u + 12345u;
            // Units are drawn one at a time, so surrogates can stand alone or in the wrong order.
            // MakeFolderKey refuses such text, but the order is still held to the system's answer
            // for it.
            key += alphabet[(state >> 16) % std::size(alphabet)];
        }
        keys.push_back(key);
    }
    const quorl::app::FolderKeyOrder order;
    int mismatches = 0;
    for (const std::wstring& a : keys) {
        for (const std::wstring& b : keys) {
            // Only "less" is compared, so "equal" and "greater" both count as false. Since each
            // pair is also visited the other way round, two keys are equal exactly when both
            // directions give false.
            const bool system_less = CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                          static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
            // The counter rises only when the answers differ, because the && skips it otherwise.
            // The first five mismatches are described and the rest are only counted, which keeps a
            // broad failure readable.
            if (order(a, b) != system_less && ++mismatches <= 5) {
                ADD_FAILURE() << "keys of " << a.size() << " and " << b.size() << " units, first units " << std::hex
                              << (a.empty() ? 0 : a[0]) << " and " << (b.empty() ? 0 : b[0]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Set reports whether the record changed, so repeating a stored choice gives false just as a
// refused one does. Overwriting a choice changes the value under the existing key and leaves the
// key's letters alone.
TEST(FolderSortDefaults, SetAndLookUpIgnoringCaseAndForm) {
    FolderSortDefaults sorts;
    EXPECT_TRUE(sorts.Set(L"\\\\?\\C:\\Data\\Photos\\", 3, 1));
    // The same folder in other letter case, with forward slashes and without the trailing backslash.
    EXPECT_EQ(sorts.Lookup(L"c:/data/PHOTOS"), (SortChoice{3, 1}));
    EXPECT_FALSE(sorts.Set(L"C:\\DATA\\photos", 3, 1)) << "an unchanged choice is no change";
    EXPECT_TRUE(sorts.Set(L"C:\\DATA\\photos", 1, 0));
    ASSERT_EQ(sorts.by_folder.size(), 1u);
    EXPECT_EQ(sorts.by_folder.begin()->first, L"C:\\Data\\Photos") << "the key keeps the letters of its creator";
    EXPECT_EQ(sorts.by_folder.begin()->second, (SortChoice{1, 0}));
    // An entry applies to its own folder only: the parent of Photos has none. Lookup then gives no
    // value instead of the record's default, so the caller can tell the two apart.
    EXPECT_FALSE(sorts.Lookup(L"C:\\Data").has_value());
}

// Columns run from 0 to 6 and directions are 0 or 1. Each row breaks one rule and keeps the other
// arguments valid, so a refusal can be traced to that argument.
TEST(FolderSortDefaults, RefusedChoices) {
    struct Case {
        const char* name;
        std::wstring path;
        int32_t column;
        int32_t direction;
    };
    const Case cases[] = {
        {"relative path", L"Data\\Photos", 0, 0},
        {"virtual location", L"quorl:recent", 0, 0},
        {"empty path", std::wstring(), 0, 0},
        {"column above range", L"C:\\Data", 7, 0},
        {"negative column", L"C:\\Data", -1, 0},
        {"direction above range", L"C:\\Data", 0, 2},
        {"negative direction", L"C:\\Data", 0, -1},
    };
    for (const Case& c : cases) {
        FolderSortDefaults sorts;
        EXPECT_FALSE(sorts.Set(c.path, c.column, c.direction)) << c.name;
        EXPECT_TRUE(sorts.by_folder.empty()) << c.name;
    }
}

// The default column and direction are taken or dropped as a pair. Reset(7, 1) therefore leaves 0
// and 0, although the direction 1 would be valid alone. The folder entries are cleared as well.
TEST(FolderSortDefaults, ResetTakesValidPairOnly) {
    FolderSortDefaults sorts;
    ASSERT_TRUE(sorts.Set(L"C:\\Data", 2, 1));
    sorts.Reset(6, 1);
    EXPECT_TRUE(sorts.by_folder.empty());
    EXPECT_EQ(sorts.default_column, 6);
    EXPECT_EQ(sorts.default_direction, 1);
    sorts.Reset(7, 1);
    EXPECT_EQ(sorts.default_column, 0);
    EXPECT_EQ(sorts.default_direction, 0);
}

// View modes run from 0 to 7. The empty path is kept apart from the folder map, and it has to be
// recognized before keys are made: MakeFolderKey gives an empty key for it and for refused paths
// alike, yet "quorl:recent" must not find its mode.
TEST(FolderViewDefaults, SetViewModeReportsChanges) {
    FolderViewDefaults views;
    EXPECT_TRUE(views.SetViewMode(L"C:\\Data", 2));
    EXPECT_FALSE(views.SetViewMode(L"c:\\data\\", 2)) << "setting the same mode twice";
    EXPECT_TRUE(views.SetViewMode(L"c:\\data\\", 4));
    EXPECT_EQ(views.Lookup(L"C:/DATA"), std::optional<uint8_t>(4));
    EXPECT_FALSE(views.SetViewMode(L"quorl:recent", 1)) << "virtual locations are never remembered";
    EXPECT_FALSE(views.SetViewMode(L"C:\\Data", 8)) << "no such view mode";
    EXPECT_FALSE(views.SetViewMode(L"Data", 1)) << "relative path";
    EXPECT_EQ(views.by_folder.size(), 1u);

    // This PC is the empty path.
    EXPECT_FALSE(views.Lookup(L"").has_value());
    // Going from no mode to mode 0 is a change, so an unset mode must not be stored as 0.
    EXPECT_TRUE(views.SetViewMode(L"", 0));
    EXPECT_FALSE(views.SetViewMode(L"", 0));
    EXPECT_EQ(views.Lookup(L""), std::optional<uint8_t>(0));
    EXPECT_FALSE(views.Lookup(L"quorl:recent").has_value());
}

// Reset clears the folder entries and sets the default mode, but the mode of the empty path
// survives it.
TEST(FolderViewDefaults, ResetKeepsThisPc) {
    FolderViewDefaults views;
    ASSERT_TRUE(views.SetViewMode(L"C:\\Data", 2));
    ASSERT_TRUE(views.SetViewMode(L"", 6));
    views.Reset(4);
    EXPECT_TRUE(views.by_folder.empty());
    EXPECT_EQ(views.default_mode, 4);
    EXPECT_EQ(views.this_pc, std::optional<uint8_t>(6));
    views.Reset(200);
    EXPECT_EQ(views.default_mode, 5) << "an unknown mode means details";
}

// An unset this_pc is written as -1, which lies outside the valid modes and so reads back as
// unset. The view arrays are written even when empty, whereas a sort pair without folders gets no
// array. Both calls append to the same text, so neither may clear it.
TEST(FolderDefaultsJson, FreshRecordsWriteTheirDefaults) {
    std::wstring text;
    FolderViewDefaults().AppendJson(text);
    FolderSortDefaults().AppendJson(text);
    EXPECT_EQ(text,
              L",\n  \"folder_view_default\":5"
              L",\n  \"folder_view_this_pc\":-1"
              L",\n  \"folder_view_extra-large-icons\":[]"
              L",\n  \"folder_view_large-icons\":[]"
              L",\n  \"folder_view_medium-icons\":[]"
              L",\n  \"folder_view_small-icons\":[]"
              L",\n  \"folder_view_list\":[]"
              L",\n  \"folder_view_details\":[]"
              L",\n  \"folder_view_tiles\":[]"
              L",\n  \"folder_view_content\":[]"
              L",\n  \"sort_default_column\":0"
              L",\n  \"sort_default_direction\":0");
}

// Ignoring letter case puts c: before D:, while a plain comparison of units would put D (0x44)
// before c (0x63). The arrays come in order of column and then direction, whatever the order of
// the Set calls.
TEST(FolderDefaultsJson, WritesKeysEscapedInMapOrder) {
    FolderSortDefaults sorts;
    ASSERT_TRUE(sorts.Set(L"D:\\b", 3, 1));
    ASSERT_TRUE(sorts.Set(L"c:\\A \"q\"", 3, 1));
    ASSERT_TRUE(sorts.Set(L"\\\\srv\\share", 6, 0));
    std::wstring text;
    sorts.AppendJson(text);
    EXPECT_EQ(text,
              L",\n  \"sort_default_column\":0"
              L",\n  \"sort_default_direction\":0"
              L",\n  \"sort_by_folder_size_desc\":[\"c:\\\\A \\\"q\\\"\",\"D:\\\\b\"]"
              L",\n  \"sort_by_folder_accessed_asc\":[\"\\\\\\\\srv\\\\share\"]");
}

// The sort and view records read the same text, and each row states the full result of both. A
// member that is absent or unusable takes its default, so most rows expect 0, 0, 5 and no this_pc.
TEST(FolderDefaultsJson, ReadingFollowsTheFileRules) {
    struct Case {
        const char* name;
        std::wstring members;  // inside the braces
        int32_t column;
        int32_t direction;
        uint8_t default_view;
        std::optional<uint8_t> this_pc;
        std::vector<std::pair<std::wstring, uint8_t>> views;
        std::vector<std::pair<std::wstring, SortChoice>> sorts;
    };
    // In "later view mode wins" the result does not depend on the order in the text. Mode 4 (list)
    // is read first and creates the key c:\x, then mode 5 (details) finds the same folder and
    // overwrites only the value, giving c:\x with 5. The sort pairs work alike: {0, 0} creates
    // c:\a and {6, 1} replaces its choice.
    const Case cases[] = {
        {"empty object", L"", 0, 0, 5, std::nullopt, {}, {}},
        {"column out of range drops the direction too", L"\"sort_default_column\":9,\"sort_default_direction\":1", 0, 0,
         5, std::nullopt, {}, {}},
        {"direction out of range drops the column too", L"\"sort_default_column\":3,\"sort_default_direction\":2", 0, 0,
         5, std::nullopt, {}, {}},
        {"valid defaults", L"\"sort_default_column\":6,\"sort_default_direction\":1,\"folder_view_default\":2", 6, 1, 2,
         std::nullopt, {}, {}},
        {"unknown default view is details", L"\"folder_view_default\":8", 0, 0, 5, std::nullopt, {}, {}},
        {"hex default view reads as 0", L"\"folder_view_default\":0x3", 0, 0, 0, std::nullopt, {}, {}},
        {"this pc out of range", L"\"folder_view_this_pc\":8", 0, 0, 5, std::nullopt, {}, {}},
        {"this pc", L"\"folder_view_this_pc\":7", 0, 0, 5, 7, {}, {}},
        {"later view mode wins", L"\"folder_view_details\":[\"C:\\\\X\"],\"folder_view_list\":[\"c:\\\\x\\\\\"]", 0, 0, 5,
         std::nullopt, {{L"c:\\x", 5}}, {}},
        {"empty string is the older form of this pc",
         L"\"folder_view_this_pc\":1,\"folder_view_tiles\":[\"\",\"D:\\\\\"]", 0, 0, 5, 6, {{L"D:\\", 6}}, {}},
        {"unusable paths are dropped",
         L"\"folder_view_tiles\":[\"quorl:recent\",\"rel\\\\x\",\"C:\"],\"sort_by_folder_name_desc\":[\"quorl:x\",\"C:\"]",
         0, 0, 5, std::nullopt, {}, {}},
        {"view arrays collect nested strings", L"\"folder_view_list\":[[\"C:\\\\N\"],\"C:\\\\After\"]", 0, 0, 5,
         std::nullopt, {{L"C:\\N", 4}}, {}},
        {"sort arrays take string elements only",
         L"\"sort_by_folder_type_asc\":[1,[\"C:\\\\Nested\"],{\"k\":\"C:\\\\Obj\"},\"C:\\\\Kept\",null]", 0, 0, 5,
         std::nullopt, {}, {{L"C:\\Kept", {2, 0}}}},
        {"later sort pair wins",
         L"\"sort_by_folder_accessed_desc\":[\"C:\\\\A\"],\"sort_by_folder_name_asc\":[\"c:/a/\",\"C:\\\\B\"]", 0, 0, 5,
         std::nullopt, {}, {{L"c:\\a", {6, 1}}, {L"C:\\B", {0, 0}}}},
        {"sort member that is no array", L"\"sort_by_folder_size_asc\":\"C:\\\\S\"", 0, 0, 5, std::nullopt, {}, {}},
        {"extended and share paths become keys",
         L"\"sort_by_folder_created_asc\":[\"\\\\\\\\?\\\\UNC\\\\s\\\\sh\\\\\"]", 0, 0, 5, std::nullopt, {},
         {{L"\\\\s\\sh", {5, 0}}}},
    };
    for (const Case& c : cases) {
        const std::wstring text = L"{" + c.members + L"}";
        FolderSortDefaults sorts;
        // Both records start with values that no row expects, so anything ReadJson fails to
        // replace shows up as a difference.
        ASSERT_TRUE(sorts.Set(L"C:\\Stale", 1, 1));
        sorts.default_column = 4;
        FolderViewDefaults views;
        ASSERT_TRUE(views.SetViewMode(L"C:\\Stale", 1));
        views.this_pc = 3;
        sorts.ReadJson(text);
        views.ReadJson(text);
        EXPECT_EQ(sorts.default_column, c.column) << c.name;
        EXPECT_EQ(sorts.default_direction, c.direction) << c.name;
        EXPECT_EQ(views.default_mode, c.default_view) << c.name;
        EXPECT_EQ(views.this_pc, c.this_pc) << c.name;
        // Copying into vectors makes the comparison exact in letter case and in order, so the
        // expected lists have to be given in key order.
        std::vector<std::pair<std::wstring, uint8_t>> got_views(views.by_folder.begin(), views.by_folder.end());
        std::vector<std::pair<std::wstring, SortChoice>> got_sorts(sorts.by_folder.begin(), sorts.by_folder.end());
        EXPECT_EQ(got_views, c.views) << c.name;
        EXPECT_EQ(got_sorts, c.sorts) << c.name;
    }
}

TEST(FolderDefaultsJson, DamagedTextReadsAsMissing) {
    FolderSortDefaults sorts;
    FolderViewDefaults views;
    // Trailing garbage makes every member lookup fail, so everything takes its default.
    const std::wstring text = L"{\"sort_default_column\":2,\"folder_view_list\":[\"C:\\\\X\"],\"folder_view_default\":1} x";
    // The values in the text, 2 and 1, differ from the defaults 0 and 5, so a partial read would
    // be noticed.
    sorts.ReadJson(text);
    views.ReadJson(text);
    EXPECT_EQ(sorts.default_column, 0);
    EXPECT_EQ(views.default_mode, 5);
    EXPECT_TRUE(views.by_folder.empty());
}

TEST(FolderDefaultsJson, RoundTrip) {
    FolderViewDefaults views;
    FolderSortDefaults sorts;
    // Reset has to come before the folders are added, because it clears them.
    views.Reset(3);
    ASSERT_TRUE(views.SetViewMode(L"", 1));
    // The names cover a drive root, letters outside ASCII, a quote, a surrogate pair and a tab,
    // which JSON has to escape.
    const std::vector<std::wstring> folders = {L"C:\\", L"C:\\Users\\\u00e9l\u00e8ve", L"\\\\srv\\share\\a\"b",
                                               L"D:\\\U0001F600 smile", L"E:\\tab\there"};
    for (size_t i = 0; i < folders.size(); ++i) {
        ASSERT_TRUE(views.SetViewMode(folders[i], static_cast<uint8_t>(i % 8)));
        ASSERT_TRUE(sorts.Set(folders[i], static_cast<int32_t>(i % 7), static_cast<int32_t>(i % 2)));
    }
    // The defaults are set directly, since Reset would drop the folder entries just added.
    sorts.default_column = 2;
    sorts.default_direction = 1;
    const std::wstring view_text = FileText(views);
    const std::wstring sort_text = FileText(sorts);
    FolderViewDefaults views_back;
    FolderSortDefaults sorts_back;
    views_back.ReadJson(view_text);
    sorts_back.ReadJson(sort_text);
    EXPECT_EQ(views_back.by_folder, views.by_folder);
    EXPECT_EQ(views_back.this_pc, views.this_pc);
    EXPECT_EQ(views_back.default_mode, views.default_mode);
    EXPECT_EQ(sorts_back.by_folder, sorts.by_folder);
    EXPECT_EQ(sorts_back.default_column, 2);
    EXPECT_EQ(sorts_back.default_direction, 1);
    // Writing the records again must give the same text, which also covers the order of members
    // and entries and the way they are escaped.
    EXPECT_EQ(FileText(views_back), view_text);
    EXPECT_EQ(FileText(sorts_back), sort_text);
}

}  // namespace
