/*
 * These tests check how the host decides whether a caller's token may open a folder.
 * CheckDirectoryAccess brings the path into one form, refuses denied folders and asks the
 * installed opener about the rest. A recording opener takes the place of the real one, so no
 * folder on disk is touched and the exact path and token handed over can be compared. The deny
 * list comes from an environment variable that counts only for a filtering test host.
 */
#include "index/host/directory_access.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/host/test_deny_list.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// Any non-null value stands for a token here: the recording opener never uses it.
const HANDLE kSomeToken = reinterpret_cast<HANDLE>(uintptr_t{0x1234});

// Installs the recording opener for each test. Opener and deny list are set through free functions
// and outlast the fixture object, so TearDown has to replace both.
class DirectoryAccessTest : public testing::Test {
protected:
    void SetUp() override {
        // The lambda holds `this`, so it must not stay installed after the fixture is destroyed.
        SetDirectoryOpener([this](HANDLE token, const std::wstring& path) {
            tokens_.push_back(token);
            opened_.push_back(path);
            return answer_;
        });
    }
    void TearDown() override {
        SetDirectoryOpener({});
        SetDeniedFolders({});
    }

    std::vector<HANDLE> tokens_;
    std::vector<std::wstring> opened_;
    // What the opener reports for every folder; a test sets it to false to play a refused open.
    bool answer_ = true;
};

TEST_F(DirectoryAccessTest, OpensTheFolderInTheFormThatOpens) {
    const std::wstring longLocal = L"C:\\" + std::wstring(297, L'a');
    const std::wstring longUnc = L"\\\\server\\share\\" + std::wstring(285, L'b');
    ASSERT_EQ(longLocal.size(), 300u);
    ASSERT_EQ(longUnc.size(), 300u);
    const std::wstring at259 = L"C:\\" + std::wstring(256, L'c');
    const std::wstring at260 = at259 + L"d";
    const struct {
        const char* name;
        std::wstring path;
        std::wstring opened;
    } rows[] = {
        {"a drive gets its root", L"C:", L"C:\\"},
        {"a root stays", L"C:\\", L"C:\\"},
        {"two trailing backslashes go", L"C:\\x\\\\", L"C:\\x"},
        {"a plain folder", L"C:\\x", L"C:\\x"},
        {"a long local path gets the prefix", longLocal, L"\\\\?\\" + longLocal},
        {"259 units stay plain", at259, at259},
        {"260 units get the prefix", at260, L"\\\\?\\" + at260},
        {"a long UNC path stays", longUnc, longUnc},
        {"a UNC share loses its backslash", L"\\\\server\\share\\", L"\\\\server\\share"},
        {"a prefixed path stays", L"\\\\?\\C:\\x\\", L"\\\\?\\C:\\x"},
    };
    for (const auto& row : rows) {
        // Emptied for each row, so that a size of 1 proves exactly one open for this path.
        opened_.clear();
        EXPECT_TRUE(CheckDirectoryAccess(kSomeToken, row.path)) << row.name;
        ASSERT_EQ(opened_.size(), 1u) << row.name;
        EXPECT_EQ(opened_[0], row.opened) << row.name << ": " << quorl::test::EscapedNarrow(opened_[0]);
        EXPECT_EQ(tokens_.back(), kSomeToken) << row.name;
    }
}

TEST_F(DirectoryAccessTest, AnswersWhatTheOpenAnswers) {
    answer_ = false;
    EXPECT_FALSE(CheckDirectoryAccess(kSomeToken, L"C:\\x"));
    answer_ = true;
    EXPECT_TRUE(CheckDirectoryAccess(kSomeToken, L"C:\\x"));
}

TEST_F(DirectoryAccessTest, NoTokenOrNoPathIsNotVisibleWithoutOpening) {
    EXPECT_FALSE(CheckDirectoryAccess(nullptr, L"C:\\x"));
    EXPECT_FALSE(CheckDirectoryAccess(INVALID_HANDLE_VALUE, L"C:\\x"));
    EXPECT_FALSE(CheckDirectoryAccess(kSomeToken, L""));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(DirectoryAccessTest, ADeniedFolderIsNotVisibleInAnyOfItsForms) {
    // The entries are written with and without a trailing backslash on purpose: the comparison
    // ignores that and the letter case. It matches whole folders only, so neither the child
    // C:\Secret\in nor the longer name C:\Secrets is denied.
    SetDeniedFolders(ParseTestDenyList(L"C:\\Secret\\|D:"));
    const struct {
        const wchar_t* path;
        bool visible;
    } rows[] = {
        {L"C:\\Secret", false},   {L"c:\\secret\\\\", false}, {L"D:\\", false},
        {L"D:", false},           {L"C:\\Secret\\in", true},  {L"C:\\Secrets", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CheckDirectoryAccess(kSomeToken, row.path), row.visible) << quorl::test::EscapedNarrow(row.path);
    }
    EXPECT_EQ(opened_, (std::vector<std::wstring>{L"C:\\Secret\\in", L"C:\\Secrets"})) << "denied ones are not opened";
}

TEST_F(DirectoryAccessTest, OnlyAFilteringTestHostAppliesTheDenyList) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUORL_INDEX_TEST_DENY", L"C:\\Secret"));
    ApplyTestDenyList(true);
    EXPECT_FALSE(CheckDirectoryAccess(kSomeToken, L"C:\\Secret"));
    // The variable is still set here. A host that does not filter must also clear the list applied
    // just before, otherwise the folder would stay hidden.
    ApplyTestDenyList(false);
    EXPECT_TRUE(CheckDirectoryAccess(kSomeToken, L"C:\\Secret"));
    // The environment belongs to the whole process, so the variable is removed before another test
    // can read it.
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUORL_INDEX_TEST_DENY", nullptr));
}

TEST(TestDenyList, SplitsAtBars) {
    // Only the bar separates entries, because a semicolon is legal in a folder name while a bar is
    // not. Empty pieces are dropped, so stray bars add no empty folder.
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> folders;
    } rows[] = {
        {L"", {}},
        {L"C:\\a", {L"C:\\a"}},
        {L"C:\\a|C:\\b;c", {L"C:\\a", L"C:\\b;c"}},
        {L"|C:\\a||", {L"C:\\a"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseTestDenyList(row.text), row.folders) << quorl::test::EscapedNarrow(row.text);
    }
}

TEST(TestDenyList, IsReadOnlyByATestHostThatFilters) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUORL_INDEX_TEST_DENY", L"C:\\a|C:\\b"));
    EXPECT_EQ(ReadTestDenyList(true), (std::vector<std::wstring>{L"C:\\a", L"C:\\b"}));
    EXPECT_TRUE(ReadTestDenyList(false).empty());
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUORL_INDEX_TEST_DENY", nullptr));
    EXPECT_TRUE(ReadTestDenyList(true).empty());
}

}  // namespace
}  // namespace quorl::index
