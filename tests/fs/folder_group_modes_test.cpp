/*
 * Checks how a group mode is chosen, remembered and stored for a folder or virtual location. A
 * location is first reduced to a key, and one that yields an empty key cannot be remembered.
 * Lookup tries the mode stored under the key, then for real folders the user's default, then the
 * built-in mode. Setting a default drops the stored modes of real folders, so tests that need both
 * set the default first or write its fields directly. Saving appends members to an open JSON
 * object, and loading replaces the previous state with what the text holds.
 */
#include "fs/folder_group_modes.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"

namespace {

using quorl::app::FolderGroupKey;
using quorl::app::FolderGroupModeFor;
using quorl::app::FolderGroupModes;
using quorl::app::LoadFolderGroupModes;
using quorl::app::SaveFolderGroupModes;
using quorl::app::SetDefaultFolderGroupMode;
using quorl::app::SetFolderGroupMode;

// Gives an empty string when the lookup fails, which the caller has to check. The shell allocates
// the path and the caller must free it whether or not the call succeeded; CoTaskMemFree accepts
// null.
std::wstring DownloadsPath() {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &path)) && path) result = path;
    CoTaskMemFree(path);
    return result;
}

// A settings text around the folder group members, the way the settings writer frames them.
std::wstring SettingsText(const FolderGroupModes& modes) {
    std::wstring text = L"{\n  \"version\":1";
    // The saved members start with a comma, so another member has to precede them for the result
    // to be valid JSON.
    SaveFolderGroupModes(modes, text);
    text += L"\n}";
    return text;
}

TEST(FolderGroupKey, KeysOfLocations) {
    struct Case {
        const char* name;
        std::wstring location;
        // Empty when the location has no key.
        std::wstring expected;
    };
    const Case cases[] = {
        {"trailing backslash removed", L"C:\\Users\\x\\", L"C:\\Users\\x"},
        {"drive root stays", L"C:\\", L"C:\\"},
        {"drive root with extra backslashes", L"C:\\\\\\", L"C:\\"},
        {"case is kept", L"d:\\Data\\MiXeD", L"d:\\Data\\MiXeD"},
        {"forward slashes", L"C:/Users/x/", L"C:\\Users\\x"},
        {"extended drive path", L"\\\\?\\C:\\Data\\", L"C:\\Data"},
        {"extended share", L"\\\\?\\UNC\\srv\\share\\", L"\\\\srv\\share"},
        {"plain share", L"\\\\srv\\share\\dir", L"\\\\srv\\share\\dir"},
        {"relative path", L"Users\\x", std::wstring()},
        {"bare drive", L"C:", std::wstring()},
        {"drive relative", L"C:x", std::wstring()},
        {"empty", std::wstring(), std::wstring()},
        {"recent items", L"quorl:recent", L"quorl:recent"},
        {"word is lower-cased", L"quorl:ReCeNt", L"quorl:recent"},
        {"word ends at a colon", L"quorl:recycle:x", L"quorl:recycle"},
        {"search", L"quorl:search:report", L"quorl:search"},
        {"saved search", L"quorl:saved-search:weekly", L"quorl:search"},
        {"tag", L"quorl:tag:red", L"quorl:tag"},
        {"recycle bin", L"quorl:recycle", L"quorl:recycle"},
        {"starred items", L"quorl:starred", std::wstring()},
        {"drive list", L"quorl:drives", std::wstring()},
        {"prefix must be lower case", L"QUORL:recent", std::wstring()},
        {"prefix alone", L"quorl:", std::wstring()},
        {"a supplementary character keeps its pair", L"C:\\\xD83D\xDE00\\", L"C:\\\xD83D\xDE00"},
        {"lone high surrogate", L"C:\\a\xD800" L"b", std::wstring()},
        {"lone low surrogate", L"\\\\srv\\\xDC00", std::wstring()},
        {"pair in the wrong order", L"C:\\\xDE00\xD83D", std::wstring()},
        {"a search for a lone surrogate still groups as a search", L"quorl:search:\xD800", L"quorl:search"},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderGroupKey(c.location), c.expected) << c.name;
}

// The location goes through the same key rules, so quorl:Recycle with a capital still gets mode 2,
// and a location without a key gets 0.
TEST(DefaultGroupModeForFolder, BuiltInModes) {
    struct Case {
        const char* name;
        std::wstring location;
        uint8_t expected;
    };
    const Case cases[] = {
        {"recent items", L"quorl:recent", 2},   {"recycle bin", L"quorl:Recycle", 2}, {"search", L"quorl:search:x", 0},
        {"tag", L"quorl:tag:x", 0},             {"real folder", L"C:\\Data", 0},     {"unkeyed", L"relative", 0},
        {"empty", std::wstring(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::app::DefaultGroupModeForFolder(c.location), c.expected) << c.name;
}

TEST(DefaultGroupModeForFolder, DownloadsIsGroupedByDate) {
    const std::wstring downloads = DownloadsPath();
    // An empty path would turn the checks below into checks of an unkeyed location.
    ASSERT_FALSE(downloads.empty());
    std::wstring other_case = downloads;
    // Changes the buffer in place and keeps its length, giving the same folder in another
    // spelling.
    CharUpperBuffW(other_case.data(), static_cast<DWORD>(other_case.size()));
    EXPECT_EQ(quorl::app::DefaultGroupModeForFolder(downloads), 2);
    EXPECT_EQ(quorl::app::DefaultGroupModeForFolder(downloads + L"\\"), 2);
    EXPECT_EQ(quorl::app::DefaultGroupModeForFolder(L"\\\\?\\" + downloads), 2);
    EXPECT_EQ(quorl::app::DefaultGroupModeForFolder(other_case), 2);
    // Only the folder itself has the built-in mode; it does not pass down to subfolders.
    EXPECT_EQ(quorl::app::DefaultGroupModeForFolder(downloads + L"\\sub"), 0);

    // Without a default, the Downloads folder gets date groups and any other real folder none.
    FolderGroupModes modes;
    EXPECT_EQ(FolderGroupModeFor(modes, downloads), 2);
    EXPECT_EQ(FolderGroupModeFor(modes, L"C:\\Other"), 0);
    // A default covers the Downloads folder too, since it is a real folder.
    SetDefaultFolderGroupMode(modes, 3);
    EXPECT_EQ(FolderGroupModeFor(modes, downloads), 3);
}

TEST(FolderGroupModeFor, RememberedModesDefaultsAndBuiltIns) {
    FolderGroupModes modes;
    // Has to come before the mode for C:\Data, because setting a default forgets the real folders
    // stored so far.
    SetDefaultFolderGroupMode(modes, 4);
    // Mode 0 differs from the built-in 2 for this location, so the lookup must treat a stored 0 as
    // a choice and not as nothing stored.
    ASSERT_TRUE(SetFolderGroupMode(modes, L"quorl:recent", 0));
    ASSERT_TRUE(SetFolderGroupMode(modes, L"C:\\Data", 1));
    struct Case {
        const char* name;
        std::wstring location;
        uint8_t expected;
    };
    // The default of 4 reaches only real folders: C:\Elsewhere gets it, while the recycle bin
    // stays at its built-in 2. A relative path has no key and gets 0, not the default.
    const Case cases[] = {
        {"real folder takes the default", L"C:\\Elsewhere", 4},
        {"remembered virtual mode", L"quorl:recent", 0},
        {"virtual locations ignore the default", L"quorl:recycle", 2},
        {"search ignores the default", L"quorl:search:x", 0},
        {"remembered real folder", L"C:\\Data\\", 1},
        {"remembered ignoring case", L"c:\\DATA", 1},
        {"remembered through the extended form", L"\\\\?\\C:\\Data", 1},
        {"unkeyed location", L"quorl:starred", 0},
        {"relative path", L"Data", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderGroupModeFor(modes, c.location), c.expected) << c.name;
}

// The return value tells whether the stored modes changed, so repeating a mode or passing a
// location without a key gives false.
TEST(SetFolderGroupMode, ReportsChangesAndFoldsCase) {
    FolderGroupModes modes;
    EXPECT_TRUE(SetFolderGroupMode(modes, L"C:\\Data", 2));
    EXPECT_FALSE(SetFolderGroupMode(modes, L"c:\\data\\", 2));
    EXPECT_TRUE(SetFolderGroupMode(modes, L"c:\\data", 3));
    ASSERT_EQ(modes.modes.size(), 1u);
    // An update through another spelling changes the mode but keeps the key as first stored.
    EXPECT_EQ(modes.modes.begin()->first, L"C:\\Data");
    EXPECT_EQ(modes.modes.begin()->second, 3);
    // Case folding covers all of Unicode, not only ASCII.
    EXPECT_TRUE(SetFolderGroupMode(modes, L"C:\\\u00C4rger", 1));
    EXPECT_FALSE(SetFolderGroupMode(modes, L"C:\\\u00E4RGER", 1));
    EXPECT_EQ(modes.modes.size(), 2u);
    EXPECT_FALSE(SetFolderGroupMode(modes, L"relative", 1));
    EXPECT_FALSE(SetFolderGroupMode(modes, L"quorl:starred", 1));
    EXPECT_EQ(modes.modes.size(), 2u);
    EXPECT_FALSE(modes.has_default);
}

// Real folders are drive paths and shares alike; the virtual locations keep their modes, even a
// stored 0.
TEST(SetDefaultFolderGroupMode, ForgetsRealFoldersOnly) {
    FolderGroupModes modes;
    SetFolderGroupMode(modes, L"C:\\A", 1);
    SetFolderGroupMode(modes, L"\\\\srv\\share", 3);
    SetFolderGroupMode(modes, L"quorl:recent", 0);
    SetFolderGroupMode(modes, L"quorl:tag:x", 5);
    SetDefaultFolderGroupMode(modes, 4);
    EXPECT_TRUE(modes.has_default);
    EXPECT_EQ(modes.default_mode, 4);
    ASSERT_EQ(modes.modes.size(), 2u);
    EXPECT_EQ(modes.modes.at(L"quorl:recent"), 0);
    EXPECT_EQ(modes.modes.at(L"quorl:tag"), 5);
    // The earlier mode 1 is gone, so the folder now falls through to the default.
    EXPECT_EQ(FolderGroupModeFor(modes, L"C:\\A"), 4);
}

// Empty modes still get their array, while the default member is left out when none is set. The
// text passed in is extended, not replaced.
TEST(SaveFolderGroupModes, WritesSevenArraysAndNoDefault) {
    FolderGroupModes modes;
    std::wstring text = L"{\"a\":1";
    SaveFolderGroupModes(modes, text);
    EXPECT_EQ(text,
              L"{\"a\":1,\n  \"folder_group_0\":[],\n  \"folder_group_1\":[],\n  \"folder_group_2\":[],\n"
              L"  \"folder_group_3\":[],\n  \"folder_group_4\":[],\n  \"folder_group_5\":[],\n"
              L"  \"folder_group_6\":[]");
}

// Map order ignores case: c:\A is written before D:\b, although it was added later and a plain
// comparison would put the capital D first.
TEST(SaveFolderGroupModes, WritesKeysInMapOrderAndTheDefault) {
    FolderGroupModes modes;
    SetFolderGroupMode(modes, L"D:\\b", 2);
    SetFolderGroupMode(modes, L"c:\\A", 2);
    SetFolderGroupMode(modes, L"quorl:recycle", 6);
    SetFolderGroupMode(modes, L"C:\\say \"hi\"", 0);
    // Set directly, since SetDefaultFolderGroupMode would drop the three real folders just added.
    modes.default_mode = 5;
    modes.has_default = true;
    // Even with nothing before it, the output begins with a comma, so placing it after another
    // member is up to the caller.
    std::wstring text;
    SaveFolderGroupModes(modes, text);
    EXPECT_EQ(text,
              L",\n  \"folder_group_0\":[\"C:\\\\say \\\"hi\\\"\"],\n  \"folder_group_1\":[],\n"
              L"  \"folder_group_2\":[\"c:\\\\A\",\"D:\\\\b\"],\n  \"folder_group_3\":[],\n"
              L"  \"folder_group_4\":[],\n  \"folder_group_5\":[],\n  \"folder_group_6\":[\"quorl:recycle\"],\n"
              L"  \"folder_group_default\":5");
}

// Covers the seven modes 0 to 6 and the characters that need care in JSON: quotes, backslashes, a
// non-ASCII letter and a character stored as a surrogate pair.
TEST(LoadFolderGroupModes, RoundTrip) {
    FolderGroupModes saved;
    SetFolderGroupMode(saved, L"C:\\Mode0", 0);
    SetFolderGroupMode(saved, L"C:\\Mode1", 1);
    SetFolderGroupMode(saved, L"C:\\Daten\\\u00C4rger \"quoted\" \\ back", 2);
    SetFolderGroupMode(saved, L"\\\\srv\\share", 3);
    SetFolderGroupMode(saved, L"C:\\\U0001F600", 4);
    SetFolderGroupMode(saved, L"quorl:tag", 5);
    SetFolderGroupMode(saved, L"quorl:search", 6);
    saved.default_mode = 3;
    saved.has_default = true;
    const std::wstring text = SettingsText(saved);
    ASSERT_TRUE(quorl::JsonIsObjectText(text, true)) << std::string(text.begin(), text.end());

    FolderGroupModes loaded;
    // Loading has to discard this entry, or the comparison with saved.modes fails.
    SetFolderGroupMode(loaded, L"C:\\Stale", 4);
    LoadFolderGroupModes(loaded, text);
    EXPECT_EQ(loaded.modes, saved.modes);
    EXPECT_TRUE(loaded.has_default);
    EXPECT_EQ(loaded.default_mode, 3);
    // Saving what was loaded must give the same text, so spelling and order survive as well.
    EXPECT_EQ(SettingsText(loaded), text);
}

// A default is accepted from 0 to 5, although 6 is valid for a single folder. A fraction is cut to
// its whole part, so 2.5 gives 2, and 12 is refused as a whole instead of being read as 1.
TEST(LoadFolderGroupModes, DefaultValues) {
    struct Case {
        const char* name;
        std::wstring value;
        bool has_default;
        uint8_t mode;
    };
    const Case cases[] = {
        {"zero", L"0", true, 0},         {"five", L"5", true, 5},         {"minus zero", L"-0", true, 0},
        {"six", L"6", false, 0},         {"negative", L"-3", false, 0},   {"string", L"\"4\"", false, 0},
        {"twelve", L"12", false, 0},     {"huge", L"99999999999999999999", false, 0}, {"fraction", L"2.5", true, 2},
        {"null", L"null", false, 0},    {"true", L"true", false, 0},
        {"array", L"[1]", false, 0},
    };
    for (const auto& c : cases) {
        const std::wstring text = L"{\"folder_group_default\":" + c.value + L"}";
        FolderGroupModes modes;
        // Starts from the opposite of the expected flag, so a load that left it untouched would
        // fail in either direction.
        modes.has_default = !c.has_default;
        LoadFolderGroupModes(modes, text);
        EXPECT_EQ(modes.has_default, c.has_default) << c.name;
        // Without a default the mode has no meaning, so its value is not checked.
        if (c.has_default) {
            EXPECT_EQ(modes.default_mode, c.mode) << c.name;
        }
    }
    // A settings text without the member clears a default set earlier.
    FolderGroupModes modes;
    modes.has_default = true;
    LoadFolderGroupModes(modes, L"{\"other\":1}");
    EXPECT_FALSE(modes.has_default);
}

TEST(LoadFolderGroupModes, BadMembersReadAsEmpty) {
    struct Case {
        const char* name;
        std::wstring text;
        std::vector<std::pair<std::wstring, uint8_t>> expected;
    };
    const Case cases[] = {
        {"later number wins", L"{\"folder_group_1\":[\"C:\\\\a\"],\"folder_group_4\":[\"c:\\\\A\\\\\"]}",
         {{L"C:\\a", 4}}},
        {"unkeyed strings skipped", L"{\"folder_group_2\":[\"relative\",\"quorl:starred\",\"\",\"D:\\\\x\"]}",
         {{L"D:\\x", 2}}},
        {"keys are normalised", L"{\"folder_group_3\":[\"\\\\\\\\?\\\\UNC\\\\srv\\\\s\\\\\",\"quorl:saved-search:q\"]}",
         {{L"quorl:search", 3}, {L"\\\\srv\\s", 3}}},
        {"not an array", L"{\"folder_group_1\":\"C:\\\\a\",\"folder_group_2\":{\"k\":1}}", {}},
        {"numbers ignored", L"{\"folder_group_1\":[1,\"C:\\\\b\",true]}", {{L"C:\\b", 1}}},
        {"member 7 is not read", L"{\"folder_group_7\":[\"C:\\\\a\"]}", {}},
        {"malformed settings", L"{\"folder_group_1\":[\"C:\\\\a\"]", {}},
        {"not an object", L"[\"folder_group_1\"]", {}},
        {"empty text", std::wstring(), {}},
    };
    for (const auto& c : cases) {
        FolderGroupModes modes;
        // Present before each load, so even unusable text has to clear the old modes.
        SetFolderGroupMode(modes, L"C:\\Stale", 1);
        LoadFolderGroupModes(modes, c.text);
        // Copied to a vector because the map's own pairs have const keys; this compares order and
        // exact spelling too.
        std::vector<std::pair<std::wstring, uint8_t>> actual(modes.modes.begin(), modes.modes.end());
        EXPECT_EQ(actual, c.expected) << c.name;
        EXPECT_FALSE(modes.has_default) << c.name;
    }
}

}  // namespace
