// The tab strip's close rules and the description of a renamed folder, as tables.

#include "app/window/tab_close_rules.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace quorl {
namespace {

// Checks pure functions that take plain values and need no window: two decisions about closing
// tabs, the length of a path's root, and the old and new location made from a folder rename. Each
// test walks a table and names the failing row in its message. The false rows of the close rule
// differ from the true one in one input each, so count, pin and setting are tested separately; a
// count of 0 must not pass as the last tab.
TEST(TabCloseRulesTest, OnlyTheLastUnpinnedTabWithTheSettingOnClosesTheWindow) {
    struct Row {
        const char* name;
        size_t count;
        bool pinned;
        bool setting;
        bool closes;
    } rows[] = {
        {"one unpinned tab, setting on", 1, false, true, true},
        {"one pinned tab", 1, true, true, false},
        {"two tabs", 2, false, true, false},
        {"setting off", 1, false, false, false},
        {"no tabs", 0, false, true, false},
    };
    for (const Row& row : rows) EXPECT_EQ(ClosingTabClosesWindow(row.count, row.pinned, row.setting), row.closes) << row.name;
}

// The time limit is inclusive: with 500 passed as the double-click time, 500 elapsed closes and
// 501 does not. The row with -1 for both clicks shows that equal indexes are not enough, since -1
// stands for no tab.
TEST(TabCloseRulesTest, ASecondClickOnTheSameTabInTimeClosesIt) {
    struct Row {
        const char* name;
        bool setting;
        int64_t clicked;
        int64_t previous;
        uint32_t elapsed;
        bool closes;
    } rows[] = {
        {"same tab within the time", true, 2, 2, 120, true},
        {"exactly the double-click time", true, 2, 2, 500, true},
        {"one millisecond late", true, 2, 2, 501, false},
        {"two different tabs", true, 2, 3, 10, false},
        {"setting off", false, 2, 2, 10, false},
        {"no clicked tab", true, -1, -1, 10, false},
        {"no previous click", true, 0, -1, 10, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsTabDoubleClickClose(row.setting, row.clicked, row.previous, row.elapsed, 500), row.closes) << row.name;
    }
}

// A root counts only with its closing backslash, so "C:" and a share without one give 0. The
// extended prefix is part of the length: 4 characters and "C:\" make 7, and "\\?\UNC\" with "s\"
// and "sh\" makes 8 + 2 + 3 = 13. An empty server or share name gives 0.
TEST(TabCloseRulesTest, RootLengthOfDrivesSharesAndTheirExtendedForms) {
    struct Row {
        const wchar_t* path;
        size_t length;
    } rows[] = {
        {L"C:\\", 3},
        {L"C:\\Work", 3},
        {L"C:", 0},
        {L"C:x", 0},
        {L"\\\\?\\C:\\", 7},
        {L"\\\\?\\C:\\Work\\x", 7},
        {L"\\\\?\\C:", 0},
        {L"\\\\?\\UNC\\s\\sh\\x", 13},
        {L"\\\\?\\UNC\\s\\sh\\", 13},
        {L"\\\\?\\UNC\\s\\sh", 0},
        {L"\\\\?\\UNC\\\\sh\\x", 0},
        {L"\\\\?\\UNC\\s\\\\x", 0},
        {L"\\\\?\\UNC\\", 0},
        {L"\\\\server\\share\\x", 15},
        {L"\\\\server\\share", 0},
        {L"\\\\?\\Volume{1}\\x", 0},
        {L"relative\\x", 0},
        {L"", 0},
    };
    for (const Row& row : rows) {
        // Narrowing character by character is enough for the message because the paths in the
        // table are plain ASCII.
        EXPECT_EQ(RootLength(row.path), row.length) << std::string(row.path, row.path + std::wcslen(row.path));
    }
}

// Both locations are filled in even when the rename is not valid, so a caller has to look at valid
// first. Trailing backslashes go before the comparison, which makes "Work" to "Work\" unchanged,
// while a change of letter case still counts as a rename.
TEST(TabCloseRulesTest, ARenameOfAFolderIsFollowedButNotOneOfARoot) {
    struct Row {
        const char* name;
        const wchar_t* from;
        const wchar_t* to;
        bool valid;
        const wchar_t* old_location;
        const wchar_t* new_location;
    } rows[] = {
        {"folder renamed", L"\\\\?\\C:\\Work\\A", L"\\\\?\\C:\\Work\\B", true, L"\\\\?\\C:\\Work\\A", L"\\\\?\\C:\\Work\\B"},
        {"trailing backslashes removed", L"\\\\?\\C:\\A\\\\", L"\\\\?\\D:\\A\\", true, L"\\\\?\\C:\\A", L"\\\\?\\D:\\A"},
        {"only the letter case changes", L"\\\\?\\C:\\work", L"\\\\?\\C:\\Work", true, L"\\\\?\\C:\\work", L"\\\\?\\C:\\Work"},
        {"unchanged", L"\\\\?\\C:\\Work", L"\\\\?\\C:\\Work\\", false, L"\\\\?\\C:\\Work", L"\\\\?\\C:\\Work"},
        {"a drive root", L"\\\\?\\C:\\", L"\\\\?\\C:\\X", false, L"\\\\?\\C:", L"\\\\?\\C:\\X"},
        {"onto a drive root", L"\\\\?\\C:\\X", L"\\\\?\\D:\\", false, L"\\\\?\\C:\\X", L"\\\\?\\D:"},
        {"a share root", L"\\\\?\\UNC\\srv\\share", L"\\\\?\\UNC\\srv\\other", false, L"\\\\?\\UNC\\srv\\share",
         L"\\\\?\\UNC\\srv\\other"},
        {"a share root with its backslash", L"\\\\?\\UNC\\srv\\share\\", L"\\\\?\\UNC\\srv\\share\\x", false,
         L"\\\\?\\UNC\\srv\\share", L"\\\\?\\UNC\\srv\\share\\x"},
        {"a folder on a share", L"\\\\?\\UNC\\srv\\share\\a", L"\\\\?\\UNC\\srv\\share\\b", true,
         L"\\\\?\\UNC\\srv\\share\\a", L"\\\\?\\UNC\\srv\\share\\b"},
        {"empty paths", L"", L"", false, L"", L""},
    };
    for (const Row& row : rows) {
        const LocationRename rename = LocationRename::Make(row.from, row.to);
        EXPECT_EQ(rename.valid, row.valid) << row.name;
        EXPECT_EQ(rename.old_location, row.old_location) << row.name;
        EXPECT_EQ(rename.new_location, row.new_location) << row.name;
    }
}

}  // namespace
}  // namespace quorl
