// The header texts of row groups for every group mode, and the path texts of rows: the join of a
// folder and a name, and the folder of a path as it is shown.

#include "ui/view_model/group_texts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/support/text.h"
#include "ui/view_model/pane_view.h"

namespace quorl::ui {
namespace {

// The language outlives a single test, and one test here switches it. English is therefore set
// before each test, for the expected texts, and again afterwards, for whatever runs next in the
// same process.
class GroupTextsTest : public testing::Test {
protected:
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
    void TearDown() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
};

// The default source of -1 means that the group has no first row to take a type from. Fields not
// set here keep the defaults of ListGroup.
ListGroup Group(int32_t index, std::wstring key = std::wstring(), std::wstring label = std::wstring(),
                int32_t source = -1) {
    ListGroup group;
    group.group_index = index;
    group.key = std::move(key);
    group.header_text = std::move(label);
    group.source_index = source;
    return group;
}

// Supplies the rows that a group's source index points at: 0 is a file with an extension, 1 a file
// without one. Neither has the directory attribute, so a "Folders" header can't come from the
// rows.
PaneView GroupedView(int32_t mode) {
    std::vector<fs::DirEntry> entries(2);
    entries[0].name = L"notes.txt";
    entries[0].attributes = FILE_ATTRIBUTE_ARCHIVE;
    entries[1].name = L"README";
    entries[1].attributes = FILE_ATTRIBUTE_ARCHIVE;
    PaneView view;
    view.address = L"C:\\data";
    view.group_mode = mode;
    // The view shares a const listing, so the entries must be complete before they are moved into
    // it.
    view.listing = std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
    return view;
}

TEST_F(GroupTextsTest, EachGroupModeNamesItsGroups) {
    struct Case {
        const char* name;
        int32_t mode;
        ListGroup group;
        std::wstring text;
    };
    // The index is read differently in each mode. Out of range it means "Other" in mode 1; in mode
    // 2 it is the future below 0 and the oldest group past the end; in mode 4 a too large one
    // gives the largest size. In mode 3 index 0 is "Folders" even with a txt key and a source row.
    // Other indexes use the source row, then the key's part after "t:", so "t:md" gives ".md", and
    // finally "-".
    const Case cases[] = {
        {"digits", 1, Group(0), L"0 \u2013 9"},
        {"A to H", 1, Group(1), L"A \u2013 H"},
        {"Q to Z", 1, Group(3), L"Q \u2013 Z"},
        {"any other first character", 1, Group(4), L"Other"},
        {"a negative index is another character too", 1, Group(-1), L"Other"},
        {"today", 2, Group(1), L"Today"},
        {"a long time ago", 2, Group(8), L"A long time ago"},
        {"a date index below 0 is the future", 2, Group(-1), L"In the future"},
        {"a date index beyond the last", 2, Group(12), L"A long time ago"},
        {"folders first", 3, Group(0, L"t:txt", {}, 0), L"Folders"},
        {"the type with its extension", 3, Group(1, L"t:txt", {}, 0), L"Text document (.txt)"},
        {"a type without an extension", 3, Group(1, L"t:", {}, 1), L"File"},
        {"an extension without a first row", 3, Group(1, L"t:md"), L".md"},
        {"neither", 3, Group(1, L"t"), L"-"},
        {"the folders of the size groups", 4, Group(0), L"Folders"},
        {"empty files", 4, Group(1), L"Empty"},
        {"tiny", 4, Group(2), L"Tiny (0 \u2013 16 KB)"},
        {"the largest", 4, Group(7), L"Gigantic (> 4 GB)"},
        {"a size index beyond the last", 4, Group(9), L"Gigantic (> 4 GB)"},
        {"a tag", 5, Group(0, L"g0", L"Work"), L"Work"},
        {"no tag", 5, Group(3, L"g3"), L"No tag"},
        {"a location", 6, Group(0, L"l:c:\\data", L"C:\\data"), L"C:\\data"},
        {"a location without a label", 6, Group(0, L"l:"), L"-"},
        {"no grouping", 0, Group(1, L"x", L"label"), std::wstring()},
        {"an unknown mode", 9, Group(1, L"x", L"label"), std::wstring()},
    };
    for (const Case& c : cases) {
        // The mode belongs to the view, not to the group, so each case gets a view of its own.
        const PaneView view = GroupedView(c.mode);
        EXPECT_EQ(test::EscapedNarrow(GroupDisplayText(view, c.group)), test::EscapedNarrow(c.text)) << c.name;
    }
}

// The same groups as in the English table, so only the language can change the result.
TEST_F(GroupTextsTest, GroupTextsFollowTheLanguage) {
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(test::EscapedNarrow(GroupDisplayText(GroupedView(2), Group(1))), test::EscapedNarrow(L"\u4ECA\u5929"));
    // Only the type's name is translated; the extension in brackets stays as it is.
    EXPECT_EQ(test::EscapedNarrow(GroupDisplayText(GroupedView(3), Group(1, L"t:txt", {}, 0))),
              test::EscapedNarrow(L"\u6587\u672C\u6587\u6863 (.txt)"));
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-TW");
    // With an empty label the header falls back to the "no tag" text of the current language.
    EXPECT_EQ(test::EscapedNarrow(GroupDisplayText(GroupedView(5), Group(0))), test::EscapedNarrow(L"\u7121\u6A19\u7C64"));
}

TEST(JoinRowPathTest, OneSeparatorBetweenFolderAndName) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* path;
    };
    // A separator is added only when the folder doesn't already end in one, and a forward slash
    // counts: "D:/work/" gets no backslash. An empty name leaves the folder without a trailing
    // separator, and an empty folder leaves the name relative instead of rooting it.
    const Case cases[] = {
        {L"C:\\data", L"a.txt", L"C:\\data\\a.txt"}, {L"C:\\", L"a.txt", L"C:\\a.txt"},
        {L"D:/work/", L"a.txt", L"D:/work/a.txt"},   {L"\\\\v\\s", L"a.txt", L"\\\\v\\s\\a.txt"},
        {L"C:\\data", L"", L"C:\\data"},             {L"", L"a.txt", L"a.txt"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinRowPath(c.folder, c.name), c.path) << test::EscapedNarrow(c.path);
}

TEST(DisplayFolderOfPathTest, TheFolderWithoutLongPrefixesAndRootsWithTheirSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
    };
    // Separators at the end are dropped before the last part is cut off, so "C:\dir\" gives its
    // parent "C:\" and a doubled one at the end makes no empty part. A root keeps its separator,
    // as "C:" alone would mean the drive's current folder. The UNC long prefix turns back into two
    // backslashes, while the plain one just goes.
    const Case cases[] = {
        {L"\\\\?\\UNC\\v\\s\\a.txt", L"\\\\v\\s"},
        {L"\\\\?\\C:\\dir\\a.txt", L"C:\\dir"},
        {L"C:\\a.txt", L"C:\\"},
        {L"C:\\dir\\", L"C:\\"},
        {L"C:\\dir\\sub\\\\", L"C:\\dir"},
        {L"D:/work/a.txt", L"D:/work"},
        {L"\\\\v\\s\\a.txt", L"\\\\v\\s"},
        {L"\\\\v", L"\\\\"},
        {L"\\a.txt", L"\\"},
        {L"\\", L"\\"},
        {L"a.txt", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::EscapedNarrow(DisplayFolderOfPath(c.path)), test::EscapedNarrow(c.folder))
            << test::EscapedNarrow(c.path);
    }
}

}  // namespace
}  // namespace quorl::ui
