/*
 * Checks how a dropped list of paths is prepared before a transfer runs: items under the temporary
 * folder are staged into a folder of their own, and the list is then handed to a runner. The
 * fixture builds a private temporary folder with a staging folder below it and passes a runner
 * that only records each call, so no transfer takes place. Each test creates files, calls Run, and
 * compares the StagingResult with the recorded lists and the number of per-drop folders left.
 * Together they fix the rule that the runner gets the complete list in its original order, or is
 * not called at all.
 */
#include "app/input/drop_transfer_start.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

class StageAndRunDropTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryW(temp_.c_str(), nullptr)); }

    // Creating a folder that already exists just fails, and the result is ignored, so several
    // files can be made in one folder. The returned path is what a test passes to Run.
    std::wstring Make(const std::wstring& folder, const std::wstring& name) {
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring path = folder + L"\\" + name;
        EXPECT_TRUE(test::WriteBytes(path, "x"));
        return path;
    }

    StagingResult Run(const std::vector<std::wstring>& paths) {
        // Each call adds one list, so runs_.size() also tells how often the runner was called.
        return StageAndRunDrop(paths, temp_, staging_, [this](const std::vector<std::wstring>& sources) {
            runs_.push_back(sources);
        });
    }

    size_t StagingTrees() const {
        size_t count = 0;
        ForEachDirectoryChild(
            staging_,
            [&](const WIN32_FIND_DATAW&) {
                ++count;
                return true;
            },
            SystemDirectoryEnumerator());
        return count;
    }

    // Must stay first: members are initialised in declaration order, and temp_ is built from dir_,
    // then staging_ from temp_.
    test::TempDir dir_;
    std::wstring temp_ = dir_.Child(L"Temp");
    std::wstring staging_ = temp_ + L"\\QuorlDrop";
    std::vector<std::vector<std::wstring>> runs_;
};

TEST_F(StageAndRunDropTest, WithoutTemporaryItemsTheRunnerGetsThePathsUnchanged) {
    // The order is neither by folder nor by name, so a sorted list would fail the comparison.
    const std::vector<std::wstring> paths = {Make(dir_.Child(L"b"), L"2.txt"), Make(dir_.Child(L"a"), L"1.txt")};
    const StagingResult result = Run(paths);
    EXPECT_FALSE(result.staged);
    EXPECT_EQ(result.error, 0u);
    EXPECT_TRUE(result.path.empty());
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0], paths);
}

TEST_F(StageAndRunDropTest, TemporaryItemsAreReplacedByTheirStagedPathsInPlace) {
    const std::wstring outside = Make(dir_.Child(L"docs"), L"keep.txt");
    const std::wstring first = Make(temp_ + L"\\mail", L"a.pdf");
    const std::wstring second = Make(temp_ + L"\\zip", L"b.txt");
    // The ordinary item sits between the two temporary ones, which shows that staged paths go back
    // to index 0 and 2 and that index 1 is untouched.
    const StagingResult result = Run({first, outside, second});
    ASSERT_EQ(result.error, 0u) << test::Narrow(result.path);
    EXPECT_TRUE(result.staged);
    ASSERT_EQ(runs_.size(), 1u);
    const std::vector<std::wstring>& got = runs_[0];
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], outside);
    const std::wstring prefix = staging_ + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-";
    // Each staged path must begin with the per-drop folder and end with the item's own parent
    // folder and name, as in mail\a.pdf.
    for (const auto& [index, tail] : {std::pair<size_t, std::wstring>{0, L"\\mail\\a.pdf"}, {2, L"\\zip\\b.txt"}}) {
        const std::wstring& staged = got[index];
        EXPECT_EQ(staged.compare(0, prefix.size(), prefix), 0) << test::Narrow(staged);
        ASSERT_GT(staged.size(), tail.size());
        EXPECT_EQ(staged.substr(staged.size() - tail.size()), tail) << test::Narrow(staged);
        EXPECT_TRUE(test::FileExists(staged));
    }
    // One per-drop folder "<pid>-<n>-<ticks>" holds both.
    const std::wstring tree0 = got[0].substr(0, got[0].size() - std::wstring(L"\\mail\\a.pdf").size());
    const std::wstring tree2 = got[2].substr(0, got[2].size() - std::wstring(L"\\zip\\b.txt").size());
    EXPECT_EQ(tree0, tree2);
    unsigned long long pid = 0, n = 0, ticks = 0;
    EXPECT_EQ(swscanf(tree0.substr(staging_.size() + 1).c_str(), L"%llu-%llu-%llu", &pid, &n, &ticks), 3);
    EXPECT_EQ(StagingTrees(), 1u);
}

TEST_F(StageAndRunDropTest, AFailureAtTheThirdOfFiveRunsNothingAndLeavesNoFolder) {
    std::vector<std::wstring> paths;
    for (const wchar_t* name : {L"1.txt", L"2.txt", L"3.txt", L"4.txt", L"5.txt"}) {
        paths.push_back(Make(temp_ + L"\\drop", name));
    }
    // Deleted only after all five were made, so the first two can be staged before the third fails
    // and their staging has to be undone.
    ASSERT_TRUE(DeleteFileW(paths[2].c_str()));
    const StagingResult result = Run(paths);
    EXPECT_FALSE(result.staged);
    EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(result.path, paths[2]);
    EXPECT_TRUE(runs_.empty()) << "not even the first two are handed on";
    EXPECT_EQ(StagingTrees(), 0u) << "the per-drop folder is gone";
}

}  // namespace
}  // namespace quorl
