/*
 * Renames real files in a temporary folder and checks both the text a user would read and what the
 * disk holds afterwards. RenameItem handles single renames and reports its result, its message and
 * the system error separately; RenameBatch takes a list and returns one outcome for it. NamesIn
 * and Content read the folder back, so a wrong letter case or overwritten bytes fail a test even
 * when the return value looks right. The expected texts depend on the UI language, which the
 * fixture sets around each test.
 */
#include "ops/rename_item.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "ops/shell_op_texts.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// The expected messages are literal English and one test switches to Chinese, so the language is
// set before a test and put back after it; otherwise that test could change the texts seen by the
// next.
class RenameItemTest : public ::testing::Test {
protected:
    void SetUp() override { ui::SetUiLanguage(L"en-US"); }
    void TearDown() override { ui::SetUiLanguage(L"en-US"); }
};

// The names the folder holds now, in the letter case they have on disk, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // A folder that can't be listed looks like an empty one. The expectations here name at least
    // one file, so they would still fail.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // The enumeration promises no order. This sort goes by character code, so digits come before
    // capitals and capitals before small letters: A.TXT stands before taken.txt.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Content(const std::wstring& path) {
    std::string bytes;
    return test::ReadBytes(path, bytes) ? bytes : std::string("<missing>");
}

TEST_F(RenameItemTest, RenamesInPlaceAndRefusesWhatWouldLoseAnItem) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "a"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"taken.txt"), "t"));

    std::wstring message;
    // Starts nonzero, so the 0 expected below shows that RenameItem wrote it.
    DWORD error = 1;
    EXPECT_EQ(RenameItem(dir.Child(L"a.txt"), L"A.TXT", &message, &error), 0) << "a change of case alone is allowed";
    EXPECT_EQ(error, 0u);
    // A listing is needed here: opening the file would succeed under either spelling.
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::wstring>{L"A.TXT", L"taken.txt"}));

    error = 1;
    // Differs from taken.txt in letter case alone, which Windows treats as the same name.
    EXPECT_EQ(RenameItem(dir.Child(L"A.TXT"), L"TAKEN.txt", &message, &error), 1);
    EXPECT_EQ(message, L"The target name already exists");
    EXPECT_EQ(error, 0u) << "the file system was not asked";
    EXPECT_EQ(Content(dir.Child(L"A.TXT")), "a") << "neither item was touched";
    EXPECT_EQ(Content(dir.Child(L"taken.txt")), "t");

    // The new name is valid and free, so this failure comes from the file system and its code is
    // passed on.
    EXPECT_EQ(RenameItem(dir.Child(L"gone.txt"), L"b.txt", &message, &error), 1);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(message, L"The item can't be found. It may have been moved, renamed or deleted. Refresh and try again.");
}

TEST_F(RenameItemTest, ARefusedNameMakesNoFileSystemCall) {
    struct Case {
        const char* name;
        std::wstring newName;
        std::wstring message;
    };
    const Case cases[] = {
        {"reserved", L"con", L"Windows reserves this name (like CON, NUL or COM1). Choose a different name."},
        {"ends with a period", L"b.", L"A name can't end with a space or a period."},
        {"ends with a space", L"b ", L"A name can't end with a space or a period."},
        {"question mark", L"b?.txt", L"A name can't contain any of these characters: \\ / : * ? \" < > |"},
        {"empty", L"", L"The name can't be empty."},
    };
    for (const Case& c : cases) {
        // The source does not exist: had the file system been asked, the message would say so.
        std::wstring message;
        DWORD error = 7;
        EXPECT_EQ(RenameItem(L"C:\\no such folder\\a.txt", c.newName, &message, &error), 1) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(error, 0u) << c.name;
    }
    std::wstring message;
    // A null error pointer is accepted, and an empty source gets a text of its own.
    EXPECT_EQ(RenameItem(L"", L"b.txt", &message, nullptr), 1);
    EXPECT_EQ(message, L"Invalid name");
}

TEST_F(RenameItemTest, TheErrorTextsFollowTheUiLanguage) {
    EXPECT_EQ(FileErrorText(32), L"The item is in use by another program. Close it and try again.");
    EXPECT_EQ(FileErrorText(183), L"The target name already exists");
    EXPECT_EQ(NewItemErrorText(183), L"An item with this name already exists");
    EXPECT_EQ(NewItemErrorText(32), FileErrorText(32)) << "new items fall back to the rename table";
    // The functions were already called in English, so the answers below show that the language is
    // looked up per call.
    ui::SetUiLanguage(L"zh-CN");
    EXPECT_EQ(NameProblemText(L"a|b"), L"名称不能包含以下字符：\\ / : * ? \" < > |");
    EXPECT_EQ(FileErrorText(80), L"目标名称已存在");
    EXPECT_EQ(NewItemErrorText(5), L"没有权限在此位置新建");
}

// Each target is still held by the other source, so no order of direct renames would work. Both
// names stay in place, so only the contents show the swap.
TEST_F(RenameItemTest, ABatchSwapsNamesThroughSideNames) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a"), "first"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b"), "second"));
    std::vector<size_t> told;
    const BatchRenameOutcome outcome = RenameBatch({{dir.Child(L"a"), L"b"}, {dir.Child(L"b"), L"a"}}, 5,
                                                   [] { return false; }, [&](size_t i) { told.push_back(i); });
    EXPECT_TRUE(outcome.error.empty()) << std::string(outcome.error.begin(), outcome.error.end());
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(Content(dir.Child(L"a")), "second");
    EXPECT_EQ(Content(dir.Child(L"b")), "first");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::wstring>{L"a", L"b"})) << "no side name is left";
    // Follows the order of the request, not of the folder: item 0 was a and is now b.
    EXPECT_EQ(outcome.newPaths, (std::vector<std::wstring>{dir.Child(L"b"), dir.Child(L"a")}));
    EXPECT_EQ(told, (std::vector<size_t>{0, 1}));
}

TEST_F(RenameItemTest, AFailedItemOfABatchKeepsItsOldNameAndTheOthersGoOn) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"1.txt"), "1"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"2.txt"), "2"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"3.txt"), "3"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"outside.txt"), "o"));
    const BatchRenameOutcome outcome =
        RenameBatch({{dir.Child(L"1.txt"), L"one.txt"}, {dir.Child(L"2.txt"), L"outside.txt"},
                     {dir.Child(L"3.txt"), L"three.txt"}},
                    6, nullptr, nullptr);
    EXPECT_EQ(outcome.error, L"The target name already exists");
    EXPECT_EQ(outcome.renamedSources, (std::vector<std::wstring>{dir.Child(L"1.txt"), dir.Child(L"3.txt")}));
    EXPECT_TRUE(outcome.stranded.empty());
    // The full listing also rules out a side name left behind by the failed item.
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::wstring>{L"2.txt", L"one.txt", L"outside.txt", L"three.txt"}));
    EXPECT_EQ(Content(dir.Child(L"outside.txt")), "o");
}

TEST_F(RenameItemTest, ACancelledBatchPutsEveryNameBack) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a"), "a"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b"), "b"));
    // Questions 1 and 2 are answered no, the third yes, when neither item has its final name yet.
    int asked = 0;
    // The third question comes after the first pass, before the second pass's first item.
    const BatchRenameOutcome outcome =
        RenameBatch({{dir.Child(L"a"), L"x"}, {dir.Child(L"b"), L"y"}}, 7, [&] { return ++asked > 2; }, nullptr);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.renamedSources.empty());
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::wstring>{L"a", L"b"}));
}

}  // namespace
}  // namespace quorl::ops
