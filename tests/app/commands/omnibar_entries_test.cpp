// The omnibar's suggestion entries for typed texts: the mode prefix, path-like texts, folder display
// names, and the command, result and recent-folder groups the builder puts together.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/omnibar_entries.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

// The order counts as much as the ids: the empty-text test copies this array into its expected
// vector and compares position by position. The row for a bare ">" repeats the same ids by hand,
// so a command added or moved here must be changed there too. IsCommandId also takes this array as
// its definition of a command.
constexpr uint32_t kAllCommands[] = {51, 54, 55, 11, 57, 9, 60, 61, 196, 177, 173, 174, 16, 17, 18};

// Ids come back in list order with separators and labels left out, so one vector comparison checks
// which entries exist, how they are ordered and that no extra one slipped in.
std::vector<uint32_t> EntryIds(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& item : items) ids.push_back(item.id);
    return ids;
}

bool IsCommandId(uint32_t id) {
    for (const uint32_t command : kAllCommands) {
        if (command == id) return true;
    }
    return false;
}

// Keeps the order of the entries and drops results, recent folders and the show-all entry, since
// none of their ids is in kAllCommands.
std::vector<uint32_t> CommandIds(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& item : items) {
        if (IsCommandId(item.id)) ids.push_back(item.id);
    }
    return ids;
}

// Picks recent folders by id range alone. The window of 16 ids is wider than the longest recent
// list used here, which has ten folders, so an entry beyond the limit of six would still be
// caught. With a first id of 200 it spans 200 to 215, clear of the commands below it and of the
// results from 1000 on.
std::vector<uint32_t> RecentIds(const std::vector<ui::FluentMenuItem>& items) {
    std::vector<uint32_t> ids;
    for (const ui::FluentMenuItem& item : items) {
        if (item.id >= kOmnibarFirstRecentCommand && item.id < kOmnibarFirstRecentCommand + 16) ids.push_back(item.id);
    }
    return ids;
}

// The returned pointer points into the vector passed in, so that vector must outlive it and stay
// unchanged. Null means no entry has the id, which callers assert against before they read a
// field.
const ui::FluentMenuItem* FindEntry(const std::vector<ui::FluentMenuItem>& items, uint32_t id) {
    for (const ui::FluentMenuItem& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// Every group ends in a separator and the last entry does not, so the groups stand apart.
void ExpectSeparatorsOnlyAfter(const std::vector<ui::FluentMenuItem>& items, const std::vector<uint32_t>& after,
                               const char* name) {
    // The ids of all entries with a separator are collected in list order and compared as a whole,
    // so a missing separator, an extra one and one after the last entry all fail alike.
    std::vector<uint32_t> separated;
    for (const ui::FluentMenuItem& item : items) {
        if (item.separatorAfter) separated.push_back(item.id);
    }
    EXPECT_EQ(separated, after) << name;
}

TEST(OmnibarInputTest, PrefixGivesTheModeAndTheTextIsTrimmed) {
    // A prefix counts only as the very first character: " >copy" stays plain and keeps its ">",
    // while ">  copy path\t" loses the prefix first and then the blanks around the rest. A forced
    // search reads no prefix at all, so ">copy" stays whole and the reported prefix is 0.
    const struct {
        const wchar_t* text;
        bool forced;
        int32_t mode;
        const wchar_t* rest;
        wchar_t prefix;
    } cases[] = {
        {L">copy", false, kOmnibarModeCommands, L"copy", L'>'},
        {L">  copy path\t", false, kOmnibarModeCommands, L"copy path", L'>'},
        {L"/report", false, kOmnibarModeSearch, L"report", L'/'},
        {L"? report ", false, kOmnibarModeSearch, L"report", L'?'},
        {L"  plain\t", false, kOmnibarModePlain, L"plain", 0},
        {L" >copy", false, kOmnibarModePlain, L">copy", 0},
        {L"a>b", false, kOmnibarModePlain, L"a>b", 0},
        {L">", false, kOmnibarModeCommands, L"", L'>'},
        {L"", false, kOmnibarModePlain, L"", 0},
        {L" \t ", false, kOmnibarModePlain, L"", 0},
        {L">copy", true, kOmnibarModeForcedSearch, L">copy", 0},
        {L" /src ", true, kOmnibarModeForcedSearch, L"/src", 0},
    };
    // PrintToString turns the wide text into printable narrow output with characters such as a tab
    // escaped, so rows that differ only in blanks can be told apart in a failure.
    for (const auto& c : cases) {
        const OmnibarInput input = ParseOmnibarInput(c.text, c.forced);
        EXPECT_EQ(input.mode, c.mode) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(input.text, c.rest) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(input.prefix, c.prefix) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(OmnibarInputTest, DriveAndNetworkSpellingsAndBackslashesArePathLike) {
    const struct {
        const wchar_t* text;
        bool path_like;
    } cases[] = {
        {L"C:\\", true},       {L"\\\\server", true},  {L"c:", true},         {L"  D:\\Work  ", true},
        {L"z:file", true},     {L"docs\\2024", true},  {L"\\", true},         {L"\\\\", true},
        {L"C", false},         {L"1:\\", true},        {L"1:", false},        {L"report", false},
        {L"/usr/share", false}, {L"ab:", false},       {L"", false},          {L" \t", false},
        {L"\u00c4:", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPathLikeText(c.text), c.path_like) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(OmnibarInputTest, ContainsIgnoresLetterCase) {
    // An empty needle is contained in every text, even an empty one. Case is ignored beyond ASCII
    // too, as the accented row shows. The needle is taken literally, blanks included: "bin " is
    // not found in "Recycle Bin", so typed text has to be trimmed before it gets here.
    const struct {
        const wchar_t* text;
        const wchar_t* needle;
        bool contained;
    } cases[] = {
        {L"Copy path", L"COPY", true},
        {L"Copy path", L"y p", true},
        {L"Copy path", L"paths", false},
        {L"Copy path", L"", true},
        {L"", L"", true},
        {L"", L"a", false},
        {L"\u00c9t\u00e9 2024", L"\u00e9T\u00c9", true},
        {L"Select by pattern\u2026", L"PATTERN\u2026", true},
        {L"Recycle Bin", L"bin ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainsIgnoringCase(c.text, c.needle), c.contained)
            << testing::PrintToString(std::wstring(c.text)) << " / " << testing::PrintToString(std::wstring(c.needle));
    }
}

TEST(OmnibarInputTest, FolderDisplayNameIsTheLastComponent) {
    // One trailing separator is dropped before the last component is taken, so "C:\" gives "C:"
    // and a share root gives the share name. With two trailing separators one is left over,
    // nothing follows it, and the remaining path comes back whole: "C:\Work\\" gives "C:\Work\".
    // An empty path gets a name of its own instead of an empty label.
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\", L"C:"},
        {L"\\\\server\\share\\", L"share"},
        {L"\\\\server\\share", L"share"},
        {L"C:\\Work\\Docs", L"Docs"},
        {L"\\\\?\\C:\\Work\\Docs", L"Docs"},
        {L"\\\\?\\C:\\", L"C:"},
        {L"\\\\?\\UNC\\server\\share\\Reports", L"Reports"},
        {L"D:/music/rock", L"rock"},
        {L"name", L"name"},
        {L"\\", L"\\"},
        {L"C:\\Work\\\\", L"C:\\Work\\"},
        {L"", L"This PC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderDisplayName(c.path), c.name) << testing::PrintToString(std::wstring(c.path));
    }
}

TEST(OmnibarEntriesTest, CommandModeListsOnlyTheMatchingCommandsAndNoResults) {
    test::UseTestStrings();
    // The result's name contains "copy" and the total passed below is 7, so a result or show-all
    // entry in command mode would show up as an extra id.
    const std::vector<OmnibarResult> results = {{L"C:\\Docs\\copy.txt", L"copy.txt", false}};
    const std::vector<std::wstring> recent = {L"D:\\Music", L"E:\\Photos"};
    // Matching looks inside the label, not just at its start: "pane" finds "Four-pane grid" (54)
    // and "Copy to target pane" (55), and "select" also finds "Invert selection" (17). Matches
    // keep the order of the full command list, which is why 55 comes before 9.
    const struct {
        const wchar_t* typed;
        std::vector<uint32_t> ids;
    } cases[] = {
        {L">copy", {55, 9}},
        {L">COPY ", {55, 9}},
        {L">pane", {54, 55}},
        {L">select", {16, 17, 18}},
        {L"> exit", {196}},
        {L">nothing like this", {}},
        // A bare prefix names no command: all of them, and the recent folders as for an empty text.
        {L">", {51, 54, 55, 11, 57, 9, 60, 61, 196, 177, 173, 174, 16, 17, 18, 200, 201}},
    };
    for (const auto& c : cases) {
        const std::vector<ui::FluentMenuItem> items = BuildOmnibarEntries(c.typed, recent, results, false, 7, std::wstring());
        EXPECT_EQ(EntryIds(items), c.ids) << testing::PrintToString(std::wstring(c.typed));
        for (const ui::FluentMenuItem& item : items) EXPECT_TRUE(item.enabled) << item.id;
    }

    const std::vector<ui::FluentMenuItem> items = BuildOmnibarEntries(L">copy", recent, results, false, 7, std::wstring());
    // A fatal check, because the lines below index the first two entries and would read past the
    // end of a shorter list.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, L"Copy to target pane");
    EXPECT_EQ(items[0].icon, L"\uE8C8");
    EXPECT_EQ(items[0].detail, L"Ctrl+Alt+C");
    EXPECT_EQ(items[1].label, L"Copy path");
    EXPECT_EQ(items[1].icon, L"\uE71B");
    EXPECT_EQ(items[1].detail, L"Ctrl+Shift+C");
    EXPECT_EQ(items[1].mnemonic, L'A') << "Copy path keeps its access key in every menu";
    // One group alone has nothing to be set apart from, so the expected list of separators is
    // empty.
    ExpectSeparatorsOnlyAfter(items, {}, ">copy");
}

TEST(OmnibarEntriesTest, AnEmptyTextListsEveryCommandAndSixRecentFolders) {
    test::UseTestStrings();
    // Eight folders for a limit of six: the last two, G and H, must not appear.
    const std::vector<std::wstring> recent = {L"C:\\A", L"C:\\B", L"C:\\C", L"C:\\D",
                                              L"C:\\E", L"C:\\F", L"C:\\G", L"C:\\H"};
    const std::vector<ui::FluentMenuItem> items = BuildOmnibarEntries(L"", recent, {}, false, 0, std::wstring());
    // Commands come first, then recent folders numbered by their place in the list passed in, here
    // 200 to 205.
    std::vector<uint32_t> expected(std::begin(kAllCommands), std::end(kAllCommands));
    for (uint32_t i = 0; i < 6; ++i) expected.push_back(kOmnibarFirstRecentCommand + i);
    EXPECT_EQ(EntryIds(items), expected);
    EXPECT_EQ(FindEntry(items, kOmnibarShowAllCommand), nullptr);
    // The single separator follows 18, the last command, and divides the commands from the recent
    // folders.
    ExpectSeparatorsOnlyAfter(items, {18}, "empty text");

    // An entry shows either a glyph or a pane layout drawing: the layout rows 51 and 54 have an
    // empty glyph and a nonzero layout number, the others a glyph and 0. Commands 55 and 9 are
    // left out because the ">copy" case checks their texts and glyphs.
    const struct {
        uint32_t id;
        const wchar_t* label;
        const wchar_t* glyph;
        const wchar_t* shortcut;
        int32_t layout_icon;
    } rows[] = {
        {51, L"Side by side", L"", L"Ctrl+Alt+2", 2},
        {54, L"Four-pane grid", L"", L"Ctrl+Alt+4", 5},
        {11, L"New folder", L"\uE8F4", L"Ctrl+Shift+N", 0},
        {57, L"Pin as workspace", L"\uE8B7", L"", 0},
        {60, L"Enable full-disk indexing (install service)", L"\uE721", L"", 0},
        {61, L"Settings", L"\uE713", L"", 0},
        {196, L"Exit Quorl", L"\uE7E8", L"", 0},
        {177, L"Recycle Bin", L"\uE75C", L"", 0},
        {173, L"Batch rename", L"\uE8AC", L"Ctrl+Shift+R", 0},
        {174, L"Advanced search", L"\uE721", L"Ctrl+Shift+F", 0},
        {16, L"Select all", L"\uE8B3", L"Ctrl+A", 0},
        {17, L"Invert selection", L"\uE7A1", L"Ctrl+I", 0},
        {18, L"Select by pattern\u2026", L"\uE71C", L"Ctrl+Shift+A", 0},
    };
    for (const auto& row : rows) {
        const ui::FluentMenuItem* item = FindEntry(items, row.id);
        ASSERT_NE(item, nullptr) << row.id;
        EXPECT_EQ(item->label, row.label) << row.id;
        EXPECT_EQ(item->icon, row.glyph) << row.id;
        EXPECT_EQ(item->detail, row.shortcut) << row.id;
        EXPECT_EQ(item->layoutIcon, row.layout_icon) << row.id;
    }
    const ui::FluentMenuItem* first_recent = FindEntry(items, kOmnibarFirstRecentCommand);
    ASSERT_NE(first_recent, nullptr);
    // The label is the last component of "C:\A". The detail column holds a fixed word for recent
    // folders, where results show their path.
    EXPECT_EQ(first_recent->label, L"A");
    EXPECT_EQ(first_recent->icon, L"\uE8B7");
    EXPECT_EQ(first_recent->detail, L"History");
}

TEST(OmnibarEntriesTest, SearchModeListsResultsAndTheShowAllEntryButNoCommands) {
    test::UseTestStrings();
    // The prefixed paths check that the detail column shows the plain form: "\\?\C:\" becomes
    // "C:\" and "\\?\UNC\server" becomes "\\server". The last field marks a folder and picks the
    // glyph, the same one that recent folders carry.
    const std::vector<OmnibarResult> results = {
        {L"\\\\?\\C:\\Docs\\copy report.txt", L"copy report.txt", false},
        {L"C:\\Docs\\Copy reports", L"Copy reports", true},
        {L"\\\\?\\UNC\\server\\share\\copy.log", L"copy.log", false},
    };
    // "copy" also names two commands, so their absence comes from the search prefix and not from a
    // lack of matches. The separator after 1002 sets the show-all entry apart from the last
    // result.
    for (const wchar_t* typed : {L"/copy", L"?copy", L"/ copy "}) {
        const std::vector<ui::FluentMenuItem> items = BuildOmnibarEntries(typed, {}, results, false, 1234, std::wstring());
        EXPECT_EQ(EntryIds(items), (std::vector<uint32_t>{1000, 1001, 1002, kOmnibarShowAllCommand}))
            << testing::PrintToString(std::wstring(typed));
        ExpectSeparatorsOnlyAfter(items, {1002}, "search mode");
    }

    const std::vector<ui::FluentMenuItem> items = BuildOmnibarEntries(L"/copy", {}, results, false, 1234, std::wstring());
    ASSERT_EQ(items.size(), 4u);
    const struct {
        const wchar_t* label;
        const wchar_t* glyph;
        const wchar_t* detail;
    } rows[] = {
        {L"copy report.txt", L"\uE8A5", L"C:\\Docs\\copy report.txt"},
        {L"Copy reports", L"\uE8B7", L"C:\\Docs\\Copy reports"},
        {L"copy.log", L"\uE8A5", L"\\\\server\\share\\copy.log"},
    };
    // Results keep the order they were passed in, so entry i belongs to row i and has the id 1000
    // + i.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].label, rows[i].label) << i;
        EXPECT_EQ(items[i].icon, rows[i].glyph) << i;
        EXPECT_EQ(items[i].detail, rows[i].detail) << i;
    }
    EXPECT_EQ(items[3].label, L"Search file contents in results\u2026");
    EXPECT_EQ(items[3].icon, L"\uE721");
    // The number is the total passed in, not the three results in the list.
    EXPECT_EQ(items[3].detail, L"1234 items");

    // A text of switches and scopes only names nothing to look for inside the files, so the entry
    // only shows the results.
    for (const wchar_t* typed : {L"/nopinyin:", L"/path:C:\\Docs"}) {
        const std::vector<ui::FluentMenuItem> scoped = BuildOmnibarEntries(typed, {}, results, false, 3, std::wstring());
        // Calling back() on an empty vector is undefined, so an empty list has to end the test
        // here.
        ASSERT_FALSE(scoped.empty());
        EXPECT_EQ(scoped.back().id, kOmnibarShowAllCommand) << testing::PrintToString(std::wstring(typed));
        EXPECT_EQ(scoped.back().label, L"Show all results in the list") << testing::PrintToString(std::wstring(typed));
        EXPECT_EQ(scoped.back().detail, L"3 items");
    }
    // Content words are terms too, although the parser keeps them out of the name groups.
    const std::vector<ui::FluentMenuItem> content =
        BuildOmnibarEntries(L"content:budget", {}, {}, false, 0, std::wstring());
    // No result and a total of 0 were passed, yet the entry is expected: the typed term alone is
    // enough to offer a search of file contents.
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.back().id, kOmnibarShowAllCommand);
    EXPECT_EQ(content.back().label, L"Search file contents in results\u2026");
}

TEST(OmnibarEntriesTest, WhatTheOtherModesAndTextsOffer) {
    test::UseTestStrings();
    const std::vector<OmnibarResult> one = {{L"C:\\Users\\me\\notes.txt", L"notes.txt", false}};
    // The ids are compared as complete lists, so each row also states what must be absent. Recent
    // folders are passed empty to keep that group out.
    const struct {
        const char* name;
        const wchar_t* typed;
        bool forced;
        std::vector<OmnibarResult> results;
        uint64_t count;
        std::vector<uint32_t> ids;
    } cases[] = {
        // A path offers no command, but its name search still lists what it found.
        {"drive root", L"C:\\", false, {}, 0, {kOmnibarShowAllCommand}},
        {"server", L"\\\\server", false, {}, 0, {kOmnibarShowAllCommand}},
        {"folder path", L"c:\\users", false, one, 1, {1000, kOmnibarShowAllCommand}},
        // A plain name lists the commands it names, then the results.
        {"plain name", L"select", false, one, 1, {16, 17, 18, 1000, kOmnibarShowAllCommand}},
        {"plain name, nothing found yet", L"notes", false, {}, 0, {kOmnibarShowAllCommand}},
        // The hit total alone opens the results group: the index found more than it listed.
        {"count without list", L"/x", false, {}, 3, {kOmnibarShowAllCommand}},
        // The project-folder popup only searches, and has no show-all entry.
        {"forced search", L"notes", true, one, 1, {1000}},
        {"forced search of a command name", L">copy", true, one, 1, {1000}},
        {"forced search, empty text", L"", true, one, 1, {1000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryIds(BuildOmnibarEntries(c.typed, {}, c.results, c.forced, c.count, std::wstring())), c.ids) << c.name;
    }
}

TEST(OmnibarEntriesTest, AtMostFortyEightResultsAreListed) {
    test::UseTestStrings();
    std::vector<OmnibarResult> results;
    // Sixty results against a limit of 48, with a total of 500 that matches neither number, so the
    // note at the end can only come from the total.
    for (int i = 0; i < 60; ++i) {
        const std::wstring name = L"a" + std::to_wstring(i) + L".txt";
        results.push_back({L"C:\\Data\\" + name, name, false});
    }
    const std::vector<ui::FluentMenuItem> items = BuildOmnibarEntries(L"/a", {}, results, false, 500, std::wstring());
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 48; ++i) expected.push_back(kOmnibarFirstResultCommand + i);
    expected.push_back(kOmnibarShowAllCommand);
    EXPECT_EQ(EntryIds(items), expected);
    // Index 47 is the last listed result, which shows that the first 48 are kept in order; the
    // show-all entry follows it.
    EXPECT_EQ(items[47].label, L"a47.txt");
    EXPECT_EQ(items.back().detail, L"500 items") << "the note counts every hit, not the listed ones";
}

TEST(OmnibarEntriesTest, RecentFoldersMatchSkipTheCurrentAndTheListedOnesAndStopAtSix) {
    test::UseTestStrings();
    // A recent id is 200 plus the folder's index in the list passed in, not its rank among those
    // shown. In the first row the indexes 1 and 5 do not match, so the six matches are 0, 2, 3, 4,
    // 6 and 7, and the folders at 8 and 9 are past the limit. Skipped folders use up their index
    // as well: after an empty first folder, "D:\Films" is still 201. Folders count as the same
    // despite letter case, one trailing separator or a long-path prefix.
    const struct {
        const char* name;
        const wchar_t* typed;
        std::vector<std::wstring> recent;
        std::vector<OmnibarResult> results;
        const wchar_t* current;
        std::vector<uint32_t> recent_ids;
    } cases[] = {
        {"the seventh match never shows and ids keep their list positions",
         L"proj",
         {L"C:\\Proj1", L"C:\\Other", L"C:\\Proj2", L"C:\\Proj3", L"\\\\?\\C:\\Proj4", L"C:\\Else", L"C:\\Proj5",
          L"C:\\Proj6", L"C:\\Proj7", L"C:\\Proj8"},
         {},
         L"",
         {200, 202, 203, 204, 206, 207}},
        {"the current folder is not offered, in any spelling",
         L"",
         {L"C:\\Work", L"D:\\Src", L"c:\\work\\", L"\\\\?\\C:\\WORK"},
         {},
         L"\\\\?\\C:\\Work",
         {201}},
        {"a folder among the results is not offered again",
         L"/work",
         {L"C:\\Work", L"D:\\Projects\\Work", L"c:\\WORK\\", L"E:\\Work"},
         {{L"C:\\Work", L"Work", true}},
         L"E:\\Work",
         {201}},
        {"the same folder twice is offered once", L"", {L"D:\\Src", L"D:\\Src\\", L"\\\\?\\D:\\Src"}, {}, L"", {200}},
        {"a match in the path, not the name", L"projects", {L"C:\\Projects\\src", L"C:\\Other\\src"}, {}, L"", {200}},
        {"a match in the plain form of a long path",
         L"\\\\srv\\share",
         {L"\\\\?\\UNC\\srv\\share\\x", L"\\\\?\\UNC\\other\\share\\y"},
         {},
         L"",
         {200}},
        {"case does not matter", L"MUSIC", {L"D:\\Music", L"D:\\Films"}, {}, L"", {200}},
        {"an empty folder is skipped", L"", {L"", L"D:\\Films"}, {}, L"", {201}},
        {"nothing matches", L"zzz", {L"D:\\Music", L"D:\\Films"}, {}, L"", {}},
    };
    for (const auto& c : cases) {
        // The total equals the number of results passed. Only the recent ids are compared, so
        // commands and show-all entries that the same text brings up do not matter here.
        const std::vector<ui::FluentMenuItem> items =
            BuildOmnibarEntries(c.typed, c.recent, c.results, false, c.results.size(), c.current);
        EXPECT_EQ(RecentIds(items), c.recent_ids) << c.name;
        // The emptiness test has to come first, since back() needs at least one entry. When the
        // recent group ends up empty, the group before it must not leave a separator at the end of
        // the list.
        EXPECT_FALSE(!items.empty() && items.back().separatorAfter) << c.name;
    }

    // Labels go through the same shortening as display names: the long-path prefix disappears, a
    // share root gives the share and a drive root gives "C:".
    const std::vector<std::wstring> recent = {L"\\\\?\\C:\\Proj1", L"\\\\server\\share\\", L"C:\\"};
    const std::vector<ui::FluentMenuItem> items = BuildOmnibarEntries(L"", recent, {}, false, 0, std::wstring());
    const struct {
        uint32_t id;
        const wchar_t* label;
    } labels[] = {{200, L"Proj1"}, {201, L"share"}, {202, L"C:"}};
    for (const auto& l : labels) {
        const ui::FluentMenuItem* item = FindEntry(items, l.id);
        ASSERT_NE(item, nullptr) << l.id;
        EXPECT_EQ(item->label, l.label) << l.id;
        EXPECT_EQ(item->detail, L"History") << l.id;
    }
}

TEST(OmnibarEntriesTest, GroupsAreSeparatedFromEachOther) {
    test::UseTestStrings();
    // "select" matches three commands, this file and the recent folder "C:\Select", so one text
    // fills every group at once.
    const std::vector<OmnibarResult> results = {{L"C:\\Work\\select.txt", L"select.txt", false}};
    const std::vector<ui::FluentMenuItem> items =
        BuildOmnibarEntries(L"select", {L"C:\\Select"}, results, false, 1, std::wstring());
    EXPECT_EQ(EntryIds(items), (std::vector<uint32_t>{16, 17, 18, 1000, kOmnibarShowAllCommand, 200}));
    // Three separators for four groups: after the last command, after the last result and after
    // the show-all entry, which counts as a group of its own. The recent folder 200 ends the list
    // and has none.
    ExpectSeparatorsOnlyAfter(items, {18, 1000, kOmnibarShowAllCommand}, "all groups");
    EXPECT_EQ(CommandIds(items), (std::vector<uint32_t>{16, 17, 18}));
}

}  // namespace
}  // namespace quorl
