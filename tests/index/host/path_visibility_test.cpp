/*
 * Checks how one request's PathVisibility decides what a caller may see, by whether a folder opens
 * under the caller's token. The fixture installs a recording opener before each test and takes it
 * out afterwards, so the tests can count the opens as well as judge the answers. A record is
 * judged by the folders of its one or two paths, and answers are remembered within one object
 * only.
 */
#include "index/host/path_visibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/host/directory_access.h"

namespace quorl::index {
namespace {

// Not a real handle: the recording opener ignores it, and the tests need it just to be non-null.
const HANDLE kRequestToken = reinterpret_cast<HANDLE>(uintptr_t{0x5678});

// The recording opener sees every folder opened; "C:\hidden" is the one folder it refuses.
class PathVisibilityTest : public testing::Test {
protected:
    void SetUp() override {
        SetDirectoryOpener([this](HANDLE, const std::wstring& path) {
            opened_.push_back(path);
            return path != L"C:\\hidden";
        });
    }
    // The installed lambda holds this, so it must be gone before the fixture is.
    void TearDown() override { SetDirectoryOpener({}); }

    std::vector<std::wstring> opened_;
};

TEST_F(PathVisibilityTest, WithoutFilteringEverythingIsVisibleAndNothingOpened) {
    PathVisibility visibility(false, nullptr);
    EXPECT_TRUE(visibility.IsVisible(L"C:\\hidden"));
    EXPECT_TRUE(visibility.IsRecordVisible(L"C:\\hidden\\a", L"C:\\hidden\\b"));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(PathVisibilityTest, WithoutATokenNothingIsVisible) {
    PathVisibility visibility(true, nullptr);
    EXPECT_FALSE(visibility.IsVisible(L"C:\\"));
    EXPECT_FALSE(visibility.IsVisible(L"C:\\open"));
    EXPECT_FALSE(visibility.IsRecordVisible(L"C:\\open\\a.txt", L""));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(PathVisibilityTest, EachPathIsOpenedOncePerRequest) {
    PathVisibility visibility(true, kRequestToken);
    EXPECT_TRUE(visibility.IsVisible(L"C:\\open"));
    EXPECT_FALSE(visibility.IsVisible(L"C:\\hidden"));
    EXPECT_TRUE(visibility.IsVisible(L"C:\\open"));
    EXPECT_FALSE(visibility.IsVisible(L"C:\\hidden"));
    // Four questions lead to two opens: the refusal is remembered as well as the grant.
    EXPECT_EQ(opened_, (std::vector<std::wstring>{L"C:\\open", L"C:\\hidden"}));

    PathVisibility next(true, kRequestToken);
    EXPECT_TRUE(next.IsVisible(L"C:\\open"));
    EXPECT_EQ(opened_.size(), 3u) << "answers are not kept beyond their request";
}

TEST_F(PathVisibilityTest, ARecordNeedsTheFoldersOfBothItsPaths) {
    const struct {
        const wchar_t* path;
        const wchar_t* second;
        bool visible;
    } rows[] = {
        {L"C:\\open\\a.txt", L"", true},
        {L"C:\\hidden\\a.txt", L"", false},
        {L"C:\\open\\a.txt", L"C:\\hidden\\a.txt", false},
        {L"C:\\hidden\\a.txt", L"C:\\open\\a.txt", false},
        {L"C:\\open\\a.txt", L"C:\\open\\b.txt", true},
        {L"C:\\a.txt", L"", true},
    };
    // A new object per row, so that no row answers from another's remembered folders.
    for (const auto& row : rows) {
        PathVisibility visibility(true, kRequestToken);
        EXPECT_EQ(visibility.IsRecordVisible(row.path, row.second), row.visible);
    }
}

}  // namespace
}  // namespace quorl::index
